// The node-level diff with its edit script between two random window sets.
// Floor: two sets of 100 nodes within 5 ms; two of 1024 nodes (the most a
// read set may hold) within 2 s, with a peak memory under 256 MiB (the
// "peak_rss_mib" counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/immutable_string.h"
#include "bench/side_by_side.h"
#include "docking/window_set.h"
#include "docking/window_set_diff.h"
#include "docking/window_type_registry.h"

namespace {

using Kind = qv::WindowSetNode::Kind;

// A content layout of `count` nodes: windows of eight types, tab groups and
// nested layouts, each new node under a random container so far.
void randomSet(qv::WindowSet& set, int count, uint32_t seed) {
    std::mt19937 random(seed);
    const uint16_t dock = set.allocateNode();
    set.node(dock).kind = Kind::DockContainer;
    set.appendChild(set.root(), dock);
    const uint16_t main = set.allocateNode();
    set.node(main).kind = Kind::DockContainerMain;
    set.appendChild(dock, main);
    set.dockContainerHandle = dock;
    set.dockContainerMainHandle = main;
    std::vector<uint16_t> containers{main};
    static const char* const kTypes[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (int i = 3; i < count; ++i) {
        const uint16_t parent = containers[random() % containers.size()];
        const uint16_t h = set.allocateNode();
        qv::WindowSetNode& n = set.node(h);
        const uint32_t pick = random() % 8;
        const bool inTabs = set.node(parent).kind == Kind::Tabs;
        if (inTabs || pick < 5) {
            n.kind = Kind::Window;
            n.id = QVID(kTypes[random() % 8]).value;
        } else {
            n.kind = pick == 5 ? Kind::Tabs : Kind::Layout;
            n.axis = random() % 2;
            containers.push_back(h);
        }
        set.appendChild(parent, h);
    }
}

// Two random sets of `count` nodes with their weights.
struct SetPair {
    explicit SetPair(int count) {
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
            registry.registerType(jx::ImmutableString(name), nullptr, 0, 0);
        randomSet(a, count, 11);
        randomSet(b, count, 29);
        qv::computeNodeWeights(wa, a, false, registry);
        qv::computeNodeWeights(wb, b, false, registry);
    }
    double distance(std::vector<qv::EditRecord>& script) const {
        return qv::subtreeDistance({&a, a.dockContainerMainHandle}, {&b, b.dockContainerMainHandle}, wa, wb,
                                   script);
    }
    qv::WindowTypeRegistry registry;
    qv::WindowSet a, b;
    std::vector<qv::NodeWeights> wa, wb;
};

void BM_SubtreeDistance(benchmark::State& state) {
    const SetPair sets(int(state.range(0)));
    std::vector<qv::EditRecord> script;
    for (auto _ : state) benchmark::DoNotOptimize(sets.distance(script));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["script"] = double(script.size());
}
BENCHMARK(BM_SubtreeDistance)->Arg(100)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The distance alone, without the trace of its script.
void BM_SubtreeDistanceOnly(benchmark::State& state) {
    const SetPair sets(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::subtreeDistanceOnly({&sets.a, sets.a.dockContainerMainHandle},
                                                         {&sets.b, sets.b.dockContainerMainHandle}, sets.wa,
                                                         sets.wb));
}
BENCHMARK(BM_SubtreeDistanceOnly)->Arg(100)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// Goal: growth of at most n log n from 100 to 1,024 nodes, that is the
// 1,024-node diff (ours) in at most (1024 log 1024) / (100 log 100) = 15.4
// times the 100-node one (the reference), the two timed in turn.
void BM_SubtreeDistanceGrowth(benchmark::State& state) {
    const SetPair small(100), large(1024);
    std::vector<qv::EditRecord> script;
    const double goal = (1024.0 * std::log(1024.0)) / (100.0 * std::log(100.0));
    kmo_bench::sideBySide(
        state, goal, 1, [&] { benchmark::DoNotOptimize(large.distance(script)); },
        [&] { benchmark::DoNotOptimize(small.distance(script)); });
}
BENCHMARK(BM_SubtreeDistanceGrowth)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
