#include <gtest/gtest.h>

#include "base/tests/font_fakes.h"
#include "render/gl/tests/gl_fixture.h"

namespace qv {
namespace {

using test::GLTest;
using test::near;
using test::Rgba;

TEST(RendererGLKeys, SamplingFlagsAndBlendCodes) {
    EXPECT_EQ(RendererGL::samplerKey(166), 2u) << "atlas pages: linear, no mip interpolation, wrapped";
    EXPECT_EQ(RendererGL::samplerKey(86), 14u) << "cache targets: the same filter, clamped";
    EXPECT_EQ(RendererGL::samplerKey(1), 1u);
    EXPECT_EQ(RendererGL::samplerKey(0x100 | 0x40), 8u) << "bits outside the four do not count";
    // The blend key tells every code apart, alpha codes and high bits included.
    const uint32_t frameStart[4] = {6, 7, 1, 7}, mode1[4] = {6, 7, 6, 7}, high[4] = {6, 11, 1, 7},
                   otherHigh[4] = {6, 7 + 4, 1, 7};
    EXPECT_NE(RendererGL::blendKey(frameStart), RendererGL::blendKey(mode1));
    EXPECT_NE(RendererGL::blendKey(frameStart), RendererGL::blendKey(otherHigh));
    EXPECT_EQ(RendererGL::blendKey(high), RendererGL::blendKey(std::array<uint32_t, 4>{6, 1, 1, 7}.data()))
        << "codes beyond 10 are the factor one";
}

TEST(RendererGLKeys, BackdropScissorClampsAtTheOrigin) {
    int32_t r[4];
    RendererGL::scissorRect(10, 20, 30, 40, 1.0f, 0, 0, r);
    EXPECT_EQ((std::array<int32_t, 4>{r[0], r[1], r[2], r[3]}), (std::array<int32_t, 4>{10, 20, 30, 40}));
    // A scissor that starts left of and above the layer's corner is clamped to 0.
    RendererGL::scissorRect(10, 20, 30, 40, 1.0f, 25, 30, r);
    EXPECT_EQ((std::array<int32_t, 4>{r[0], r[1], r[2], r[3]}), (std::array<int32_t, 4>{0, 0, 15, 30}));
    // One that ends left of the origin collapses to zero width.
    RendererGL::scissorRect(10, 20, 5, 40, 1.0f, 25, 0, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[2], 0);
    // Scaled values round half away from zero.
    RendererGL::scissorRect(3, 5, 7, 9, 1.5f, 0, 0, r);
    EXPECT_EQ((std::array<int32_t, 4>{r[0], r[1], r[2], r[3]}), (std::array<int32_t, 4>{5, 8, 10, 13}));
}

TEST_F(GLTest, DeviceAnswersItsCapabilities) {
    EXPECT_TRUE(renderer.supportsFormat(4)) << "llvmpipe samples BPTC";
    EXPECT_TRUE(renderer.supportsFormat(0));
    EXPECT_EQ(renderer.rendererKind(), 4);
    EXPECT_EQ(renderer.supportedFeatures(), 7u);
    EXPECT_FALSE(renderer.renderTargetsFlipY());
    EXPECT_GT(renderer.maxTextureSize(), 0);
    EXPECT_LE(renderer.maxTextureSize(), 16384);
    EXPECT_GE(renderer.glVersion(), 33);
}

TEST_F(GLTest, FilledRectangleLandsOnItsPixelsRowsFromTheTop) {
    viewport.clearColor = 0xFF000000;
    list().fillRect(10, 4, 20, 8, 0xFF0000FF); // red
    ASSERT_TRUE(capture());
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    EXPECT_TRUE(near(at(10, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(29, 11), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(20, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(20, 2), {0, 0, 0, 255})) << "above: the rectangle is not flipped to the bottom";
    EXPECT_TRUE(near(at(20, 40), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(40, 8), {0, 0, 0, 255}));
}

TEST_F(GLTest, CaptureOfATransparentClearColourIsOverOpaqueBlack) {
    viewport.clearColor = 0x00FFFFFF;        // alpha 0
    list().fillRect(0, 0, 8, 8, 0x800000FF); // half-transparent red
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(30, 30), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(4, 4), {128, 0, 0, 255}, 3));
    // A clear colour with alpha is used as it is.
    viewport.clearColor = 0xFF00FF00;
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(30, 30), {0, 255, 0, 255}));
}

TEST_F(GLTest, EmptyViewportDrawsNothingAndResizingToTheSameSizeKeepsTheFrame) {
    setSize(0, 0);
    list().fillRect(0, 0, 8, 8, 0xFFFFFFFF);
    renderer.attachViewport(&viewport);
    auto* record = static_cast<gl::ViewportRecord*>(viewport.rendererRecord);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->framebuffer, 0u) << "a 0 x 0 viewport still gets a 1 x 1 target";
    renderer.resetCounters();
    renderer.drawViewport(&viewport, 0);
    EXPECT_EQ(renderer.counters().draws, 0u);
    ImageBuffer image;
    EXPECT_FALSE(renderer.captureViewport(&viewport, image));
    renderer.detachViewport(&viewport);

    setSize(16, 8);
    renderer.attachViewport(&viewport);
    record = static_cast<gl::ViewportRecord*>(viewport.rendererRecord);
    viewport.clearColor = 0xFF0000FF;
    renderer.drawViewport(&viewport, 0);
    const auto& f = renderer.functions();
    auto readCorner = [&] {
        uint8_t px[4] = {};
        f.BindFramebuffer(GL_READ_FRAMEBUFFER, record->framebuffer);
        f.ReadPixels(15, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return Rgba{px[0], px[1], px[2], px[3]};
    };
    EXPECT_TRUE(near(readCorner(), {255, 0, 0, 255}));
    renderer.platformSetWindowSize(&viewport, uint64_t(16) | uint64_t(8) << 32);
    EXPECT_TRUE(near(readCorner(), {255, 0, 0, 255})) << "the same size keeps the target untouched";
    renderer.platformSetWindowSize(&viewport, uint64_t(32) | uint64_t(8) << 32);
    EXPECT_EQ(record->width, 32);
    EXPECT_TRUE(near(readCorner(), {0, 0, 0, 0}, 255)); // storage was replaced; contents undefined
}

TEST_F(GLTest, BlendModeOneUsesItsOwnAlphaFactors) {
    // Into a transparent target: the frame-start function (6, 7, 1, 7) keeps
    // source alpha, blend mode 1 (6, 7, 6, 7) multiplies it by itself.
    const uint16_t target = renderer.createRenderTarget({16, 8, 1, 0, 86});
    ASSERT_NE(target, 0xFFFF);
    DrawList offscreen;
    offscreen.listHandle = context->allocateList(0);
    offscreen.fillRect(0, 0, 8, 8, 0x800000FF);
    offscreen.save();
    offscreen.setBlendMode(1);
    offscreen.fillRect(8, 0, 8, 8, 0x800000FF);
    offscreen.restore();
    renderer.renderToTarget(&offscreen, target, {0, 0}, 1.0f, 0, true);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.readRenderTarget(target, rgba));
    EXPECT_NEAR(rgba[(2 * 16 + 2) * 4 + 3], 128, 2);
    EXPECT_NEAR(rgba[(2 * 16 + 12) * 4 + 3], 64, 2)
        << "alpha factors source alpha and one minus source alpha";
    EXPECT_NEAR(rgba[(2 * 16 + 12) * 4 + 0], 128, 2) << "colour factors are the same in both";
    EXPECT_EQ(renderer.lastBlendFactors()[2], GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(renderer.lastBlendFactors()[3], GLenum(GL_ONE_MINUS_SRC_ALPHA));
    context->releaseList(offscreen.listHandle);
}

// A render target drawn over a cleared target holds premultiplied colour:
// drawn as an image under the premultiplied blend it shows what the same
// fill drawn straight into the frame shows, faded or not.
TEST_F(GLTest, ARenderTargetDrawnPremultipliedShowsWhatWasDrawnIntoIt) {
    const uint16_t target = renderer.createRenderTarget({16, 8, 1, 0, 86});
    ASSERT_NE(target, 0xFFFF);
    DrawList offscreen;
    offscreen.listHandle = context->allocateList(0);
    offscreen.fillRect(0, 0, 16, 8, 0x8000FF00);
    renderer.renderToTarget(&offscreen, target, {0, 0}, 1.0f, 0, true);
    const uint16_t texture = renderer.renderTargetTexture(target);
    viewport.clearColor = 0xFF000000;
    for (const float alpha : {1.0f, 0.5f}) {
        list().clear();
        list().save();
        list().multiplyAlpha(alpha);
        list().fillRect(0, 0, 16, 8, 0x8000FF00);
        list().setPremultipliedBlend();
        const float dst[4] = {0, 16, 16, 8}, src[4] = {0, 0, 16, 8};
        list().drawImageRect(dst, src, texture);
        list().restore();
        ASSERT_TRUE(capture());
        const Rgba direct = at(8, 4), drawn = at(8, 20);
        EXPECT_NEAR(direct.g, 128 * alpha, 2) << alpha;
        EXPECT_TRUE(near(drawn, direct, 2))
            << "alpha " << alpha << ": drawn " << drawn.g << ", fill " << direct.g;
    }
    context->releaseList(offscreen.listHandle);
}

TEST_F(GLTest, RenderTargetsReuseHandlesAndRenderAtTheirOwnSize) {
    const uint16_t a = renderer.createRenderTarget({32, 16, 1, 0, 86});
    ASSERT_NE(a, 0xFFFF);
    const uint16_t texture = renderer.renderTargetTexture(a);
    EXPECT_NE(texture, 0xFFFF);
    uint16_t tw = 0, th = 0;
    EXPECT_TRUE(context->getTextureSize(texture, tw, th));
    EXPECT_EQ(tw, 32);
    EXPECT_EQ(th, 16);
    EXPECT_TRUE(renderer.destroyRenderTarget(a));
    EXPECT_FALSE(renderer.destroyRenderTarget(a));
    EXPECT_EQ(renderer.renderTargetSize(a).width, 0u);
    const uint16_t b = renderer.createRenderTarget({32, 16, 1, 0, 86});
    EXPECT_EQ(b, a) << "a freed handle is handed out again";
    EXPECT_EQ(renderer.createRenderTarget({0, 16, 1, 0, 86}), 0xFFFF);

    // A size of 0 x 0 renders at the target's size: the far corner is drawn.
    DrawList l;
    l.listHandle = context->allocateList(0);
    l.fillRect(0, 0, 32, 16, 0xFFFFFFFF);
    renderer.renderToTarget(&l, b, {0, 0}, 1.0f, 0, true);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(renderer.readRenderTarget(b, rgba));
    EXPECT_EQ(rgba[(15 * 32 + 31) * 4], 255);
    EXPECT_EQ(rgba[0], 255);

    // Resizing: the same size recreates nothing, a new size keeps the texture handle.
    const GLuint fbo = renderer.renderTargetFramebuffer(b);
    EXPECT_TRUE(renderer.resizeRenderTarget(b, 32, 16));
    EXPECT_EQ(renderer.renderTargetFramebuffer(b), fbo);
    const uint16_t before = renderer.renderTargetTexture(b);
    EXPECT_TRUE(renderer.resizeRenderTarget(b, 40, 20));
    EXPECT_EQ(renderer.renderTargetTexture(b), before);
    EXPECT_TRUE(context->getTextureSize(before, tw, th));
    EXPECT_EQ(tw, 40);
    EXPECT_EQ(th, 20);
    EXPECT_FALSE(renderer.resizeRenderTarget(b, 0, 20));
    context->releaseList(l.listHandle);
}

TEST_F(GLTest, PageBuffersKeepTheirCapacityForSmallerFrames) {
    // About 10000 vertices on the first page, then 100.
    auto frame = [&](int rects) {
        list().clear();
        for (int i = 0; i < rects; ++i) list().fillRect(float(i % 60), float(i / 60 % 40), 1, 1, 0xFF00FF00);
        ASSERT_TRUE(capture());
    };
    frame(2500);
    const uint32_t first = renderer.pageCapacity(*context, 0);
    EXPECT_EQ(first, 10000u + 5000u) << "four vertices a rectangle, 5000 of headroom";
    frame(25);
    EXPECT_EQ(renderer.pageCapacity(*context, 0), first) << "100 vertices reuse the grown buffers";
}

// The frame's statistics count each triangle the renderer draws once: three
// half-transparent rectangles (not cleared as solid ones).
TEST_F(GLTest, FrameStatsCountEachTriangleDrawnOnce) {
    viewport.clearColor = 0xFF000000;
    for (int i = 0; i < 3; ++i) list().fillRect(float(4 + 10 * i), 4, 8, 8, 0x800000FF);
    ASSERT_TRUE(capture());
    EXPECT_EQ(context->getFrameStats().counters[kStatTriangles], 6u);
    EXPECT_EQ(context->getFrameStats().counters[kStatDraws], 1u);
    list().clear();
    list().fillRect(4, 4, 8, 8, 0x800000FF);
    ASSERT_TRUE(capture());
    EXPECT_EQ(context->getFrameStats().counters[kStatTriangles], 2u) << "a count of the frame alone";
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(GLTest, FailedUploadSkipsTheDrawInsteadOfDrawingOldContents) {
    viewport.clearColor = 0xFF000000;
    list().fillRect(0, 0, 16, 16, 0xFFFFFFFF);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(8, 8), {255, 255, 255, 255}));
    // The same page buffers would still hold the white rectangle.
    list().clear();
    list().fillRect(0, 0, 16, 16, 0xFF0000FF);
    renderer.simulateMapFailures(true);
    renderer.resetCounters();
    ASSERT_TRUE(capture());
    renderer.simulateMapFailures(false);
    EXPECT_EQ(renderer.counters().draws, 0u);
    EXPECT_GT(renderer.counters().skippedDraws, 0u);
    EXPECT_TRUE(near(at(8, 8), {0, 0, 0, 255})) << "nothing drawn, not the earlier white";
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(8, 8), {255, 0, 0, 255}));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Glyph 1 is an 8 x 8 white bitmap.
struct WhiteGlyphs : test::FakeFontBackEnd {
    bool rasterizeGlyph(Font&, AsyncGlyphResult& r, FontGlyph& g, const FaceGlyph&) override {
        pixels.assign(8 * 8 * 4, 0xFF);
        r = AsyncGlyphResult{};
        r.pixels = pixels.data();
        r.width = r.height = 8;
        r.stride = 32;
        r.format = AsyncGlyphResult::kRGBA;
        g.bearingX = 0;
        g.bearingY = -8;
        return true;
    }
    std::vector<uint8_t> pixels;
};

// Clip shapes still open when a full atlas hands the batches over in
// mid-frame go on clipping what is drawn after it, nested as they were.
TEST_F(GLTest, ClipShapesOpenOverAMidFrameHandOverGoOnClipping) {
    setSize(64, 48);
    viewport.clearColor = 0xFF000000;
    ASSERT_TRUE(capture()); // the atlas has its page texture
    WhiteGlyphs backEnd;
    Face face(&backEnd, 0);
    face.addGlyphForKey(1);
    Font* font = backEnd.createFont(face, 12);
    struct ClearList { // the list holds the font
        DrawList& list;
        ~ClearList() { list.clear(); }
    } clearList{list()};
    TextureAtlas& atlas = context->atlas();
    int32_t x = 0, y = 0;
    while (atlas.allocateRegion(24, 24, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    while (atlas.allocateRegion(4, 4, 1, 1, kAtlasGrowNone, x, y) != 0xFFFF) {
    }
    const int32_t side = atlas.width();
    auto clipTo = [&](float cx, float cy, float w, float h) { test::clipToRect(list(), cx, cy, w, h); };
    clipTo(8, 8, 16, 16);  // outer: 8 .. 24
    clipTo(16, 0, 48, 48); // inner: x from 16
    list().fillRect(0, 0, 64, 48, 0xFF0000FF);
    const GlyphRecord glyph{0, 1, 0};
    list().drawGlyphs(40, 40, font, &glyph, 1, 0xFFFFFFFF); // no room: the atlas changes
    list().fillRect(0, 0, 64, 48, 0xFF00FF00);              // inside both
    list().endClipShape();
    list().fillRect(0, 0, 12, 48, 0xFFFF0000); // inside the outer again
    list().endClipShape();
    list().fillRect(56, 40, 8, 8, 0xFFFFFFFF); // after both
    ASSERT_TRUE(capture());
    ASSERT_GT(atlas.width() * atlas.height(), side * side) << "the atlas grew in mid-frame";
    const test::PixelProbe probes[] = {
        {20, 12, {0, 255, 0, 255}, "inside both"},
        {10, 12, {0, 0, 255, 255}, "inside the outer, after the inner ended"},
        {14, 12, {0, 0, 0, 255}, "inside only the outer"},
        {40, 12, {0, 0, 0, 255}, "inside only the inner"},
        {44, 36, {0, 0, 0, 255}, "the glyph, inside only the inner"},
        {4, 30, {0, 0, 0, 255}, "outside both"},
        {60, 44, {255, 255, 255, 255}, "after both ended"},
    };
    for (const auto& p : probes) EXPECT_TRUE(near(at(p.x, p.y), p.colour)) << p.what;
}

Rgba readViewportPixel(RendererGL& renderer, BackendViewport& viewport, int x, int y) {
    const auto* record = static_cast<const gl::ViewportRecord*>(viewport.rendererRecord);
    uint8_t px[4] = {};
    renderer.functions().BindFramebuffer(GL_READ_FRAMEBUFFER, record->framebuffer);
    renderer.functions().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
}

TEST_F(GLTest, ViewportClearsFollowTransparencyAndTheClearAlpha) {
    renderer.attachViewport(&viewport);
    viewport.clearColor = 0xFF00FF00;
    renderer.drawViewport(&viewport, 0);
    EXPECT_TRUE(near(readViewportPixel(renderer, viewport, 5, 5), {0, 255, 0, 255}));
    // A clear colour with alpha 0 does not clear: the last frame stays.
    viewport.clearColor = 0x000000FF;
    renderer.drawViewport(&viewport, 0);
    EXPECT_TRUE(near(readViewportPixel(renderer, viewport, 5, 5), {0, 255, 0, 255}));
    renderer.detachViewport(&viewport);
    // A transparent viewport is cleared to transparent black, whatever its colour.
    viewport.flags |= kViewportTransparency;
    viewport.clearColor = 0xFF0000FF;
    renderer.attachViewport(&viewport);
    list().fillRect(0, 0, 4, 4, 0xFFFFFFFF);
    renderer.drawViewport(&viewport, 0);
    EXPECT_TRUE(near(readViewportPixel(renderer, viewport, 5, 5), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readViewportPixel(renderer, viewport, 1, 1), {255, 255, 255, 255}));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// An atlas change hands the batches over in mid-frame; the renderer gives
// the pages back at once, and drawing goes on in fresh ones.
TEST_F(GLTest, MidFrameHandOverKeepsDrawing) {
    DrawList a;
    a.listHandle = context->allocateList(0);
    a.fillRect(0, 0, 8, 8, 0xFFFFFFFF);
    const uint16_t target = renderer.createRenderTarget({64, 48, 1, 0, 86});
    renderer.functions().BindFramebuffer(GL_FRAMEBUFFER, renderer.renderTargetFramebuffer(target));
    renderer.resetCounters();
    context->beginViewportFrame(64, 48, 1);
    context->replayList(a.listHandle);
    context->flushForAtlasChange();
    context->replayList(a.listHandle);
    context->endViewportFrame();
    EXPECT_EQ(renderer.counters().draws, 2u);
    EXPECT_EQ(renderer.counters().skippedDraws, 0u);
    renderer.functions().BindFramebuffer(GL_FRAMEBUFFER, 0);
    context->releaseList(a.listHandle);
}

} // namespace
} // namespace qv
