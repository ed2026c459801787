// The library brought up to date in place after this program's own edits:
// the records of the preset files an edit made, removed or moved are
// added and removed as the next scan would find them, and only their
// banks' lists, their search texts and their metadata are touched, so an
// edit of one preset costs about one preset, not the library's size.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "audio/state_files.h"
#include "base/disposal.h"
#include "base/wake_up.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

bool endsWithText(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The metadata as a scan carries it over: written as its section and read
// back, so that what the file cannot hold (a field left empty, a tag
// named twice) goes as it goes in a scan.
PresetMeta carriedMeta(const LibraryData& data, const std::string& key, const PresetMeta& meta,
                       const PresetMeta& defaults) {
    std::string text;
    writePresetMeta(text, data, key, meta, defaults);
    if (text.empty()) return defaults;
    LibraryData scratch;
    scratch.tagNames = data.tagNames;
    scratch.readMetadataText(text);
    const auto it = scratch.orphanMeta.find(key);
    return it == scratch.orphanMeta.end() ? PresetMeta() : std::move(it->second);
}

// The order of a bank's list as rebuildBankLists sorts it; equal ones
// keep the order of the library's list.
bool listedBefore(const LibraryData& data, int32_t x, int32_t y) {
    const PresetRec& a = data.presets[size_t(x)];
    const PresetRec& b = data.presets[size_t(y)];
    const int32_t sa = a.slot >= 0 ? a.slot : kNoOrder, sb = b.slot >= 0 ? b.slot : kNoOrder;
    if (sa != sb) return sa < sb;
    if (a.program >= 0 && b.program >= 0) return a.program < b.program;
    if (a.slot < 0 && b.slot < 0) {
        const int32_t oa = presetOrder(a.meta), ob = presetOrder(b.meta);
        if (oa != ob) return oa < ob;
    }
    if (naturalLess(a.name, b.name)) return true;
    if (naturalLess(b.name, a.name)) return false;
    return x < y;
}

// The records flagged gone leave the list (freed on the disposal thread);
// every bank's list and the path index (taking in the last records added
// first, else it would be built anew) follow the indices that moved.
void dropRecords(LibraryData& data, const std::vector<bool>& gone) {
    data.extendPathIndex();
    std::vector<int32_t> to(data.presets.size(), -1);
    std::vector<PresetRec> dropped;
    dropped.reserve(size_t(std::count(gone.begin(), gone.end(), true)));
    size_t kept = 0;
    for (size_t i = 0; i < data.presets.size(); ++i) {
        if (gone[i]) {
            dropped.push_back(std::move(data.presets[i]));
            continue;
        }
        to[i] = int32_t(kept);
        if (kept != i) data.presets[kept] = std::move(data.presets[i]);
        ++kept;
    }
    data.presets.resize(kept);
    for (BankRec& b : data.banks) {
        std::erase_if(b.presets, [&](int32_t p) { return size_t(p) >= to.size() || to[size_t(p)] < 0; });
        for (int32_t& p : b.presets) p = to[size_t(p)];
    }
    data.followDroppedRecords(std::move(to));
    jx::disposeElsewhere(std::move(dropped));
}

} // namespace

bool PresetLibrary::updatePaths(const std::vector<std::string>& paths) {
    PathsTakeIn t;
    if (!updatePathsPart(paths, t)) return false;
    endPathsUpdate(t);
    return true;
}

bool PresetLibrary::updatePathsPart(const std::vector<std::string>& paths, PathsTakeIn& t) {
    if (runtime == nullptr || data.presets.empty() || metadataBlocked_) return false;
    struct Change {
        std::string path;
        int32_t bank = -1;
        int32_t record = -1;
        bool listed = false;
    };
    std::vector<Change> changes;
    // Edits without the writer write in place: what it did before may be
    // undone by them.
    if (metadataWriter == nullptr) goneByOwnWrites_.clear();
    t.gone.resize(data.presets.size(), false);
    std::unordered_set<std::string_view> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(path).second || !endsWithText(path, presetExtension)) continue;
        if (fileNameOf(path).rfind(kMoveTempPrefix, 0) == 0) continue;
        // A file the writer moved or deleted away is gone without a look
        // at the disk (a look that costs most where the folder is big),
        // unless a write of it is on its way since.
        const bool gone = goneByOwnWrites_.erase(path) != 0 && pendingFileBytes(path) == nullptr;
        const bool listed = !gone && presetFileListed(path);
        Change c{path, bankIndexByFolder(folderOf(path)), data.indexedUserPresetAt(path), listed};
        const bool marked = c.record >= 0 && t.gone[size_t(c.record)];
        if (marked && c.listed) return false;                // back after an earlier part took it for gone
        if (marked || c.listed == (c.record >= 0)) continue; // as the library holds it
        // A folder that is no bank yet, or a bank with slots, is scanned.
        if (c.bank < 0 || data.hasSlots(c.bank) ||
            (c.record >= 0 && data.presets[size_t(c.record)].bank != c.bank))
            return false;
        changes.push_back(std::move(c));
    }
    if (changes.empty()) return true;
    ++scanCount;
    // The records that went are marked (the end drops them); their
    // metadata stays under their keys, as a scan carries it for a file it
    // no longer finds (a save between the parts writes the record's, the
    // same).
    for (const Change& c : changes) {
        if (c.listed) continue;
        PresetRec& p = data.presets[size_t(c.record)];
        if (PresetMeta meta = carriedMeta(data, p.key, p.meta, p.defaultMeta); !meta.empty())
            data.orphanMeta[p.key] = std::move(meta);
        t.goneKeys.push_back(p.key);
        t.gone[size_t(c.record)] = true;
    }
    // The records that came take the metadata held under their keys.
    std::vector<int32_t> added;
    for (const Change& c : changes) {
        if (!c.listed) continue;
        PresetRec rec;
        rec.bank = c.bank;
        rec.name = baseNameOf(fileNameOf(c.path));
        rec.key = metadataKey(c.path);
        rec.path = c.path;
        if (const auto it = data.orphanMeta.find(rec.key); it != data.orphanMeta.end()) {
            rec.meta = std::move(it->second);
            data.orphanMeta.erase(it);
        }
        data.presets.push_back(std::move(rec));
        t.gone.push_back(false);
        added.push_back(int32_t(data.presets.size() - 1));
    }
    settleUpdated(added, t);
    t.scan = scanCount;
    return true;
}

// The marks of the records that came settle as a scan settles them, the
// banks' lists take them in their places, and the identities and search
// texts follow; what needs every part (the sections of files that never
// came, the keys the arrived ones left) waits for the end.
void PresetLibrary::settleUpdated(const std::vector<int32_t>& added, PathsTakeIn& t) {
    const std::string arriving(kArrivingField), trashed(kTrashedField);
    for (int32_t i : added) {
        PresetMeta& meta = data.presets[size_t(i)].meta;
        meta.fields.erase(trashed);
        if (const auto at = meta.fields.find(arriving); at != meta.fields.end()) {
            if (at->second != kNewFileMark) t.left.push_back(at->second);
            meta.fields.erase(at);
        }
    }
    for (int32_t i : added) {
        const PresetRec& p = data.presets[size_t(i)];
        t.addedKeys.insert(p.key);
        if (p.meta.empty() || metaIdentities_.count(p.key) != 0) continue;
        if (jx::FileIdentity id; jx::fileIdentity(p.path, id)) metaIdentities_.emplace(p.key, id);
    }
    // Each bank's new records, in the bank's order, merged into its list
    // (many records into one bank cost the list once, not once each).
    const auto before = [&](int32_t x, int32_t y) { return listedBefore(data, x, y); };
    std::map<int32_t, std::vector<int32_t>> byBank;
    for (int32_t i : added) byBank[data.presets[size_t(i)].bank].push_back(i);
    for (auto& [bank, records] : byBank) {
        std::sort(records.begin(), records.end(), before);
        std::vector<int32_t>& list = data.banks[size_t(bank)].presets;
        const auto held = ptrdiff_t(list.size());
        list.insert(list.end(), records.begin(), records.end());
        std::inplace_merge(list.begin(), list.begin() + held, list.end(), before);
    }
    for (int32_t i : added) data.buildSearchText(i);
}

bool PresetLibrary::takeInPart(const std::vector<std::string>& paths, PathsTakeIn& t, bool first, bool last) {
    if (first) {
        t = PathsTakeIn();
        t.scan = scanCount;
    }
    // Another edit or a scan between the parts: the end scans.
    if (t.scan != scanCount) t.scanAtEnd = true;
    if (!t.scanAtEnd && !paths.empty() && !updatePathsPart(paths, t)) t.scanAtEnd = true;
    // The end of a take-in of many parts gets a call of its own: it
    // drops the records and builds the path index again once for all.
    if (!last || (!first && !paths.empty())) return false;
    if (t.scanAtEnd) {
        rescan();
        return true;
    }
    if (!first) return endPathsUpdateStep(t);
    endPathsUpdate(t);
    return true;
}

bool PresetLibrary::takeInNext(const std::vector<std::string>& paths, size_t end, size_t most,
                               size_t& takenIn, PathsTakeIn& t) {
    const bool first = takenIn == 0;
    const size_t stop = partEnd(takenIn, end, most);
    const std::vector<std::string> part(paths.begin() + ptrdiff_t(takenIn), paths.begin() + ptrdiff_t(stop));
    takenIn = stop;
    return takeInPart(part, t, first, stop >= end);
}

void PresetLibrary::endPathsUpdate(PathsTakeIn& t) {
    while (!endPathsUpdateStep(t)) {
    }
}

bool PresetLibrary::endPathsUpdateStep(PathsTakeIn& t) {
    switch (t.endStep) {
    case 0:
        if (!t.goneKeys.empty()) dropRecords(data, t.gone);
        break;
    case 1:
        data.followDroppedIndex();
        break;
    case 2:
        sweepArrivedSections(t);
        break;
    default:
        // The identities go several parts' worth a call.
        if (!forgetGoneIdentities(t, 8 * std::max<size_t>(longEditPart, 1))) return false;
        jx::disposeElsewhere(std::exchange(t, PathsTakeIn()));
        return true;
    }
    ++t.endStep;
    return false;
}

// What goes is freed on the disposal thread: after a big edit it is
// thousands of sections and identities.
void PresetLibrary::sweepArrivedSections(PathsTakeIn& t) {
    const std::string root = rootFolder() + "/";
    for (const std::string& key : t.left)
        if (data.indexedUserPresetAt(root + key) < 0) data.orphanMeta.erase(key);
    const std::string arriving(kArrivingField);
    std::vector<decltype(data.orphanMeta)::node_type> orphans;
    const bool changed = !t.addedKeys.empty() || !t.goneKeys.empty();
    for (auto it = data.orphanMeta.begin(); changed && it != data.orphanMeta.end();) {
        if (it->second.fields.count(arriving) != 0)
            orphans.push_back(data.orphanMeta.extract(it++));
        else
            ++it;
    }
    jx::disposeElsewhere(std::move(orphans));
}

bool PresetLibrary::forgetGoneIdentities(PathsTakeIn& t, size_t most) {
    std::vector<decltype(metaIdentities_)::node_type> identities;
    const size_t stop = partEnd(t.forgotten, t.goneKeys.size(), most);
    for (; t.forgotten < stop; ++t.forgotten) {
        const std::string& key = t.goneKeys[t.forgotten];
        if (t.addedKeys.count(key) != 0) continue;
        if (auto node = metaIdentities_.extract(key)) identities.push_back(std::move(node));
    }
    jx::disposeElsewhere(std::move(identities));
    return t.forgotten >= t.goneKeys.size();
}

// A bank's folder against its records: the preset files it lists (a
// move's left file among them, which a scan would take in) and, above the
// deepest level, its sub-folders. The listing is read in one call, then
// compared `most` files a call (a step's budget spent is counted in
// `spent`).
void PresetLibrary::checkBankFolder(DiskCheck& c, const std::string& root, size_t most, size_t& spent) {
    const BankRec& b = data.banks[c.bank];
    const bool top = b.folder == root;
    if (!c.listed) {
        if (c.inParts && metadataWriter != nullptr && !c.read) {
            c.read = folderReadFor(b.folder, top);
            metadataWriter->run(b.folder, [read = c.read](std::string&) {
                readFolder(*read);
                qv::requestWakeUp();
                return true;
            });
        }
        if (c.read && !folderReadDone(*c.read)) {
            spent = most;
            return;
        }
        size_t held = 0;
        for (int32_t p : b.presets) held += data.presets[size_t(p)].program < 0 ? 1 : 0;
        c.files = listPresetFiles(b.folder, presetExtension, top, c.read.get());
        c.listed = true;
        c.compared = 0;
        spent += c.files.size();
        if (c.files.size() != held) return differs(c);
        if (spent >= most) return;
    }
    const size_t stop = partEnd(c.compared, c.files.size(), most > spent ? most - spent : 1);
    spent += stop - c.compared;
    for (; c.compared < stop; ++c.compared)
        if (const int32_t p = data.userPresetAt(c.files[c.compared]);
            p < 0 || data.presets[size_t(p)].bank != int32_t(c.bank))
            return differs(c);
    if (c.compared < c.files.size()) return;
    jx::disposeElsewhere(std::exchange(c.files, {}));
    c.listed = false;
    const std::shared_ptr<FolderRead> read = std::exchange(c.read, nullptr);
    if (!subfoldersMatch(int32_t(c.bank), root, read.get())) return differs(c);
    if (c.settled) matchedStamps_[b.folder] = c.stamp;
    ++c.bank;
}

bool PresetLibrary::subfoldersMatch(int32_t bank, const std::string& root, FolderRead* read) const {
    const BankRec& b = data.banks[size_t(bank)];
    const bool top = b.folder == root;
    const auto depth = int32_t(std::count(b.id.begin(), b.id.end(), '/')) + 1;
    if (!top && depth >= maxFolderDepth) return true;
    const std::vector<std::string> subs = listSubfolders(b.folder, top, read);
    size_t banks = 0;
    for (size_t i = 0; i < data.banks.size(); ++i) {
        const BankRec& sub = data.banks[i];
        if (!sub.folder.empty() && sub.folder != root && folderOf(sub.folder) == b.folder) ++banks;
    }
    if (subs.size() != banks) return false;
    for (const std::string& sub : subs)
        if (bankIndexByFolder(sub) < 0) return false;
    return true;
}

void PresetLibrary::differs(DiskCheck& c) {
    c.result = DiskCheck::Differs;
    jx::disposeElsewhere(std::exchange(c.files, {}));
}

bool PresetLibrary::rescanUnlessMatching() {
    if (matchesDisk()) return false;
    rescan();
    return true;
}

bool PresetLibrary::matchesDisk() {
    DiskCheck c;
    beginDiskCheck(c);
    while (c.result == DiskCheck::Going) checkDiskPart(c, SIZE_MAX);
    return c.result == DiskCheck::Matches;
}

void PresetLibrary::beginDiskCheck(DiskCheck& c) {
    c = DiskCheck();
    c.scan = scanCount;
    c.upkeeps = upkeeps_;
    if (runtime == nullptr || data.presets.empty() || metadataBlocked_ || !isFolder(rootFolder()))
        c.result = DiskCheck::Differs;
}

// Every bank's folder and then the metadata file, in steps of about
// `most` files listed or compared.
void PresetLibrary::checkDiskPart(DiskCheck& c, size_t most) {
    const std::string root = rootFolder();
    for (size_t spent = 0; c.result == DiskCheck::Going && c.bank < data.banks.size();) {
        if (spent >= most) return;
        const std::string& folder = data.banks[c.bank].folder;
        if (!c.listed) {
            if (folder.empty()) {
                ++c.bank;
                continue;
            }
            if (!folderStamp(folder, folder == root, c.stamp, c.settled)) return differs(c);
            const auto known = matchedStamps_.find(folder);
            if (known != matchedStamps_.end() && known->second == c.stamp) {
                ++c.bank;
                continue;
            }
        }
        checkBankFolder(c, root, most, spent);
    }
    if (c.result != DiskCheck::Going) return;
    const std::string path = root + "/" + metadataFileName;
    const int64_t size = fileSizeOf(path);
    std::vector<uint8_t> bytes;
    const bool same = size < 0 ? metadataBase_.empty()
                               : size <= int64_t(kMaxMetadataBytes) && readFileToVector(path, bytes) &&
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                      bytes.size()) == metadataBase_;
    c.result = same ? DiskCheck::Matches : DiskCheck::Differs;
}

PresetLibrary::DiskCheck::Result PresetLibrary::checkDiskInParts() {
    // The library changed since the check began: begun again.
    if (diskCheck_ && (diskCheck_->scan != scanCount || diskCheck_->upkeeps != upkeeps_)) diskCheck_.reset();
    if (!diskCheck_) {
        absorbWrites();
        diskCheck_ = std::make_unique<DiskCheck>();
        beginDiskCheck(*diskCheck_);
        diskCheck_->inParts = true;
    }
    checkDiskPart(*diskCheck_, diskCheckPart);
    const DiskCheck::Result result = diskCheck_->result;
    if (result != DiskCheck::Going) diskCheck_.reset();
    return result;
}

namespace {

// The index after the bank and the banks below it.
int32_t subtreeEnd(const LibraryData& data, int32_t bank) {
    int32_t end = bank + 1;
    for (int32_t child : data.banks[size_t(bank)].children) end = std::max(end, subtreeEnd(data, child));
    return end;
}

// A bank record put in at `at`: every index of a bank from there on moves
// up by one.
void insertBank(LibraryData& data, int32_t at, BankRec bank) {
    const auto shift = [&](int32_t& b) {
        if (b >= at) ++b;
    };
    for (PresetRec& p : data.presets) shift(p.bank);
    for (BankRec& b : data.banks) {
        shift(b.parent);
        for (int32_t& c : b.children) shift(c);
    }
    data.banks.insert(data.banks.begin() + at, std::move(bank));
}

} // namespace

bool PresetLibrary::updateNewBank(const std::string& folder) {
    const std::string root = rootFolder();
    if (runtime == nullptr || data.presets.empty() || metadataBlocked_) return false;
    if (bankIndexByFolder(folder) >= 0) return updatePaths(listPresetFiles(folder, presetExtension, false));
    const std::string id = metadataKey(folder), name = fileNameOf(folder);
    const int32_t parent = folderOf(folder) == root ? -1 : bankIndexByFolder(folderOf(folder));
    const int32_t user = userBankIndex();
    // Only a plain, empty-of-folders bank where a scan takes one.
    if (user < 0 || id == folder || name.empty() || name[0] == '.' || entryWord(folder) != "a folder" ||
        (parent < 0 && folderOf(folder) != root) ||
        int32_t(std::count(id.begin(), id.end(), '/')) >= maxFolderDepth || data.bankIndexById(id) >= 0 ||
        !listSubfolders(folder).empty() || (parent >= 0 && data.hasSlots(parent)))
        return false;
    // Where the scan puts it: banks follow the folders' walk, each before
    // the banks below it, siblings in the listing's order; the User bank
    // comes after the top ones.
    std::vector<int32_t> siblings = data.folderBanksBelow(parent, root);
    std::sort(siblings.begin(), siblings.end());
    int32_t at = parent >= 0 ? parent + 1 : user;
    for (int32_t s : siblings) {
        if (data.banks[size_t(s)].folder > folder) {
            at = s;
            break;
        }
        at = subtreeEnd(data, s);
    }
    if (parent < 0 && at > user) return false;
    BankRec bank;
    bank.id = id;
    bank.name = name;
    bank.folder = folder;
    bank.parent = parent;
    insertBank(data, at, std::move(bank));
    if (parent >= 0) {
        std::vector<int32_t>& children = data.banks[size_t(parent)].children;
        children.push_back(at);
        std::sort(children.begin(), children.end(), [&](int32_t x, int32_t y) {
            return naturalLess(data.banks[size_t(x)].name, data.banks[size_t(y)].name);
        });
    }
    setLayout(at);
    ++scanCount;
    return !data.hasSlots(at) && updatePaths(listPresetFiles(folder, presetExtension, false));
}

void PresetLibrary::refreshNewBank(const std::string& folder) {
    if (!updateNewBank(folder)) rescan();
    upkeepAfterEdit();
}

void PresetLibrary::refreshPaths(const std::vector<std::string>& paths) {
    if (!updatePaths(paths)) rescan();
    upkeepAfterEdit();
}

void PresetLibrary::upkeepAfterEdit() {
    if (deferUpkeep) {
        ++upkeeps_;
        changeDeferred_ = saveDeferred_ = true;
        return;
    }
    upkeepNow();
}

// Done now, it stands for what was left for later too.
void PresetLibrary::upkeepNow() {
    ++upkeeps_;
    saveMetadata();
    changeDeferred_ = false;
    if (onChanged) onChanged();
}

bool PresetLibrary::runDeferredUpkeep() {
    if (std::exchange(changeDeferred_, false)) {
        if (onChangedInParts) {
            if (onChangedInParts()) changeDeferred_ = true;
        } else if (onChanged) {
            onChanged();
        }
    } else if (std::exchange(saveDeferred_, false)) {
        saveMetadata();
    }
    return upkeepDeferred();
}

void PresetLibrary::finishDeferredUpkeep() {
    while (runDeferredUpkeep()) {
    }
}

} // namespace qva
