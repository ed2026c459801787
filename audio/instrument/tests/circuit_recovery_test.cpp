// Recovery of the circuits after the 64-failure reset and from all-zero
// unknowns and histories (the filter's reset point). Each circuit must find
// its operating point again, stop failing, and then follow its input like a
// circuit that was never disturbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "audio/instrument/amplifier_circuit.h"
#include "audio/instrument/envelope_circuit.h"
#include "audio/instrument/filter_circuit.h"

namespace ostrel {
namespace {

constexpr double kRate = 48000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Discharges a circuit as the filter's reset does: every unknown and
// history 0, and the last sample counted as failed.
void discharge(circuit::CircuitEngine& e) {
    e.x.fill(0.0);
    e.s.fill(0.0);
    e.converged = 0;
}

// A test signal: two tones, a few hundred millivolts, 0.2 s long.
std::vector<double> tones(double rate) {
    std::vector<double> v(static_cast<std::size_t>(0.2 * rate));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.3 * std::sin(2.0 * M_PI * 220.0 * i / rate) + 0.1 * std::sin(2.0 * M_PI * 1375.0 * i / rate);
    return v;
}

double maxDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Runs the disturbed circuit and an undisturbed reference through a settling
// span of silence and then the tones; the disturbed one must stop failing
// within the settling span and then match the reference.
template <typename Run>
void expectRecovery(Run run, circuit::CircuitEngine& disturbed, int settle, double tolerance,
                    double rate = kRate) {
    std::vector<double> a(settle, 0.0), b(settle, 0.0);
    run(true, a);
    run(false, b);
    EXPECT_EQ(disturbed.failures, 0);
    const auto resets = disturbed.stats.resets;
    const auto failed = disturbed.stats.failedSamples;
    std::vector<double> x = tones(rate), y = x;
    run(true, x);
    run(false, y);
    EXPECT_EQ(disturbed.stats.resets, resets);
    EXPECT_EQ(disturbed.stats.failedSamples, failed);
    for (double v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(maxDifference(x, y), tolerance);
}

enum class Disturbance { FailureReset, Discharged };

const char* disturbanceName(Disturbance d) {
    return d == Disturbance::FailureReset ? "AfterTheFailureReset" : "FromAllZeros";
}

// The filter at every internal rate the instrument runs it at: 44.1 and
// 48 kHz and their 2x and 4x oversampled rates.
class FilterRecovery : public ::testing::TestWithParam<std::tuple<Disturbance, double>> {};

TEST_P(FilterRecovery, FindsItsOperatingPointAndFiltersAgain) {
    const auto [disturbance, rate] = GetParam();
    FilterCircuit f, ref;
    f.setInternalRate(rate);
    ref.setInternalRate(rate);
    if (disturbance == Disturbance::FailureReset) {
        std::vector<double> bad(64, kNaN);
        f.process(bad.data(), 64);
        ASSERT_EQ(f.engine().stats.resets, 1u);
    } else {
        discharge(f.engine());
    }
    auto run = [&](bool disturbed, std::vector<double>& v) {
        (disturbed ? f : ref).process(v.data(), static_cast<int>(v.size()));
    };
    // Five seconds: long enough for the coupling capacitors where the
    // circuit charges them up from empty.
    expectRecovery(run, f.engine(), static_cast<int>(5.0 * rate), 1e-3, rate);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FilterRecovery,
    ::testing::Combine(::testing::Values(Disturbance::FailureReset, Disturbance::Discharged),
                       ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0)),
    [](const auto& info) {
        return std::string(disturbanceName(std::get<0>(info.param))) + "At" +
               std::to_string(static_cast<int>(std::get<1>(info.param))) + "Hz";
    });

class Recovery : public ::testing::TestWithParam<Disturbance> {};

TEST_P(Recovery, AmplifierFindsItsOperatingPointAndAmplifiesAgain) {
    AmplifierCircuit a, ref;
    a.setInternalRate(kRate);
    ref.setInternalRate(kRate);
    if (GetParam() == Disturbance::FailureReset) {
        std::vector<double> bad(64, kNaN);
        a.process(bad.data(), 64);
        ASSERT_EQ(a.engine().stats.resets, 1u);
    } else {
        discharge(a.engine());
    }
    auto run = [&](bool disturbed, std::vector<double>& v) {
        (disturbed ? a : ref).process(v.data(), static_cast<int>(v.size()));
    };
    expectRecovery(run, a.engine(), 48000, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Circuits, Recovery,
                         ::testing::Values(Disturbance::FailureReset, Disturbance::Discharged),
                         [](const auto& info) { return std::string(disturbanceName(info.param)); });

TEST(Recovery, EnvelopeFindsItsRestAfterTheFailureResetAndFollowsTheGate) {
    EnvelopeCircuit env, ref;
    env.setInternalRate(kRate);
    ref.setInternalRate(kRate);
    std::vector<double> bad(64, kNaN), l(64), fl(64);
    env.process(bad.data(), l.data(), fl.data(), 64);
    ASSERT_EQ(env.engine().stats.resets, 1u);
    // The gate opens for the second half of the tone span; the loudness
    // output is compared.
    auto run = [&](bool disturbed, std::vector<double>& v) {
        const int n = static_cast<int>(v.size());
        std::vector<double> gate(n), loud(n), filt(n);
        for (int i = 0; i < n; ++i) gate[i] = (v[i] != 0.0 && i >= n / 2) ? 3.5 : 0.0;
        (disturbed ? env : ref).process(gate.data(), loud.data(), filt.data(), n);
        v = loud;
    };
    expectRecovery(run, env.engine(), 4800, 1e-9);
}

} // namespace
} // namespace ostrel
