// What the standalone program says when its files cannot be saved: at the
// start (a folder in a file's place, a folder that takes no files, a
// settings file it does not take) and at the quit, which asks before the
// window goes and, quit anyway or by a signal, says in one line what it
// could not write.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "instrument_ui/editor.h"
#include "instrument_ui/plugin_app.h"
#include "render/gl/driver_shader_cache.h"
#include "standalone/standalone_host.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        if (mkdtemp(name)) setenv("XDG_CONFIG_HOME", name, 1);
        fs::create_directories(instrument());
    }
    ~Folder() {
        jx::clearWriteFaults();
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(name, ec);
    }
    std::string instrument() const { return std::string(name) + "/KM-Ostrel"; }
    char name[32] = "/tmp/kmo_quit_XXXXXX";
};

// The program's host on the null driver without MIDI, its report lines
// kept for the test.
struct QuitRun {
    QuitRun() : host(entries(), options()), app(&host) {
        host.setReport(lines);
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
    }
    ~QuitRun() {
        app.stop();
        std::fclose(lines);
    }
    static const qva::PluginEntryPoints& entries() { return pluginEntryPoints(); }
    static StandaloneOptions options() {
        StandaloneOptions o;
        o.nullAudio = true;
        o.noMidi = true;
        return o;
    }
    std::string said() {
        std::fflush(lines);
        std::rewind(lines);
        std::string out;
        for (int c; (c = std::fgetc(lines)) != EOF;) out.push_back(char(c));
        return out;
    }
    // A close as the window's: refused while the quit's writes run, the
    // frames following them and the close asked for again once they are
    // done (as the program posts it); whether the window stays.
    bool closeVetoed() {
        uint8_t veto = 0;
        app.onCloseRequest(0, veto);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (veto && host.quitSaving() && std::chrono::steady_clock::now() < until) {
            app.onFrame();
            std::this_thread::yield();
            if (host.quitSaving()) continue;
            veto = 0;
            app.onCloseRequest(0, veto);
        }
        return veto != 0;
    }
    std::FILE* lines = std::tmpfile();
    StandaloneHost host;
    qva::PluginApp app;
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A full disk at the quit: the user is asked, with each file and the
// system's reason; staying keeps the window, and once the disk takes files
// again the next quit writes them and asks nothing. Quitting anyway, or a
// signal (also one while the question is open), ends with one line of
// what was not saved.
TEST(QuitSaving, AQuitThatCannotSaveAsksAndSaysWhatWasNotSaved) {
    enum class End { StayThenFree, QuitAnyway, Signal, SignalWhileAsked };
    for (const End end : {End::StayThenFree, End::QuitAnyway, End::Signal, End::SignalWhileAsked}) {
        SCOPED_TRACE(int(end));
        Folder folder;
        const std::string state = folder.instrument() + "/state.qva",
                          audio = folder.instrument() + "/audio.qva";
        QuitRun run;
        std::vector<std::string> asked;
        std::function<void(bool)> answer;
        run.host.setQuitQuestion([&](const std::string& text, std::function<void(bool)> a) {
            asked.push_back(text);
            answer = std::move(a);
        });
        run.app.initialize();
        ASSERT_TRUE(run.app.started());
        jx::setWriteFaults({ENOSPC, 0, 0, 0, folder.instrument()});
        if (end == End::Signal) run.host.endBySignal();
        const bool vetoed = run.closeVetoed();
        const std::string full = "writing failed (No space left on device)";
        if (end == End::Signal) {
            EXPECT_FALSE(vetoed);
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_TRUE(vetoed);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find(state + ": " + full), std::string::npos) << asked[0];
            EXPECT_NE(asked[0].find(audio + ": " + full), std::string::npos) << asked[0];
            // Closed again while the question is open: still open, asked once.
            EXPECT_TRUE(run.closeVetoed());
            EXPECT_EQ(asked.size(), 1u);
            if (end == End::SignalWhileAsked)
                run.host.endBySignal();
            else
                answer(end == End::QuitAnyway);
        }
        if (end == End::StayThenFree) {
            EXPECT_FALSE(fs::exists(state));
            jx::clearWriteFaults();
            EXPECT_FALSE(run.closeVetoed());
            EXPECT_EQ(asked.size(), 1u);
        } else if (end != End::Signal) {
            EXPECT_FALSE(run.closeVetoed());
        }
        run.app.stop();
        const std::string said = run.said();
        if (end == End::StayThenFree) {
            EXPECT_TRUE(fs::exists(state));
            EXPECT_TRUE(run.host.unsavedAtQuit().empty());
            EXPECT_EQ(said.find("quit without saving"), std::string::npos) << said;
            continue;
        }
        EXPECT_FALSE(fs::exists(state));
        EXPECT_EQ(run.host.unsavedAtQuit(),
                  (std::vector<std::string>{audio + ": " + full, state + ": " + full}));
        EXPECT_NE(said.find("KMOstrel: quit without saving " + audio + ": " + full + "; " + state + ": " +
                            full + "\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(count(said, state), 1u) << said;
    }
}

// On a slow disk the settings written while the program runs go to the
// writer's thread: the frame that hands them in is over while the disk
// still works. The quit's writes follow them there: the close waits, the
// frames go on and say the disk is slow, and the window closes once they
// are done.
TEST(QuitSaving, WritesOnASlowDiskLeaveTheFramesAndTheQuitWaitsForThem) {
    Folder folder;
    const std::string audio = folder.instrument() + "/audio.qva";
    QuitRun run;
    run.host.setQuitQuestion([](const std::string&, std::function<void(bool)>) { ADD_FAILURE() << "asked"; });
    run.app.initialize();
    ASSERT_TRUE(run.app.started());
    jx::setWriteFaults({0, 0, 1000, 0, folder.instrument()});
    run.app.onFrame(); // the opened stream's settings
    EXPECT_GE(run.host.writer().unfinished(), 1u) << "the frame wrote the settings itself";
    uint8_t veto = 0;
    run.app.onCloseRequest(0, veto);
    EXPECT_TRUE(veto) << "the close did not wait for the writes";
    EXPECT_TRUE(run.host.quitSaving());
    EXPECT_FALSE(fs::exists(folder.instrument() + "/state.qva"));
    EXPECT_FALSE(run.closeVetoed());
    EXPECT_EQ(run.host.notices(),
              std::vector<std::string>{"Saving the sound and the settings in " + folder.instrument() +
                                       ": the disk is slow. KM-Ostrel ends once they are saved."});
    EXPECT_EQ(run.host.writer().unfinished(), 0u);
    EXPECT_TRUE(fs::exists(audio));
    EXPECT_TRUE(fs::exists(folder.instrument() + "/state.qva"));
    jx::clearWriteFaults();
}

// What the start cannot save there is said once in the window (and in a
// report line), with why, and the program goes on.
TEST(QuitSaving, AStartSaysOnceWhatItCannotSave) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> make;
        std::function<std::string(const std::string& folder)> said;
        std::string keptAside; // the bytes audio.qva.bad holds afterwards (empty: none)
    };
    const auto writeFile = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const Case cases[] = {
        {"a folder for the state",
         [](const std::string& f) { fs::create_directory(f + "/state.qva"); },
         [](const std::string& f) {
             return "A folder is where " + f +
                    "/state.qva should be: the sound cannot be saved until it is moved away.";
         },
         {}},
        {"a folder for the settings",
         [](const std::string& f) { fs::create_directory(f + "/audio.qva"); },
         [](const std::string& f) {
             return "A folder is where " + f +
                    "/audio.qva should be: the audio settings cannot be saved until it is moved away.";
         },
         {}},
        {"a read-only place",
         [](const std::string& f) {
             jx::setWriteFaults({0, 0, 0, EROFS, f});
         },
         [](const std::string& f) {
             return "KM-Ostrel cannot save in " + f +
                    ": it takes no new files (Read-only file system). The sound, the settings and the "
                    "presets will "
                    "not be kept; it goes on.";
         },
         {}},
        {"damaged settings",
         [&](const std::string& f) { writeFile(f + "/audio.qva", std::string(408, 'x')); },
         [](const std::string& f) {
             return "The audio settings file " + f +
                    "/audio.qva is damaged: the default device, rate and block are used, and saved over it; "
                    "the old file is kept as " +
                    f + "/audio.qva.bad.";
         },
         std::string(408, 'x')},
        {"newer settings",
         [&](const std::string& f) {
             writeFile(f + "/audio.qva", std::string("DAVQ\3\0\0\0", 8) + std::string(400, 0));
         },
         [](const std::string& f) {
             return "The audio settings file " + f +
                    "/audio.qva was written by a newer version (3; this one reads 2): the default device, "
                    "rate and "
                    "block are used, and saved over it; the old file is kept as " +
                    f + "/audio.qva.bad.";
         },
         std::string("DAVQ\3\0\0\0", 8) + std::string(400, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        c.make(folder.instrument());
        QuitRun run;
        run.app.initialize();
        ASSERT_TRUE(run.app.started());
        for (int frame = 0; frame < 3; ++frame) run.app.onFrame();
        EXPECT_EQ(run.host.notices(), std::vector<std::string>{c.said(folder.instrument())});
        EXPECT_EQ(count(run.said(), c.said(folder.instrument())), 1u) << run.said();
        jx::clearWriteFaults();
        // What the defaults are saved over outlives the quit, as it was.
        const std::string aside = folder.instrument() + "/audio.qva.bad";
        if (c.keptAside.empty()) {
            EXPECT_FALSE(fs::exists(aside));
            continue;
        }
        EXPECT_FALSE(run.closeVetoed());
        EXPECT_NE(readBytes(folder.instrument() + "/audio.qva"), c.keptAside) << "saved over";
        EXPECT_EQ(readBytes(aside), c.keptAside);
    }
}

// The graphics driver's shader cache switched off on a full disk is said
// once in the window, whether the device opened before the start (the
// note waits) or after it, on a thread of its own as the device opened
// ahead does.
TEST(QuitSaving, AFullDiskUnderTheDriversShaderCacheIsSaidInTheWindow) {
    qv::gl::DriverShaderCacheCheck full;
    full.folder = "/full/mesa_shader_cache";
    full.switchedOff = full.full = true;
    full.reason = "No space left on device";
    const std::string said =
        "The disk is full: \"/full/mesa_shader_cache\" cannot take the graphics driver's "
        "shader cache (No space left on device); it is off, and nothing else can be saved "
        "there until space is freed.";
    for (const bool beforeTheStart : {true, false}) {
        SCOPED_TRACE(beforeTheStart);
        Folder folder;
        if (beforeTheStart) qv::gl::reportDriverShaderCache(full);
        QuitRun run;
        run.app.initialize();
        ASSERT_TRUE(run.app.started());
        if (!beforeTheStart) std::thread([&full] { qv::gl::reportDriverShaderCache(full); }).join();
        for (int frame = 0; frame < 3; ++frame) run.app.onFrame();
        EXPECT_EQ(run.host.notices(), std::vector<std::string>{said});
        EXPECT_EQ(count(run.said(), said), 1u) << run.said();
    }
}

// The editor's own writes (presets and tags on its writer's thread) are
// waited for as well: the close stays refused while they run and the window
// says the disk is slow; what the editor still holds back is written once
// they are done, not while they run.
TEST(QuitSaving, TheQuitWaitsForTheEditorsWritesToo) {
    Folder folder;
    struct Writes {
        std::atomic<size_t> underWay{1};
        int pendingCalls = 0;
        size_t underWayAtCall = 99;
    } writes;
    struct WritingEditor : qva::Editor {
        explicit WritingEditor(Writes& w) : writes(w) {}
        qv::QVWidget* buildView(const qva::EditorContext&) override { return nullptr; }
        size_t writesUnderWay() override { return writes.underWay; }
        bool writePending(std::string&) override {
            ++writes.pendingCalls;
            writes.underWayAtCall = writes.underWay;
            return true;
        }
        Writes& writes;
    };
    QuitRun run;
    run.host.setQuitQuestion([](const std::string&, std::function<void(bool)>) { ADD_FAILURE() << "asked"; });
    run.app.initialize();
    ASSERT_TRUE(run.app.started());
    run.app.editor = new WritingEditor(writes); // the app's until its stop
    uint8_t veto = 0;
    run.app.onCloseRequest(0, veto);
    EXPECT_TRUE(veto) << "the close did not wait for the editor's writes";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.host.notices().empty() && std::chrono::steady_clock::now() < until) {
        run.app.onFrame();
        std::this_thread::yield();
    }
    EXPECT_TRUE(run.host.quitSaving());
    EXPECT_EQ(writes.pendingCalls, 0);
    EXPECT_EQ(run.host.notices(),
              std::vector<std::string>{"Saving the sound, the settings and the presets in " +
                                       folder.instrument() +
                                       ": the disk is slow. KM-Ostrel ends once they are saved."});
    writes.underWay = 0;
    EXPECT_FALSE(run.closeVetoed());
    EXPECT_EQ(writes.pendingCalls, 1);
    EXPECT_EQ(writes.underWayAtCall, 0u);
}

} // namespace
} // namespace ostrel
