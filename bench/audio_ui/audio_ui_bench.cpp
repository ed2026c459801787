// The audio widget kit: painting 64 procedural knobs of each look into a
// draw list (an instrument panel's worth), and setting a knob's value with
// its Changed event.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio_ui/knob.h"
#include "render/draw_list.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"

namespace {

struct Setup {
    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
};

void BM_PaintProceduralKnobs(benchmark::State& state) {
    Setup setup;
    std::vector<qv::QVKnob> knobs(64);
    for (size_t i = 0; i < knobs.size(); ++i) {
        knobs[i].setRect({0, 0, 48, 48});
        knobs[i].setProcedural(true);
        knobs[i].proceduralKind = int(state.range(0));
        knobs[i].setValueDouble(double(i) / 63.0);
    }
    qv::DrawList list;
    for (auto _ : state) {
        list.clear();
        for (qv::QVKnob& k : knobs) k.paintProcedural(list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(knobs.size()));
}
BENCHMARK(BM_PaintProceduralKnobs)->Arg(0)->Arg(1)->Arg(2);

void BM_KnobValueChange(benchmark::State& state) {
    Setup setup;
    qv::QVKnob knob;
    double v = 0.0;
    for (auto _ : state) {
        v = v < 0.5 ? 0.75 : 0.25;
        knob.setValueDouble(v);
        benchmark::DoNotOptimize(knob.getValueDouble());
    }
}
BENCHMARK(BM_KnobValueChange);

} // namespace

BENCHMARK_MAIN();
