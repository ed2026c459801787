// The graticule's cached grid image on the GL renderer: the lines' pixels
// read back from its target, and re-rendering only on a change of size,
// label value or colour.
#include <gtest/gtest.h>

#include <vector>

#include "analyzers/graticule.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

class GraticuleOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        layer.install(context, &renderer);
    }
    void TearDown() override {
        if (context) graticule.releaseTarget();
        layer.uninstall();
        GLTest::TearDown();
    }
    Rgba targetAt(int32_t x, int32_t y, int32_t w) {
        std::vector<uint8_t> rgba;
        if (!renderer.readRenderTarget(graticule.renderTarget, rgba)) return {-1, -1, -1, -1};
        const uint8_t* p = rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    test::GLDrawingLayer layer;
    PlotLayerGraticule graticule;
};

TEST_F(GraticuleOnGL, GridPixelsInTheCachedImage) {
    ASSERT_NE(graticule.renderToTexture(500, 400), 0xFFFF);
    // Premultiplied white at the default alphas: lines 0x18, centre 0x30.
    EXPECT_TRUE(near(targetAt(50, 30, 500), {0x18, 0x18, 0x18, 0x18}, 1));
    EXPECT_TRUE(near(targetAt(250, 35, 500), {0x30, 0x30, 0x30, 0x30}, 1));
    // Where a tick crosses the centre line the two overlap.
    EXPECT_TRUE(near(targetAt(250, 30, 500), {87, 87, 87, 87}, 1));
    EXPECT_TRUE(near(targetAt(35, 200, 500), {0x30, 0x30, 0x30, 0x30}, 1));
    EXPECT_TRUE(near(targetAt(30, 100, 500), {0x18, 0x18, 0x18, 0x18}, 1));
    EXPECT_TRUE(near(targetAt(25, 30, 500), {0, 0, 0, 0}, 0)) << "transparent between the lines";
    EXPECT_TRUE(near(targetAt(10, 201, 500), {0x30, 0x30, 0x30, 0x30}, 1)) << "a tick below the centre line";
    EXPECT_TRUE(near(targetAt(11, 203, 500), {0, 0, 0, 0}, 0));
}

TEST_F(GraticuleOnGL, RendersAgainOnlyWhenSomethingShownChanged) {
    const uint16_t first = graticule.renderToTexture(500, 400);
    ASSERT_NE(first, 0xFFFF);
    EXPECT_EQ(graticule.renderToTexture(500, 400), first);
    EXPECT_EQ(graticule.targetRenders, 1u);
    graticule.secondsPerDivision = 0.005;
    graticule.renderToTexture(500, 400);
    EXPECT_EQ(graticule.targetRenders, 2u);
    graticule.renderToTexture(400, 300);
    EXPECT_EQ(graticule.targetRenders, 3u);
    graticule.setColor(0x8000FF00u);
    graticule.renderToTexture(400, 300);
    EXPECT_EQ(graticule.targetRenders, 4u);
    // A user colour of alpha 0x80: lines at alpha 0x4D, premultiplied.
    EXPECT_TRUE(near(targetAt(40, 20, 400), {0, 0x4D, 0, 0x4D}, 1));
    graticule.renderToTexture(400, 300);
    EXPECT_EQ(graticule.targetRenders, 4u);
    EXPECT_EQ(graticule.renderToTexture(0, 300), 0xFFFF);
}

} // namespace
} // namespace qv
