// Merging a live arrangement of 40 windows in 10 tab groups with a stored
// arrangement of the same windows grouped and split differently: copies,
// tidying, normalising, the content diff, the removed-node passes, strips
// and finalisation. Floor: within 8 ms, half the frame an apply may take.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/immutable_string.h"
#include "base/text_id.h"
#include "bench/docking/arrangements.h"
#include "docking/window_set.h"
#include "docking/window_set_merge.h"
#include "docking/window_type_registry.h"

namespace {

void BM_MergeFortyWindows(benchmark::State& state) {
    qv::WindowTypeRegistry registry;
    std::vector<int> order(40);
    for (int i = 0; i < 40; ++i) {
        order[size_t(i)] = i;
        registry.registerType(jx::ImmutableString("T" + std::to_string(i)), nullptr, 0, 0);
    }
    qv::WindowSet live, stored, result;
    qv::bench::fillArrangement(live, order, 2);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    qv::bench::fillArrangement(stored, order, 3);
    for (auto _ : state) {
        qv::WindowSetMerge merge(live, stored, registry);
        benchmark::DoNotOptimize(merge.buildResult(result));
    }
    state.counters["result_nodes"] = double(result.nodeCount());
}
BENCHMARK(BM_MergeFortyWindows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
