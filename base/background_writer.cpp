/*
 * Runs jobs one after another on a single thread that the first run() starts. A job goes from
 * queue_ to loop(), which calls it with mutex_ released, and its outcome lands in done_ until
 * takeDone() swaps it out. mutex_ guards that state as well as the path and start time that
 * current() reports. wake_ tells the loop of new work or of the ending, and finished_ tells
 * waitForAll() that a job is done.
 */
#include "base/background_writer.h"

#include <utility>

#include "base/immutable_string.h"
#include "base/platform_file_system.h"

namespace jx {

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the loop cannot check its condition, miss the change and
        // then sleep through the notification.
        ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t BackgroundWriter::run(std::string path, Job job) {
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = nextTicket_++;
        queue_.push_back({ticket, std::move(path), std::move(job)});
        // Started under the mutex, so two first callers cannot both start it; the new thread waits
        // in loop() until this lock is released.
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
    return ticket;
}

uint64_t BackgroundWriter::write(std::string path, std::vector<uint8_t> bytes) {
    const std::string target = path;
    return run(std::move(path), [target, bytes = std::move(bytes)](std::string& why) {
        ImmutableString error;
        if (writeFileAtomically(StringView(target), bytes.data(), bytes.size(), error)) return true;
        why = writeFailureReason(error.view());
        return false;
    });
}

void BackgroundWriter::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return; // ending, and every write done
        Item item = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        currentPath_ = item.path;
        currentStart_ = std::chrono::steady_clock::now();
        lock.unlock();
        Done done{item.ticket, item.path, false, {}};
        // An empty job counts as a failed write instead of throwing.
        done.ok = item.job && item.job(done.why);
        if (!done.ok && done.why.empty()) done.why = "the write failed";
        lock.lock();
        busy_ = false;
        currentPath_.clear();
        done_.push_back(std::move(done));
        finished_.notify_all();
    }
}

std::vector<BackgroundWriter::Done> BackgroundWriter::takeDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
}

bool BackgroundWriter::current(std::string& path, std::chrono::steady_clock::duration& running) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!busy_) return false;
    path = currentPath_;
    running = std::chrono::steady_clock::now() - currentStart_;
    return true;
}

size_t BackgroundWriter::unfinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + (busy_ ? 1 : 0);
}

bool BackgroundWriter::waitForAll(std::chrono::steady_clock::duration limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With nothing handed in yet, last is 0 and the empty queue ends the wait at once.
    const uint64_t last = nextTicket_ - 1;
    // Every ticket up to the last handed in is done once nothing is queued
    // or running whose ticket is at most that.
    return finished_.wait_for(lock, limit, [&] {
        if (busy_) return false;
        return queue_.empty() || queue_.front().ticket > last;
    });
}

} // namespace jx
