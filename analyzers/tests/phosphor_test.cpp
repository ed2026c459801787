// The phosphor layer's CPU side: default gradients and their look-up rows,
// the channel modes' trace values, the XY view's extent and the uniforms.
#include <gtest/gtest.h>

#include <cmath>

#include "analyzers/phosphor.h"

namespace qv {
namespace {

// Checks the numbers the phosphor layer works out before any drawing: gradient rows, trace values,
// view extents and uniform fields. Settings on PlotLayerPhosphor feed traceGradient(),
// viewportUniform() and screenUniform(), and a baked row is read back as bytes. No renderer is
// present; the last test attaches the layer to a plot root to show that update() then leaves it
// unbuilt.
TEST(PhosphorGradients, DefaultTraceGradientAndItsLookUpRow) {
    const PlotLayerPhosphor p;
    const GradientStops g = p.traceGradient(0);
    ASSERT_EQ(g.count(), 3u);
    EXPECT_EQ(g[0].position, 0.0f);
    EXPECT_EQ(g[0].colour, jx::Color(0, 0, 0, 255));
    EXPECT_FLOAT_EQ(g[1].position, 0.35f);
    EXPECT_EQ(g[1].colour, jx::hsvToRgb(0.6f, 0.8f, 1.0f, 1.0f));
    EXPECT_EQ(g[2].position, 1.0f);
    EXPECT_EQ(g[2].colour, jx::Color(0, 255, 255, 255));
    uint8_t lut[256 * 4];
    bakeTraceLut(g, lut);
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[1], 0);
    EXPECT_EQ(lut[2], 0);
    EXPECT_EQ(lut[3], 255);
    EXPECT_EQ(lut[255 * 4 + 0], 0);
    EXPECT_EQ(lut[255 * 4 + 1], 255);
    EXPECT_EQ(lut[255 * 4 + 2], 255);
    EXPECT_EQ(lut[255 * 4 + 3], 255);
    // The second trace's default is a green.
    EXPECT_EQ(p.traceGradient(1)[2].colour, jx::hsvToRgb(0.3f, 1.0f, 1.0f, 1.0f));
}

TEST(PhosphorGradients, ExplicitGradientWinsAndIsPremultipliedInTheRow) {
    PlotLayerPhosphor p;
    // Cleared by hand so that a true value below can only come from the setter.
    p.lutDirty = false;
    GradientStops g;
    g.insertStop(0.0f, jx::Color(200, 100, 50, 128), 0.5f);
    g.insertStop(1.0f, jx::Color(200, 100, 50, 128), 0.5f);
    p.setTraceGradient(1, g);
    EXPECT_TRUE(p.lutDirty);
    EXPECT_TRUE(p.customGradient[1]);
    EXPECT_TRUE(p.traceGradient(1) == g);
    uint8_t lut[256 * 4];
    bakeTraceLut(p.traceGradient(1), lut);
    EXPECT_EQ(lut[10 * 4 + 0], 100); // 200 x 128 / 255, rounded
    EXPECT_EQ(lut[10 * 4 + 1], 50);
    EXPECT_EQ(lut[10 * 4 + 2], 25);
    // The stop's alpha of 128 has already scaled the colour, so the entry itself is stored opaque.
    EXPECT_EQ(lut[10 * 4 + 3], 255);
}

TEST(PhosphorTraces, ChannelModesPlaceTheValues) {
    struct Case {
        int32_t mode;
        float left, right, a, b;
    };
    // Mode 2 averages: (0.4 - 0.2) / 2 = 0.1. Mode 4 gives the channels separate halves of the
    // range: left 0 becomes 0.5 and left -1 becomes 0, while right 0 becomes -0.5 and right 1
    // becomes 0.
    const Case cases[] = {
        {0, 0.4f, -0.2f, 0.4f, 0.0f},  {1, 0.4f, -0.2f, -0.2f, 0.0f}, {2, 0.4f, -0.2f, 0.1f, 0.0f},
        {3, 0.4f, -0.2f, 0.4f, -0.2f}, {4, 0.0f, 0.0f, 0.5f, -0.5f},  {4, 1.0f, -1.0f, 1.0f, -1.0f},
        {4, -1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto [a, b] = phosphorTracePair(c.mode, c.left, c.right, -1.0f, 1.0f);
        EXPECT_FLOAT_EQ(a, c.a) << c.mode << " " << c.left;
        EXPECT_FLOAT_EQ(b, c.b) << c.mode << " " << c.left;
    }
}

TEST(PhosphorUniforms, XyExtentFollowsTheAspect) {
    // The scale belongs to the shorter side and the longer one grows by the ratio: 1.0 x 200 / 100
    // = 2 here, 0.5 x 300 / 100 = 1.5 for the tall view.
    const XyExtent wide = phosphorXyExtent(1.0f, 200, 100);
    EXPECT_DOUBLE_EQ(wide.x, 2.0);
    EXPECT_DOUBLE_EQ(wide.y, 1.0);
    const XyExtent tall = phosphorXyExtent(0.5f, 100, 300);
    EXPECT_DOUBLE_EQ(tall.x, 0.5);
    EXPECT_DOUBLE_EQ(tall.y, 1.5);
    // The scale is held within 0.01 .. 100, so a scale of 0 can't give an empty extent.
    EXPECT_DOUBLE_EQ(phosphorXyExtent(1000.0f, 10, 10).x, 100.0);
    EXPECT_DOUBLE_EQ(phosphorXyExtent(0.0f, 10, 10).x, 0.01);
    // -2 .. 2 over 200 px and -1 .. 1 over 100 px: 50 px a unit, centred.
    ViewportUniform u;
    setViewportTransform(u, -2, 2, -1, 1, 200, 100);
    EXPECT_FLOAT_EQ(u.transform[0], 50.0f);
    EXPECT_FLOAT_EQ(u.transform[5], 50.0f);
    EXPECT_FLOAT_EQ(u.transform[8], 100.0f);
    EXPECT_FLOAT_EQ(u.transform[9], 50.0f);
    EXPECT_FLOAT_EQ(u.transform[10], 1.0f);
}

TEST(PhosphorUniforms, BeamRadiusDecayAndEffects) {
    PlotLayerPhosphor p;
    p.beamWidth = 0.5f;
    // Half of this width would be 0.25; the radius is held at 0.5 instead.
    EXPECT_FLOAT_EQ(p.viewportUniform(10, 0.02).beamRadius, 0.5f);
    p.beamWidth = 15;
    p.persistence = 0.01f;
    ViewportUniform u = p.viewportUniform(100, 0.02);
    EXPECT_FLOAT_EQ(u.beamRadius, 7.5f);
    EXPECT_FLOAT_EQ(u.screenDecay, 2.0f);
    EXPECT_FLOAT_EQ(u.decayPerSample, 0.007f);
    EXPECT_EQ(u.numSamples, 100u);
    EXPECT_FLOAT_EQ(u.bloomSize, 24.0f);
    p.persistence = 0;
    p.gamma = 0;
    // With no persistence and no samples the decays must come out as plain zeros, not as the
    // result of a division by zero.
    u = p.viewportUniform(0, 0.02);
    EXPECT_EQ(u.screenDecay, 0.0f);
    EXPECT_EQ(u.decayPerSample, 0.0f);
    EXPECT_FLOAT_EQ(u.gamma, 0.01f);
    p.faceColor = 0xFF336699u;
    p.lift = 2;
    p.bend = 1;
    p.inkBlend = true;
    const ScreenUniform s = p.screenUniform();
    // The colour's bytes are taken from the lowest up: 0x99 first, 0x33 third and the alpha last.
    EXPECT_FLOAT_EQ(s.face[0], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(s.face[2], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(s.face[3], 1.0f);
    EXPECT_FLOAT_EQ(s.bend, 0.9f);
    EXPECT_FLOAT_EQ(s.pitch, 3.0f);
    EXPECT_FLOAT_EQ(s.ink, 1.0f);
    EXPECT_FLOAT_EQ(s.gridFlip, 0.0f);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Without a renderer (kind 0, no source table) nothing is built.
TEST(PhosphorWithoutRenderer, BuildsNothing) {
    QVWaveformPlotRoot root;
    root.setRect({0, 0, 100, 50});
    PlotLayerPhosphor p;
    root.addLayer(&p);
    p.update(1.0 / 60.0);
    EXPECT_FALSE(p.shadersBuilt);
    EXPECT_FALSE(p.hasComposite());
    EXPECT_EQ(p.passesRun, 0u);
    // p is declared after root and so destroyed first; the list has to be emptied while p still
    // exists.
    root.layers().removeAll();
}

} // namespace
} // namespace qv
