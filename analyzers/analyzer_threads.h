#pragma once
// What the analysis processors share about threads: starting their worker
// threads (through a hook that tests replace), a stop word whose timed waits
// a stop request ends at once, and the pool the correlation jobs run on.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/thread.h"

namespace qv {

namespace async {
class ThreadPool;
}

// Starts a worker thread; raises std::system_error when none can be made.
using AnalyzerThreadStart = void (*)(jx::Thread& thread, jx::Thread::Entry entry, void* user,
                                     const char* name);
// The hook every analyzer worker is started through; null restores the
// real start. Answers the previous hook.
AnalyzerThreadStart setAnalyzerThreadStart(AnalyzerThreadStart start);
// Starts a new thread through the hook. Null (after logging the failure
// once on the calling thread's logger, with what) when it cannot be made.
std::unique_ptr<jx::Thread> startAnalyzerThread(jx::Thread::Entry entry, void* user, const char* name,
                                                const char* what);

// A stop request that sleeping workers see at once.
class StopWord {
public:
    bool requested() const { return word_.load(std::memory_order_acquire) != 0; }
    void request();
    void clear() { word_.store(0, std::memory_order_release); }
    // Sleeps up to ms milliseconds; returns early when a stop is requested.
    // Answers requested().
    bool waitFor(int64_t ms);

private:
    std::atomic<uint32_t> word_{0};
};

// The pool correlation jobs go to: the one set for tests, else the host's
// (installed by the program at start-up), else one of the analyzers' own.
void setAnalyzerPoolHost(async::ThreadPool* (*pool)());
void setAnalyzerPool(async::ThreadPool* pool);
async::ThreadPool& analyzerThreadPool();

// Incoming samples made safe: NaN to 0, the rest clamped to +-1000.
inline float sanitizeSample(float x) {
    float y = x < -1000.0f ? -1000.0f : x;
    y = y > 1000.0f ? 1000.0f : y;
    return x == x ? y : 0.0f;
}
// Copies count samples through sanitizeSample.
void copySanitized(float* destination, const float* source, uint32_t count);
// The same into a ring of mask + 1 floats, from stream position at on.
void copyIntoRing(float* ring, uint32_t mask, uint64_t at, const float* source, uint32_t count);

} // namespace qv
