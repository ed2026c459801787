// The library's files written by its writer's thread: saved presets and
// exported banks, each a whole-file write through a temporary file and a
// rename, in the order handed in, with the metadata writes among them.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/state_files.h"
#include "base/background_writer.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

// A move on the writer's thread; false with why.
bool moveNow(const std::string& from, const std::string& to, std::string& why) {
    return moveFileCreatingFolders(from, to, &why);
}

// A delete for good on the writer's thread; false with why.
bool deleteNow(const std::string& path, bool folder, std::string& why) {
    if (!folder) {
        errno = 0;
        if (deleteFileAt(path)) return true;
        why = jx::systemFailureReason("the delete failed", errno);
        return false;
    }
    std::vector<std::string> left;
    if (removeFolderTree(path, &left)) return true;
    why = left.empty() ? std::string("the folder stayed")
                       : std::to_string(left.size()) + (left.size() == 1 ? " entry" : " entries") +
                             " could not be deleted, the first " + left.front();
    return false;
}

} // namespace

// A placing into a slotted bank on the writer's thread, as placeSlotted
// makes it in place: every file that gets a new name steps aside first,
// then each takes its slot's name (a copy is written there); one that
// cannot goes back where it was, or to a free name beside it.
bool PresetLibrary::placeInSlots(std::vector<SlotStep>& steps, std::string& why) {
    std::vector<std::string> at;
    for (const SlotStep& s : steps)
        at.push_back(s.rename && moveWithoutReplacing(s.source, s.temp) ? s.temp : s.source);
    size_t failed = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SlotStep& s = steps[i];
        std::string reason;
        s.ok = s.rename ? moveFileCreatingFolders(at[i], s.target, &reason)
                        : writeFileInTree(s.target, s.bytes->data(), s.bytes->size(), &reason);
        if (s.ok) continue;
        if (failed++ == 0) why = "could not write " + s.target + ": " + reason;
        if (!s.rename || at[i] == s.source || moveWithoutReplacing(at[i], s.source)) continue;
        const std::string folder = folderOf(s.source), file = fileNameOf(s.source);
        const size_t dot = file.rfind('.');
        const std::string base = file.substr(0, dot), ext = dot == std::string::npos ? "" : file.substr(dot);
        for (int k = 2; k < 10000; ++k)
            if (moveWithoutReplacing(at[i], folder + "/" + base + " (" + std::to_string(k) + ")" + ext))
                break;
    }
    if (failed > 1) why += " (and " + std::to_string(failed - 1) + " more)";
    return failed == 0;
}

void PresetLibrary::QueuedFileWrites::forgetListed() noexcept {
    for (const QueuedFileWrite& w : *this) forgetListing(w);
    clear();
}

PresetLibrary::QueuedFileWrites::QueuedFileWrites(QueuedFileWrites&& other) noexcept
    : std::deque<QueuedFileWrite>(std::move(other)) {
    other.clear();
}

PresetLibrary::QueuedFileWrites&
PresetLibrary::QueuedFileWrites::operator=(QueuedFileWrites&& other) noexcept {
    if (this == &other) return *this;
    forgetListed();
    std::deque<QueuedFileWrite>::operator=(std::move(other));
    other.clear();
    return *this;
}

PresetLibrary::QueuedFileWrites::~QueuedFileWrites() {
    forgetListed();
}

void PresetLibrary::noteListing(const QueuedFileWrite& w) {
    switch (w.kind) {
    case FileKind::Move:
    case FileKind::Place:
        return notePendingMove(w.from, w.path, w.bytes);
    case FileKind::Sync:
        return;
    case FileKind::Slots:
        // The temporary names stay out of the lists (and out of the
        // recovery of a killed placing's leftovers).
        for (const SlotStep& s : *w.steps) {
            if (s.rename) notePendingMove(s.source, s.target, s.bytes), notePendingRemoval(s.temp);
            if (!s.rename) notePendingFile(s.target, s.bytes);
        }
        return;
    case FileKind::FolderMove:
        return notePendingFolderMove(w.from, w.path);
    case FileKind::Trash:
    case FileKind::Delete:
        return w.folder ? notePendingFolderMove(w.path, std::string()) : notePendingRemoval(w.path);
    case FileKind::Export:
        return;
    default:
        return notePendingFile(w.path, w.bytes);
    }
}

void PresetLibrary::forgetListing(const QueuedFileWrite& w) noexcept {
    switch (w.kind) {
    case FileKind::Move:
    case FileKind::Place:
        return forgetPendingMove(w.from, w.path, w.bytes);
    case FileKind::Sync:
        return;
    case FileKind::Slots:
        for (const SlotStep& s : *w.steps) {
            if (s.rename) forgetPendingMove(s.source, s.target, s.bytes), forgetPendingRemoval(s.temp);
            if (!s.rename) forgetPendingFile(s.target, s.bytes);
        }
        return;
    case FileKind::FolderMove:
        return forgetPendingFolderMove(w.from, w.path);
    case FileKind::Trash:
    case FileKind::Delete:
        if (w.folder) return forgetPendingFolderMove(w.path, std::string());
        if (w.hides) forgetPendingRemoval(w.path);
        return;
    case FileKind::Export:
        return;
    default:
        return forgetPendingFile(w.path, w.bytes);
    }
}

void PresetLibrary::runFileWrite(QueuedFileWrite& write) {
    const std::string path = write.path;
    const PendingBytes bytes = write.bytes;
    const FileKind kind = write.kind;
    const std::string from = write.from;
    auto taken = write.taken = std::make_shared<bool>(false);
    auto entry = write.entry = std::make_shared<std::string>();
    const bool folder = write.folder;
    const SlotSteps steps = write.steps;
    write.ticket =
        metadataWriter->run(path, [path, from, bytes, kind, taken, entry, folder, steps](std::string& why) {
            if (kind == FileKind::Slots) return placeInSlots(*steps, why);
            if (kind == FileKind::Move) return moveNow(from, path, why);
            if (kind == FileKind::FolderMove) return moveWithoutReplacing(from, path, &why);
            // A file whose save failed before was never there: nothing is
            // left to remove.
            if ((kind == FileKind::Trash || kind == FileKind::Delete) && !folder && entryWord(path).empty())
                return true;
            if (kind == FileKind::Trash) return moveToTrash(path, *entry, why);
            if (kind == FileKind::Delete) return deleteNow(path, folder, why);
            if (kind == FileKind::Place) {
                if (moveWithoutReplacing(from, path, &why)) return true;
                deleteFileAt(from);
                return false;
            }
            if (kind == FileKind::Sync) {
                if (syncToDisk(path)) return true;
                why = "the imported files may not have reached the disk";
                return false;
            }
            const uint8_t* data = bytes->data();
            if (kind == FileKind::Export) return writeFileCreatingFolders(path, data, bytes->size(), &why);
            if (kind == FileKind::Preset) return writeFileInTree(path, data, bytes->size(), &why);
            const int written = writeFileNoReplace(path, data, bytes->size(), &why);
            if (written == 0) {
                *taken = true;
                why = "another program saved a file of that name meanwhile, which is left as it is";
            }
            return written > 0;
        });
}

void PresetLibrary::queueFileWrite(QueuedFileWrite write) {
    // What this write makes or moves is no longer known gone.
    if (write.kind == FileKind::FolderMove || write.folder || write.kind == FileKind::Slots)
        goneByOwnWrites_.clear();
    goneByOwnWrites_.erase(write.path);
    if (!write.from.empty()) goneByOwnWrites_.erase(write.from);
    // A later write of the file supersedes a failed one that waits.
    if (waitingWrites_ > 0) {
        std::erase_if(fileWrites_, [&](const QueuedFileWrite& w) {
            if (w.ticket != 0 || w.path != write.path) return false;
            forgetListing(w);
            return true;
        });
        countWaitingWrites();
    }
    // A file made where one is on its way out is listed from now on.
    if ((write.kind == FileKind::NewPreset || write.kind == FileKind::Preset ||
         write.kind == FileKind::Move || write.kind == FileKind::Place) &&
        removalPending(write.path))
        for (QueuedFileWrite& w : fileWrites_)
            if ((w.kind == FileKind::Trash || w.kind == FileKind::Delete) && !w.folder && w.hides &&
                w.path == write.path) {
                forgetPendingRemoval(w.path);
                w.hides = false;
            }
    noteListing(write);
    runFileWrite(write);
    fileWrites_.push_back(std::move(write));
}

bool PresetLibrary::takeFileDone(const jx::BackgroundWriter::Done& done) {
    const auto at = std::find_if(fileWrites_.begin(), fileWrites_.end(),
                                 [&](const QueuedFileWrite& w) { return w.ticket == done.ticket; });
    if (at == fileWrites_.end()) return false;
    const bool isExport = at->kind == FileKind::Export;
    const bool removal = at->kind == FileKind::Trash || at->kind == FileKind::Delete;
    const bool imported = at->kind == FileKind::Place || at->kind == FileKind::Sync;
    const bool slots = at->kind == FileKind::Slots;
    taken_.files.push_back({at->path, at->name, done.ok, isExport, at->transfer, done.why, at->from, false,
                            at->kind == FileKind::Trash, at->kind == FileKind::Delete,
                            at->folder || at->kind == FileKind::FolderMove, imported, slots});
    if (removal || imported || slots || at->kind == FileKind::FolderMove) {
        // Settled in the library at takeMetadataWrites: the lists no
        // longer count on the pending view.
        forgetListing(*at);
        removalsDone_.push_back({at->kind, at->path, at->from, at->folder, done.ok, *at->entry, at->steps});
        if (removal && done.ok && !at->folder && pendingFileBytes(at->path) == nullptr)
            goneByOwnWrites_.insert(at->path);
        const std::string path = at->path;
        fileWrites_.erase(at);
        // A failed save of what went is not tried again.
        if (removal && waitingWrites_ > 0) {
            std::erase_if(fileWrites_, [&](const QueuedFileWrite& w) {
                if (w.ticket != 0 || w.path != path) return false;
                forgetListing(w);
                return true;
            });
            countWaitingWrites();
        }
        return true;
    }
    // A later write of the same file is under way: a failed earlier one
    // is not tried again after it.
    const auto later = [&] {
        return std::any_of(std::next(at), fileWrites_.end(),
                           [&](const QueuedFileWrite& w) { return w.path == at->path; });
    };
    if (at->kind == FileKind::Move) {
        // Not tried again: the file stays where it was, and so does what
        // the lists show once its metadata is back with it.
        forgetPendingMove(at->from, at->path, at->bytes);
        if (!done.ok) failedMoves_.emplace_back(at->from, at->path);
        if (done.ok && pendingFileBytes(at->from) == nullptr) goneByOwnWrites_.insert(at->from);
        fileWrites_.erase(at);
        return true;
    }
    if (done.ok || isExport || *at->taken || later()) {
        if (!isExport) forgetPendingFile(at->path, at->bytes);
        fileWrites_.erase(at);
        return true;
    }
    at->ticket = 0; // listed still, and tried again
    ++waitingWrites_;
    taken_.files.back().kept = true;
    return true;
}

size_t PresetLibrary::pendingFileWrites() const {
    return size_t(std::count_if(fileWrites_.begin(), fileWrites_.end(),
                                [](const QueuedFileWrite& w) { return w.kind != FileKind::Export; }));
}

size_t PresetLibrary::transfersUnderWay() const {
    return size_t(std::count_if(fileWrites_.begin(), fileWrites_.end(),
                                [](const QueuedFileWrite& w) { return w.transfer && w.ticket != 0; }));
}

size_t PresetLibrary::failedFileWrites() const {
    return size_t(std::count_if(fileWrites_.begin(), fileWrites_.end(),
                                [](const QueuedFileWrite& w) { return w.ticket == 0; }));
}

std::string PresetLibrary::presetWriteName(const std::string& path) const {
    for (const QueuedFileWrite& w : fileWrites_)
        if (w.ticket != 0 && w.path == path &&
            (w.kind == FileKind::NewPreset || w.kind == FileKind::Preset || w.kind == FileKind::Move))
            return w.name;
    return {};
}

std::string PresetLibrary::fileWorkWords(const std::string& path) const {
    for (const QueuedFileWrite& w : fileWrites_) {
        if (w.ticket == 0 || w.path != path) continue;
        switch (w.kind) {
        case FileKind::Export:
            return {};
        case FileKind::Move:
            return "moving " + w.name;
        case FileKind::FolderMove:
            return "renaming the bank " + w.name;
        case FileKind::Trash:
            return "moving " + w.name + " to the trash";
        case FileKind::Delete:
            return "deleting " + w.name;
        case FileKind::Place:
            return "importing " + w.name;
        case FileKind::Sync:
            return "importing into " + w.name;
        case FileKind::Slots:
            return "placing presets in " + w.name;
        default:
            return "saving " + w.name;
        }
    }
    return {};
}

void PresetLibrary::queueRemoval(FileKind kind, const std::string& path, std::string name, bool folder,
                                 bool transfer) {
    QueuedFileWrite w;
    w.path = path;
    w.name = std::move(name);
    w.kind = kind;
    w.folder = folder;
    w.transfer = transfer;
    queueFileWrite(std::move(w));
}

void PresetLibrary::queuePlacement(const std::string& temp, const std::string& target, PendingBytes bytes,
                                   std::string name) {
    QueuedFileWrite w;
    w.from = temp;
    w.path = target;
    w.name = std::move(name);
    w.bytes = std::move(bytes);
    w.kind = FileKind::Place;
    w.transfer = true;
    queueFileWrite(std::move(w));
}

void PresetLibrary::queueSync(const std::string& folder, std::string name) {
    QueuedFileWrite w;
    w.path = folder;
    w.name = std::move(name);
    w.kind = FileKind::Sync;
    w.transfer = true;
    queueFileWrite(std::move(w));
}

void PresetLibrary::queueSlotPlacing(const std::string& folder, std::string bankName,
                                     std::vector<SlotStep> steps) {
    QueuedFileWrite w;
    w.path = folder;
    w.name = std::move(bankName);
    w.kind = FileKind::Slots;
    w.transfer = true;
    w.steps = std::make_shared<std::vector<SlotStep>>(std::move(steps));
    queueFileWrite(std::move(w));
}

// The presets a placing could not move keep their metadata where they
// stayed; a copy that did not come takes none.
void PresetLibrary::takeBackSlotMeta(const std::vector<SlotStep>& steps) {
    for (const SlotStep& s : steps) {
        if (s.ok) continue;
        PresetMeta meta;
        if (const auto it = data.orphanMeta.find(metadataKey(s.target)); it != data.orphanMeta.end()) {
            meta = std::move(it->second);
            data.orphanMeta.erase(it);
        } else if (const int32_t p = findUserPreset(s.target); p >= 0) {
            meta = std::exchange(data.presets[size_t(p)].meta, PresetMeta());
        }
        if (s.rename && !meta.empty()) data.orphanMeta[metadataKey(s.source)] = std::move(meta);
    }
}

void PresetLibrary::settleRemovals() {
    if (removalsDone_.empty()) return;
    bool failed = false, settled = false;
    const std::string mark(kTrashedField);
    std::vector<std::string> partlyDeleted; // keys of bank folders a delete left in part
    for (const RemovalDone& r : std::exchange(removalsDone_, {})) {
        if (!r.ok) {
            // An import's sync that failed changes nothing listed.
            if (r.kind == FileKind::Sync) continue;
            failed = true;
            if (r.kind == FileKind::Delete && r.folder) partlyDeleted.push_back(metadataKey(r.path) + "/");
            if (r.kind == FileKind::Slots) {
                takeBackSlotMeta(*r.steps);
                continue;
            }
            // A record that did not take its name never came: the
            // metadata it brought goes.
            if (r.kind == FileKind::Place) {
                data.orphanMeta.erase(metadataKey(r.path));
                if (const int32_t p = findUserPreset(r.path); p >= 0)
                    data.presets[size_t(p)].meta = PresetMeta();
                continue;
            }
            if (r.kind != FileKind::FolderMove) continue;
            // The bank stays under its old name: its presets' metadata
            // goes back with it.
            const std::string to = metadataKey(r.path) + "/", from = metadataKey(r.from) + "/";
            for (PresetRec& p : data.presets)
                if (p.program < 0 && p.key.compare(0, to.size(), to) == 0) {
                    if (!p.meta.empty()) data.orphanMeta[from + p.key.substr(to.size())] = p.meta;
                    p.meta = PresetMeta();
                }
            continue;
        }
        if (r.kind == FileKind::FolderMove || r.kind == FileKind::Sync || r.kind == FileKind::Slots) continue;
        // What went is marked with its Trash entry for its return, or
        // loses its metadata for good.
        // Its sections are the key's and, for a folder, those below it
        // (one run of the sorted map).
        const std::string key = metadataKey(r.path), below = key + "/";
        const auto settle = [&](std::map<std::string, PresetMeta>::iterator it) {
            // Metadata written ahead for a file that takes the place is not its.
            if (it->second.fields.count(std::string(kArrivingField)) != 0) return std::next(it);
            settled = true;
            if (r.kind == FileKind::Delete) return data.orphanMeta.erase(it);
            it->second.fields[mark] = r.entry;
            return std::next(it);
        };
        if (const auto it = data.orphanMeta.find(key); it != data.orphanMeta.end()) settle(it);
        if (r.folder)
            for (auto it = data.orphanMeta.lower_bound(below);
                 it != data.orphanMeta.end() && it->first.compare(0, below.size(), below) == 0;)
                it = settle(it);
    }
    // A failure puts the lists back as the disk is.
    if (!failed) {
        if (settled) saveMetadata();
        return;
    }
    refresh();
    // Of a bank deleted in part, only the presets whose files went lose
    // their metadata.
    const std::string root = rootFolder() + "/";
    const size_t before = data.orphanMeta.size();
    for (const std::string& below : partlyDeleted)
        std::erase_if(data.orphanMeta, [&](const auto& section) {
            return section.first.compare(0, below.size(), below) == 0 && !pathTaken(root + section.first);
        });
    if (data.orphanMeta.size() != before) saveMetadata();
}

size_t PresetLibrary::retryFileWrites() {
    if (metadataWriter == nullptr) return 0;
    size_t n = 0;
    for (QueuedFileWrite& w : fileWrites_)
        if (w.ticket == 0) runFileWrite(w), ++n;
    // Kept in the order of their tickets, as takeFileDone expects.
    std::stable_sort(fileWrites_.begin(), fileWrites_.end(),
                     [](const QueuedFileWrite& a, const QueuedFileWrite& b) { return a.ticket < b.ticket; });
    countWaitingWrites();
    return n;
}

void PresetLibrary::settleFileWrites(std::chrono::steady_clock::duration limit) {
    if (metadataWriter == nullptr || fileWrites_.empty()) return;
    metadataWriter->waitForAll(limit);
    absorbWrites();
}

bool PresetLibrary::writeFailedFilesInPlace(std::string* why) {
    settleFileWrites(std::chrono::seconds(60));
    std::string failed;
    for (auto it = fileWrites_.begin(); it != fileWrites_.end();) {
        if (it->ticket != 0) {
            ++it;
            continue;
        }
        std::string reason;
        const uint8_t* bytes = it->bytes->data();
        const size_t size = it->bytes->size();
        const int written = it->kind == FileKind::Preset
                                ? (writeFileInTree(it->path, bytes, size, &reason) ? 1 : -1)
                                : writeFileNoReplace(it->path, bytes, size, &reason);
        if (written == 0) reason = "another program saved a file of that name meanwhile";
        if (written <= 0) failed += (failed.empty() ? "" : "; ") + it->path + ": " + reason;
        if (written < 0) {
            ++it;
            continue;
        }
        forgetPendingFile(it->path, it->bytes);
        it = fileWrites_.erase(it);
    }
    countWaitingWrites();
    if (!failed.empty() && why != nullptr) *why = failed;
    return failed.empty();
}

void PresetLibrary::queueCopy(const std::string& path, std::vector<uint8_t> bytes, std::string name) {
    QueuedFileWrite w;
    w.path = path;
    w.name = std::move(name);
    w.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    w.kind = FileKind::NewPreset;
    w.transfer = true;
    queueFileWrite(std::move(w));
}

bool PresetLibrary::queueMove(const std::string& from, const std::string& to, std::string name) {
    std::vector<uint8_t> bytes;
    if (!readPresetBytes(from, bytes)) return false;
    QueuedFileWrite w;
    w.path = to;
    w.from = from;
    w.name = std::move(name);
    w.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    w.kind = FileKind::Move;
    w.transfer = true;
    queueFileWrite(std::move(w));
    return true;
}

void PresetLibrary::settleFailedMoves() {
    if (failedMoves_.empty()) return;
    for (const auto& [from, to] : failedMoves_) {
        const int32_t p = findUserPreset(to);
        if (p >= 0) carryMeta(from, data.presets[size_t(p)].meta, false);
    }
    failedMoves_.clear();
    refresh();
}

void PresetLibrary::queueExport(const std::string& path, std::string bytes, std::string bankName) {
    removeExportLeftovers(path);
    QueuedFileWrite w;
    w.path = path;
    w.name = std::move(bankName);
    w.bytes = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    w.kind = FileKind::Export;
    queueFileWrite(std::move(w));
}

} // namespace qva
