// The Debug Info window's tabs through the driver: each tab button clicked
// makes its page current (in the shell and in the program) and, in the
// program, a screenshot shows the page; the Textures page shows the first
// texture over the light checkerboard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::TempFolder;

// The tab titles in strip order.
constexpr const char* kTabs[] = {"Widget Tree", "Log",         "Events",        "Config",
                                 "Keyboard",    "Multi-Touch", "Mouse Cursors", "Dialogs",
                                 "Viewports",   "Textures",    "Fonts"};

test::Picture screenshot(GUIClient& client) {
    return test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
}

// Pixels of one colour (0xBBGGRR) in a rectangle of the picture.
int count(const test::Picture& p, int x, int y, int w, int h, uint32_t rgb) {
    int n = 0;
    for (int j = y; j < y + h && j < p.height; ++j)
        for (int i = x; i < x + w && i < p.width; ++i) n += (p.at(i, j) & 0xFFFFFFu) == rgb;
    return n;
}

int differing(const test::Picture& a, const test::Picture& b, int x, int y, int w, int h) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int j = y; j < y + h && j < a.height; ++j)
        for (int i = x; i < x + w && i < a.width; ++i) n += a.at(i, j) != b.at(i, j);
    return n;
}

// The first shown widget whose text is exactly `text` and whose type holds
// `type`, left edge at `minX` or right of it.
nlohmann::json exactText(GUIClient& client, const char* text, const char* type, int minX = -100000) {
    for (int nth = 0; nth < 40; ++nth) {
        const nlohmann::json w = e2e::jsonOf(
            ask(client, std::string("PICK by=text val=\"") + text + "\" nth=" + std::to_string(nth)));
        if (!w.is_object()) break;
        if (w["text"] != text || !w["visible"].get<bool>() || int(w["rect"]["w"]) <= 0) continue;
        if (int(w["rect"]["x"]) < minX) continue;
        if (std::string(w["type"]).find(type) != std::string::npos) return w;
    }
    return nlohmann::json();
}

// Opens the window, then clicks each tab in turn: it becomes current, and
// with a renderer a screenshot shows its page.
void clickEachTab(GUIClient& client, bool screenshots) {
    ask(client, "CURSOR hide");
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    nlohmann::json window;
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        window = e2e::jsonOf(ask(client, "PICK by=type val=QVDebugWindow"));
        return window.is_object();
    })) << "the Debug Info window did not open";
    window = e2e::jsonOf(e2e::settledPick(client, "PICK by=type val=QVDebugWindow"));
    ASSERT_TRUE(window.is_object()) << "the Debug Info window closed";
    const int wx = window["rect"]["x"], wy = window["rect"]["y"];
    const int ww = window["rect"]["w"], wh = window["rect"]["h"];
    test::Picture previous;
    for (size_t i = 0; i < std::size(kTabs); ++i) {
        // The tab button: the button whose text is the title (a page's
        // window title reads the same; other texts may contain it).
        nlohmann::json tab;
        ASSERT_TRUE(e2e::waitUntil(client, [&] {
            return (tab = exactText(client, kTabs[i], "Button")).is_object();
        })) << kTabs[i];
        // Left of the middle: the last tab ends at the window's resize border.
        int x = int(tab["rect"]["x"]) + int(tab["rect"]["w"]) / 3;
        int y = int(tab["rect"]["y"]) + int(tab["rect"]["h"]) / 2;
        int ox = 0, oy = 0, ow = 0, oh = 0;
        const bool outOfStrip =
            e2e::rectOf(client, "tab_overflow_menu", ox, oy, ow, oh) && ow > 0 && x + 8 > ox;
        // Should the program's strip overflow, the shell's run checks the
        // tabs scrolled out of it through the overflow menu.
        if (outOfStrip && screenshots) continue;
        if (outOfStrip) {
            // Scrolled out of the strip: the overflow menu lists it.
            EXPECT_EQ(
                ask(client, "MOUSE_CLICK " + std::to_string(ox + ow / 2) + " " + std::to_string(oy + oh / 2)),
                "OK\n");
            // The menu opens over frames of its own: its row once it stays put.
            nlohmann::json row;
            ASSERT_TRUE(e2e::waitUntil(client,
                                       [&] {
                                           const nlohmann::json was = row;
                                           ask(client, "WAIT 3");
                                           row = exactText(client, kTabs[i], "", ox - 400);
                                           return row.is_object() && row == was;
                                       }))
                << kTabs[i] << " in the overflow menu";
            x = int(row["rect"]["x"]) + int(row["rect"]["w"]) / 2;
            y = int(row["rect"]["y"]) + int(row["rect"]["h"]) / 2;
        }
        EXPECT_EQ(ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
        // The click is handled in the next frame; a loaded machine may take
        // longer to run the frames than the test to ask.
        const std::string current = "OK value=" + std::to_string(i) + "\n";
        e2e::waitUntil(
            client, [&] { return ask(client, "QUERY_VALUE debug_tabs") == current; }, 10000);
        EXPECT_EQ(ask(client, "QUERY_VALUE debug_tabs"), current) << kTabs[i];
        if (std::string(kTabs[i]) == "Textures") {
            const std::string total = ask(client, "QUERY_TEXT textfield_total");
            EXPECT_NE(total.find(" textures, "), std::string::npos) << total;
        }
        if (!screenshots) continue;
        const test::Picture shot = screenshot(client);
        ASSERT_GT(shot.width, 0) << kTabs[i];
        // Every page looks unlike the first (two log pages may look alike).
        if (i > 0) {
            EXPECT_GT(differing(shot, previous, wx, wy + 40, ww, wh - 40), 1000) << kTabs[i] << " shows";
        }
        if (std::string(kTabs[i]) == "Textures") {
            int vx = 0, vy = 0, vw = 0, vh = 0;
            ASSERT_TRUE(e2e::rectOf(client, "scroll_container", vx, vy, vw, vh));
            EXPECT_GT(vw, 50);
            EXPECT_GT(count(shot, vx, vy, vw, vh, 0x999999u), 64) << "checkerboard squares";
            EXPECT_GT(count(shot, vx, vy, vw, vh, 0xCCCCCCu), 64) << "checkerboard base";
        }
        if (i == 0) previous = shot;
    }
}

TEST(DebugTabsE2E, InTheShellEachTabBecomesCurrent) {
    TempFolder dir;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir.path}, 30000));
    clickEachTab(client, false);
    EXPECT_EQ(client.quit(30000), 0);
}

#ifdef KMO_STANDALONE_PROGRAM
// The shell draws nothing; the program's renderer gives the screenshots.
TEST(DebugTabsE2E, InTheProgramEachTabShowsItsPage) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                              {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path}, 30000));
    ask(client, "WAIT 10");
    clickEachTab(client, true);
    EXPECT_EQ(client.quit(30000), 0);
}
#endif

} // namespace
} // namespace qv
