// The SVG widget painting the panel-like document: a frame that records
// the cached layer again (new parameters) against a frame replayed from
// it. Floors (release build): recording at most 5 ms, and a cached frame
// at most a tenth of a recording one.
#include <benchmark/benchmark.h>

#include "bench/ui/image/svg_panel_fixture.h"

namespace {

using Panel = bench::SvgPanel;

void BM_SvgWidgetRecording(benchmark::State& state) {
    Panel panel;
    if (!panel.widget->document) {
        state.SkipWithError("panel.svg did not load");
        return;
    }
    for (auto _ : state) {
        panel.widget->setParams(panel.widget->getParams());
        panel.paint();
    }
    state.counters["recordings"] = double(panel.widget->recordCount);
}
BENCHMARK(BM_SvgWidgetRecording)->Unit(benchmark::kMillisecond);

void BM_SvgWidgetCachedFrame(benchmark::State& state) {
    Panel panel;
    if (!panel.widget->document) {
        state.SkipWithError("panel.svg did not load");
        return;
    }
    panel.paint();
    for (auto _ : state) panel.paint();
    state.counters["recordings"] = double(panel.widget->recordCount);
}
BENCHMARK(BM_SvgWidgetCachedFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
