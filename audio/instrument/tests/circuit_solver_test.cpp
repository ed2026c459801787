#include "audio/instrument/circuit_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "audio/instrument/amplifier_circuit.h"
#include "audio/instrument/envelope_circuit.h"
#include "audio/instrument/filter_circuit.h"

namespace ostrel::circuit {
namespace {

TEST(FastExp, SpecialArgumentsAndAccuracy) {
    EXPECT_EQ(fastExp(0.0), 1.0);
    EXPECT_EQ(fastExp(-708.5), 0.0);
    EXPECT_EQ(fastExp(-1e6), 0.0);
    EXPECT_EQ(fastExp(709.5), std::exp(709.5));
    EXPECT_EQ(fastExp(1.0 / 0.0), std::exp(1.0 / 0.0));
    // Across the range the junctions use, and across exponent boundaries.
    for (double x : {-707.9, -300.0, -40.0, -12.5, -1.0, -1e-9, 1e-9, 0.5, 1.0, 0.6931471805599453, 2.0, 25.3,
                     36.1, 400.0, 708.9}) {
        // The degree-8 polynomial is good to about 1.3e-12 relative.
        const double ref = std::exp(x);
        EXPECT_NEAR(fastExp(x) / ref, 1.0, 2e-12) << x;
    }
}

TEST(JunctionModel, CriticalVoltagesOfTheDeviceTypes) {
    struct Case {
        BjtModel model;
        double be, bc;
    };
    const Case cases[] = {
        {{false, 1.434e-14, 124, 1, 0, 0, 1}, 0.720944899162201, 0.7030172112922721},               // EN
        {{true, 7.541e-15, 118.8, 2.3, 0, 0, 1}, 0.7375677609530219, 0.7282304444967338},           // EP
        {{false, 2e-13, 5000, 5, 0, 0, 1}, 0.6527859261500799, 0.6480703274232394},                 // N1, L
        {{true, 6.545e-15, 105.5, 1.62, 0, 0, 1}, 0.7412315108889712, 0.7287973506541128},          // P1
        {{false, 2e-13, 5000, 5, 100, 1e-13, 1.35}, 0.8730761983261021, 0.6944127282916388},        // O
        {{false, 2.39e-14, 5000, 5, 100, 1.195e-14, 1.35}, 0.9280230821951349, 0.7493596121606715}, // X
        {{true, 7.541e-15, 118.8, 2.3, 115, 6.146e-14, 1.382}, 0.8611323959430954, 0.7591102777500086}, // F
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(bjtCriticalVoltageBE(c.model), c.be, 1e-14) << c.model.is;
        EXPECT_NEAR(bjtCriticalVoltageBC(c.model), c.bc, 1e-14) << c.model.is;
    }
    EXPECT_NEAR(diodeCriticalVoltage({2.52e-9, 1.752}), 0.7412606857442852, 1e-14);
}

TEST(JunctionModel, LimitedExponentialRegimes) {
    const double nvt = kThermalVoltage;
    const double vc = 0.6527859261500799;
    const double ec = fastExp(vc / nvt);
    // Normal range.
    const LimitedExp mid = limitedExp(0.3, nvt, vc, ec);
    EXPECT_EQ(mid.value, fastExp(0.3 / nvt));
    EXPECT_DOUBLE_EQ(mid.slope, mid.value / nvt);
    // Above vc the value grows linearly with the slope taken at vc: no
    // overflow even far above.
    const LimitedExp a = limitedExp(vc + 1.0, nvt, vc, ec);
    const LimitedExp b = limitedExp(vc + 2.0, nvt, vc, ec);
    EXPECT_DOUBLE_EQ(a.slope, ec / nvt);
    EXPECT_DOUBLE_EQ(b.slope, ec / nvt);
    EXPECT_NEAR((b.value - a.value) / (ec / nvt), 1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(limitedExp(1e6, nvt, vc, ec).value));
    // Continuous at vc.
    EXPECT_NEAR(limitedExp(vc - 1e-12, nvt, vc, ec).value / limitedExp(vc, nvt, vc, ec).value, 1.0, 1e-9);
    // Below -40 nVt: the constant floor exp(-40) and its slope.
    for (double v : {-40.0 * nvt - 1e-9, -5.0, -1e9}) {
        const LimitedExp f = limitedExp(v, nvt, vc, ec);
        EXPECT_EQ(f.value, kExpFloor);
        EXPECT_EQ(f.slope, kExpFloor / nvt);
    }
}

// A source through 1 kOhm into a diode to ground with 1 uF across it.
struct Clipper {
    Topology topology;
    int node = -1, source = -1;
    Clipper() {
        NetlistBuilder nb;
        const int gnd = nb.fixed("GND");
        const int src = nb.fixed("SRC");
        const int a = nb.node("A");
        const DiodeModel d{1e-14, 1.0};
        nb.resistor(src, a, 1e3);
        nb.diode(a, gnd, d, diodeCriticalVoltage(d));
        nb.capacitor(a, gnd, 1e-6, false);
        topology = nb.build();
        node = topology.nodeIndex("A");
        source = topology.nodes + topology.fixedIndex("SRC");
    }
};

// An engine at the exact DC point of the clipper for a 1 V source, with
// consistent histories.
CircuitEngine settledClipper(const Clipper& c, const SolverOptions& options = {}) {
    CircuitEngine e;
    initEngine(e, c.topology, options);
    e.volt[c.source] = 1.0;
    EXPECT_TRUE(solveDcBySourceStepping(e));
    double point[kMaxUnknowns];
    for (int k = 0; k < c.topology.unknowns; ++k) point[k] = e.x[k];
    installOperatingPoint(e, point, true);
    for (int i = 0; i < 6; ++i) {
        int it = 0;
        EXPECT_TRUE(newtonSolve(e, 2.0 * e.rate, false, &it));
        if (it == 1) break;
    }
    return e;
}

TEST(NewtonSolve, ConvergedPointIsAcceptedAtTheFirstEvaluationUnchanged) {
    const Clipper c;
    CircuitEngine e = settledClipper(c);
    const auto before = e.x;
    int it = 0;
    EXPECT_TRUE(newtonSolve(e, 2.0 * e.rate, false, &it));
    EXPECT_EQ(it, 1);
    for (int k = 0; k < c.topology.unknowns; ++k) EXPECT_EQ(e.x[k], before[k]);
}

TEST(NewtonSolve, LooseTestEndsAfterOneStepOnlyWhenAllowed) {
    const Clipper c;
    CircuitEngine e = settledClipper(c);
    e.volt[c.source] = 1.001; // small move: first step passes the loose test only
    CircuitEngine tight = e;
    double d[kMaxUnknowns];
    CircuitEngine probe = e;
    ASSERT_TRUE(newtonStep(probe, 2.0 * e.rate, d));
    const double x0 = e.x[c.node];
    ASSERT_GT(std::fabs(d[c.node]), 1e-5 * std::fabs(x0) + 1e-9);
    ASSERT_LT(std::fabs(d[c.node]), 5e-4 * std::fabs(x0) + 5e-5);

    int it = 0;
    EXPECT_TRUE(newtonSolve(e, 2.0 * e.rate, true, &it));
    EXPECT_EQ(it, 1);
    EXPECT_EQ(e.x[c.node], x0 + d[c.node]);

    it = 0;
    EXPECT_TRUE(newtonSolve(tight, 2.0 * e.rate, false, &it));
    EXPECT_GE(it, 2);
}

TEST(SolveSample, EighthAttemptRestartsFromTheFallbackPoint) {
    const Clipper c;
    CircuitEngine e = settledClipper(c);
    const double solution = e.x[c.node];
    for (int k = 0; k < c.topology.unknowns; ++k) e.x[k] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(solveSample(e));
    EXPECT_EQ(e.stats.failedAttempts, 7u); // attempts 1..7 fail, the 8th starts from the fallback
    EXPECT_NEAR(e.x[c.node], solution, 1e-9);
    EXPECT_EQ(e.failures, 0);
}

// With an all-zero reset point the restart from the fallback point takes
// that point's capacitor voltages too while the capacitors are still empty;
// otherwise the capacitors keep the histories of the sample start.
TEST(SolveSample, RestartOfADischargedCircuitTakesTheFallbackCapacitors) {
    const Clipper c;
    CircuitEngine e = settledClipper(c);
    double point[kMaxUnknowns];
    for (int k = 0; k < c.topology.unknowns; ++k) point[k] = e.x[k];
    installOperatingPoint(e, point, false);
    const double v = point[c.node];
    ASSERT_EQ(e.fallbackS[0], v);
    ASSERT_EQ(e.resetS[0], 0.0);
    struct Case {
        double history;  // at the sample start
        double stepFrom; // history the converged step started from
    };
    for (const Case& k : {Case{0.0, v}, Case{0.25, 0.25}}) {
        CircuitEngine r = e;
        r.s[0] = k.history;
        for (int u = 0; u < c.topology.unknowns; ++u) r.x[u] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(solveSample(r));
        EXPECT_EQ(r.stats.failedAttempts, 7u);
        EXPECT_EQ(r.s[0], 2.0 * r.x[c.node] - k.stepFrom) << k.history;
    }
    // Started from its own capacitor voltage, the restart lands on the point.
    CircuitEngine r = e;
    r.s[0] = 0.0;
    r.x[0] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(solveSample(r));
    EXPECT_NEAR(r.x[c.node], v, 1e-9);
}

TEST(SolveSample, FailedSampleRestoresStateAndCountsUpToTheReset) {
    const Clipper c;
    CircuitEngine e = settledClipper(c);
    // Move the operating point away from the reset point first.
    e.volt[c.source] = 2.0;
    ASSERT_TRUE(solveSample(e));
    const auto x = e.x;
    const auto s = e.s;
    e.volt[c.source] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.stats.failedAttempts, 14u);
    EXPECT_EQ(e.failures, 1);
    for (int k = 0; k < c.topology.unknowns; ++k) EXPECT_EQ(e.x[k], x[k]);
    EXPECT_EQ(e.s[0], s[0]);

    // One success in between clears the count.
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(solveSample(e));
    e.volt[c.source] = 2.0;
    EXPECT_TRUE(solveSample(e));
    EXPECT_EQ(e.failures, 0);
    e.volt[c.source] = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 63; ++i) EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.failures, 63);
    EXPECT_EQ(e.stats.resets, 0u);
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.failures, 0);
    EXPECT_EQ(e.stats.resets, 1u);
    for (int k = 0; k < c.topology.unknowns; ++k) EXPECT_EQ(e.x[k], e.resetX[k]);
    EXPECT_EQ(e.s[0], e.resetS[0]);
}

TEST(SolveSample, PredictorExtrapolatesAndIsSkippedAfterAFailure) {
    const Clipper c;
    CircuitEngine e = settledClipper(c, {true, true});
    e.p = e.x;
    e.x[c.node] += 1e-3; // pretend the last two samples were solved 1 mV apart
    e.previousSolved = 1;
    const double last = e.x[c.node];
    e.volt[c.source] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.p[c.node], last);               // p := old x
    EXPECT_DOUBLE_EQ(e.x[c.node], last + 1e-3); // restored snapshot: the extrapolated guess
    EXPECT_EQ(e.converged, 0);
    const double held = e.x[c.node];
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.p[c.node], held); // no extrapolation after a failed sample
    EXPECT_EQ(e.x[c.node], held);

    // A sample that fails at its first evaluation keeps its prediction as
    // the snapshot, which shows what the predictor did. The first sample
    // after a recovery does not extrapolate from the abandoned iterate: it
    // starts from the recovered solution.
    e.volt[c.source] = 1.0;
    ASSERT_TRUE(solveSample(e));
    const double recovered = e.x[c.node];
    ASSERT_GT(std::fabs(recovered - held), 1e-4);
    e.volt[c.source] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.x[c.node], recovered);
    EXPECT_EQ(e.p[c.node], recovered);

    // The same after installing an operating point.
    e = settledClipper(c, {true, true});
    e.x[c.node] += 1e-3; // not the installed point any more
    const double start = e.x[c.node];
    e.volt[c.source] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(solveSample(e));
    EXPECT_EQ(e.x[c.node], start);
}

// The Newton step uses the exact Jacobian: from a point perturbed by eps the
// residual after one step shrinks with eps squared. A wrong derivative
// anywhere leaves a residual linear in eps.
template <typename Circuit> void expectQuadraticConvergence(Circuit& circuit, double substepScale) {
    // Start from the solution of this substep's equations.
    CircuitEngine base = circuit.engine();
    const Topology& t = *base.topology;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(newtonSolve(base, substepScale * base.rate, false));
    auto residualAfterStep = [&](double eps) {
        CircuitEngine e = base;
        for (int k = 0; k < t.unknowns; ++k) e.x[k] += eps * std::sin(1.7 * k + 0.3);
        double d[kMaxUnknowns];
        EXPECT_TRUE(newtonStep(e, substepScale * e.rate, d));
        for (int k = 0; k < t.unknowns; ++k) e.x[k] += d[k];
        return residual(e, substepScale * e.rate);
    };
    const double coarse = residualAfterStep(1e-5);
    const double fine = residualAfterStep(1e-6);
    EXPECT_GT(coarse / fine, 60.0) << coarse << " " << fine;
}

TEST(NewtonStep, JacobianIsExactForAllThreeCircuits) {
    AmplifierCircuit amp;
    expectQuadraticConvergence(amp, 2.0);
    FilterCircuit filter;
    expectQuadraticConvergence(filter, 2.0);
    EnvelopeCircuit env;
    expectQuadraticConvergence(env, 2.0);
    // Away from the rest point too: a loud amplifier and a sounding filter.
    double audio[256];
    for (int i = 0; i < 256; ++i) audio[i] = 0.5 * std::sin(i * 0.2);
    amp.process(audio, 256);
    expectQuadraticConvergence(amp, 4.0);
    for (int i = 0; i < 256; ++i) audio[i] = 0.5 * std::sin(i * 0.2);
    filter.process(audio, 256);
    expectQuadraticConvergence(filter, 4.0);
}

TEST(SolveSample, PortableAndAvx2KernelsAgreeBitForBit) {
    if (!usingAvx2Kernel()) GTEST_SKIP() << "no AVX2 on this machine";
    FilterCircuit a;
    a.inputs().sharpness = 1.0 / 2000.0;
    FilterCircuit b = a;
    const auto& t = FilterCircuit::topology();
    const int in = t.nodes + t.fixedIndex("IN");
    for (int i = 0; i < 600; ++i) {
        const double u = (i % 100 < 50 ? 0.6 : -0.6) + 0.01 * std::sin(i * 0.37);
        a.engine().volt[in] = u;
        b.engine().volt[in] = u;
        const bool okA = solveSample(a.engine());
        const bool okB = solveSamplePortable(b.engine());
        ASSERT_EQ(okA, okB);
        for (int k = 0; k < t.unknowns; ++k) ASSERT_EQ(a.engine().x[k], b.engine().x[k]) << i << " " << k;
    }
}

// Every kernel build the machine runs gives the portable build's bits, for a
// predicting circuit (the filter under a square wave) and for the envelope,
// whose gate edges take failed attempts and whose quiet stretches replay and
// reuse the last evaluation.
// The vector builds' junction exponentials equal the portable build's bit
// for bit over random voltages across each junction's whole range: below
// the floor, the exponential's range, at and above the critical voltage,
// in every slot (the vector loop takes the padded slots too, where the
// portable build goes one by one).
TEST(JunctionExponentials, EveryKernelBuildAgreesBitForBit) {
    std::mt19937_64 rng(151);
    for (const Topology* t :
         {&AmplifierCircuit::topology(), &FilterCircuit::topology(), &EnvelopeCircuit::topology()}) {
        const std::size_t count = t->junctionNvt.size();
        std::vector<double> v(count), e(count), de(count), e0(count), de0(count);
        for (KernelBuild build : {KernelBuild::Avx2, KernelBuild::Avx512}) {
            if (!kernelAvailable(build)) continue;
            for (int round = 0; round < 40000; ++round) {
                for (std::size_t j = 0; j < count; ++j) {
                    const double nvt = t->junctionNvt[j], vc = t->junctionVc[j];
                    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
                    const double edges[] = {-40.0 * nvt, vc, 0.0, -0.0, 1e-300, -1e-300};
                    const std::size_t pick = rng() % 8;
                    v[j] = pick < 6 ? edges[pick] : -45.0 * nvt + u * (vc + 0.3 + 45.0 * nvt);
                    if (pick < 2 && (rng() & 1)) v[j] = std::nextafter(v[j], (rng() & 1) ? 1e9 : -1e9);
                }
                junctionExponentials(build, *t, v.data(), e.data(), de.data());
                junctionExponentials(KernelBuild::Portable, *t, v.data(), e0.data(), de0.data());
                for (std::size_t j = 0; j < count; ++j) {
                    ASSERT_EQ(e[j], e0[j]) << "slot " << j << " at " << v[j] << " V";
                    ASSERT_EQ(de[j], de0[j]) << "slot " << j << " at " << v[j] << " V";
                }
            }
        }
    }
}

TEST(SolveSample, EveryKernelBuildAgreesBitForBit) {
    struct Case {
        const char* name;
        const CircuitEngine& start;
        const char* drive; // the fixed voltage that is driven
        double high, low;
        int period;
    };
    EnvelopeCircuit envelope;
    FilterCircuit filter;
    filter.inputs().sharpness = 1.0 / 2000.0;
    const Case cases[] = {
        {"filter", filter.engine(), "IN", 0.6, -0.6, 100},
        {"envelope", envelope.engine(), "GATE", 3.5, 0.0, 1500},
    };
    for (KernelBuild build : {KernelBuild::Avx2, KernelBuild::Avx512}) {
        if (!kernelAvailable(build)) continue;
        for (const Case& c : cases) {
            const Topology& t = *c.start.topology;
            CircuitEngine a = c.start, b = c.start;
            const int drive = t.nodes + t.fixedIndex(c.drive);
            ASSERT_GE(drive, t.nodes);
            for (int i = 0; i < 4 * c.period; ++i) {
                const double u = (i % c.period < c.period / 2 ? c.high : c.low) + 0.01 * std::sin(i * 0.37);
                a.volt[drive] = u;
                b.volt[drive] = u;
                const bool okA = solveSampleWith(build, a);
                const bool okB = solveSamplePortable(b);
                ASSERT_EQ(okA, okB) << c.name << " " << i;
                for (int k = 0; k < t.unknowns; ++k)
                    ASSERT_EQ(a.x[k], b.x[k]) << c.name << " build " << static_cast<int>(build) << " sample "
                                              << i << " unknown " << k;
            }
            EXPECT_EQ(a.stats.iterations, b.stats.iterations) << c.name;
            EXPECT_EQ(a.stats.failedAttempts, b.stats.failedAttempts) << c.name;
            EXPECT_GT(a.stats.samples, 0u);
        }
    }
}

// A resting envelope skips the evaluations whose inputs it evaluated
// before (its histories alternate between two values) and keeps the bits
// and the counts of the solve that evaluates every time: through the
// attack, the held gate, the release and the rest, with one input and then
// one capacitor's history moved while it rests.
TEST(SolveSample, SettledEnvelopeKeepsTheBitsOfTheFullEvaluations) {
    EnvelopeCircuit envelope;
    envelope.setInternalRate(48000.0);
    EnvelopeInputs in;
    in.loudnessAttack = in.loudnessDecay = in.filterAttack = in.filterDecay = 1.0 / 200.0; // 2 ms
    CircuitEngine a = envelope.engine(), b = a;
    const Topology& t = *a.topology;
    const int samples = 40000;
    for (int i = 0; i < samples; ++i) {
        if (i == 36000) in.loudnessDecay *= 1.001;
        if (i == 38000) { // a capacitor's history moved at unchanged unknowns and inputs
            a.s[0] += 1e-3;
            b.s[0] += 1e-3;
        }
        const double gate = i < 8000 ? 3.5 : 0.0;
        EnvelopeCircuit::applyInputs(a, in, gate);
        EnvelopeCircuit::applyInputs(b, in, gate);
        b.scratch.settledCount = 0; // b evaluates every time
        const bool okA = solveSample(a);
        const bool okB = solveSample(b);
        ASSERT_EQ(okA, okB) << i;
        for (int k = 0; k < t.unknowns; ++k) ASSERT_EQ(a.x[k], b.x[k]) << "sample " << i << " unknown " << k;
        for (std::size_t k = 0; k < t.capacitors.size(); ++k) ASSERT_EQ(a.s[k], b.s[k]) << i << " " << k;
    }
    EXPECT_GT(a.stats.settledSkips, 4000u);
    EXPECT_EQ(b.stats.settledSkips, 0u);
    EXPECT_EQ(a.stats.iterations, b.stats.iterations);
    EXPECT_EQ(a.stats.steps, b.stats.steps);
    for (int e = 0; e < 3; ++e)
        for (int l = 0; l < 4; ++l) EXPECT_EQ(a.stats.endings[e][l], b.stats.endings[e][l]) << e << " " << l;
}

} // namespace
} // namespace ostrel::circuit

namespace ostrel::circuit {
namespace {

// The straight-line eliminations match the circuits' current structure and
// compute exactly what the table-driven elimination computes.
template <typename Circuit> void expectGeneratedEliminationMatches() {
    const Topology& t = Circuit::topology();
    ASSERT_GE(t.generatedLu, 0) << "circuit_solver_generated.inc is out of date";
    Topology tableDriven = t;
    tableDriven.generatedLu = -1;
    Circuit c;
    CircuitEngine a = c.engine();
    CircuitEngine b = a;
    b.topology = &tableDriven;
    for (int k = 0; k < t.unknowns; ++k) {
        a.x[k] += 1e-3 * std::cos(0.7 * k);
        b.x[k] = a.x[k];
    }
    double da[kMaxUnknowns], db[kMaxUnknowns];
    ASSERT_TRUE(newtonStep(a, 4.0 * a.rate, da));
    ASSERT_TRUE(newtonStep(b, 4.0 * b.rate, db));
    for (int k = 0; k < t.unknowns; ++k) ASSERT_EQ(da[k], db[k]) << k;
}

TEST(NewtonStep, GeneratedEliminationsMatchTheTables) {
    expectGeneratedEliminationMatches<AmplifierCircuit>();
    expectGeneratedEliminationMatches<FilterCircuit>();
    expectGeneratedEliminationMatches<EnvelopeCircuit>();
}

// A circuit whose elimination fuses its updates follows the same circuit
// solved with separate multiplications and subtractions to within -100 dB
// of each unknown's largest value, under a square wave with a ripple, and
// fails no sample either way.
template <typename Circuit> void expectFusedEliminationFollowsUnfused(double high, double low) {
    const Topology& t = Circuit::topology();
    ASSERT_TRUE(t.fusedUpdates);
    Topology unfused = t;
    unfused.fusedUpdates = false;
    unfused.generatedLu = -1;
    Circuit c;
    CircuitEngine a = c.engine();
    CircuitEngine b = a;
    b.topology = &unfused;
    const int in = t.nodes + t.fixedIndex("IN");
    ASSERT_GE(in, t.nodes);
    std::vector<double> largest(static_cast<std::size_t>(t.unknowns), 0.0);
    std::vector<double> worst(largest.size(), 0.0);
    int differing = 0;
    for (int i = 0; i < 1200; ++i) {
        const double u = (i % 200 < 100 ? high : low) + 0.02 * std::sin(i * 0.37);
        a.volt[in] = u;
        b.volt[in] = u;
        ASSERT_TRUE(solveSample(a)) << i;
        ASSERT_TRUE(solveSample(b)) << i;
        for (int k = 0; k < t.unknowns; ++k) {
            largest[k] = std::max(largest[k], std::fabs(b.x[k]));
            worst[k] = std::max(worst[k], std::fabs(a.x[k] - b.x[k]));
            differing += a.x[k] != b.x[k];
        }
    }
    for (int k = 0; k < t.unknowns; ++k) EXPECT_LE(worst[k], 1e-5 * largest[k]) << "unknown " << k;
    EXPECT_GT(differing, 0) << "the fused elimination changed nothing";
}

TEST(NewtonStep, FusedEliminationsFollowTheUnfusedSolve) {
    expectFusedEliminationFollowsUnfused<FilterCircuit>(0.6, -0.6);
    expectFusedEliminationFollowsUnfused<AmplifierCircuit>(0.3, -0.3);
    EXPECT_FALSE(EnvelopeCircuit::topology().fusedUpdates);
}

} // namespace
} // namespace ostrel::circuit
