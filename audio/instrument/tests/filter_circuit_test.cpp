#include "audio/instrument/filter_circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

constexpr double kRate = 48000.0;

double nodeVoltage(const FilterCircuit& f, const char* name) {
    const int i = FilterCircuit::topology().nodeIndex(name);
    EXPECT_GE(i, 0) << name;
    return i >= 0 ? f.engine().x[i] : 0.0;
}

TEST(FilterCircuit, StoredOperatingPointIsTheDcSolution) {
    const FilterCircuit f;
    const struct {
        const char* node;
        double volts;
    } table[] = {{"LB4", 7.6863},  {"LB3", 6.2451},  {"LB2", 4.8039},  {"LB1", 3.3627},  {"LB0", 1.9216},
                 {"TAIL", 1.4191}, {"A4", 7.1838},   {"B4", 7.1838},   {"A3", 5.7426},   {"B3", 5.7426},
                 {"A2", 4.3014},   {"B2", 4.3014},   {"A1", 2.8603},   {"B1", 2.8603},   {"INB", 1.9216},
                 {"FB", 1.9215},   {"XB", 0.5752},   {"XC", 1.3446},   {"XV", 0.0015},   {"XN", -9.9863},
                 {"OA", -0.0129},  {"OB", -0.0081},  {"OE1", -0.5080}, {"OE2", -0.5285}, {"OT", -1.1397},
                 {"OUT", 1.1745},  {"SUP1", 9.5328}, {"SUP2", 6.8604}, {"LD1", 1.1745},  {"LD2", 0.0},
                 {"BUS", 0.0}};
    for (const auto& row : table) EXPECT_NEAR(nodeVoltage(f, row.node), row.volts, 1e-4) << row.node;
    circuit::CircuitEngine e = f.engine();
    EXPECT_LT(circuit::residual(e, 0.0), 1e-11);
    EXPECT_EQ(FilterCircuit::topology().unknowns, 70);
}

TEST(FilterCircuit, SilenceKeepsTheRestingOutput) {
    FilterCircuit f;
    f.setInternalRate(kRate);
    const double rest = nodeVoltage(f, "OUT");
    std::vector<double> audio(2000, 0.0);
    f.process(audio.data(), static_cast<int>(audio.size()));
    for (double v : audio) ASSERT_NEAR(v, rest, 1e-6);
    EXPECT_EQ(f.lastOutput(), audio.back());
}

// Small-signal response of a settled filter: the difference between a copy
// fed a 1 mV impulse and a copy fed silence, as magnitudes on a log grid.
struct Response {
    std::vector<double> hz, gain;
    // Passband gain: the largest gain up to 300 Hz (below that the input
    // and output coupling capacitors roll the response off).
    double lowGain() const {
        double p = 0.0;
        for (std::size_t i = 0; i < hz.size() && hz[i] <= 300.0; ++i) p = std::max(p, gain[i]);
        return p;
    }
    double peak() const {
        double p = 0.0;
        for (std::size_t i = 0; i < hz.size(); ++i)
            if (hz[i] > 300.0) p = std::max(p, gain[i]);
        return p;
    }
    double cutoff() const { // first -3 dB crossing above 300 Hz, log-interpolated
        const double target = lowGain() / std::sqrt(2.0);
        for (std::size_t i = 1; i < gain.size(); ++i)
            if (hz[i] > 300.0 && gain[i] < target) {
                const double t = (gain[i - 1] - target) / (gain[i - 1] - gain[i]);
                return hz[i - 1] * std::pow(hz[i] / hz[i - 1], t);
            }
        return hz.back();
    }
};

Response measure(double cutoffVoltage, double sharpness) {
    FilterCircuit f;
    f.setInternalRate(kRate);
    f.inputs().cutoffVoltage = cutoffVoltage;
    f.inputs().sharpness = sharpness;
    std::vector<double> settle(9600, 0.0);
    f.process(settle.data(), static_cast<int>(settle.size()));
    FilterCircuit quiet = f;
    const int n = 4096;
    std::vector<double> a(n, 0.0), b(n, 0.0);
    a[0] = 1e-3;
    f.process(a.data(), n);
    quiet.process(b.data(), n);
    EXPECT_EQ(f.consecutiveFailures(), 0);
    Response r;
    for (double hz = 40.0; hz < 16000.0; hz *= 1.03) {
        std::complex<double> acc = 0.0;
        const double w = 2.0 * M_PI * hz / kRate;
        for (int i = 0; i < n; ++i) acc += (a[i] - b[i]) * std::polar(1.0, -w * i);
        r.hz.push_back(hz);
        r.gain.push_back(std::abs(acc) / 1e-3);
    }
    return r;
}

TEST(FilterCircuit, CutoffMovesExponentiallyWithTheControlVoltage) {
    const double low = measure(-0.03, 0.0).cutoff();
    const double mid = measure(0.0, 0.0).cutoff();
    const double high = measure(0.03, 0.0).cutoff();
    // Equal control steps multiply the cutoff by equal factors.
    EXPECT_GT(mid / low, 1.5);
    EXPECT_GT(high / mid, 1.5);
    EXPECT_NEAR(std::log(high / mid) / std::log(mid / low), 1.0, 0.15) << low << " " << mid << " " << high;
}

TEST(FilterCircuit, SharpnessSetsTheResonancePeak) {
    const Response none = measure(0.0, 0.0);
    EXPECT_LT(none.peak(), 1.02 * none.lowGain());
    const Response some = measure(0.0, 1.0 / 3000.0);
    EXPECT_GT(some.peak(), 1.3 * some.lowGain());
}

// After 64 failed samples the filter restarts from all zeros: every
// capacitor discharged, as at power-up. From there Newton iterates pass
// through kilovolt values on the nearly floating nodes of cut-off
// transistors; none of them may be accepted as a solution, so the output
// never leaves the supplies' range.
TEST(FilterCircuit, RestartFromAllZerosNeverEmitsRunawayValues) {
    FilterCircuit f;
    f.setInternalRate(kRate);
    std::vector<double> audio(64, std::numeric_limits<double>::quiet_NaN());
    f.process(audio.data(), 64);
    ASSERT_EQ(f.engine().stats.resets, 1u);
    for (int k = 0; k < FilterCircuit::topology().unknowns; ++k) ASSERT_EQ(f.engine().x[k], 0.0);
    audio.assign(480, 0.0);
    f.process(audio.data(), static_cast<int>(audio.size()));
    for (double v : audio) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LT(std::fabs(v), 20.0);
    }
}

TEST(FilterCircuit, PerSampleInputsOverwriteTheStoredOnes) {
    FilterCircuit f;
    std::vector<double> audio(8, 0.0), cv(8), g(8, 1e-3);
    for (int i = 0; i < 8; ++i) cv[i] = 0.001 * i;
    FilterCircuit::InputArrays arrays;
    arrays.cutoffVoltage = cv.data();
    arrays.cutoffConductance = g.data();
    f.process(audio.data(), 8, &arrays);
    EXPECT_EQ(f.inputs().cutoffVoltage, cv[7]);
    EXPECT_EQ(f.inputs().cutoffConductance, 1e-3);
    EXPECT_EQ(f.inputs().sharpness, FilterCircuit::Inputs{}.sharpness);
}

} // namespace
} // namespace ostrel
