// The phosphor layer's passes on the GL renderer, read back on EGL
// surfaceless: the accumulation against the beam's profile evaluated here,
// fading and restarting, the brightness reference, the composite through
// the look-up rows, bloom, the screen pass's skipping, and the renderer
// options without compute programs and without 4.3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyzers/phosphor.h"
#include "audio_ui/waveform_plot_root.h"
#include "render/draw_context.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"

namespace qv {
namespace {

using test::Rgba;

constexpr int32_t kW = 200, kH = 100;
constexpr double kDt = 1.0 / 60.0;

double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The beam's value at (u, lateral) (beam radii) of a segment len radii long.
double beamProfile(double u, double lateral, double len) {
    constexpr double sigma = 0.25;
    const auto g = [](double x) { return smooth(1.6, 0.0, std::abs(x)); };
    const auto e = [](double x) { return 2 * smooth(-2.0, 2.0, x) - 1; };
    if (len / sigma < 0.01) return g(std::hypot(u, lateral) / sigma);
    return 0.886226925 * sigma / len * (e(u / sigma) - e((u - len) / sigma)) * g(lateral / sigma);
}

// A row of read-back pixels lies at pixel height kH - row - 0.5 (values
// rise upwards).
double pixelY(int32_t row) {
    return kH - row - 0.5;
}

class PhosphorOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        layer.install(context, &renderer);
        root.setRect({0, 0, kW, kH});
        root.addLayer(&phosphor);
        phosphor.persistence = 0;
        phosphor.bloomEnabled = false;
        phosphor.trail = 0;
    }
    void TearDown() override {
        if (context) phosphor.releaseResources();
        root.layers().removeAll();
        layer.uninstall();
        GLTest::TearDown();
    }
    bool hasCompute() const { return renderer.glVersion() >= 43; }
    // XY mode over a 2:1 target: x -2 .. 2 and y -1 .. 1, 50 px a unit.
    void xySegment(float x0, float y0, float x1, float y1) {
        phosphor.xyMode = true;
        phosphor.xyPoints = {{x0, y0}, {x1, y1}};
    }
    std::vector<float> accumulation(int32_t i) {
        std::vector<float> v;
        EXPECT_TRUE(renderer.readRenderTargetFloat(phosphor.accumulation[i], v));
        return v;
    }
    std::vector<uint8_t> colours(uint16_t target) {
        std::vector<uint8_t> v;
        EXPECT_TRUE(renderer.readRenderTarget(target, v));
        return v;
    }
    static float at(const std::vector<float>& v, int32_t x, int32_t row) { return v[size_t(row) * kW + x]; }
    static Rgba rgba(const std::vector<uint8_t>& v, int32_t x, int32_t row) {
        const uint8_t* p = v.data() + (size_t(row) * kW + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    uint32_t brightness() {
        uint32_t value = 0;
        EXPECT_TRUE(renderer.readStorageBuffer(phosphor.brightnessBuffer, 0, &value, 4));
        return value;
    }

    test::GLDrawingLayer layer;
    QVWaveformPlotRoot root;
    PlotLayerPhosphor phosphor;
};

TEST_F(PhosphorOnGL, SegmentAndSpotFollowTheBeamProfile) {
    if (!hasCompute()) GTEST_SKIP() << "the beam reads a storage buffer (GL 4.3)";
    phosphor.beamWidth = 8; // radius 4 px
    const double r = 4;
    // 95 .. 105 px at y = 50 px: 2.5 radii long.
    xySegment(-0.1f, 0, 0.1f, 0);
    phosphor.update(kDt);
    ASSERT_TRUE(phosphor.hasComposite());
    std::vector<float> v = accumulation(0);
    for (int32_t x : {99, 100, 101})
        for (int32_t row = 46; row <= 54; ++row) {
            const double want = beamProfile((x + 0.5 - 95) / r, (pixelY(row) - 50) / r, 2.5);
            EXPECT_NEAR(at(v, x, row), want, 1e-3) << x << " " << row;
        }
    EXPECT_GT(at(v, 100, 50), 0.1f);
    // Two equal points: a round spot of the profile around (100, 50).
    xySegment(0, 0, 0, 0);
    phosphor.update(kDt);
    v = accumulation(0);
    for (int32_t dx = -3; dx <= 3; ++dx)
        for (int32_t row = 47; row <= 52; ++row) {
            const double want = beamProfile((100 + dx + 0.5 - 100) / r, (pixelY(row) - 50) / r, 0);
            EXPECT_NEAR(at(v, 100 + dx, row), want, 1e-3) << dx << " " << row;
        }
    EXPECT_NEAR(at(v, 101, 49), at(v, 101, 50), 1e-5) << "the spot is symmetric about its centre";
}

TEST_F(PhosphorOnGL, FramesRestartFromBlackOrFadeWithThePersistence) {
    if (!hasCompute()) GTEST_SKIP() << "the beam reads a storage buffer (GL 4.3)";
    phosphor.beamWidth = 8;
    xySegment(-0.5f, 0, 0.5f, 0);
    phosphor.update(kDt);
    const std::vector<float> one = accumulation(0);
    // Persistence 0, and while frozen: only this frame's beam.
    phosphor.update(kDt);
    EXPECT_NEAR(at(accumulation(0), 100, 50), at(one, 100, 50), 1e-6);
    phosphor.persistence = 0.1f;
    phosphor.frozen = true;
    phosphor.update(kDt);
    const std::vector<float> held = accumulation(0);
    phosphor.update(kDt);
    EXPECT_NEAR(at(accumulation(0), 100, 50), at(held, 100, 50), 1e-6);
    // Fading: a frame without points shrinks every pixel by exp(-dt / p).
    phosphor.frozen = false;
    phosphor.xyPoints.clear();
    phosphor.update(kDt);
    const std::vector<float> faded = accumulation(0);
    for (int32_t x : {80, 100, 120})
        for (int32_t row : {49, 50, 51})
            EXPECT_NEAR(at(faded, x, row), at(held, x, row) * std::exp(-kDt / 0.1), 1e-4) << x << " " << row;
    // A second trace without points is cleared every frame.
    for (float value : accumulation(1)) ASSERT_EQ(value, 0.0f);
}

TEST_F(PhosphorOnGL, BrightnessReferenceWithAndWithoutAutoGain) {
    if (!hasCompute()) GTEST_SKIP() << "the brightest-pixel search is a compute program (GL 4.3)";
    xySegment(-1, 0.2f, 1, -0.3f);
    phosphor.autoIntensity = false;
    phosphor.update(kDt);
    EXPECT_EQ(brightness(), 65536u);
    phosphor.autoIntensity = true;
    phosphor.update(kDt);
    const std::vector<float> a = accumulation(0), b = accumulation(1);
    const float largest =
        std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    EXPECT_EQ(brightness(), std::max(1u, uint32_t(largest * 65536.0f)));
    // The three buffers take turns.
    const uint16_t used = phosphor.brightnessBuffer;
    phosphor.update(kDt);
    EXPECT_NE(phosphor.brightnessBuffer, used);
}

TEST_F(PhosphorOnGL, CompositeIsTheSumOfBothLookUpRows) {
    if (!hasCompute()) GTEST_SKIP() << "the composite reads a storage buffer (GL 4.3)";
    std::vector<float> l(kW, 0.3f), rr(kW, -0.2f);
    root.setWaveData({l.data(), rr.data(), 2, uint32_t(kW), 0}, nullptr, true);
    phosphor.channelMode = 3;
    phosphor.beamWidth = 12;
    phosphor.intensity = 1.5f;
    phosphor.update(kDt);
    uint8_t lut[2][256 * 4];
    bakeTraceLut(phosphor.traceGradient(0), lut[0]);
    bakeTraceLut(phosphor.traceGradient(1), lut[1]);
    const auto sample = [&lut](int32_t row, double u, int32_t k) {
        const double t = std::clamp(u, 0.0, 1.0) * 256.0 - 0.5;
        const int32_t i0 = std::clamp(int32_t(std::floor(t)), 0, 255), i1 = std::min(i0 + 1, 255);
        const double f = t < 0 ? 0.0 : t - std::floor(t);
        return (lut[row][i0 * 4 + k] * (1 - f) + lut[row][i1 * 4 + k] * f) / 255.0;
    };
    const std::vector<float> a = accumulation(0), b = accumulation(1);
    const std::vector<uint8_t> out = colours(phosphor.compositeTarget);
    const double maxv = std::max(brightness() / 65536.0, 1e-6);
    int32_t lit = 0;
    for (int32_t row = 0; row < kH; row += 3) {
        const double i0 = std::pow(std::max(at(a, 100, row) * 1.5 / maxv, 0.0), 0.5);
        const double i1 = std::pow(std::max(at(b, 100, row) * 1.5 / maxv, 0.0), 0.5);
        const Rgba got = rgba(out, 100, row);
        const int want[3] = {int(std::lround(std::min(1.0, sample(0, i0, 0) + sample(1, i1, 0)) * 255)),
                             int(std::lround(std::min(1.0, sample(0, i0, 1) + sample(1, i1, 1)) * 255)),
                             int(std::lround(std::min(1.0, sample(0, i0, 2) + sample(1, i1, 2)) * 255))};
        EXPECT_TRUE(test::near(got, {want[0], want[1], want[2], 255}, 2)) << row;
        lit += i0 > 0.2 || i1 > 0.2;
    }
    EXPECT_GT(lit, 2);
    // Both traces are lit where their values sit: 0.3 is 65 % up, -0.2 40 %.
    EXPECT_GT(at(a, 100, 35), 0.5f * *std::max_element(a.begin(), a.end()));
    EXPECT_GT(at(b, 100, 60), 0.5f * *std::max_element(b.begin(), b.end()));
}

TEST_F(PhosphorOnGL, AGradientSetIsBakedAtTheNextUpdate) {
    if (!hasCompute()) GTEST_SKIP() << "the composite reads a storage buffer (GL 4.3)";
    xySegment(-1, 0, 1, 0);
    phosphor.beamWidth = 8;
    phosphor.update(kDt);
    EXPECT_GT(rgba(colours(phosphor.compositeTarget), 100, 50).g, 100) << "the default cyan";
    GradientStops red;
    red.insertStop(0.0f, jx::Color(0, 0, 0, 255), 0.5f);
    red.insertStop(1.0f, jx::Color(255, 0, 0, 255), 0.5f);
    phosphor.setTraceGradient(0, red);
    EXPECT_TRUE(phosphor.lutDirty);
    phosphor.update(kDt);
    EXPECT_FALSE(phosphor.lutDirty);
    const Rgba beam = rgba(colours(phosphor.compositeTarget), 100, 50);
    EXPECT_GT(beam.r, 100);
    EXPECT_LE(beam.g, 2);
    EXPECT_LE(beam.b, 2);
}

TEST_F(PhosphorOnGL, SplitChannelsSitInTheUpperAndLowerHalves) {
    if (!hasCompute()) GTEST_SKIP() << "the beam reads a storage buffer (GL 4.3)";
    std::vector<float> zeros(kW, 0.0f);
    root.setWaveData({zeros.data(), zeros.data(), 2, uint32_t(kW), 0}, nullptr, true);
    root.setRangeY(-1, 1);
    phosphor.channelMode = 4;
    phosphor.beamWidth = 4;
    phosphor.update(kDt);
    ASSERT_EQ(phosphor.traceA.size(), size_t(kW));
    EXPECT_FLOAT_EQ(phosphor.traceA[10], 0.5f);
    EXPECT_FLOAT_EQ(phosphor.traceB[10], -0.5f);
    // 0.5 of -1 .. 1 is a quarter down from the top, -0.5 three quarters.
    const std::vector<float> a = accumulation(0), b = accumulation(1);
    EXPECT_GT(at(a, 100, 25), 0.0f);
    EXPECT_EQ(at(a, 100, 75), 0.0f);
    EXPECT_GT(at(b, 100, 74), 0.0f);
    EXPECT_EQ(at(b, 100, 25), 0.0f);
}

TEST_F(PhosphorOnGL, BloomLightsBesideABrightLine) {
    if (!hasCompute()) GTEST_SKIP() << "the composite reads a storage buffer (GL 4.3)";
    xySegment(-1.5f, 0, 1.5f, 0);
    phosphor.beamWidth = 4;
    phosphor.update(kDt);
    const Rgba plain = rgba(colours(phosphor.compositeTarget), 100, 40);
    phosphor.bloomEnabled = true;
    phosphor.glow = 1.0f;
    phosphor.bloomRadius = 24;
    phosphor.update(kDt);
    const Rgba bloomed = rgba(colours(phosphor.compositeTarget), 100, 40);
    EXPECT_GT(bloomed.g + bloomed.b, plain.g + plain.b + 4);
}

TEST_F(PhosphorOnGL, ScreenPassOnlyWhenItShowsSomething) {
    if (!hasCompute()) GTEST_SKIP() << "the composite reads a storage buffer (GL 4.3)";
    xySegment(-1, 0, 1, 0);
    phosphor.lift = 1.0f;
    phosphor.update(kDt);
    EXPECT_FALSE(phosphor.ranScreenPass) << "lift alone lights only a non-black face";
    EXPECT_EQ(phosphor.outputTarget, phosphor.compositeTarget);
    phosphor.faceColor = 0xFF102030u;
    phosphor.update(kDt);
    EXPECT_TRUE(phosphor.ranScreenPass);
    EXPECT_EQ(phosphor.outputTarget, phosphor.bloomTarget);
    // Away from the beam the face is lit by face (1 + 2 lift (1 - r2)).
    const double cx = (100.5 / kW - 0.5) * 2.0, cy = 10.5 / kH - 0.5;
    const double lit = 1 + 2 * (1 - (cx * cx + cy * cy) / (0.25 * 5));
    const auto face = [lit](int byte) { return int(std::lround(std::min(255.0, byte * lit))); };
    EXPECT_TRUE(test::near(rgba(colours(phosphor.bloomTarget), 100, 10),
                           {face(0x30), face(0x20), face(0x10), 255}, 2));
}

// Ink mode keeps the beam's colour straight with its coverage as alpha; the
// screen pass paints it over the face, and without a screen program the
// composite drawn over the same face must show the same (not the colour
// added at full strength over the face faded by the coverage).
TEST_F(PhosphorOnGL, InkCompositeShownWithoutTheScreenPassMatchesIt) {
    if (!hasCompute()) GTEST_SKIP() << "the composite reads a storage buffer (GL 4.3)";
    setSize(kW, kH);
    xySegment(-1.5f, 0, 1.5f, 0);
    // Without auto gain the beam (about 0.06 at its centre) stays below full
    // coverage all the way across.
    phosphor.beamWidth = 40;
    phosphor.autoIntensity = false;
    phosphor.gamma = 1;
    phosphor.intensity = 7;
    phosphor.inkBlend = true;
    phosphor.faceColor = 0xFF6040C0u;
    phosphor.update(kDt);
    ASSERT_TRUE(phosphor.ranScreenPass);
    const std::vector<uint8_t> screen = colours(phosphor.bloomTarget);
    renderer.destroyShaderProgram(phosphor.screenProgram);
    phosphor.screenProgram = PlotLayerPhosphor::kNone;
    phosphor.update(kDt);
    ASSERT_FALSE(phosphor.ranScreenPass);
    ASSERT_EQ(phosphor.outputTarget, phosphor.compositeTarget);
    const std::vector<uint8_t> ink = colours(phosphor.compositeTarget);
    list().clear();
    list().fillRect(0, 0, kW, kH, phosphor.faceColor);
    phosphor.paintOver(list(), {0, 0, kW, kH});
    ASSERT_TRUE(capture());
    // The line is symmetric about pixel height 50, so read-back rows and
    // screen rows pair up either way round.
    int32_t partlyCovered = 0;
    for (int32_t row = 36; row < 64; ++row) {
        const Rgba beam = rgba(ink, 100, row);
        if (beam.a > 24 && beam.a < 232) ++partlyCovered;
        EXPECT_TRUE(test::near(GLTest::at(100, row), rgba(screen, 100, row), 3))
            << "row " << row << ", beam (" << beam.r << ", " << beam.g << ", " << beam.b << ", " << beam.a
            << ")";
    }
    EXPECT_GE(partlyCovered, 2) << "the beam's edge must be partly covered for this to show anything";
}

// The renderer's option that refuses compute programs only: the reference
// stays 1.0 with auto gain on, so the beam is not saturated.
class PhosphorWithoutCompute : public PhosphorOnGL {
protected:
    PhosphorWithoutCompute() { deviceRefusesCompute = true; }
};

TEST_F(PhosphorWithoutCompute, AutoGainKeepsTheReferenceAndTheBeamUnsaturated) {
    if (!hasCompute()) GTEST_SKIP() << "storage buffers need GL 4.3";
    xySegment(-1, 0, 1, 0);
    phosphor.beamWidth = 8;
    phosphor.update(kDt);
    EXPECT_EQ(phosphor.maxProgram, 0xFFFF);
    ASSERT_TRUE(phosphor.hasComposite());
    EXPECT_EQ(brightness(), 65536u);
    // The beam (about 0.015 here) shows a dark colour, not the top one.
    const std::vector<float> a = accumulation(0);
    const std::vector<uint8_t> out = colours(phosphor.compositeTarget);
    for (int32_t row : {49, 50}) {
        EXPECT_GT(at(a, 100, row), 0.0f);
        EXPECT_LT(rgba(out, 100, row).g, 200) << at(a, 100, row);
        EXPECT_GT(rgba(out, 100, row).b, 20) << at(a, 100, row);
    }
    const Rgba outside = rgba(colours(phosphor.compositeTarget), 100, 10);
    EXPECT_TRUE(test::near(outside, {0, 0, 0, 255}, 1));
}

// The 3.3 renderer: no storage buffers, so no beam and no composite; the
// face is filled under the plot root's own trace.
class PhosphorOn33 : public PhosphorOnGL {
protected:
    PhosphorOn33() { deviceOnly33 = true; }
};

TEST_F(PhosphorOn33, ProgramsWithBuffersAreMissingAndTheFaceIsFilled) {
    xySegment(-1, 0, 1, 0);
    phosphor.update(kDt);
    EXPECT_EQ(phosphor.beamYtProgram, 0xFFFF);
    EXPECT_EQ(phosphor.beamXyProgram, 0xFFFF);
    EXPECT_EQ(phosphor.compositeProgram, 0xFFFF);
    EXPECT_EQ(phosphor.maxProgram, 0xFFFF);
    EXPECT_FALSE(phosphor.hasComposite());
    EXPECT_EQ(phosphor.passesRun, 0u);
    phosphor.faceColor = 0x40112233u;
    list().clear();
    phosphor.paintUnder(list(), {0, 0, 64, 48});
    phosphor.paintOver(list(), {0, 0, 64, 48});
    ASSERT_TRUE(capture());
    EXPECT_TRUE(test::near(GLTest::at(5, 5), {0x33, 0x22, 0x11, 255}, 1)) << "the face made opaque";
}

} // namespace
} // namespace qv
