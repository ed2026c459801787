#include "base/smoothing_filter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A filter whose first-step flag has been used up, at rest at 0.
jx::SmoothingFilter settledAtZero() {
    jx::SmoothingFilter f;
    f.step(0.0, 1.0 / 60.0);
    return f;
}

TEST(SmoothingFilter, ConstructionAndReset) {
    jx::SmoothingFilter f;
    EXPECT_EQ(f.base, 0.0);
    EXPECT_EQ(f.parameter, 0.1);
    EXPECT_FALSE(f.flag);
    EXPECT_TRUE(f.firstStep);
    f.step(3.0, 0.1);
    f.parameter = 7.0;
    f.flag = true;
    f.reset(5.0);
    EXPECT_EQ(f.base, 5.0);
    EXPECT_EQ(f.s1, 0.0);
    EXPECT_EQ(f.s2, 0.0);
    EXPECT_EQ(f.parameter, 0.1);
    EXPECT_TRUE(f.flag); // not the filter's to reset
    EXPECT_TRUE(f.firstStep);
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(f.step(5.0, 1.0 / 60.0), 5.0);
}

TEST(SmoothingFilter, StepsTowardATarget) {
    jx::SmoothingFilter f = settledAtZero();
    const double expected[] = {0.18980679243321377, 0.36108026216716965, 0.49758191758488757};
    for (double e : expected) EXPECT_NEAR(f.step(1.0, 1.0 / 60.0), e, 1e-12);
    EXPECT_EQ(f.base, 0.0); // the output is base + filter state; base is not moved
}

TEST(SmoothingFilter, FirstStepAfterResetIgnoresTheFrameTime) {
    for (double frame : {1.0 / 60.0, 2.5, 1e6}) {
        jx::SmoothingFilter f;
        EXPECT_NEAR(f.step(1.0, frame), 0.023740122135808464, 1e-12) << frame;
        EXPECT_FALSE(f.firstStep);
        EXPECT_NEAR(f.step(1.0, 1.0 / 60.0), 0.23859904207855773, 1e-12);
        f.reset(0.0);
        EXPECT_NEAR(f.step(1.0, frame), 0.023740122135808464, 1e-12) << frame;
    }
}

TEST(SmoothingFilter, LongFramesStayStable) {
    jx::SmoothingFilter f = settledAtZero();
    double v = 0.0;
    for (int i = 0; i < 200; ++i) {
        v = f.step(1.0, 1.0);
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LT(std::fabs(v), 10.0);
    }
    EXPECT_NEAR(v, 1.0, 1e-6);
    // A one-second frame is clamped like any longer frame.
    jx::SmoothingFilter a = settledAtZero(), b = settledAtZero();
    EXPECT_EQ(a.step(1.0, 1.0), b.step(1.0, 100.0));
}

TEST(SmoothingFilter, AccumulateShiftsTheOutputOnly) {
    jx::SmoothingFilter plain = settledAtZero(), shifted = settledAtZero();
    plain.step(1.0, 1.0 / 60.0);
    shifted.step(1.0, 1.0 / 60.0);
    EXPECT_EQ(shifted.accumulate(2.5), 2.5);
    // The shifted filter follows a target moved by the same amount identically.
    for (int i = 0; i < 5; ++i) {
        double p = plain.step(1.0, 1.0 / 60.0);
        double s = shifted.step(3.5, 1.0 / 60.0);
        EXPECT_NEAR(s - p, 2.5, 1e-12) << i;
    }
}

} // namespace
