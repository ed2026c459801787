#include "base/cache_writer.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace jx {

CacheWriter::~CacheWriter() {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return !running_; });
    if (thread_.joinable()) thread_.join();
}

bool CacheWriter::post(size_t bytes, Write write) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!queue_.empty() && bytes > maxQueuedBytes_ - std::min(queuedBytes_, maxQueuedBytes_)) return false;
    if (!running_) {
        // The last thread has left its loop (it touches nothing after
        // clearing running_), so the join returns at once.
        if (thread_.joinable()) thread_.join();
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
        pthread_setname_np(thread_.native_handle(), "cache writer");
        running_ = true;
    }
    queue_.push_back(Entry{bytes, std::move(write)});
    queuedBytes_ += bytes;
    ++posted_;
    return true;
}

void CacheWriter::run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!queue_.empty()) {
        Entry e = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        try {
            e.write();
        } catch (...) {
            // A write that cannot allocate is a write not made: the cache
            // misses next time.
        }
        e.write.reset();
        hold.lock();
        queuedBytes_ -= e.bytes;
        ++finished_;
        done_.notify_all();
    }
    running_ = false;
    done_.notify_all();
}

void CacheWriter::finish() {
    std::unique_lock<std::mutex> hold(lock_);
    const uint64_t target = posted_;
    done_.wait(hold, [&] { return finished_ >= target; });
    if (!running_ && thread_.joinable()) thread_.join();
}

size_t CacheWriter::pending() const {
    std::lock_guard<std::mutex> hold(lock_);
    return size_t(posted_ - finished_);
}

} // namespace jx
