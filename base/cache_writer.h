#pragma once
// Writes of cache files on a thread of their own, so that the thread that
// made the bytes (the UI thread, painting) does not wait for the disk.
// Each write owns what it writes. The thread starts with the first write
// queued and ends when the queue is empty; finish (and the destructor)
// waits for every write queued before it, so a program that ends through
// its normal exit loses none. A write cut short by a kill leaves at most a
// temporary file (replaceCacheFile), never a damaged cache file.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "base/thread_pool.h"

namespace jx {

class CacheWriter {
public:
    using Write = qv::async::MoveOnlyFunction<void()>;
    // The bytes the queued writes may hold together (one write alone may
    // hold more).
    explicit CacheWriter(size_t maxQueuedBytes) : maxQueuedBytes_(maxQueuedBytes) {}
    ~CacheWriter();
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;

    // Queues a write that holds `bytes` bytes; false, the write destroyed
    // unrun, when the queue cannot take it (over the bound, or no thread).
    bool post(size_t bytes, Write write);
    // Returns once every write queued before the call has run.
    void finish();
    // Writes queued and not yet done.
    size_t pending() const;

private:
    struct Entry {
        size_t bytes = 0;
        Write write;
    };
    void run();

    const size_t maxQueuedBytes_;
    mutable std::mutex lock_;
    std::condition_variable done_;
    std::deque<Entry> queue_;
    size_t queuedBytes_ = 0;
    uint64_t posted_ = 0, finished_ = 0;
    bool running_ = false;
    std::thread thread_;
};

} // namespace jx
