// The preset manager's row menu of the standalone KMOstrel at 96, 144 and 192
// DPI, met with the real pointer (XTest motion in small steps): its Tags
// submenu stays open while the pointer goes diagonally from the Tags row
// towards it across the rows below Tags, and a click in it lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

const char* const kTagNames[] = {"Bass", "Brass", "Keys", "Lead", "Organ", "Pad", "Strings", "Winds", "FX"};

class MenuAimE2E : public DesktopScaleE2E, public ::testing::WithParamInterface<int> {
protected:
    void startWithPresets() {
        const auto presets = [](const std::string& configFolder) {
            const std::string folder = configFolder + "/KM-Ostrel/presets";
            const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
            for (const char* name : {"Bright Lead", "Pad", "Keys One"})
                if (!writeFile(folder + "/" + name + ".ostrelpreset", state)) return false;
            return writeFile(folder + "/.library", "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\n");
        };
        ASSERT_TRUE(start(GetParam(), presets)) << mainViewport(*client).dump();
    }
    nlohmann::json exact(const std::string& text) { return shownWithText(*client, text); }
    // The nth menu window (0 the row menu, 1 its submenu), null for none.
    nlohmann::json menu(int nth) { return pickNth(*client, "type", "QVMenuWindow", nth); }
    // The shown widget with exactly this text inside the box, but for the
    // details pane's chips (the submenu lies over some).
    bool textIn(const std::string& text, const Box& in, Box& out) {
        for (int nth = 0; nth < 16; ++nth) {
            const nlohmann::json w = pickNth(*client, "text", text, nth);
            if (w.is_null()) return false;
            out = boxOf(w);
            const nlohmann::json chip = detailsChip(*client, [&](const std::string& t) { return t == text; });
            const bool onChip = !chip.is_null() && inside(out, boxOf(chip));
            if (w["text"].get<std::string>() == text && w["visible"].get<bool>() && inside(out, in) &&
                !onChip)
                return true;
        }
        return false;
    }
    void pointTo(int x, int y) { pointer->moveTo(originX + x, originY + y); }
};

// Right on Bright Lead, the pointer rests on Tags until its submenu opens,
// then goes in 2-pixel steps down and right to the tag level with "Paste
// here", across Copy and Cut: the submenu is drawn as before, its rows'
// texts in place, and a click on that tag toggles it on the preset.
TEST_P(MenuAimE2E, TheTagsSubmenuStaysWhileThePointerGoesDiagonallyToIt) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    GUIClient& c = *client;
    Box library;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "class", "qva-library", library); }));
    click(library);
    nlohmann::json bank;
    ASSERT_TRUE(waitUntil(c, [&] { return !(bank = exact("User  3")).is_null(); })) << "no manager";
    click(boxOf(bank));
    nlohmann::json lead;
    ASSERT_TRUE(waitUntil(c, [&] { return !(lead = exact("Bright Lead")).is_null(); }));
    click(boxOf(lead));
    ASSERT_TRUE(waitUntil(c, [&] { return pickNth(c, "class", "pm-field")["text"] == "Bright Lead"; }));
    click(boxOf(lead), 3);
    ASSERT_TRUE(waitUntil(c, [&] { return !menu(0).is_null(); })) << "no row menu";
    const Box rows = boxOf(jsonOf(settledPick(c, "PICK by=type val=QVMenuWindow")));
    Box tags, paste, cut;
    ASSERT_TRUE(textIn("Tags", rows, tags)) << show(rows);
    ASSERT_TRUE(textIn("Paste here  (Cmd-V)", rows, paste));
    ASSERT_TRUE(textIn("Cut  (Cmd-X)", rows, cut));
    ASSERT_GT(paste.y, cut.y);

    // Onto Tags from its left end, then a third of the row's width in:
    // the submenu opens after its delay.
    const int tagsY = tags.y + tags.h / 2;
    pointTo(rows.x + 6, tagsY);
    pointTo(rows.x + rows.w / 3, tagsY);
    ASSERT_TRUE(waitUntil(c, [&] { return !menu(1).is_null(); })) << "Tags did not open";
    const Box sub = boxOf(jsonOf(settledPick(c, "PICK by=type val=QVMenuWindow nth=1")));
    ASSERT_GE(sub.x, rows.x + rows.w - 2) << show(sub) << " right of " << show(rows);
    // The tag whose row lies level with Paste here.
    std::string target;
    Box aim;
    int best = INT_MAX;
    for (const char* name : kTagNames) {
        Box b;
        if (!textIn(name, sub, b)) continue;
        const int d = std::abs((b.y + b.h / 2) - (paste.y + paste.h / 2));
        if (d < best) best = d, target = name, aim = b;
    }
    ASSERT_FALSE(target.empty()) << "no tag rows in " << show(sub);
    ASSERT_LT(best, paste.h) << target << " at " << show(aim) << ", Paste here at " << show(paste);
    const auto chipValue = [&] {
        const nlohmann::json chip = detailsChip(c, [&](const std::string& t) { return t == target; });
        return chip.is_null() ? -1 : chip["value"].get<int>();
    };
    const int carried = chipValue();
    ASSERT_GE(carried, 0) << "no chip for " << target;
    waitForTheDrawingToStop(c, 20000);
    const test::Picture before = screenshot(c);

    // Diagonally to the tag's row, just inside the submenu.
    pointTo(sub.x + 8, aim.y + aim.h / 2);
    const nlohmann::json still = menu(1);
    ASSERT_FALSE(still.is_null()) << "the submenu closed on the way";
    EXPECT_EQ(show(boxOf(still)), show(sub)) << "the submenu moved";
    waitForTheDrawingToStop(c, 20000);
    const test::Picture after = screenshot(c);
    // The submenu as it was drawn, but for the row now under the pointer.
    EXPECT_LT(differingShare(before, after, sub), 0.25)
        << "the submenu at " << show(sub) << " is drawn differently: " << differingShare(before, after, sub);
    // Every tag's text is drawn where its row lies.
    for (const char* name : kTagNames) {
        Box b;
        if (!textIn(name, sub, b)) continue;
        const std::pair<int, int> ink = inkColumns(after, b);
        EXPECT_GE(ink.second - ink.first, int(std::string(name).size()) * 4 * GetParam() / 96)
            << name << " is not drawn at " << show(b);
    }
    EXPECT_LT(differingShare(before, after, rows), 0.25) << "the row menu stays as it was";

    // The click lands on the tag: it is toggled on Bright Lead.
    pointer->press(1, true);
    ask(c, "WAIT 2");
    pointer->press(1, false);
    EXPECT_TRUE(waitUntil(c, [&] { return menu(0).is_null(); })) << "the menus stayed open";
    EXPECT_TRUE(waitUntil(c, [&] { return chipValue() == 1 - carried; }))
        << target << " was not toggled on Bright Lead (carried before: " << carried << ")";
}

INSTANTIATE_TEST_SUITE_P(Dpi, MenuAimE2E, ::testing::Values(96, 144, 192));

} // namespace
} // namespace qv
#endif
