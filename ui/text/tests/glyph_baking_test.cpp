#include "ui/text/fonts/glyph_baking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "base/font_registry.h"
#include "base/run_loop.h"
#include "base/tests/font_fakes.h"
#include "render/draw_context.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

// Holds jobs back until released, so a test can act while they run.
struct Gate {
    void open() {
        std::lock_guard<std::mutex> lock(m);
        opened = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return opened; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool opened = false;
};

// A back end that offers bake jobs for glyph ids in `baked`; a job's bitmap
// is `jobWidth` x 4 coverage pixels (0 width: no pixels).
struct JobBackEnd : test::FakeFontBackEnd {
    bool rasterizeGlyph(Font&, AsyncGlyphResult&, FontGlyph&, const FaceGlyph&) override {
        ++rasterised;
        return false;
    }
    bool createAsyncGlyphJob(AsyncGlyphJob& job, Font&, const FaceGlyph& record) override {
        if (!baked.count(record.key)) return false;
        ++jobsMade;
        const uint32_t width = jobWidth;
        Gate* g = gate;
        std::atomic<int>* ran = &jobsRun;
        job = [width, g, ran]() {
            if (g) g->wait();
            ++*ran;
            AsyncGlyphResult r;
            if (width == 0) return r;
            r.pixels = static_cast<uint8_t*>(std::malloc(width * 4));
            std::memset(r.pixels, 0xFF, width * 4);
            r.width = width, r.height = 4, r.stride = width, r.colour = 1;
            r.bearingX = 2, r.bearingY = -4;
            return r;
        };
        return true;
    }
    uint32_t mapCodePoint(uint32_t& key, Face&, uint32_t cp) override { return key = cp < 128 ? cp : 0; }

    std::set<uint32_t> baked;
    uint32_t jobWidth = 6;
    Gate* gate = nullptr;
    int jobsMade = 0, rasterised = 0;
    std::atomic<int> jobsRun{0};
};

class GlyphBaking : public ::testing::Test {
protected:
    void SetUp() override {
        async::markUIThread();
        installTextLibrary();
        setGlyphBakePool(&pool);
        context = DrawContext::create(nullptr, nullptr);
        ASSERT_NE(context, nullptr);
        DrawContext::setCurrent(context);
        backEnd.baked = {'E', 'F'};
    }
    void TearDown() override {
        pool.shutdown(); // runs what is queued
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
        setGlyphBakePool(nullptr);
        DrawContext::setCurrent(nullptr);
        if (context) context->destroy();
    }
    // Lets every queued job finish (the pool is joined) and takes their
    // completions on this, the UI thread.
    void settle() {
        pool.shutdown();
        while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
    }
    GlyphHandle record(uint32_t cp) { return face.glyphForCodePoint(cp); }

    async::ThreadPool pool{2};
    DrawContext* context = nullptr;
    JobBackEnd backEnd;
    Face face{&backEnd, 0};
};

TEST_F(GlyphBaking, OneJobPerGlyphAndItsBitmapLandsInTheAtlas) {
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle e = record('E');
    font->growGlyphs();
    const uint16_t generation = context->atlas().generation();
    EXPECT_TRUE(font->bakeGlyphAsync(e, generation));
    EXPECT_TRUE(font->bakeGlyphAsync(e, generation)) << "queued already";
    EXPECT_EQ(backEnd.jobsMade, 1);
    EXPECT_EQ(pendingBakeCount(font), 1u);
    settle();
    const FontGlyph& g = font->glyphs()[e];
    EXPECT_TRUE(g.rasterised());
    EXPECT_FALSE(g.queued());
    EXPECT_TRUE(g.colour());
    EXPECT_EQ(g.pixelWidth(), 6);
    EXPECT_EQ(g.pixelHeight(), 4);
    EXPECT_EQ(g.bearingX, 2);
    EXPECT_EQ(g.atlasGeneration, generation);
    ASSERT_TRUE(g.hasRegion());
    EXPECT_TRUE(context->atlas().isLive(g.region));
    EXPECT_EQ(pendingBakeCount(), 0u);
    EXPECT_FALSE(font->bakeGlyphAsync(e, generation)) << "rasterised in this generation";

    // A glyph the back end offers no job for is rasterised by the caller.
    const GlyphHandle a = record('A');
    font->growGlyphs();
    EXPECT_FALSE(font->bakeGlyphAsync(a, generation));
}

TEST_F(GlyphBaking, WhitespaceNeverBakesAndRasterisesEmpty) {
    backEnd.baked.insert(' ');
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle space = record(' ');
    font->growGlyphs();
    EXPECT_FALSE(font->bakeGlyphAsync(space, 1));
    EXPECT_EQ(backEnd.jobsMade, 0);
    AsyncGlyphResult r;
    FontGlyph& g = font->glyphs()[space];
    EXPECT_TRUE(font->rasterizeGlyph(r, g, *face.glyph(space)));
    EXPECT_EQ(r.pixels, nullptr);
    EXPECT_TRUE(g.rasterised());
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(backEnd.rasterised, 0) << "the back end is not asked";
    EXPECT_FALSE(font->bakeGlyphAsync(space, 1)) << "empty glyphs are not baked";
}

TEST_F(GlyphBaking, JobWithoutPixelsMarksTheGlyphEmpty) {
    backEnd.jobWidth = 0;
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle e = record('E');
    font->growGlyphs();
    ASSERT_TRUE(font->bakeGlyphAsync(e, 1));
    settle();
    EXPECT_TRUE(font->glyphs()[e].empty());
    EXPECT_TRUE(font->glyphs()[e].rasterised());
}

TEST_F(GlyphBaking, FontDestroyedWhileItsJobRunsFreesThePixels) {
    Gate gate;
    backEnd.gate = &gate;
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle e = record('E');
    font->growGlyphs();
    ASSERT_TRUE(font->bakeGlyphAsync(e, 1));
    delete font;
    face.fonts()[0].font = nullptr;
    EXPECT_EQ(pendingBakeCount(), 0u);
    gate.open();
    settle(); // the completion frees the pixels (LeakSanitizer would tell)
    EXPECT_EQ(backEnd.jobsRun.load(), 1);
}

TEST_F(GlyphBaking, NewFontAtAFreedFontsAddressKeepsItsOwnResult) {
    Gate gate;
    backEnd.gate = &gate;
    const GlyphHandle e = record('E');
    alignas(Font) unsigned char storage[sizeof(Font)];
    Font* old = new (storage) Font(&face, 12);
    old->growGlyphs();
    backEnd.jobWidth = 5;
    ASSERT_TRUE(old->bakeGlyphAsync(e, 1));
    old->~Font();
    Font* reused = new (storage) Font(&face, 12);
    ASSERT_EQ(static_cast<void*>(reused), static_cast<void*>(storage));
    reused->growGlyphs();
    backEnd.jobWidth = 9;
    ASSERT_TRUE(reused->bakeGlyphAsync(e, 1));
    gate.open();
    settle();
    EXPECT_EQ(reused->glyphs()[e].pixelWidth(), 9) << "the old job's bitmap is not taken";
    EXPECT_FALSE(reused->glyphs()[e].queued());
    EXPECT_EQ(pendingBakeCount(), 0u);
    reused->~Font();
}

TEST_F(GlyphBaking, ReplacedFaceRecordDropsTheResult) {
    Gate gate;
    backEnd.gate = &gate;
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle e = record('E');
    font->growGlyphs();
    ASSERT_TRUE(font->bakeGlyphAsync(e, 1));
    face.glyph(e)->codePoint = 'Q';
    gate.open();
    settle();
    EXPECT_FALSE(font->glyphs()[e].rasterised());
    EXPECT_FALSE(font->glyphs()[e].hasRegion());
    EXPECT_EQ(pendingBakeCount(), 0u);
}

TEST_F(GlyphBaking, ShutDownPoolMakesGlyphsRasteriseOnTheSpot) {
    pool.shutdown();
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle e = record('E');
    font->growGlyphs();
    EXPECT_FALSE(font->bakeGlyphAsync(e, 1));
    EXPECT_FALSE(font->glyphs()[e].queued());
    EXPECT_EQ(pendingBakeCount(), 0u);
}

TEST_F(GlyphBaking, DroppingAtlasGlyphsReleasesOnlyTheCurrentGeneration) {
    Font* font = backEnd.createFont(face, 12);
    const GlyphHandle a = record('A'), b = record('B');
    font->growGlyphs();
    TextureAtlas& atlas = context->atlas();
    int32_t x = 0, y = 0;
    const uint16_t ra = atlas.allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    const uint16_t rb = atlas.allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    FontGlyph& ga = font->glyphs()[a];
    FontGlyph& gb = font->glyphs()[b];
    ga.region = ra, ga.atlasGeneration = atlas.generation(), ga.height = FontGlyph::kRasterised | 4;
    gb.region = rb, gb.atlasGeneration = uint16_t(atlas.generation() - 1),
    gb.height = FontGlyph::kRasterised | 4;
    font->dropAtlasGlyphs();
    EXPECT_FALSE(atlas.isLive(ra));
    EXPECT_TRUE(atlas.isLive(rb)) << "a region of an older generation is not this font's to free";
    EXPECT_FALSE(ga.hasRegion());
    EXPECT_FALSE(gb.hasRegion());
    EXPECT_FALSE(ga.rasterised());
    atlas.releaseRegion(rb);
}

// A font idle for more than 239 frames is deleted with its regions released.
struct RegistryBackEnd : JobBackEnd {
    Face* createFaceFromFile(jx::StringView, int32_t, uint32_t key) override { return new Face(this, key); }
};

TEST_F(GlyphBaking, IdleFontIsDeletedWithItsRegions) {
    FontRegistry registry;
    registry.addRenderer(new RegistryBackEnd());
    registry.addFont("Panel", 5u | (1u << 5) | (5u << 7), "/fonts/panel.ttf", 0);
    jx::FontDescription d;
    d.familyId = registry.familyIdOf("Panel");
    d.setSize(12);
    Font* font = registry.getFont(d, FontRegistry::kCreate);
    ASSERT_NE(font, nullptr);
    const GlyphHandle a = font->face()->glyphForCodePoint('A');
    font->growGlyphs();
    int32_t x = 0, y = 0;
    FontGlyph& g = font->glyphs()[a];
    g.region = context->atlas().allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    g.atlasGeneration = context->atlas().generation();
    const uint16_t region = g.region;
    font->release();
    registry.updateGlyphCaches(1);
    EXPECT_FALSE(registry.updateGlyphCaches(240));
    EXPECT_TRUE(context->atlas().isLive(region));
    EXPECT_TRUE(registry.updateGlyphCaches(241));
    EXPECT_FALSE(context->atlas().isLive(region));
}

} // namespace
} // namespace qv
