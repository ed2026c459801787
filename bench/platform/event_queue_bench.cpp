// The platform event queue: one push and one take on the same thread, and
// a stream of events from a producer thread to a consumer that waits.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/detached_platform.h"
#include "platform/platform_events.h"

namespace {

using qv::platform::DetachedPlatform;

void BM_PushTakeSameThread(benchmark::State& state) {
    DetachedPlatform platform(nullptr);
    auto& q = platform.eventQueue();
    for (auto _ : state) {
        qv::platform::postMouseMoveEvent(q, 1, 10, 20, 0, 0, 0);
        detached::Event* e = platform.takeEvent(1, 0);
        benchmark::DoNotOptimize(e);
        delete e;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PushTakeSameThread);

// Events per second from the window thread to a UI thread that waits on
// the queue without a time limit.
void BM_ProducerToWaitingConsumer(benchmark::State& state) {
    constexpr int kBatch = 10000;
    for (auto _ : state) {
        DetachedPlatform platform(nullptr);
        auto& q = platform.eventQueue();
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i) qv::platform::postMouseMoveEvent(q, 1, i, i, 0, 0, 0);
        });
        for (int i = 0; i < kBatch; ++i) delete platform.takeEvent(qv::platform::kNoWindow, -1);
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ProducerToWaitingConsumer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
