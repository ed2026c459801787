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
#include "docking/window_set.h"
#include "docking/window_set_merge.h"
#include "docking/window_type_registry.h"

namespace {

using Kind = qv::WindowSetNode::Kind;

uint16_t add(qv::WindowSet& set, uint16_t parent, Kind kind, uint32_t axis = 0) {
    const uint16_t h = set.allocateNode();
    set.node(h).kind = kind;
    set.node(h).axis = axis;
    set.node(h).autoDelete = kind == Kind::Layout || kind == Kind::Tabs ? 2 : 0;
    set.appendChild(parent, h);
    return h;
}

// Ten tab groups of four windows in `rows` rows; windows by type index.
void arrangement(qv::WindowSet& set, const std::vector<int>& order, int rows) {
    set.dockContainerHandle = add(set, set.root(), Kind::DockContainer);
    set.dockContainerMainHandle = add(set, set.dockContainerHandle, Kind::DockContainerMain);
    const uint16_t column = add(set, set.dockContainerMainHandle, Kind::Layout, 1);
    std::vector<uint16_t> lines;
    for (int r = 0; r < rows; ++r) lines.push_back(add(set, column, Kind::Layout, 0));
    for (int g = 0; g < 10; ++g) {
        const uint16_t tabs = add(set, lines[size_t(g % rows)], Kind::Tabs);
        for (int k = 0; k < 4; ++k) {
            const uint16_t w = add(set, tabs, Kind::Window);
            set.node(w).id = QVID(std::string_view("T" + std::to_string(order[size_t(g * 4 + k)]))).value;
        }
    }
}

void BM_MergeFortyWindows(benchmark::State& state) {
    qv::WindowTypeRegistry registry;
    std::vector<int> order(40);
    for (int i = 0; i < 40; ++i) {
        order[size_t(i)] = i;
        registry.registerType(jx::ImmutableString("T" + std::to_string(i)), nullptr, 0, 0);
    }
    qv::WindowSet live, stored, result;
    arrangement(live, order, 2);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    arrangement(stored, order, 3);
    for (auto _ : state) {
        qv::WindowSetMerge merge(live, stored, registry);
        benchmark::DoNotOptimize(merge.buildResult(result));
    }
    state.counters["result_nodes"] = double(result.nodeCount());
}
BENCHMARK(BM_MergeFortyWindows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
