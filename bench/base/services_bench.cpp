// Costs of the cross-thread services: wake-up requests, calls posted to the
// UI thread, thread-pool round trips, message posting and log records.
#include <benchmark/benchmark.h>

#include <atomic>

#include "base/logger.h"
#include "base/message_queue.h"
#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "base/wake_up.h"

namespace {

// Replaces the platform side with a counter, so no real wake-up is timed. The counter is atomic
// because wake-ups may come from worker threads; relaxed order is enough for a plain count.
class CountingBackend : public qv::BackendI {
public:
    void wake() override { wakes.fetch_add(1, std::memory_order_relaxed); }
    double clock() override { return qv::monotonicSeconds(); }
    void writeText(const char*) override {}
    std::atomic<int64_t> wakes{0};
};

// Makes the calling thread the UI thread and binds the backend for one benchmark. Declare it first
// in a function: locals made after it, such as a pool or queue, are then destroyed while the
// backend is still bound. The backend member itself outlives the unbinding in the destructor.
struct Bound {
    Bound() {
        qv::async::markUIThread();
        qv::bindBackend(&backend);
        qv::resetWakeFlags();
    }
    ~Bound() { qv::bindBackend(nullptr); }
    CountingBackend backend;
};

// Requests while the UI thread is busy: only the first of a frame wakes.
void BM_RequestWakeUp(benchmark::State& state) {
    Bound bound;
    for (auto _ : state) {
        qv::beginWakeFrame();
        for (int i = 0; i < 16; ++i) qv::requestWakeUp();
        // Set again for each frame, so a value changed by endWakeFrame cannot carry over into the
        // next.
        int32_t timeout = 16;
        qv::endWakeFrame(timeout);
        benchmark::DoNotOptimize(timeout);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_RequestWakeUp);

void BM_PostToUIThreadAndPump(benchmark::State& state) {
    Bound bound;
    const int batch = static_cast<int>(state.range(0));
    int64_t ran = 0;
    for (auto _ : state) {
        // The calls are pumped on this same thread before the iteration ends, so ran can be a
        // plain integer captured by reference.
        for (int i = 0; i < batch; ++i) qv::async::postToUIThread([&ran]() { ++ran; });
        qv::async::RunLoop::current().pump();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostToUIThreadAndPump)->Arg(1)->Arg(64);

// submit on a worker, result back on the UI thread, then callback.
void BM_ThreadPoolRoundTrip(benchmark::State& state) {
    Bound bound;
    // Created outside the loop, so starting the threads is not part of a round trip.
    qv::async::ThreadPool pool(4);
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The callbacks run inside pump() on this thread, so done needs no atomic. They hold a
        // reference to it, so the loop has to wait for the whole batch before done goes out of
        // scope. The job takes i by value because it runs on another thread.
        int done = 0;
        for (int i = 0; i < batch; ++i) pool.submit([i]() { return i; }).then([&done](int) { ++done; });
        while (done < batch) qv::async::RunLoop::current().pump();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// Measured in wall-clock time, because the main thread's CPU time does not include what the
// workers do.
BENCHMARK(BM_ThreadPoolRoundTrip)->Arg(1)->Arg(64)->UseRealTime();

struct NullHandler : qv::MessageHandler {
    explicit NullHandler(qv::MessageQueue* q) : MessageHandler(q) {}
    void onMessageReceived(qv::Message&) override { ++received; }
    int64_t received = 0;
};

void BM_MessagePostAndDeliver(benchmark::State& state) {
    Bound bound;
    qv::MessageQueue queue;
    // Declared after the queue it points to, so it is destroyed first.
    NullHandler handler(&queue);
    for (auto _ : state) {
        // Odd numbers post directly and even ones take the delayed path with a delay of 0.0, so a
        // batch has 16 of each.
        for (int i = 0; i < 32; ++i) {
            if (i & 1)
                handler.postMessage(QVID(1u));
            else
                handler.postMessageDelayed(QVID(2u), nullptr, 0.0);
        }
        queue.processMessages();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_MessagePostAndDeliver);

// A log record through a logger into the memory sink, drained per 256.
void BM_LogToMemorySink(benchmark::State& state) {
    Bound bound;
    qv::MessageQueue queue;
    jx::Logger logger(jx::ImmutableString("Debug"), 3);
    // The pointer is kept after addSink because the loop still has to count and clear the records.
    auto* sink = new jx::LogSinkMemory(&queue, 1);
    logger.addSink(sink, true);
    int64_t n = 0;
    for (auto _ : state) {
        logger.log(3, "record %lld", static_cast<long long>(n));
        // True when the low eight bits are zero, at 256, 512 and so on, so the queue is drained
        // regularly instead of growing for the whole run.
        if ((++n & 255) == 0) {
            queue.processMessages();
            // Limits memory on long runs. The count is looked at only after a drain, so the sink
            // can go somewhat over a million before it is cleared.
            if (sink->count() > 1000000) sink->clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogToMemorySink);

} // namespace

BENCHMARK_MAIN();
