// The edits that change the preset library on disk: saving, renaming and
// deleting presets and banks, and making new banks.

#include <algorithm>
#include <unordered_set>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/text_functions.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

// The text with every byte that is no part of a well-formed UTF-8 sequence
// replaced by a space.
std::string replaceBadUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const char* cursor = s.data();
    const char* const end = s.data() + s.size();
    while (cursor < end) {
        const char* at = cursor;
        jx::utf8Decode(cursor, end);
        if (cursor == at) {
            out.push_back(' ');
            ++cursor;
        } else {
            out.append(at, cursor);
        }
    }
    return out;
}

} // namespace

namespace {

// The cleaning of cleanFileName without the cut to kMaxCleanNameBytes.
std::string cleanWholeName(std::string_view name) {
    std::string out = replaceBadUtf8(name);
    for (char& c : out) switch (c) {
        case '\t':
        case '\n':
        case '\r':
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            c = ' ';
            break;
        default:
            break;
        }
    size_t begin = out.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const size_t end = out.find_last_not_of(' ');
    out = out.substr(begin, end - begin + 1);
    // No leading dots (a hidden file, or "..") and no blanks they leave in
    // front: "../up" is saved as "up".
    begin = out.find_first_not_of(". ");
    if (begin == std::string::npos) return {};
    out.erase(0, begin);
    return out;
}

} // namespace

std::string nameTooLong(std::string_view name) {
    const size_t n = cleanWholeName(name).size();
    if (n <= kMaxCleanNameBytes) return {};
    return "the name is too long (" + std::to_string(n) + " bytes, at most " +
           std::to_string(kMaxCleanNameBytes) + ")";
}

std::string cleanFileName(std::string_view name) {
    std::string out = cleanWholeName(name);
    // A file name holds at most 255 bytes: a long name is cut at a
    // character's start, leaving room for " (2)", the extension and the
    // temporary name of a write.
    if (out.size() > kMaxCleanNameBytes) {
        size_t cut = kMaxCleanNameBytes;
        while (cut > 0 && (uint8_t(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

std::string PresetLibrary::followMoves(const std::string& path) const {
    std::string at = path;
    for (const auto& [from, to] : movedPaths) {
        if (at == from)
            at = to;
        else if (!from.empty() && from.back() == '/' && at.compare(0, from.size(), from) == 0)
            at = to + at.substr(from.size());
    }
    return at;
}

bool PresetLibrary::checkWritableBank(int32_t bank, std::string& error) const {
    if (bank < 0 || size_t(bank) >= data.banks.size()) {
        error = "no bank";
        return false;
    }
    const BankRec& b = data.banks[size_t(bank)];
    if (b.readOnly || b.folder.empty()) {
        error = "the factory banks are read-only";
        return false;
    }
    return true;
}

std::string PresetLibrary::presetPath(int32_t bank, int32_t slot, const std::string& cleanedName) const {
    const BankRec& b = data.banks[size_t(bank)];
    std::string base = cleanedName;
    if (data.hasSlots(bank) && slot >= 0 && b.layout->slotFileName)
        base = b.layout->slotFileName(slot, cleanedName);
    return b.folder + "/" + base + presetExtension;
}

// The first of base, "base (2)", "base (3)" ... in the folder that is free
// (or is the given own path).
std::string PresetLibrary::freePresetPath(const std::string& folder, const std::string& base,
                                          const std::string& own) const {
    std::string path = folder + "/" + base + presetExtension;
    for (int k = 2; pathTaken(path) && path != own; ++k)
        path = folder + "/" + base + " (" + std::to_string(k) + ")" + presetExtension;
    return path;
}

bool PresetLibrary::runningState(std::vector<uint8_t>& out, std::string* why) {
    const uint64_t size = runtime->stateSize();
    out.assign(size_t(size), 0);
    const uint64_t written = size > 0 ? runtime->writeState(out.data(), size) : 0;
    out.resize(size_t(written));
    if (written == 0 && why != nullptr) *why = "the instrument gave no state";
    return written > 0;
}

int PresetLibrary::writeRunningState(const std::string& path, bool overwrite, std::string* why) {
    std::vector<uint8_t> blob;
    if (!runningState(blob, why)) return -1;
    if (!overwrite) return writeFileNoReplace(path, blob.data(), blob.size(), why);
    return writeFileInTree(path, blob.data(), blob.size(), why) ? 1 : -1;
}

int32_t PresetLibrary::savePreset(int32_t bank, int32_t slot, const std::string& name, bool overwrite,
                                  std::string& error, bool* nameTaken) {
    if (nameTaken != nullptr) *nameTaken = false;
    if (runtime == nullptr) return -1;
    if (!checkWritableBank(bank, error)) return -1;
    // A typed name is never cut short unseen.
    if (std::string tooLong = nameTooLong(name); !tooLong.empty()) {
        error = std::move(tooLong);
        return -1;
    }
    const std::string cleaned = cleanFileName(name);
    if (data.hasSlots(bank)) {
        if (slot < 0) slot = data.firstFreeSlot(bank, 0);
        if (slot < 0) {
            error = "the bank is full";
            return -1;
        }
    } else if (cleaned.empty()) {
        error = "a preset needs a name";
        return -1;
    }
    const std::string path = presetPath(bank, slot, cleaned);
    const int32_t occupant = data.hasSlots(bank) ? data.presetAtSlot(bank, slot) : findUserPreset(path);
    // A file that appeared since the last scan is an occupant as well.
    const auto refuseTaken = [&] {
        // What is there when it is no preset file: a folder, a link.
        const std::string there = occupant >= 0 ? std::string() : entryWord(path);
        error = there.empty() || there == "a file"
                    ? "occupied"
                    : "occupied by " + there + " of that name, " + fileNameOf(path);
        if (nameTaken != nullptr) *nameTaken = occupant >= 0 || (pathExists(path) && !isFolder(path));
        return -1;
    };
    if ((occupant >= 0 || pathTaken(path)) && !overwrite) return refuseTaken();
    PresetMeta carried;
    std::string occupantPath;
    if (occupant >= 0) {
        carried = data.presets[size_t(occupant)].meta;
        occupantPath = data.presets[size_t(occupant)].path;
    }
    // Write first: a failed write leaves the occupant's file as it was. A
    // preset file that is a link is replaced by the new file: writing
    // through it could change a file outside the preset folder.
    // A new name stays free until the rename that commits the write: a
    // file another program saved there meanwhile is never replaced unasked.
    // With a writer the file is written by its thread and listed at once
    // (a slot's occupant under another name is replaced in place).
    std::string why;
    if (metadataWriter != nullptr && (occupantPath.empty() || occupantPath == path)) {
        // What the place shows now is said now, as a write in place says it.
        if (const std::string there = entryWord(path); there == "a folder" || there == "a special file") {
            error = "could not write " + path + ": it is not a regular file";
            return -1;
        }
        QueuedFileWrite w;
        std::vector<uint8_t> blob;
        if (!runningState(blob, &why)) {
            error = "could not write " + path + ": " + why;
            return -1;
        }
        w.path = path;
        w.name = data.hasSlots(bank) ? name : baseNameOf(fileNameOf(path));
        w.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(blob));
        w.kind = overwrite ? FileKind::Preset : FileKind::NewPreset;
        queueFileWrite(std::move(w));
    } else if (const int written = writeRunningState(path, overwrite, &why); written <= 0) {
        if (written == 0) return refuseTaken();
        error = "could not write " + path + ": " + why;
        return -1;
    }
    if (!occupantPath.empty() && occupantPath != path) deleteFileAt(occupantPath);
    forgetTrashedAt(path);
    if (!carried.empty()) data.orphanMeta[metadataKey(path)] = carried;
    refreshPaths({path, occupantPath});
    return findUserPreset(path);
}

bool PresetLibrary::renamePreset(int32_t preset, const std::string& name, std::string& error,
                                 int32_t* newIndex) {
    if (newIndex != nullptr) *newIndex = preset;
    if (preset < 0 || size_t(preset) >= data.presets.size()) {
        error = "no preset";
        return false;
    }
    const PresetRec& p = data.presets[size_t(preset)];
    std::string check;
    if (!checkWritableBank(p.bank, check) || p.program >= 0) {
        error = check.empty() ? "a factory program cannot be renamed" : check;
        return false;
    }
    if (std::string tooLong = nameTooLong(name); !tooLong.empty()) {
        error = std::move(tooLong);
        return false;
    }
    const std::string cleaned = cleanFileName(name);
    const bool slotted = data.hasSlots(p.bank) && p.slot >= 0;
    if (!slotted && cleaned.empty()) {
        error = "a preset needs a name";
        return false;
    }
    const std::string target = presetPath(p.bank, slotted ? p.slot : -1, cleaned);
    if (target == p.path) return true;
    if (pathExists(target) || pendingFileBytes(target) != nullptr) {
        error = "a preset of that name is there already";
        return false;
    }
    // The metadata goes ahead under the new name, so that a program killed
    // before the last write still finds it under one of the two. With a
    // writer both, and the move, are made by its thread in that order,
    // after the writes before them (the preset's own save among them).
    const bool queued = metadataWriter != nullptr;
    writeAhead({{target, p.key, p.meta}}, queued);
    std::string why = "the file cannot be read";
    if (queued ? !queueMove(p.path, target, baseNameOf(fileNameOf(target)))
               : !moveFileCreatingFolders(p.path, target, &why)) {
        error = "could not rename " + p.path + " to " + fileNameOf(target) + ": " + why;
        dropWrittenAhead();
        return false;
    }
    data.presets[size_t(preset)].key = metadataKey(target);
    const std::string from = p.path;
    movedPaths = {{from, target}};
    refreshPaths({from, target});
    if (newIndex != nullptr) *newIndex = findUserPreset(target);
    return true;
}

bool PresetLibrary::renameBank(int32_t bank, const std::string& name, std::string& error) {
    const bool queued = metadataWriter != nullptr;
    if (!queued) settleFileWrites();
    std::string check;
    if (!checkWritableBank(bank, check) || bank == userBankIndex()) {
        error = check.empty() ? "this bank cannot be renamed" : check;
        return false;
    }
    if (std::string tooLong = nameTooLong(name); !tooLong.empty()) {
        error = std::move(tooLong);
        return false;
    }
    const std::string cleaned = cleanFileName(name);
    if (cleaned.empty()) {
        error = "a bank needs a name";
        return false;
    }
    if (isReservedBankName(cleaned)) {
        error = "the bank tree keeps the name " + cleaned + " for a row of its own";
        return false;
    }
    const std::string oldFolder = data.banks[size_t(bank)].folder;
    const size_t slash = oldFolder.rfind('/');
    const std::string newFolder =
        (slash == std::string::npos ? std::string() : oldFolder.substr(0, slash + 1)) + cleaned;
    if (newFolder == oldFolder) return true;
    // As in createBank: a folder named after the user or the factory bank
    // would be merged into that bank by the next scan.
    // Names are told apart as the bank tree tells them: "factory" is the
    // Factory bank's; only the bank itself may change its letters' case.
    const int32_t twin = data.bankIndexByFoldedId(metadataKey(newFolder));
    if (isFolder(newFolder) || (twin >= 0 && twin != bank)) {
        error = "a bank of that name is there already";
        return false;
    }
    const std::string from = metadataKey(oldFolder) + "/", to = metadataKey(newFolder) + "/";
    std::vector<Arrival> arrivals;
    for (const PresetRec& p : data.presets)
        if (p.program < 0 && p.key.compare(0, from.size(), from) == 0)
            arrivals.push_back({newFolder + "/" + p.key.substr(from.size()), p.key, p.meta});
    // With a writer the metadata ahead and the folder's move are made by
    // its thread, after the writes before them; the bank shows its new
    // name, its presets found and loaded under their new paths, at once.
    writeAhead(arrivals, queued);
    std::string why;
    if (queued) {
        QueuedFileWrite w;
        w.from = oldFolder;
        w.path = newFolder;
        w.name = data.banks[size_t(bank)].id;
        w.kind = FileKind::FolderMove;
        w.transfer = true;
        queueFileWrite(std::move(w));
    } else if (!moveWithoutReplacing(oldFolder, newFolder, &why)) {
        error = "could not rename the folder " + oldFolder + " to " + fileNameOf(newFolder) + ": " + why;
        dropWrittenAhead();
        return false;
    }
    for (PresetRec& p : data.presets)
        if (p.key.compare(0, from.size(), from) == 0) p.key = to + p.key.substr(from.size());
    movedPaths = {{oldFolder + "/", newFolder + "/"}};
    refresh();
    return true;
}

namespace {

// Preset files in a folder and below, links not followed; the walk stops
// after `budget` entries, so a hostile tree costs a bounded time.
uint64_t countPresetFiles(const std::string& folder, const std::string& extension, uint64_t& budget) {
    uint64_t n = 0;
    std::vector<std::string> pending{folder};
    while (!pending.empty() && budget > 0) {
        const std::string at = std::move(pending.back());
        pending.pop_back();
        const std::vector<std::string> files = listPresetFiles(at, extension);
        n += files.size();
        std::vector<std::string> subs = listSubfolders(at);
        budget -= std::min<uint64_t>(budget, files.size() + subs.size() + 1);
        for (std::string& sub : subs) pending.push_back(std::move(sub));
    }
    return n;
}

} // namespace

std::string PresetLibrary::unshownFolder(int32_t bank) {
    // Every subfolder of a shown bank is a bank of its own, unless it lies
    // deeper than the scan goes (or came after the scan).
    std::unordered_set<std::string_view> shownFolders;
    for (const BankRec& b : data.banks) shownFolders.insert(b.folder);
    std::vector<int32_t> pending{bank};
    while (!pending.empty()) {
        const BankRec& b = data.banks[size_t(pending.back())];
        pending.pop_back();
        for (const std::string& sub : listSubfolders(b.folder)) {
            if (shownFolders.count(sub) != 0) continue;
            uint64_t budget = 100000;
            const uint64_t n = countPresetFiles(sub, presetExtension, budget);
            const std::string& top = data.banks[size_t(bank)].folder;
            const std::string shown = sub.compare(0, top.size() + 1, top + "/") == 0
                                          ? data.banks[size_t(bank)].id + sub.substr(top.size())
                                          : sub;
            return "the folder " + shown + " is not shown in the library and holds " +
                   (budget == 0 ? "at least " : "") + std::to_string(n) +
                   (n == 1 ? " preset file" : " preset files") + "; nothing was deleted";
        }
        pending.insert(pending.end(), b.children.begin(), b.children.end());
    }
    return {};
}

bool PresetLibrary::isReservedBankName(std::string_view name) const {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::any_of(reservedBankNames.begin(), reservedBankNames.end(), [&](const std::string& r) {
        return r.size() == name.size() && std::equal(r.begin(), r.end(), name.begin(),
                                                     [&](char a, char b) { return fold(a) == fold(b); });
    });
}

bool PresetLibrary::checkDeletableBank(int32_t bank, std::string& error) {
    std::string check;
    if (!checkWritableBank(bank, check) || bank == userBankIndex()) {
        error = check.empty() ? "this bank cannot be deleted" : check;
        return false;
    }
    // What the library never showed is never deleted with it.
    if (std::string unshown = unshownFolder(bank); !unshown.empty()) {
        error = std::move(unshown);
        return false;
    }
    return true;
}

namespace {

// Whether the preset lies in the bank or below it.
bool inBankTree(const LibraryData& data, const PresetRec& p, int32_t bank) {
    int32_t b = p.bank;
    for (size_t steps = 0; b >= 0 && b != bank && steps <= data.banks.size(); ++steps)
        b = data.banks[size_t(b)].parent;
    return b == bank;
}

} // namespace

bool PresetLibrary::trashBank(int32_t bank, std::string& error, bool& refused) {
    const bool queued = metadataWriter != nullptr;
    if (!queued) settleFileWrites();
    refused = false;
    if (!checkDeletableBank(bank, error)) return false;
    if (queued) {
        // The Trash's refusal is known by the folder's place; the move
        // itself is the writer's, after the writes before it.
        const std::string& folder = data.banks[size_t(bank)].folder;
        if (!trashWouldTake(folder, error)) {
            refused = true;
            return false;
        }
        queueRemoval(FileKind::Trash, folder, data.banks[size_t(bank)].id, true, true);
        refresh();
        return true;
    }
    std::string entry;
    if (!moveToTrash(data.banks[size_t(bank)].folder, entry, error)) {
        refused = true;
        return false;
    }
    for (PresetRec& p : data.presets)
        if (!p.meta.empty() && inBankTree(data, p, bank)) p.meta.fields[std::string(kTrashedField)] = entry;
    refresh();
    return true;
}

void PresetLibrary::beginTrash(TrashJob& job, const std::vector<int32_t>& list) const {
    job = TrashJob();
    job.scan = scanCount;
    job.presets.reserve(list.size());
    job.startPaths.reserve(list.size());
    for (int32_t i : list) {
        if (i < 0 || size_t(i) >= data.presets.size()) continue;
        const PresetRec& p = data.presets[size_t(i)];
        if (p.program >= 0 || p.bank < 0 || data.banks[size_t(p.bank)].readOnly) continue;
        job.presets.push_back(i);
        job.startPaths.push(p.path);
    }
}

size_t PresetLibrary::stepTrash(TrashJob& job, size_t most) {
    // A file still on its way to the disk goes to the Trash once it is
    // there: with a writer each move is its job, after the writes before.
    const bool queued = metadataWriter != nullptr;
    if (!queued) settleFileWrites();
    size_t stepped = 0;
    for (; stepped < most && !job.done(); ++stepped) {
        const size_t k = job.next++;
        job.paths.emplace_back(job.startPaths.at(k));
        // After a scan the preset is found again by its path.
        const int32_t i = job.scan == scanCount ? job.presets[k] : data.userPresetAt(job.paths.back());
        if (i < 0) continue;
        PresetRec& p = data.presets[size_t(i)];
        std::string entry, why;
        if (queued ? !trashWouldTake(p.path, why) : !moveToTrash(p.path, entry, why)) {
            if (job.result.refused.empty()) job.result.why = why;
            job.result.refused.push_back(p.path);
            continue;
        }
        if (queued)
            queueRemoval(FileKind::Trash, p.path, p.name, false, true);
        else if (!p.meta.empty())
            p.meta.fields[std::string(kTrashedField)] = entry;
        ++job.result.moved;
    }
    return stepped;
}

bool PresetLibrary::takeInTrash(TrashJob& job, size_t most) {
    if (job.takeInDone || job.result.moved == 0) return true;
    job.takeInDone = takeInNext(job.paths, job.next, most, job.takenIn, job.takeIn);
    return job.takeInDone;
}

PresetLibrary::TrashResult PresetLibrary::finishTrash(TrashJob& job) {
    if (job.result.moved > 0) {
        while (!takeInTrash(job, longEditPart)) {
        }
        upkeepAfterEdit();
    }
    return std::move(job.result);
}

PresetLibrary::TrashResult PresetLibrary::trashPresets(const std::vector<int32_t>& list) {
    TrashJob job;
    beginTrash(job, list);
    stepTrash(job, job.total());
    return finishTrash(job);
}

bool PresetLibrary::deleteBank(int32_t bank, std::string& error) {
    const bool queued = metadataWriter != nullptr;
    if (!queued) settleFileWrites();
    if (!checkDeletableBank(bank, error)) return false;
    if (queued) {
        queueRemoval(FileKind::Delete, data.banks[size_t(bank)].folder, data.banks[size_t(bank)].id, true,
                     true);
        refresh();
        return true;
    }
    const bool removed = removeFolderTree(data.banks[size_t(bank)].folder);
    // Only presets whose files went lose their metadata: those that stayed
    // keep their tags and fields.
    for (PresetRec& p : data.presets)
        if (inBankTree(data, p, bank) && !pathExists(p.path)) p.meta = PresetMeta();
    refresh();
    if (!removed) {
        error = "some files could not be deleted";
        return false;
    }
    return true;
}

int32_t PresetLibrary::deletePresets(const std::vector<int32_t>& list) {
    const bool queued = metadataWriter != nullptr;
    if (!queued) settleFileWrites();
    int32_t count = 0;
    std::vector<std::string> deleted;
    for (int32_t i : list) {
        if (i < 0 || size_t(i) >= data.presets.size()) continue;
        PresetRec& p = data.presets[size_t(i)];
        if (p.program >= 0 || p.bank < 0 || data.banks[size_t(p.bank)].readOnly) continue;
        // With a writer the file goes by its thread; its metadata goes
        // once it went (a failure brings both back).
        if (queued) {
            queueRemoval(FileKind::Delete, p.path, p.name, false, true);
            deleted.push_back(p.path); // hidden from now on: the lists drop it
            ++count;
            continue;
        }
        if (!deleteFileAt(p.path)) continue;
        p.meta = PresetMeta();
        deleted.push_back(p.path);
        ++count;
    }
    if (count > 0) refreshPaths(deleted);
    return count;
}

int32_t PresetLibrary::createBank(int32_t parent, const std::string& name, std::string& error) {
    std::string cleaned = cleanFileName(name);
    if (cleaned.empty()) cleaned = "New Bank";
    if (parent >= 0 && size_t(parent) >= data.banks.size()) {
        error = "no bank";
        return -1;
    }
    if (parent >= 0 && (data.banks[size_t(parent)].readOnly || data.banks[size_t(parent)].folder.empty())) {
        error = "the factory banks are read-only";
        return -1;
    }
    const std::string base = parent < 0 ? rootFolder() : data.banks[size_t(parent)].folder;
    if (base.empty()) {
        error = "no folder";
        return -1;
    }
    // A name is taken by a folder, and by a bank whose id the new folder
    // would share: the user bank holds the preset folder itself, so a
    // folder named after it (or after the factory bank) would be merged
    // into that bank by the next scan.
    // The bank tree's own rows are taken too.
    const auto taken = [&](const std::string& candidate) {
        return isFolder(candidate) || data.bankIndexByFoldedId(metadataKey(candidate)) >= 0 ||
               isReservedBankName(fileNameOf(candidate));
    };
    std::string path = base + "/" + cleaned;
    for (int k = 2; taken(path); ++k) path = base + "/" + cleaned + " (" + std::to_string(k) + ")";
    const std::string id = metadataKey(path);
    if (id != path && std::count(id.begin(), id.end(), '/') >= maxFolderDepth) {
        error = "a bank lies at most " + std::to_string(maxFolderDepth) + " folders deep";
        return -1;
    }
    createParentFolders(path);
    if (!isFolder(path)) {
        error = "could not make " + path;
        return -1;
    }
    refreshNewBank(path);
    const int32_t made = bankIndexByFolder(path);
    if (made < 0) {
        // The scan did not take the folder for a bank: it goes again.
        removeFolderTree(path);
        refresh();
        error = "could not make " + path;
    }
    return made;
}

} // namespace qva
