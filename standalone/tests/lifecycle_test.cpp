// The standalone application's hooks: start once, a frame per frame with
// the wait capped, stop once; an instrument that cannot initialise starts
// nothing and writes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/process_env.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/state_files.h"
#include "base/tests/test_backend.h"
#include "base/virtual_file_system.h"
#include "instrument_ui/plugin_app.h"
#include "standalone/audio_settings.h"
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

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Folder {
    Folder() {
        if (mkdtemp(name)) setenv("XDG_CONFIG_HOME", name, 1);
    }
    ~Folder() { unsetenv("XDG_CONFIG_HOME"); }
    std::string instrument() const { return std::string(name) + "/KM-Ostrel"; }
    char name[32] = "/tmp/kmo_life_XXXXXX";
};

// The program's host on the null driver (without MIDI unless asked), its
// report lines dropped.
struct QuietHost {
    explicit QuietHost(const qva::PluginEntryPoints& entries = pluginEntryPoints(), bool midi = false)
        : host(entries, options(midi)) {
        if (quiet) host.setReport(quiet);
        // The files go through the process's file systems, as the program
        // has them mounted before its first start.
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    }
    ~QuietHost() {
        if (quiet) std::fclose(quiet);
    }
    static StandaloneOptions options(bool midi) {
        StandaloneOptions o;
        o.nullAudio = true;
        o.noMidi = !midi;
        return o;
    }
    std::FILE* quiet = std::tmpfile();
    StandaloneHost host;
};

TEST(StandaloneLifecycle, AnInstrumentThatCannotInitialiseStartsNothingAndWritesNothing) {
    Folder folder;
    const qva::PluginEntryPoints refused{&refusedDescriptor, pluginEntryPoints().createProcessor};
    QuietHost run(refused, true);
    StandaloneHost& host = run.host;
    qva::PluginApp app(&host);
    app.initialize();
    EXPECT_FALSE(app.started());
    EXPECT_FALSE(host.audioHost().running());
    EXPECT_EQ(host.midi(), nullptr);
    app.onFrame();
    app.stop();
    EXPECT_FALSE(exists(folder.instrument() + "/state.qva"));
    EXPECT_FALSE(exists(folder.instrument() + "/audio.qva"));
}

TEST(StandaloneLifecycle, StartOnceFramesCapTheWaitStopOnceAndWriteTheFiles) {
    Folder folder;
    QuietHost run;
    StandaloneHost& host = run.host;
    qva::PluginApp app(&host);
    app.initialize();
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.runtime, &host.runtime());
    EXPECT_NE(host.runtime().processor(), nullptr);
    app.initialize(); // a second start does nothing
    qv::Core& core = qv::ProcessEnv::instance().core();
    core.wakeTimeout = qv::Core::kNoWakeTimeout;
    app.onFrame();
    EXPECT_EQ(core.wakeTimeout, 16);
    app.stop();
    EXPECT_FALSE(app.started());
    EXPECT_EQ(app.runtime, nullptr);
    EXPECT_EQ(host.runtime().processor(), nullptr) << "the runtime is released at the stop";
    EXPECT_FALSE(host.audioHost().running());
    EXPECT_TRUE(exists(folder.instrument() + "/state.qva"));
    EXPECT_TRUE(exists(folder.instrument() + "/audio.qva"));
    app.stop(); // a second stop does nothing
}

// The host holds one instrument: an application made for a second window
// does not start it again under its running stream (which freed the
// processor the audio thread was running).
TEST(StandaloneLifecycle, ASecondApplicationLeavesTheRunningInstrumentAlone) {
    Folder folder;
    QuietHost run;
    StandaloneHost& host = run.host;
    qva::PluginApp first(&host);
    first.initialize();
    ASSERT_TRUE(first.started());
    const qva::Processor* processor = host.runtime().processor();
    ASSERT_NE(processor, nullptr);
    {
        qva::PluginApp second(&host);
        second.initialize();
        EXPECT_FALSE(second.started());
        EXPECT_EQ(host.runtime().processor(), processor) << "the running instrument was made anew";
        second.stop();
    }
    EXPECT_EQ(first.runtime, &host.runtime());
    EXPECT_EQ(host.runtime().processor(), processor);
    first.stop();
    EXPECT_EQ(host.runtime().processor(), nullptr);
}

// The panel follows the instrument by polling it, every 16 ms however long
// nothing happened: changes the UI thread is not woken for (the audio
// thread's, another program's) show within a frame.
TEST(StandaloneLifecycle, EveryFrameCapsTheWaitAt16MsLongAfterTheLastInput) {
    Folder folder;
    kmo_test::BoundBackend clock;
    QuietHost run;
    qva::PluginApp app(&run.host);
    app.initialize();
    ASSERT_TRUE(app.started());
    qv::Core& core = qv::ProcessEnv::instance().core();
    for (const double seconds : {0.0, 0.5, 1.5, 60.0, 3600.0}) {
        clock.backend.now = seconds;
        core.wakeTimeout = qv::Core::kNoWakeTimeout;
        app.onFrame();
        EXPECT_EQ(core.wakeTimeout, 16) << seconds << " s after the start";
    }
    app.stop();
}

// The audio settings path names the file in the instrument's folder, which
// it makes (and no folder named after the file).
TEST(StandaloneLifecycle, TheAudioSettingsPathMakesTheFolderNotTheFile) {
    Folder folder;
    // The program has its file systems mounted before it asks for the path;
    // alone in its process this test mounts them first too.
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    const std::string path = audioSettingsPath("KM-Ostrel");
    EXPECT_EQ(path, folder.instrument() + "/audio.qva");
    struct stat st {};
    ASSERT_EQ(stat(folder.instrument().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(exists(path)) << "a folder in the file's place";
    // The program's files then go there.
    QuietHost run;
    qva::PluginApp app(&run.host);
    app.initialize();
    app.stop();
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The program lists the loopback entries and opens the default output, and
// the default input only for an instrument that takes audio input.
TEST(StandaloneLifecycle, TheHostOpensWithTheDefaultsAndTheLoopbackEntries) {
    struct Case {
        uint16_t inputs;
        uint32_t flags;
    };
    for (const Case& c : {Case{0, 5}, Case{1, 7}, Case{2, 7}}) {
        qva::PluginDescriptor d = pluginEntryPoints().descriptor();
        d.mainInputs = c.inputs;
        EXPECT_EQ(standaloneOpenFlags(&d), c.flags) << c.inputs;
    }
    EXPECT_EQ(standaloneOpenFlags(nullptr), 5u);

    Folder folder;
    QuietHost run;
    qva::PluginApp app(&run.host);
    app.initialize();
    ASSERT_TRUE(app.started());
    EXPECT_EQ(run.host.audioHost().openFlags(), 5u);
    app.stop();
}

// The program's window start: no stream in the start hook nor in the first
// frame; the settling starts at the next frame, once, and the stream opens
// at the first frame at which it is ready.
TEST(StandaloneLifecycle, ADeferredStreamOpensAfterTheFirstFrameOnceReady) {
    Folder folder;
    QuietHost run;
    StandaloneHost& host = run.host;
    int settlings = 0;
    bool ready = false;
    host.deferStreamPastFirstFrame({[&settlings] { ++settlings; }, [&ready] { return ready; }});
    qva::PluginApp app(&host);
    app.initialize();
    ASSERT_TRUE(app.started());
    qv::Core& core = qv::ProcessEnv::instance().core();
    struct Step {
        bool readyNow;
        int settlings;
        bool deferred;
    };
    // The first frame, the one after its present, one more, then ready.
    const Step steps[] = {{false, 0, true}, {false, 1, true}, {false, 1, true}, {true, 1, false}};
    EXPECT_TRUE(host.streamDeferred());
    EXPECT_FALSE(host.audioHost().running());
    for (const Step& step : steps) {
        ready = step.readyNow;
        core.wakeTimeout = qv::Core::kNoWakeTimeout;
        app.onFrame();
        EXPECT_EQ(settlings, step.settlings);
        EXPECT_EQ(host.streamDeferred(), step.deferred);
        EXPECT_EQ(host.audioHost().running(), !step.deferred);
        // The settings go to the writer's thread: the frame that opens the
        // stream hands them over, and they reach the disk soon after.
        const auto written = [&] { return exists(folder.instrument() + "/audio.qva"); };
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             !step.deferred && !written() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(written(), !step.deferred) << "the frame that opens the stream keeps its settings";
        EXPECT_LE(core.wakeTimeout, 16) << "the frames go on while the stream waits";
    }
    app.stop();
    EXPECT_TRUE(exists(folder.instrument() + "/audio.qva"));
}

// The start's last steps come after the editor: when the host builds it
// no stream plays yet, and once it is built the stream plays.
TEST(StandaloneLifecycle, TheStreamOpensAfterTheEditorIsBuilt) {
    Folder folder;
    struct Watching : StandaloneHost {
        using StandaloneHost::StandaloneHost;
        void buildEditor(qva::PluginApp& app) override {
            playingBeforeTheEditor = audioHost().running();
            ++built;
            StandaloneHost::buildEditor(app);
        }
        bool playingBeforeTheEditor = true;
        int built = 0;
    };
    if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    Watching host(pluginEntryPoints(), QuietHost::options(false));
    std::FILE* quiet = std::tmpfile();
    if (quiet) host.setReport(quiet);
    qva::PluginApp app(&host);
    app.initialize();
    ASSERT_TRUE(app.started());
    EXPECT_EQ(host.built, 1);
    EXPECT_FALSE(host.playingBeforeTheEditor) << "the stream opened before the editor";
    EXPECT_TRUE(host.audioHost().running());
    app.stop();
    EXPECT_TRUE(exists(folder.instrument() + "/audio.qva"));
    if (quiet) std::fclose(quiet);
}

// A program closed before its stream opened writes its state but leaves
// the audio settings as they were: nothing of them was read or changed.
TEST(StandaloneLifecycle, AStopBeforeTheDeferredStreamOpensLeavesTheAudioSettings) {
    Folder folder;
    const std::string path = folder.instrument() + "/audio.qva";
    // The host mounts the file systems the folder is made through.
    QuietHost run;
    qva::createParentFolders(folder.instrument());
    writeFile(path, "not read yet");
    run.host.deferStreamPastFirstFrame({nullptr, [] { return false; }});
    qva::PluginApp app(&run.host);
    app.initialize();
    app.onFrame();
    app.onFrame();
    EXPECT_TRUE(run.host.streamDeferred());
    app.stop();
    EXPECT_FALSE(run.host.audioHost().running());
    EXPECT_EQ(readFile(path), "not read yet");
    EXPECT_TRUE(exists(folder.instrument() + "/state.qva"));
}

// One start and stop; check runs while the stream plays.
void runOnce(const std::function<void(StandaloneHost&)>& check = {}) {
    QuietHost run;
    qva::PluginApp app(&run.host);
    app.initialize();
    EXPECT_TRUE(app.started());
    if (check) check(run.host);
    app.stop();
}

TEST(StandaloneLifecycle, EveryRefusedStateFileIsKeptUnderANameOfItsOwn) {
    Folder folder;
    const std::string state = folder.instrument() + "/state.qva";
    qva::createParentFolders(folder.instrument());
    // A first start without a state file, as the other tests of the program
    // give a process before this one runs alone: the very first start of a
    // process reads no state file here.
    runOnce();
    const char* const runs[] = {"first bad state", "second bad state", "second bad state"};
    for (const char* bytes : runs) {
        writeFile(state, bytes);
        runOnce();
        EXPECT_EQ(readFile(state).substr(0, 4), "SAVQ");
    }
    EXPECT_EQ(readFile(state + ".bad"), "first bad state");
    EXPECT_EQ(readFile(state + ".bad.1"), "second bad state");
    EXPECT_FALSE(exists(state + ".bad.2")) << "the same bytes are kept once";
    // Once every name is taken the last one holds the newest copy.
    for (uint32_t i = 2; i < StandaloneHost::kKeptStateFiles; ++i)
        writeFile(state + ".bad." + std::to_string(i), "older");
    writeFile(state, "newest bad state");
    runOnce();
    const std::string last = state + ".bad." + std::to_string(StandaloneHost::kKeptStateFiles - 1);
    EXPECT_EQ(readFile(last), "newest bad state");
    EXPECT_FALSE(exists(state + ".bad." + std::to_string(StandaloneHost::kKeptStateFiles)));
    EXPECT_EQ(readFile(state + ".bad"), "first bad state");
}

// A state file that cannot be read (larger than a state can be, or a
// read that fails) is kept aside unread, with a line that says so; the
// state written at exit is a new file that the user can read, whatever
// the mode of the one it replaces.
TEST(StandaloneLifecycle, AnUnreadableStateFileIsKeptAsideAndReplacedByAReadableOne) {
    Folder folder;
    const std::string state = folder.instrument() + "/state.qva";
    qva::createParentFolders(folder.instrument());
    runOnce();
    const auto reportOf = [](QuietHost& run) {
        std::fflush(run.quiet);
        std::rewind(run.quiet);
        std::string text;
        for (int c; (c = std::fgetc(run.quiet)) != EOF;) text.push_back(char(c));
        return text;
    };
    const auto startAndStop = [&](const std::function<void()>& during = {}) {
        QuietHost run;
        qva::PluginApp app(&run.host);
        app.initialize();
        if (during) during();
        app.stop();
        return reportOf(run);
    };
    struct Case {
        const char* what;
        off_t size;
        const char* says;
    };
    const Case sizes[] = {
        {"over the state limit", off_t(70) << 20,
         "is larger than a state can be (73400320 bytes; at most 64 MiB)"},
        {"over the whole-file limit", off_t(300) << 20, "is larger than a state can be"},
    };
    for (const Case& c : sizes) {
        std::filesystem::remove(state + ".bad");
        writeFile(state, "SAVQ");
        ASSERT_EQ(::truncate(state.c_str(), c.size), 0);
        const std::string said = startAndStop();
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("kept as " + state + ".bad"), std::string::npos) << c.what;
        EXPECT_EQ(std::filesystem::file_size(state + ".bad"), uintmax_t(c.size)) << c.what;
        EXPECT_EQ(readFile(state).substr(0, 4), "SAVQ") << c.what;
        EXPECT_LT(std::filesystem::file_size(state), 4096u) << c.what;
    }

    // A read that fails (a file its user may not read): moved aside unread.
    std::filesystem::remove(state + ".bad");
    writeFile(state, "unreadable");
    static const qva::FileAccess* normal = &qva::virtualFileAccess();
    static std::string refusedPath;
    refusedPath = state;
    qva::FileAccess failing = *normal;
    failing.readWhole = [](const std::string& path, std::vector<uint8_t>& out) {
        return path != refusedPath && normal->readWhole(path, out);
    };
    qva::setFileAccess(&failing);
    const std::string said = startAndStop([] { qva::setFileAccess(nullptr); });
    qva::setFileAccess(nullptr);
    EXPECT_NE(said.find("the saved state " + state + " could not be read; kept as " + state + ".bad"),
              std::string::npos)
        << said;
    EXPECT_EQ(readFile(state + ".bad"), "unreadable");

    // A refused file of mode 0000: kept aside, and the new one readable.
    std::filesystem::remove(state + ".bad");
    writeFile(state, "refused");
    ASSERT_EQ(::chmod(state.c_str(), 0), 0);
    startAndStop();
    struct stat st;
    ASSERT_EQ(::stat(state.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRUSR, 0u) << std::oct << st.st_mode;
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << std::oct << st.st_mode;
    EXPECT_EQ(std::filesystem::file_size(state + ".bad"), 7u);
}

TEST(StandaloneLifecycle, ASettingsFileRateOrBlockOutOfBoundsStillPlaysAndIsNotWrittenBack) {
    Folder folder;
    const std::string path = folder.instrument() + "/audio.qva";
    qva::createParentFolders(folder.instrument());
    const uint32_t values[][2] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {768000, 1}};
    for (const auto& v : values) {
        AudioSettingsBytes b{};
        std::memcpy(b.data(), "DAVQ\x02\0\0\0", 8);
        // Written by the null driver, so a run on it writes the file again.
        const uint32_t driver = qva::kNullDriverTypeId;
        std::memcpy(b.data() + 8, &driver, 4);
        std::memcpy(b.data() + 12, &v[0], 4);
        std::memcpy(b.data() + 16, &v[1], 4);
        b[21] = 1;
        writeFile(path, std::string(b.begin(), b.end()));
        runOnce([](StandaloneHost& host) {
            EXPECT_TRUE(host.audioHost().running());
            const qva::AudioStreamParameters p = host.audioHost().streamParameters();
            EXPECT_TRUE(p.sampleRate == 0 ||
                        (p.sampleRate >= kMinSampleRate && p.sampleRate <= kMaxSampleRate))
                << p.sampleRate;
            EXPECT_TRUE(p.blockSize == 0 ||
                        (p.blockSize >= kMinBlockFrames && p.blockSize <= kMaxBlockFrames))
                << p.blockSize;
        });
        const std::string back = readFile(path);
        ASSERT_EQ(back.size(), kAudioSettingsSize);
        uint32_t rate = 0, block = 0;
        std::memcpy(&rate, back.data() + 12, 4);
        std::memcpy(&block, back.data() + 16, 4);
        EXPECT_NE(rate, v[0]);
        EXPECT_NE(block, v[1]);
    }
}

// A damaged state file: values that are not numbers, or a state of a newer
// version, are refused and kept aside with the reason, and the sound
// starts from the defaults; values out of range are taken clamped, and
// the start says which.
TEST(StandaloneLifecycle, ADamagedStateFileSaysWhyAndValuesOutOfRangeAreNamed) {
    Folder folder;
    const std::string state = folder.instrument() + "/state.qva";
    qva::createParentFolders(folder.instrument());
    runOnce();
    qva::PluginRuntime source;
    ASSERT_TRUE(source.initialize(pluginEntryPoints()));
    source.setParameter(kVolume, 0.5f);
    std::string good(source.stateSize(), '\0');
    good.resize(source.writeState(reinterpret_cast<uint8_t*>(good.data()), good.size()));
    const size_t volumeAt = 20 + 8 * size_t(kVolume);
    const auto with = [&](size_t at, const void* bytes) {
        std::string b = good;
        std::memcpy(&b[at], bytes, 4);
        return b;
    };
    const float nan = NAN, huge = 1e30f;
    const uint32_t newer = 7;
    const auto startAndStop = [] {
        QuietHost run;
        qva::PluginApp app(&run.host);
        app.initialize();
        const float volume = app.runtime ? app.runtime->parameters().plain(kVolume) : -1.0f;
        app.stop();
        std::fflush(run.quiet);
        std::rewind(run.quiet);
        std::string text;
        for (int c; (c = std::fgetc(run.quiet)) != EOF;) text.push_back(char(c));
        return std::make_pair(text, volume);
    };
    const std::pair<std::string, std::string> refused[] = {
        {with(volumeAt, &nan), "(it holds a value that is not a number for Volume)"},
        {with(8, &newer), "(it was saved by a newer version (state version 7; this one reads up to 1))"},
    };
    for (const auto& [bytes, why] : refused) {
        std::filesystem::remove(state + ".bad");
        writeFile(state, bytes);
        const auto [said, volume] = startAndStop();
        EXPECT_NE(said.find("the saved state " + state + " was not accepted " + why + "; kept as " + state +
                            ".bad"),
                  std::string::npos)
            << said;
        EXPECT_EQ(readFile(state + ".bad"), bytes) << why;
        EXPECT_EQ(volume, 1.0f) << why; // the default, not a damaged value
        EXPECT_EQ(readFile(state).substr(0, 4), "SAVQ") << why;
    }
    std::filesystem::remove(state + ".bad");
    writeFile(state, with(volumeAt, &huge));
    const auto [said, volume] = startAndStop();
    EXPECT_NE(said.find("the saved state " + state +
                        ": 1 value was out of range and set to the nearest it can take: Volume"),
              std::string::npos)
        << said;
    EXPECT_EQ(volume, 1.0f);
    EXPECT_FALSE(exists(state + ".bad"));
}

} // namespace
} // namespace ostrel
