// The colour editors' painting: the HSL wheel (ring mesh scaled from the
// table built once, triangle and markers), a wide gradient strip (at most
// 128 bands) and colour lookups of a gradient with many stops.
#include <benchmark/benchmark.h>

#include "base/message_queue.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/editors/gradient_editor.h"
#include "ui/editors/hsl_color_picker.h"
#include "ui/style/paint_props.h"

namespace {

// What an editor needs to paint without a window: a widget context, a message queue, and a draw
// context with a list allocated from it.
struct PaintScope {
    PaintScope() {
        qv::setCurrentMessageQueue(&queue);
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
    }
    ~PaintScope() {
        // The list is emptied while the draw context that allocated its handle still exists; only
        // then is the context withdrawn as current and destroyed.
        list.clear();
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
        qv::setCurrentMessageQueue(nullptr);
    }
    qv::ScopedWidgetContext scope;
    qv::MessageQueue queue;
    qv::DrawContext* context = nullptr;
    qv::DrawList list;
};

void BM_PaintHslWheel(benchmark::State& state) {
    PaintScope env;
    qv::QVHslColorWheel wheel;
    wheel.setRect({0, 0, 300, 300});
    qv::PaintProps props;
    for (auto _ : state) {
        // Clearing for each paint keeps the list from growing over the run.
        env.list.clear();
        wheel.onPaint(env.list, props);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaintHslWheel);

void BM_PaintGradientStrip(benchmark::State& state) {
    PaintScope env;
    qv::QVGradientEditor editor;
    editor.setRect({0, 0, int32_t(state.range(0)), 48});
    qv::PaintProps props;
    for (auto _ : state) {
        env.list.clear();
        editor.onPaint(env.list, props);
    }
    state.SetItemsProcessed(state.iterations());
}
// 100 pixels is narrower than the 128-band limit, while 1000 and 4000 exceed it.
BENCHMARK(BM_PaintGradientStrip)->Arg(100)->Arg(1000)->Arg(4000);

void BM_ColorAtManyStops(benchmark::State& state) {
    qv::GradientStops stops;
    // Positions run evenly from 0 to 1. The largest i * 8 is 248, so the colour channels stay
    // within a byte.
    for (int i = 0; i < 32; ++i)
        stops.insertStop(float(i) / 31.0f, jx::Color(uint8_t(i * 8), uint8_t(255 - i * 8), 128, 255),
                         0.3f + 0.01f * float(i));
    float x = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) benchmark::DoNotOptimize(stops.colorAt(x += 0.0039f));
        // Tested only between batches. A batch advances x by 256 * 0.0039, about 0.998, so the
        // first leaves it just below 1 and the second runs on to about 1.997 before the reset;
        // those lookups lie past the last stop.
        if (x > 1.0f) x = 0;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ColorAtManyStops);

} // namespace
BENCHMARK_MAIN();
