// The texture view and the chooser's swatches on the GL renderer, read
// back on EGL surfaceless: checkerboard cells by DPI, the opaque custom
// colour, and texels magnified as sharp squares.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devtools/pages/texture_background.h"
#include "devtools/pages/texture_view.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/style/paint_props.h"

namespace qv::test {
namespace {

constexpr Rgba kSquare{0x99, 0x99, 0x99, 255}, kBase{0xCC, 0xCC, 0xCC, 255};

class TexturesGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        layer.install(context, &renderer);
        setSize(64, 48);
        viewport.clearColor = 0xFF00FF00u;
    }
    void TearDown() override {
        layer.uninstall();
        GLTest::TearDown();
    }
    // A viewer of `texels` wide and high at `zoom`, sized to what it shows,
    // painted into the list.
    void paintViewer(TextureViewer& v, uint16_t texture, int32_t texW, int32_t texH, double zoom) {
        v.zoom = zoom;
        v.setTexture(texture, {0, 0, texW, texH});
        v.setRect({0, 0, v.displayedWidth, v.displayedHeight});
        PaintProps props;
        props.clip = {0, 0, v.displayedWidth, v.displayedHeight};
        v.onPaint(list(), props);
    }
    uint16_t clearTexture(int32_t side) {
        std::vector<uint32_t> pixels(size_t(side * side), 0u);
        return context->createTexture(uint16_t(side), uint16_t(side), 0, kTextureRGBA8, pixels.data());
    }
    GLDrawingLayer layer;
};

TEST_F(TexturesGLTest, LightCheckerboardCellsAt96And144Dpi) {
    const uint16_t t = clearTexture(4);
    TextureViewer v;
    paintViewer(v, t, 4, 4, 8.0);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(2, 2), kSquare));
    EXPECT_TRUE(near(at(7, 7), kSquare));
    EXPECT_TRUE(near(at(10, 2), kBase)) << "right neighbour";
    EXPECT_TRUE(near(at(2, 10), kBase)) << "lower neighbour";
    EXPECT_TRUE(near(at(10, 10), kSquare));
    EXPECT_TRUE(near(at(40, 2), {0, 255, 0, 255})) << "nothing beyond the texture";

    TextureViewer wide;
    wide.scale = 1.5f;
    paintViewer(wide, t, 4, 4, 8.0);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(11, 2), kSquare)) << "12-pixel cells";
    EXPECT_TRUE(near(at(12, 2), kBase));
    EXPECT_TRUE(near(at(2, 13), kBase));
}

TEST_F(TexturesGLTest, AViewerWhoseTextureWentPaintsNothing) {
    const uint16_t t = clearTexture(4);
    TextureViewer v;
    paintViewer(v, t, 4, 4, 8.0);
    v.setTexture(kNoHandle, {});
    PaintProps props;
    props.clip = {0, 0, 32, 32};
    list().clear();
    v.onPaint(list(), props);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(2, 2), {0, 255, 0, 255})) << "no stale background";
    EXPECT_TRUE(near(at(20, 20), {0, 255, 0, 255}));
}

TEST_F(TexturesGLTest, CustomColourIsOpaqueAndTexelsStaySharp) {
    const uint16_t t = clearTexture(4);
    TextureViewer v;
    v.setBackground(kBackgroundCustom, 0x80FF0000u);
    paintViewer(v, t, 4, 4, 8.0);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(5, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(30, 30), {0, 0, 255, 255}));

    const uint32_t texels[2] = {0xFF0000FFu, 0xFFFF0000u}; // red, blue
    const uint16_t pair = context->createTexture(2, 1, 0, kTextureRGBA8, texels);
    TextureViewer sharp;
    sharp.setBackground(kBackgroundBlack, 0);
    paintViewer(sharp, pair, 2, 1, 20.0);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(19, 10), {255, 0, 0, 255})) << "nearest sampling: no blend at the edge";
    EXPECT_TRUE(near(at(20, 10), {0, 0, 255, 255}));
}

TEST_F(TexturesGLTest, TheSwatchHasFourPixelCellsAndEightAtTwiceTheDpi) {
    TextureBackgroundPreview p;
    p.setRect({0, 0, 20, 14});
    PaintProps props;
    p.onPaint(list(), props);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(1, 1), kSquare));
    EXPECT_TRUE(near(at(5, 1), kBase));
    EXPECT_TRUE(near(at(5, 5), kSquare));
    EXPECT_TRUE(near(at(21, 1), {0, 255, 0, 255}));

    TextureBackgroundPreview big;
    big.scale = 2.0f;
    big.kind = kBackgroundDarkChecker;
    big.setRect({0, 0, 40, 28});
    big.onPaint(list(), props);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(near(at(7, 1), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(9, 1), {0x30, 0x30, 0x30, 255}));
    EXPECT_TRUE(near(at(39, 27), {0x30, 0x30, 0x30, 255})) << "(4, 3) is a base cell";
}

} // namespace
} // namespace qv::test
