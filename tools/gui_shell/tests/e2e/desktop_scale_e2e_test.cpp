// The standalone KMOstrel on a desktop whose scale is above 1 (Xft.dpi 144
// or 192 in the root's resources, as a 150 % or 200 % desktop sets them):
// the window opens at the desktop's scale in its pixels and the panel
// fills it, drawn at that scale, as the screen shows it; the real pointer
// meets its controls where they are drawn; and a new scale while the
// program runs moves the window to it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::Box;
using e2e::jsonOf;
using e2e::pickedBox;
using e2e::rectOf;
using e2e::TempFolder;
using e2e::waitUntil;

// The desktop's scale as desktops set it: the root's resources.
void setDesktopDpi(const std::string& display, int dpi) {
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

bool readWindow(Display* d, Window w, Shown& out) {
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
double blackShare(const Shown& s, int quarter) {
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
nlohmann::json mainViewport(GUIClient& client) {
    const nlohmann::json list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    for (const nlohmann::json& v : list["viewports"])
        if (v["is_main"].get<bool>()) return v;
    return nlohmann::json::object();
}

class DesktopScaleE2E : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // Starts the program on a screen of its own at that Xft.dpi and waits
    // until its window is at the scale and size the desktop gives it.
    bool start(int dpi) {
        screen = std::make_unique<e2e::WideScreen>("4000x1600x24", true);
        if (!screen->ready()) return false;
        setDesktopDpi(screen->display(), dpi);
        pointer = std::make_unique<e2e::Pointer>(screen->display());
        display_ = XOpenDisplay(screen->display().c_str());
        client = std::make_unique<GUIClient>();
        dir = std::make_unique<TempFolder>();
        config = std::make_unique<TempFolder>();
        if (!display_ || !pointer->open() ||
            !e2e::launchWithRealFrames(*client, KMO_STANDALONE_PROGRAM, *dir, *config,
                                       screen->displayEntry()))
            return false;
        return pointer->waitForWindow("KM-Ostrel", originX, originY) && waitForScale(dpi);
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

    // Waits until no quarter of the window the screen shows is black.
    bool waitForAFilledWindow(Shown& shown) {
        return waitUntil(*client, [&] {
            if (!readWindow(display_, pointer->window("KM-Ostrel"), shown)) return false;
            for (int q = 0; q < 4; ++q)
                if (blackShare(shown, q) > 0.5) return false;
            return true;
        });
    }

    std::unique_ptr<TempFolder> dir, config;
    std::unique_ptr<GUIClient> client;
    std::unique_ptr<e2e::WideScreen> screen;
    std::unique_ptr<e2e::Pointer> pointer;
    Display* display_ = nullptr;
    int originX = 0, originY = 0;
};

std::string quarters(const Shown& shown) {
    return "black share of the quarters: " + std::to_string(blackShare(shown, 0)) + " " +
           std::to_string(blackShare(shown, 1)) + " " + std::to_string(blackShare(shown, 2)) + " " +
           std::to_string(blackShare(shown, 3));
}

// A widget's box, once the layout holds it still.
bool settledBox(GUIClient& client, const std::string& id, Box& out) {
    const std::string rect = e2e::settledPick(client, "QUERY_RECT " + id);
    return sscanf(rect.c_str(), "OK rect=%d,%d,%d,%d", &out.x, &out.y, &out.w, &out.h) == 4;
}

// Each quarter of the window is drawn (none is black), and the voice 1 16'
// cap is where and as large as the scale makes it: 1.5 and 2 times its
// box at 96.
TEST_F(DesktopScaleE2E, ThePanelFillsTheWindowAtTheDesktopsScale) {
    Box atOne;
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        ASSERT_TRUE(start(dpi)) << "the window never came at its scale: " << mainViewport(*client).dump();
        Shown shown;
        EXPECT_TRUE(waitForAFilledWindow(shown)) << quarters(shown);
        Box cap;
        ASSERT_TRUE(settledBox(*client, "reg-1-16", cap));
        if (dpi == 96) {
            atOne = cap;
        } else {
            const double s = dpi / 96.0;
            EXPECT_NEAR(cap.x, atOne.x * s, 3) << e2e::show(cap) << " at 96: " << e2e::show(atOne);
            EXPECT_NEAR(cap.y, atOne.y * s, 3) << e2e::show(cap) << " at 96: " << e2e::show(atOne);
            EXPECT_NEAR(cap.w, atOne.w * s, 3) << e2e::show(cap) << " at 96: " << e2e::show(atOne);
            EXPECT_NEAR(cap.h, atOne.h * s, 3) << e2e::show(cap) << " at 96: " << e2e::show(atOne);
        }
        // The cap is drawn where its box is, on the screen: its pixels are
        // not all of one colour.
        std::map<uint32_t, int> colours;
        for (int y = cap.y; y < std::min(cap.y + cap.h, shown.height); ++y)
            for (int x = cap.x; x < std::min(cap.x + cap.w, shown.width); ++x) ++colours[shown.at(x, y)];
        EXPECT_GT(colours.size(), 8u) << e2e::show(cap);
        stop();
    }
}

// At 144 the real pointer, moved in small steps, presses the library
// button where the screen shows it, and the preset manager opens.
TEST_F(DesktopScaleE2E, APointerClickAt144LandsOnTheControlItMeets) {
    ASSERT_TRUE(start(144));
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    const int cx = library.x + library.w / 2, cy = library.y + library.h / 2;
    pointer->moveTo(originX + cx - 40, originY + cy - 30);
    pointer->moveTo(originX + cx, originY + cy);
    pointer->click(1);
    EXPECT_TRUE(waitUntil(c,
                          [&] {
                              const std::string drawer = ask(c, "PICK by=class val=\"pm-root\"");
                              return drawer.rfind("OK {", 0) == 0 && jsonOf(drawer)["visible"].get<bool>();
                          }))
        << "the click at " << cx << "," << cy << " did not open the preset manager";
}

// The desktop's scale changed while the program runs: the window keeps
// its place and takes the new scale and its size at it, and the panel is
// laid out and drawn there, filling it.
TEST_F(DesktopScaleE2E, ANewDesktopScaleMovesTheWindowToIt) {
    ASSERT_TRUE(start(144));
    Shown shown;
    ASSERT_TRUE(waitForAFilledWindow(shown)) << quarters(shown);
    Box before;
    ASSERT_TRUE(settledBox(*client, "reg-1-16", before));
    setDesktopDpi(screen->display(), 192);
    EXPECT_TRUE(waitForScale(192)) << mainViewport(*client).dump();
    int x = 0, y = 0;
    ASSERT_TRUE(pointer->windowOrigin("KM-Ostrel", x, y));
    EXPECT_EQ(x, originX);
    EXPECT_EQ(y, originY);
    EXPECT_TRUE(waitForAFilledWindow(shown)) << quarters(shown);
    Box after;
    ASSERT_TRUE(settledBox(*client, "reg-1-16", after));
    EXPECT_NEAR(after.w, before.w * 4.0 / 3.0, 3) << e2e::show(after) << " at 144: " << e2e::show(before);
    EXPECT_NEAR(after.h, before.h * 4.0 / 3.0, 3) << e2e::show(after) << " at 144: " << e2e::show(before);
}

// At 144 the settings window (Ctrl+Comma) is laid out at the scale, and
// the sample rate's drop-down opens in a window of its own at the scale
// too: that window's pixels are the viewport's, and its rows are drawn.
TEST_F(DesktopScaleE2E, TheSettingsWindowAndItsDropDownAreAtTheScale) {
    ASSERT_TRUE(start(144));
    GUIClient& c = *client;
    EXPECT_EQ(ask(c, "KEY_PRESS comma ctrl"), "OK\n");
    Box window;
    ASSERT_TRUE(e2e::waitForSettingsWindow(c, true, window));
    // Its least size at scale 1 (500 x 350), at 1.5.
    EXPECT_GE(window.w, 750) << e2e::show(window);
    EXPECT_GE(window.h, 525) << e2e::show(window);
    Box combo;
    ASSERT_TRUE(settledBox(c, "samle_rate_select", combo));
    ASSERT_TRUE(pickedBox(c, "id", "samle_rate_select", combo));
    pointer->moveTo(originX + combo.x + combo.w / 2, originY + combo.y + combo.h / 2);
    pointer->click(1);
    nlohmann::json popup;
    const auto findPopup = [&] {
        const nlohmann::json list = jsonOf(ask(c, "LIST_VIEWPORTS"));
        for (const nlohmann::json& v : list["viewports"])
            if (!v["is_main"].get<bool>()) return v;
        return nlohmann::json();
    };
    // Placed, sized and laid out over frames of its own: until it holds still.
    std::string last;
    ASSERT_TRUE(waitUntil(c, [&] {
        popup = findPopup();
        const std::string now = popup.is_null() ? std::string() : popup.dump();
        const bool still = !popup.is_null() && now == last;
        last = now;
        return still;
    })) << "no drop-down window";
    EXPECT_EQ(popup["ui_scale_steps"].get<int>(), 144) << popup.dump();
    // Its X window is as large as the viewport's frame: the desktop's pixels.
    Window shownWindow = 0;
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            int x = 0, y = 0;
            Window child = 0;
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
                XTranslateCoordinates(display_, children[i], DefaultRootWindow(display_), 0, 0, &x, &y,
                                      &child) &&
                x == popup["pos"]["x"].get<int>() && y == popup["pos"]["y"].get<int>()) {
                shownWindow = children[i];
                EXPECT_EQ(a.width, popup["width"].get<int>()) << popup.dump();
                EXPECT_EQ(a.height, popup["height"].get<int>()) << popup.dump();
            }
        }
        if (children) XFree(children);
    }
    ASSERT_NE(shownWindow, 0u) << "no X window where the drop-down is: " << popup.dump();
    EXPECT_EQ(popup["width"].get<int>(), popup["logical_width"].get<int>()) << popup.dump();
    Shown shown;
    EXPECT_TRUE(waitUntil(c, [&] {
        if (!readWindow(display_, shownWindow, shown)) return false;
        std::map<uint32_t, int> colours;
        for (uint32_t p : shown.pixels) ++colours[p];
        return colours.size() > 8;
    })) << "the drop-down's rows are not drawn";
}

} // namespace
} // namespace qv
#endif
