/*
 * Starts workers through a swappable function, wakes them for a stop, picks the pool for jobs and
 * copies samples into rings. The hook and the pool choices are process-wide atomics, read anew at
 * each use.
 */
#include "analyzers/analyzer_threads.h"

#include <algorithm>
#include <system_error>

#include "base/logger.h"
#include "base/process_services.h"
#include "base/thread_pool.h"
#include "platform/address_wait.h"

namespace qv {

namespace {

void realStart(jx::Thread& thread, jx::Thread::Entry entry, void* user, const char* name) {
    thread.start(entry, user, name);
}

std::atomic<AnalyzerThreadStart> gStart{&realStart};
std::atomic<async::ThreadPool* (*)()> gPoolHost{nullptr};
std::atomic<async::ThreadPool*> gPool{nullptr};

} // namespace

AnalyzerThreadStart setAnalyzerThreadStart(AnalyzerThreadStart start) {
    // Storing realStart for null means the call below never meets an empty pointer.
    return gStart.exchange(start ? start : &realStart);
}

std::unique_ptr<jx::Thread> startAnalyzerThread(jx::Thread::Entry entry, void* user, const char* name,
                                                const char* what) {
    auto thread = std::make_unique<jx::Thread>();
    try {
        gStart.load()(*thread, entry, user, name);
    } catch (const std::system_error& e) {
        threadLogger().log(jx::kLogError, "%s: no worker thread (%s); it runs without one", what, e.what());
        return nullptr;
    }
    return thread;
}

void StopWord::request() {
    // The store comes before the wake, so a woken worker finds the stop already set.
    word_.store(1, std::memory_order_release);
    platform::wakeByAddressAll(&word_);
}

bool StopWord::waitFor(int64_t ms) {
    // The wait holds only while the word is still 0, so a stop that arrives just before it is not
    // slept through. Zero or negative ms just polls.
    if (ms > 0 && !requested()) platform::waitOnAddress(&word_, 0, ms);
    return requested();
}

void setAnalyzerPoolHost(async::ThreadPool* (*pool)()) {
    gPoolHost.store(pool);
}

void setAnalyzerPool(async::ThreadPool* pool) {
    gPool.store(pool);
}

async::ThreadPool& analyzerThreadPool() {
    if (async::ThreadPool* p = gPool.load()) return *p;
    if (auto host = gPoolHost.load())
        if (async::ThreadPool* p = host()) return *p;
    // Built on first need and never deleted.
    static async::ThreadPool* own = new async::ThreadPool(2);
    return *own;
}

void copySanitized(float* destination, const float* source, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = sanitizeSample(source[i]);
}

void copyIntoRing(float* ring, uint32_t mask, uint64_t at, const float* source, uint32_t count) {
    // With mask 7, at 14 and count 4, two samples go to slots 6 and 7 and two to slots 0 and 1.
    // count must not exceed mask + 1.
    const uint32_t start = uint32_t(at & mask);
    const uint32_t first = std::min(count, mask + 1 - start);
    copySanitized(ring + start, source, first);
    copySanitized(ring, source + first, count - first);
}

} // namespace qv
