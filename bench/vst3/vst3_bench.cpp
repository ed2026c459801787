// The wrapper's own share of a block: Vst3Plugin::process against the
// runtime's processAudio alone on the same notes, at 64 and 512 frames,
// with no events and with 64 note events per block. The light processor
// makes the wrapper's share visible; the instrument shows it in context.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "vst3/tests/mini_host.h"

namespace {

class LightProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext& c) override {
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t j = 0; j < c.frames; ++j) c.outputs[ch][j] = 0.001f * float(c.eventCount);
    }
};

qva::PluginEntryPoints entryFor(bool light) {
    if (!light) return ostrel::pluginEntryPoints();
    return {&ostrel::pluginDescriptor, [] { return static_cast<qva::Processor*>(new LightProcessor); }};
}

void notes(int count, int32_t frames, mini_host::EventList& host, std::vector<qva::EventRecord>& records) {
    for (int k = 0; k < count; ++k) {
        const int32_t offset = k * frames / std::max(count, 1);
        const bool on = k % 2 == 0;
        const auto pitch = static_cast<int16_t>(48 + (k / 2) % 24);
        host.events.push_back(mini_host::EventList::note(on, offset, pitch, on ? 0.8f : 0.0f));
        records.push_back({uint32_t(offset), on ? qva::kEventNoteOn : qva::kEventNoteOff, uint8_t(pitch), 0,
                           0, on ? 0.8f : 0.0f});
    }
}

void throughHost(benchmark::State& state) {
    const auto frames = static_cast<int32_t>(state.range(0));
    mini_host::Instance i(entryFor(state.range(2) != 0));
    if (!i.start(512, 48000.0)) state.SkipWithError("start failed");
    mini_host::EventList events;
    std::vector<qva::EventRecord> records;
    notes(static_cast<int>(state.range(1)), frames, events, records);
    mini_host::StereoOut<float> out(512);
    for (auto _ : state) {
        i.run(out, frames, nullptr, &events);
        benchmark::DoNotOptimize(out.left[0]);
    }
}

void runtimeAlone(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    qva::PluginRuntime rt;
    if (!rt.initialize(entryFor(state.range(2) != 0))) state.SkipWithError("initialize failed");
    qva::StreamSetup setup;
    setup.sampleRate = 48000.0;
    setup.maxBlock = 512;
    setup.mainOutputs = 2;
    rt.prepareStream(setup);
    mini_host::EventList events;
    std::vector<qva::EventRecord> records;
    notes(static_cast<int>(state.range(1)), static_cast<int32_t>(frames), events, records);
    std::vector<float> l(512), r(512);
    float* outs[2] = {l.data(), r.data()};
    for (auto _ : state) {
        rt.processAudio(nullptr, outs, frames, qva::TransportInfo{}, records.data(),
                        static_cast<uint32_t>(records.size()), nullptr, 0);
        benchmark::DoNotOptimize(l[0]);
    }
}

void cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"frames", "events", "light"});
    for (int64_t light : {1, 0})
        for (int64_t frames : {64, 512})
            for (int64_t events : {0, 64}) b->Args({frames, events, light});
}

BENCHMARK(throughHost)->Apply(cases);
BENCHMARK(runtimeAlone)->Apply(cases);

} // namespace

BENCHMARK_MAIN();
