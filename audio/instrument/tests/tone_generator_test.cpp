/*
 * Checks the tone generator from its step table up to whole rendered signals. The table tests
 * compare the band-limited step and its edge corrections with their defining formulas. The
 * oscillator tests render from a fresh bank and compare pitch, levels, delay and aliasing with
 * values worked out from the divider chain. Where the uncorrected wave is needed, it is read from
 * the channel's ring right after a sample is rendered. The last tests push extreme or non-finite
 * pitches through and watch the counters.
 */
#include "audio/instrument/tone_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/instrument/band_limited_step.h"
#include "audio/instrument/tests/signal_measure.h"

namespace ostrel {
namespace {

constexpr double kRate = 48000.0;

// Expected pitch of the divider chain: 2^(o - 12 + r) * 5716480 / P.
double expectedHz(int note, int reg) {
    // Octaves start at note 5 here. Note 69 gives q = 64, o = 5 and s = 4, so 5716480 / 406 =
    // 14080, and with register 2 the factor 2^(5 - 12 + 2) = 1/32 makes it 440 Hz.
    const int q = note - 5;
    // Rounds down rather than towards zero, which keeps s in 0..11 for notes below 5 as well.
    const int o = static_cast<int>(std::floor(q / 12.0));
    const int s = q - 12 * o;
    return std::ldexp(5716480.0 / OscillatorBank::kDividers[s], o - 12 + reg);
}

// Renders from a new bank each time, so two calls with equal arguments start from the same
// counters and can be compared exactly. The result is indexed by output first, then by sample; a
// null pitch means no offset for the three voices.
std::vector<std::vector<double>> render(int note, const ToneConfig& cfg, int samples, double rate = kRate,
                                        const double pitch[3] = nullptr) {
    OscillatorBank bank;
    bank.setRate(rate);
    const double zero[3] = {0.0, 0.0, 0.0};
    std::vector<std::vector<double>> out(4, std::vector<double>(samples));
    for (int j = 0; j < samples; ++j) {
        double o[4];
        bank.renderSample(note, cfg, pitch ? pitch : zero, o);
        for (int k = 0; k < 4; ++k) out[k][j] = o[k];
    }
    return out;
}

TEST(BandLimitedStep, MeetsItsResponse) {
    const double* s = buildBandLimitedStep();
    EXPECT_EQ(s, buildBandLimitedStep()); // built once
    EXPECT_EQ(s[0], 0.0);
    EXPECT_EQ(s[kStepLength - 1], 1.0);
    // A negative cross means the half level has not been reached yet, so a step that never gets
    // there fails the check below.
    double cross = -1.0, peak = 0.0, peakAt = 0.0;
    // 1/256 is exact in binary, so the repeated addition builds up no rounding error.
    for (double u = 0.0; u < 65.0; u += 1.0 / 256) {
        const double v = bandLimitedStep(s, u);
        if (cross < 0.0 && v >= 0.5) cross = u;
        if (v > peak) {
            peak = v;
            peakAt = u;
        }
    }
    EXPECT_NEAR(cross, 4.27, 0.05);
    EXPECT_NEAR(peak, 1.224, 0.005);
    EXPECT_NEAR(peakAt, 5.83, 0.06);
    EXPECT_NEAR(bandLimitedStep(s, 60.0), 1.0, 1e-5);
    EXPECT_EQ(bandLimitedStep(s, -1.0), 0.0);
    EXPECT_EQ(bandLimitedStep(s, 70.0), 1.0);
}

// The embedded table is the one its design computes, guard points included.
// (Bits may differ where another maths library rounds the transforms'
// sines and logarithms otherwise; the tolerance is far below audibility.)
TEST(BandLimitedStep, EmbeddedTableMatchesItsDesign) {
    const std::vector<double> computed = computeBandLimitedStep();
    ASSERT_EQ(computed.size(), static_cast<size_t>(kStepLength + 2));
    // The returned pointer is to the first real point; one guard point lies before it and one
    // after the last, which is why the computed table has kStepLength + 2 entries.
    const double* embedded = buildBandLimitedStep() - 1;
    for (size_t i = 0; i < computed.size(); ++i) ASSERT_NEAR(embedded[i], computed[i], 1e-13) << i;
    EXPECT_EQ(embedded[0], 0.0);
    EXPECT_EQ(embedded[kStepLength + 1], 1.0);
}

// The vector build of an edge's corrections against the scalar one, bit for
// bit, over fractions across the sample including both ends, and against the
// defining formula.
TEST(BandLimitedStep, CorrectionBuildsAgree) {
    const double* s = buildBandLimitedStep();
    // Both ends, a value barely above 0, the largest double below 1 (1.0 - 1e-16 rounds to it),
    // and 1/64 from either end.
    std::vector<double> fractions = {0.0, 1.0, 0.5, 1e-300, 1.0 - 1e-16, 0.015625, 0.984375};
    // Multiples of the golden ratio's fraction spread over 0..1 without falling into a short
    // cycle.
    for (int k = 1; k < 400; ++k) fractions.push_back(std::fmod(k * 0.6180339887498949, 1.0));
    for (const double a : fractions) {
        // Four step units up, one unit down, and the weight of the fourth unison output.
        for (const double delta : {0.6086956521739131, -0.15217391304347827, 1.1666666666666667}) {
            double fast[kStepCorrections], plain[kStepCorrections];
            stepCorrections(s, delta, a, fast);
            stepCorrectionsPortable(s, delta, a, plain);
            for (int i = 0; i < kStepCorrections; ++i) {
                // Comparing bytes also tells -0.0 from 0.0, which == would not.
                ASSERT_EQ(std::memcmp(&fast[i], &plain[i], sizeof(double)), 0) << "a " << a << " term " << i;
                // Term 4 belongs to the sample being written and the terms run from four slots
                // before it to 60 after. The uncorrected wave already jumps at term 4 for a > 0,
                // and at term 3 when a is exactly 0, so the correction is the smooth step minus
                // that jump.
                const double naive = (i - 3 - a >= 0.0) ? 1.0 : 0.0;
                ASSERT_EQ(plain[i], delta * (bandLimitedStep(s, i + 1 - a) - naive));
            }
        }
    }
}

TEST(OscillatorBank, ResetStartsCountersApart) {
    OscillatorBank bank;
    ToneConfig cfg;
    const double pitch[3] = {0.0, 0.0, 0.0};
    double out[4];
    // Moves counters, positions and ring away from their starting values, so that the reset has
    // something to undo.
    for (int i = 0; i < 500; ++i) bank.renderSample(69, cfg, pitch, out);
    bank.reset();
    EXPECT_EQ(bank.counter(0), 0);
    EXPECT_EQ(bank.counter(1), 37);
    EXPECT_EQ(bank.counter(2), 74);
    EXPECT_EQ(bank.position(0), 0.0);
    EXPECT_EQ(bank.modulationSource(), 0.0);
    EXPECT_EQ(bank.channel(0).pos, 0);
}

TEST(OscillatorBank, PitchFollowsTheDividerChain) {
    // Note 77 is the first of octave 6, but its divider 512 still puts the first edge at 256 / 512
    // = 0.5. Note 83, with divider 362, is one where that edge really moves, to about 0.707.
    struct Case {
        int note, reg;
    };
    // Note 69 over every register, and notes across the keyboard including
    // the octaves from 6 up with their asymmetric first edge.
    const Case cases[] = {{69, 0}, {69, 1}, {69, 2}, {69, 3}, {69, 4}, {36, 2},  {48, 1},
                          {60, 2}, {77, 2}, {83, 3}, {90, 0}, {96, 2}, {101, 1}, {24, 4}};
    for (const Case c : cases) {
        ToneConfig cfg;
        cfg.reg[0] = c.reg;
        // One second of signal; the measurement skips the first 100 samples, past the delay and
        // the start-up transient.
        const auto out = render(c.note, cfg, 48000);
        const double hz = test::measureFrequency(out[0], kRate, 100);
        // The tolerance is relative: at 440 Hz it allows about 0.009 Hz.
        EXPECT_NEAR(hz, expectedHz(c.note, c.reg), expectedHz(c.note, c.reg) * 2e-5)
            << "note " << c.note << " reg " << c.reg;
    }
    EXPECT_DOUBLE_EQ(expectedHz(69, 2), 440.0);
    EXPECT_DOUBLE_EQ(expectedHz(69, 0), 110.0);
    EXPECT_DOUBLE_EQ(expectedHz(69, 4), 1760.0);
}

TEST(OscillatorBank, WaveLevels) {
    struct Case {
        int wave;
        double top, mean;
    };
    // The square is 4 units high for half of its cycle, mean 2. The pulse is 4 units high for 7 of
    // 8 counts, mean 3.5. The staircase visits 0..7, also mean 3.5.
    const double unit = 3.5 / 23.0;
    for (const Case c :
         {Case{0, 4 * unit, 2 * unit}, Case{1, 4 * unit, 3.5 * unit}, Case{2, 7 * unit, 3.5 * unit}}) {
        OscillatorBank bank;
        ToneConfig cfg;
        cfg.wave[0] = c.wave;
        const double pitch[3] = {0.0, 0.0, 0.0};
        double out[4];
        double naiveMax = 0.0, naiveMin = 10.0, mean = 0.0;
        std::vector<double> levels;
        const int n = 48000;
        for (int j = 0; j < n; ++j) {
            bank.renderSample(69, cfg, pitch, out);
            const auto& ch = bank.channel(0);
            // The position has already moved on, so the newest sample lies one slot back; adding
            // kRing - 1 instead of subtracting 1 keeps the index from going negative.
            const double naive = ch.naive[(ch.pos + OscillatorBank::kRing - 1) % OscillatorBank::kRing];
            naiveMax = std::max(naiveMax, naive);
            naiveMin = std::min(naiveMin, naive);
            // The mean comes from the corrected output, but the extremes from the naive wave,
            // because the band-limited step overshoots its final level.
            mean += out[0];
            bool seen = false;
            // Exact comparison works because equal counter levels are the same small integer times
            // the same unit.
            for (double l : levels) seen = seen || l == naive;
            if (!seen) levels.push_back(naive);
        }
        EXPECT_DOUBLE_EQ(naiveMax, c.top) << "wave " << c.wave;
        EXPECT_EQ(naiveMin, 0.0);
        EXPECT_NEAR(mean / n, c.mean, 0.002) << "wave " << c.wave;
        EXPECT_EQ(levels.size(), c.wave == 2 ? 8u : 2u);
    }
    EXPECT_NEAR(4 * unit, 0.6087, 1e-4);
    EXPECT_NEAR(7 * unit, 1.0652, 1e-4);
}

// The band-limited output follows the naive counter output four samples late.
TEST(OscillatorBank, OutputLagsTheNaiveWaveByFourSamples) {
    OscillatorBank bank;
    ToneConfig cfg;
    const double pitch[3] = {0.0, 0.0, 0.0};
    std::vector<double> naive, out;
    for (int j = 0; j < 6000; ++j) {
        double o[4];
        bank.renderSample(57, cfg, pitch, o);
        const auto& ch = bank.channel(0);
        naive.push_back(ch.naive[(ch.pos + OscillatorBank::kRing - 1) % OscillatorBank::kRing]);
        out.push_back(o[0]);
    }
    int best = -1;
    double bestErr = 1e300;
    for (int lag = 0; lag <= 8; ++lag) {
        double err = 0.0;
        // Starting at 100, beyond the largest lag of 8, keeps the unsigned index t - lag from
        // wrapping.
        for (size_t t = 100; t < out.size(); ++t) err += std::fabs(out[t] - naive[t - lag]);
        if (err < bestErr) {
            bestErr = err;
            best = lag;
        }
    }
    EXPECT_EQ(best, 4);
}

TEST(OscillatorBank, EdgesAreBandLimited) {
    // A high 2' saw: the naive staircase aliases heavily, the corrected one
    // keeps the energy near the top of the band far lower.
    ToneConfig cfg;
    cfg.reg[0] = 4;
    cfg.wave[0] = 2;
    OscillatorBank bank;
    const double pitch[3] = {0.0, 0.0, 0.0};
    std::vector<double> naive, out;
    for (int j = 0; j < 8192; ++j) {
        double o[4];
        bank.renderSample(100, cfg, pitch, o);
        const auto& ch = bank.channel(0);
        naive.push_back(ch.naive[(ch.pos + OscillatorBank::kRing - 1) % OscillatorBank::kRing]);
        out.push_back(o[0]);
    }
    // Fundamental 2^(7-12+4)*5716480/406 = 7040 Hz; its 3rd harmonic 21120
    // passes, the 4th (28160 Hz) folds to 19840 Hz.
    const double f0 = expectedHz(100, 4);
    const double alias = 48000.0 - 4 * f0;
    const double naiveAlias = test::toneLevel(naive, alias, kRate, 100);
    const double bandAlias = test::toneLevel(out, alias, kRate, 100);
    // Makes sure there is aliasing to remove, so the ratio test that follows means something.
    EXPECT_GT(naiveAlias, 0.01);
    EXPECT_LT(bandAlias, naiveAlias * 0.05);
    // The fundamental must keep its level; otherwise merely turning the output down would pass
    // too.
    EXPECT_NEAR(test::toneLevel(out, f0, kRate, 100), test::toneLevel(naive, f0, kRate, 100), 0.02);
}

TEST(OscillatorBank, UnisonIgnoresRegistersAndWaves) {
    ToneConfig a;
    a.unison = true;
    ToneConfig b = a;
    b.reg[0] = 0;
    b.reg[1] = 4;
    b.reg[2] = 1;
    b.wave[0] = 2;
    b.wave[1] = 1;
    const auto outA = render(69, a, 4000);
    const auto outB = render(69, b, 4000);
    // Exact equality over all four outputs: in unison the shift is fixed and the levels come from
    // the counter bits alone, so register and wave are not read.
    EXPECT_EQ(outA, outB);
    // Outputs 1-4 carry the 2', 4', 8' and 16' footages.
    const double hz[4] = {1760.0, 880.0, 440.0, 220.0};
    // Note 69 advances a counter 14080 times a second. Output 0 repeats every 8 counts, giving
    // 1760 Hz, and each later output takes twice as many counts.
    const auto longer = render(69, a, 48000);
    for (int k = 0; k < 4; ++k) {
        // The three counters start apart, so measure only the footage's
        // own fundamental against a lower one.
        EXPECT_GT(test::toneLevel(longer[k], hz[k], kRate, 200), 0.05) << "output " << k;
        // The last output has no lower footage to be compared with.
        if (k < 3) {
            EXPECT_LT(test::toneLevel(longer[k], hz[k] / 2, kRate, 200), 1e-3) << "output " << k;
        }
    }
}

TEST(OscillatorBank, PitchOffsetIsInOctaves) {
    ToneConfig cfg;
    const double up[3] = {1.0, 0.0, 0.0};
    const auto out = render(57, cfg, 48000, kRate, up);
    EXPECT_NEAR(test::measureFrequency(out[0], kRate, 100), 440.0, 0.01);
    // Voice 2 got no offset and stays at 220 Hz, so the offsets apply per voice.
    EXPECT_NEAR(test::measureFrequency(out[1], kRate, 100), 220.0, 0.01);
}

TEST(OscillatorBank, Mod1x3BendsOnlyVoiceOneWithVoiceThreesSquare) {
    ToneConfig plain, mod;
    mod.mod1x3 = true;
    const double pitch[3] = {0.0, 0.0, -2.0}; // voice 3 two octaves down
    const auto a = render(69, plain, 24000, kRate, pitch);
    const auto b = render(69, mod, 24000, kRate, pitch);
    // Bit-exact, since the modulation is added to the first voice's pitch alone.
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
    EXPECT_NE(a[0], b[0]);
    // Half of each voice-3 cycle raises voice 1 and half lowers it by
    // 0.0633 octave: its mean rate is the average of the two.
    const double up = std::exp2(0.06333729472774416), down = std::exp2(-0.06333729472774416);
    // About 459.7 Hz and 421.1 Hz, which average to roughly 440.4 Hz.
    EXPECT_NEAR(test::measureFrequency(b[0], kRate, 200), 440.0 * (up + down) / 2, 1.0);
}

TEST(OscillatorBank, RingPositionStaysInsideTheRing) {
    OscillatorBank bank;
    ToneConfig cfg;
    const double pitch[3] = {0.0, 0.0, 0.0};
    double out[4];
    for (int j = 0; j < 100000; ++j) {
        bank.renderSample(69, cfg, pitch, out);
        ASSERT_LT(bank.channel(0).pos, OscillatorBank::kRing);
        ASSERT_GE(bank.channel(0).pos, 0);
    }
    // 100000 samples are 1538 full laps of 65 slots and 30 more, so the position ends at 30.
    EXPECT_EQ(bank.channel(0).pos, 100000 % OscillatorBank::kRing);
}

TEST(OscillatorBank, NonFinitePitchHoldsTheCounter) {
    OscillatorBank bank;
    ToneConfig cfg;
    double out[4];
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        const double pitch[3] = {bad, bad, bad};
        const int before = bank.counter(0);
        bank.renderSample(69, cfg, pitch, out);
        EXPECT_TRUE(std::isfinite(out[0]));
        // NaN and minus infinity end as a zero advance. Plus infinity is instead cut to the limit
        // of 8 units per sample, so there the counter does move.
        if (bad != INFINITY) {
            EXPECT_EQ(bank.counter(0), before);
        }
    }
}

TEST(OscillatorBank, VeryHighPitchIsLimitedToEightUnits) {
    OscillatorBank bank;
    ToneConfig cfg;
    const double pitch[3] = {12.0, 12.0, 12.0};
    double out[4];
    for (int j = 0; j < 1000; ++j) {
        const int before = bank.counter(0);
        bank.renderSample(120, cfg, pitch, out);
        // The counter has 7 bits and wraps: going from 120 to 8 counts as (8 - 120 + 128) % 128 =
        // 16 steps.
        const int steps = (bank.counter(0) - before + 128) % 128;
        // A unit holds two counter edges, so 8 units make 16; the bound leaves room for one more.
        ASSERT_LE(steps, 17);
        ASSERT_TRUE(std::isfinite(out[0]));
    }
}

} // namespace
} // namespace ostrel
