// The debug window's platform pages over the standalone program (the
// shell has no renderer): touch points injected through the driver draw
// the first touch's red trail, and the Viewports page draws the screen's
// monitor, as a screenshot shows them.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;

// Waits for the X window with the title to take the focus (at most about
// ten seconds), then presses the key in it as a user would.
bool pressInWindow(const std::string& title, KeySym key) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    bool found = false;
    for (int i = 0; i < 500 && !found; ++i) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        char* name = nullptr;
        found = focus > PointerRoot && XFetchName(d, focus, &name) && name && title == name;
        if (name) XFree(name);
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (found) {
        const KeyCode code = XKeysymToKeycode(d, key);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return found;
}

class PlatformPagesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                                  {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                   "LSAN_OPTIONS=suppressions=" KMO_TEST_SOURCE_DIR
                                   "/tests/fixtures/fontconfig_leaks.supp"},
                                  30000));
        ask(client, "CURSOR hide");
        ask(client, "WAIT 10");
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    bool clickAt(int x, int y) {
        return ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)) == "OK\n";
    }
    // Opens the Debug Info window and shows the tab with that title.
    bool openTab(const std::string& title) {
        const std::string key = ask(client, "KEY_PRESS i ctrl+shift");
        EXPECT_EQ(key, "OK\n");
        if (key != "OK\n") return false;
        nlohmann::json window;
        EXPECT_TRUE(e2e::waitUntil(client, [&] {
            return (window = e2e::jsonOf(ask(client, "PICK by=type val=QVDebugWindow"))).is_object();
        })) << "the Debug Info window did not open";
        // Placed and laid out over frames of its own: once it stays put.
        e2e::settledPick(client, "PICK by=type val=QVDebugWindow");
        // The tab buttons of the window's own strip and of the inspector's.
        nlohmann::json tab;
        for (int i = 0; i < 16 && !tab.is_object(); ++i) {
            const nlohmann::json b =
                e2e::jsonOf(ask(client, "PICK by=type val=QVTabButton nth=" + std::to_string(i)));
            if (!b.is_object()) break;
            if (b["text"] == title) tab = b;
        }
        EXPECT_TRUE(tab.is_object()) << "no tab " << title;
        if (!tab.is_object()) return false;
        const int x = int(tab["rect"]["x"]) + int(tab["rect"]["w"]) / 2,
                  y = int(tab["rect"]["y"]) + int(tab["rect"]["h"]) / 2;
        const bool clicked = clickAt(x, y);
        ask(client, "WAIT 5");
        return clicked;
    }
    test::Picture screenshot() {
        return test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
    }
    e2e::TempFolder dir, config;
    GUIClient client;
};

TEST_F(PlatformPagesE2E, TouchesOnTheMultiTouchPageLeaveARedTrail) {
    ASSERT_TRUE(openTab("Multi-Touch"));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(e2e::rectOf(client, "container_layout", x, y, w, h));
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 100);
    const int x0 = x + 50, y0 = y + 50, x1 = x + 150;
    const test::Picture before = screenshot();
    EXPECT_EQ(ask(client, "TOUCH_DOWN " + std::to_string(x0) + " " + std::to_string(y0) + " 0"), "OK\n");
    ask(client, "WAIT 2");
    EXPECT_EQ(ask(client, "TOUCH_MOVE " + std::to_string(x1) + " " + std::to_string(y0) + " 0"), "OK\n");
    ask(client, "WAIT 2");
    EXPECT_EQ(ask(client, "TOUCH_UP " + std::to_string(x1) + " " + std::to_string(y0) + " 0"), "OK\n");
    ask(client, "WAIT 5");
    const test::Picture after = screenshot();
    ASSERT_GT(after.width, x1);
    ASSERT_GT(after.height, y0);
    // The line's middle, away from both end dots: red (#E6194B) over the page.
    const auto red = [](uint32_t p) {
        const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
        return r > 170 && g < 90 && b < 120;
    };
    int redPixels = 0;
    for (int px = x0 + 20; px <= x1 - 20; ++px)
        for (int py = y0 - 1; py <= y0 + 1; ++py) redPixels += red(after.at(px, py)) ? 1 : 0;
    EXPECT_GT(redPixels, 3 * 61 / 2) << "the trail between the two points is red";
    EXPECT_FALSE(red(before.at((x0 + x1) / 2, y0))) << "nothing red there before the touches";
    EXPECT_FALSE(red(after.at((x0 + x1) / 2, y0 + 30))) << "the trail is a thin line";
}

TEST_F(PlatformPagesE2E, CreateWindowOnTheViewportsPageOpensAPlatformViewport) {
    ASSERT_TRUE(openTab("Viewports"));
    const nlohmann::json before = e2e::jsonOf(ask(client, "LIST_VIEWPORTS"));
    ASSERT_TRUE(before.is_object());
    int x = 0, y = 0;
    ASSERT_TRUE(e2e::centreOf(client, "create", x, y));
    ASSERT_TRUE(clickAt(x, y));
    // A window of the platform's own: listed once the server made it.
    const int count = before["count"].get<int>() + 1;
    e2e::waitUntil(client, [&] { return e2e::jsonOf(ask(client, "LIST_VIEWPORTS"))["count"] == count; });
    const nlohmann::json after = e2e::jsonOf(ask(client, "LIST_VIEWPORTS"));
    ASSERT_TRUE(after.is_object());
    EXPECT_EQ(after["count"].get<int>(), before["count"].get<int>() + 1);
    bool titled = false;
    for (const auto& v : after["viewports"]) titled = titled || v["title"] == "Test Window";
    EXPECT_TRUE(titled) << after.dump();
}

// The screen's one monitor (1280 x 800, no work area set) drawn to the
// view's width: its red outline, three pixels wide, runs along the view's
// top and left edges (as far down as the picture shows them).
TEST_F(PlatformPagesE2E, TheViewportsPageDrawsTheScreensMonitor) {
    ASSERT_TRUE(openTab("Viewports"));
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(e2e::rectOf(client, "monitors", x, y, w, h));
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 60);
    ask(client, "WAIT 5");
    const test::Picture shot = screenshot();
    // The Debug window may reach below the program's window: the part shown.
    ASSERT_GE(shot.width, x + w);
    ASSERT_GT(shot.height, y + 60);
    const auto red = [](uint32_t p) {
        const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
        return r > 200 && g < 70 && b < 70;
    };
    // Columns and rows of the view with a red pixel within 3 of its edge.
    int topColumns = 0, leftRows = 0;
    for (int px = x; px < x + w; ++px) {
        bool hit = false;
        for (int py = y; py < y + 3; ++py) hit = hit || red(shot.at(px, py));
        topColumns += hit ? 1 : 0;
    }
    const int monitorHeight = std::min({h, w * 800 / 1280, shot.height - y});
    for (int py = y; py < y + monitorHeight; ++py) {
        bool hit = false;
        for (int px = x; px < x + 3; ++px) hit = hit || red(shot.at(px, py));
        leftRows += hit ? 1 : 0;
    }
    EXPECT_GT(topColumns, w * 3 / 4) << "no monitor outline along the top of the view";
    EXPECT_GT(leftRows, monitorHeight * 3 / 4) << "no monitor outline along the left of the view";
    // Inside the outline the page shows: not red.
    EXPECT_FALSE(red(shot.at(x + w / 2, y + monitorHeight / 2)));
}

TEST_F(PlatformPagesE2E, AnAnsweredMessageBoxWritesItsButton) {
    ASSERT_TRUE(openTab("Dialogs"));
    EXPECT_EQ(ask(client, "QUERY_TEXT result"), "OK text=\"No dialog result yet\"\n");
    const struct {
        const char* button;
        KeySym key;
        const char* written;
    } cases[] = {{"msgbox_ok", XK_Return, "Last button: Ok"},
                 {"msgbox_okcancel", XK_Escape, "Last button: Cancel"},
                 {"msgbox_yesno", XK_Escape, "Last button: None"}};
    for (const auto& c : cases) {
        int x = 0, y = 0;
        ASSERT_TRUE(e2e::centreOf(client, c.button, x, y)) << c.button;
        ASSERT_TRUE(clickAt(x, y)) << c.button;
        EXPECT_TRUE(pressInWindow("MessageBox Test", c.key)) << "the box of " << c.button << " did not show";
        std::string reply;
        e2e::waitUntil(client, [&] {
            return (reply = ask(client, "QUERY_TEXT result")).find(c.written) != std::string::npos;
        });
        EXPECT_EQ(reply, std::string("OK text=\"") + c.written + "\"\n") << c.button;
    }
}

} // namespace
} // namespace qv
#endif
