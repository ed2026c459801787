// The mixer, envelope and filter networks' formulas, and the node bodies'
// choice between per-sample arrays and one value per block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/instrument/envelope_node.h"
#include "audio/instrument/filter_node.h"
#include "audio/instrument/mixing_bus.h"
#include "audio/instrument/ostrel_dsp_impl.h"
#include "audio/instrument/tests/processor_rig.h"

namespace ostrel {
namespace {

TEST(MixingBus, LoadingOfTheOtherInputs) {
    // Voice 1 at full level, the others at 0 but connected, Unison 16 at 0.
    const auto v1 = MixingBus::input(0, 1.0, true);
    const auto v2 = MixingBus::input(1, 0.0, true);
    const auto u = MixingBus::input(3, 0.0, true);
    // At full level 47000 and 1304.35 act in parallel, about 1269, in series with 10000: roughly
    // 11269 ohms in total.
    EXPECT_DOUBLE_EQ(v1.conductance, 1.0 / (47000.0 * 1304.3478260869565 / (48304.3478260869565) + 10000.0));
    EXPECT_EQ(v2.weight, 0.0);
    // At level 0 the first term vanishes but the 10000 stays, so a silent voice that is connected
    // still loads the bus.
    EXPECT_DOUBLE_EQ(v2.conductance, 1.0 / (1304.3478260869565 * 0 + 10000.0));
    ParamSignal levels[4];
    levels[0].value = 1.0;
    const bool on[3] = {true, true, true};
    std::vector<double> one(8, 1.0), zero(8, 0.0), audio(8), g(8);
    const double* tones[4] = {one.data(), zero.data(), zero.data(), zero.data()};
    double last = 0;
    // False tells the caller that one conductance, handed back in last, holds for the whole block;
    // a level with a buffer makes it true.
    EXPECT_FALSE(MixingBus::process(levels, on, tones, 0, 8, audio.data(), g.data(), last));
    const double gsum = v1.conductance + 2 * v2.conductance + u.conductance;
    // The other tones are zero, so only voice 1 adds signal, yet the divisor sums all four
    // conductances. Voice 3 is at 0 like voice 2, hence the factor 2 in gsum.
    EXPECT_DOUBLE_EQ(audio[7], v1.weight / gsum);
    EXPECT_DOUBLE_EQ(last, gsum);
    // Switching voice 1 off removes its signal but keeps its 47k + 10k load.
    const bool off[3] = {false, true, true};
    MixingBus::process(levels, off, tones, 0, 8, audio.data(), g.data(), last);
    EXPECT_EQ(audio[0], 0.0);
    EXPECT_DOUBLE_EQ(g[0], 1.0 / 57000.0 + 2 * v2.conductance + u.conductance);
}

TEST(MixingBus, MovingLevelVariesPerSample) {
    std::vector<double> ramp(4), one(4, 1.0), audio(4), g(4);
    for (int j = 0; j < 4; ++j) ramp[j] = 0.25 * j;
    ParamSignal levels[4];
    // One level with a buffer is enough to make the conductance vary, here over 0, 0.25, 0.5 and
    // 0.75.
    levels[1].buffer = ramp.data();
    const bool on[3] = {true, true, true};
    const double* tones[4] = {one.data(), one.data(), one.data(), one.data()};
    double last = 0;
    EXPECT_TRUE(MixingBus::process(levels, on, tones, 0, 4, audio.data(), g.data(), last));
    EXPECT_NE(g[0], g[3]);
    // For a moving level, last carries the conductance of the block's final sample.
    EXPECT_EQ(last, g[3]);
}

TEST(EnvelopeNode, PotFormulas) {
    // The two ends fit 470000 * pot + 1: the extra ohm keeps the conductance finite when the pot
    // is at 0.
    EXPECT_DOUBLE_EQ(envelopeTimeConductance(0.0), 1.0);
    EXPECT_DOUBLE_EQ(envelopeTimeConductance(1.0), 1.0 / 470001.0);
    EXPECT_DOUBLE_EQ(envelopeLevelVoltage(0.5), 5.0);
    EXPECT_DOUBLE_EQ(loudnessLevelConductance(0.5), 1.0 / 5875.0);
    EXPECT_DOUBLE_EQ(filterLevelConductance(0.5), 1.0 / 7200.0);
}

TEST(FilterNode, CutoffVoltageTable) {
    struct Case {
        double hz, volts;
    };
    // Below 118 Hz the voltage stays at the table's first value, and from 25410 Hz up it is 1e9,
    // far above any voltage the table gives for lower frequencies.
    for (const Case c : {Case{50, -0.077}, Case{118, -0.077}, Case{1572, 0.0}, Case{4414, 0.03},
                         Case{25410, 1e9}, Case{96000, 1e9}}) {
        EXPECT_DOUBLE_EQ(cutoffVoltageForFrequency(c.hz), c.volts) << c.hz;
    }
    // The geometric mean, about 2634 Hz, lies halfway between the two points on a logarithmic
    // scale and must give half of 0.03, so interpolation runs over log frequency, not over hertz.
    EXPECT_NEAR(cutoffVoltageForFrequency(std::sqrt(1572.0 * 4414.0)), 0.015, 1e-12);
}

TEST(FilterNode, KeyTrackVoltages) {
    // Notes 5, 17, 29 and 41 start successive octaves, where the term within the octave is zero;
    // each step is 0.1008 * 3.5 = 0.3528 V.
    EXPECT_DOUBLE_EQ(keyTrackVoltage(5), -0.3024 * 3.5);
    EXPECT_DOUBLE_EQ(keyTrackVoltage(17), -0.2016 * 3.5);
    EXPECT_DOUBLE_EQ(keyTrackVoltage(29), -0.1008 * 3.5);
    EXPECT_DOUBLE_EQ(keyTrackVoltage(41), 0.0);
    // 69 - 5 = 64 is octave 5, semitone 4: 106 * 0.00039375 + 0.2128 = 0.2545, times 3.5 is about
    // 0.891 V.
    EXPECT_DOUBLE_EQ(keyTrackVoltage(69), ((512 - 406) * 0.00039375 + 0.2128) * 3.5);
    EXPECT_DOUBLE_EQ(keyTrackVoltage(101), ((512.0 - 512) * 0.00039375 + 0.1143 * 2 + 0.3271) * 3.5);
    // Note 4 lies one semitone below the first octave start, so the octave must round down to the
    // one before. Truncating -1 / 12 to 0 would put it in note 5's octave.
    EXPECT_DOUBLE_EQ(keyTrackVoltage(4), ((512.0 - 271) * 0.00039375 - 4 * 0.1008) * 3.5);
}

TEST(FilterNode, LimitsFollowTheInternalRate) {
    test::Rig rig(48000.0, 64);
    // 8000 Hz is a sixth of the internal rate. At 4x the same share is 32000 Hz, past the table's
    // 25410 Hz, which is why both limits jump to 1e9 below.
    EXPECT_NEAR(rig.dsp.impl().cutoffLow, cutoffVoltageForFrequency(8000.0), 1e-15);
    EXPECT_NEAR(rig.dsp.impl().cutoffLow, 0.048, 0.001);
    EXPECT_NEAR(rig.dsp.impl().cutoffHigh, 0.066, 0.001);
    rig.set(kOversample, 2.0f);
    // The new factor takes effect only when a block is processed, so the limits must be read after
    // this run.
    rig.run();
    EXPECT_EQ(rig.dsp.impl().cutoffLow, 1e9);
    EXPECT_EQ(rig.dsp.impl().cutoffHigh, 1e9 + 0.001);
}

// Runs one block and answers the filter and envelope inputs the nodes chose.
TEST(FilterNode, RangeAtHalfGivesZeroCutoffAndScalarConductance) {
    test::Rig rig(96000.0, 64); // 96 kHz: the resonance limit starts high
    rig.set(kFilterRange, 0.5f);
    rig.set(kFilterDepth, 0.0f);
    rig.run();
    const OstrelDSP::Impl& s = rig.dsp.impl();
    for (int j = 0; j < 64; ++j) ASSERT_NEAR(s.cutoffVoltage[j], 0.0, 1e-15);
    // The 2500 belongs to the range pot at half travel; the key tracking test, with 10 V from that
    // pot, has 220000 alone in this path.
    const double g = 1.0 / (220000.0 + 2500.0) + 1.0 / 1800.0 + 1.0 / 47000.0 + 1.0 / 82000.0;
    EXPECT_DOUBLE_EQ(s.filter.inputs().cutoffConductance, g);
    EXPECT_DOUBLE_EQ(s.filter.inputs().sharpness, sharpnessConductance(0.0));
}

TEST(FilterNode, KeyTrackingGoesPerSample) {
    test::Rig rig(48000.0, 64);
    rig.set(kKeyTrack1, 1.0f);
    rig.set(kKeyTrack2, 1.0f);
    rig.noteOn(0, 69);
    rig.run();
    const OstrelDSP::Impl& s = rig.dsp.impl();
    const double gk = 1.0 / (41000.0 + 7500.0);
    const double g = 1.0 / 220000.0 + 1.0 / 1800.0 + 1.0 / 47000.0 + 1.0 / 82000.0 + gk;
    EXPECT_DOUBLE_EQ(s.cutoffConductance[10], g);
    // The voltage is the conductance-weighted mean of its sources: 10 V through 220000 and the key
    // voltage through gk, over the sum of all paths, about 0.104 V.
    EXPECT_DOUBLE_EQ(s.cutoffVoltage[10], (10.0 / 220000.0 + keyTrackVoltage(69) * gk) / g);
}

TEST(EnvelopeNode, DecaySwitchAndLevels) {
    test::Rig rig(48000.0, 64);
    rig.set(kAmpLevel, 0.5f);
    rig.set(kFilterLevel, 0.5f);
    rig.run();
    // This reference stays bound to the circuit's live inputs, so the check after the second run
    // sees the new switch value without fetching it again.
    const auto& in = rig.dsp.impl().envelope.inputs();
    EXPECT_EQ(in.decaySwitch, 1.0);
    EXPECT_DOUBLE_EQ(in.loudnessLevelVoltage, 5.0);
    EXPECT_DOUBLE_EQ(in.loudnessLevelConductance, 1.0 / 5875.0);
    EXPECT_DOUBLE_EQ(in.filterLevelConductance, 1.0 / 7200.0);
    rig.set(kDecaySwitch, 0.0f);
    rig.run();
    // An open switch is a tiny conductance of 1e-9, not 0, so code that tests it against zero
    // would not see it as off.
    EXPECT_EQ(in.decaySwitch, 1e-9);
    // The control offsets of the two envelope outputs.
    const OstrelDSP::Impl& s = rig.dsp.impl();
    EXPECT_DOUBLE_EQ(s.ampControl[5], s.loudnessEnv[5] - 0.432);
}

} // namespace
} // namespace ostrel
