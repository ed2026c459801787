/*
 * Renders LFO signals into vectors and compares them with fixed numbers: periods, peak levels,
 * slopes and the offset between the two ensemble outputs. LfoRun builds a new node for each run
 * and processes the whole length as one block, so no phase carries over between cases. The static
 * period formula is checked on its own and then supplies expected values for the rendered waves.
 */
#include "audio/instrument/lfo_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/instrument/tests/signal_measure.h"

namespace ostrel {
namespace {

constexpr double kRate = 48000.0;

struct LfoRun {
    std::vector<double> lfo, a, b;
    LfoRun(double rate, int wave, double seconds) {
        LfoNode node;
        const uint32_t n = static_cast<uint32_t>(seconds * kRate);
        lfo.resize(n);
        a.resize(n);
        b.resize(n);
        ParamSignal sig;
        sig.value = rate;
        node.process(sig, wave, kRate, 0, n, lfo.data(), a.data(), b.data());
    }
};

TEST(LfoNode, PeriodsOfTheRatePot) {
    struct Case {
        double rate, period;
    };
    for (const Case c : {Case{0.0, 4.943}, Case{0.5, 0.5521}, Case{1.0, 0.0589}}) {
        EXPECT_NEAR(LfoNode::period(c.rate, 0), c.period, c.period * 2e-4) << c.rate;
        // 3.2 periods give the frequency measurement several full cycles even at the slowest
        // setting, where the run lasts about 15.8 s.
        const LfoRun run(c.rate, 0, c.period * 3.2);
        EXPECT_NEAR(1.0 / test::measureFrequency(run.lfo, kRate), c.period, c.period * 1e-3) << c.rate;
    }
}

TEST(LfoNode, WaveShapes) {
    const LfoRun tri(1.0, 0, 0.2);
    double hi = -2, lo = 2;
    for (double v : tri.lfo) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    EXPECT_NEAR(hi, 0.499, 1e-3);
    EXPECT_NEAR(lo, -0.499, 1e-3);

    const LfoRun sq(1.0, 1, 0.2);
    const double p = LfoNode::period(1.0, 1) * kRate;
    int low = 0;
    for (size_t j = 0; j < static_cast<size_t>(p); ++j) {
        ASSERT_TRUE(sq.lfo[j] == -1.0 || sq.lfo[j] == 1.0);
        low += sq.lfo[j] < 0;
    }
    // The 1.5 samples of slack cover the truncated loop bound and an edge that falls between two
    // samples.
    EXPECT_NEAR(low, p / 2, 1.5);
    EXPECT_EQ(sq.lfo[0], -1.0);

    // RAMP UP rises over 1.09 e and falls back in 5.9 ms; RAMP DOWN mirrors it.
    const LfoRun up(0.5, 2, 2.0);
    const LfoRun down(0.5, 3, 2.0);
    const double e = (LfoNode::period(0.5, 0) / 2) * 1.09;
    EXPECT_NEAR(LfoNode::period(0.5, 2), e + 0.0059, 1e-12);
    int rising = 0, falling = 0;
    for (size_t j = 1; j < up.lfo.size(); ++j) {
        rising += up.lfo[j] > up.lfo[j - 1];
        falling += down.lfo[j] < down.lfo[j - 1];
    }
    // With e about 0.3009 s the rising share is 0.3009 / 0.3068, about 0.981. The tolerance must
    // cover an unfinished cycle, since 2 s hold about 6.5 periods.
    EXPECT_NEAR(rising / static_cast<double>(up.lfo.size()), e / (e + 0.0059), 0.002);
    EXPECT_NEAR(falling / static_cast<double>(up.lfo.size()), e / (e + 0.0059), 0.002);
    double upMax = 0;
    for (double v : up.lfo) upMax = std::max(upMax, v);
    EXPECT_NEAR(upMax, 0.857, 1e-3);
}

TEST(LfoNode, EnsembleTrianglesAThirdApart) {
    // Both ends of the rate pot must give 5.6 Hz: with wave 2 the ensemble does not follow the
    // pot.
    for (double rate : {0.0, 1.0}) {
        const LfoRun run(rate, 2, 1.0);
        EXPECT_NEAR(test::measureFrequency(run.a, kRate), 5.6, 1e-3);
        EXPECT_NEAR(test::measureFrequency(run.b, kRate), 5.6, 1e-3);
        // B at time t equals A one third of a period earlier.
        const size_t lag = static_cast<size_t>(std::lround(kRate / 5.6 / 3));
        double worst = 0.0;
        // Starting at lag keeps the unsigned index j - lag from wrapping. The exact third is
        // 2857.14 samples, so rounding to 2857 costs only about 0.00007 of level.
        for (size_t j = lag; j < run.a.size(); ++j)
            worst = std::max(worst, std::fabs(run.b[j] - run.a[j - lag]));
        EXPECT_LT(worst, 0.002);
        double hi = -2, lo = 2;
        for (double v : run.a) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        EXPECT_NEAR(hi, 1.0, 1e-3);
        EXPECT_NEAR(lo, -1.0, 1e-3);
    }
}

} // namespace
} // namespace ostrel
