// The audio-block callback: blocks larger than the stream, and a note from
// the MIDI input reaching the runtime in the next block.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"
#include "standalone/tests/ring_driver.h"

namespace ostrel {
namespace {

// Starts a host over one manually paced null output, so the tests themselves run blocks by calling
// onAudioBlock from the test thread. Every test begins with a stream set to 48000 Hz and 512
// frames.
class AudioBlock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(folder), nullptr);
        // Set before the host is built and started, so that a lookup of the user's configuration
        // folder finds the fresh temporary one.
        setenv("XDG_CONFIG_HOME", folder, 1);
        options.block = 512;
        options.rate = 48000;
        qva::NullAudioDriver::Device device;
        device.endpoint = "null-out";
        device.name = "Test output";
        device.isDefaultOutput = true;
        host = std::make_unique<StandaloneHost>(
            pluginEntryPoints(), options,
            std::make_unique<qva::NullAudioDriver>(std::vector<qva::NullAudioDriver::Device>{device},
                                                   qva::NullAudioDriver::Pacing::Manual));
        // Must come before the start. The driver gets the address of `ring` and fills it in when
        // it is used, which is how a test can write MIDI input directly.
        host->setMidiDriverFactory([this] { return std::make_unique<ostrel::test::RingDriver>(&ring); });
        app = std::make_unique<qva::PluginApp>(host.get());
        ASSERT_TRUE(host->start(*app));
        // No editor is built here, so the test takes this last step itself; it opens the MIDI
        // input and the stream.
        host->startAudio();
    }
    void TearDown() override {
        host->stop(*app);
        unsetenv("XDG_CONFIG_HOME");
    }
    char folder[32] = "/tmp/kmo_block_XXXXXX";
    StandaloneOptions options;
    std::unique_ptr<StandaloneHost> host;
    std::unique_ptr<qva::PluginApp> app;
    qva::MidiRing* ring = nullptr;
};

TEST_F(AudioBlock, ABlockLargerThanTheStreamIsNotProcessed) {
    qva::BufferView in, out;
    ASSERT_TRUE(out.setSize(2, 600));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 600; ++i) out.channel(c)[i] = 0.5f;
    // 600 frames exceed the stream's 512. The buffer isn't marked dirty, so the 0.5 samples stay;
    // after the fill below marks it, the same call writes zeros instead.
    host->onAudioBlock(in, out);
    EXPECT_EQ(out.channel(0)[599], 0.5f); // left as it was
    std::vector<float> stale(600, 0.25f);
    const float* sources[2] = {stale.data(), stale.data()};
    out.fill(sources, 2, 600); // marks the contents as to be cleared
    ASSERT_TRUE(out.dirty());
    host->onAudioBlock(in, out);
    EXPECT_EQ(out.channel(0)[0], 0.0f);
    EXPECT_EQ(out.channel(1)[599], 0.0f);
    EXPECT_FALSE(out.dirty()) << "the silence written is no longer stale";
}

TEST_F(AudioBlock, ANoteFromTheMidiInputSoundsInTheNextBlockAsTheRuntimeRendersIt) {
    ASSERT_NE(ring, nullptr);
    const uint8_t noteOn[3] = {0x90, 60, 100};
    ASSERT_TRUE(ring->write(0, noteOn, 3));

    qva::PluginRuntime reference;
    ASSERT_TRUE(reference.initialize(pluginEntryPoints()));
    reference.setHostEditReader(false);
    // Rate, block size and outputs have to match the host's stream, or the two renderings could
    // not agree byte for byte.
    qva::StreamSetup setup;
    setup.sampleRate = 48000.0;
    setup.maxBlock = 512;
    setup.mainOutputs = 2;
    setup.outputLayout = 3;
    reference.prepareStream(setup);
    qva::MidiMessageBatch batch;
    ASSERT_TRUE(qva::pushMidiMessage(batch, 0, noteOn, 3));

    qva::BufferView in, out;
    ASSERT_TRUE(out.setSize(2, 512));
    std::vector<float> left(512), right(512);
    float* outs[2] = {left.data(), right.data()};
    bool sounded = false;
    // The reference gets the note in block 0 only, just as the host drains the ring once, in its
    // first callback.
    for (int block = 0; block < 4; ++block) {
        host->onAudioBlock(in, out);
        const qva::TransportInfo transport;
        reference.process(nullptr, outs, 512, transport, nullptr, 0, block == 0 ? batch.packets : nullptr,
                          block == 0 ? batch.count : 0);
        EXPECT_EQ(std::memcmp(out.channel(0), left.data(), 512 * sizeof(float)), 0) << block;
        EXPECT_EQ(std::memcmp(out.channel(1), right.data(), 512 * sizeof(float)), 0) << block;
        for (float v : left) sounded = sounded || v != 0.0f;
    }
    // Guards against a vacuous pass: two silent runtimes would match as well.
    EXPECT_TRUE(sounded);
}

} // namespace
} // namespace ostrel
