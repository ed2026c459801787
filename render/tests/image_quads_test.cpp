#include <gtest/gtest.h>

#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

// Replays a list in one viewport frame and keeps the batches the renderer
// would draw, with their quads' positions and texture coordinates.
struct QuadFixture : test::ContextFixture {
    struct Batch {
        GpuBatch record;
        std::vector<MeshPoint> positions, uvs;
        std::vector<uint32_t> colors;
    };
    QuadFixture() {
        RendererCallbacks cb = context->callbacks();
        rendererUser = cb.user;
        forward = cb.renderBatches;
        cb.user = this;
        cb.createTexture = [](void* u, const TextureEntry& e, const void* px) {
            return static_cast<QuadFixture*>(u)->renderer.createTexture(e, px);
        };
        cb.deleteTexture = [](void* u, void* t) { static_cast<QuadFixture*>(u)->renderer.deleteTexture(t); };
        cb.updateTexture = [](void* u, const TextureEntry& e, int32_t x, int32_t y, int32_t w, int32_t h,
                              uint32_t s, const void* px) {
            return static_cast<QuadFixture*>(u)->renderer.updateTexture(e, x, y, w, h, s, px);
        };
        cb.queryLimits = nullptr;
        cb.detach = nullptr;
        cb.renderBatches = [](void* u, DrawContext& c) {
            QuadFixture& self = *static_cast<QuadFixture*>(u);
            ViewportFrame& f = c.frame();
            for (uint32_t i = 0; i < f.batchCount; ++i) {
                Batch b{f.batches[i], {}, {}, {}};
                const VertexPage& p = c.page(b.record.page);
                for (uint32_t v = 0; v < b.record.vertexCount; ++v) {
                    const uint32_t at = b.record.firstVertex + v;
                    b.positions.push_back({p.positions[2 * at], p.positions[2 * at + 1]});
                    b.uvs.push_back({p.texcoords[2 * at], p.texcoords[2 * at + 1]});
                    b.colors.push_back(p.colors[at]);
                }
                self.batches.push_back(b);
            }
            for (uint32_t i = 0; i < f.pageCount; ++i) c.releasePageBlocks(i);
            c.releaseIndexBuffer(f.currentIndexBuffer);
        };
        context->setRendererCallbacks(cb);
        list.listHandle = context->allocateList(0);
        int32_t x = 0, y = 0;
        icon = context->atlas().allocateRegion(16, 16, 1, 1, kAtlasGrowNone, x, y);
        texture = context->createTexture(64, 32, 0, kTextureRGBA8, nullptr);
    }
    std::vector<Batch> frame() {
        batches.clear();
        context->beginViewportFrame(400, 300, 1);
        context->replayList(list.listHandle);
        context->endViewportFrame();
        list.clear();
        return batches;
    }
    void* rendererUser = nullptr;
    void (*forward)(void*, DrawContext&) = nullptr;
    std::vector<Batch> batches;
    DrawList list;
    uint16_t icon = 0xFFFF;
    uint16_t texture = 0xFFFF;
};

TEST(ImageQuads, IconsMergeByTintAndTexturesByHandle) {
    QuadFixture f;
    ASSERT_NE(f.icon, 0xFFFF);
    f.list.drawImage(imageRefForRegion(f.icon), 0, 0, 16, 16, 0xFFFFFFFF, 0);
    f.list.drawImage(imageRefForRegion(f.icon), 20, 0, 16, 16, 0xFFFFFFFF, 0);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].record.vertexCount, 8u);
    EXPECT_EQ(b[0].record.texture, f.context->atlasPageTexture());

    f.list.drawImage(imageRefForRegion(f.icon), 0, 0, 16, 16, 0xFFFFFFFF, 0);
    f.list.drawImage(imageRefForRegion(f.icon), 20, 0, 16, 16, 0xFF0000FF, 0);
    b = f.frame();
    // Two flushes with their own colours; the batch record still extends,
    // the tint being per vertex.
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].colors.size(), 8u);
    EXPECT_EQ(b[0].colors[3], 0xFFFFFFFFu);
    EXPECT_EQ(b[0].colors[4], 0xFF0000FFu);

    // Texture images: same tint, another texture -> separate batches.
    const uint16_t other = f.context->createTexture(8, 8, 0, kTextureRGBA8, nullptr);
    f.list.drawImage(imageRefForTexture(f.texture), 0, 0, 10, 10, 0xFFFFFFFF, 0);
    f.list.drawImage(imageRefForTexture(f.texture), 10, 0, 10, 10, 0xFFFFFFFF, 0);
    f.list.drawImage(imageRefForTexture(other), 20, 0, 10, 10, 0xFFFFFFFF, 0);
    b = f.frame();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].record.texture, f.texture);
    EXPECT_EQ(b[0].record.vertexCount, 8u);
    EXPECT_EQ(b[1].record.texture, other);

    // Stale handles draw nothing.
    f.context->atlas().releaseRegion(f.icon);
    f.list.drawImage(imageRefForRegion(f.icon), 0, 0, 16, 16, 0xFFFFFFFF, 0);
    EXPECT_TRUE(f.frame().empty());
}

TEST(ImageQuads, AtlasImageAtItsOwnSizeIncludesThePadding) {
    QuadFixture f;
    const AtlasRegion& r = f.context->atlas().record(f.icon);
    const float iw = f.context->atlas().inverseWidth(), ih = f.context->atlas().inverseHeight();
    f.list.drawImage(imageRefForRegion(f.icon), 10, 20, 16, 16, 0xFFFFFFFF, 0);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FLOAT_EQ(b[0].positions[0].x, 9);
    EXPECT_FLOAT_EQ(b[0].positions[0].y, 19);
    EXPECT_FLOAT_EQ(b[0].positions[2].x, 27);
    EXPECT_FLOAT_EQ(b[0].positions[2].y, 37);
    EXPECT_FLOAT_EQ(b[0].uvs[0].x, (r.x - 1) * iw);
    EXPECT_FLOAT_EQ(b[0].uvs[2].x, (r.x + 17) * iw);
    EXPECT_FLOAT_EQ(b[0].uvs[0].y, (r.y - 1) * ih);

    // Larger than the region: exact target, no padding; mirrored
    // horizontally swaps s.
    f.list.drawImage(imageRefForRegion(f.icon), 0, 0, 32, 32, 0xFFFFFFFF, 1);
    b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FLOAT_EQ(b[0].positions[2].x, 32);
    EXPECT_FLOAT_EQ(b[0].uvs[0].x, (r.x + 16) * iw);
    EXPECT_FLOAT_EQ(b[0].uvs[1].x, r.x * iw);
}

TEST(ImageQuads, NineSlicePieceCounts) {
    struct Case {
        float w, h;
        bool frameOnly;
        uint32_t quads;
    } cases[] = {
        {40, 40, false, 9},                   // both edges and the centre
        {40, 40, true, 8},                    // frame only
        {8, 40, false, 6},                    // narrower than left + right: no top/bottom edges
        {40, 8, false, 6},  {8, 8, false, 4}, // corners only, cropped
    };
    for (const Case& c : cases) {
        for (bool atlas : {true, false}) {
            QuadFixture f;
            const ImageRef ref = atlas ? imageRefForRegion(f.icon) : imageRefForTexture(f.texture);
            if (c.frameOnly)
                f.list.drawImageNineSliceFrame(ref, 0, 0, c.w, c.h, 5, 5, 5, 5, 0xFFFFFFFF, 0);
            else
                f.list.drawImageNineSlice(ref, 0, 0, c.w, c.h, 5, 5, 5, 5, 0xFFFFFFFF, 0);
            auto b = f.frame();
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].record.vertexCount, 4 * c.quads) << c.w << "x" << c.h << " atlas " << atlas;
        }
    }
    // Corner pieces copy texels one to one; an inset larger than half the
    // target is cropped to half of it.
    QuadFixture f;
    f.list.drawImageNineSlice(imageRefForTexture(f.texture), 0, 0, 16, 40, 10, 4, 10, 4, 0xFFFFFFFF, 0);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].record.vertexCount, 4u * 6);
    EXPECT_FLOAT_EQ(b[0].positions[1].x, 8); // the first corner ends at W / 2
    EXPECT_FLOAT_EQ(b[0].uvs[1].x, 8.0f / 64);
}

TEST(ImageQuads, AlphaAndTransformApplyAtFlush) {
    QuadFixture f;
    f.list.translate(100, 50);
    f.list.multiplyAlpha(0.5f);
    f.list.drawImage(imageRefForTexture(f.texture), 0, 0, 10, 10, 0xFF204060, 0);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].colors[0], 0x7F204060u);
    EXPECT_FLOAT_EQ(b[0].positions[0].x, 100);
    EXPECT_FLOAT_EQ(b[0].positions[2].y, 60);
    f.list.multiplyAlpha(0.0f);
    f.list.drawImage(imageRefForTexture(f.texture), 0, 0, 10, 10, 0xFF204060, 0);
    EXPECT_TRUE(f.frame().empty());
}

} // namespace
} // namespace qv

#include "base/font_face.h"
#include "base/tests/font_fakes.h"

namespace qv {
namespace {

// A back end whose glyph k (1..9) is a (4 + k) x 6 RGBA bitmap, glyph 0 has
// no bitmap and glyph 9 is a colour glyph.
struct FakeBackEnd : test::FakeFontBackEnd {
    bool rasterizeGlyph(Font&, AsyncGlyphResult& r, FontGlyph& g, const FaceGlyph& record) override {
        ++rasterised;
        const uint16_t id = uint16_t(record.key);
        if (id == 0) return false;
        const uint32_t w = 4u + id, h = 6;
        pixels.assign(size_t(w) * h * 4, 0xFF);
        r = AsyncGlyphResult{};
        r.pixels = pixels.data();
        r.width = w;
        r.height = h;
        r.stride = w * 4 - (id == shortGlyph ? 1 : 0);
        r.format = kAtlasRGBA;
        r.colour = id == 9;
        g.bearingX = 1;
        g.bearingY = -6;
        return true;
    }

    std::vector<uint8_t> pixels;
    int rasterised = 0;
    uint16_t shortGlyph = 0xFFFF; // its rows are one byte short
};

// A face with the records 1..9 for glyph keys 1..9 and its fonts.
struct FakeFace {
    FakeFace() {
        for (uint32_t k = 1; k <= 9; ++k) face.addGlyphForKey(k);
    }
    Font* font(float size) { return backEnd.createFont(face, size); }
    FakeBackEnd backEnd;
    Face face{&backEnd, 0};
};

std::vector<GlyphRecord> run(std::initializer_list<uint16_t> glyphs) {
    std::vector<GlyphRecord> out;
    float pen = 0;
    for (uint16_t g : glyphs) out.push_back({pen, g, 0}), pen += 8;
    return out;
}

TEST(GlyphRuns, GlyphsArePlacedOnceAndDrawnAtTheirOffsets) {
    QuadFixture f;
    FakeFace fake;
    Font& font = *fake.font(12);
    const auto glyphs = run({1, 2, 0xFFFF, 0});
    f.list.drawGlyphs(10, 20, &font, glyphs.data(), uint32_t(glyphs.size()), 0xFF0000FF);
    auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].positions.size(), 8u) << "whitespace and empty positions draw nothing";
    EXPECT_EQ(b[0].record.texture, f.context->atlasPageTexture());
    EXPECT_FLOAT_EQ(b[0].positions[0].x, 11.0f);
    EXPECT_FLOAT_EQ(b[0].positions[0].y, 14.0f);
    EXPECT_FLOAT_EQ(b[0].positions[2].x, 16.0f) << "the padding is not drawn";
    EXPECT_FLOAT_EQ(b[0].positions[4].x, 19.0f);
    const FontGlyph& e = *font.glyph(1);
    ASSERT_TRUE(e.hasRegion());
    EXPECT_EQ(e.atlasGeneration, f.context->atlas().generation());
    EXPECT_EQ(e.pixelWidth(), 5);
    EXPECT_TRUE(e.rasterised());
    const AtlasRegion& r = f.context->atlas().record(e.region);
    EXPECT_FLOAT_EQ(b[0].uvs[0].x, r.x * f.context->atlas().inverseWidth());
    EXPECT_TRUE(font.glyph(0)->empty());
    EXPECT_EQ(fake.backEnd.rasterised, 3);

    f.list.drawGlyphs(10, 20, &font, glyphs.data(), uint32_t(glyphs.size()), 0xFF0000FF);
    b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].positions.size(), 8u);
    EXPECT_EQ(fake.backEnd.rasterised, 3)
        << "placed glyphs and glyphs without bitmaps are not rasterised again";
}

TEST(GlyphRuns, BitmapSmallerThanItsGlyphIsNotUploaded) {
    QuadFixture f;
    FakeFace fake;
    Font& font = *fake.font(12);
    fake.backEnd.shortGlyph = 4;
    const auto glyphs = run({4, 5});
    f.list.drawGlyphs(0, 0, &font, glyphs.data(), 2, 0xFF000000);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].positions.size(), 4u);
    EXPECT_TRUE(font.glyph(4)->empty());
    EXPECT_FALSE(font.glyph(4)->hasRegion());
}

TEST(GlyphRuns, ColourGlyphIsWhiteAndSplitsTheRun) {
    QuadFixture f;
    FakeFace fake;
    Font& font = *fake.font(12);
    const auto glyphs = run({1, 9, 2});
    f.list.drawGlyphs(0, 0, &font, glyphs.data(), 3, 0xFF0000FF);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].colors.size(), 12u);
    EXPECT_EQ(b[0].colors[0], 0xFF0000FFu);
    EXPECT_EQ(b[0].colors[4], 0xFFFFFFFFu);
    EXPECT_EQ(b[0].colors[8], 0xFF0000FFu);
}

TEST(GlyphRuns, PendingBakeDrawsFromTheNearestBakedSize) {
    QuadFixture f;
    FakeFace fake;
    Font* large = fake.font(24);
    Font* small = fake.font(12);
    const auto glyphs = run({3});
    f.list.drawGlyphs(0, 0, large, glyphs.data(), 1, 0xFF000000);
    f.frame();
    ASSERT_TRUE(large->glyph(3)->hasRegion());
    const int rasterisedBefore = fake.backEnd.rasterised;
    small->growGlyphs();
    small->glyph(3)->flags |= FontGlyph::kQueued; // a bake job runs
    f.list.drawGlyphs(100, 50, small, glyphs.data(), 1, 0xFF000000);
    const auto b = f.frame();
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].positions.size(), 4u);
    EXPECT_EQ(fake.backEnd.rasterised, rasterisedBefore) << "no second rasterisation while the bake runs";
    EXPECT_FLOAT_EQ(b[0].positions[0].x, 100.5f);
    EXPECT_FLOAT_EQ(b[0].positions[0].y, 47.0f);
    EXPECT_FLOAT_EQ(b[0].positions[1].x - b[0].positions[0].x, 3.5f) << "half the 24-pixel glyph's width";
}

TEST(GlyphRuns, FullAtlasThatCannotGrowSkipsOnlyUnplacedGlyphs) {
    QuadFixture f;
    FakeFace fake;
    Font& font = *fake.font(12);
    const auto placed = run({1, 2});
    f.list.drawGlyphs(0, 0, &font, placed.data(), 2, 0xFF000000);
    f.frame();
    TextureAtlas& atlas = f.context->atlas();
    atlas.setMaxSide(atlas.width());
    int32_t x = 0, y = 0;
    while (atlas.allocateRegion(24, 24, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    while (atlas.allocateRegion(4, 4, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    const uint16_t generation = atlas.generation();
    const auto glyphs = run({1, 2, 3, 4, 5, 6, 7, 8});
    f.list.drawGlyphs(0, 0, &font, glyphs.data(), uint32_t(glyphs.size()), 0xFF000000);
    const auto b = f.frame();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0].positions.size(), 8u) << "the placed glyphs were drawn before the atlas was reorganised";
    EXPECT_LE(uint16_t(atlas.generation() - generation), 3) << "at most three reorganisations per frame";
    for (uint16_t g = 3; g <= 8; ++g) EXPECT_FALSE(font.glyph(g)->empty()) << "tried again next frame";
}

TEST(GlyphRuns, FullGrowableAtlasGrowsInMidFrameWithANewPageTexture) {
    QuadFixture f;
    FakeFace fake;
    Font& font = *fake.font(12);
    TextureAtlas& atlas = f.context->atlas();
    const int32_t side = atlas.width();
    int32_t x = 0, y = 0;
    while (atlas.allocateRegion(24, 24, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    while (atlas.allocateRegion(4, 4, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    const auto glyphs = run({1, 2});
    f.list.drawGlyphs(0, 0, &font, glyphs.data(), 2, 0xFF000000);
    const auto b = f.frame();
    EXPECT_GT(atlas.width() * atlas.height(), side * side);
    uint16_t tw = 0, th = 0;
    ASSERT_TRUE(f.context->getTextureSize(f.context->atlasPageTexture(), tw, th));
    EXPECT_EQ(tw, atlas.width());
    EXPECT_EQ(th, atlas.height());
    size_t vertices = 0;
    for (const auto& batch : b) vertices += batch.positions.size();
    EXPECT_EQ(vertices, 8u);
}

} // namespace
} // namespace qv
