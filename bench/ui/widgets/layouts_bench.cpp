// The flex box and the grid: a wrapping flex box of 1,000 children and a
// 32 x 32 grid of 1,024 children on "repeat(32, minmax(auto, 1fr))"
// columns, each laid out and measured. Floors: the flex layout under 1 ms,
// the grid layout under 2 ms.
#include <benchmark/benchmark.h>

#include "ui/core/widget_context.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"

namespace {

// Times layout and measuring of a flex box and a grid filled with tiles whose preferred sizes are
// fixed, so the cost lies in the containers and not in their content. The fill functions build
// each tree once before timing, and the loops then repeat a single operation on it. The widget
// context is created ahead of the container in each benchmark and so outlives it.
struct Tile : qv::QVWidget {
    qv::PreferredSize content;
    // Half the size, the size itself and 10000, first for the width and then for the height:
    // Tile(20, 10) gives {10, 20, 10000, 5, 10, 10000, 0}. The halves are integer divisions.
    Tile(int32_t w, int32_t h) { content = {w / 2, w, 10000, h / 2, h, 10000, 0}; }
    void calculateContentPreferredSize(qv::PreferredSize& out, qv::AvailableSize) override { out = content; }
};

void fillFlex(qv::QVFlexBox& box) {
    box.setWrap(qv::QVFlexBox::kWrap);
    box.setMainGap(4);
    box.setCrossGap(4);
    for (int i = 0; i < 1000; ++i) {
        // Widths cycle through 20 to 59 and heights through 10 to 16, so rows break at uneven
        // places.
        auto* t = new Tile(20 + i % 40, 10 + i % 7);
        box.insertChild(t, 0, nullptr, 0);
        // Growth factors cycle 0, 1, 2: a third of the tiles never grow.
        qv::setFlexGrow(t, float(i % 3));
    }
    box.setRect({0, 0, 1200, 2000});
}

void fillGrid(qv::QVGrid& grid) {
    // 31 gaps of 2 px leave 1538 of the 1600 px, about 48 for each column, well above the widest
    // tile of 22.
    grid.setTemplateColumns("repeat(32, minmax(auto, 1fr))");
    grid.setColumnGap(2);
    grid.setRowGap(2);
    for (int i = 0; i < 1024; ++i) grid.insertChild(new Tile(10 + i % 13, 8 + i % 5), 0, nullptr, 0);
    grid.setRect({0, 0, 1600, 1200});
}

void BM_FlexLayout(benchmark::State& state) {
    qv::ScopedWidgetContext scoped;
    qv::QVFlexBox box;
    fillFlex(box);
    for (auto _ : state) {
        // Needed in every iteration, because the one before left the box laid out at this same
        // size.
        box.invalidateLayout(3, false);
        box.layoutAtSize({1200, 2000});
    }
}
BENCHMARK(BM_FlexLayout)->Unit(benchmark::kMicrosecond);

void BM_FlexMeasure(benchmark::State& state) {
    qv::ScopedWidgetContext scoped;
    qv::QVFlexBox box;
    fillFlex(box);
    qv::PreferredSize ps;
    for (auto _ : state) {
        // The width is fixed and the height left open, so the height has to come from wrapping the
        // tiles.
        box.calculateContentPreferredSize(ps, {1200, qv::kUnconstrained});
        benchmark::DoNotOptimize(ps);
    }
}
BENCHMARK(BM_FlexMeasure)->Unit(benchmark::kMicrosecond);

void BM_GridLayout(benchmark::State& state) {
    qv::ScopedWidgetContext scoped;
    qv::QVGrid grid;
    fillGrid(grid);
    for (auto _ : state) {
        grid.invalidateLayout(3, false);
        grid.layoutAtSize({1600, 1200});
    }
}
BENCHMARK(BM_GridLayout)->Unit(benchmark::kMicrosecond);

void BM_GridMeasure(benchmark::State& state) {
    qv::ScopedWidgetContext scoped;
    qv::QVGrid grid;
    fillGrid(grid);
    qv::PreferredSize ps;
    for (auto _ : state) {
        grid.calculateContentPreferredSize(ps, {});
        benchmark::DoNotOptimize(ps);
    }
}
BENCHMARK(BM_GridMeasure)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
