// The built editor's per-frame and paint costs, in a headless UI context
// with the deliverables' resources: one idle frame (ParamBinder::onIdle
// ending in the editor's refresh, nothing changed) and one full paint pass
// of the 1400 x 449 editor with every widget's draw list recorded again.
#include <benchmark/benchmark.h>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/process_test_support.h"
#include "app/ui_context.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/virtual_file_system.h"
#include "instrument_ui/ostrel_app.h"
#include "render/draw_list.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace {

class BenchHost : public qva::PluginAppHost {
public:
    bool start(qva::PluginApp& app) override {
        app.runtime = &runtime;
        return true;
    }
    void buildEditor(qva::PluginApp& app) override { app.buildEditorInActiveViewport(); }
    void stop(qva::PluginApp& app) override { app.runtime = nullptr; }
    qva::PluginRuntime runtime;
};

struct EditorSetup {
    EditorSetup() {
        qv::installFrameworkLibraries();
        jx::virtualFileSystem().mountDefaults();
        env.setCommandLine(0, nullptr);
        context = env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        env.initialize(&backend, nullptr, {});
        context->attach();
        viewport = context->viewports().getActiveViewport();
        viewport->visible = true;
        // The descriptor's editor size.
        viewport->frameWidth = viewport->width = 1400;
        viewport->frameHeight = viewport->height = 449;
        viewport->root->setRect(viewport->clientRect());
        host.runtime.initialize(ostrel::pluginEntryPoints());
        app = new ostrel::OstrelApp(&host);
        app->initialize();
        for (int i = 0; i < 10; ++i) frame();
    }
    ~EditorSetup() {
        app->stop();
        delete app;
        context->detach();
        while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        env.shutdown();
        qv::installDrawingLayer(nullptr);
    }
    void frame() {
        backend.now += 1.0 / 60.0;
        env.updateFrameTiming();
        qv::processInputQueue(env);
        app->onFrame();
    }
    // Marks every widget for painting; answers how many there are.
    static int invalidateTree(qv::QVWidget* w) {
        w->invalidate();
        int n = 1;
        for (qv::QVWidget* c = w->firstChild(); c; c = c->nextSibling()) n += invalidateTree(c);
        return n;
    }

    kmo_test::RecordingBackend backend;
    qv::ProcessEnv env;
    qv::UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
    BenchHost host;
    ostrel::OstrelApp* app = nullptr;
};

void BM_EditorIdleFrame(benchmark::State& state) {
    EditorSetup s;
    for (auto _ : state) s.app->binder.onIdle(s.app->editor);
}
BENCHMARK(BM_EditorIdleFrame);

void BM_EditorFullPaintPass(benchmark::State& state) {
    EditorSetup s;
    qv::DrawList* list = s.context->layers().list(s.viewport->layer);
    qv::DrawList unrecorded;
    qv::DrawList& target = list ? *list : unrecorded;
    int widgets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        widgets = EditorSetup::invalidateTree(s.viewport->root);
        if (list) s.context->layers().clearList(s.viewport->layer);
        state.ResumeTiming();
        qv::PaintProps props;
        s.viewport->root->paintRoot(target, props);
    }
    state.counters["widgets"] = widgets;
    state.counters["recorded"] = list ? 1 : 0;
    state.counters["view_width"] = s.app->editorView() ? s.app->editorView()->getRect().width : 0;
    state.counters["view_height"] = s.app->editorView() ? s.app->editorView()->getRect().height : 0;
}
BENCHMARK(BM_EditorFullPaintPass)->Unit(benchmark::kMillisecond);

} // namespace
