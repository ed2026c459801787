// The CSS box painter and the blended-background composite:
// - 2,000 styled boxes (rounded borders of differing colours, an outer
//   shadow, a filtered background, a linear gradient and a repeated
//   atlas-packed background image) recorded into one draw list;
// - a 512 × 512 two-layer multiply composite over a background colour,
//   next to pixman's PDF multiply of the same layers when pixman is there
//   (the "vs_pixman" counter is our time over pixman's), and the same for
//   every blend mode, with opaque and with translucent layers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "render/bitmap_fragments.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/css/css_blend.h"
#include "ui/css/css_box_paint.h"

#ifdef KMO_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace qv;
using namespace qv::css;

struct Scene {
    Scene() {
        const DrawContextConfig config = DrawContextConfig::processDefaults();
        context = DrawContext::create(nullptr, &config);
        DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(2);
        shadow.offsetY = 2, shadow.blur = 6, shadow.color = 0x80000000u;
        filter = {kFilterBrightness, 1.1f};
        stops[0].color = 0xFF3060A0u, stops[1].color = 0xFF102040u;
        stops[0].position = 0, stops[1].position = 100;
        const std::vector<uint32_t> tile(64, 0xFF808080u);
        images.addFromPixels(kTile, packImageSize(8, 8), 32, tile.data(), kPlaceAtlas);
        for (int i = 0; i < 2000; ++i) {
            ComputedStyle s;
            s.backgroundColor = 0xFF202020u + uint32_t(i);
            s.borderTopWidth = s.borderRightWidth = s.borderBottomWidth = s.borderLeftWidth = 1 + i % 3;
            s.borderTopStyle = s.borderRightStyle = s.borderBottomStyle = s.borderLeftStyle = kKwSolid;
            s.borderTopColor = s.borderLeftColor = 0xFF606060u;
            s.borderRightColor = s.borderBottomColor = i % 2 ? 0xFF303030u : 0xFF606060u;
            s.borderTopLeftRadius = s.borderTopRightRadius = s.borderBottomRightRadius =
                s.borderBottomLeftRadius = 6;
            s.boxShadows = &shadow, s.boxShadowCount = 1;
            s.filterFunctions = &filter, s.filterFunctionCount = i % 5 == 0 ? 1 : 0;
            if (i % 2) {
                s.hasGradient = 1, s.gradientKind = kGradientLinear, s.gradientAngle = 90;
                s.gradientStops = stops, s.gradientStopCount = 2;
            } else {
                s.backgroundImage = kTile, s.backgroundRepeat = kKwRepeat;
            }
            styles.push_back(s);
        }
    }
    ~Scene() {
        list.clear();
        images.releaseAll();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    DrawContext* context;
    DrawList list;
    ShadowValue shadow;
    FilterFunction filter;
    GradientStop stops[2];
    static constexpr uint32_t kTile = 5;
    ImageFragmentTable images;
    std::vector<ComputedStyle> styles;
};

void BM_RecordStyledBoxes(benchmark::State& state) {
    Scene scene;
    if (!scene.images.held(Scene::kTile)) {
        state.SkipWithError("the background image could not be placed in the atlas");
        return;
    }
    for (auto _ : state) {
        scene.list.clear();
        for (size_t i = 0; i < scene.styles.size(); ++i) {
            const jx::Rect box{int(i % 40) * 30, int(i / 40) * 24, 28, 22};
            paintStyledBox(scene.list, box, &scene.styles[i], &scene.images, 1.0f);
        }
        benchmark::DoNotOptimize(scene.list.listHandle);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_RecordStyledBoxes)->Unit(benchmark::kMillisecond);

std::vector<uint32_t> layerPixels(uint32_t seed) {
    std::vector<uint32_t> px(512 * 512);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | uint32_t((i * 2654435761u + seed) & 0xFFFFFF);
    return px;
}

#ifdef KMO_BENCH_PIXMAN
// Our colours (red low, not premultiplied) as pixman's premultiplied a8r8g8b8.
std::vector<uint32_t> toPixman(const std::vector<uint32_t>& px) {
    std::vector<uint32_t> out(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t c = px[i], a = c >> 24;
        auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
        out[i] = a << 24 | pm(c & 0xFF) << 16 | pm((c >> 8) & 0xFF) << 8 | pm((c >> 16) & 0xFF);
    }
    return out;
}

// Pixman's operator of the same blend mode, both layers onto the
// background, timed once.
double pixmanSeconds(uint32_t mode, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<uint32_t> dst(512 * 512, 0xFFFFFFFFu), sa = toPixman(a), sb = toPixman(b);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, dst.data(), 2048);
    pixman_image_t* la = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, sa.data(), 2048);
    pixman_image_t* lb = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, sb.data(), 2048);
    const pixman_op_t op = pixman_op_t(PIXMAN_OP_MULTIPLY + int(mode) - 1);
    const auto t0 = std::chrono::steady_clock::now();
    pixman_image_composite32(op, la, nullptr, d, 0, 0, 0, 0, 0, 0, 512, 512);
    pixman_image_composite32(op, lb, nullptr, d, 0, 0, 0, 0, 0, 0, 512, 512);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    pixman_image_unref(d), pixman_image_unref(la), pixman_image_unref(lb);
    return s;
}
#endif

// Two 512 x 512 layers of one blend mode over a white background; with
// "translucent", the layers' alpha is 0x80 instead of opaque. The
// "vs_pixman" counter is our time over pixman's (its runs interleaved
// with ours, so that both see the same machine).
void compositeBench(benchmark::State& state, uint32_t mode, bool translucent) {
    std::vector<uint32_t> a = layerPixels(1), b = layerPixels(7);
    if (translucent)
        for (std::vector<uint32_t>* layer : {&a, &b})
            for (uint32_t& p : *layer) p = (p & 0xFFFFFFu) | 0x80000000u;
    ComputedStyle s;
    s.backgroundColor = 0xFFFFFFFFu;
    const BlendLayer layers[2] = {{a.data(), 512, 512, mode}, {b.data(), 512, 512, mode}};
    std::vector<uint32_t> out;
    double ours = 0, ref = 0;
    int32_t w = 0, h = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        compositeLayers(s, layers, 2, out, w, h);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
#ifdef KMO_BENCH_PIXMAN
        state.PauseTiming();
        ref += pixmanSeconds(mode, a, b);
        state.ResumeTiming();
#endif
    }
#ifdef KMO_BENCH_PIXMAN
    state.counters["vs_pixman"] = ours / ref;
#endif
    (void)ref;
}

void BM_CompositeMultiply512(benchmark::State& state) {
    compositeBench(state, kBlendMultiply, false);
}
BENCHMARK(BM_CompositeMultiply512)->Unit(benchmark::kMillisecond);

// Every separable and non-separable mode, opaque and translucent.
void BM_CompositeBlend512(benchmark::State& state) {
    compositeBench(state, uint32_t(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_CompositeBlend512)
    ->ArgNames({"mode", "translucent"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 15, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
