// The standalone KMOstrel on a desktop whose scale is above 1 (Xft.dpi 144
// or 192 in the root's resources, as a 150 % or 200 % desktop sets them):
// the window opens at the desktop's scale in its pixels and the panel
// fills it, drawn at that scale, as the screen shows it; the real pointer
// meets its controls where they are drawn; and a new scale while the
// program runs moves the window to it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::Box;
using e2e::DesktopScaleE2E;
using e2e::jsonOf;
using e2e::mainViewport;
using e2e::pickedBox;
using e2e::quarters;
using e2e::readWindow;
using e2e::setDesktopDpi;
using e2e::settledBox;
using e2e::Shown;
using e2e::waitUntil;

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
