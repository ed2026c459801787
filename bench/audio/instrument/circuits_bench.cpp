// Throughput of the three circuits, driven like the instrument drives them:
// a gated note (0.3 s on, 0.2 s off) through the envelope, a 220 Hz
// sawtooth through the filter at moderate resonance with its cutoff swept
// by the filter envelope, and the amplifier under the loudness envelope.
//
// items_per_second is circuit samples per second; "realtime" is how many
// times faster than real time the run is at a 48 kHz output rate (internal
// rate 48 kHz times the oversampling factor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/instrument/amplifier_circuit.h"
#include "audio/instrument/envelope_circuit.h"
#include "audio/instrument/filter_circuit.h"

namespace {

constexpr int kBlock = 64;

struct Drive {
    double rate = 0.0;
    int length = 0; // one gate cycle
    std::vector<double> gate, saw, cutoff, control, filterOut;
    double cutoffConductance = 0.0;
    double sharpness = 0.0;
};

// Cutoff summing node with "Filter Range" 0.5, "Filter Depth" 0.5, no
// tremolo and no key tracking; "Filter Sharpness" 0.5.
Drive makeDrive(double rate) {
    Drive d;
    d.rate = rate;
    d.length = static_cast<int>(rate * 0.5);
    const int n = d.length;
    d.gate.resize(n);
    d.saw.resize(n);
    d.cutoff.resize(n);
    d.control.resize(n);
    d.filterOut.resize(n);
    for (int i = 0; i < n; ++i) {
        d.gate[i] = i < static_cast<int>(rate * 0.3) ? 3.5 : 0.0;
        const double ph = std::fmod(i * 220.0 / rate, 1.0);
        d.saw[i] = 0.8 * (ph - 0.5);
    }
    const double gRange = 1.0 / (220000.0 + 0.25 * 10000.0);
    const double gDepth = 1.0 / (47000.0 + 0.25 * 10000.0);
    const double gTrem = 1.0 / 82000.0;
    const double g = gRange + gDepth + gTrem + 1.0 / 1800.0;
    d.cutoffConductance = g;
    d.sharpness = 1.0 / (0.5 * 47000.0 + 500.0);

    ostrel::EnvelopeCircuit env;
    env.setInternalRate(rate);
    std::vector<double> loud(n), filt(n);
    // Two cycles: the second starts from the state the first left.
    for (int pass = 0; pass < 2; ++pass) env.process(d.gate.data(), loud.data(), filt.data(), n);
    for (int i = 0; i < n; ++i) {
        d.cutoff[i] = gDepth * 0.5 * (filt[i] + 0.095) / g;
        d.control[i] = loud[i] - 0.432;
    }
    ostrel::FilterCircuit f;
    f.setInternalRate(rate);
    f.inputs().cutoffConductance = g;
    f.inputs().sharpness = d.sharpness;
    d.filterOut = d.saw;
    ostrel::FilterCircuit::InputArrays fa;
    fa.cutoffVoltage = d.cutoff.data();
    f.process(d.filterOut.data(), n, &fa);
    return d;
}

const Drive& drive(double rate) {
    static const Drive d48 = makeDrive(48000.0);
    static const Drive d96 = makeDrive(96000.0);
    static const Drive d192 = makeDrive(192000.0);
    return rate < 60000.0 ? d48 : rate < 150000.0 ? d96 : d192;
}

struct Rig {
    explicit Rig(const Drive& d) : drive(d) {
        env.setInternalRate(d.rate);
        filter.setInternalRate(d.rate);
        amp.setInternalRate(d.rate);
        filter.inputs().cutoffConductance = d.cutoffConductance;
        filter.inputs().sharpness = d.sharpness;
    }
    void envelopeBlock(int at) { env.process(drive.gate.data() + at, loud, filt, kBlock); }
    void filterBlock(int at) {
        for (int i = 0; i < kBlock; ++i) audio[i] = drive.saw[at + i];
        ostrel::FilterCircuit::InputArrays fa;
        fa.cutoffVoltage = drive.cutoff.data() + at;
        filter.process(audio, kBlock, &fa);
    }
    void amplifierBlock(int at, bool fromFilter) {
        if (!fromFilter)
            for (int i = 0; i < kBlock; ++i) audio[i] = drive.filterOut[at + i];
        ostrel::AmplifierCircuit::Controls c;
        c.controlVoltage = drive.control.data() + at;
        amp.process(audio, kBlock, &c);
    }
    const Drive& drive;
    ostrel::EnvelopeCircuit env;
    ostrel::FilterCircuit filter;
    ostrel::AmplifierCircuit amp;
    double loud[kBlock], filt[kBlock], audio[kBlock];
};

enum Which { kEnvelope, kFilter, kAmplifier, kAll };

void runCircuit(benchmark::State& state, Which which, double rate) {
    const Drive& d = drive(rate);
    Rig rig(d);
    int at = 0;
    for (auto _ : state) {
        switch (which) {
        case kEnvelope:
            rig.envelopeBlock(at);
            break;
        case kFilter:
            rig.filterBlock(at);
            break;
        case kAmplifier:
            rig.amplifierBlock(at, false);
            break;
        case kAll:
            rig.envelopeBlock(at);
            rig.filterBlock(at);
            rig.amplifierBlock(at, true);
            break;
        }
        benchmark::DoNotOptimize(rig.audio[0]);
        at += kBlock;
        if (at + kBlock > d.length) at = 0;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    // Newton iterations per solved sample, per circuit (0 when not run).
    auto perSample = [](const ostrel::circuit::CircuitEngine& e) {
        return e.stats.samples
                   ? static_cast<double>(e.stats.iterations) / static_cast<double>(e.stats.samples)
                   : 0.0;
    };
    // Newton steps (factorisations) per solved sample.
    auto stepsPerSample = [](const ostrel::circuit::CircuitEngine& e) {
        return e.stats.samples ? static_cast<double>(e.stats.steps) / static_cast<double>(e.stats.samples)
                               : 0.0;
    };
    state.counters["env_steps"] = stepsPerSample(rig.env.engine());
    state.counters["flt_steps"] = stepsPerSample(rig.filter.engine());
    state.counters["amp_steps"] = stepsPerSample(rig.amp.engine());
    state.counters["env_iter"] = perSample(rig.env.engine());
    state.counters["flt_iter"] = perSample(rig.filter.engine());
    state.counters["amp_iter"] = perSample(rig.amp.engine());
    state.counters["realtime_at_rate"] =
        benchmark::Counter(static_cast<double>(kBlock) / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Envelope(benchmark::State& s) {
    runCircuit(s, kEnvelope, static_cast<double>(s.range(0)));
}
void BM_Filter(benchmark::State& s) {
    runCircuit(s, kFilter, static_cast<double>(s.range(0)));
}
void BM_Amplifier(benchmark::State& s) {
    runCircuit(s, kAmplifier, static_cast<double>(s.range(0)));
}
void BM_AllThree(benchmark::State& s) {
    runCircuit(s, kAll, static_cast<double>(s.range(0)));
}

// The three circuits at 48 kHz output with oversampling 1x, 2x and 4x.
void BM_RealTime48k(benchmark::State& s) {
    const int os = static_cast<int>(s.range(0));
    runCircuit(s, kAll, 48000.0 * os);
}

BENCHMARK(BM_Envelope)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Filter)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Amplifier)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllThree)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTime48k)->ArgName("oversample")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
