// The built editor's per-frame and paint costs, in a headless UI context
// with the deliverables' resources: one idle frame (ParamBinder::onIdle
// ending in the editor's refresh, nothing changed) and one full paint pass
// of the 1400 x 449 editor with every widget's draw list recorded again;
// and the editor's first frame from a new UI context, split by phase,
// without a renderer and through the GL renderer.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/tests/process_test_support.h"
#include "app/ui_context.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/thread.h"
#include "base/virtual_file_system.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/ostrel_app.h"
#include "render/draw_list.h"
#include "render/gl/renderer_gl.h"
#include "render/image_buffer.h"
#include "render/texture_cache.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"

namespace {

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Notes when the shared resources were loaded (between the start and the
// editor's build) and how long the build took.
class BenchHost : public qva::PluginAppHost {
public:
    bool start(qva::PluginApp& app) override {
        app.runtime = &runtime;
        started = secondsNow();
        return true;
    }
    void buildEditor(qva::PluginApp& app) override {
        buildStarted = secondsNow();
        app.buildEditorInActiveViewport();
        built = secondsNow();
    }
    void stop(qva::PluginApp& app) override { app.runtime = nullptr; }
    qva::PluginRuntime runtime;
    double started = 0, buildStarted = 0, built = 0;
};

struct EditorSetup {
    // gl: the renderer the drawing context draws through (null: none).
    explicit EditorSetup(int warmFrames = 10, qv::RendererGL* gl = nullptr) {
        qv::provideEditorKitClasses();
        qv::installFrameworkLibraries();
        jx::virtualFileSystem().mountDefaults();
        env.setCommandLine(0, nullptr);
        context = env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        qv::RendererConfig config;
        if (gl) {
            gl->installLayerTargets(drawConfig);
            config.drawContextConfig = &drawConfig;
        }
        env.initialize(&backend, gl, config);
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
        for (int i = 0; i < warmFrames; ++i) frame();
    }
    ~EditorSetup() {
        app->stop();
        delete app;
        context->detach();
        while (env.uiContextCount() > 0) env.releaseUIContext(env.uiContextAt(0));
        env.shutdown();
        qv::installDrawingLayer(nullptr);
        qv::getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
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
    qv::DrawContextConfig drawConfig = qv::DrawContextConfig::processDefaults();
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

// The editor's first frame in a new UI context: the shared resources
// (fonts, style sheets), the editor's build (panel drawing, widgets) and
// the first frame (styles, layout, paint), each in ms of the last run.
void BM_EditorFirstFrame(benchmark::State& state) {
    double resources = 0, build = 0, first = 0;
    for (auto _ : state) {
        const double begin = secondsNow();
        EditorSetup s(0);
        const double frameStart = secondsNow();
        s.frame();
        const double end = secondsNow();
        state.SetIterationTime(end - begin);
        resources = s.host.buildStarted - s.host.started;
        build = s.host.built - s.host.buildStarted;
        first = end - frameStart;
    }
    state.counters["shared_resources_ms"] = resources * 1e3;
    state.counters["editor_build_ms"] = build * 1e3;
    state.counters["first_frame_ms"] = first * 1e3;
}
BENCHMARK(BM_EditorFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same first frame drawn through the GL renderer on a headless EGL
// device (Mesa's software rasteriser where there is no GPU), from the
// device's creation to the frame read back, which waits for its drawing:
// each phase in ms of wall time, and the calling (UI) thread's CPU time
// from the device's creation to the read-back. The textures' uploads are
// part of the editor's build, the GPU's drawing part of the render.
void BM_EditorFirstFrameGL(benchmark::State& state) {
    double device = 0, resources = 0, build = 0, first = 0, render = 0, cpu = 0;
    for (auto _ : state) {
        const double begin = secondsNow();
        const int64_t cpuBegin = jx::threadCpuTime();
        qv::RendererGL gl;
        if (!gl.createDevice(nullptr)) {
            state.SkipWithError("no EGL surfaceless OpenGL 3.3 context");
            return;
        }
        const double deviceMade = secondsNow();
        qv::ImageBuffer image;
        double frameStart = 0, frameEnd = 0, end = 0;
        double started = 0, buildStarted = 0, built = 0;
        {
            EditorSetup s(0, &gl);
            frameStart = secondsNow();
            s.frame();
            frameEnd = secondsNow();
            if (!gl.captureViewport(s.viewport->forBackend(), image)) {
                state.SkipWithError("the viewport could not be read back");
                return;
            }
            end = secondsNow();
            cpu = double(jx::threadCpuTime() - cpuBegin) * 1e-9;
            started = s.host.started;
            buildStarted = s.host.buildStarted;
            built = s.host.built;
        }
        state.SetIterationTime(end - begin);
        device = deviceMade - begin;
        resources = buildStarted - started;
        build = built - buildStarted;
        first = frameEnd - frameStart;
        render = end - frameEnd;
    }
    state.counters["device_ms"] = device * 1e3;
    state.counters["shared_resources_ms"] = resources * 1e3;
    state.counters["editor_build_ms"] = build * 1e3;
    state.counters["first_frame_ms"] = first * 1e3;
    state.counters["render_ms"] = render * 1e3;
    state.counters["ui_thread_cpu_ms"] = cpu * 1e3;
}
BENCHMARK(BM_EditorFirstFrameGL)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
