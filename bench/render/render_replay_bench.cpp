// Replays an instrument panel's draw list into vertex pages and batches
// once per iteration, as a viewport frame does: 48 knob widgets (rounded
// plates with gradients, arc strokes, a rotated atlas sprite, tick marks as
// rectangles), a nine-slice frame from a texture and a background, and
// optionally a label of 8 glyphs under each knob. The renderer side only
// counts what it receives and gives the pages back.
#include <benchmark/benchmark.h>
#include <cstring>

#include <cmath>
#include <vector>

#include "base/font_face.h"
#include "base/tests/font_fakes.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/knob_panel.h"

namespace {

using namespace qv;

struct Counts {
    uint64_t batches = 0, vertices = 0, indices = 0;
};

// Glyphs as a font back end would hand them over: opaque 7 x 10 boxes.
struct BoxBackEnd : test::FakeFontBackEnd {
    bool rasterizeGlyph(Font&, AsyncGlyphResult& r, FontGlyph& g, const FaceGlyph&) override {
        r = AsyncGlyphResult{};
        r.pixels = box;
        r.width = 7;
        r.height = 10;
        r.stride = 7 * 4;
        r.format = kAtlasRGBA;
        g.bearingY = -10;
        return true;
    }
    uint8_t box[7 * 10 * 4];
};

struct BoxFont {
    BoxFont() {
        std::memset(backEnd.box, 0xFF, sizeof backEnd.box);
        for (uint32_t k = 1; k < 128; ++k) face.addGlyphForKey(k);
        font = backEnd.createFont(face, 11);
    }
    BoxBackEnd backEnd;
    Face face{&backEnd, 0};
    Font* font;
};

struct Panel {
    explicit Panel(bool cached, bool labels = false) : labels(labels) {
        const DrawContextConfig config = DrawContextConfig::processDefaults();
        context = DrawContext::create(nullptr, &config);
        DrawContext::setCurrent(context);
        RendererCallbacks cb{};
        cb.user = &counts;
        cb.renderBatches = [](void* user, DrawContext& c) {
            Counts& n = *static_cast<Counts*>(user);
            ViewportFrame& f = c.frame();
            n.batches += f.batchCount;
            for (uint32_t i = 0; i < f.batchCount; ++i) {
                n.vertices += f.batches[i].vertexCount;
                n.indices += f.batches[i].indexCount;
            }
            for (uint32_t i = 0; i < f.pageCount; ++i) c.releasePageBlocks(i);
            c.releaseIndexBuffer(f.currentIndexBuffer);
        };
        context->setRendererCallbacks(cb);
        // Cached: the panel is a cacheable list placed by a root list, as
        // an SVG panel is.
        list.listHandle = context->allocateList(cached ? 3 : 2);
        root = list.listHandle;
        if (cached) {
            root = context->allocateList(0);
            context->encodeLayerRef(root, list.listHandle);
        }
        texture = context->createTexture(512, 512, 0, kTextureRGBA8, nullptr);
        int32_t x, y;
        region = context->atlas().allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y);
        record();
    }
    ~Panel() {
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }

    void record() {
        list.clear();
        bench::recordKnobPanel(list, imageRefForRegion(region), true, [&](int w) {
            if (labels) {
                GlyphRecord glyphs[8];
                for (int g = 0; g < 8; ++g) glyphs[g] = {float(g) * 8, uint16_t('A' + (w + g) % 26), 0};
                list.drawGlyphs(18, 104, font.font, glyphs, 8, 0xFFE0E0E0);
            }
        });
        list.drawImageNineSlice(imageRefForTexture(texture), 0, 440, 1200, 60, 8, 8, 8, 8, 0xFFFFFFFF, 0);
    }

    void frame() {
        context->beginViewportFrame(1200, 500, 1.0f);
        context->replayList(root);
        context->endViewportFrame();
        context->nextFrame();
    }

    bool labels;
    BoxFont font;
    DrawContext* context;
    DrawList list;
    Counts counts;
    uint16_t texture;
    uint16_t region;
    uint16_t root;
};

void BM_ReplayPanel(benchmark::State& state) {
    Panel panel(state.range(0) != 0, state.range(1) != 0);
    panel.frame(); // pools reach their steady size
    panel.counts = Counts{};
    uint64_t frames = 0;
    for (auto _ : state) {
        panel.frame();
        ++frames;
    }
    state.counters["batches_per_frame"] = double(panel.counts.batches) / double(frames);
    state.counters["vertices_per_frame"] = double(panel.counts.vertices) / double(frames);
    state.counters["indices_per_frame"] = double(panel.counts.indices) / double(frames);
    state.counters["rebuilds"] = panel.context->counter(kStatRebuilds);
}
BENCHMARK(BM_ReplayPanel)
    ->ArgNames({"cached", "labels"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
