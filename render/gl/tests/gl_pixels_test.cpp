// Frames read back and compared with pixels worked out from the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/bitmap_fragments.h"
#include "render/gl/tests/gl_fixture.h"

namespace qv {
namespace {

using test::GLTest;
using test::near;

float smoothUnit(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Coverage of a rounded rectangle clip at a pixel centre.
float roundedCoverage(float px, float py, float cx, float cy, float hw, float hh, float r) {
    const float kx = std::fabs(px - cx) - (hw - r), ky = std::fabs(py - cy) - (hh - r);
    const float outside = std::hypot(std::max(kx, 0.0f), std::max(ky, 0.0f));
    const float d = std::min(std::max(kx, ky), 0.0f) + outside - r;
    return 1 - smoothUnit(d + 0.5f);
}

EffectLayerParams layer(float x, float y, float w, float h, float opacity, float blur, uint64_t key,
                        uint8_t flags) {
    EffectLayerParams p{};
    const float f[10] = {x, y, w, h, 0, 0, 0, 0, opacity, blur};
    std::memcpy(p.parameters, f, sizeof f);
    std::memcpy(p.parameters + 40, &key, 8);
    p.flag0 = flags;
    return p;
}

TEST_F(GLTest, RoundedClipsCoverTheirShapeWithASmoothEdge) {
    viewport.clearColor = 0xFF000000;
    // Radius 0 with an edge through pixel centres: a rectangle whose edge
    // pixels are half covered.
    list().pushClipRoundedRect(4.5f, 4.5f, 10, 10, 0, 0, 0, 0);
    list().fillRect(0, 0, 30, 30, 0xFFFFFFFF);
    list().popClipRoundedRect();
    // Radius 8.
    list().pushClipRoundedRect(24, 8, 32, 32, 8, 8, 8, 8);
    list().fillRect(20, 0, 44, 48, 0xFFFFFFFF);
    list().popClipRoundedRect();
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(8, 8), {255, 255, 255, 255}));
    EXPECT_TRUE(near(at(4, 8), {128, 128, 128, 255}, 3)) << "left edge through the pixel centre";
    EXPECT_TRUE(near(at(14, 8), {128, 128, 128, 255}, 3)) << "right edge through the pixel centre";
    EXPECT_TRUE(near(at(3, 8), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(8, 16), {0, 0, 0, 255}));
    for (const auto& [x, y] :
         {std::pair{24, 8}, {25, 9}, {26, 10}, {27, 11}, {30, 8}, {40, 24}, {55, 39}, {24, 24}}) {
        const int want = int(std::lround(255 * roundedCoverage(x + 0.5f, y + 0.5f, 40, 24, 16, 16, 8)));
        EXPECT_TRUE(near(at(x, y), {want, want, want, 255}, 3)) << "pixel " << x << ", " << y;
    }
}

// A clip of square corners on whole pixels covers each pixel wholly or not
// at all: the scissor is cut to it instead of drawing through the clipping
// program, with the same pixels. Any other clip keeps the program.
TEST_F(GLTest, ASquareClipOnWholePixelsIsTheScissor) {
    struct Case {
        float x, y, w, h, radius, outer;
        bool scissored;
        const char* what;
    } const cases[] = {
        {4, 6, 20, 16, 0, 64, true, "on whole pixels"},
        {4, 6, 20, 16, 0, 12, true, "cut by an outer clip"},
        {4.5f, 6, 20, 16, 0, 64, false, "an edge through pixel centres"},
        {4, 6, 20, 16, 4, 64, false, "round corners"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewport.clearColor = 0xFF000000;
        list().clear();
        list().save();
        list().clipRect(0, 0, c.outer, c.outer);
        list().pushClipRoundedRect(c.x, c.y, c.w, c.h, c.radius, c.radius, c.radius, c.radius);
        list().fillRect(0, 0, 40, 40, 0xFFFFFFFF);
        list().popClipRoundedRect();
        list().restore();
        renderer.resetCounters();
        ASSERT_TRUE(capture());
        EXPECT_EQ(renderer.counters().scissoredClips, c.scissored ? 1u : 0u);
        if (!c.scissored) {
            EXPECT_TRUE(near(at(10, 10), {255, 255, 255, 255}, 0));
            continue;
        }
        const int right = int(std::min(c.x + c.w, c.outer)), bottom = int(std::min(c.y + c.h, c.outer));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool inside = x >= 4 && x < right && y >= 6 && y < bottom;
                const int v = inside ? 255 : 0;
                ASSERT_TRUE(near(at(x, y), {v, v, v, 255}, 0)) << x << ", " << y;
            }
    }
}

TEST_F(GLTest, AClipShapeKeepsWhatItCoversAndCutsTheRest) {
    setSize(64, 64);
    viewport.clearColor = 0xFF000000;
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        list().clear();
        list().beginClipShape(0);
        list().beginPath();
        list().circle(20, 20, 12);
        list().fillColor(0xFFFFFFFF, 0);
        list().applyClipShape();
        list().fillRect(0, 0, 64, 64, 0xFF00FF00);
        list().endClipShape();
        // Drawn after the clip ended: whole again.
        list().fillRect(48, 48, 8, 8, 0xFF0000FF);
        ASSERT_TRUE(capture());
        EXPECT_TRUE(near(at(20, 20), {0, 255, 0, 255})) << "inside the circle";
        EXPECT_TRUE(near(at(12, 20), {0, 255, 0, 255}));
        EXPECT_TRUE(near(at(20, 20 - 8), {0, 255, 0, 255}));
        EXPECT_TRUE(near(at(4, 4), {0, 0, 0, 255})) << "outside the circle, inside its box";
        EXPECT_TRUE(near(at(40, 20), {0, 0, 0, 255})) << "right of the circle";
        EXPECT_TRUE(near(at(30, 50), {0, 0, 0, 255})) << "below it";
        EXPECT_TRUE(near(at(52, 52), {255, 0, 0, 255})) << "after the clip";
        EXPECT_TRUE(near(at(45, 52), {0, 0, 0, 255}));
    }
}

// A clip shape inside another draws only where both cover; when it ends the
// outer one clips again, and a second inner one (another branch of the
// stencil plane) or one that covers nothing clips within the outer as well.
TEST_F(GLTest, AClipShapeInsideAnotherKeepsOnlyWhatBothCover) {
    setSize(64, 64);
    viewport.clearColor = 0xFF000000;
    auto clipTo = [&](float x, float y, float w, float h) { test::clipToRect(list(), x, y, w, h); };
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        list().clear();
        clipTo(8, 8, 32, 32); // outer: 8 .. 40
        list().fillRect(0, 0, 64, 64, 0xFF0000FF);
        clipTo(24, 24, 32, 32); // inner: 24 .. 56
        list().fillRect(0, 0, 64, 64, 0xFF00FF00);
        list().endClipShape();
        list().fillRect(0, 0, 20, 64, 0xFFFF0000); // the outer clips again
        clipTo(0, 0, 16, 16);                      // a second inner one: 0 .. 16
        list().fillRect(0, 0, 64, 64, 0xFF00FFFF);
        list().endClipShape();
        clipTo(0, 0, 0, 0); // an inner one that covers nothing
        list().fillRect(0, 0, 64, 64, 0xFFFF00FF);
        list().endClipShape();
        list().endClipShape();
        list().fillRect(58, 0, 6, 6, 0xFFFFFFFF); // after both: whole
        ASSERT_TRUE(capture());
        const test::PixelProbe probes[] = {
            {30, 30, {0, 255, 0, 255}, "inside both"},
            {38, 26, {0, 255, 0, 255}, "inside both, near the outer's edge"},
            {30, 12, {255, 0, 0, 255}, "inside only the outer"},
            {50, 50, {0, 0, 0, 255}, "inside only the inner"},
            {44, 30, {0, 0, 0, 255}, "inside only the inner, beside the outer"},
            {4, 4, {0, 0, 0, 255}, "outside both"},
            {12, 30, {0, 0, 255, 255}, "inside the outer after the inner ended"},
            {4, 30, {0, 0, 0, 255}, "outside the outer after the inner ended"},
            {12, 12, {255, 255, 0, 255}, "inside the outer and the second inner"},
            {4, 12, {0, 0, 0, 255}, "inside only the second inner"},
        };
        for (const auto& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour)) << p.what;
        for (int y = 0; y < 64; y += 2)
            for (int x = 0; x < 64; x += 2)
                ASSERT_FALSE(near(at(x, y), {255, 0, 255, 255}))
                    << "an empty clip shows nothing: " << x << ", " << y;
        EXPECT_TRUE(near(at(60, 2), {255, 255, 255, 255})) << "after both ended";
    }
}

TEST_F(GLTest, AntiAliasedStrokeFadesOverItsFringe) {
    viewport.clearColor = 0xFF000000;
    // A 2-pixel line centred on the pixel centres of row 20: its edges run
    // through the centres of rows 19 and 21, which the fringe half covers.
    list().beginPath();
    list().moveTo(8, 20.5f);
    list().lineTo(56, 20.5f);
    list().strokeColor(0xFFFFFFFF, 2, StrokeFlags::kAntiAlias);
    ASSERT_TRUE(capture());
    EXPECT_GE(at(30, 20).r, 250);
    EXPECT_NEAR(at(30, 19).r, 128, 40);
    EXPECT_NEAR(at(30, 21).r, 128, 40);
    EXPECT_NEAR(at(30, 19).r, at(30, 21).r, 2) << "symmetric about the line";
    EXPECT_LE(at(30, 17).r, 2);
    EXPECT_LE(at(30, 23).r, 2);
    // Without anti-aliasing the same line has hard edges.
    list().clear();
    list().beginPath();
    list().moveTo(8, 20);
    list().lineTo(56, 20);
    list().strokeColor(0xFFFFFFFF, 2, 0);
    ASSERT_TRUE(capture());
    EXPECT_GE(at(30, 19).r, 250);
    EXPECT_GE(at(30, 20).r, 250);
    EXPECT_LE(at(30, 18).r + at(30, 21).r, 2);
}

TEST_F(GLTest, GradientDashAndShadowPrograms) {
    viewport.clearColor = 0xFF000000;
    // A horizontal gradient from black to white over the first 32 columns.
    list().beginPath();
    list().rect(0, 0, 32, 8);
    list().fillPaint(list().linearGradient(0, 0, 32, 0, 0xFF000000, 0xFFFFFFFF), 0);
    // A dashed line: period 8, half on.
    list().beginPath();
    list().moveTo(0, 20.5f);
    list().lineTo(64, 20.5f);
    list().strokeColorDashed(0xFFFFFFFF, 3, 0, 8, 0.5f, 0);
    // A blurred shadow box.
    list().drawBoxShadow(40, 28, 16, 16, 0, 2, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(capture());
    for (int x = 1; x < 32; ++x) EXPECT_GE(at(x, 4).r, at(x - 1, 4).r) << "gradient rises at " << x;
    EXPECT_LE(at(0, 4).r, 16);
    EXPECT_GE(at(31, 4).r, 239);
    EXPECT_NEAR(at(16, 4).r, 128, 16);
    EXPECT_TRUE(near(at(40, 4), {0, 0, 0, 255})) << "the gradient's fill stops at its rectangle";
    // Dashes: on for the first half of each period, off for the second.
    int on = 0, off = 0;
    for (int period = 1; period < 7; ++period) {
        on += at(period * 8 + 2, 20).r >= 200 ? 1 : 0;
        off += at(period * 8 + 6, 20).r <= 40 ? 1 : 0;
    }
    EXPECT_EQ(on, 6);
    EXPECT_EQ(off, 6);
    // Shadow: full inside, nothing far out, half at the edges, alike on
    // both sides. Paint coordinates are taken half a pixel on from the
    // pixel centre, so the edges x = 40 and x = 56 fall on columns 39 and
    // 55 and the profile mirrors about column 47.
    EXPECT_GE(at(47, 36).r, 250);
    EXPECT_LE(at(30, 36).r, 1);
    EXPECT_NEAR(at(39, 36).r, 128, 2);
    EXPECT_NEAR(at(55, 36).r, 128, 2);
    for (int k = 1; k < 16; ++k) {
        EXPECT_NEAR(at(47 - k, 36).r, at(47 + k, 36).r, 1) << k;
        EXPECT_LE(at(47 - k, 36).r, at(48 - k, 36).r) << k;
    }
}

TEST_F(GLTest, OneChannelGlyphQuadTakesTheTintTimesCoverage) {
    viewport.clearColor = 0xFF000000;
    const uint8_t coverage[16] = {0, 64, 128, 255, 255, 128, 64, 0, 0, 0, 255, 255, 32, 32, 32, 32};
    const uint16_t glyph = context->createTexture(4, 4, 1 | 0x50, kTextureA8, coverage); // nearest, clamped
    ASSERT_NE(glyph, 0xFFFF);
    const float dst[4] = {8, 8, 8, 8}, src[4] = {0, 0, 4, 4};
    list().drawImageRectTinted(dst, src, glyph, 0xFF00FF00); // green tint
    ASSERT_TRUE(capture());
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            const int want = coverage[ty * 4 + tx];
            EXPECT_TRUE(near(at(8 + 2 * tx, 8 + 2 * ty), {0, want, 0, 255}, 3)) << tx << ", " << ty;
        }
    context->releaseTexture(glyph);
}

// Four mode-6 BC7 blocks of one colour (an 8 x 8 texture): endpoints
// (100, 50, 25, 127) with p-bit 1, every index 0: texels (201, 101, 51, 255).
std::vector<uint8_t> oneColourBlocks() {
    uint8_t block[16] = {};
    auto put = [&](uint32_t at, uint32_t bits, uint32_t value) {
        for (uint32_t i = 0; i < bits; ++i)
            if (value >> i & 1) block[(at + i) / 8] |= uint8_t(1u << ((at + i) % 8));
    };
    put(0, 7, 0x40);
    put(7, 7, 100);
    put(21, 7, 50);
    put(35, 7, 25);
    put(49, 7, 127);
    put(63, 1, 1);
    std::vector<uint8_t> blocks(64);
    for (int i = 0; i < 4; ++i) std::memcpy(blocks.data() + 16 * i, block, 16);
    return blocks;
}

TEST_F(GLTest, BlockCompressedTextureDecodesToItsColour) {
    viewport.clearColor = 0xFF000000;
    const std::vector<uint8_t> blocks = oneColourBlocks();
    const uint16_t texture = context->createTexture(8, 8, 0x51, kTextureBC7, blocks.data());
    ASSERT_NE(texture, 0xFFFF);
    const float dst[4] = {10, 10, 8, 8}, src[4] = {0, 0, 8, 8};
    list().drawImageRect(dst, src, texture);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(12, 12), {201, 101, 51, 255}, 1));
    EXPECT_TRUE(near(at(17, 17), {201, 101, 51, 255}, 1));
    EXPECT_TRUE(near(at(20, 12), {0, 0, 0, 255}));
    context->releaseTexture(texture);
}

// Image textures carry reduced levels: one white column in four, drawn at
// a quarter of its size, averages to an even grey instead of picking
// whole columns (white or black) as a single level would.
TEST_F(GLTest, AnImageTextureDrawnSmallerAveragesItsTexels) {
    viewport.clearColor = 0xFF000000;
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 4) {
            uint8_t* p = &pixels[(size_t(y) * 64 + size_t(x)) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    for (uint8_t* p = pixels.data(); p < pixels.data() + pixels.size(); p += 4) p[3] = 255;
    const uint16_t texture = context->createTexture(64, 64, kImageTextureFlags, kTextureRGBA8, pixels.data());
    ASSERT_NE(texture, 0xFFFF);
    const float dst[4] = {8, 8, 16, 16}, src[4] = {0, 0, 64, 64};
    list().drawImageRect(dst, src, texture);
    ASSERT_TRUE(capture());
    for (int x = 9; x < 23; ++x) EXPECT_NEAR(at(x, 16).r, 64, 12) << "column " << x;
    context->releaseTexture(texture);
}

// An image texture with reduced levels drawn at its own size shows every
// texel as it is: the levels are only sampled when it is drawn smaller.
TEST_F(GLTest, AnImageTextureAtItsOwnSizeShowsEveryTexel) {
    viewport.clearColor = 0xFF000000;
    const int32_t w = 37, h = 21;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    uint32_t seed = 5;
    for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = i % 4 == 3 ? 255 : uint8_t(seed >> 24);
    }
    const uint16_t texture = context->createTexture(w, h, kImageTextureFlags, kTextureRGBA8, pixels.data());
    ASSERT_NE(texture, 0xFFFF);
    const float dst[4] = {5, 3, float(w), float(h)}, src[4] = {0, 0, float(w), float(h)};
    list().drawImageRect(dst, src, texture);
    ASSERT_TRUE(capture());
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            if (!near(at(5 + x, 3 + y), {p[0], p[1], p[2], 255}, 1)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    context->releaseTexture(texture);
}

// An update of an image texture reaches its reduced levels: a whole new
// image brings its own, a part has them made again; drawn at a quarter of
// its size the texture shows the new texels.
TEST_F(GLTest, AnUpdatedImageTextureDrawnSmallerShowsTheUpdate) {
    viewport.clearColor = 0xFF000000;
    struct Case {
        int32_t x, y, w, h;
        const char* what;
    };
    for (const Case& c : {Case{0, 0, 32, 32, "whole"}, Case{0, 0, 32, 16, "the top half"}}) {
        std::vector<uint8_t> red(32 * 32 * 4), green(32 * 32 * 4);
        for (size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255, red[i + 3] = 255;
            green[i + 1] = 255, green[i + 3] = 255;
        }
        const uint16_t texture =
            context->createTexture(32, 32, kImageTextureFlags, kTextureRGBA8, red.data());
        ASSERT_NE(texture, 0xFFFF);
        ASSERT_TRUE(context->updateTexture(texture, c.x, c.y, c.w, c.h, green.data())) << c.what;
        const float dst[4] = {8, 8, 8, 8}, src[4] = {0, 0, 32, 32};
        list().drawImageRect(dst, src, texture);
        ASSERT_TRUE(capture());
        EXPECT_TRUE(near(at(9, 9), {0, 255, 0, 255}, 8)) << c.what;
        if (c.h < 32) {
            EXPECT_TRUE(near(at(9, 14), {255, 0, 0, 255}, 8)) << c.what;
        }
        context->releaseTexture(texture);
    }
}

// Every texel of a decoded block is the block's first four bytes.
bool decodeBlockColours(const void* blocks, int32_t w, int32_t h, uint8_t* out) {
    const auto* src = static_cast<const uint8_t*>(blocks);
    for (int32_t by = 0; by < h / 4; ++by)
        for (int32_t bx = 0; bx < w / 4; ++bx, src += 16)
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x)
                    std::memcpy(out + (size_t(by * 4 + y) * size_t(w) + size_t(bx * 4 + x)) * 4, src, 4);
    return true;
}

// BC7 blocks asked for with reduced levels are decoded through the image
// services and held as texels: at their own size they show the decoded
// texels, drawn at an eighth the mean of each two blocks. A decoder that fails leaves the
// texture compressed (decoded by the GPU, without levels), not missing.
TEST_F(GLTest, BlocksWithReducedLevelsAreDecodedOrKeptCompressed) {
    ImageServices& s = imageServices();
    const ImageServices saved = s;
    viewport.clearColor = 0xFF000000;
    // 16 x 16: block columns red and blue in turn.
    std::vector<uint8_t> blocks(16 * 16);
    for (int b = 0; b < 16; ++b) {
        const uint8_t colour[4] = {uint8_t(b % 2 ? 0 : 240), 0, uint8_t(b % 2 ? 240 : 0), 255};
        std::memcpy(&blocks[size_t(b) * 16], colour, 4);
    }
    s.decodeBc7Blocks = &decodeBlockColours;
    const uint16_t texture = context->createTexture(16, 16, kImageTextureFlags, kTextureBC7, blocks.data());
    ASSERT_NE(texture, 0xFFFF);
    ASSERT_TRUE(drawWholeAndAnEighth(texture));
    EXPECT_TRUE(near(at(5, 5), {240, 0, 0, 255}, 1));
    EXPECT_TRUE(near(at(9, 17), {0, 0, 240, 255}, 1));
    for (int x = 30; x < 32; ++x) EXPECT_TRUE(near(at(x, 5), {120, 0, 120, 255}, 8)) << "column " << x;
    context->releaseTexture(texture);

    const std::vector<uint8_t> four = oneColourBlocks();
    s.decodeBc7Blocks = [](const void*, int32_t, int32_t, uint8_t*) { return false; };
    const uint16_t kept = context->createTexture(8, 8, kImageTextureFlags, kTextureBC7, four.data());
    s = saved;
    ASSERT_NE(kept, 0xFFFF);
    const float dst[4] = {10, 30, 8, 8}, whole8[4] = {0, 0, 8, 8};
    list().drawImageRect(dst, whole8, kept);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(12, 32), {201, 101, 51, 255}, 1));
    context->releaseTexture(kept);
}

// Reduced levels that follow the blocks are uploaded as given, not built:
// levels all green behind red and blue blocks show green where the
// texture is drawn at an eighth, and the blocks at its own size.
TEST_F(GLTest, ReducedLevelsThatFollowTheBlocksAreTakenAsGiven) {
    ImageServices& s = imageServices();
    const ImageServices saved = s;
    viewport.clearColor = 0xFF000000;
    const uint64_t levelBytes = (8 * 8 + 4 * 4 + 2 * 2 + 1) * 4;
    std::vector<uint8_t> data(16 * 16 + levelBytes);
    for (int b = 0; b < 16; ++b) {
        const uint8_t colour[4] = {uint8_t(b % 2 ? 0 : 240), 0, uint8_t(b % 2 ? 240 : 0), 255};
        std::memcpy(&data[size_t(b) * 16], colour, 4);
    }
    for (size_t i = 16 * 16; i < data.size(); i += 4) data[i + 1] = 200, data[i + 3] = 255;
    s.decodeBc7Blocks = &decodeBlockColours;
    const uint16_t texture =
        context->createTexture(16, 16, kImageTextureFlags | kTextureLevelsFollow, kTextureBC7, data.data());
    s = saved;
    ASSERT_NE(texture, 0xFFFF);
    ASSERT_TRUE(drawWholeAndAnEighth(texture));
    EXPECT_TRUE(near(at(5, 5), {240, 0, 0, 255}, 1));
    EXPECT_TRUE(near(at(9, 17), {0, 0, 240, 255}, 1));
    for (int x = 30; x < 32; ++x) EXPECT_TRUE(near(at(x, 5), {0, 200, 0, 255}, 8)) << "column " << x;
    context->releaseTexture(texture);
}

// Texels that follow the blocks are the texture's level 0: the blocks are
// not decoded at all (a decoder that fails would leave them compressed).
TEST_F(GLTest, TexelsThatFollowTheBlocksAreTheTexture) {
    ImageServices& s = imageServices();
    const ImageServices saved = s;
    viewport.clearColor = 0xFF000000;
    const size_t texelBytes = 16 * 16 * 4, levelBytes = (8 * 8 + 4 * 4 + 2 * 2 + 1) * 4;
    std::vector<uint8_t> data(16 * 16 + texelBytes + levelBytes);
    for (size_t i = 16 * 16; i < 16 * 16 + texelBytes; i += 4) data[i + 2] = 220, data[i + 3] = 255;
    for (size_t i = 16 * 16 + texelBytes; i < data.size(); i += 4) data[i + 1] = 200, data[i + 3] = 255;
    s.decodeBc7Blocks = [](const void*, int32_t, int32_t, uint8_t*) { return false; };
    const uint16_t texture = context->createTexture(
        16, 16, kImageTextureFlags | kTextureLevelsFollow | kTextureTexelsFollow, kTextureBC7, data.data());
    s = saved;
    ASSERT_NE(texture, 0xFFFF);
    ASSERT_TRUE(drawWholeAndAnEighth(texture));
    EXPECT_TRUE(near(at(5, 5), {0, 0, 220, 255}, 1));
    EXPECT_TRUE(near(at(18, 18), {0, 0, 220, 255}, 1));
    for (int x = 30; x < 32; ++x) EXPECT_TRUE(near(at(x, 5), {0, 200, 0, 255}, 8)) << "column " << x;
    context->releaseTexture(texture);
}

// An opaque one-colour rectangle on whole pixels that covers the target
// within its clip is cleared instead of drawn, with the pixels the draw
// gives; any other batch is drawn.
TEST_F(GLTest, AnOpaqueRectOverTheWholeTargetIsClearedToItsDrawnPixels) {
    struct Scene {
        float x, y, w, h, clip;
        uint32_t colour;
        bool cleared;
        const char* what;
    } const scenes[] = {
        {0, 0, 64, 48, 64, 0xFF403020, true, "the target's size"},
        {-8, -4, 80, 60, 64, 0xFF403020, true, "beyond the target"},
        {0, 0, 64, 48, 40, 0xFF403020, false, "cut by a clip"},
        {0, 0, 63, 48, 64, 0xFF403020, false, "short of the target"},
        {0, 0, 64, 47.5f, 64, 0xFF403020, false, "an edge inside pixels"},
        {0, 0, 64, 48, 64, 0xF0403020, false, "translucent"},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.what);
        viewport.clearColor = 0xFF000000;
        list().clear();
        list().save();
        list().clipRect(0, 0, s.clip, s.clip);
        list().fillRect(s.x, s.y, s.w, s.h, s.colour);
        list().restore();
        // A second batch (a clip of its own), drawn over it.
        list().save();
        list().clipRect(0, 0, 20, 20);
        list().fillRect(4, 4, 12, 8, 0xFF0000FF);
        list().restore();
        renderer.resetCounters();
        ASSERT_TRUE(capture());
        EXPECT_EQ(renderer.counters().draws, 2u);
        EXPECT_EQ(renderer.counters().clears, s.cleared ? 1u : 0u);
        const uint32_t c = s.colour;
        const int a = int(c >> 24), r = int(c & 0xFF) * a / 255, g = int(c >> 8 & 0xFF) * a / 255,
                  b = int(c >> 16 & 0xFF) * a / 255;
        EXPECT_TRUE(near(at(0, 0), {r, g, b, 255}, a == 255 ? 0 : 1)) << "the rectangle's corner";
        EXPECT_TRUE(near(at(30, 20), {r, g, b, 255}, a == 255 ? 0 : 1));
        EXPECT_TRUE(near(at(4, 4), {255, 0, 0, 255}, 0)) << "the batch after it";
        EXPECT_TRUE(near(at(15, 11), {255, 0, 0, 255}, 0));
        EXPECT_TRUE(near(at(16, 11), {r, g, b, 255}, a == 255 ? 0 : 1));
        const bool full = s.w >= 64 && s.clip >= 64;
        EXPECT_TRUE(
            near(at(63, 47), full && s.h >= 48 ? test::Rgba{r, g, b, 255} : test::Rgba{0, 0, 0, 255}, 0))
            << "the far corner";
    }
}

TEST_F(GLTest, EffectLayerAtHalfOpacityComposites) {
    viewport.clearColor = 0xFF000000;
    list().fillRect(0, 0, 64, 48, 0xFF0000FF);
    list().beginEffectLayer(layer(8, 8, 24, 16, 0.5f, 0, 0, 0));
    list().fillRect(8, 8, 24, 16, 0xFFFF0000); // blue
    list().endEffectLayer();
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(16, 12), {128, 0, 128, 255}, 3)) << "blue at half opacity over red";
    EXPECT_TRUE(near(at(40, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(8, 8), {128, 0, 128, 255}, 3));
    EXPECT_TRUE(near(at(31, 23), {128, 0, 128, 255}, 3));
    EXPECT_TRUE(near(at(32, 12), {255, 0, 0, 255}));
}

TEST_F(GLTest, KeyedLayerIsReusedWithoutRedrawing) {
    viewport.clearColor = 0xFF000000;
    auto record = [&] {
        list().clear();
        list().beginEffectLayer(layer(8, 8, 16, 16, 1.0f, 0, 42, 2));
        for (int i = 0; i < 8; ++i) list().fillRect(8 + 2.0f * i, 8, 2, 16, 0xFF00FF00);
        list().endEffectLayer();
    };
    record();
    renderer.resetCounters();
    ASSERT_TRUE(capture());
    const uint32_t firstDraws = renderer.counters().draws;
    EXPECT_TRUE(near(at(12, 12), {0, 255, 0, 255}));
    record();
    renderer.resetCounters();
    ASSERT_TRUE(capture());
    ASSERT_EQ(context->frame().offscreenLayers.size(), 1u);
    EXPECT_TRUE(context->frame().offscreenLayers[0].reused);
    EXPECT_LT(renderer.counters().draws, firstDraws) << "only the composite quad is drawn";
    EXPECT_TRUE(near(at(12, 12), {0, 255, 0, 255})) << "the kept pixels show";
}

TEST_F(GLTest, BackdropLayerBlursWhatItsParentDrewBehindIt) {
    viewport.clearColor = 0xFF000000;
    list().fillRect(0, 0, 32, 48, 0xFF0000FF);  // red left half
    list().fillRect(32, 0, 32, 48, 0xFF00FF00); // green right half
    list().beginEffectLayer(layer(16, 8, 32, 16, 1.0f, 3, 0, 1));
    list().fillRect(20, 12, 4, 4, 0xFFFF0000); // blue, sharp on top of the blurred backdrop
    list().endEffectLayer();
    ASSERT_TRUE(capture());
    // Inside the layer the split between red and green is blurred where the
    // parent drew it; outside it stays sharp.
    EXPECT_GT(at(31, 20).g, 30);
    EXPECT_GT(at(32, 20).r, 30);
    EXPECT_GE(at(26, 20).r, 240);
    EXPECT_GE(at(38, 20).g, 240);
    EXPECT_TRUE(near(at(31, 30), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(32, 30), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(21, 13), {0, 0, 255, 255}));
}

TEST_F(GLTest, BlurredLayerSpreadsAnEdgeSymmetrically) {
    viewport.clearColor = 0xFF000000;
    list().beginEffectLayer(layer(0, 0, 64, 48, 1.0f, 4, 0, 0));
    list().fillRect(32, 0, 32, 48, 0xFFFFFFFF);
    list().endEffectLayer();
    ASSERT_TRUE(capture());
    const int y = 24;
    EXPECT_LE(at(20, y).r, 8) << "far left stays dark";
    EXPECT_GE(at(44, y).r, 247) << "far right stays white";
    for (int x = 24; x < 40; ++x)
        EXPECT_LE(at(x, y).r, at(x + 1, y).r + 1) << "rises across the edge at " << x;
    EXPECT_GT(at(30, y).r, 8) << "light spreads left of the edge";
    EXPECT_LT(at(33, y).r, 247) << "dark spreads right of the edge";
    EXPECT_NEAR(at(31, y).r + at(32, y).r, 255, 40) << "half way at the edge";
}

} // namespace
} // namespace qv
