// The standalone application's hooks: start once, a frame per frame with
// the wait capped, stop once; an instrument that cannot initialise starts
// nothing and writes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "app/process_env.h"
#include "audio/instrument/ostrel_dsp.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/standalone_host.h"

namespace ostrel {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A descriptor the runtime refuses: more main outputs than it takes.
const qva::PluginDescriptor& refusedDescriptor() {
    static const qva::PluginDescriptor d = [] {
        qva::PluginDescriptor r = pluginEntryPoints().descriptor();
        r.mainOutputs = 40;
        return r;
    }();
    return d;
}

struct Folder {
    Folder() {
        if (mkdtemp(name)) setenv("XDG_CONFIG_HOME", name, 1);
    }
    ~Folder() { unsetenv("XDG_CONFIG_HOME"); }
    std::string instrument() const { return std::string(name) + "/KM-Ostrel"; }
    char name[32] = "/tmp/kmo_life_XXXXXX";
};

TEST(StandaloneLifecycle, AnInstrumentThatCannotInitialiseStartsNothingAndWritesNothing) {
    Folder folder;
    const qva::PluginEntryPoints refused{&refusedDescriptor, pluginEntryPoints().createProcessor};
    StandaloneOptions options;
    options.nullAudio = true;
    StandaloneHost host(refused, options);
    std::FILE* quiet = std::tmpfile();
    if (quiet) host.setReport(quiet);
    qva::PluginApp app(&host);
    app.initialize();
    EXPECT_FALSE(app.started());
    EXPECT_FALSE(host.audioHost().running());
    EXPECT_EQ(host.midi(), nullptr);
    app.onFrame();
    app.stop();
    EXPECT_FALSE(exists(folder.instrument() + "/state.qva"));
    EXPECT_FALSE(exists(folder.instrument() + "/audio.qva"));
    if (quiet) std::fclose(quiet);
}

TEST(StandaloneLifecycle, StartOnceFramesCapTheWaitStopOnceAndWriteTheFiles) {
    Folder folder;
    StandaloneOptions options;
    options.nullAudio = true;
    options.noMidi = true;
    StandaloneHost host(pluginEntryPoints(), options);
    std::FILE* quiet = std::tmpfile();
    if (quiet) host.setReport(quiet);
    qva::PluginApp app(&host);
    app.initialize();
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.runtime, &host.runtime());
    app.initialize(); // a second start does nothing
    qv::Core& core = qv::ProcessEnv::instance().core();
    core.wakeTimeout = qv::Core::kNoWakeTimeout;
    app.onFrame();
    EXPECT_EQ(core.wakeTimeout, 16);
    app.stop();
    EXPECT_FALSE(app.started());
    EXPECT_EQ(app.runtime, nullptr);
    EXPECT_FALSE(host.audioHost().running());
    EXPECT_TRUE(exists(folder.instrument() + "/state.qva"));
    EXPECT_TRUE(exists(folder.instrument() + "/audio.qva"));
    app.stop(); // a second stop does nothing
    if (quiet) std::fclose(quiet);
}

} // namespace
} // namespace ostrel
