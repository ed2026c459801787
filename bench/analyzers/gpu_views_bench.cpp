// The GPU-drawn analyzers' share of a UI frame on the GL renderer (EGL
// surfaceless): the phosphor layer's per-frame CPU work on an 800 x 400
// plot (its traces from the plot's columns, uniforms, uploads and the
// passes' submission), and the spectrogram's texel upload at its fastest
// setting (256 points at 48 kHz: about 13 rows of 2000 texels a 60 Hz
// frame). The "wall" variants wait for the GPU (glFinish) inside the timed
// frame: with llvmpipe that is a software rasteriser's time, shown beside
// the CPU figures without a goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "analyzers/phosphor.h"
#include "analyzers/spectrogram_view.h"
#include "render/draw_context.h"
#include "render/gl/renderer_gl.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/layer_pool.h"
#include "render/texture_cache.h"
#include "ui/core/widget_context.h"

namespace {

using namespace qv;

constexpr double kFrame = 1.0 / 60.0;

// A headless renderer with a draw context the analyzers' objects reach.
struct Gpu {
    Gpu() {
        if (!renderer.createDevice(nullptr)) return;
        DrawContextConfig config = DrawContextConfig::processDefaults();
        renderer.installLayerTargets(config);
        context = DrawContext::create(nullptr, &config);
        context->setRendererCallbacks(makeRendererCallbacks(&renderer, nullptr, nullptr));
        DrawContext::setCurrent(context);
        pool = std::make_unique<LayerPool>(nullptr);
        pool->attachContext(context);
        LayerPool::setCurrent(pool.get());
        layer.install(context, &renderer);
    }
    ~Gpu() {
        if (!context) return;
        layer.uninstall();
        getRenderGlobals().releaseAll();
        pool->releaseAll();
        LayerPool::setCurrent(nullptr);
        context->releaseAllTextures();
        DrawContext::setCurrent(nullptr);
        context->destroy();
        getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
    }
    // Whether the benchmark can run; skips it otherwise.
    bool ready(benchmark::State& state) const {
        if (context != nullptr && renderer.glVersion() >= 43) return true;
        state.SkipWithError("no EGL surfaceless OpenGL 4.3 context");
        return false;
    }
    void finish() { renderer.functions().Finish(); }

    RendererGL renderer;
    DrawContext* context = nullptr;
    std::unique_ptr<LayerPool> pool;
    test::GLDrawingLayer layer;
};

// An 800 x 400 plot over a 65536-sample ring of a 441 Hz sine, showing
// 2205 samples, with the phosphor at its defaults.
struct Scope {
    Scope() : left(65536), right(65536) {
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] = float(0.7 * std::sin(2 * std::numbers::pi * double(i) / 100.0));
            right[i] = float(0.5 * std::cos(2 * std::numbers::pi * double(i) / 100.0));
        }
        root.setRect({0, 0, 800, 400});
        root.setWrapAround(true);
        root.setWaveData({left.data(), right.data(), 2, 65536, 0}, nullptr, true);
        root.setRangeX(0, 2205);
        root.addLayer(&phosphor);
    }
    ~Scope() {
        phosphor.releaseResources();
        root.layers().removeAll();
    }
    // One frame: the trace moved on (the columns rebuilt) and the layer run.
    void frame() {
        offset = (offset + 735) % 65536;
        root.setSampleOffset(offset);
        phosphor.update(kFrame);
    }

    std::vector<float> left, right;
    QVWaveformPlotRoot root;
    PlotLayerPhosphor phosphor;
    int32_t offset = 0;
};

void phosphorFrames(benchmark::State& state, bool wall) {
    ScopedWidgetContext scoped;
    Gpu gpu;
    if (!gpu.ready(state)) return;
    Scope scope;
    scope.phosphor.channelMode = int32_t(state.range(0));
    scope.phosphor.autoIntensity = state.range(1) != 0;
    scope.frame();
    gpu.finish();
    for (auto _ : state) {
        scope.frame();
        if (wall) gpu.finish();
    }
    if (!wall) gpu.finish();
    state.counters["passes"] = double(scope.phosphor.passesRun);
}

void BM_PhosphorFrameCpu(benchmark::State& state) {
    phosphorFrames(state, false);
}
// Arguments: channel mode (0 one trace, 3 two), auto gain (its brightest-
// pixel search is a compute program, which llvmpipe runs on the calling
// thread).
BENCHMARK(BM_PhosphorFrameCpu)->Args({0, 1})->Args({3, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond);

void BM_PhosphorFrameWall(benchmark::State& state) {
    phosphorFrames(state, true);
}
BENCHMARK(BM_PhosphorFrameWall)->Args({0, 1})->Args({3, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer's own share of the frame without the driver: the plot's columns
// rebuilt for the moved trace, the trace values of two channels and the
// uniforms (what the frame computes before it hands buffers and passes to
// the renderer; llvmpipe runs the vertex stage on the calling thread, so
// the variants above include that).
void BM_PhosphorTracesAndUniforms(benchmark::State& state) {
    ScopedWidgetContext scoped;
    Scope scope;
    std::vector<float> a(800), b(800);
    for (auto _ : state) {
        scope.offset = (scope.offset + 735) % 65536;
        scope.root.setSampleOffset(scope.offset);
        scope.root.updateColumns();
        const PixelColumns& l = scope.root.columns(0);
        const PixelColumns& r = scope.root.columns(1);
        for (size_t i = 0; i < l.size() && i < a.size(); ++i) {
            const auto [x, y] = phosphorTracePair(3, (l[i].first + l[i].second) / 2,
                                                  (r[i].first + r[i].second) / 2, -1.0f, 1.0f);
            a[i] = x;
            b[i] = y;
        }
        const ViewportUniform u = scope.phosphor.viewportUniform(a.size(), kFrame);
        benchmark::DoNotOptimize(u);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_PhosphorTracesAndUniforms)->Unit(benchmark::kMicrosecond);

// The spectrogram with its worker paused; each frame writes the rows the
// fastest setting brings (13.3 on average) as the worker would and the view
// uploads them.
struct Spectrogram {
    // With its first rows uploaded (and rendered).
    explicit Spectrogram(bool render) {
        view = std::make_unique<QVSpectrogram>();
        view->setRect({0, 0, 800, 400});
        view->processor.setPaused(true);
        view->scroll.smooth = false;
        view->applySampleRate(48000);
        view->uploadNewRows();
        if (render) view->renderPass();
    }
    void writeRows() {
        carry += 48000.0 / 256.0 * kFrame;
        const int64_t rows = int64_t(carry);
        carry -= double(rows);
        SpectrogramImage& image = view->processor.image();
        image.rowsWritten.store(image.rowsWritten.load() + rows);
    }

    std::unique_ptr<QVSpectrogram> view;
    double carry = 0;
};

void BM_SpectrogramUpload(benchmark::State& state) {
    ScopedWidgetContext scoped;
    Gpu gpu;
    if (!gpu.ready(state)) return;
    Spectrogram s(false);
    const uint32_t before = s.view->regionUpdates;
    for (auto _ : state) {
        s.writeRows();
        s.view->uploadNewRows();
    }
    gpu.finish();
    state.counters["regions/frame"] =
        benchmark::Counter(double(s.view->regionUpdates - before) / double(state.iterations()));
}
BENCHMARK(BM_SpectrogramUpload)->Unit(benchmark::kMicrosecond);

void BM_SpectrogramFrameWall(benchmark::State& state) {
    ScopedWidgetContext scoped;
    Gpu gpu;
    if (!gpu.ready(state)) return;
    Spectrogram s(true);
    gpu.finish();
    for (auto _ : state) {
        s.writeRows();
        s.view->uploadNewRows();
        s.view->renderPass();
        gpu.finish();
    }
}
BENCHMARK(BM_SpectrogramFrameWall)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
