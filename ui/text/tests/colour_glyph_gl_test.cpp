// A colour glyph of the system back end drawn through the GL renderer when
// no bake job can take it: rasterised on the spot at replay, in its layers'
// colours rather than the text colour, in the same frame.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "base/run_loop.h"
#include "base/thread_pool.h"
#include "font_test_support.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/glyph_baking.h"
#include "ui/text/text_draw.h"
#include "ui/text/text_library.h"

namespace qv {
namespace {

constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);

class ColourGlyphOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        test::ensureFileSystems();
        installTextLibrary();
        FcConfig* config = FcConfigCreate();
        backEnd = std::make_unique<FontRendererFreeType>(config);
        FcConfigDestroy(config);
        const std::string path = std::string(KMO_TEXT_FIXTURES) + "/colour.ttf";
        face = backEnd->createFaceFromFile(jx::StringView(path), 0, kRegular);
        ASSERT_NE(face, nullptr);
        setGlyphBakePool(&bakePool);
    }
    void TearDown() override {
        setGlyphBakePool(nullptr);
        if (pool && viewport.layer != 0xFFFF) list().clear(); // it holds the font
        params.reset();
        delete face;
        GLTest::TearDown();
    }
    async::ThreadPool bakePool{1};
    std::unique_ptr<FontRendererFreeType> backEnd;
    Face* face = nullptr;

    // The rocket (U+1F680) at 64 pixels on its baseline at (8, 72), in
    // green text; its glyph record.
    FontGlyph& drawRocket() {
        setSize(96, 96);
        viewport.clearColor = 0xFF000000;
        if (!font) {
            font = backEnd->createFont(*face, 64);
            font->addRef();
            params = std::make_unique<TextDrawParams>();
            params->initWithFont(font, 0x8); // y is the baseline
            params->colour = 0xFF00FF00;     // a colour glyph ignores it
            params->renderMode = 1;
        }
        list().clear();
        drawText(list(), *params, 8, 72, jx::StringView("\xF0\x9F\x9A\x80"));
        EXPECT_TRUE(capture());
        const GlyphHandle h = face->glyphForCodePoint(0x1F680);
        font->growGlyphs();
        return font->glyphs()[h];
    }
    // The red layer alone somewhere, red under the half-blue layer
    // elsewhere; never the text's green.
    void expectRocketPixels() {
        int red = 0, both = 0, green = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const test::Rgba c = at(x, y);
                red += test::near(c, {255, 0, 0, 255}, 2) ? 1 : 0;
                both += test::near(c, {127, 0, 128, 255}, 3) ? 1 : 0;
                green += c.g > 8 ? 1 : 0;
            }
        EXPECT_GT(red, 20);
        EXPECT_GT(both, 20);
        EXPECT_EQ(green, 0);
        EXPECT_TRUE(test::near(at(2, 2), {0, 0, 0, 255})) << "outside the glyph";
    }
    Font* font = nullptr;
    std::unique_ptr<TextDrawParams> params; // holds a reference on the font
};

// A pool that is shut down takes no bake: the glyph rasterises on the spot.
TEST_F(ColourGlyphOnGL, DrawsInItsLayersColoursInTheFirstFrameWithoutAPool) {
    bakePool.shutdown();
    const FontGlyph& g = drawRocket();
    EXPECT_TRUE(g.rasterised());
    EXPECT_TRUE(g.colour());
    EXPECT_TRUE(g.hasRegion());
    expectRocketPixels();
}

// A baked colour glyph whose atlas region is gone (the atlas was
// reorganised) is rasterised again on the spot, in its colours.
TEST_F(ColourGlyphOnGL, ABakedGlyphThatLostItsRegionIsDrawnAgainInItsColours) {
    async::markUIThread();
    FontGlyph& g = drawRocket();
    EXPECT_TRUE(g.queued()) << "a colour glyph goes to the pool first";
    bakePool.shutdown(); // the job has run and posted its completion
    while (async::postedToUIThreadCount() > 0) async::RunLoop::current().pump();
    ASSERT_TRUE(g.hasRegion());
    context->atlas().releaseRegion(g.region);
    g.region = FontGlyph::kNoRegion;
    bakePool.reopen(); // the glyph is rasterised already: no job again
    drawRocket();
    EXPECT_FALSE(g.empty());
    EXPECT_TRUE(g.hasRegion());
    expectRocketPixels();
}

} // namespace
} // namespace qv
