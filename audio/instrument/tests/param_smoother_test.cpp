/*
 * Checks which rows ParamSmoother lists, how it glides them and when it counts them as at rest.
 * The fixture builds the list and sets 48 kHz coefficients; the tests then pass the records to
 * beginBlock and, where samples matter, call render. Smoothing has two stages: beginBlock moves a
 * record's value towards its target once per block, and a one-pole filter in render follows that
 * movement sample by sample.
 */
#include "audio/instrument/param_smoother.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/plugin_descriptor.h"
#include "audio/processor.h"

namespace ostrel {
namespace {

// Rows 0 and 2 are smoothed; row 1 is stepped, row 3 a switch, row 4 jumps.
struct SmootherFixture : ::testing::Test {
    qva::ParameterRow rows[5];
    qva::SmoothingRecord rec[5];
    ParamSmoother sm;

    void SetUp() override {
        rows[0].smoothingMs = 20.0f;
        rows[1].smoothingMs = 20.0f;
        rows[1].flags = qva::kParamStepped;
        rows[2].smoothingMs = 30.0f;
        rows[3].smoothingMs = 20.0f;
        rows[3].flags = qva::kParamSwitch;
        sm.buildList(rows, 5);
        sm.updateCoefficients(48000.0, 4096);
        for (auto& r : rec) {
            r.current = r.target = 0.5f;
            r.rate = 1.0f / (0.02f * 48000.0f);
            r.epsilon = 1e-6f;
        }
    }
};

TEST_F(SmootherFixture, ListsOnlySmoothedContinuousRows) {
    ASSERT_EQ(sm.listCount(), 2);
    EXPECT_EQ(sm.listed(0), 0);
    EXPECT_EQ(sm.listed(1), 2);
    // The time constant is a third of the row's smoothing time, so 20 ms gives about 6.67 ms.
    EXPECT_DOUBLE_EQ(sm.timeConstant(0), 0.02 / 3);
    EXPECT_DOUBLE_EQ(sm.coefficient(0), 1.0 - std::exp(-1.0 / (0.02 / 3 * 48000.0)));
    EXPECT_EQ(sm.capacity(), 4096u);
}

TEST_F(SmootherFixture, ParameterAtRestIsInactiveAndExact) {
    sm.beginBlock(rec, 64);
    EXPECT_FALSE(sm.isActive(0));
    EXPECT_FALSE(sm.anyActive());
    EXPECT_EQ(sm.signal(0).at(17), 0.5);
    // Within the 1e-9 rule counts as rest too.
    rec[0].current = rec[0].target = 0.5f;
    sm.beginBlock(rec, 64);
    EXPECT_FALSE(sm.signal(0).active());
}

TEST_F(SmootherFixture, MovingTargetGlidesPerSample) {
    sm.beginBlock(rec, 64); // initialises at 0.5
    rec[0].target = 1.0f;
    sm.beginBlock(rec, 64);
    ASSERT_TRUE(sm.isActive(0));
    EXPECT_FALSE(sm.isActive(2));
    // With rate 1/960, decay is exp(-64/960), about 0.9355, so the record moves from 0.5 to about
    // 0.5322 in this block.
    const float decay = static_cast<float>(std::exp(-static_cast<double>(rec[0].rate) * 64));
    EXPECT_EQ(rec[0].decay, decay);
    EXPECT_EQ(rec[0].cachedLength, 64u);
    const float v = 1.0f - (1.0f - 0.5f) * decay;
    EXPECT_EQ(rec[0].current, v);
    // The filter's target still starts at the old value; the step carries it to v over the 64 host
    // samples.
    EXPECT_EQ(sm.target(0), 0.5);
    EXPECT_DOUBLE_EQ(sm.step(0), static_cast<double>((v - 0.5f) / 64.0f));

    // Factor 4: the target advances after every fourth internal sample.
    sm.render(64, 4);
    const double c = sm.coefficient(0);
    double y = 0.5, t = 0.5;
    const double d = sm.step(0) == 0 ? 0 : static_cast<double>((v - 0.5f) / 64.0f);
    for (int j = 0; j < 256; ++j) {
        // The filter runs before the target moves, so the first four outputs stay at 0.5.
        y = y + (t - y) * c;
        ASSERT_EQ(sm.buffer(0)[j], y) << j;
        if ((j + 1) % 4 == 0) t += d;
    }
    EXPECT_EQ(sm.current(0), y);
    EXPECT_EQ(sm.signal(0).at(10), sm.buffer(0)[10]);
}

TEST_F(SmootherFixture, SnapRecordJumpsTheTarget) {
    sm.beginBlock(rec, 64);
    // The snap mark skips the record's own glide: its value reaches 0.9 at once, which leaves a
    // step of 0.
    rec[2].target = 0.9f;
    rec[2].snap = 1;
    sm.beginBlock(rec, 64);
    EXPECT_EQ(rec[2].current, 0.9f);
    EXPECT_DOUBLE_EQ(sm.target(2), 0.9f);
    EXPECT_EQ(sm.step(2), 0.0);
    // The one-pole filter still glides from the old value.
    EXPECT_TRUE(sm.isActive(2));
    sm.render(64, 1);
    EXPECT_GT(sm.buffer(2)[0], 0.5);
    EXPECT_LT(sm.buffer(2)[63], 0.9);
    sm.snap();
    EXPECT_FALSE(sm.anyActive());
    EXPECT_EQ(sm.current(2), sm.target(2));
}

TEST_F(SmootherFixture, FirstBlockAfterResetJumps) {
    rec[0].current = rec[0].target = 0.8f;
    sm.initialised = false;
    sm.beginBlock(rec, 32);
    EXPECT_FALSE(sm.isActive(0));
    EXPECT_DOUBLE_EQ(sm.current(0), 0.8f);
}

TEST_F(SmootherFixture, NonFiniteValueRestartsFromItsTarget) {
    sm.beginBlock(rec, 16);
    // An infinite value reaches the filter, where inf - inf gives NaN and recursion would keep it;
    // ending on 0.25 shows that the state was replaced.
    rec[0].current = rec[0].target = INFINITY;
    sm.beginBlock(rec, 16);
    sm.render(16, 1);
    rec[0].current = rec[0].target = 0.25f;
    sm.beginBlock(rec, 16);
    sm.render(16, 1);
    EXPECT_TRUE(std::isfinite(sm.signal(0).at(15)));
    EXPECT_DOUBLE_EQ(sm.signal(0).at(15), 0.25);
}

TEST_F(SmootherFixture, BuffersOnlyGrow) {
    sm.updateCoefficients(96000.0, 1024);
    EXPECT_EQ(sm.capacity(), 4096u);
    sm.updateCoefficients(96000.0, 8192);
    EXPECT_EQ(sm.capacity(), 8192u);
    // Row 2 smooths over 30 ms, hence 0.01 s here, and its coefficient follows the new sample
    // rate.
    EXPECT_DOUBLE_EQ(sm.coefficient(2), 1.0 - std::exp(-1.0 / (0.01 * 96000.0)));
}

} // namespace
} // namespace ostrel
