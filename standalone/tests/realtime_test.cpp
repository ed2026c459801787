// The audio-block callback allocates nothing and takes no blocking lock:
// blocks of every size are delivered on this thread by a manually paced
// null driver, with the real-time guard armed around each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"
#include "testing/rt_guard/rt_guard.h"

namespace ostrel {
namespace {

TEST(RealTime, TheAudioBlockAllocatesNothingAndTakesNoBlockingLock) {
    char folder[] = "/tmp/kmo_realtime_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_CONFIG_HOME", folder, 1);
    StandaloneOptions options;
    options.block = 512;
    qva::NullAudioDriver::Device device;
    device.endpoint = "null-out";
    device.name = "Test output";
    device.isDefaultOutput = true;
    auto driver = std::make_unique<qva::NullAudioDriver>(std::vector<qva::NullAudioDriver::Device>{device},
                                                         qva::NullAudioDriver::Pacing::Manual);
    qva::NullAudioDriver* null = driver.get();
    StandaloneHost host(pluginEntryPoints(), options, std::move(driver));
    qva::PluginApp app(&host);
    ASSERT_TRUE(host.start(app));
    host.startAudio();
    ASSERT_TRUE(host.audioHost().running());
    // The driver's and the host's buffers take their largest size first.
    ASSERT_NE(null->renderBlock(513), nullptr);
    ASSERT_NE(null->renderBlock(512), nullptr);

    kmo_test::rt::Counts total;
    for (uint32_t frames = 1; frames <= 513; frames += (frames < 16 ? 1 : 37)) {
        kmo_test::rt::arm();
        const float* out = null->renderBlock(frames);
        kmo_test::rt::disarm();
        ASSERT_NE(out, nullptr);
        total.allocations += kmo_test::rt::counts().allocations;
        total.frees += kmo_test::rt::counts().frees;
        total.locks += kmo_test::rt::counts().locks;
    }
    // The guard counts in this executable: an allocation in the span shows.
    kmo_test::rt::arm();
    delete new std::string(64, 'x');
    kmo_test::rt::disarm();
    EXPECT_GE(kmo_test::rt::counts().allocations, 1u);
    EXPECT_EQ(total.allocations, 0u);
    EXPECT_EQ(total.frees, 0u);
    EXPECT_EQ(total.locks, 0u);
    host.stop(app);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace ostrel
