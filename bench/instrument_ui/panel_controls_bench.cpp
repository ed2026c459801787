// The panel controls' paint cost: the draw lists of the render drawing's 64
// controls (21 faders, 28 radio caps, 14 toggles and the keyboard) cut from
// a sprite sheet, and the keyboard's key lookup under the pointer.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/process_env.h"
#include "instrument_ui/panel_controls.h"
#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"

namespace {

// Builds one styled widget tree and one draw list, which both benchmarks set up outside their
// timed loops. The root owns a style context holding the style sheet and a generated sprite image;
// the controls join the root through add(), and their styles are resolved once all are in place.
// The drawing context and its list come last. The paint benchmark then records the controls into
// that list, while the lookup benchmark uses only the keyboard.
struct PanelSetup {
    PanelSetup() {
        qv::css::installStyleEngine();
        root.flags2 |= qv::QVWidget::kOwnStyleContext;
        root.rect = {0, 0, 2618, 785};
        holder.ensureOwnContext(root);
        // The cast needs the context to be the engine's own kind, so the style engine is installed
        // before the holder makes one.
        qv::css::loadStyleSheetText(static_cast<qv::css::EngineStyleContext*>(holder.context),
                                    ".ost-controls { background-image: url(controls.png) }", 1);
        std::vector<uint32_t> pixels(size_t(320) * 6926, 0xFF336699u);
        // The image is registered under the name used by url() in the style sheet, with rows of
        // 320 * 4 = 1,280 bytes. One flat colour is enough, as nothing here checks pixels.
        holder.context->imageTable()->addFromPixels(QVID("controls.png").value, qv::packImageSize(320, 6926),
                                                    320 * 4, pixels.data(), 0);
        for (int i = 0; i < 21; ++i) {
            auto* s = add(new qv::OstSlider(), {40 * i, 0, 40, 300});
            s->travelStart = 0.1, s->travelEnd = 0.9;
            s->setValueDouble(i / 21.0);
        }
        for (int i = 0; i < 42; ++i) {
            auto* c = add(new qv::OstCap(), {50 * i, 400, 48, 46});
            // Caps 0 to 27 are radio caps of style 0; caps 28 to 41 are toggles whose styles
            // cycle, starting 1, 2, 0.
            c->kind = i < 28 ? qv::OstCap::kRadio : qv::OstCap::kToggle;
            c->style = i < 28 ? 0 : i % 3;
            c->index = i % 5;
            c->setValueDouble(i % 2);
        }
        keys = add(new qv::OstKeys(nullptr, nullptr, nullptr, 41, 44), {0, 500, 1800, 280});
        root.resolveStyle();
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
    }
    // The list is cleared while its drawing context still exists, and the context stops being
    // current before it is destroyed. The controls are deleted before the holder leaves the root.
    ~PanelSetup() {
        list.clear();
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
        for (qv::QVWidget* w : controls) delete w;
        holder.detach(root);
        holder.clear();
        qv::ProcessEnv::instance().destroyReleasedStyleContexts();
    }
    // The fixture owns the widget from here on: the destructor deletes it through the controls
    // list, the keyboard included, so keys must not be deleted separately.
    template <class T> T* add(T* w, jx::Rect r) {
        root.insertChild(w, 0, nullptr, 0);
        w->addClass(QVID("ost-controls"));
        w->flags |= qv::QVWidget::kNoBackground;
        w->setRect(r);
        controls.push_back(w);
        return w;
    }
    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
    qv::QVWidget root;
    qv::css::StyleContextHolder holder;
    std::vector<qv::QVWidget*> controls;
    qv::OstKeys* keys = nullptr;
    qv::DrawContext* context = nullptr;
    qv::DrawList list;
};

void BM_PaintSixtyFourControls(benchmark::State& state) {
    PanelSetup s;
    qv::PaintProps props;
    for (auto _ : state) {
        // Without this the list would grow with each iteration; clearing it is part of the
        // measured time.
        s.list.clear();
        for (qv::QVWidget* w : s.controls) w->onPaint(s.list, props);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintSixtyFourControls);

void BM_KeyAt(benchmark::State& state) {
    PanelSetup s;
    int32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.keys->keyAt({x, 60}));
        // 37 and 1800 share no factor, so x visits all 1,800 columns of the keyboard's width
        // before repeating: after 1776 comes 1813 - 1800 = 13.
        x = (x + 37) % 1800;
    }
}
BENCHMARK(BM_KeyAt);

} // namespace
