/*
 * Exercises the decimator by choosing a factor with configure and then handing decimate that many
 * input samples per call, each call giving one output at the base rate. The stages carry filter
 * state from call to call, so the gain tests run long enough for the start-up transient to fade,
 * while the last two tests look at when that state is cleared.
 */
#include "audio/instrument/halfband_decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ostrel {
namespace {

TEST(HalfbandDecimator, StageCountPerFactor) {
    struct Case {
        int factor;
        int stages;
    };
    // The count is the whole part of log2(factor), limited to four: 3 gives one stage like 2, and
    // 64 gives four like 16.
    for (const Case c :
         {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{8, 3}, Case{16, 4}, Case{64, 4}}) {
        HalfbandDecimator d;
        d.configure(c.factor);
        EXPECT_EQ(d.stageCount(), c.stages) << "factor " << c.factor;
    }
}

TEST(HalfbandDecimator, CoefficientSetsAlternateBranches) {
    HalfbandDecimator d;
    d.configure(16);
    // The final stage splits 9 coefficients 5 / 4, the earlier ones 4 into 2 / 2.
    EXPECT_EQ(d.stage(0).countA, 5);
    EXPECT_EQ(d.stage(0).countB, 4);
    EXPECT_DOUBLE_EQ(d.stage(0).branchA[0].a, 0.030056471440868836);
    EXPECT_DOUBLE_EQ(d.stage(0).branchB[0].a, 0.11361863769336279);
    // Coefficients are dealt out in turn, so branchA[k] holds index 2k and branchB[k] index 2k +
    // 1; branchA[4] is therefore index 8, the last of the nine.
    EXPECT_DOUBLE_EQ(d.stage(0).branchA[4].a, 0.9500794549889766);
    for (int s = 1; s < 4; ++s) {
        EXPECT_EQ(d.stage(s).countA, 2);
        EXPECT_EQ(d.stage(s).countB, 2);
        EXPECT_DOUBLE_EQ(d.stage(s).branchA[1].a, 0.39331856747028787);
        EXPECT_DOUBLE_EQ(d.stage(s).branchB[1].a, 0.7457127173448399);
    }
}

TEST(HalfbandDecimator, FactorOnePassesFirstInputThrough) {
    HalfbandDecimator d;
    d.configure(1);
    const double in[2] = {0.25, 9.0};
    EXPECT_EQ(d.decimate(in), 0.25);
    EXPECT_EQ(d.decimate(in + 1), 9.0);
}

TEST(HalfbandDecimator, UnitGainAtDc) {
    for (int factor : {2, 4, 8}) {
        HalfbandDecimator d;
        d.configure(factor);
        std::vector<double> in(factor, 0.7);
        double y = 0.0;
        for (int i = 0; i < 3000; ++i) y = d.decimate(in.data());
        EXPECT_NEAR(y, 0.7, 1e-10) << "factor " << factor;
    }
}

// Passband tones pass at unit gain; tones that would alias into the base
// band are removed.
TEST(HalfbandDecimator, RejectsAliasesAtFactorTwoAndFour) {
    struct Case {
        int factor;
        double hz; // in units of the base rate
        double minGain, maxGain;
    };
    // Tones above 0.5 would fold back: 0.75 lands on 0.25 and 0.9 on 0.1. At factor 4, halving the
    // rate to 2 turns 1.7 into 0.3, which the final stage passes, so the earlier, shorter stage
    // has to remove it, under the looser limit of 1e-3.
    for (const Case c : {Case{2, 0.05, 0.99, 1.01}, Case{2, 0.3, 0.98, 1.02}, Case{2, 0.75, 0.0, 1e-4},
                         Case{2, 0.9, 0.0, 1e-4}, Case{4, 0.1, 0.98, 1.01}, Case{4, 0.8, 0.0, 1e-4},
                         Case{4, 1.7, 0.0, 1e-3}}) {
        HalfbandDecimator d;
        d.configure(c.factor);
        const int frames = 4000;
        double peak = 0.0;
        std::vector<double> in(c.factor);
        for (int j = 0; j < frames; ++j) {
            for (int k = 0; k < c.factor; ++k)
                in[k] = std::sin(2.0 * M_PI * c.hz * (j * c.factor + k) / c.factor);
            const double y = d.decimate(in.data());
            if (j > 500) peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GE(peak, c.minGain) << "factor " << c.factor << " hz " << c.hz;
        EXPECT_LE(peak, c.maxGain) << "factor " << c.factor << " hz " << c.hz;
    }
}

TEST(HalfbandDecimator, ResetClearsStateAndKeepsStages) {
    HalfbandDecimator d;
    d.configure(4);
    const double in[4] = {1.0, -1.0, 0.5, 2.0};
    // The output of a freshly configured filter is the reference; after the reset the same input
    // must reproduce it exactly, not just closely.
    const double first = d.decimate(in);
    for (int i = 0; i < 10; ++i) d.decimate(in);
    d.resetStages();
    EXPECT_EQ(d.stageCount(), 2);
    EXPECT_EQ(d.decimate(in), first);
}

TEST(HalfbandDecimator, ReenabledStageStartsCleared) {
    HalfbandDecimator d;
    d.configure(4);
    const double in[4] = {1.0, 3.0, -2.0, 0.5};
    for (int i = 0; i < 5; ++i) d.decimate(in);
    // Without leftover state here, the zero checks below would hold even if nothing had been
    // cleared.
    ASSERT_NE(d.stage(1).delayedOdd, 0.0);
    d.configure(2);
    for (int i = 0; i < 5; ++i) d.decimate(in);
    d.configure(4);
    EXPECT_EQ(d.allocatedStages(), 2);
    const auto& st = d.stage(1);
    EXPECT_EQ(st.delayedOdd, 0.0);
    for (int k = 0; k < st.countA; ++k) EXPECT_EQ(st.branchA[k].y1, 0.0);
    for (int k = 0; k < st.countB; ++k) EXPECT_EQ(st.branchB[k].x1, 0.0);
    EXPECT_NE(d.stage(0).delayedOdd, 0.0); // the stage that stayed in use keeps running
}

} // namespace
} // namespace ostrel
