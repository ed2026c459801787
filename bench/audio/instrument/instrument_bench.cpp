// Real-time factor of the instrument per factory program and oversampling
// factor at 48 kHz: the "rtf" counter is audio seconds rendered per CPU
// second. Each iteration renders one 512-frame block of a chord sequence
// across the keyboard through the plug-in runtime; every run renders the
// whole sequence once (kCycleBlocks), so runs compare the same audio.
// env_iter, flt_iter and amp_iter are the circuits' Newton iterations per
// solved sample over the run (the warm-up included), to set beside the
// circuits' own benchmark. compare_builds.py beside this file runs builds
// alternately on one core and compares their best CPU times.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument/ostrel_dsp_impl.h"
#include "audio/plugin_runtime.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
// Eight chords of 24 blocks each.
constexpr int kCycleBlocks = 8 * 24;

void renderProgram(benchmark::State& state) {
    const auto program = static_cast<uint32_t>(state.range(0));
    const auto oversample = static_cast<float>(state.range(1));
    qva::PluginRuntime runtime;
    if (!runtime.initialize(ostrel::pluginEntryPoints())) {
        state.SkipWithError("runtime did not initialise");
        return;
    }
    runtime.setHostEditReader(false);
    runtime.applyProgram(program, false);
    runtime.setParameterFromHost(ostrel::kOversample, oversample);
    qva::StreamSetup setup;
    setup.sampleRate = kRate;
    setup.maxBlock = kBlock;
    setup.mainOutputs = 2;
    runtime.prepareStream(setup);

    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = {left.data(), right.data()};
    qva::TransportInfo transport;
    // A new chord every 24 blocks (256 ms), released 4 blocks before the next.
    static const int kRoots[] = {36, 48, 55, 60, 67, 72, 79, 84};
    uint64_t block = 0;
    int held = -1;
    for (auto _ : state) {
        std::vector<qva::EventRecord> ev;
        const uint64_t phase = block % 24;
        if (phase == 0) {
            held = kRoots[(block / 24) % 8];
            for (int k : {0, 4, 7})
                ev.push_back({0, qva::kEventNoteOn, static_cast<uint8_t>(held + k), 0, 0, 0.8f});
        } else if (phase == 20 && held >= 0) {
            for (int k : {0, 4, 7})
                ev.push_back({0, qva::kEventNoteOff, static_cast<uint8_t>(held + k), 0, 0, 0.0f});
        }
        runtime.process(nullptr, outs, kBlock, transport, ev.data(), static_cast<uint32_t>(ev.size()),
                        nullptr, 0);
        benchmark::DoNotOptimize(left.data());
        ++block;
    }
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(block) * kBlock / kRate, benchmark::Counter::kIsRate);
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(runtime.processor());
    state.counters["guard"] = dsp ? static_cast<double>(dsp->nonFiniteBlocks()) : -1.0;
    if (dsp) {
        auto perSample = [](const ostrel::circuit::CircuitEngine& e) {
            return e.stats.samples
                       ? static_cast<double>(e.stats.iterations) / static_cast<double>(e.stats.samples)
                       : 0.0;
        };
        const ostrel::OstrelDSP::Impl& s = dsp->impl();
        state.counters["env_iter"] = perSample(s.envelope.engine());
        state.counters["flt_iter"] = perSample(s.filter.engine());
        state.counters["amp_iter"] = perSample(s.amplifier.engine());
        state.counters["flt_failed"] = static_cast<double>(s.filter.engine().stats.failedAttempts);
        state.counters["amp_failed"] = static_cast<double>(s.amplifier.engine().stats.failedAttempts);
        state.counters["env_failed"] = static_cast<double>(s.envelope.engine().stats.failedAttempts);
        // Samples whose every solve attempt failed (each repeats the last
        // output), over the processed blocks.
        const ostrel::OstrelDSP::FailedSamples failed = dsp->failedSamples();
        state.counters["env_failed_samples"] = static_cast<double>(failed.envelope);
        state.counters["flt_failed_samples"] = static_cast<double>(failed.filter);
        state.counters["amp_failed_samples"] = static_cast<double>(failed.amplifier);
        // Newton steps (factorisations) per solved sample.
        auto stepsPerSample = [](const ostrel::circuit::CircuitEngine& e) {
            return e.stats.samples ? static_cast<double>(e.stats.steps) / static_cast<double>(e.stats.samples)
                                   : 0.0;
        };
        state.counters["env_steps"] = stepsPerSample(s.envelope.engine());
        state.counters["flt_steps"] = stepsPerSample(s.filter.engine());
        state.counters["amp_steps"] = stepsPerSample(s.amplifier.engine());
        if (std::getenv("KMO_SOLVER_ENDINGS")) {
            // How the converged solves ended: residual, tight or loose test
            // at iteration 0, 1, 2 or later.
            const char* names[3] = {"env", "flt", "amp"};
            const ostrel::circuit::CircuitEngine* engines[3] = {&s.envelope.engine(), &s.filter.engine(),
                                                                &s.amplifier.engine()};
            for (int c = 0; c < 3; ++c) {
                std::fprintf(stderr, "program %u %s endings:", program, names[c]);
                for (int r = 0; r < 3; ++r)
                    for (int l = 0; l < 4; ++l)
                        std::fprintf(stderr, " %llu",
                                     static_cast<unsigned long long>(engines[c]->stats.endings[r][l]));
                std::fprintf(stderr, "\n");
            }
        }
    }
    state.SetLabel(ostrel::factoryPrograms()[program].name);
}

void programArgs(benchmark::internal::Benchmark* b) {
    for (int os = 0; os <= 2; ++os)
        for (int p = 0; p < 16; ++p) b->Args({p, os});
    b->ArgNames({"program", "oversample"});
    b->Unit(benchmark::kMillisecond);
    b->Iterations(kCycleBlocks);
}

BENCHMARK(renderProgram)->Apply(programArgs);

} // namespace

BENCHMARK_MAIN();
