// The instrument's panel end to end: a private Xvfb, the X window layer,
// the framework back end with the GL renderer (llvmpipe) and OstrelApp over
// a host that hands a runtime over (48000 Hz, 256 frames, "Init") played by
// the audio host's null driver. The window is read back with XGetImage at
// the probe points the art tool wrote, and driven through XTest: the
// pointer plays the first key and drags VOLUME while "A" of the typing
// keyboard holds a note, and the audio tap's level follows the fader.
// A failed run keeps its screenshots as PNGs under the build tree.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "audio/audio_tap.h"
#include "audio/drivers/audio_host.h"
#include "audio/drivers/null_audio_driver.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/instrument_parameters.h"
#include "audio/plugin_runtime.h"
#include "base/virtual_file_system.h"
#include "common/ost_root.h"
#include "common/scale_container.h"
#include "common/status_strip.h"
#include "image/png_encode.h"
#include "image/stb_codecs.h"
#include "instrument_ui/ostrel_app.h"
#include "instrument_ui/ostrel_ui.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/x11/x11_program.h"
#include "ui/core/widget.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"
#include "platform/x11/tests/x11_test_support.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using kmo_test::x11::closeLikeAWindowManager;
using kmo_test::x11::keepScreenshot;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;
using qv::platform::x11::xtest::XvfbServer;

// A server of the test program's own, wide enough for the whole window.
XvfbServer& server() {
    static XvfbServer wide("1920x1080x24");
    return wide;
}

bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

constexpr int32_t kWindowW = 1400, kWindowH = 449;
constexpr int32_t kSampleRate = 48000, kBlock = 256;

// ---- what the art tool wrote ----

struct ProbePoint {
    int32_t x = 0, y = 0; // drawing units
    uint32_t rgb = 0;
};

std::map<std::string, ProbePoint> readProbes() {
    std::map<std::string, ProbePoint> out;
    std::ifstream in(std::string(KMO_ART_DIR) + "/panel-probes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, colour;
        ProbePoint p;
        if (!(words >> name >> p.x >> p.y >> colour) || colour.size() != 7) continue;
        p.rgb = uint32_t(std::strtoul(colour.c_str() + 1, nullptr, 16));
        out[name] = p;
    }
    return out;
}

// The plate as the art tool drew it, 1:1 with the drawing.
struct Plate {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    uint32_t rgb(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

Plate readPlate() {
    Plate plate;
    std::ifstream in(std::string(KMO_ART_DIR) + "/plate.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return plate;
    uint8_t* pixels = qv::stb::loadRgba(bytes.data(), int(bytes.size()), plate.w, plate.h);
    if (!pixels) return plate;
    plate.rgba.assign(pixels, pixels + size_t(plate.w) * size_t(plate.h) * 4);
    qv::stb::freeImage(pixels);
    return plate;
}

// The volume fader's travel (drawing units) from the render drawing.
bool volumeTravel(double& a, double& b) {
    std::ifstream in(std::string(KMO_ART_DIR) + "/ostrel-render.svg");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("id=\"volume\"");
    if (at == std::string::npos) return false;
    const size_t end = text.find('>', at);
    const size_t travel = text.find("data-travel=\"", at);
    if (travel == std::string::npos || travel > end) return false;
    return std::sscanf(text.c_str() + travel + 13, "%lf,%lf", &a, &b) == 2;
}

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

int brightness(uint32_t c) {
    return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
}

// ---- what the UI thread publishes ----

struct Layout {
    uint64_t window = 0;
    bool shown = false;
    jx::Rect canvas{};
    double scale = 0;
    jx::Rect strip{};
    jx::Rect meter{};
    std::string meterText;
    bool rendererBound = false;
    uint64_t frames = 0;
};

struct RunState {
    std::mutex mutex;
    Layout layout;
};

// The host of the run: the runtime at 48000 Hz and 256 frames on the
// null driver's paced render thread; the editor in the main window.
class TestHost : public qva::PluginAppHost {
public:
    explicit TestHost(RunState* run) : run_(run) {}

    bool start(qva::PluginApp& app) override {
        app.runtime = &runtime;
        audio.initialize(qva::kOpenDefaultOutput, std::make_unique<qva::NullAudioDriver>());
        audio.setStreamConfigCallback([this](const qva::AudioStreamParameters& s) {
            qva::StreamSetup setup;
            setup.sampleRate = double(s.sampleRate);
            setup.maxBlock = s.blockSize;
            setup.mainOutputs = 2;
            runtime.prepareStream(setup);
        });
        audio.setAudioCallback([this](const qva::BufferView&, qva::BufferView& out, double,
                                      qva::AudioStreamStatus) {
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
    void buildEditor(qva::PluginApp& app) override { app.buildEditorInActiveViewport(); }
    void frame(qva::PluginApp& app) override {
        qv::ProcessEnv::instance().core().wakeTimeout =
            std::min(qv::ProcessEnv::instance().core().wakeTimeout, 16);
        Layout l;
        qv::UIContext* ui = qv::currentUIContext();
        qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
        l.window = v ? v->nativeHandle : 0;
        l.rendererBound = qv::ProcessEnv::instance().renderer() != nullptr;
        auto* editor = dynamic_cast<ostrel::OstrelUI*>(app.editor);
        if (editor && editor->canvas && editor->strip && editor->root && editor->root->cpuMeter) {
            l.shown = true;
            l.canvas = editor->canvas->getRectInRoot();
            l.scale = editor->canvas->scaleFactor();
            l.strip = editor->strip->getRectInRoot();
            l.meter = editor->root->cpuMeter->getRectInRoot();
            l.meterText = editor->root->cpuMeter->text();
        }
        std::lock_guard<std::mutex> lock(run_->mutex);
        l.frames = run_->layout.frames + 1;
        run_->layout = l;
    }
    void stop(qva::PluginApp& app) override {
        audio.stop();
        app.runtime = nullptr;
    }

    qva::PluginRuntime runtime;
    qva::AudioHost audio;
    std::atomic<uint64_t> blocks{0};

private:
    RunState* run_;
};

// ---- the window's pixels ----

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The RMS of the tap's first channel over its last `frames` frames, in dB.
double tapLevel(const qva::AudioTap& tap, uint32_t frames) {
    const uint64_t end = tap.writePosition();
    if (end < frames) return -999;
    std::vector<float> samples(frames);
    tap.readSamples(0, samples.data(), end - frames, frames);
    double sum = 0;
    for (float s : samples) sum += double(s) * double(s);
    const double rms = std::sqrt(sum / frames);
    return rms > 0 ? 20 * std::log10(rms) : -999;
}

class PanelShown : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server().running()) GTEST_SKIP() << server().reason();
        probes = readProbes();
        ASSERT_FALSE(probes.empty()) << "no probe points in " << KMO_ART_DIR;
        plate = readPlate();
        ASSERT_EQ(plate.w, 2652) << "no plate picture in " << KMO_ART_DIR;
        ASSERT_TRUE(volumeTravel(travelA, travelB));
        qv::installFrameworkLibraries();
        jx::virtualFileSystem().mountDefaults();
        ASSERT_TRUE(host.runtime.initialize(ostrel::pluginEntryPoints()));
        ASSERT_TRUE(host.runtime.selectProgram(0)); // "Init"
        host.runtime.tap()->acquire();
        qv::registerApplicationFactory(&factory);
        qv::setBackendFramework(&framework);
        qv::setInitialWindowSize(kWindowW, kWindowH);
        framework.setRendererMaker(&maker);
    }
    void TearDown() override {
        framework.setRendererMaker(nullptr);
        qv::setBackendFramework(nullptr);
        qv::unregisterApplicationFactory(&factory);
    }

    template <typename Watch> int32_t runProgram(Watch watch) {
        const std::string display = server().display();
        std::thread watcher([&] {
            Display* d = XOpenDisplay(display.c_str());
            if (!d) return;
            watch(d);
            closeLikeAWindowManager(d, Window(layout().window));
            XCloseDisplay(d);
        });
        const int32_t result =
            qv::platform::x11::runX11Program(0, nullptr, nullptr, nullptr, nullptr, display.c_str());
        watcher.join();
        return result;
    }

    Layout layout() {
        std::lock_guard<std::mutex> lock(run.mutex);
        return run.layout;
    }

    // A drawing point in window pixels.
    void toWindow(const Layout& l, double x, double y, int32_t& wx, int32_t& wy) const {
        wx = l.canvas.x + int32_t(std::floor((x - 17) * l.scale));
        wy = l.canvas.y + int32_t(std::floor((y - 5) * l.scale));
    }
    uint32_t at(const Screenshot& shot, const Layout& l, const char* probe) const {
        const ProbePoint& p = probes.at(probe);
        int32_t x = 0, y = 0;
        toWindow(l, p.x + 0.5, p.y + 0.5, x, y);
        return shot.rgb(x, y);
    }

    // Waits until the editor is laid out and the plate's probes show; the
    // misses when it does not within the time.
    std::string waitForPanel(Display* d, Screenshot& shot, Layout& l, double seconds) {
        std::string misses = "the window never showed the editor";
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            l = layout();
            if (l.window && l.shown && takeScreenshot(d, Window(l.window), shot)) {
                misses.clear();
                for (const char* name : {"plate-voices", "plate-mixer", "plate-output"}) {
                    const uint32_t got = at(shot, l, name);
                    if (channelDistance(got, probes.at(name).rgb) > 24) {
                        char line[120];
                        std::snprintf(line, sizeof line, "%s is %06X, not %06X; ", name, got,
                                      probes.at(name).rgb);
                        misses += line;
                    }
                }
                if (misses.empty()) return misses;
            }
            sleepMs(50);
        }
        return misses;
    }

    // Waits until the UI thread ran `count` more frames (its input of
    // before handled and drawn), for at most 5 s.
    void waitFrames(int count) {
        const uint64_t until = layout().frames + uint64_t(count);
        for (int i = 0; i < 500 && layout().frames < until; ++i) {
            if (qv::platform::DetachedPlatform* p = qv::platform::platformInstance()) p->requestUpdate();
            sleepMs(10);
        }
    }
    // The next picture after the UI drew what changed.
    void nextPicture(Display* d, const Layout& l, Screenshot& shot) {
        waitFrames(3);
        takeScreenshot(d, Window(l.window), shot);
    }

    void moveTo(Display* d, const Layout& l, double x, double y) {
        int32_t wx = 0, wy = 0, rx = 0, ry = 0;
        toWindow(l, x, y, wx, wy);
        Window child;
        XTranslateCoordinates(d, Window(l.window), DefaultRootWindow(d), wx, wy, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XFlush(d);
        waitFrames(2);
    }
    void button(Display* d, bool down) {
        XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
        XFlush(d);
        waitFrames(2);
    }
    void key(Display* d, KeySym sym, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
        XFlush(d);
        waitFrames(2);
    }
    // Waits for the instrument to sound a note (-1: none); false on time-out.
    bool waitForNote(int32_t note, int ms = 3000) {
        auto* dsp = dynamic_cast<ostrel::OstrelDSP*>(host.runtime.processor());
        for (int i = 0; dsp && i < ms / 10; ++i) {
            if (dsp->soundingNote() == note) return true;
            sleepMs(10);
        }
        return false;
    }
    // The tap's level once two readings a quarter second apart agree.
    double settledLevel() {
        const uint32_t quarter = kSampleRate / 4;
        double last = tapLevel(*host.runtime.tap(), quarter);
        for (int i = 0; i < 40; ++i) {
            sleepMs(250);
            const double now = tapLevel(*host.runtime.tap(), quarter);
            if (std::fabs(now - last) < 0.05) return now;
            last = now;
        }
        return last;
    }

    bool skipWithoutGL() {
        if (layout().rendererBound) return false;
        if (runningInCI()) ADD_FAILURE() << "no GL renderer on the window, and CI must run this test";
        return true;
    }

    std::map<std::string, ProbePoint> probes;
    Plate plate;
    double travelA = 0, travelB = 0;
    RunState run;
    TestHost host{&run};
    qva::PluginAppFactory factory{&ostrel::OstrelApp::create, &host};
    qv::FrameworkBackend framework{qv::ProcessEnv::instance()};
    qv::X11GLRendererMaker maker;
};

TEST_F(PanelShown, ThePanelIsShownAndPlayedWithThePointerAndTheTypingKeyboard) {
    Screenshot first, shot;
    std::string panel = "not watched";
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string& what, const Screenshot& s, const char* name) {
        if (!ok) failures.push_back(what + " (" + keepScreenshot(s, KMO_TEST_ARTEFACT_DIR, name) + ")");
    };
    uint64_t tapBefore = 0, tapAfter = 0;
    double volumeBefore = 0, volumeAfter = 0, volumeReleased = 0, levelBefore = 0, levelAfter = 0,
           expectedFall = 0;
    bool noteOn = false, noteOff = false, heldOn = false;
    const int32_t result = runProgram([&](Display* d) {
        Layout l;
        panel = waitForPanel(d, first, l, 10);
        if (!panel.empty()) return;
        // The controls are drawn over the plate: each probe shows what the
        // art tool's preview shows there, not the bare plate.
        for (const char* name :
             {"volume-thumb-face", "voice-1-on-lit", "voice-2-on-dark", "white-key", "black-key"}) {
            const ProbePoint& p = probes.at(name);
            const uint32_t got = at(first, l, name), bare = plate.rgb(p.x, p.y);
            char what[160];
            std::snprintf(what, sizeof what, "%s is %06X (preview %06X, bare plate %06X)", name, got, p.rgb,
                          bare);
            check(channelDistance(got, p.rgb) <= 32, what, first, "panel_shown_controls");
            if (channelDistance(p.rgb, bare) > 48)
                check(channelDistance(got, bare) > 24, std::string(what) + " shows the bare plate", first,
                      "panel_shown_controls");
        }
        check(brightness(at(first, l, "voice-1-on-lit")) > brightness(at(first, l, "voice-2-on-dark")),
              "voice 1's lit cap is not brighter than voice 2's dark one", first, "panel_shown_caps");
        // The strip band: black, with the meter's text in it.
        int black = 0, inked = 0, total = 0;
        for (int32_t x = l.strip.x + 2; x < l.meter.x - 2; x += 7)
            for (int32_t y = l.strip.y + 2; y < l.strip.y + l.strip.height - 2; y += 3) {
                ++total;
                if (channelDistance(first.rgb(x, y), 0) <= 8) ++black;
            }
        for (int32_t x = l.meter.x; x < l.meter.x + l.meter.width; ++x)
            for (int32_t y = l.meter.y; y < l.meter.y + l.meter.height; ++y)
                if (brightness(first.rgb(x, y)) > 150) ++inked;
        check(total > 0 && black == total, "the strip band is not black", first, "panel_shown_strip");
        check(inked > 10 && l.meterText.rfind("CPU ", 0) == 0, "no meter text in the strip", first,
              "panel_shown_meter");

        // The first white key with the pointer.
        const ProbePoint& white = probes.at("white-key");
        moveTo(d, l, white.x + 0.5, white.y + 0.5);
        button(d, true);
        noteOn = waitForNote(41);
        nextPicture(d, l, shot);
        heldOn = channelDistance(at(shot, l, "white-key"), at(first, l, "white-key")) > 8;
        check(heldOn, "the pressed key is not drawn held", shot, "panel_shown_key");
        button(d, false);
        noteOff = waitForNote(-1);

        // "A" holds note 60 while VOLUME is dragged down.
        key(d, XK_a, true);
        if (!waitForNote(60)) failures.push_back("\"A\" sounds no note 60");
        levelBefore = settledLevel();
        tapBefore = host.runtime.tap()->writePosition();
        volumeBefore = host.runtime.parameters().plain(ostrel::kVolume);
        const ProbePoint& thumb = probes.at("volume-thumb");
        moveTo(d, l, thumb.x + 0.5, thumb.y + 0.5);
        button(d, true);
        XTestFakeRelativeMotionEvent(d, 0, 1, CurrentTime); // resets the tracking only
        XFlush(d);
        waitFrames(2);
        XTestFakeRelativeMotionEvent(d, 0, 60, CurrentTime);
        XFlush(d);
        waitFrames(2);
        volumeAfter = host.runtime.parameters().plain(ostrel::kVolume);
        const double s = l.scale;
        expectedFall = 60.0 / (500.0 * std::round(96 * s) / 96.0);
        nextPicture(d, l, shot);
        // The thumb left its place and sits lower by its share of the travel.
        const ProbePoint& face = probes.at("volume-thumb-face");
        const double newY = travelB + (travelA - travelB) * volumeAfter + (face.y - thumb.y);
        int32_t tx = 0, ty = 0;
        toWindow(l, face.x + 0.5, newY + 0.5, tx, ty);
        const uint32_t faceBefore = at(first, l, "volume-thumb-face");
        // The nearest row within two pixels (rounding of the thumb's place).
        int nearest = 999;
        for (int32_t dy = -2; dy <= 2; ++dy)
            if (channelDistance(shot.rgb(tx, ty + dy), faceBefore) < nearest) {
                nearest = channelDistance(shot.rgb(tx, ty + dy), faceBefore);
                if (nearest <= 24) ty += dy;
            }
        char where[160];
        std::snprintf(where, sizeof where, "face %06X before, %06X there now, %06X at (%d, %d)", faceBefore,
                      at(shot, l, "volume-thumb-face"), shot.rgb(tx, ty), tx, ty);
        check(channelDistance(at(shot, l, "volume-thumb-face"), faceBefore) > 24,
              std::string("the thumb is still drawn at its old place: ") + where, shot, "panel_shown_thumb");
        check(channelDistance(shot.rgb(tx, ty), faceBefore) <= 24,
              std::string("the thumb is not drawn at its new place: ") + where, shot, "panel_shown_thumb");
        button(d, false);
        volumeReleased = host.runtime.parameters().plain(ostrel::kVolume);
        levelAfter = settledLevel();
        tapAfter = host.runtime.tap()->writePosition();
        key(d, XK_a, false);
        if (!waitForNote(-1)) failures.push_back("releasing \"A\" does not end the note");
    });
    EXPECT_EQ(result, 0);
    if (skipWithoutGL())
        GTEST_SKIP() << "no EGL OpenGL context on Xvfb (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
    ASSERT_EQ(panel, "") << keepScreenshot(first, KMO_TEST_ARTEFACT_DIR, "panel_shown_first");
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_TRUE(noteOn) << "the first white key plays note 41";
    EXPECT_TRUE(noteOff) << "releasing it ends the note";
    EXPECT_FLOAT_EQ(volumeBefore, 1.0f);
    EXPECT_NEAR(volumeBefore - volumeAfter, expectedFall, 0.01);
    EXPECT_NEAR(levelAfter - levelBefore, 20 * std::log10(volumeAfter / volumeBefore), 0.5)
        << levelBefore << " dB then " << levelAfter << " dB; the tap at " << tapBefore << " then "
        << tapAfter;
    EXPECT_FLOAT_EQ(volumeReleased, volumeAfter) << "the release keeps the value";
    EXPECT_GT(host.blocks.load(), 100u) << "the null driver ran the instrument";
}

} // namespace
