#include <benchmark/benchmark.h>

#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/plugin_runtime.h"

namespace {

class Passthrough final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext& c) override {
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t j = 0; j < c.frames; ++j) c.outputs[ch][j] = 0.1f;
        c.silentOutput = silent ? 1 : 0;
    }
    static inline bool silent = false;
};

qva::Processor* create() {
    return new Passthrough;
}

struct Rig {
    qva::PluginRuntime rt;
    std::vector<float> l, r;
    float* outs[2];
    explicit Rig(uint32_t block) : l(block), r(block) {
        rt.initialize({&ostrel::pluginDescriptor, &create});
        qva::StreamSetup s;
        s.sampleRate = 48000.0;
        s.maxBlock = block;
        s.mainOutputs = 2;
        rt.prepareStream(s);
        outs[0] = l.data();
        outs[1] = r.data();
    }
};

// One block with a handful of host events and a parameter change: the
// runtime's own cost (merge, sort, change detection, gain) per block.
void BM_ProcessBlock(benchmark::State& state) {
    const uint32_t block = static_cast<uint32_t>(state.range(0));
    Passthrough::silent = false;
    Rig rig(block);
    std::vector<qva::EventRecord> events(16);
    for (uint32_t i = 0; i < events.size(); ++i) {
        events[i].type = qva::kEventNoteOn;
        events[i].data = static_cast<uint8_t>(40 + i);
        events[i].offset = (block - 1) - i * (block / 16);
        events[i].value = 0.5f;
    }
    rig.rt.setOutputGainDb(-3.0f);
    float v = 0.0f;
    qva::HostEditRecord edits[64];
    for (auto _ : state) {
        rig.rt.setParameter(ostrel::kVolume, v);
        v = v > 0.9f ? 0.0f : v + 0.01f;
        rig.rt.process(nullptr, rig.outs, block, {}, events.data(), static_cast<uint32_t>(events.size()),
                       nullptr, 0);
        rig.rt.readHostEdits(edits, 64);
        benchmark::DoNotOptimize(rig.l.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_ProcessBlock)->Arg(64)->Arg(512);

// A quiet block after a silent one: the processor is skipped.
void BM_QuietBlock(benchmark::State& state) {
    Passthrough::silent = true;
    Rig rig(256);
    rig.rt.process(nullptr, rig.outs, 256, {}, nullptr, 0, nullptr, 0);
    for (auto _ : state) {
        rig.rt.process(nullptr, rig.outs, 256, {}, nullptr, 0, nullptr, 0);
        benchmark::DoNotOptimize(rig.l.data());
    }
    Passthrough::silent = false;
}
BENCHMARK(BM_QuietBlock);

void BM_WriteAndReadState(benchmark::State& state) {
    Rig rig(64);
    rig.rt.assignController(ostrel::kVolume, 7);
    std::vector<uint8_t> extra(256, 1);
    rig.rt.setExtraData(extra.data(), extra.size());
    std::vector<uint8_t> blob(rig.rt.stateSize());
    for (auto _ : state) {
        const uint64_t n = rig.rt.writeState(blob.data(), blob.size());
        benchmark::DoNotOptimize(rig.rt.readState(blob.data(), n));
    }
    state.SetBytesProcessed(state.iterations() * blob.size());
}
BENCHMARK(BM_WriteAndReadState);

} // namespace

BENCHMARK_MAIN();
