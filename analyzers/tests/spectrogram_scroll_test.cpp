// The spectrogram's scroll smoothing: the four-section filter against the
// canonical trapezoidal one-pole, the hop for a requested speed, and the
// scroll position's snapping and its bound at the newest row.
#include "analyzers/spectrogram_scroll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// One-pole trapezoidal sections written as v = (x - s) g / (1 + g),
// y = v + s, s = y + v.
struct ReferenceCascade {
    double s[4] = {0, 0, 0, 0};
    double step(double x, double dt, double fc) {
        const double g = std::tan(3.14159265358979323846 * std::min(0.47, fc * dt / 8));
        double y = 0;
        for (int n = 0; n < 8; ++n) {
            double in = x;
            for (double& state : s) {
                const double v = (in - state) * g / (1 + g);
                y = v + state;
                state = y + v;
                in = y;
            }
        }
        return y;
    }
};

TEST(SpectrogramSmoothingFilter, ResetValueIsAFixedPoint) {
    for (double v : {0.0, 1.0, -37.5, 1999.25}) {
        SmoothingFilter f;
        f.reset(v, 5);
        for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(f.step(v, 1.0 / 60, 5), v);
    }
}

TEST(SpectrogramSmoothingFilter, StepsMatchTheFourSectionCascade) {
    const struct {
        double x, dt, fc;
    } inputs[] = {{1, 1.0 / 60, 3},   {1, 1.0 / 60, 3},   {5, 0.02, 100}, {-2, 0.5, 0.25},
                  {10, 1.0 / 144, 5}, {10, 1.0 / 144, 5}, {0, 2.0, 100},  {3, 1e-4, 100}};
    SmoothingFilter f;
    f.reset(0, 1);
    ReferenceCascade r;
    for (const auto& in : inputs) EXPECT_NEAR(f.step(in.x, in.dt, in.fc), r.step(in.x, in.dt, in.fc), 1e-12);
    // A unit step settles at 1 (unit gain at DC).
    SmoothingFilter g;
    g.reset(0, 1);
    double y = 0;
    for (int i = 0; i < 600; ++i) y = g.step(1, 1.0 / 60, 3);
    EXPECT_NEAR(y, 1.0, 1e-9);
}

TEST(SpectrogramHop, QuarterTransformFloor) {
    const double speed04 = (1.0 / 120) / (1 + 69 * 0.4 * 0.4 * 0.4);
    const SpectrogramHop h = spectrogramHop(speed04, 44100, 1024);
    EXPECT_DOUBLE_EQ(h.hopSamples, 256);
    EXPECT_NEAR(h.visibleFraction, 0.265, 0.001);
    EXPECT_NEAR(2000 * h.visibleFraction, 530, 1);
    EXPECT_NEAR(2000 * h.visibleFraction * h.hopSeconds, 3.08, 0.01);
    // A slow speed keeps every row; an unset speed and rate use the defaults.
    const SpectrogramHop slow = spectrogramHop(0.01, 48000, 1024);
    EXPECT_DOUBLE_EQ(slow.hopSamples, 480);
    EXPECT_DOUBLE_EQ(slow.visibleFraction, 1);
    const SpectrogramHop unset = spectrogramHop(0, 0, 16);
    EXPECT_NEAR(unset.hopSeconds, defaultSpectrogramRowSeconds(), 1e-15);
    EXPECT_NEAR(defaultSpectrogramRowSeconds(), 0.000866, 1e-6);
}

TEST(SpectrogramScrollPosition, NeverPassesTheNewestRowAndSnapsAfterAPause) {
    SpectrogramScroll s;
    s.rowSeconds = 0.01;
    double clock = 0;
    for (int frame = 0; frame < 120; ++frame) {
        clock += 1.0 / 60;
        if (frame % 3 == 0) s.newestRow += 5; // bursts of rows
        const double p = s.position(1.0 / 60, clock);
        ASSERT_LE(p, double(s.newestRow - s.rowBase)) << frame;
    }
    // Rows written during a one-second pause are not raced through.
    s.newestRow += 100;
    clock += 1.0;
    const double p = s.position(1.0 / 60, clock);
    EXPECT_DOUBLE_EQ(p, double(s.newestRow - s.rowBase));
}

TEST(SpectrogramScrollPosition, RowBaseKeepsPositionsSmall) {
    SpectrogramScroll s;
    s.rowSeconds = 0.01;
    s.newestRow = 2000 * 7 + 123;
    s.resyncFrames = 3; // as after a size change: the position snaps
    const double p = s.position(1.0 / 60, 0.1);
    EXPECT_EQ(s.rowBase, 2000 * 7);
    EXPECT_DOUBLE_EQ(p, 123);
    SpectrogramScroll unset;
    unset.newestRow = 4321;
    EXPECT_DOUBLE_EQ(unset.position(1.0 / 60, 0.1), 321);
}

} // namespace
} // namespace qv
