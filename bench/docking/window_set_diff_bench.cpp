// The node-level diff with its edit script between two random window sets.
// Floor: two sets of 100 nodes within 5 ms; two of 1024 nodes (the most a
// read set may hold) within 2 s, with a peak memory under 256 MiB (the
// "peak_rss_mib" counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <vector>

#include "base/immutable_string.h"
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

void BM_SubtreeDistance(benchmark::State& state) {
    qv::WindowTypeRegistry registry;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"})
        registry.registerType(jx::ImmutableString(name), nullptr, 0, 0);
    qv::WindowSet a, b;
    randomSet(a, int(state.range(0)), 11);
    randomSet(b, int(state.range(0)), 29);
    std::vector<qv::NodeWeights> wa, wb;
    qv::computeNodeWeights(wa, a, false, registry);
    qv::computeNodeWeights(wb, b, false, registry);
    std::vector<qv::EditRecord> script;
    for (auto _ : state) {
        const double d = qv::subtreeDistance({&a, a.dockContainerMainHandle}, {&b, b.dockContainerMainHandle},
                                             wa, wb, script);
        benchmark::DoNotOptimize(d);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["script"] = double(script.size());
}
BENCHMARK(BM_SubtreeDistance)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
