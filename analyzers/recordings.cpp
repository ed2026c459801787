/*
 * Formats lengths of time, lists a folder's audio and picture files, and carries commands from a
 * card to its audio worker. The channel has a single command slot guarded by a mutex: post numbers
 * and stores a command, take hands it to the worker, and acknowledge reports the number back
 * through atomics. A finished recording travels the other way as a path plus a flag.
 */
#include "analyzers/recordings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/file_path.h"
#include "base/virtual_file_system.h"

namespace qv {

std::string formatDuration(double seconds) {
    // Negative, infinite and NaN lengths count as 0, written "0:00"; casting the last two to an
    // integer would be undefined.
    const int64_t s = seconds > 0 && std::isfinite(seconds) ? int64_t(seconds) : 0;
    char out[32];
    // 3599.9 is cut to 3599 and gives "59:59"; 3600 gives "1:00:00".
    if (s < 3600)
        std::snprintf(out, sizeof out, "%d:%02d", int(s / 60), int(s % 60));
    else
        std::snprintf(out, sizeof out, "%d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
    return out;
}

namespace {

constexpr const char* kAudioExtensions[] = {".wav", ".aif", ".aiff", ".mp3", ".ogg", ".flac"};
constexpr const char* kPictureExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".tga", ".psd"};

// Lower-cases just the name's ASCII letters, so the suffix must be lower case already: "TAKE.WAV"
// matches ".wav".
bool endsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

template <size_t N> bool hasExtension(std::string_view name, const char* const (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* e) { return endsWithIgnoringCase(name, e); });
}

// Bytes over the shorter length; on a tie the shorter first.
bool bytesBefore(const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c < 0 || (c == 0 && a.size() < b.size());
}

} // namespace

// Entries before first stay where they are: {x, c, a, b} with first 1 becomes {x, a, b, c}. The
// strict comparison stops at an equal entry, which keeps duplicates in their order.
void sortNewEntries(std::vector<std::string>& list, size_t first) {
    for (size_t i = first + 1; i < list.size(); ++i) {
        std::string v = std::move(list[i]);
        size_t j = i;
        for (; j > first && bytesBefore(v, list[j - 1]); --j) list[j] = std::move(list[j - 1]);
        list[j] = std::move(v);
    }
}

void scanFolder(const std::string& folder, std::vector<std::string>& folders, std::vector<std::string>& files,
                uint32_t flags) {
    if (folder.empty()) return;
    // Both lists may already hold entries, which must stay out of the sort below.
    const size_t firstFolder = folders.size(), firstFile = files.size();
    for (jx::DirectoryIterator it(jx::FilePath::fromView(jx::StringView(folder))); it.isValid(); it.next()) {
        const jx::StringView view = it.path().fileName();
        const std::string_view name(view.data(), view.length());
        if (name.empty() || name == "." || name == "..") continue;
        const std::string path(it.path().view().data(), it.path().view().length());
        // Folders are added whatever the flags say; they are listed, not entered.
        if (it.info().kind == uint8_t(jx::EntryKind::Directory))
            folders.push_back(path);
        else if (((flags & kScanAudio) && hasExtension(name, kAudioExtensions)) ||
                 ((flags & kScanPictures) && hasExtension(name, kPictureExtensions)))
            files.push_back(path);
    }
    sortNewEntries(folders, firstFolder);
    sortNewEntries(files, firstFile);
}

// ---- the command channel ----

int32_t RecorderChannel::post(uint8_t command, const std::string& path, qva::VisualizerAudioSource* source,
                              double ratio) {
    int32_t number;
    {
        std::lock_guard lock(mutex_);
        number = posted_.load(std::memory_order_relaxed) + 1;
        // Overwrites a command the worker has not taken yet, so the latest one wins. If 2 is
        // posted while the worker still handles 1, its acknowledgement of 1 does not match and
        // acknowledged() stays false until 2 is reported.
        command_ = {command, path, source, -1.0, ratio, number};
        // Raised under the lock: a worker that looked at the flag before
        // is already waiting and gets the signal below.
        pending_ = true;
        posted_.store(number, std::memory_order_release);
    }
    wake_.notify_one();
    return number;
}

bool RecorderChannel::take(Posted& out, int32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pending_ || shutDown_; });
    // Shutdown wins over a pending command, and out is left untouched when the result is false.
    if (!pending_ || shutDown_) return false;
    pending_ = false;
    out = command_;
    return true;
}

void RecorderChannel::acknowledge(int32_t number, uint8_t state) {
    // State first, then the number with release: a reader that acquires the new number also sees
    // this state.
    workerState.store(state, std::memory_order_relaxed);
    acknowledgedNumber.store(number, std::memory_order_release);
}

void RecorderChannel::shutDown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    wake_.notify_all();
}

void RecorderChannel::finishRecording(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        // The path is in place before the flag goes up, so a card that takes the flag reads this
        // path or a later one.
        lastFinished_ = path;
    }
    listChanged.store(1, std::memory_order_release);
}

std::string RecorderChannel::lastFinished() const {
    std::lock_guard lock(mutex_);
    return lastFinished_;
}

} // namespace qv
