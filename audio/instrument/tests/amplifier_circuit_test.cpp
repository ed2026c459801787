#include "audio/instrument/amplifier_circuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

double nodeVoltage(const AmplifierCircuit& a, const char* name) {
    const int i = AmplifierCircuit::topology().nodeIndex(name);
    EXPECT_GE(i, 0) << name;
    return i >= 0 ? a.engine().x[i] : 0.0;
}

TEST(AmplifierCircuit, StoredOperatingPointIsTheDcSolution) {
    const AmplifierCircuit a;
    const struct {
        const char* node;
        double volts;
    } table[] = {{"B1", 4.0955},   {"E1", 3.5099}, {"C1", 3.5690}, {"TAIL", 4.7610}, {"B2", 5.3252},
                 {"B3", 5.3251},   {"C2", 6.3932}, {"C3", 6.3939}, {"L2", 6.4484},   {"L3", 6.4489},
                 {"BIAS", 6.5783}, {"B4", 8.4254}, {"E4", 9.1496}, {"PT", 7.4217},   {"E5", 7.0993},
                 {"E6", 7.0999},   {"C5", 3.1944}, {"C6", 3.1877}, {"INC", 0.0},     {"OUTC", 0.0},
                 {"OUT", 0.0}};
    for (const auto& row : table) EXPECT_NEAR(nodeVoltage(a, row.node), row.volts, 1e-4) << row.node;
    // The embedded point solves the DC equations (capacitors open).
    circuit::CircuitEngine e = a.engine();
    EXPECT_LT(circuit::residual(e, 0.0), 1e-11);
    EXPECT_EQ(AmplifierCircuit::topology().unknowns, 37);
}

// Amplitude of the 1 kHz component of the output: settle at the control
// voltage with no input, then play a sine and correlate its last 20 periods.
double sineGain(double control, double amplitude) {
    AmplifierCircuit a;
    a.setInternalRate(48000.0);
    std::vector<double> ctl(4800, control), audio(4800, 0.0);
    AmplifierCircuit::Controls c{ctl.data()};
    for (int i = 0; i < 4; ++i) a.process(audio.data(), 4800, &c);
    for (int i = 0; i < 4800; ++i) audio[i] = amplitude * std::sin(2.0 * M_PI * i / 48.0);
    a.process(audio.data(), 4800, &c);
    EXPECT_EQ(a.inputs().controlVoltage, control);
    EXPECT_EQ(a.consecutiveFailures(), 0);
    double re = 0.0, im = 0.0;
    for (int i = 3840; i < 4800; ++i) {
        re += audio[i] * std::sin(2.0 * M_PI * i / 48.0);
        im += audio[i] * std::cos(2.0 * M_PI * i / 48.0);
    }
    return 2.0 * std::hypot(re, im) / 960.0 / amplitude;
}

TEST(AmplifierCircuit, ControlVoltageOpensAndClosesTheAmplifier) {
    const double open = sineGain(6.0, 0.1);
    const double half = sineGain(3.0, 0.1);
    const double closed = sineGain(-0.432, 0.1); // the envelope at rest
    EXPECT_GT(open, 0.05);
    EXPECT_LT(half, open);
    EXPECT_GT(half, 0.1 * open);
    EXPECT_LT(closed, 1e-3 * open); // practically silent
}

TEST(AmplifierCircuit, ConstantInputLeavesNoOutputOffset) {
    AmplifierCircuit a;
    a.setInternalRate(48000.0);
    std::vector<double> audio(48000, 0.5);
    a.process(audio.data(), static_cast<int>(audio.size()));
    // The step passes through, then the coupling capacitors remove it.
    const double peak = *std::max_element(audio.begin(), audio.begin() + 4800,
                                          [](double x, double y) { return std::fabs(x) < std::fabs(y); });
    EXPECT_GT(std::fabs(peak), 0.01);
    EXPECT_LT(std::fabs(audio.back()), 1e-3 * std::fabs(peak));
}

TEST(AmplifierCircuit, LargeInputsStayBounded) {
    AmplifierCircuit a;
    a.setInternalRate(48000.0);
    const int c6 = AmplifierCircuit::topology().nodeIndex("C6");
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 9600; ++i) {
        double u = (i / 240) % 2 ? 40.0 : -40.0;
        a.process(&u, 1);
        ASSERT_TRUE(std::isfinite(u));
        lo = std::min(lo, a.engine().x[c6]);
        hi = std::max(hi, a.engine().x[c6]);
    }
    EXPECT_GT(lo, -1.0);
    EXPECT_LT(hi, 10.8);
    EXPECT_EQ(a.engine().stats.failedSamples, 0u);
}

// The output coupling capacitor charged to +-100 V drives some 17 mA through
// the output divider into or out of C6, far beyond what Q6 and 680 Ohm can
// balance. Pulled down, D2 holds C6 about one diode drop below ground;
// pushed up, Q6's collector junction and D1 keep it below one drop above the
// 9.8 V rail.
TEST(AmplifierCircuit, DiodesClampC6) {
    const auto& t = AmplifierCircuit::topology();
    const int c6 = t.nodeIndex("C6");
    int cap = -1;
    for (std::size_t k = 0; k < t.capacitors.size(); ++k)
        if (t.capacitors[k].branch >= 0 && (t.capacitors[k].a == c6 || t.capacitors[k].b == c6))
            cap = static_cast<int>(k);
    ASSERT_GE(cap, 0);
    const double sign = t.capacitors[cap].a == c6 ? 1.0 : -1.0; // branch voltage is V(a) - V(b)
    for (double charge : {100.0, -100.0}) {
        AmplifierCircuit a;
        a.engine().s[cap] = sign * charge;
        a.engine().x[t.capacitors[cap].branch] = sign * charge;
        double u = 0.0;
        a.process(&u, 1);
        const double v = a.engine().x[c6];
        if (charge < 0) {
            EXPECT_GT(v, -1.0);
            EXPECT_LT(v, -0.4);
        } else {
            EXPECT_GT(v, 7.5);
            EXPECT_LT(v, 10.8);
        }
        EXPECT_EQ(a.consecutiveFailures(), 0);
    }
}

TEST(AmplifierCircuit, FailedSamplesRepeatTheLastOutputAndResetAfter64) {
    AmplifierCircuit a;
    a.setInternalRate(48000.0);
    double audio[64];
    for (int i = 0; i < 64; ++i) audio[i] = 0.3;
    a.process(audio, 64);
    const double last = audio[63];
    ASSERT_NE(last, 0.0);
    for (int i = 0; i < 63; ++i) audio[i] = std::numeric_limits<double>::quiet_NaN();
    a.process(audio, 63);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(audio[i], last);
    EXPECT_EQ(a.consecutiveFailures(), 63);
    audio[0] = std::numeric_limits<double>::quiet_NaN();
    a.process(audio, 1);
    EXPECT_EQ(a.consecutiveFailures(), 0);
    // Back at the stored operating point.
    const AmplifierCircuit fresh;
    for (int k = 0; k < 37; ++k) EXPECT_EQ(a.engine().x[k], fresh.engine().x[k]);
    audio[0] = 0.0;
    a.process(audio, 0); // a count of 0 does nothing
    EXPECT_EQ(audio[0], 0.0);
}

} // namespace
} // namespace ostrel
