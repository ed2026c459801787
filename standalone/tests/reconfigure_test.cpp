// Stream reconfigurations from another thread while the clocked null
// driver runs blocks and the UI thread takes the settings flag (part of the
// ThreadSanitizer suites).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"

namespace ostrel {
namespace {

TEST(StandaloneConcurrency, ReconfigurationsWhileBlocksRunAndTheUiTakesTheFlag) {
    char folder[] = "/tmp/kmo_reconf_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_CONFIG_HOME", folder, 1);
    StandaloneOptions options;
    options.nullAudio = true; // the clocked null driver: a stream thread of its own
    options.noMidi = true;
    StandaloneHost host(pluginEntryPoints(), options);
    std::FILE* quiet = std::tmpfile();
    if (quiet) host.setReport(quiet);
    qva::PluginApp app(&host);
    ASSERT_TRUE(host.start(app));
    host.startAudio();
    std::atomic<bool> done{false};
    std::thread reconfigure([&] {
        const uint32_t blocks[] = {64, 256, 128, 512};
        for (int i = 0; i < 12; ++i) {
            qva::AudioStreamParameters p = host.audioHost().streamParameters();
            p.blockSize = blocks[i % 4];
            host.audioHost().setStreamParameters(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
    });
    while (!done) {
        host.frame(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reconfigure.join();
    host.frame(app);
    host.stop(app);
    std::ifstream f(std::string(folder) + "/KM-Ostrel/audio.qva", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes.size(), 408u);
    if (quiet) std::fclose(quiet);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace ostrel
