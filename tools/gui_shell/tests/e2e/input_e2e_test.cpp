// The GUI driver's input, viewport and frame commands through real
// programs under Xvfb: the shell with one and with two windows, the shell
// whose application refuses to quit, and the standalone KMOstrel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::centreOf;
using e2e::jsonOf;
using e2e::TempFolder;

bool recordExists(const std::string& dir, int32_t pid) {
    struct stat st {};
    return stat((dir + "/qv2_apps/" + std::to_string(pid) + ".json").c_str(), &st) == 0;
}

TEST(ShellInputE2E, ClicksTypingKeysScrollingAndFrames) {
    TempFolder dir;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_GUI_SHELL,
                              {"--layout", KMO_TEST_SOURCE_DIR "/tests/fixtures/shell_layout.txt"},
                              {"QV2_GUI_DRIVER_DIR=" + dir.path}));
    // The first frame answers before its layout: let one pass.
    EXPECT_EQ(ask(client, "WAIT 1"), "OK\n");
    int x = 0, y = 0;
    ASSERT_TRUE(centreOf(client, "probe", x, y));
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    EXPECT_EQ(ask(client, "MOUSE_CLICK " + at), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=1\n");
    EXPECT_EQ(ask(client, "mouse_click " + at), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=2\n");
    EXPECT_NE(ask(client, "QUERY_FOCUSED")
                  .find("type=ShellProbe id=(unavailable) id_hash=" + std::to_string(QVID("probe").value)),
              std::string::npos);
    EXPECT_EQ(ask(client, "TYPE a b"), "OK\n");
    EXPECT_EQ(ask(client, "KEY_CHAR 65"), "OK\n");
    EXPECT_EQ(ask(client, "KEY_CHAR \xc3\xa9"), "OK\n");
    EXPECT_EQ(ask(client, "KEY_CHAR 55296"), "ERROR invalid character: 55296\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT probe"), "OK text=\"a bA\xc3\xa9\"\n");
    EXPECT_EQ(ask(client, "KEY_PRESS nosuchkey"), "ERROR unknown key: nosuchkey\n");
    EXPECT_EQ(ask(client, "KEY_PRESS tab"), "OK\n");
    EXPECT_NE(ask(client, "QUERY_FOCUSED").find("id_hash=" + std::to_string(QVID("probe2").value)),
              std::string::npos)
        << "Tab moved the focus to the next probe";

    const auto scrolled = jsonOf(ask(client, "SCROLL_TO id=scroller y=100"));
    EXPECT_EQ(scrolled["x"], 0);
    EXPECT_EQ(scrolled["y"], 100);
    EXPECT_GE(scrolled["max_y"].get<int>(), 100);

    const auto list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    EXPECT_EQ(list["count"], 1);
    EXPECT_EQ(list["viewports"][0]["is_main"], true);
    EXPECT_EQ(list["viewports"][0]["is_target"], true);
    EXPECT_EQ(ask(client, "FPS query"), "OK {\"show\":true}\n");

    // The reset frame's rest counts as the first frame, then 59 more.
    const auto frames = jsonOf(ask(client, "FRAMES reset\nWAIT 59\nFRAMES"));
    EXPECT_EQ(frames["frames"], 60);
    EXPECT_GT(frames["driver_ms"].get<double>(), 0.0);
    EXPECT_GT(frames["cpu_ms_total"].get<double>(), 0.0);
    EXPECT_GT(frames["lists_total"].get<int>(), 0);
    const int32_t pid = client.pid();
    EXPECT_EQ(client.quit(30000), 0);
    EXPECT_FALSE(recordExists(dir.path, pid));
}

TEST(ShellInputE2E, ASecondWindowIsSelectedAndClicked) {
    TempFolder dir;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {"--windows", "2"}, {"QV2_GUI_DRIVER_DIR=" + dir.path}));
    const auto list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    ASSERT_EQ(list["count"], 2);
    const auto chosen = jsonOf(ask(client, "SELECT_VIEWPORT id=viewport2"));
    EXPECT_EQ(chosen["is_target"], true);
    EXPECT_EQ(chosen["is_main"], false);
    EXPECT_EQ(chosen["title"], "Viewport 2");
    const std::string handle = std::to_string(chosen["handle"].get<int>());
    EXPECT_EQ(jsonOf(ask(client, "SELECT_VIEWPORT handle=" + handle))["handle"], chosen["handle"]);
    int x = 0, y = 0;
    ASSERT_TRUE(centreOf(client, "viewport2_probe", x, y));
    EXPECT_EQ(ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_VALUE viewport2_probe"), "OK value=1\n");
    EXPECT_EQ(jsonOf(ask(client, "SELECT_VIEWPORT main"))["is_main"], true);
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=0\n");
    // Closing the active viewport ends the program, as the main window's
    // close does, with a second window open too; the line after is not run.
    std::string reply;
    client.send("CLOSE\nQUERY_VALUE probe", reply, 1000);
    EXPECT_EQ(client.waitForExit(), 0);
}

TEST(ShellInputE2E, AnApplicationThatRefusesKeepsRunning) {
    TempFolder dir;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(
        client.launch(KMO_GUI_SHELL, {"--veto-quit", "--windows", "2"}, {"QV2_GUI_DRIVER_DIR=" + dir.path}));
    EXPECT_EQ(ask(client, "REQUEST_QUIT"), "OK vetoed\n");
    // The close of the active viewport is refused: the next line runs.
    EXPECT_EQ(ask(client, "CLOSE\nQUERY_VALUE probe"), "OK value=0\n");
    EXPECT_EQ(jsonOf(ask(client, "LIST_VIEWPORTS"))["count"], 2);
    EXPECT_EQ(client.quit(30000), 0);
}

#ifdef KMO_STANDALONE_PROGRAM
// The standalone program answers the driver from its own UI context.
TEST(StandaloneE2E, TheProgramAnswersAndQuits) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                              {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path}));
    const std::string tree = ask(client, "QUERY_TREE");
    EXPECT_EQ(tree.rfind("OK\nQVViewportRoot ", 0), 0u) << tree;
    const auto list = jsonOf(ask(client, "LIST_VIEWPORTS"));
    EXPECT_EQ(list["count"], 1);
    EXPECT_EQ(ask(client, "FPS query"), "OK {\"show\":true}\n");
    const int32_t pid = client.pid();
    EXPECT_EQ(client.quit(30000), 0);
    EXPECT_FALSE(recordExists(dir.path, pid));
}
#endif

} // namespace
} // namespace qv

#include "platform/x11/tests/mini_wm.h"

#include <X11/Xlib.h>

namespace qv {
namespace {

// The platform window's states change only under a window manager: the
// tests' small one takes the display for each test, and the shell starts in
// the normal mode under it. A mode counts as reached once the manager keeps
// it in the window's _NET_WM_STATE and the program reads it back as its
// window mode: the program takes a request's mode at once, and the
// manager's answer comes a few frames later (many on a loaded machine).
class ShellWindowE2E : public ::testing::Test {
protected:
    void SetUp() override {
        display = getenv("DISPLAY");
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(manager.start(display));
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir.path}));
        watcher = XOpenDisplay(display);
        ASSERT_NE(watcher, nullptr);
        ASSERT_TRUE(settlesAt("normal"));
        ASSERT_NE(shell, 0u);
    }
    void TearDown() override {
        if (watcher) XCloseDisplay(watcher);
    }
    // The program's one managed top-level window (the manager has set its
    // WM_STATE), or 0 before it is mapped.
    Window findShell() {
        Window found = 0, root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(watcher, DefaultRootWindow(watcher), &root, &parent, &children, &count))
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(watcher, children[i], &a) && a.map_state == IsViewable &&
                    !a.override_redirect && a.c_class == InputOutput &&
                    !propertyValues(children[i], "WM_STATE").empty())
                    found = children[i];
            }
        if (children) XFree(children);
        return found;
    }
    // The atoms (or, for WM_STATE, the values) a window's property holds.
    std::vector<unsigned long> propertyValues(Window w, const char* property) {
        std::vector<unsigned long> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(watcher, w, XInternAtom(watcher, property, False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<unsigned long*>(data),
                       reinterpret_cast<unsigned long*>(data) + count);
        if (data) XFree(data);
        return out;
    }
    // Maximised both ways in the manager's record: "maximized", else "normal".
    std::string managerMode() {
        const std::vector<unsigned long> states = propertyValues(shell, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            return std::find(states.begin(), states.end(), XInternAtom(watcher, name, False)) != states.end();
        };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ") ? "maximized"
                                                                                          : "normal";
    }
    // The manager keeps the mode and the program reads it: false after 30 s.
    bool settlesAt(const std::string& mode) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (!shell) shell = findShell();
            if (shell && managerMode() == mode &&
                ask(client, "OS_WINDOW state=query") ==
                    "OK {\"mode\":\"" + mode + "\",\"was\":\"" + mode + "\"}\n")
                return true;
            usleep(10000);
        }
        return false;
    }
    const char* display = nullptr;
    platform::x11::xtest::MiniWindowManager manager;
    TempFolder dir;
    GUIClient client;
    Display* watcher = nullptr;
    Window shell = 0;
};

TEST_F(ShellWindowE2E, ThePlatformWindowIsMaximizedAndRestored) {
    EXPECT_EQ(ask(client, "OS_WINDOW"), "OK {\"mode\":\"maximized\",\"was\":\"normal\"}\n");
    EXPECT_TRUE(settlesAt("maximized"));
    EXPECT_EQ(ask(client, "OS_WINDOW state=toggle"), "OK {\"mode\":\"normal\",\"was\":\"maximized\"}\n");
    EXPECT_TRUE(settlesAt("normal"));
    EXPECT_EQ(ask(client, "OS_WINDOW state=bogus"), "ERROR unknown state: bogus\n");
    EXPECT_GT(manager.stateMessages(), 0);
    EXPECT_EQ(client.quit(30000), 0);
}

// Maximised by the user through the manager (the title bar's button, a
// pager), not by the program: the window mode that the program reads
// follows all the same, and so does restoring it.
TEST_F(ShellWindowE2E, AWindowTheManagerMaximizesIsReportedMaximized) {
    Display* d = watcher;
    auto maximize = [&](bool on) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = shell;
        ev.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0;
        ev.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        ev.xclient.data.l[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        ev.xclient.data.l[3] = 2;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(d);
    };
    maximize(true);
    EXPECT_TRUE(settlesAt("maximized"));
    maximize(false);
    EXPECT_TRUE(settlesAt("normal"));
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
