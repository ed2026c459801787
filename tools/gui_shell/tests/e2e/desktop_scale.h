#pragma once
// The standalone KMOstrel on a desktop whose scale is above 1 (Xft.dpi 144
// or 192 in the root's resources, as a 150 % or 200 % desktop sets them):
// a screen of its own that keeps the root's resources, the program
// started there and its window at the desktop's scale, the real pointer
// and keyboard on that screen, and what the screen shows of a window.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv::e2e {

// The desktop's scale as desktops set it: the root's resources.
inline void setDesktopDpi(const std::string& display, int dpi) {
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr) << display;
    const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSync(d, False);
    XCloseDisplay(d);
}

// What the screen shows of a window: its pixels read back from the server.
struct Shown {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool readWindow(Display* d, Window w, Shown& out) {
    XWindowAttributes a;
    if (!w || !XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return false;
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    out.width = a.width;
    out.height = a.height;
    out.pixels.resize(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out.pixels[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

// The share of a quarter of the window (0 top left, 1 top right, 2 bottom
// left, 3 bottom right) that is black: what the window shows where nothing
// was drawn into it.
inline double blackShare(const Shown& s, int quarter) {
    const int x0 = quarter % 2 ? s.width / 2 : 0, y0 = quarter / 2 ? s.height / 2 : 0;
    const int x1 = x0 + s.width / 2, y1 = y0 + s.height / 2;
    int black = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            black += s.at(x, y) == 0;
            ++total;
        }
    return total ? double(black) / total : 1.0;
}

// The main viewport as the driver lists it.
inline nlohmann::json mainViewport(GUIClient& client) {
    const nlohmann::json list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    for (const nlohmann::json& v : list["viewports"])
        if (v["is_main"].get<bool>()) return v;
    return nlohmann::json::object();
}

class DesktopScaleE2E : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // Starts the program on a screen of its own at that Xft.dpi, HOME,
    // its data and the configuration private (`prepare` fills the
    // configuration's folder first), and waits until its window is at
    // the scale and size the desktop gives it.
    bool start(int dpi, const std::function<bool(const std::string&)>& prepare = nullptr) {
        shownDpi = dpi;
        screen = std::make_unique<WideScreen>("4000x1600x24", true);
        if (!screen->ready()) return false;
        setDesktopDpi(screen->display(), dpi);
        pointer = std::make_unique<Pointer>(screen->display());
        display_ = XOpenDisplay(screen->display().c_str());
        client = std::make_unique<GUIClient>();
        dir = std::make_unique<TempFolder>();
        config = std::make_unique<TempFolder>();
        home = std::make_unique<TempFolder>();
        if (prepare && !prepare(config->path)) return false;
        if (!display_ || !pointer->open() ||
            !launchWithRealFrames(*client, KMO_STANDALONE_PROGRAM, *dir, *config, screen->displayEntry(),
                                  {"--null-audio", "--no-midi"},
                                  withMoreEnv({"HOME=" + home->path, "XDG_DATA_HOME=" + home->path + "/data",
                                               "DBUS_SESSION_BUS_ADDRESS="})))
            return false;
        return pointer->waitForWindow("KM-Ostrel", originX, originY) && waitForScale(dpi);
    }

    // What a case adds to the program's environment (`prepare` may set it).
    std::vector<std::string> moreEnv;
    std::vector<std::string> withMoreEnv(std::vector<std::string> env) const {
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        return env;
    }

    void stop() {
        if (client && client->pid() > 0) {
            EXPECT_EQ(client->quit(30000), 0);
        }
        client.reset();
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        pointer.reset();
        screen.reset();
        dir.reset();
        config.reset();
        home.reset();
    }

    // The program's window has the scale and its size at that scale (the
    // editor's 1400 x 449 at scale 1), and its frame is laid out there.
    bool waitForScale(int dpi) {
        const double s = dpi / 96.0;
        const int wantW = int(std::lround(1400 * s)), wantH = int(std::lround(449 * s));
        return waitUntil(*client, [&] {
            const nlohmann::json v = mainViewport(*client);
            XWindowAttributes a;
            const Window w = pointer->window("KM-Ostrel");
            if (v.empty() || !w || !XGetWindowAttributes(display_, w, &a)) return false;
            return v["ui_scale_steps"].get<int>() == dpi && std::abs(a.width - wantW) <= 1 &&
                   std::abs(a.height - wantH) <= 1 && v["width"].get<int>() == a.width &&
                   v["height"].get<int>() == a.height;
        });
    }

    // The real pointer moves to the box's centre in small steps, presses
    // and releases, frames drawn between.
    void click(const Box& b, unsigned button = 1) {
        pointer->moveTo(originX + b.x + b.w / 2, originY + b.y + b.h / 2);
        ask(*client, "WAIT 2");
        pointer->press(button, true);
        ask(*client, "WAIT 2");
        pointer->press(button, false);
        ask(*client, "WAIT 2");
    }

    // Waits until no quarter of the window the screen shows is black.
    bool waitForAFilledWindow(Shown& shown) {
        return waitUntil(*client, [&] {
            if (!readWindow(display_, pointer->window("KM-Ostrel"), shown)) return false;
            for (int q = 0; q < 4; ++q)
                if (blackShare(shown, q) > 0.5) return false;
            return true;
        });
    }

    std::unique_ptr<TempFolder> dir, config, home;
    std::unique_ptr<GUIClient> client;
    std::unique_ptr<WideScreen> screen;
    std::unique_ptr<Pointer> pointer;
    Display* display_ = nullptr;
    int originX = 0, originY = 0;
    // The Xft.dpi of the running program.
    int shownDpi = 96;
};

inline std::string quarters(const Shown& shown) {
    return "black share of the quarters: " + std::to_string(blackShare(shown, 0)) + " " +
           std::to_string(blackShare(shown, 1)) + " " + std::to_string(blackShare(shown, 2)) + " " +
           std::to_string(blackShare(shown, 3));
}

// A widget's box, once the layout holds it still.
inline bool settledBox(GUIClient& client, const std::string& id, Box& out) {
    const std::string rect = settledPick(client, "QUERY_RECT " + id);
    return sscanf(rect.c_str(), "OK rect=%d,%d,%d,%d", &out.x, &out.y, &out.w, &out.h) == 4;
}

} // namespace qv::e2e
#endif
