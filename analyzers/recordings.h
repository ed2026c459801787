#pragma once
// The recorder's plumbing below its card: durations as the card writes
// them, the recordings folder's listing and the command channel between
// the card (on the UI thread) and its audio worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qva {
class VisualizerAudioSource;
}

namespace qv {

// "m:ss" under an hour, else "h:mm:ss", of the whole seconds (at least 0).
std::string formatDuration(double seconds);

// Flags of scanFolder: audio files and picture files.
constexpr uint32_t kScanAudio = 1, kScanPictures = 2;
// Lists a folder through every mounted file system that has it: folders
// go to `folders`, files whose extension (ignoring ASCII case) the flags
// ask for to `files`, each as its full path; "." and ".." never. Each
// list's newly added part is sorted with sortNewEntries.
void scanFolder(const std::string& folder, std::vector<std::string>& folders, std::vector<std::string>& files,
                uint32_t flags);
// A stable insertion sort of list[first ..] by bytes, a prefix first.
void sortNewEntries(std::vector<std::string>& list, size_t first);

// The card's commands to its audio worker and the worker's reports.
struct RecorderChannel {
    enum Command : uint8_t { kStop = 0, kPlay = 1 };
    enum State : uint8_t { kIdle = 0, kPlaying = 1, kRecording = 2 };

    struct Posted {
        uint8_t command = kStop;
        std::string path;
        qva::VisualizerAudioSource* source = nullptr;
        double startTime = -1.0;
        double startRatio = 0.0;
        int32_t number = 0;
    };

    // The card's side: stores the command under the lock, raises the
    // pending flag under it too, and signals after unlocking.
    int32_t post(uint8_t command, const std::string& path, qva::VisualizerAudioSource* source, double ratio);
    int32_t postedNumber() const { return posted_.load(std::memory_order_acquire); }
    bool acknowledged() const {
        return acknowledgedNumber.load(std::memory_order_acquire) == posted_.load(std::memory_order_acquire);
    }

    // The worker's side: waits (at most timeoutMs) for a pending command
    // and takes it; false when none came or stop was asked.
    bool take(Posted& out, int32_t timeoutMs);
    void acknowledge(int32_t number, uint8_t state);
    // Wakes a waiting worker for good.
    void shutDown();
    // The path of the last finished recording and the list-changed flag.
    void finishRecording(const std::string& path);
    std::string lastFinished() const;
    bool takeListChanged() { return listChanged.exchange(0, std::memory_order_acq_rel) != 0; }

    // Worker reports.
    std::atomic<int32_t> acknowledgedNumber{0};
    std::atomic<uint8_t> workerState{kIdle};
    std::atomic<double> duration{0.0};
    std::atomic<double> position{-1.0};
    std::atomic<uint8_t> listChanged{0};

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Posted command_;
    bool pending_ = false;
    bool shutDown_ = false;
    std::atomic<int32_t> posted_{0};
    std::string lastFinished_;
};

} // namespace qv
