// The strip's preset menu of the standalone KMOstrel at its default
// 1400 x 449 on a 1600 x 900 screen, with user presets in two groups, met
// with the real pointer (XTest, in small steps).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::Box;
using e2e::boxOf;
using e2e::inside;
using e2e::jsonOf;
using e2e::show;
using e2e::TempFolder;

class PresetMenuE2E : public e2e::WideScreenProgram {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        const std::string presets = config.path + "/KM-Ostrel/presets";
        for (const std::string& d : {config.path + "/KM-Ostrel", presets, presets + "/Leads"})
            mkdir(d.c_str(), 0755);
        for (const char* n : {"Leads/Saw", "Leads/Square", "Leads/Sync", "Warm Pad", "Bright Keys"})
            std::ofstream(presets + "/" + n + ".ostrelpreset") << "x";
        ASSERT_TRUE(
            e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config, screen.displayEntry()));
        ASSERT_TRUE(findWindow());
    }
    TempFolder dir, config;
};

// Pixels of light ink (text, arrows) in the box.
int lightPixels(const test::Picture& p, const Box& b) {
    int n = 0;
    for (int y = std::max(0, b.y); y < std::min(p.height, b.y + b.h); ++y)
        for (int x = std::max(0, b.x); x < std::min(p.width, b.x + b.w); ++x) {
            const uint32_t c = p.at(x, y);
            n += int(c & 0xFF) > 150 && int((c >> 8) & 0xFF) > 150 && int((c >> 16) & 0xFF) > 150;
        }
    return n;
}

// One of the menu's scroll arrows ("up" or "down") when it is shown.
bool arrowShown(GUIClient& client, const char* which, Box& out) {
    const std::string reply = ask(client, std::string("PICK by=class val=") + which);
    if (reply.rfind("OK {", 0) != 0) return false;
    const nlohmann::json w = jsonOf(reply);
    out = boxOf(w);
    return w["visible"].get<bool>() && out.w > 0 && out.h > 0;
}

// The menu's row with this text, when the list shows it whole.
bool shownRow(GUIClient& client, const char* text, const Box& list, Box& out) {
    return e2e::pickedBox(client, "text", text, out) && inside(out, list);
}

// The preset menu (the factory programs, a Leads submenu, the User one and
// Browse...) is taller than the room above the strip: it opens inside the
// window, its first row whole, with a scroll arrow drawn over the bottom of
// its rows; resting the pointer on that arrow brings Browse... into view,
// whole, and a click on it opens the preset manager.
TEST_F(PresetMenuE2E, ATallMenuScrollsByItsArrowToItsLastEntry) {
    Box well;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "strip-well", well));
    pointer.place(originX + well.x + 40, originY + well.y - 30);
    toScreen(well.x + 60, well.y + well.h / 2);
    ask(client, "WAIT 3");
    pointer.click(1);
    const std::string settled = e2e::settledPick(client, "PICK by=type val=QVMenuWindow");
    ASSERT_EQ(settled.rfind("OK {", 0), 0u) << "no menu opened: " << settled;
    const Box menu = boxOf(jsonOf(settled));
    EXPECT_GE(menu.y, 0) << show(menu);
    EXPECT_LE(menu.y + menu.h, well.y) << show(menu) << " above the strip";
    Box list, first;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "menu-list", list));
    ASSERT_TRUE(inside(list, menu)) << show(list) << " in " << show(menu);
    ASSERT_TRUE(e2e::pickedBox(client, "text", "Init", first));
    EXPECT_TRUE(inside(first, list)) << "the first row " << show(first) << " whole in " << show(list);
    Box browse;
    ASSERT_FALSE(shownRow(client, "Browse...", list, browse)) << "the menu is taller than its room";

    // The arrow over the bottom of the rows, drawn; none over the top.
    Box down;
    ASSERT_TRUE(arrowShown(client, "down", down)) << "no arrow below the rows";
    EXPECT_TRUE(inside(down, menu)) << show(down);
    Box up;
    EXPECT_FALSE(arrowShown(client, "up", up)) << "the first row is the top one: " << show(up);
    test::Picture shot;
    for (int i = 0; i < 50 && lightPixels(shot, down) < 6; ++i) {
        if (i > 0) ask(client, "WAIT 2");
        shot = e2e::screenshot(client);
    }
    EXPECT_GE(lightPixels(shot, down), 6) << "the arrow is drawn at " << show(down);

    // The pointer rests on the arrow until Browse... shows whole.
    toScreen(down.x + down.w / 2, down.y + down.h / 2);
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        ask(client, "WAIT 2");
        shown = shownRow(client, "Browse...", list, browse);
    }
    ASSERT_TRUE(shown) << "Browse... came into view";
    Box downNow;
    for (int i = 0; i < 50 && arrowShown(client, "down", downNow); ++i) ask(client, "WAIT 2");
    EXPECT_FALSE(arrowShown(client, "down", downNow)) << "at the end the arrow leaves the last row whole";
    EXPECT_TRUE(arrowShown(client, "up", up)) << "and one over the top leads back";
    for (int i = 0; i < 50; ++i) {
        shot = e2e::screenshot(client);
        if (lightPixels(shot, browse) > 20) break;
        ask(client, "WAIT 2");
    }
    EXPECT_GT(lightPixels(shot, browse), 20) << "Browse... is drawn at " << show(browse);

    // And it takes a click: the preset manager opens.
    toScreen(browse.x + 30, browse.y + browse.h / 2);
    ask(client, "WAIT 3");
    pointer.click(1);
    Box exportButton;
    bool opened = false;
    for (int i = 0; i < 100 && !opened; ++i) {
        ask(client, "WAIT 2");
        opened = e2e::pickedBox(client, "text", "EXPORT", exportButton);
    }
    EXPECT_TRUE(opened) << "Browse... opened the preset manager";
}

} // namespace
} // namespace qv
#endif
