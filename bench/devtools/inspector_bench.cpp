// The property tree following a change of the inspected widget in Class
// Hierarchy mode: between two box layouts (only the rows' targets change,
// nothing is allocated) and between a box layout and a plain widget (the
// box's own rows go and come back).
#include <benchmark/benchmark.h>

#include "devtools/inspector/property_tree_source.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;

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
    for (auto _ : state) {
        s.source.setWidget(flip ? &s.a : &s.b);
        flip = !flip;
    }
    state.counters["rows"] = static_cast<double>(s.source.rows().rowCount());
}
BENCHMARK(BM_RetargetSameClass);

void BM_RetargetBoxToWidget(benchmark::State& state) {
    Scene s;
    bool flip = false;
    for (auto _ : state) {
        s.source.setWidget(flip ? static_cast<QVWidget*>(&s.a) : &s.plain);
        flip = !flip;
    }
}
BENCHMARK(BM_RetargetBoxToWidget);

} // namespace

BENCHMARK_MAIN();
