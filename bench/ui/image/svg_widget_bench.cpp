// The SVG widget painting the panel-like document: a frame that records
// the cached layer again (new parameters) against a frame replayed from
// it. Floors (release build): recording at most 5 ms, and a cached frame
// at most a tenth of a recording one.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/virtual_file_system.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "ui/image/svg_widget.h"
#include "ui/style/paint_props.h"

namespace {

struct Panel {
    Panel() {
        static const bool mounted = [] {
            jx::virtualFileSystem().mountDefaults();
            return true;
        }();
        (void)mounted;
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        pool = std::make_unique<qv::LayerPool>(nullptr);
        pool->attachContext(context);
        qv::LayerPool::setCurrent(pool.get());
        frame = pool->allocate(0);
        widget = std::make_unique<qv::QVSVGWidget>();
        widget->setFilePath(jx::ImmutableString(KMO_SVG_FIXTURES "/panel.svg"));
    }
    ~Panel() {
        widget.reset();
        pool->releaseAll();
        qv::LayerPool::setCurrent(nullptr);
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    void paint() {
        qv::DrawList& list = pool->slot(frame);
        list.clear();
        widget->onPaint(list, props);
    }

    qv::DrawContext* context = nullptr;
    std::unique_ptr<qv::LayerPool> pool;
    uint16_t frame = 0xFFFF;
    std::unique_ptr<qv::QVSVGWidget> widget;
    qv::PaintProps props;
};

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
