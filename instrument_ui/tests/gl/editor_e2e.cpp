#include "instrument_ui/tests/gl/editor_e2e.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/static_registration.h"
#include "app/ui_context.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "base/virtual_file_system.h"
#include "editor_shell/scale_container.h"
#include "instrument_ui/editor_hosting.h"
#include "instrument_ui/ostrel_ui.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/x11/x11_program.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"
#include "platform/x11/tests/x11_test_support.h"

namespace ostrel_e2e {

using qv::platform::x11::xtest::XvfbServer;

namespace {

// The test program's own server, wide enough for the whole window.
XvfbServer& server() {
    static XvfbServer wide("1920x1080x24");
    return wide;
}

} // namespace

bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

PanelPlace panelPlace(qva::PluginApp& app) {
    PanelPlace place;
    auto* editor = dynamic_cast<ostrel::OstrelUI*>(app.editor);
    if (editor && editor->canvas) {
        place.canvas = editor->canvas->getRectInRoot();
        place.scale = editor->canvas->scaleFactor();
    }
    return place;
}

void toWindow(const PanelPlace& place, double x, double y, int32_t& wx, int32_t& wy) {
    wx = place.canvas.x + int32_t(std::floor((x - 17) * place.scale));
    wy = place.canvas.y + int32_t(std::floor((y - 5) * place.scale));
}

// ---- the file dialogs ----

void ScriptedFileDialogs::install() {
    qv::setFileDialogPresenter([this](qv::FileDialogRequest& request) {
        const qv::platform::FileDialogOptions& o = request.options();
        AskedDialog a;
        a.kind = o.kind;
        a.title = std::string(o.title.sv());
        a.folder = std::string(o.folder.sv());
        a.fileName = std::string(o.fileName.sv());
        for (const qv::platform::FileDialogFilter& f : o.filters) {
            std::vector<std::string> patterns;
            for (const jx::ImmutableString& p : f.patterns) patterns.emplace_back(p.sv());
            a.filters.emplace_back(std::string(f.name.sv()), std::move(patterns));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back(std::move(a));
        pending_.push_back(request);
        return true;
    });
}

void ScriptedFileDialogs::uninstall() {
    qv::setFileDialogPresenter(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
}

void ScriptedFileDialogs::script(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = path;
}

void ScriptedFileDialogs::answerPending() {
    std::vector<qv::FileDialogRequest> due;
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due.swap(pending_);
        answer = answer_;
    }
    const jx::ImmutableString path{jx::StringView(answer)};
    for (qv::FileDialogRequest& r : due)
        r.deliverResult(!answer.empty(), answer.empty() ? std::span<const jx::ImmutableString>()
                                                        : std::span<const jx::ImmutableString>(&path, 1));
}

std::vector<AskedDialog> ScriptedFileDialogs::asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
}

// ---- the host ----

bool EditorHost::start(qva::PluginApp& app) {
    app.runtime = &runtime;
    audio.initialize(qva::kOpenDefaultOutput, std::make_unique<qva::NullAudioDriver>());
    audio.setStreamConfigCallback([this](const qva::AudioStreamParameters& s) {
        qva::StreamSetup setup;
        setup.sampleRate = double(s.sampleRate);
        setup.maxBlock = s.blockSize;
        setup.mainOutputs = 2;
        runtime.prepareStream(setup);
    });
    audio.setAudioCallback(
        [this](const qva::BufferView&, qva::BufferView& out, double, qva::AudioStreamStatus) {
            float* outputs[2] = {out.channel(0), out.channel(out.channelCount() > 1 ? 1 : 0)};
            runtime.process(nullptr, outputs, out.frameCount(), qva::TransportInfo(), nullptr, 0, nullptr, 0);
            blocks.fetch_add(1, std::memory_order_relaxed);
        });
    qva::AudioStreamParameters p = audio.streamParameters();
    p.sampleRate = kSampleRate;
    p.blockSize = kBlock;
    audio.setStreamParameters(p);
    return true;
}

void EditorHost::frame(qva::PluginApp& app) {
    qv::ProcessEnv::instance().core().wakeTimeout =
        std::min(qv::ProcessEnv::instance().core().wakeTimeout, 16);
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
    window.store(v ? v->nativeHandle : 0);
    rendererBound.store(qv::ProcessEnv::instance().renderer() != nullptr);
    if (dialogs) dialogs->answerPending();
    if (publish) publish(app);
    frames.fetch_add(1);
}

void EditorHost::stop(qva::PluginApp& app) {
    audio.stop();
    app.runtime = nullptr;
}

// ---- the fixture ----

void EditorE2ETest::SetUp() {
    if (!server().running()) GTEST_SKIP() << server().reason();
    std::string pattern = (std::filesystem::temp_directory_path() / "kmo-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    qv::provideEditorKitClasses();
    qv::installFrameworkLibraries();
    jx::virtualFileSystem().mountDefaults();
    ASSERT_TRUE(host.runtime.initialize(ostrel::pluginEntryPoints()));
    ASSERT_TRUE(host.runtime.selectProgram(0)); // "Init"
    host.runtime.tap()->acquire();
    dialogs.install();
    host.dialogs = &dialogs;
    qv::registerApplicationFactory(&factory);
    qv::setBackendFramework(&framework);
    qv::setInitialWindowSize(kWindowW, kWindowH);
    framework.setRendererMaker(&maker);
}

void EditorE2ETest::TearDown() {
    framework.setRendererMaker(nullptr);
    qv::setBackendFramework(nullptr);
    qv::unregisterApplicationFactory(&factory);
    dialogs.uninstall();
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

int32_t EditorE2ETest::runProgram(const std::function<void(_XDisplay*)>& watch) {
    const std::string display = server().display();
    std::thread watcher([&] {
        Display* d = XOpenDisplay(display.c_str());
        if (!d) return;
        // A key is held for a few frames between its press and release;
        // on a slow run (a sanitizer) the server's auto-repeat would type
        // it again and again.
        XAutoRepeatOff(d);
        XFlush(d);
        watch(d);
        kmo_test::x11::closeLikeAWindowManager(d, Window(host.window.load()));
        XCloseDisplay(d);
    });
    std::vector<std::string> words{"kmo-e2e"};
    words.insert(words.end(), programArgs.begin(), programArgs.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int32_t result = qv::platform::x11::runX11Program(int(words.size()), argv.data(), nullptr, nullptr,
                                                            nullptr, display.c_str());
    watcher.join();
    return result;
}

void EditorE2ETest::waitFrames(int count) {
    const uint64_t until = host.frames.load() + uint64_t(count);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.frames.load() < until && std::chrono::steady_clock::now() < deadline) {
        if (qv::platform::DetachedPlatform* p = qv::platform::platformInstance()) p->requestUpdate();
        sleepMs(10);
    }
}

bool EditorE2ETest::waitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        waitFrames(1);
    }
    return true;
}

void EditorE2ETest::movePointer(Display* d, int32_t x, int32_t y) {
    int32_t rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(d, Window(host.window.load()), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XFlush(d);
    waitFrames(2);
}

void EditorE2ETest::button(Display* d, bool down) {
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XFlush(d);
    waitFrames(2);
}

bool EditorE2ETest::waitForPointerAt(Display* d, int32_t x, int32_t y) {
    return waitUntil([&] {
        Window root, child;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        return XQueryPointer(d, Window(host.window.load()), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
               wx == x && wy == y;
    });
}

void EditorE2ETest::clickAt(Display* d, int32_t x, int32_t y) {
    movePointer(d, x, y);
    button(d, true);
    button(d, false);
}

void EditorE2ETest::key(Display* d, unsigned long sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    XFlush(d);
    waitFrames(2);
}

void EditorE2ETest::tap(Display* d, unsigned long sym) {
    key(d, sym, true);
    key(d, sym, false);
}

void EditorE2ETest::typeText(Display* d, const std::string& text) {
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // Latin-1 keysyms are the characters themselves; the key is the
        // lower-case letter's.
        const unsigned long sym = upper ? KeySym(c - 'A' + 'a') : KeySym(static_cast<unsigned char>(c));
        if (upper) key(d, XK_Shift_L, true);
        tap(d, sym);
        if (upper) key(d, XK_Shift_L, false);
    }
}

bool EditorE2ETest::skipWithoutGL() {
    if (host.rendererBound.load()) return false;
    if (runningInCI()) ADD_FAILURE() << "no GL renderer on the window, and CI must run this test";
    return true;
}

} // namespace ostrel_e2e
