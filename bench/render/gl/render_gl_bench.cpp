// Draws an instrument panel's frame through the GL renderer into a
// viewport target, once per iteration: 48 knob widgets (rounded plates with
// gradients, anti-aliased arc strokes, a rotated atlas sprite, tick marks),
// a nine-slice frame from a texture, a background and, optionally, a
// blurred header layer over its backdrop. "finish" waits for the GPU
// (glFinish) inside the timed frame, so the wall time is the whole frame;
// without it the time is the CPU's submission. Counters: draw calls and
// state changes (programs, blend functions, samplers, textures, vertex
// bindings) per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/gl/renderer_gl.h"
#include "render/layer_pool.h"
#include "render/tests/knob_panel.h"
#include "render/texture_cache.h"

namespace {

using namespace qv;

struct Panel {
    explicit Panel(bool layer) : layer(layer) {
        if (!renderer.createDevice(nullptr)) return;
        DrawContextConfig config = DrawContextConfig::processDefaults();
        renderer.installLayerTargets(config);
        context = DrawContext::create(nullptr, &config);
        context->setRendererCallbacks(makeRendererCallbacks(&renderer, nullptr, nullptr));
        DrawContext::setCurrent(context);
        pool = std::make_unique<LayerPool>(nullptr);
        pool->attachContext(context);
        LayerPool::setCurrent(pool.get());
        viewport.layer = pool->allocate(0);
        viewport.framebufferWidth = viewport.width = 1200;
        viewport.framebufferHeight = viewport.height = 500;
        viewport.clearColor = 0xFF000000;
        renderer.attachViewport(&viewport);
        texture = context->createTexture(64, 64, 0, kTextureRGBA8, nullptr);
        int32_t x, y;
        region = context->atlas().allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y);
        record();
    }
    ~Panel() {
        if (!context) return;
        getRenderGlobals().releaseAll();
        renderer.detachViewport(&viewport);
        pool->releaseAll();
        LayerPool::setCurrent(nullptr);
        context->releaseAllTextures();
        DrawContext::setCurrent(nullptr);
        context->destroy();
        getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
    }

    // fader: the position (0 to 1) of a fader drawn over the panel, or
    // below 0 for none; inLayer: the fader and a strip of scale marks lie
    // in a translucent offscreen layer over the panel's right part.
    void record(float fader = -1, bool inLayer = false) {
        DrawList& list = pool->slot(viewport.layer);
        list.clear();
        bench::recordKnobPanel(list, imageRefForRegion(region), true, [](int) {});
        list.drawImageNineSlice(imageRefForTexture(texture), 0, 440, 1200, 60, 8, 8, 8, 8, 0xFFFFFFFF, 0);
        if (layer) {
            // A frosted header: its backdrop blurred, a translucent fill on top.
            EffectLayerParams p{};
            const float f[10] = {0, 0, 1200, 60, 0, 0, 0, 0, 1.0f, 6.0f}; // rect, content, opacity, blur
            std::memcpy(p.parameters, f, sizeof f);
            p.flag0 = 1;
            list.beginEffectLayer(p);
            list.fillRect(0, 0, 1200, 60, 0x40FFFFFF);
            list.endEffectLayer();
        }
        if (inLayer) {
            EffectLayerParams p{};
            const float f[10] = {800, 60, 400, 380, 0, 0, 0, 0, 0.9f, 0}; // rect, content, opacity, blur
            std::memcpy(p.parameters, f, sizeof f);
            list.beginEffectLayer(p);
            list.fillRect(800, 60, 400, 380, 0xFF283038);
            for (int i = 0; i < 36; ++i) list.fillRect(820, 80 + 10.0f * i, 300, 1, 0xFF8090A0);
        }
        if (fader >= 0) {
            // A slot and a cap 24 x 40 travelling 300 pixels.
            list.fillRect(1140, 100, 8, 320, 0xFF202020);
            const float y = 100 + 280 * fader;
            list.roundedRect(1132, y, 24, 40, 4);
            list.fillColor(0xFFD0D0D0, 0);
            list.fillRect(1134, y + 19, 20, 2, 0xFF101010);
        }
        if (inLayer) list.endEffectLayer();
    }

    void frame(bool finish) {
        renderer.drawViewport(&viewport, 0);
        if (finish) renderer.functions().Finish();
        renderer.endFrame();
        getRenderGlobals().evictUnused();
    }

    bool layer;
    RendererGL renderer;
    DrawContext* context = nullptr;
    std::unique_ptr<LayerPool> pool;
    BackendViewport viewport;
    uint16_t texture = 0xFFFF;
    uint16_t region = 0xFFFF;
};

void BM_PanelFrame(benchmark::State& state) {
    Panel panel(state.range(0) != 0);
    if (!panel.context) {
        state.SkipWithError("no EGL surfaceless OpenGL context");
        return;
    }
    const bool finish = state.range(1) != 0;
    // The same frame again and again: with damage it would draw nothing.
    panel.renderer.setDamageRedraw(false);
    panel.frame(true); // buffers and programs reach their steady state
    panel.renderer.resetCounters();
    uint64_t frames = 0;
    for (auto _ : state) {
        panel.frame(finish);
        ++frames;
    }
    const auto& c = panel.renderer.counters();
    const double n = double(frames);
    state.counters["draws_per_frame"] = double(c.draws) / n;
    state.counters["state_changes_per_frame"] =
        double(c.programChanges + c.blendChanges + c.samplerChanges + c.textureChanges + c.bufferBinds) / n;
    state.counters["program_changes_per_frame"] = double(c.programChanges) / n;
}
// One fader moving a step each frame over the panel, the frame drawn
// whole or with damage (only the tiles the fader's move changed), the GPU
// waited for: on Mesa's software rasteriser the difference is the pixels
// drawn. "damaged_share" is the damaged part of the frame. in_layer: the
// fader moves inside a translucent offscreen layer, whose target is drawn
// again only where the fader changed it.
void BM_PanelFrameFader(benchmark::State& state) {
    Panel panel(false);
    if (!panel.context) {
        state.SkipWithError("no EGL surfaceless OpenGL context");
        return;
    }
    panel.renderer.setDamageRedraw(state.range(0) != 0);
    const bool inLayer = state.range(1) != 0;
    panel.record(0, inLayer);
    panel.frame(true);
    uint64_t frames = 0;
    double share = 0;
    for (auto _ : state) {
        panel.record(float(frames % 64) / 63.0f, inLayer);
        panel.frame(true);
        ++frames;
        int64_t area = 0;
        for (const DamageRect& r : *RendererGL::lastDamage(&panel.viewport)) area += r.area();
        share += double(area) / (1200.0 * 500.0);
    }
    state.counters["damaged_share"] = frames ? share / double(frames) : 0.0;
}
BENCHMARK(BM_PanelFrameFader)
    ->Name("BM_PanelFrame/fader_moving")
    ->ArgNames({"damage", "in_layer"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK(BM_PanelFrame)
    ->ArgNames({"layer", "finish"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
