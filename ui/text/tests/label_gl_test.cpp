// A label drawn through the GL renderer (EGL surfaceless on Mesa) and read
// back: its glyphs come from the portable back end's bitmaps, placed in
// the atlas at replay and drawn at the laid-out origins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "label_test_support.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/style/paint_props.h"
#include "ui/text/label.h"
#include "ui/text/text_draw.h"

namespace qv {
namespace {

class LabelOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    void TearDown() override {
        delete label;
        label = nullptr;
        GLTest::TearDown();
    }
    test::LabelFonts fonts;
    QVLabel* label = nullptr;
};

// The grey a one-channel glyph quad gives each pixel: the quad's top edge
// lies a fraction f below a pixel row, so a pixel row samples two bitmap
// rows linearly, f of the upper and 1 - f of the lower, as the atlas's
// linear sampler does; rows outside the bitmap are the atlas's empty padding.
struct Reference {
    std::vector<float> grey;
    int32_t width, height;
    Reference(int32_t w, int32_t h) : grey(size_t(w) * size_t(h), 0.0f), width(w), height(h) {}

    void add(const AsyncGlyphResult& g, int32_t x0, float y0) {
        const int32_t top = int32_t(std::floor(y0));
        const float f = y0 - float(top);
        auto row = [&](int32_t k, int32_t i) -> float {
            if (k < 0 || k >= int32_t(g.height)) return 0.0f;
            return float(g.pixels[size_t(k) * g.stride + size_t(i)]);
        };
        for (int32_t j = 0; j < height; ++j) {
            // Pixel centres inside the quad [y0, y0 + h).
            const float centre = float(j) + 0.5f;
            if (centre < y0 || centre >= y0 + float(g.height)) continue;
            // The sample lies j - y0 texels below the first row's centre.
            const int32_t k = j - top - 1;
            const float w = f; // weight of row k; 1 - f of row k + 1
            for (int32_t i = 0; i < int32_t(g.width); ++i) {
                const int32_t x = x0 + i;
                if (x < 0 || x >= width) continue;
                float& dst = grey[size_t(j) * size_t(width) + size_t(x)];
                const float src = w * row(k, i) + (1.0f - w) * row(k + 1, i);
                dst = src + dst * (1.0f - src / 255.0f);
            }
        }
    }
};

TEST_F(LabelOnGL, AVMatchesThePortableBitmapsAtTheLaidOutOrigins) {
    setSize(64, 32);
    viewport.clearColor = 0xFF000000;
    label = new QVLabel();
    label->rect = {0, 0, 64, 32};
    label->setText(jx::ImmutableString("AV"));
    PaintProps props;
    props.textColor = 0xFFFFFFFFu;
    props.textRenderMode = 1;
    label->onPaint(list(), props);
    ASSERT_TRUE(capture());

    // The same layout, and the back end's bitmaps at its origins.
    int32_t ox = 0, oy = 0;
    label->textOrigin(ox, oy);
    Font* font = label->label.font;
    ASSERT_TRUE(font && font->face());
    font->addRef();
    TextDrawParams p;
    p.initWithFontColorFlags(font, 0xFFFFFFFFu, 17);
    p.renderMode = 1;
    GlyphRun run;
    layoutGlyphRun(run, p, float(ox), jx::StringView("AV"));
    ASSERT_EQ(run.glyphs.size(), 2u);
    const float baseline = float(oy) + p.baselineOffset();
    Reference want(width, height);
    for (const GlyphRecord& g : run.glyphs) {
        ASSERT_EQ(g.pen, std::round(g.pen)) << "render mode 1 rounds glyph origins";
        const FaceGlyph* record = font->face()->glyph(g.glyph);
        ASSERT_TRUE(record);
        FontGlyph scratch;
        AsyncGlyphResult bitmap;
        ASSERT_TRUE(font->rasterizeGlyph(bitmap, scratch, *record));
        want.add(bitmap, int32_t(g.pen) + bitmap.bearingX, baseline + float(bitmap.bearingY));
    }
    int32_t worst = 0, lit = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const test::Rgba got = at(x, y);
            const int32_t w = int32_t(std::lround(want.grey[size_t(y) * size_t(width) + size_t(x)]));
            worst = std::max(worst, std::abs(got.r - w));
            EXPECT_EQ(got.r, got.g);
            EXPECT_EQ(got.r, got.b);
            if (std::abs(got.r - w) > 1)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << got.r << " vs " << w;
            lit += got.r > 0;
        }
    EXPECT_LE(worst, 1);
    EXPECT_GT(lit, 60) << "the glyphs were drawn";
}

} // namespace
} // namespace qv
