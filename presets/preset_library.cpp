/*
 * Builds the library in memory from two sources, the plugin's factory programs and the tree of
 * preset files, and joins both with metadata kept by key. A rescan saves the metadata as text,
 * empties the lists, fills them again (factory, subfolders, then the root folder), reads the text
 * back and only then sorts and builds search texts. Banks, presets and tags refer to one another
 * by list position, so whatever drops or reorders records must also renew those positions. Path
 * lookups go through a hash index that const methods build and repair on demand.
 */
#include "presets/preset_library.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/background_writer.h"
#include "base/case_fold.h"
#include "base/disposal.h"
#include "base/platform_file_system.h"
#include "presets/preset_files.h"

namespace qva {

namespace {

// Only A to Z change; the bytes of a multi-byte UTF-8 letter pass through as they are. Tags, bank
// ids and natural order compare this way, whereas the search text folds every letter.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Folding works byte for byte and never changes a length, so texts of different length cannot
    // match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// The path index stores this hash and no path, so each hit must still be compared with the
// record's own path: two paths may share a hash.
uint64_t pathHash(std::string_view path) {
    return std::hash<std::string_view>()(path);
}

// Must fold exactly as equalsNoCase does: lookUpTag takes a found name that does not compare equal
// for a stale index and starts over, which would never end if the two disagreed.
std::string foldedTag(std::string_view cleaned) {
    std::string out(cleaned);
    for (char& c : out) c = foldAscii(c);
    return out;
}

// -1, 0 or 1 for the digit runs starting at a[i] and b[j]; advances both.
int compareDigitRuns(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    // The runs are compared as text and never turned into numbers, so a run of any length is
    // handled without overflow.
    size_t ea = i, eb = j;
    while (ea < a.size() && isDigit(a[ea])) ++ea;
    while (eb < b.size() && isDigit(b[eb])) ++eb;
    size_t za = i, zb = j; // first significant digit (one always stays)
    while (za + 1 < ea && a[za] == '0') ++za;
    while (zb + 1 < eb && b[zb] == '0') ++zb;
    int result = 0;
    // Without leading zeros the longer run is the bigger number: "12" against "9" has 2 digits
    // against 1 and gives 1. For "007" against "7" both keep one digit, the digits match, and the
    // 2 skipped zeros against none give -1.
    if (ea - za != eb - zb) {
        result = ea - za < eb - zb ? -1 : 1;
    } else {
        for (size_t k = 0; k < ea - za && result == 0; ++k)
            if (a[za + k] != b[zb + k]) result = a[za + k] < b[zb + k] ? -1 : 1;
        // Equal numbers: more leading zeros first.
        if (result == 0 && za - i != zb - j) result = za - i > zb - j ? -1 : 1;
    }
    // Both positions go past the whole run, leading zeros included, so the caller goes on with the
    // text after the number.
    i = ea;
    j = eb;
    return result;
}

} // namespace

// Orders names as people read them, "Pad 2" before "Pad 10", with ASCII case ignored. Names that
// differ only in case are equal here, so neither is less than the other.
bool naturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const int c = compareDigitRuns(a, i, b, j);
            if (c != 0) return c < 0;
            // Equal runs have moved i and j already; the loop must test both ends again before it
            // reads another byte.
            continue;
        }
        // The signed type makes bytes from 0x80 up negative on every platform, so names that begin
        // with a non-ASCII letter come before those that begin with an ASCII one.
        const auto ca = static_cast<signed char>(foldAscii(a[i]));
        const auto cb = static_cast<signed char>(foldAscii(b[j]));
        if (ca != cb) return ca < cb;
        ++i, ++j;
    }
    // One text ended first: the one with less left is smaller, and with nothing left in either the
    // result is false, as sorting needs for equal names.
    return a.size() - i < b.size() - j;
}

// A missing or empty field gives kNoOrder. Other text is read as far as it is a number: " 12b"
// gives 12, and text without leading digits gives 0, which is a real order and not kNoOrder.
int32_t presetOrder(const PresetMeta& meta) {
    const auto it = meta.fields.find("order");
    if (it == meta.fields.end() || it->second.empty()) return kNoOrder;
    const std::string& t = it->second;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int64_t v = 0;
    // Clamping after each digit keeps the 64-bit value small however long the text is:
    // "99999999999" stays at 2147483647, and its negative still fits the 32-bit result.
    for (; i < t.size() && isDigit(t[i]); ++i) v = std::min<int64_t>(v * 10 + (t[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -v : v);
}

// --- LibraryData -----------------------------------------------------------

int32_t LibraryData::bankIndexById(std::string_view id) const {
    for (size_t i = 0; i < banks.size(); ++i)
        if (banks[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

// Where several ids differ only in ASCII case, the first in list order is returned.
int32_t LibraryData::bankIndexByFoldedId(std::string_view id) const {
    for (size_t i = 0; i < banks.size(); ++i)
        if (equalsNoCase(banks[i].id, id)) return static_cast<int32_t>(i);
    return -1;
}

// Finds the bank or makes it together with every missing parent: "A/B/C" makes "A", then "A/B",
// then itself, so a parent made here has a lower index than its children. The list may grow on the
// way, so hold bank indices across this call and not references.
int32_t LibraryData::ensureBank(const std::string& id) {
    if (const int32_t found = bankIndexById(id); found >= 0) return found;
    const size_t slash = id.rfind('/');
    const int32_t parent = slash == std::string::npos ? -1 : ensureBank(id.substr(0, slash));
    BankRec bank;
    bank.id = id;
    bank.name = slash == std::string::npos ? id : id.substr(slash + 1);
    bank.parent = parent;
    if (parent >= 0) {
        // The flags are copied once, when the bank is made. Setting them on a parent later does
        // not reach children that exist already.
        bank.readOnly = banks[size_t(parent)].readOnly;
        bank.programBank = banks[size_t(parent)].programBank;
    }
    banks.push_back(std::move(bank));
    const auto index = static_cast<int32_t>(banks.size() - 1);
    if (parent >= 0) banks[size_t(parent)].children.push_back(index);
    return index;
}

bool LibraryData::hasSlots(int32_t bank) const {
    return bank >= 0 && size_t(bank) < banks.size() && banks[size_t(bank)].layout != nullptr &&
           banks[size_t(bank)].layout->slotCount > 0;
}

// Looks only through the bank's own preset list, so a record counts as holding its slot once its
// index has been added there.
int32_t LibraryData::presetAtSlot(int32_t bank, int32_t slot) const {
    if (bank < 0 || slot < 0 || size_t(bank) >= banks.size()) return -1;
    for (int32_t p : banks[size_t(bank)].presets)
        if (presets[size_t(p)].slot == slot) return p;
    return -1;
}

// Tries every slot once from start on and wraps round: with 8 slots and start 6 the order is 6, 7,
// 0 up to 5. The start must not be negative, since % keeps the sign. -1 means the bank is full or
// has no slots.
int32_t LibraryData::firstFreeSlot(int32_t bank, int32_t start) const {
    if (!hasSlots(bank)) return -1;
    const int32_t n = banks[size_t(bank)].layout->slotCount;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t slot = (start + k) % n;
        if (presetAtSlot(bank, slot) < 0) return slot;
    }
    return -1;
}

// Brings the index up to date with tagNames before it looks, since the list may have been changed
// from outside. Expects text folded by foldedTag.
int32_t LibraryData::lookUpTag(const std::string& folded) {
    // A list that shrank or was replaced shows in its length or in the
    // last name indexed: the index is built again.
    if (tagIndexed_ > tagNames.size() ||
        (tagIndexed_ > 0 && !equalsNoCase(tagNames[tagIndexed_ - 1], lastTagIndexed_))) {
        tagLookup_.clear();
        tagIndexed_ = 0;
    }
    // Only names added since the last call are indexed. Positions are stored in 16 bits, so
    // indexing stops at 0xFFFF.
    for (; tagIndexed_ < tagNames.size() && tagIndexed_ < 0xFFFF; ++tagIndexed_)
        tagLookup_.emplace(foldedTag(tagNames[tagIndexed_]), uint16_t(tagIndexed_));
    if (tagIndexed_ > 0) lastTagIndexed_ = tagNames[tagIndexed_ - 1];
    const auto it = tagLookup_.find(folded);
    if (it == tagLookup_.end()) return -1;
    if (!equalsNoCase(tagNames[it->second], folded)) {
        // Replaced in the middle: look again over a new index.
        tagLookup_.clear();
        tagIndexed_ = 0;
        // This goes one level deep: the rebuilt index holds the names as they are now, so what it
        // finds compares equal.
        return lookUpTag(folded);
    }
    return it->second;
}

// Returns the position of a tag, whatever its ASCII case: with "Bass" in the list, "bass" gets the
// same index and the first spelling stays. -1 when it is unknown and not to be made, empty after
// cleaning, or the list is full.
int32_t LibraryData::tagIndex(std::string_view tag, bool create) {
    const std::string cleaned = normaliseTag(tag);
    const std::string folded = foldedTag(cleaned);
    if (const int32_t found = lookUpTag(folded); found >= 0) return found;
    if (!create || cleaned.empty() || tagNames.size() >= 0xFFFF) return -1;
    tagNames.push_back(cleaned);
    const auto index = static_cast<uint16_t>(tagNames.size() - 1);
    tagLookup_.emplace(folded, index);
    // lookUpTag has just indexed every earlier name, so counting the new one as indexed skips
    // none.
    tagIndexed_ = tagNames.size();
    lastTagIndexed_ = cleaned;
    return index;
}

// The slot's label goes before the name: slot 5 named "Pad" reads "5 Pad" where the layout has no
// labeller of its own. A slot is shown only while the bank has slots.
std::string LibraryData::displayName(int32_t preset) const {
    if (preset < 0 || size_t(preset) >= presets.size()) return {};
    const PresetRec& p = presets[size_t(preset)];
    if (p.slot >= 0 && hasSlots(p.bank)) {
        const BankLayout& layout = *banks[size_t(p.bank)].layout;
        std::string label = layout.slotLabel ? layout.slotLabel(p.slot) : std::to_string(p.slot);
        return p.name.empty() ? label : label + " " + p.name;
    }
    return p.name;
}

void LibraryData::forgetPathIndex() const {
    // An index of a big library is freed on the disposal thread.
    jx::disposeElsewhere(std::exchange(pathLookup_, {}));
    indexTo_.clear();
    // SIZE_MAX stands for no index. It can't equal the length of the list, so the next lookup
    // builds the index again.
    pathsIndexed_ = SIZE_MAX;
    lastPathIndexed_.clear();
}

// Call this after records were removed from presets. The argument gives each old position its new
// one, negative for a dropped record: with the second of four gone it is 0, -1, 1, 2. The index
// itself is not touched yet, which keeps the drop cheap.
void LibraryData::followDroppedRecords(std::vector<int32_t> to) const {
    // A map of another length than the indexed list cannot describe it, so the index is given up.
    if (pathsIndexed_ != to.size()) return forgetPathIndex();
    // Only one map is kept. An earlier one still waiting must be worked into the entries before
    // the new one takes its place.
    followDroppedIndex();
    indexTo_ = std::move(to);
    pathsIndexed_ = presets.size();
    lastPathIndexed_ = presets.empty() ? std::string() : presets.back().path;
    lastProgramIndexed_ = presets.empty() ? -1 : presets.back().program;
}

void LibraryData::followDroppedIndex() const {
    if (indexTo_.empty()) return;
    // The entries that went are freed on the disposal thread.
    std::vector<decltype(pathLookup_)::node_type> gone;
    for (auto it = pathLookup_.begin(); it != pathLookup_.end();) {
        const int32_t moved = indexed(it->second);
        if (moved < 0) {
            // The iterator moves on before its node is taken out, because extracting invalidates
            // the iterator to that node.
            gone.push_back(pathLookup_.extract(it++));
        } else {
            it->second = moved;
            ++it;
        }
    }
    // The entries now hold new positions; a map left in place would translate them a second time.
    jx::disposeElsewhere(std::exchange(indexTo_, {}));
    jx::disposeElsewhere(std::move(gone));
}

// True when records were only added at the end, judged by the last indexed record still being
// where it was. Factory records are made without a path, so the program number is compared as
// well.
bool LibraryData::pathIndexOfAGrownList() const {
    const size_t n = pathsIndexed_;
    return n != SIZE_MAX && n > 0 && n < presets.size() && presets[n - 1].path == lastPathIndexed_ &&
           presets[n - 1].program == lastProgramIndexed_;
}

// Adds the new records of a grown list and does nothing otherwise; in particular it never starts a
// full build.
void LibraryData::extendPathIndex() const {
    if (pathIndexOfAGrownList()) indexPaths();
}

void LibraryData::indexPaths() const {
    // Must come first: a waiting map is meant for the old entries, and positions added below are
    // already the new ones.
    followDroppedIndex();
    size_t from = 0;
    if (pathIndexOfAGrownList()) {
        from = pathsIndexed_;
    } else {
        pathLookup_.clear();
        pathLookup_.reserve(presets.size());
    }
    for (size_t i = from; i < presets.size(); ++i)
        if (presets[i].program < 0) pathLookup_.emplace(pathHash(presets[i].path), int32_t(i));
    pathsIndexed_ = presets.size();
    lastPathIndexed_ = presets.empty() ? std::string() : presets.back().path;
    lastProgramIndexed_ = presets.empty() ? -1 : presets.back().program;
}

bool LibraryData::userPresetHolds(int32_t i, std::string_view path) const {
    return i >= 0 && size_t(i) < presets.size() && presets[size_t(i)].program < 0 &&
           presets[size_t(i)].path == path;
}

// The first pass may meet an outdated entry; the index is then dropped and built again for the
// second. If that does not help either, the whole list is walked, so asking for an absent path
// costs a full walk. indexedUserPresetAt avoids that.
int32_t LibraryData::userPresetAt(std::string_view path) const {
    const auto holds = [&](int32_t i) { return userPresetHolds(i, path); };
    for (int pass = 0; pass < 2; ++pass) {
        if (pathsIndexed_ != presets.size()) indexPaths();
        const auto it = pathLookup_.find(pathHash(path));
        // An entry of a record dropped since holds no record.
        const int32_t i = it == pathLookup_.end() ? -1 : indexed(it->second);
        if (i < 0) break;
        if (holds(i)) return i;
        forgetPathIndex(); // out of date: built again once
    }
    // Not in the index: a list changed in place, or two paths of one hash.
    for (size_t i = 0; i < presets.size(); ++i)
        if (holds(int32_t(i))) return int32_t(i);
    return -1;
}

// Takes the index's word when it has no entry for the path, so a miss is quick. Only an entry that
// points to a record with another path leads to the full lookup.
int32_t LibraryData::indexedUserPresetAt(std::string_view path) const {
    if (pathsIndexed_ != presets.size()) indexPaths();
    const auto it = pathLookup_.find(pathHash(path));
    if (it == pathLookup_.end()) return -1;
    const int32_t i = indexed(it->second);
    if (i < 0) return -1; // a record dropped since
    return userPresetHolds(i, path) ? i : userPresetAt(path);
}

// The subfolder banks directly below a bank, or the top-level ones for a negative bank. Banks
// without a folder, such as the factory ones, are left out, and so is the bank on the root folder,
// which is not below itself.
std::vector<int32_t> LibraryData::folderBanksBelow(int32_t bank, std::string_view root) const {
    std::vector<int32_t> out;
    if (bank >= 0) {
        for (int32_t child : banks[size_t(bank)].children)
            if (!banks[size_t(child)].folder.empty()) out.push_back(child);
        return out;
    }
    for (size_t i = 0; i < banks.size(); ++i)
        if (banks[i].parent < 0 && !banks[i].folder.empty() && banks[i].folder != root)
            out.push_back(int32_t(i));
    return out;
}

// Joins the shown name, bank id, tags and searchable text fields with line breaks, so that a
// search for one line of text cannot match across two of them. The result is a copy: it has to be
// built again when any of these changes.
void LibraryData::buildSearchText(int32_t preset) {
    PresetRec& p = presets[size_t(preset)];
    std::string text = displayName(preset);
    if (p.bank >= 0 && size_t(p.bank) < banks.size()) text += "\n" + banks[size_t(p.bank)].id;
    for (uint16_t t : p.meta.tags)
        if (t < tagNames.size()) text += "\n" + tagNames[t];
    for (const FieldDef& f : fieldDefs) {
        if (!f.searchable || (f.kind != FieldKind::Text && f.kind != FieldKind::LongText)) continue;
        const auto it = p.meta.fields.find(f.key);
        if (it != p.meta.fields.end() && !it->second.empty()) text += "\n" + it->second;
    }
    // Searched as the user reads it: every letter's case folds, Cyrillic and
    // Greek names included.
    p.searchText = jx::caseFoldUtf8(text);
}

void LibraryData::rebuildSearchTexts() {
    for (size_t i = 0; i < presets.size(); ++i) buildSearchText(static_cast<int32_t>(i));
}

// Fills each bank's preset list from the records' bank numbers and sorts it. The lists hold
// positions in presets, so they are stale as soon as presets is reordered or shortened.
void LibraryData::rebuildBankLists() {
    for (BankRec& b : banks) {
        b.presets.clear();
        std::sort(b.children.begin(), b.children.end(), [&](int32_t x, int32_t y) {
            return naturalLess(banks[size_t(x)].name, banks[size_t(y)].name);
        });
    }
    for (size_t i = 0; i < presets.size(); ++i) {
        const int32_t bank = presets[i].bank;
        if (bank >= 0 && size_t(bank) < banks.size()) banks[size_t(bank)].presets.push_back(int32_t(i));
    }
    // The "order" fields read once, not in every compare.
    std::vector<int32_t> order(presets.size());
    for (size_t i = 0; i < presets.size(); ++i) order[i] = presetOrder(presets[i].meta);
    const auto before = [&](int32_t x, int32_t y) {
        const PresetRec& a = presets[size_t(x)];
        const PresetRec& b = presets[size_t(y)];
        // Records without a slot all get the same value here, so between two of them the later
        // rules decide.
        const int32_t sa = a.slot >= 0 ? a.slot : kNoOrder, sb = b.slot >= 0 ? b.slot : kNoOrder;
        if (sa != sb) return sa < sb;
        // Factory programs without differing slots keep the plugin's own order, whatever their
        // names.
        if (a.program >= 0 && b.program >= 0) return a.program < b.program;
        if (a.slot < 0 && b.slot < 0 && order[size_t(x)] != order[size_t(y)])
            return order[size_t(x)] < order[size_t(y)];
        return naturalLess(a.name, b.name);
    };
    // The sort is stable, so records that compare equal stay in the order in which they were
    // loaded.
    for (BankRec& b : banks) std::stable_sort(b.presets.begin(), b.presets.end(), before);
}

// --- PresetLibrary: the model ---------------------------------------------

std::string PresetLibrary::rootFolder() const {
    // The override wins even without a plugin. With neither an override nor a descriptor the
    // result is empty.
    if (!folderOverride.empty()) return folderOverride;
    if (runtime == nullptr || runtime->descriptor() == nullptr) return {};
    return userPresetFolder(runtime->descriptor()->name);
}

// Makes the key relative to the preset folder: with the root "/r", "/r/Pads/Soft" becomes
// "Pads/Soft", so keys stay the same when the whole folder moves. A path outside the root is its
// own key.
std::string PresetLibrary::metadataKey(const std::string& path) const {
    // The slash belongs to the prefix: without it a neighbour such as "/r2/Soft" would count as
    // inside "/r".
    const std::string prefix = rootFolder() + "/";
    if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

int32_t PresetLibrary::findUserPreset(std::string_view path) const {
    return data.userPresetAt(path);
}

int32_t PresetLibrary::bankIndexByFolder(std::string_view folder) const {
    // Factory banks have an empty folder, so an empty argument would otherwise match one of them.
    if (folder.empty()) return -1;
    for (size_t i = 0; i < data.banks.size(); ++i)
        if (data.banks[i].folder == folder) return static_cast<int32_t>(i);
    return -1;
}

bool PresetLibrary::isFavourite(int32_t preset) const {
    if (preset < 0 || size_t(preset) >= data.presets.size()) return false;
    const auto& fields = data.presets[size_t(preset)].meta.fields;
    const auto it = fields.find(favouriteKey);
    // An absent or empty value and "0" mean no; any other text means yes.
    return it != fields.end() && !it->second.empty() && it->second != "0";
}

// The layout is asked for until there is one and then kept. layoutFor is given the bank record, so
// fields it may look at, such as the folder, are set before this is called.
void PresetLibrary::setLayout(int32_t bank) {
    BankRec& b = data.banks[size_t(bank)];
    if (b.layout == nullptr && layoutFor) b.layout = layoutFor(b);
}

// Needs a runtime, which rescan checks first. Each program becomes a record in the factory bank or
// in a sub-bank named by programSubBank.
void PresetLibrary::addFactoryPrograms() {
    const PluginDescriptor* d = runtime->descriptor();
    if (d == nullptr || d->programCount == 0) return;
    const int32_t factory = data.ensureBank(factoryBankName);
    // Set before any sub-bank is made, because ensureBank copies both flags to a child only when
    // it makes it.
    data.banks[size_t(factory)].readOnly = true;
    data.banks[size_t(factory)].programBank = true;
    for (uint32_t i = 0; i < d->programCount; ++i) {
        int32_t b = factory;
        if (programSubBank) {
            const std::string sub = programSubBank(i);
            if (!sub.empty()) b = data.ensureBank(factoryBankName + "/" + sub);
        }
        setLayout(b);
        PresetRec rec;
        rec.program = static_cast<int32_t>(i);
        rec.bank = b;
        const std::string full = d->programs[i].name != nullptr ? d->programs[i].name : "";
        rec.name = full;
        const BankLayout* layout = data.banks[size_t(b)].layout;
        if (layout != nullptr && layout->slotCount >= 1 && layout->parseSlotName) {
            std::string name;
            const int32_t slot = layout->parseSlotName(full, name);
            // The first program to claim a slot gets it. A later one for the same slot stays
            // without a slot and keeps its full name.
            if (slot >= 0 && data.presetAtSlot(b, slot) < 0) rec.slot = slot, rec.name = name;
        }
        // Uses the full name and not the one left after the slot was parsed off, so the key does
        // not depend on the slot being free.
        rec.key = "factory:" + data.banks[size_t(b)].id + "/" + full;
        if (programMeta) {
            std::vector<std::string> tags;
            programMeta(i, tags, rec.defaultMeta.fields);
            for (const std::string& t : tags) {
                const int32_t index = data.tagIndex(t, true);
                auto& list = rec.defaultMeta.tags;
                // Two spellings of one tag give the same index, which must be listed once only.
                if (index >= 0 && std::find(list.begin(), list.end(), uint16_t(index)) == list.end())
                    list.push_back(uint16_t(index));
            }
            rec.meta = rec.defaultMeta;
        }
        data.presets.push_back(std::move(rec));
        // Added at once and not left to rebuildBankLists, because presetAtSlot reads this list for
        // the next program.
        data.banks[size_t(b)].presets.push_back(static_cast<int32_t>(data.presets.size() - 1));
    }
}

// The bank is made before its subfolders, whose ids build on it, but its own presets are loaded
// after theirs. Links to folders are not followed, and maxFolderDepth bounds the recursion.
void PresetLibrary::scanFolder(const std::string& folder, const std::string& id, int32_t depth) {
    const int32_t b = data.ensureBank(id);
    data.banks[size_t(b)].folder = folder;
    if (depth < maxFolderDepth)
        for (const std::string& sub : listSubfolders(folder))
            scanFolder(sub, id + "/" + fileNameOf(sub), depth + 1);
    setLayout(b);
    loadFolderPresets(b, folder);
}

void PresetLibrary::loadFolderPresets(int32_t bank, const std::string& folder) {
    // Runs before the listing below, so that recovered files are loaded under their new names in
    // the same scan.
    recoverMoveLeftovers(folder);
    // The preset folder itself may be a link; no link inside it is followed.
    const bool root = folder == rootFolder();
    for (std::string& path : listPresetFiles(folder, presetExtension, root)) {
        const std::string file = fileNameOf(path);
        // A leftover that could not be renamed is still here and must not appear as a preset.
        if (file.compare(0, kMoveTempPrefix.size(), kMoveTempPrefix) == 0) continue;
        PresetRec rec;
        rec.bank = bank;
        const std::string base = baseNameOf(file);
        rec.name = base;
        const BankLayout* layout = data.banks[size_t(bank)].layout;
        if (layout != nullptr && layout->slotCount >= 1 && layout->parseSlotName) {
            std::string name;
            const int32_t slot = layout->parseSlotName(base, name);
            if (slot >= 0 && data.presetAtSlot(bank, slot) < 0) rec.slot = slot, rec.name = name;
        }
        rec.key = metadataKey(path);
        // The path is moved out here, so the key has to be taken from it before.
        rec.path = std::move(path);
        data.presets.push_back(std::move(rec));
        data.banks[size_t(bank)].presets.push_back(static_cast<int32_t>(data.presets.size() - 1));
    }
}

// A move that was cut short leaves its temporary names behind: they get a
// free name in their folder so that nothing stays hidden.
void PresetLibrary::recoverMoveLeftovers(const std::string& folder) {
    for (const std::string& path : listPresetFiles(folder, presetExtension, folder == rootFolder())) {
        if (fileNameOf(path).compare(0, kMoveTempPrefix.size(), kMoveTempPrefix) != 0) continue;
        // The target was free when it was chosen; should something appear there meanwhile, the
        // move fails and the leftover stays for the next scan.
        moveWithoutReplacing(path, freePresetPath(folder, "Recovered preset"));
    }
}

// Gives metadata back to files renamed by another program. An entry whose key has no file is
// matched by file identity with a preset that is new in this scan and has no metadata: when "A"
// becomes "B", the entry of "A" moves to "B". Returns how many were matched.
size_t PresetLibrary::followRenamedFiles(const std::vector<std::string>& keysBefore) {
    std::vector<std::pair<jx::FileIdentity, std::string>> gone;
    for (const auto& [key, meta] : data.orphanMeta) {
        const auto known = metaIdentities_.find(key);
        // Entries of trashed presets wait for their file to come back and must not go to another
        // one.
        if (known != metaIdentities_.end() && meta.fields.count(std::string(kTrashedField)) == 0)
            gone.emplace_back(known->second, key);
    }
    size_t followed = 0;
    if (gone.empty()) return followed;
    const std::unordered_set<std::string_view> before(keysBefore.begin(), keysBefore.end());
    for (PresetRec& p : data.presets) {
        jx::FileIdentity id;
        // The cheap tests come first, so that the file system is asked only about files that could
        // match.
        if (p.program >= 0 || !p.meta.empty() || before.count(p.key) != 0 || !jx::fileIdentity(p.path, id))
            continue;
        const auto match =
            std::find_if(gone.begin(), gone.end(), [&](const auto& g) { return g.first == id; });
        if (match == gone.end()) continue;
        p.meta = std::move(data.orphanMeta[match->second]);
        data.orphanMeta.erase(match->second);
        // Each identity is used once: of two new names for the same file only the first gets the
        // metadata.
        gone.erase(match);
        ++followed;
    }
    return followed;
}

// Remembers which file each piece of metadata belongs to, for followRenamedFiles in the next scan.
// It replaces the whole map, so it must run after that method; entries whose preset is gone drop
// out here. A known identity is reused without asking the system.
void PresetLibrary::noteIdentities() {
    std::unordered_map<std::string, jx::FileIdentity> now;
    for (const PresetRec& p : data.presets) {
        if (p.program >= 0 || p.meta.empty()) continue;
        const auto known = metaIdentities_.find(p.key);
        if (known != metaIdentities_.end())
            now.emplace(p.key, known->second);
        else if (jx::FileIdentity id; jx::fileIdentity(p.path, id))
            now.emplace(p.key, id);
    }
    metaIdentities_ = std::move(now);
}

void PresetLibrary::rescan() {
    ++scanCount;
    goneByOwnWrites_.clear();
    // Copies, since the records they come from are cleared below.
    std::vector<std::string> keysBefore;
    for (const PresetRec& p : data.presets)
        if (p.program < 0) keysBefore.push_back(p.key);
    // The file is read on the first scan or while metadataBlocked_ is set. Otherwise the metadata
    // comes from memory, so changes not yet saved outlive the rescan.
    const bool first = data.presets.empty() || metadataBlocked_;
    const std::string carried = first ? readMetadataFile() : writeMetadataText(data);
    data.banks.clear();
    data.presets.clear();
    // The refilled list may have the old length, which by itself would make the old index look
    // current.
    data.forgetPathIndex();
    data.fieldDefs = fieldDefs;
    if (!favouriteKey.empty() && std::none_of(fieldDefs.begin(), fieldDefs.end(),
                                              [&](const FieldDef& f) { return f.key == favouriteKey; }))
        data.fieldDefs.insert(data.fieldDefs.begin(),
                              FieldDef{favouriteKey, "Favourite", FieldKind::Toggle, false});
    // Added before the metadata is read, so on a first scan these tags take the lowest indices.
    for (const std::string& t : suggestedTags) data.tagIndex(t, true);
    if (runtime == nullptr) return;
    addFactoryPrograms();
    const std::string root = rootFolder();
    // Once seen, always seen: rootFolderGone relies on this to tell a folder that vanished from
    // one never made.
    rootFolderSeen = rootFolderSeen || isFolder(root);
    for (const std::string& sub : listSubfolders(root, true)) scanFolder(sub, fileNameOf(sub), 1);
    const int32_t u = data.ensureBank(userBankName);
    data.banks[size_t(u)].folder = root;
    setLayout(u);
    loadFolderPresets(u, root);
    // The records must exist by now for their keys to be matched. The steps after it depend on
    // their order: marks are settled before renames are followed, and sorting and search texts
    // come last because they read order fields and tags.
    data.readMetadataText(carried);
    settleTrashed();
    followedRenames_ = followRenamedFiles(keysBefore);
    noteIdentities();
    data.rebuildBankLists();
    data.rebuildSearchTexts();
}

bool PresetLibrary::rootFolderGone() const {
    return rootFolderSeen && !isFolder(rootFolder());
}

void PresetLibrary::forgetTrashedAt(const std::string& path) {
    const auto it = data.orphanMeta.find(metadataKey(path));
    // Only an entry marked as trashed is dropped; other metadata without a file stays.
    if (it != data.orphanMeta.end() && it->second.fields.count(std::string(kTrashedField)) != 0)
        data.orphanMeta.erase(it);
}

namespace {

bool hasTail(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A target or, for the temporary file of a temporary file, its target.
std::string_view innermostTarget(std::string_view target) {
    std::string_view inner;
    long pid = 0;
    while (jx::parseWriteTemporaryName(target, inner, pid)) target = inner;
    return target;
}

} // namespace

// Clears temporary files of interrupted writes from the preset tree. It walks with a list of its
// own and no recursion, limited by depth and by a budget, so a huge tree cannot hold it up for
// long.
size_t PresetLibrary::removeLeftTemporaries() {
    const std::string root = rootFolder();
    if (root.empty()) return 0;
    const std::string bankFiles = bankExtension();
    // Decides by the name the temporary file was meant to become, so that temporaries with other
    // targets are left alone.
    const auto inTree = [&](std::string_view target) {
        target = innermostTarget(target);
        return hasTail(target, presetExtension) || hasTail(target, bankFiles) || target == metadataFileName ||
               target == ".savedialog";
    };
    size_t removed = 0, budget = 100000;
    std::vector<std::pair<std::string, int32_t>> pending{{root, 0}};
    while (!pending.empty() && budget > 0) {
        // A copy, because the entry is removed on the next line while folder and depth are still
        // in use.
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        removed += jx::removeOrphanedWriteTemporaries(folder, inTree, budget);
        const std::vector<std::string> subs = listSubfolders(folder, folder == root);
        // A folder costs one plus its number of subfolders, so 3 subfolders cost 4. The budget is
        // unsigned, and without the min it would wrap round to a huge value.
        budget -= std::min(budget, subs.size() + 1);
        if (depth < maxFolderDepth)
            for (const std::string& sub : subs) pending.emplace_back(sub, depth + 1);
    }
    // The program's own state files lie in the folder above.
    if (folderOverride.empty())
        removed += jx::removeOrphanedWriteTemporaries(
            folderOf(root), [](std::string_view target) { return hasTail(innermostTarget(target), ".qva"); });
    return removed;
}

// Saves the metadata of presets under their new keys before the files get there, so that a move
// cut short does not lose it. The arrivals are copied, because markAhead empties what it is given.
void PresetLibrary::writeAhead(const std::vector<Arrival>& arrivals, bool queued) {
    MarkedAhead marked;
    for (const Arrival& a : arrivals) markAhead(Arrival(a), marked);
    writeMarkedAhead(std::move(marked), queued);
}

void PresetLibrary::markAhead(Arrival&& a, MarkedAhead& out) const {
    std::string key = metadataKey(a.path);
    // Nothing is at stake when there is no metadata or when the key does not change.
    if (a.meta.empty() || key == a.fromKey) return;
    // The mark holds the key the preset comes from, or kNewFileMark when there is none.
    // settleArrivals uses it to find the old entry.
    a.meta.fields[std::string(kArrivingField)] = a.fromKey.empty() ? std::string(kNewFileMark) : a.fromKey;
    out.emplace_back(std::move(key), std::move(a.meta));
}

void PresetLibrary::writeMarkedAhead(MarkedAhead&& marked, bool queued) {
    if (marked.empty()) return;
    // No preset has the new key yet, so the entry waits among the metadata without a file,
    // replacing any older one of that key.
    for (auto& [key, meta] : marked) data.orphanMeta.insert_or_assign(std::move(key), std::move(meta));
    jx::disposeElsewhere(std::move(marked));
    // Handed to the writer, it lands before the files handed in after it.
    if (queued && metadataWriter != nullptr)
        saveMetadata();
    else
        saveMetadataBeforeMoving();
}

// Marks may be removed from presets as well, but the file is written again only when entries went.
void PresetLibrary::dropWrittenAhead() {
    const size_t before = data.orphanMeta.size();
    settleArrivals();
    if (data.orphanMeta.size() != before) saveMetadataBeforeMoving();
}

// What goes ahead of a move must be on disk before the file moves: the
// writes queued before it are let finish, and this one is made here.
void PresetLibrary::saveMetadataBeforeMoving() {
    jx::BackgroundWriter* writer = metadataWriter;
    if (writer != nullptr) writer->waitForAll(std::chrono::seconds(10));
    // Without a writer, saveMetadata does its work here and not on the writer's thread. The
    // pointer is put back right after.
    metadataWriter = nullptr;
    saveMetadata();
    metadataWriter = writer;
}

// Finishes what writeMarkedAhead began. Where the file arrived, its mark goes, and so does the
// entry under the old key; where it did not, the entry written ahead goes and the old one stays.
void PresetLibrary::settleArrivals() {
    const std::string mark(kArrivingField);
    std::unordered_set<std::string_view> keys;
    for (const PresetRec& p : data.presets) keys.insert(p.key);
    std::vector<std::string> left;
    for (PresetRec& p : data.presets) {
        const auto at = p.meta.fields.find(mark);
        if (at == p.meta.fields.end()) continue;
        // If a preset still has the old key, that entry is in use and is kept.
        if (at->second != kNewFileMark && keys.count(at->second) == 0) left.push_back(at->second);
        p.meta.fields.erase(at);
    }
    for (const std::string& key : left) data.orphanMeta.erase(key);
    // Entries still marked here belong to files that are not at their new place.
    std::erase_if(data.orphanMeta, [&](const auto& entry) { return entry.second.fields.count(mark) != 0; });
}

// The mark's value is the path of the trashed file. A listed preset is back and loses its mark; an
// entry without a preset is kept only while something is at that path.
void PresetLibrary::settleTrashed() {
    settleArrivals();
    const std::string mark(kTrashedField);
    for (PresetRec& p : data.presets) p.meta.fields.erase(mark);
    for (auto it = data.orphanMeta.begin(); it != data.orphanMeta.end();) {
        const auto at = it->second.fields.find(mark);
        if (at != it->second.fields.end() && !pathTaken(at->second))
            it = data.orphanMeta.erase(it);
        else
            ++it;
    }
}

void PresetLibrary::refresh() {
    rescan();
    upkeepNow();
}

void configureLibrary(PresetLibrary& library) {
    // No bank gets a layout, so no slot is parsed from a name and none is shown; user presets sort
    // by their order field and then by name.
    library.layoutFor = [](const BankRec&) -> const BankLayout* { return nullptr; };
    library.keepParameter = [](uint32_t row) { return row == 41 || row == 42; };
    library.presetExtension = ".ostrelpreset";
    library.configuredBankExtension = ".ostrelbank";
    // Author and comment go into the search text; a rating does not, as buildSearchText takes only
    // the two text kinds.
    library.fieldDefs = {
        {"author", "Author", FieldKind::Text, true},
        {"comment", "Comment", FieldKind::LongText, true},
        {"rating", "Rating", FieldKind::Rating, false},
    };
    library.reservedBankNames = {std::string(kAllPresetsName), std::string(kFavouritesName)};
    library.suggestedTags = {"Bass", "Brass", "Keys", "Lead", "Organ", "Pad", "Strings", "Winds", "FX"};
}

} // namespace qva
