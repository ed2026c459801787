// The standalone audio-block callback against the runtime alone on the same
// input: its own share (binding the buffers, draining the MIDI input) is the
// difference between the two.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"
#include "standalone/tests/ring_driver.h"

namespace {

// 64 note-ons and note-offs of the lowest keys.
void play64(qva::MidiRing* ring) {
    for (uint8_t i = 0; i < 32; ++i) {
        const uint8_t on[3] = {0x90, uint8_t(36 + i % 12), 90}, off[3] = {0x80, uint8_t(36 + i % 12), 0};
        ring->write(0, on, 3);
        ring->write(0, off, 3);
    }
}

void BM_Callback(benchmark::State& state) {
    const uint32_t frames = uint32_t(state.range(0));
    const bool midi = state.range(1) != 0;
    char folder[] = "/tmp/kmo_bench_XXXXXX";
    if (!mkdtemp(folder)) return;
    setenv("XDG_CONFIG_HOME", folder, 1);
    ostrel::StandaloneOptions options;
    options.block = 512;
    qva::NullAudioDriver::Device device;
    device.endpoint = "null-out";
    device.name = "Bench output";
    device.isDefaultOutput = true;
    ostrel::StandaloneHost host(
        ostrel::pluginEntryPoints(), options,
        std::make_unique<qva::NullAudioDriver>(std::vector{device}, qva::NullAudioDriver::Pacing::Manual));
    qva::MidiRing* ring = nullptr;
    host.setMidiDriverFactory([&ring] { return std::make_unique<ostrel::test::RingDriver>(&ring); });
    qva::PluginApp app(&host);
    if (!host.start(app)) return;
    host.startAudio();
    qva::BufferView in, out;
    out.setSize(2, frames);
    for (auto _ : state) {
        if (midi && ring) play64(ring);
        host.onAudioBlock(in, out);
        benchmark::DoNotOptimize(out.channel(0)[0]);
    }
    host.stop(app);
}

void BM_RuntimeAlone(benchmark::State& state) {
    const uint32_t frames = uint32_t(state.range(0));
    const bool midi = state.range(1) != 0;
    qva::PluginRuntime runtime;
    if (!runtime.initialize(ostrel::pluginEntryPoints())) return;
    runtime.setHostEditReader(false);
    qva::StreamSetup setup;
    setup.sampleRate = 48000.0;
    setup.maxBlock = 512;
    setup.mainOutputs = 2;
    setup.outputLayout = 3;
    runtime.prepareStream(setup);
    auto batch = std::make_unique<qva::MidiMessageBatch>();
    for (uint8_t i = 0; midi && i < 32; ++i) {
        const uint8_t on[3] = {0x90, uint8_t(36 + i % 12), 90}, off[3] = {0x80, uint8_t(36 + i % 12), 0};
        qva::pushMidiMessage(*batch, 0, on, 3);
        qva::pushMidiMessage(*batch, 0, off, 3);
    }
    std::vector<float> left(frames), right(frames);
    float* outs[2] = {left.data(), right.data()};
    const qva::TransportInfo transport;
    for (auto _ : state) {
        runtime.process(nullptr, outs, frames, transport, nullptr, 0, batch->packets, batch->count);
        benchmark::DoNotOptimize(left[0]);
    }
}

BENCHMARK(BM_Callback)->ArgsProduct({{64, 512}, {0, 1}});
BENCHMARK(BM_RuntimeAlone)->ArgsProduct({{64, 512}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
