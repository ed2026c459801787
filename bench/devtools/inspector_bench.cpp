// The property tree following a change of the inspected widget in Class
// Hierarchy mode: between two box layouts (only the rows' targets change,
// nothing is allocated) and between a box layout and a plain widget (the
// box's own rows go and come back).
#include <benchmark/benchmark.h>

#include "devtools/inspector/property_tree_source.h"
#include "testing/allocation_counter.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;
using qv::bench::gAllocations;

uint64_t reportAllocations(benchmark::State& state, uint64_t before) {
    const uint64_t n = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/iter"] = state.iterations() ? double(n) / double(state.iterations()) : 0.0;
    return n;
}

struct Scene {
    Scene() {
        parent.addChild(&a, 0, nullptr, 0);
        parent.addChild(&b, 0, nullptr, 0);
        parent.addChild(&plain, 0, nullptr, 0);
        source.setGroupingMode(kGroupingClass);
        source.setWidget(&a);
    }
    ~Scene() {
        source.setWidget(nullptr);
        parent.removeChild(&a, 0);
        parent.removeChild(&b, 0);
        parent.removeChild(&plain, 0);
    }
    ScopedWidgetContext scoped;
    QVBoxLayout parent{QVBoxLayout::kAxisY};
    QVBoxLayout a, b;
    QVWidget plain;
    PropertyTreeItemSource source;
};

void BM_RetargetSameClass(benchmark::State& state) {
    Scene s;
    bool flip = false;
    s.source.setWidget(&s.b); // the reused range list has its room from now on
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        s.source.setWidget(flip ? &s.b : &s.a);
        flip = !flip;
    }
    if (reportAllocations(state, before) > 0) state.SkipWithError("a same-class switch allocated");
    state.counters["rows"] = static_cast<double>(s.source.rows().rowCount());
}
BENCHMARK(BM_RetargetSameClass);

void BM_RetargetBoxToWidget(benchmark::State& state) {
    Scene s;
    bool flip = false;
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        s.source.setWidget(flip ? static_cast<QVWidget*>(&s.a) : &s.plain);
        flip = !flip;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_RetargetBoxToWidget);

} // namespace

BENCHMARK_MAIN();
