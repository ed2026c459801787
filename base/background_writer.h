#pragma once
// BackgroundWriter: whole-file writes on a thread of their own, so that the
// thread that hands them in (the UI thread) keeps drawing while a slow disk
// works. They run one at a time, in the order they were handed in; each is
// a job of the caller's (a whole-file write through the temporary-file-and-
// rename writer, for one), and what it did comes back to the caller's
// thread when it asks (takeDone), with the write under way and how long it
// has run for a status that shows a slow one. The thread starts with the
// first write and ends with the writer, after the writes handed in.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jx {

class BackgroundWriter {
public:
    // What one write did: false with the file and why for the user.
    struct Done {
        uint64_t ticket = 0;
        std::string path;
        bool ok = false;
        std::string why;
    };
    // Writes the file; false with why (for the user) when it could not.
    using Job = std::function<bool(std::string& why)>;

    BackgroundWriter() = default;
    // Finishes every write handed in, then ends the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues the job that writes `path`; the write's ticket (from 1).
    uint64_t run(std::string path, Job job);
    // The bytes as the file at `path` (writeFileAtomically, replacing it).
    uint64_t write(std::string path, std::vector<uint8_t> bytes);
    // The writes finished since the last call, in their order.
    std::vector<Done> takeDone();
    // The write under way: its path and for how long it has run; false
    // when none is.
    bool current(std::string& path, std::chrono::steady_clock::duration& running) const;
    // Handed in and not finished.
    size_t unfinished() const;
    // Waits until every write handed in so far has finished, for at most
    // `limit`; false when it had not by then.
    bool waitForAll(std::chrono::steady_clock::duration limit);

private:
    struct Item {
        uint64_t ticket = 0;
        std::string path;
        Job job;
    };
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Item> queue_;
    std::vector<Done> done_;
    std::string currentPath_;
    std::chrono::steady_clock::time_point currentStart_{};
    bool busy_ = false;
    bool ending_ = false;
    uint64_t nextTicket_ = 1;
    std::thread thread_;
};

} // namespace jx
