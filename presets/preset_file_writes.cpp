// The library's files written by its writer's thread: saved presets and
// exported banks, each a whole-file write through a temporary file and a
// rename, in the order handed in, with the metadata writes among them.
#include <algorithm>
#include <chrono>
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

} // namespace

void PresetLibrary::QueuedFileWrites::forgetListed() noexcept {
    for (const QueuedFileWrite& w : *this) {
        if (w.kind == FileKind::Move)
            forgetPendingMove(w.from, w.path, w.bytes);
        else if (w.kind != FileKind::Export)
            forgetPendingFile(w.path, w.bytes);
    }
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

void PresetLibrary::runFileWrite(QueuedFileWrite& write) {
    const std::string path = write.path;
    const PendingBytes bytes = write.bytes;
    const FileKind kind = write.kind;
    const std::string from = write.from;
    auto taken = write.taken = std::make_shared<bool>(false);
    write.ticket = metadataWriter->run(path, [path, from, bytes, kind, taken](std::string& why) {
        const uint8_t* data = bytes->data();
        if (kind == FileKind::Move) return moveNow(from, path, why);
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
    // A later write of the file supersedes a failed one that waits.
    std::erase_if(fileWrites_,
                  [&](const QueuedFileWrite& w) { return w.ticket == 0 && w.path == write.path; });
    if (write.kind == FileKind::Move)
        notePendingMove(write.from, write.path, write.bytes);
    else if (write.kind != FileKind::Export)
        notePendingFile(write.path, write.bytes);
    runFileWrite(write);
    fileWrites_.push_back(std::move(write));
}

bool PresetLibrary::takeFileDone(const jx::BackgroundWriter::Done& done) {
    const auto at = std::find_if(fileWrites_.begin(), fileWrites_.end(),
                                 [&](const QueuedFileWrite& w) { return w.ticket == done.ticket; });
    if (at == fileWrites_.end()) return false;
    const bool isExport = at->kind == FileKind::Export;
    taken_.files.push_back({at->path, at->name, done.ok, isExport, at->transfer, done.why, at->from, false});
    // A later write of the same file is under way: a failed earlier one
    // is not tried again after it.
    const bool later = std::any_of(std::next(at), fileWrites_.end(),
                                   [&](const QueuedFileWrite& w) { return w.path == at->path; });
    if (at->kind == FileKind::Move) {
        // Not tried again: the file stays where it was, and so does what
        // the lists show once its metadata is back with it.
        forgetPendingMove(at->from, at->path, at->bytes);
        if (!done.ok) failedMoves_.emplace_back(at->from, at->path);
        fileWrites_.erase(at);
        return true;
    }
    if (done.ok || isExport || *at->taken || later) {
        if (!isExport) forgetPendingFile(at->path, at->bytes);
        fileWrites_.erase(at);
        return true;
    }
    at->ticket = 0; // listed still, and tried again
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
        if (w.ticket != 0 && w.kind != FileKind::Export && w.path == path) return w.name;
    return {};
}

size_t PresetLibrary::retryFileWrites() {
    if (metadataWriter == nullptr) return 0;
    size_t n = 0;
    for (QueuedFileWrite& w : fileWrites_)
        if (w.ticket == 0) runFileWrite(w), ++n;
    // Kept in the order of their tickets, as takeFileDone expects.
    std::stable_sort(fileWrites_.begin(), fileWrites_.end(),
                     [](const QueuedFileWrite& a, const QueuedFileWrite& b) { return a.ticket < b.ticket; });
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
