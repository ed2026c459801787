// The stream-configuration and audio-block callbacks: the stream set-up
// handed to the runtime, the silence and scratch buffers, and how the
// device's channels are bound to the runtime's inputs and outputs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "audio/channel_layout.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"

namespace ostrel {
namespace {

// What the wiring processor saw of its last block.
struct Wiring {
    // Set by prepare and read by process for its channel counts, so a block that came before
    // prepare would be read with the wrong number of pointers.
    qva::StreamSetup setup;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    // One entry per input, with -1 standing for a null pointer, a value neither the silence (0)
    // nor the tests' own signal (0.5) can produce.
    std::vector<float> lastInputSample;
};

// A single record shared by the tests, since the processor is created by a plain function that has
// no argument through which a test could pass its own. Its pointers refer to the buffers of the
// last block and mean something only while those buffers live.
Wiring& wiring() {
    static Wiring w;
    return w;
}

// Records the channel pointers of each block and writes output j as the
// constant j + 1.
class WiringProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup& setup) override { wiring().setup = setup; }
    void process(qva::BlockContext& c) override {
        Wiring& w = wiring();
        const uint32_t ins = w.setup.mainInputs;
        // The main outputs come first, then two channels for each extra bus: 4 + 2 x 1 = 6 for the
        // wide descriptor.
        const uint32_t outs = w.setup.mainOutputs + 2u * w.setup.extraOutputBuses;
        // A null input array gives an empty list instead of a read through it.
        w.inputs.assign(c.inputs, c.inputs + (c.inputs ? ins : 0));
        w.outputs.assign(c.outputs, c.outputs + outs);
        w.lastInputSample.clear();
        // Reads index frames - 1, so a block must hold at least one frame.
        for (const float* in : w.inputs) w.lastInputSample.push_back(in ? in[c.frames - 1] : -1.0f);
        // Each output gets a value of its own, so the content of a buffer tells which output wrote
        // it. Where two outputs share a buffer the later one wins.
        for (uint32_t j = 0; j < outs; ++j) std::fill(c.outputs[j], c.outputs[j] + c.frames, float(j + 1));
    }
};

qva::Processor* createWiringProcessor() {
    return new WiringProcessor;
}

// Four main inputs, four main outputs and one auxiliary output bus: more
// than the device's two channels on every side.
const qva::PluginDescriptor& wideDescriptor() {
    // Starts from the instrument's descriptor so that the fields not set here keep usable values;
    // static because callers receive a reference.
    static const qva::PluginDescriptor d = [] {
        qva::PluginDescriptor r = pluginEntryPoints().descriptor();
        r.mainInputs = 4;
        r.mainOutputs = 4;
        r.extraOutputBuses = 1;
        // The count and the pointer of the copied bus configurations are cleared together, which
        // leaves the channel counts above as the only description of the buses.
        r.busConfigCount = 0;
        r.busConfigs = nullptr;
        return r;
    }();
    return d;
}

const qva::PluginEntryPoints& wideEntries() {
    static const qva::PluginEntryPoints e{&wideDescriptor, &createWiringProcessor};
    return e;
}

// Runs a host on a null device. Each test calls start itself, because the entry points differ
// between tests, and the wiring tests then hand blocks to the host directly on the test's thread.
class StandaloneStream : public ::testing::Test {
protected:
    void TearDown() override {
        if (host) host->stop(*app);
        unsetenv("XDG_CONFIG_HOME");
        if (quiet) std::fclose(quiet);
    }
    // Starts a host at 48000 Hz and 512 frames on a stepped null device.
    void start(const qva::PluginEntryPoints& entries) {
        // The folder must exist and be in the environment before the host is made, so that a
        // lookup of the configuration folder finds this new empty one and not the user's.
        ASSERT_NE(mkdtemp(folder), nullptr);
        setenv("XDG_CONFIG_HOME", folder, 1);
        StandaloneOptions options;
        options.block = 512;
        options.rate = 48000;
        options.noMidi = true;
        qva::NullAudioDriver::Device device;
        device.endpoint = "null-out";
        device.name = "Test output";
        device.isDefaultOutput = true;
        host = std::make_unique<StandaloneHost>(
            entries, options,
            std::make_unique<qva::NullAudioDriver>(std::vector<qva::NullAudioDriver::Device>{device},
                                                   qva::NullAudioDriver::Pacing::Manual));
        quiet = std::tmpfile();
        if (quiet) host->setReport(quiet);
        app = std::make_unique<qva::PluginApp>(host.get());
        ASSERT_TRUE(host->start(*app));
        host->startAudio();
    }
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[32] = "/tmp/kmo_stream_XXXXXX";
    std::FILE* quiet = nullptr;
    std::unique_ptr<StandaloneHost> host;
    // Declared after the host and so destroyed before it, because it was built with a pointer to
    // that host.
    std::unique_ptr<qva::PluginApp> app;
};

TEST_F(StandaloneStream, TheInstrumentIsPreparedForStereoOutWithSilenceAndNoScratch) {
    start(pluginEntryPoints());
    const qva::StreamSetup& s = host->runtime().streamSetup();
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_EQ(s.maxBlock, 512u);
    EXPECT_EQ(s.mainInputs, 0);
    EXPECT_EQ(s.mainOutputs, 2);
    EXPECT_EQ(s.extraOutputBuses, 0);
    EXPECT_EQ(s.auxInputs, 0);
    EXPECT_EQ(s.doublePrecision, 0);
    EXPECT_EQ(s.inputLayout, 0);
    EXPECT_EQ(s.outputLayout, 3);
    ASSERT_EQ(host->blockCapacity(), 512u);
    ASSERT_NE(host->silence(), nullptr);
    // The scan covers 512 floats, which is why the capacity is asserted first.
    EXPECT_TRUE(std::all_of(host->silence(), host->silence() + 512, [](float v) { return v == 0.0f; }));
    // Both main outputs fit the device's two channels and there is no extra bus, so nothing is
    // left over for scratch.
    EXPECT_EQ(host->scratch(), nullptr);
}

// Of the six outputs two go straight into the device's buffers, which leaves four blocks for
// scratch.
TEST_F(StandaloneStream, OutputsBeyondTheDeviceAndAuxiliaryBusesLandInScratchBlocks) {
    start(wideEntries());
    const qva::StreamSetup& s = host->runtime().streamSetup();
    EXPECT_EQ(s.mainOutputs, 4);
    EXPECT_EQ(s.extraOutputBuses, 1);
    EXPECT_EQ(s.inputLayout, qva::kLayoutDiscrete);
    EXPECT_EQ(s.outputLayout, qva::kLayoutDiscrete);
    ASSERT_NE(host->scratch(), nullptr);

    qva::BufferView in, out;
    ASSERT_TRUE(in.setSize(2, 512));
    ASSERT_TRUE(out.setSize(2, 512));
    host->onAudioBlock(in, out);
    const Wiring& w = wiring();
    ASSERT_EQ(w.outputs.size(), 6u);
    EXPECT_EQ(w.outputs[0], out.channel(0));
    EXPECT_EQ(w.outputs[1], out.channel(1));
    EXPECT_EQ(out.channel(0)[511], 1.0f);
    EXPECT_EQ(out.channel(1)[0], 2.0f);
    // Outputs 2 and 3, then the bus's two channels, one block each (the
    // address sanitizer catches a scratch shorter than 4 x 512 floats).
    const float* scratch = host->scratch();
    for (uint32_t k = 0; k < 4; ++k) {
        // For k = 3 this is output 5: its block starts at float 1536 and holds 6.0. Checking the
        // first and the last sample of each block shows that neighbours do not overwrite each
        // other.
        EXPECT_EQ(w.outputs[2 + k], scratch + k * 512) << k;
        EXPECT_EQ(scratch[k * 512], float(k + 3)) << k;
        EXPECT_EQ(scratch[k * 512 + 511], float(k + 3)) << k;
    }
}

TEST_F(StandaloneStream, InputsTheDeviceLacksAreFedFromSilence) {
    start(wideEntries());
    ASSERT_EQ(host->runtime().streamSetup().mainInputs, 4);
    // With one device channel, input 0 is the device's own buffer and inputs 1 to 3 are silence;
    // with none, all four are.
    for (uint32_t channels : {0u, 1u, 2u}) {
        qva::BufferView in, out;
        ASSERT_TRUE(in.setSize(channels, 512));
        ASSERT_TRUE(out.setSize(2, 512));
        for (uint32_t c = 0; c < channels; ++c) std::fill(in.channel(c), in.channel(c) + 512, 0.5f);
        host->onAudioBlock(in, out);
        const Wiring& w = wiring();
        ASSERT_EQ(w.inputs.size(), 4u) << channels;
        for (uint32_t i = 0; i < 4; ++i) {
            if (i < channels) {
                EXPECT_EQ(w.inputs[i], in.channel(i)) << channels << " " << i;
                EXPECT_EQ(w.lastInputSample[i], 0.5f) << channels << " " << i;
            } else {
                // The missing inputs share one silence buffer, so the pointers are compared and
                // not just the samples.
                EXPECT_EQ(w.inputs[i], host->silence()) << channels << " " << i;
                EXPECT_EQ(w.lastInputSample[i], 0.0f) << channels << " " << i;
            }
        }
    }
}

TEST_F(StandaloneStream, AOneChannelDeviceCarriesTheFirstTwoOutputs) {
    start(wideEntries());
    qva::BufferView in, out;
    ASSERT_TRUE(out.setSize(1, 256));
    host->onAudioBlock(in, out);
    const Wiring& w = wiring();
    ASSERT_EQ(w.outputs.size(), 6u);
    EXPECT_EQ(w.outputs[0], out.channel(0));
    // Both outputs get the same pointer and nothing is mixed: the processor writes 1 and then 2
    // over it.
    EXPECT_EQ(w.outputs[1], out.channel(0));
    // Scratch blocks are laid out by the block's own frame count.
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(w.outputs[2 + k], host->scratch() + k * 256) << k;
}

} // namespace
} // namespace ostrel
