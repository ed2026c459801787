// Records the commands of an instrument panel into one draw list and
// re-records it every iteration, as a viewport does each frame: knob and
// switch widgets (rounded plates, arcs, strokes, gradients), text labels
// (glyph runs), sprite images from the atlas and textures, and a scope
// trace as a column strip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/font_face.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/knob_panel.h"

namespace {

using namespace qv;

struct Panel {
    Panel() {
        const DrawContextConfig config = DrawContextConfig::processDefaults();
        context = DrawContext::create(nullptr, &config);
        DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(2);
        texture = context->createTexture(512, 512, 166, kTextureRGBA8, nullptr);
        int32_t x, y;
        region = context->atlas().allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y);
        for (int i = 0; i < 12; ++i) glyphs.push_back({float(i) * 7.0f, uint16_t(36 + i), 0});
        for (int i = 0; i < 256; ++i)
            trace.push_back(std::sin(float(i) * 0.1f) * 20.0f), trace.push_back(40.0f);
    }
    ~Panel() {
        list.clear();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }

    // One frame of the panel; returns the number of commands appended.
    void record() {
        list.clear();
        bench::recordKnobPanel(list, imageRefForRegion(region), false, [&](int) {
            list.drawGlyphs(12, 96, &font, glyphs.data(), uint32_t(glyphs.size()), 0xFFE0E0E0);
        });
        list.drawImageNineSlice(imageRefForTexture(texture), 0, 440, 1200, 60, 8, 8, 8, 8, 0xFFFFFFFF, 0);
        list.fillColumnStrip(trace.data(), uint32_t(trace.size() / 2), 10, 4, 0xFF00FF00, 0x4000FF00, 1);
    }

    DrawContext* context;
    DrawList list;
    Font font{nullptr, 12};
    uint16_t texture;
    uint16_t region;
    std::vector<GlyphRecord> glyphs;
    std::vector<float> trace;
};

uint32_t countCommands(DrawContext& c, uint16_t list) {
    const DrawListRecord* r = c.listRecord(list);
    CommandReader reader(*r);
    uint32_t op, size, n = 0;
    const uint8_t* payload;
    while (reader.next(op, payload, size)) ++n;
    return n;
}

void BM_RecordPanel(benchmark::State& state) {
    Panel panel;
    panel.record();
    const uint32_t commands = countCommands(*panel.context, panel.list.listHandle);
    const uint32_t bytes = panel.context->listRecord(panel.list.listHandle)->commandUsed;
    for (auto _ : state) {
        panel.record();
        benchmark::ClobberMemory();
    }
    state.counters["commands_per_second"] =
        benchmark::Counter(double(commands) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["commands_per_frame"] = commands;
    state.counters["bytes_per_command"] = double(bytes) / double(commands);
    state.counters["glyph_bytes"] = panel.context->listRecord(panel.list.listHandle)->glyphUsed;
}
BENCHMARK(BM_RecordPanel);

// Glyph churn in the atlas: a frame's worth of glyph bitmaps placed and
// uploaded with their borders, beside persistent images, then the
// per-frame compaction that evicts them.
void BM_AtlasGlyphFrame(benchmark::State& state) {
    TextureAtlas atlas(512, 512, 256, true);
    int32_t x, y;
    for (int i = 0; i < 16; ++i) atlas.allocateRegion(32, 32, 1, 1, kAtlasGrowNone, x, y);
    std::vector<uint8_t> coverage(12 * 16, 0x7F);
    const int glyphs = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < glyphs; ++i) {
            const uint16_t h = atlas.allocateRegion(12, 16, 1, 2, kAtlasCompact, x, y);
            atlas.uploadRegion(h, 12, coverage.data(), kAtlasCoverage, false);
        }
        atlas.repack();
        atlas.clearDirty();
    }
    state.counters["glyphs_per_second"] =
        benchmark::Counter(double(glyphs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AtlasGlyphFrame)->Arg(200)->Arg(800);

} // namespace

BENCHMARK_MAIN();
