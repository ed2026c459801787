#include "audio/instrument/envelope_circuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

constexpr double kRate = 44100.0;

double nodeVoltage(const EnvelopeCircuit& e, const char* name) {
    const int i = EnvelopeCircuit::topology().nodeIndex(name);
    EXPECT_GE(i, 0) << name;
    return i >= 0 ? e.engine().x[i] : 0.0;
}

TEST(EnvelopeCircuit, StoredOperatingPointIsTheDcSolution) {
    const EnvelopeCircuit env;
    const struct {
        const char* node;
        double volts;
    } table[] = {{"TL", 0.6766}, {"TF", 0.6176}, {"OUTL", -0.4450}, {"OUTF", 0.1131}, {"X", 0.0662},
                 {"Y", 0.0662},  {"S", 0.6511},  {"C9", 0.6777},    {"C16", 0.6189},  {"C1", 3.2562},
                 {"C4", 8.9703}, {"C6", 8.9949}, {"B2", 0.6744},    {"G1", 0.0},      {"B1", 0.0}};
    for (const auto& row : table) EXPECT_NEAR(nodeVoltage(env, row.node), row.volts, 1e-4) << row.node;
    EXPECT_NEAR(nodeVoltage(env, "OUTL"), EnvelopeCircuit::kLoudnessRest, 1e-12);
    EXPECT_NEAR(nodeVoltage(env, "OUTF"), EnvelopeCircuit::kFilterRest, 1e-12);
    circuit::CircuitEngine e = env.engine();
    EXPECT_LT(circuit::residual(e, 0.0), 1e-11);
    EXPECT_EQ(EnvelopeCircuit::topology().unknowns, 96);
}

struct Trace {
    std::vector<double> loud, filt;
};

Trace play(EnvelopeCircuit& env, double gate, int count) {
    Trace r;
    r.loud.resize(count);
    r.filt.resize(count);
    std::vector<double> g(count, gate);
    env.process(g.data(), r.loud.data(), r.filt.data(), count);
    return r;
}

TEST(EnvelopeCircuit, OutputsRestAtZero) {
    EnvelopeCircuit env;
    env.setInternalRate(kRate);
    const Trace r = play(env, 0.0, 4000);
    for (int i = 0; i < 4000; ++i) {
        ASSERT_NEAR(r.loud[i], 0.0, 1e-9) << i;
        ASSERT_NEAR(r.filt[i], 0.0, 1e-9) << i;
    }
    EXPECT_EQ(env.engine().stats.failedSamples, 0u);
}

// Samples until the output first reaches level, or -1.
int timeTo(const std::vector<double>& v, double level) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] >= level) return static_cast<int>(i);
    return -1;
}

TEST(EnvelopeCircuit, GateStartsTheAttackOfBothEnvelopes) {
    EnvelopeCircuit slow;
    slow.setInternalRate(kRate);
    const Trace s = play(slow, 3.5, 441); // 10 ms
    EXPECT_GT(s.loud.back(), 0.05);
    EXPECT_GT(s.filt.back(), 0.05);
    for (int i = 10; i < 441; ++i) {
        ASSERT_GE(s.loud[i], s.loud[i - 1]) << i;
        ASSERT_GE(s.filt[i], s.filt[i - 1]) << i;
    }
    // Attack knobs at 0: the timing capacitors charge through 100 Ohm only.
    EnvelopeCircuit fast;
    fast.setInternalRate(kRate);
    fast.inputs().loudnessAttack = 1.0;
    fast.inputs().filterAttack = 1.0;
    const Trace f = play(fast, 3.5, 441);
    EXPECT_GT(f.loud.back(), 10.0 * s.loud.back());
    EXPECT_GT(f.filt.back(), 10.0 * s.filt.back());
    EXPECT_GT(f.loud.back(), 5.0);
}

TEST(EnvelopeCircuit, AttackTimeFollowsTheAttackResistance) {
    // Time to 1 V through 10 kOhm and 20 kOhm (each plus the 100 Ohm in
    // series), with the decay paths at their slowest.
    auto attack = [](double ohms) {
        EnvelopeCircuit env;
        env.setInternalRate(kRate);
        env.inputs().loudnessAttack = 1.0 / ohms;
        env.inputs().filterAttack = 1.0 / ohms;
        env.inputs().loudnessDecay = 1.0 / 470001.0;
        env.inputs().filterDecay = 1.0 / 470001.0;
        const Trace r = play(env, 3.5, 4410);
        return std::pair{timeTo(r.loud, 1.0), timeTo(r.filt, 1.0)};
    };
    const auto [l1, f1] = attack(10000.0);
    const auto [l2, f2] = attack(20000.0);
    ASSERT_GT(l1, 0);
    ASSERT_GT(f1, 0);
    const double expected = 20100.0 / 10100.0;
    EXPECT_NEAR(static_cast<double>(l2) / l1, expected, 0.1 * expected) << l1 << " " << l2;
    EXPECT_NEAR(static_cast<double>(f2) / f1, expected, 0.1 * expected) << f1 << " " << f2;
}

TEST(EnvelopeCircuit, DecaySwitchSpeedsUpTheRelease) {
    // Samples from the gate's fall until the loudness envelope is at half.
    auto release = [](double decaySwitch) {
        EnvelopeCircuit env;
        env.setInternalRate(kRate);
        env.inputs().loudnessAttack = 1.0;
        env.inputs().filterAttack = 1.0;
        env.inputs().loudnessDecay = 1.0 / 10000.0;
        env.inputs().decaySwitch = decaySwitch;
        const double top = play(env, 3.5, 2205).loud.back();
        const Trace off = play(env, 0.0, 22050);
        for (std::size_t i = 0; i < off.loud.size(); ++i)
            if (off.loud[i] < 0.5 * top) return static_cast<int>(i);
        return -1;
    };
    const int withSwitch = release(1.0);
    const int without = release(1e-9);
    ASSERT_GT(withSwitch, 0);
    ASSERT_GT(without, 0);
    EXPECT_GT(static_cast<double>(without) / withSwitch, 1.5) << withSwitch << " " << without;
}

TEST(EnvelopeCircuit, PerSampleInputsAndFailedSamples) {
    EnvelopeCircuit env;
    env.setInternalRate(kRate);
    std::vector<double> gate(64, 3.5), attack(64), loud(64), filt(64);
    for (int i = 0; i < 64; ++i) attack[i] = 1.0 / (1000.0 + 100.0 * i);
    EnvelopeCircuit::InputArrays arrays;
    arrays.loudnessAttack = attack.data();
    env.process(gate.data(), loud.data(), filt.data(), 64, &arrays);
    EXPECT_EQ(env.inputs().loudnessAttack, attack[63]);
    EXPECT_EQ(env.inputs().filterAttack, EnvelopeCircuit::Inputs{}.filterAttack);
    EXPECT_EQ(env.lastLoudness(), loud[63]);
    // A failed sample repeats both last outputs.
    gate.assign(3, std::numeric_limits<double>::quiet_NaN());
    env.process(gate.data(), loud.data(), filt.data(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loud[i], env.lastLoudness());
        EXPECT_EQ(filt[i], env.lastFilter());
    }
    EXPECT_EQ(env.consecutiveFailures(), 3);
}

// Sustain with the gate held: the decay paths pull each timing capacitor
// down to its level transistor's base, which the level input drives through
// the potentiometer's Thevenin resistance. The filter channel's base also
// has 150 kOhm to -10 V, so its sustain sits below the loudness channel's
// and goes below rest at level 0; at level 10 V both bases lie above what
// the attack reaches and nothing decays.
TEST(EnvelopeCircuit, LevelInputsSetTheSustainLimits) {
    for (const double c : {0.0, 0.5, 1.0}) {
        EnvelopeCircuit env;
        env.setInternalRate(kRate);
        EnvelopeCircuit::Inputs& in = env.inputs();
        in.loudnessAttack = in.filterAttack = 1.0;
        in.loudnessDecay = in.filterDecay = 1.0 / 10000.0;
        in.loudnessLevelVoltage = in.filterLevelVoltage = 10.0 * c;
        const double gl = 1.0 / (c * (1.0 - c) * 4700.0 + 4700.0);
        const double gf = 1.0 / (c * (1.0 - c) * 10000.0 + 4700.0);
        in.loudnessLevelConductance = gl;
        in.filterLevelConductance = gf;
        const Trace r = play(env, 3.5, 66150); // 1.5 s
        const double loudPeak = *std::max_element(r.loud.begin(), r.loud.end());
        const double filtPeak = *std::max_element(r.filt.begin(), r.filt.end());
        const double loud = r.loud.back(), filt = r.filt.back();
        const double filterBase = (10.0 * c * gf - 10.0 / 150e3) / (gf + 1.0 / 150e3);
        if (c < 1.0) {
            EXPECT_NEAR(loud, 10.0 * c, 0.1) << c;
            EXPECT_NEAR(filt, filterBase, 0.1) << c;
            EXPECT_LT(loud, loudPeak - 0.5) << c;
            EXPECT_LT(filt, filtPeak - 0.5) << c;
        } else {
            EXPECT_GT(loud, 7.0);
            EXPECT_GT(filt, 7.0);
            EXPECT_NEAR(loud, loudPeak, 0.01);
            EXPECT_NEAR(filt, filtPeak, 0.01);
            EXPECT_LT(nodeVoltage(env, "B17"), nodeVoltage(env, "B10") - 0.5);
        }
        EXPECT_EQ(env.engine().stats.failedSamples, 0u) << c;
    }
}

} // namespace
} // namespace ostrel
