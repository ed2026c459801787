#pragma once
// What the editor's end-to-end tests share: a private Xvfb wide enough for
// the whole window, the X window layer, the framework back end with the GL
// renderer (llvmpipe) and OstrelApp over a host that hands a runtime over
// (48000 Hz, 256 frames, "Init") played by the audio host's null driver.
// HOME and XDG_CONFIG_HOME point into a temporary folder of the test, so
// the run never reads or writes the user's own files. Input goes through
// XTest; what the UI thread knows is published from its frame hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/x11_gl_renderer.h"
#include "audio/drivers/audio_host.h"
#include "audio/plugin_runtime.h"
#include "base/rect.h"
#include "instrument_ui/ostrel_app.h"
#include "instrument_ui/plugin_app.h"
#include "instrument_ui/tests/gl/panel_probes.h"
#include "platform/file_dialog_request.h"

struct _XDisplay; // Xlib's Display; Xlib itself is included last by the tests

namespace ostrel_e2e {

constexpr int32_t kWindowW = 1400, kWindowH = 449;
constexpr int32_t kSampleRate = 48000, kBlock = 256;

bool runningInCI();
void sleepMs(int ms);

// The probe points of the art built for the tests.
inline std::map<std::string, ProbePoint> readProbes() {
    return readPanelProbes(KMO_ART_DIR);
}

// Where the panel's drawing sits in the window: its canvas and scale.
struct PanelPlace {
    jx::Rect canvas{};
    double scale = 0;
};
// On the UI thread: the editor's panel place (scale 0 while not shown).
PanelPlace panelPlace(qva::PluginApp& app);
// A drawing point in window pixels.
void toWindow(const PanelPlace& place, double x, double y, int32_t& wx, int32_t& wy);

// A file dialog as it was asked for, in plain strings.
struct AskedDialog {
    int32_t kind = 0;
    std::string title, folder, fileName;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters; // name, patterns
};

// The run's file dialogs: the test side of the file-dialog layer. Each
// request is taken as a real dialog takes it (a copy, answered later on
// the UI thread) and answered with the scripted path, or cancelled when
// none was scripted.
class ScriptedFileDialogs {
public:
    void install();
    void uninstall();
    // The answer to the next dialog; an empty path cancels it.
    void script(const std::string& path);
    // On the UI thread: answers the dialogs asked for so far.
    void answerPending();
    std::vector<AskedDialog> asked() const;

private:
    mutable std::mutex mutex_;
    std::string answer_;
    std::vector<qv::FileDialogRequest> pending_;
    std::vector<AskedDialog> asked_;
};

// The host of the run: the runtime at 48000 Hz and 256 frames on the null
// driver's paced render thread; the editor in the main window. Each frame
// runs `publish` on the UI thread, then counts the frame.
class EditorHost : public qva::PluginAppHost {
public:
    bool start(qva::PluginApp& app) override;
    void buildEditor(qva::PluginApp& app) override { app.buildEditorInActiveViewport(); }
    void frame(qva::PluginApp& app) override;
    void stop(qva::PluginApp& app) override;

    std::function<void(qva::PluginApp&)> publish;
    ScriptedFileDialogs* dialogs = nullptr;
    qva::PluginRuntime runtime;
    qva::AudioHost audio;
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> window{0};
    std::atomic<bool> rendererBound{false};
};

class EditorE2ETest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program on the server while `watch` drives it from a thread
    // of its own; the window is closed as a window manager would once
    // `watch` returns. The program's result.
    int32_t runProgram(const std::function<void(_XDisplay*)>& watch);
    // Waits until the UI thread ran `count` more frames (its input of
    // before handled and drawn), for at most 30 s.
    void waitFrames(int count);
    // Waits (frames apart) until `done` holds, for at most `seconds`: by
    // default a clock that only bounds a failure, as a loaded machine runs
    // llvmpipe's frames seconds late.
    bool waitUntil(const std::function<bool()>& done, double seconds = 30);
    // The pointer to window pixel (x, y), and its first button.
    void movePointer(_XDisplay* d, int32_t x, int32_t y);
    void button(_XDisplay* d, bool down);
    // Waits (at most 30 s) until the pointer is at window pixel (x, y).
    bool waitForPointerAt(_XDisplay* d, int32_t x, int32_t y);
    void clickAt(_XDisplay* d, int32_t x, int32_t y);
    void key(_XDisplay* d, unsigned long sym, bool down);
    void tap(_XDisplay* d, unsigned long sym);
    // Types letters, digits and spaces (Shift held for capitals).
    void typeText(_XDisplay* d, const std::string& text);
    // True when there is no GL renderer on the window; a failure in CI.
    bool skipWithoutGL();

    // The temporary home of the run (HOME and XDG_CONFIG_HOME below it).
    std::string home;
    // The program's command line after its name ("--gui-driver" turns the
    // GUI driver on).
    std::vector<std::string> programArgs;
    ScriptedFileDialogs dialogs;
    EditorHost host;
    qva::PluginAppFactory factory{&ostrel::OstrelApp::create, &host};
    qv::FrameworkBackend framework{qv::ProcessEnv::instance()};
    qv::X11GLRendererMaker maker;
};

} // namespace ostrel_e2e
