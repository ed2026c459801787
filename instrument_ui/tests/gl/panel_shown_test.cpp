// The instrument's panel end to end: a private Xvfb, the X window layer,
// the framework back end with the GL renderer (llvmpipe) and OstrelApp over
// a host that hands a runtime over (48000 Hz, 256 frames, "Init") played by
// the audio host's null driver. The window is read back with XGetImage at
// the probe points the art tool wrote, and driven through XTest: the
// pointer plays the first key and drags VOLUME while "A" of the typing
// keyboard holds a note, and the audio tap's level follows the fader.
// A failed run keeps its screenshots as PNGs under the build tree.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_tap.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "editor_shell/ost_root.h"
#include "editor_shell/scale_container.h"
#include "editor_shell/status_strip.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/tests/gl/editor_e2e.h"
#include "testing/process_env/decimal_comma_locale.h"
#include "ui/core/widget.h"
#include "ui/image/stb_codecs.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using kmo_test::x11::keepScreenshot;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;
using ostrel_e2e::kSampleRate;
using ostrel_e2e::ProbePoint;
using ostrel_e2e::sleepMs;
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
};

// The editor's places as the UI thread sees them.
Layout editorLayout(qva::PluginApp& app, uint64_t window) {
    Layout l;
    l.window = window;
    auto* editor = dynamic_cast<ostrel::OstrelUI*>(app.editor);
    if (editor && editor->canvas && editor->strip && editor->root && editor->root->cpuMeter) {
        l.shown = true;
        l.canvas = editor->canvas->getRectInRoot();
        l.scale = editor->canvas->scaleFactor();
        l.strip = editor->strip->getRectInRoot();
        l.meter = editor->root->cpuMeter->getRectInRoot();
        l.meterText = editor->root->cpuMeter->text();
    }
    return l;
}

// ---- the window's pixels ----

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

class PanelShown : public ostrel_e2e::EditorE2ETest {
protected:
    void SetUp() override {
        ostrel_e2e::EditorE2ETest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        probes = ostrel_e2e::readProbes();
        ASSERT_FALSE(probes.empty()) << "no probe points in " << KMO_ART_DIR;
        plate = readPlate();
        ASSERT_EQ(plate.w, 2652) << "no plate picture in " << KMO_ART_DIR;
        ASSERT_TRUE(volumeTravel(travelA, travelB));
        host.publish = [this](qva::PluginApp& app) {
            const Layout l = editorLayout(app, host.window.load());
            std::lock_guard<std::mutex> lock(mutex);
            published = l;
        };
    }

    Layout layout() {
        std::lock_guard<std::mutex> lock(mutex);
        return published;
    }

    // A drawing point in window pixels.
    void toWindow(const Layout& l, double x, double y, int32_t& wx, int32_t& wy) const {
        ostrel_e2e::toWindow({l.canvas, l.scale}, x, y, wx, wy);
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

    // The next picture after the UI drew what changed.
    void nextPicture(Display* d, const Layout& l, Screenshot& shot) {
        waitFrames(3);
        takeScreenshot(d, Window(l.window), shot);
    }

    void moveTo(Display* d, const Layout& l, double x, double y) {
        int32_t wx = 0, wy = 0;
        toWindow(l, x, y, wx, wy);
        movePointer(d, wx, wy);
    }
    // Waits for the instrument to sound a note (-1: none); false on time-out.
    // Waits for the instrument to sound `note` (-1: none). On a loaded
    // machine the null driver's blocks can run late, so the wait is long;
    // it ends as soon as the note is there.
    bool waitForNote(int32_t note, int ms = 20000) {
        auto* dsp = dynamic_cast<ostrel::OstrelDSP*>(host.runtime.processor());
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (dsp && std::chrono::steady_clock::now() < until) {
            if (dsp->soundingNote() == note) return true;
            sleepMs(10);
        }
        return false;
    }
    // The tap's level once two readings a quarter second apart agree.
    // The level of the latest quarter second once two quarter seconds of
    // sound one after the other agree: the reading waits for the sound to
    // come, however slowly a loaded machine renders it.
    double settledLevel() {
        const uint32_t quarter = kSampleRate / 4;
        const qva::AudioTap& tap = *host.runtime.tap();
        uint64_t from = tap.writePosition();
        double last = tapLevel(tap, quarter);
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < until;) {
            sleepMs(10);
            if (tap.writePosition() < from + quarter) continue;
            from = tap.writePosition();
            const double now = tapLevel(tap, quarter);
            if (std::fabs(now - last) < 0.05) return now;
            last = now;
        }
        return last;
    }

    std::map<std::string, ProbePoint> probes;
    Plate plate;
    double travelA = 0, travelB = 0;
    std::mutex mutex;
    Layout published;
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
        panel = waitForPanel(d, first, l, 40);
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
        // The strip band: black (the browser's words on its left), with the
        // meter's text in it.
        int black = 0, inked = 0, total = 0;
        for (int32_t x = l.strip.x + 2; x < l.meter.x - 2; x += 7)
            for (int32_t y = l.strip.y + 2; y < l.strip.y + l.strip.height - 2; y += 3) {
                ++total;
                if (channelDistance(first.rgb(x, y), 0) <= 8) ++black;
            }
        for (int32_t x = l.meter.x; x < l.meter.x + l.meter.width; ++x)
            for (int32_t y = l.meter.y; y < l.meter.y + l.meter.height; ++y)
                if (brightness(first.rgb(x, y)) > 150) ++inked;
        // Its words and icons are thin lettering on the black ground.
        check(total > 0 && black * 10 >= total * 8, "the strip band is not black", first,
              "panel_shown_strip");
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
        XTestFakeRelativeMotionEvent(d, 0, 1, CurrentTime); // within the 2 px that move nothing
        XFlush(d);
        waitFrames(2);
        XTestFakeRelativeMotionEvent(d, 0, 60, CurrentTime);
        XFlush(d);
        // On a loaded machine the motion can take more than a frame or two
        // to arrive; the drag moves the value once it does.
        waitUntil([&] { return host.runtime.parameters().plain(ostrel::kVolume) != volumeBefore; });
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

        // A flick: press, a quick move up in small steps and release, sent
        // together, so they may reach the panel in one batch.
        const double beforeFlick = host.runtime.parameters().plain(ostrel::kVolume);
        moveTo(d, l, thumb.x + 0.5, thumb.y + 0.5);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        for (int i = 0; i < 4; ++i) XTestFakeRelativeMotionEvent(d, 0, -10, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        if (!waitUntil([&] { return host.runtime.parameters().plain(ostrel::kVolume) > beforeFlick; }))
            failures.push_back("a flick up the VOLUME fader leaves it where it was");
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

// In a process whose numeric locale has a decimal comma (as a German user's
// host and program start): the faders are drawn on the panel and the
// volume fader follows the pointer dragged down it in small steps.
TEST_F(PanelShown, InADecimalCommaLocaleTheFadersAreDrawnAndFollowThePointer) {
    kmo_test::DecimalCommaLocale german;
    if (!german.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
    Screenshot first, shot;
    std::string panel = "not watched";
    std::vector<std::string> failures;
    double volumeBefore = -1, volumeAfter = -1;
    const int32_t result = runProgram([&](Display* d) {
        Layout l;
        panel = waitForPanel(d, first, l, 40);
        if (!panel.empty()) return;
        const ProbePoint& face = probes.at("volume-thumb-face");
        const uint32_t got = at(first, l, "volume-thumb-face");
        if (channelDistance(got, face.rgb) > 32) {
            char what[120];
            std::snprintf(what, sizeof what, "the volume thumb's face is %06X, not %06X (%s)", got, face.rgb,
                          keepScreenshot(first, KMO_TEST_ARTEFACT_DIR, "panel_comma_first").c_str());
            failures.push_back(what);
        }
        volumeBefore = host.runtime.parameters().plain(ostrel::kVolume);
        const ProbePoint& thumb = probes.at("volume-thumb");
        int32_t x = 0, y = 0;
        toWindow(l, thumb.x + 0.5, thumb.y + 0.5, x, y);
        movePointer(d, x - 12, y - 8);
        for (int k = 1; k <= 4; ++k) movePointer(d, x - 12 + 3 * k, y - 8 + 2 * k);
        button(d, true);
        for (int k = 1; k <= 12; ++k) movePointer(d, x, y + 5 * k);
        waitUntil([&] { return host.runtime.parameters().plain(ostrel::kVolume) != volumeBefore; });
        waitFrames(2);
        volumeAfter = host.runtime.parameters().plain(ostrel::kVolume);
        nextPicture(d, l, shot);
        button(d, false);
        if (channelDistance(at(shot, l, "volume-thumb-face"), got) <= 24)
            failures.push_back("the thumb is still drawn at its old place (" +
                               keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "panel_comma_dragged") + ")");
    });
    EXPECT_EQ(result, 0);
    if (skipWithoutGL())
        GTEST_SKIP() << "no EGL OpenGL context on Xvfb (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
    ASSERT_EQ(panel, "") << keepScreenshot(first, KMO_TEST_ARTEFACT_DIR, "panel_comma_first");
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_FLOAT_EQ(volumeBefore, 1.0f);
    EXPECT_LT(volumeAfter, volumeBefore - 0.05) << "the drag down the fader lowers the volume";
}

} // namespace
