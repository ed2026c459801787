// The strip's preset menu of the standalone KMOstrel at its default
// 1400 x 449 on a 1600 x 900 screen, with user presets in two groups, met
// with the real pointer (XTest, in small steps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>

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
    }
    // Starts the program with this factory program loaded.
    void launch(const char* program) {
        ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config,
                                              screen.displayEntry(),
                                              {"--null-audio", "--no-midi", "--program", program}));
        ASSERT_TRUE(findWindow());
    }
    // A player's click: the press and the release in frames of their own.
    void click() {
        pointer.press(1, true);
        ask(client, "WAIT 2");
        pointer.press(1, false);
    }
    // Opens the preset menu from its well as a player does: the pointer
    // comes from above the strip in small steps and clicks.
    std::string openMenu() {
        Box well;
        if (!e2e::pickedBox(client, "class", "strip-well", well)) return "no well";
        pointer.place(originX + well.x + 40, originY + well.y - 30);
        toScreen(well.x + 60, well.y + well.h / 2);
        ask(client, "WAIT 3");
        click();
        wellTop = well.y;
        // The click comes through the X server: the menu once it is there
        // and stays put.
        e2e::waitUntil(client,
                       [&] { return ask(client, "PICK by=type val=QVMenuWindow").rfind("OK {", 0) == 0; });
        return e2e::settledPick(client, "PICK by=type val=QVMenuWindow");
    }
    TempFolder dir, config;
    int wellTop = 0;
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

// The band of pixel rows, in column x, that carry the colour found at
// (x, y): a row's ground as drawn, from its first pixel row to past its last.
std::pair<int, int> bandAt(const test::Picture& p, int x, int y) {
    if (x < 0 || x >= p.width || y < 0 || y >= p.height) return {0, 0};
    const uint32_t c = p.at(x, y);
    int top = y, bottom = y + 1;
    while (top > 0 && p.at(x, top - 1) == c) --top;
    while (bottom < p.height && p.at(x, bottom) == c) ++bottom;
    return {top, bottom};
}

// The menu's row with this text, when the list shows it whole (the well
// and the closed preset manager's rows may hold the same text).
bool shownRow(GUIClient& client, const char* text, const Box& list, Box& out) {
    for (int nth = 0; nth < 8; ++nth)
        if (e2e::pickedBox(client, "text", text, out, nth) && inside(out, list)) return true;
    return false;
}

// The ground of the row with this text, drawn whole in a screenshot taken
// once the menu has drawn it (the row looked up again each time, as rows
// may still take their heights): as far above the text as below it
// (nothing drawn over its top or its bottom, no edge of the list cutting
// it) and unlike the menu's own ground (the loaded row is marked).
std::string rowDrawnWhole(GUIClient& client, const char* text, const Box& list) {
    std::string why;
    for (int i = 0; i < 50; ++i) {
        if (i > 0) ask(client, "WAIT 2");
        Box label;
        if (!shownRow(client, text, list, label)) {
            why = std::string(text) + " is not shown whole in " + show(list);
            continue;
        }
        const int x = label.x + label.w + 3, y = label.y + label.h / 2;
        const test::Picture shot = e2e::screenshot(client);
        const std::pair<int, int> band = bandAt(shot, x, y);
        const int above = label.y - band.first, below = band.second - (label.y + label.h);
        if (above > 0 && std::abs(above - below) <= 1 && band.first >= list.y &&
            shot.at(x, y) != shot.at(x, list.y + 1))
            return "";
        why = "the row of " + show(label) + " is drawn from " + std::to_string(band.first) + " to " +
              std::to_string(band.second) + " in " + show(list);
    }
    return why;
}

// The preset menu (the factory programs, a Leads submenu, the User one and
// Browse...) is taller than the room above the strip: it opens inside the
// window, its first row whole, with a scroll arrow drawn over the bottom of
// its rows; resting the pointer on that arrow brings Browse... into view,
// whole, and a click on it opens the preset manager.
TEST_F(PresetMenuE2E, ATallMenuScrollsByItsArrowToItsLastEntry) {
    launch("0");
    const std::string settled = openMenu();
    ASSERT_EQ(settled.rfind("OK {", 0), 0u) << "no menu opened: " << settled;
    const Box menu = boxOf(jsonOf(settled));
    EXPECT_GE(menu.y, 0) << show(menu);
    EXPECT_LE(menu.y + menu.h, wellTop) << show(menu) << " above the strip";
    Box list, first;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "menu-list", list));
    ASSERT_TRUE(inside(list, menu)) << show(list) << " in " << show(menu);
    EXPECT_TRUE(shownRow(client, "Init", list, first)) << "the first row whole in " << show(list);
    EXPECT_EQ(rowDrawnWhole(client, "Init", list), "") << "the loaded first row, unscrolled";
    Box browse;
    ASSERT_FALSE(shownRow(client, "Browse...", list, browse)) << "the menu is taller than its room";

    // The arrow over the bottom of the rows, drawn; none over the top.
    Box down;
    ASSERT_TRUE(arrowShown(client, "down", down)) << "no arrow below the rows";
    EXPECT_TRUE(inside(down, menu)) << show(down);
    Box up;
    EXPECT_FALSE(arrowShown(client, "up", up)) << "the first row is the top one: " << show(up);
    test::Picture shot;
    e2e::waitUntil(client, [&] { return lightPixels(shot = e2e::screenshot(client), down) >= 6; });
    EXPECT_GE(lightPixels(shot, down), 6) << "the arrow is drawn at " << show(down);

    // The pointer rests on the arrow until Browse... shows whole (the
    // rows scroll by the clock).
    toScreen(down.x + down.w / 2, down.y + down.h / 2);
    const bool shown = e2e::waitUntil(client, [&] { return shownRow(client, "Browse...", list, browse); });
    ASSERT_TRUE(shown) << "Browse... came into view";
    Box downNow;
    e2e::waitUntil(client, [&] { return !arrowShown(client, "down", downNow); });
    EXPECT_FALSE(arrowShown(client, "down", downNow)) << "at the end the arrow leaves the last row whole";
    EXPECT_TRUE(arrowShown(client, "up", up)) << "and one over the top leads back";
    e2e::waitUntil(client, [&] { return lightPixels(shot = e2e::screenshot(client), browse) > 20; });
    EXPECT_GT(lightPixels(shot, browse), 20) << "Browse... is drawn at " << show(browse);

    // And it takes a click: the preset manager opens.
    toScreen(browse.x + 30, browse.y + browse.h / 2);
    ask(client, "WAIT 3");
    click();
    Box exportButton;
    const bool opened =
        e2e::waitUntil(client, [&] { return e2e::pickedBox(client, "text", "EXPORT", exportButton); });
    EXPECT_TRUE(opened) << "Browse... opened the preset manager";
}

// With "12 Synthesizer" loaded the menu is still taller than its room, but
// the loaded row lies within it: the menu opens at its top, the first row
// and the loaded one whole, no arrow over the top and the one over the
// bottom clear of the loaded row.
// The menu opens inside a layer over the whole window; pressing the well
// again closes it, and the layer goes with its menu: the panel shows again
// where the menu was.
TEST_F(PresetMenuE2E, TheMenuSitsInALayerOverTheWindowThatGoesWithIt) {
    launch("0");
    const std::string settled = openMenu();
    ASSERT_EQ(settled.rfind("OK {", 0), 0u) << "no menu opened: " << settled;
    const Box menu = boxOf(jsonOf(settled));
    const std::string picked = ask(client, "PICK by=type val=MenuLayer");
    ASSERT_EQ(picked.rfind("OK {", 0), 0u) << "no layer: " << picked;
    const Box layer = boxOf(jsonOf(picked));
    EXPECT_EQ(layer.x, 0) << show(layer);
    EXPECT_EQ(layer.y, 0) << show(layer);
    EXPECT_GT(layer.y + layer.h, wellTop) << show(layer) << " reaches over the strip";
    EXPECT_TRUE(inside(menu, layer)) << show(menu) << " in " << show(layer);
    // A spot of the menu's own ground, right of its rows' texts.
    const int x = menu.x + menu.w - 6, y = menu.y + menu.h / 2;
    const uint32_t open = e2e::screenshot(client).at(x, y);
    click();
    std::string gone;
    for (int i = 0; i < 100; ++i) {
        gone = ask(client, "PICK by=type val=MenuLayer");
        if (gone.rfind("OK {", 0) != 0) break;
        ask(client, "WAIT 3");
    }
    EXPECT_NE(gone.rfind("OK {", 0), 0u) << "the layer stays: " << gone;
    EXPECT_NE(ask(client, "PICK by=type val=QVMenuWindow").rfind("OK {", 0), 0u) << "the menu stays";
    bool redrawn = false;
    for (int i = 0; i < 50 && !redrawn; ++i) {
        if (i > 0) ask(client, "WAIT 2");
        redrawn = e2e::screenshot(client).at(x, y) != open;
    }
    EXPECT_TRUE(redrawn) << "the menu's ground is still drawn at " << x << ", " << y;
}

// The menu opens with the loaded factory program its marked row while the
// pointer still rests on the well; a step of one pixel there takes the
// mark off the row (no row is under the pointer) and the menu stays open,
// drawn, with its rows.
TEST_F(PresetMenuE2E, APixelStepOnTheWellTakesTheMarkOffAndKeepsTheMenu) {
    launch("0");
    const std::string settled = openMenu();
    ASSERT_EQ(settled.rfind("OK {", 0), 0u) << "no menu opened: " << settled;
    Box list, init, well;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "menu-list", list));
    ASSERT_EQ(rowDrawnWhole(client, "Init", list), "") << "the loaded row, marked";
    ASSERT_TRUE(shownRow(client, "Init", list, init));
    ASSERT_TRUE(e2e::pickedBox(client, "class", "strip-well", well));
    // Right of the row's text, and the menu's own ground above the rows.
    const int x = init.x + init.w + 3, y = init.y + init.h / 2;
    const auto marked = [&] {
        const test::Picture shot = e2e::screenshot(client);
        return shot.at(x, y) != shot.at(x, list.y + 1);
    };
    toScreen(well.x + 61, well.y + well.h / 2);
    EXPECT_TRUE(e2e::waitUntil(client, [&] { return !marked(); })) << "the mark stays on the row";
    const std::string after = ask(client, "PICK by=type val=QVMenuWindow");
    ASSERT_EQ(after.rfind("OK {", 0), 0u) << "the menu went: " << after;
    EXPECT_EQ(show(boxOf(jsonOf(after))), show(boxOf(jsonOf(settled)))) << "where it opened";
    EXPECT_TRUE(shownRow(client, "Init", list, init)) << "its rows stay";
}

TEST_F(PresetMenuE2E, AMenuWhoseLoadedRowFitsOpensAtItsTop) {
    launch("12");
    const std::string settled = openMenu();
    ASSERT_EQ(settled.rfind("OK {", 0), 0u) << "no menu opened: " << settled;
    Box list, first, loaded, up, down;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "menu-list", list));
    EXPECT_EQ(rowDrawnWhole(client, "12 Synthesizer (Синтезатор)", list), "") << "the loaded row";
    EXPECT_TRUE(shownRow(client, "Init", list, first)) << "the first row whole: the menu opened at its top";
    ASSERT_TRUE(shownRow(client, "12 Synthesizer (Синтезатор)", list, loaded)) << "the loaded row is shown";
    EXPECT_FALSE(arrowShown(client, "up", up)) << "opened at its top: " << show(up);
    ASSERT_TRUE(arrowShown(client, "down", down)) << "rows below";
    EXPECT_LE(loaded.y + loaded.h, down.y)
        << "the loaded row " << show(loaded) << " above the arrow " << show(down);
}

} // namespace
} // namespace qv
#endif
