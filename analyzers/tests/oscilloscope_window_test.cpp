// The oscilloscope's window in its rings: offsets past 2^32 samples show
// what small counts show, the freeze keeps the same samples on screen,
// and the automatic scale's step.
#include "analyzers/oscilloscope_window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// The ring position the root shows at visible x, modulo the ring.
uint64_t shownAt(int32_t rootOffset, double x) {
    return (uint64_t(rootOffset) + uint64_t(x)) % kOscilloscopeRing;
}

TEST(OscilloscopeWindow, LargeCountsShowTheSameSamples) {
    const double lo = 0, span = 2205;
    for (uint64_t w : {uint64_t(50000), uint64_t(3) << 31, (uint64_t(1) << 32) + 12345, uint64_t(1) << 40}) {
        const double e = double(w) - span / 2;
        const uint64_t offset = oscilloscopeOffset(e, lo, span);
        const int32_t root = rootSampleOffset(offset);
        EXPECT_GE(root, 0);
        EXPECT_LT(root, int32_t(kOscilloscopeRing));
        // The newest sample sits at the right edge, the anchor in the middle.
        EXPECT_EQ(shownAt(root, lo + span), w % kOscilloscopeRing) << w;
        EXPECT_EQ(shownAt(root, lo + span / 2), uint64_t(e) % kOscilloscopeRing) << w;
    }
    EXPECT_EQ(oscilloscopeOffset(100, 0, 2205), 0u) << "at least 0";
    EXPECT_EQ(oscilloscopeOffset(1102.5 + 10.5, 0, 2205), 11u) << "halves away from zero";
}

TEST(OscilloscopeWindow, FreezeKeepsTheSamplesOnScreen) {
    for (uint64_t count : {uint64_t(30000), uint64_t(70000), (uint64_t(1) << 33) + 777}) {
        const double lo = 0, span = 2205;
        const uint64_t old = oscilloscopeOffset(double(count) - span / 2, lo, span);
        const FreezeShift f = oscilloscopeFreezeShift(count, old);
        EXPECT_EQ(f.offset, count > kOscilloscopeRing ? count - kOscilloscopeRing : 0);
        // Old view: old + lo .. old + hi; new view: new + lo + shift .. the same.
        EXPECT_EQ(f.offset + uint64_t(int64_t(lo) + f.shift), old + uint64_t(lo)) << count;
        EXPECT_LE(f.shift + int64_t(span), int64_t(kOscilloscopeRing)) << "inside the held ring";
    }
}

TEST(OscilloscopeAutoScale, AimsThePeakAtTheTarget) {
    const AutoScale a;
    const double dt = 1.0 / 60;
    // 0.45 aims at 2.0 and rises from 1.0 with the 0.5 s release.
    EXPECT_NEAR(autoScaleStep(1.0f, 0.45f, dt, a), 1.0 + (1 - std::exp(-dt / 0.5)) * 1.0, 1e-6);
    // 1.8 lowers towards 0.5 with the 0.05 s attack.
    EXPECT_NEAR(autoScaleStep(1.0f, 1.8f, dt, a), 1.0 - (1 - std::exp(-dt / 0.05)) * 0.5, 1e-6);
    EXPECT_EQ(autoScaleStep(1.3f, 5e-7f, dt, a), 1.3f) << "silence leaves it";
    EXPECT_EQ(autoScaleStep(1.3f, 0.5f, 0, a), 1.3f);
    float s = 1.0f;
    for (int i = 0; i < 600; ++i) s = autoScaleStep(s, 0.001f, dt, a);
    EXPECT_NEAR(s, 64.0f, 1e-3) << "bounded by the maximum";
}

} // namespace
} // namespace qv
