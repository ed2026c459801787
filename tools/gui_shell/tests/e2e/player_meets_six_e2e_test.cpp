// The standalone KMOstrel as a new player meets it under Xvfb, with the
// real pointer (XTest motion in small steps, the wheel as its buttons 4
// and 5) and the real keyboard, each case checked in the screenshots'
// pixels: the wheel over a fader moves its cap; a new bank's status says
// it was made; the learn item says
// it cannot complete without MIDI; a Ctrl-drag copies the dragged row
// alone.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

// The mean row of the pixels that differ between the two pictures inside
// the box, -1 when none does.
double meanChangedRow(const test::Picture& a, const test::Picture& b, const Box& box) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(box.y, 0); y < std::min({box.y + box.h, a.height, b.height}); ++y)
        for (int x = std::max(box.x, 0); x < std::min({box.x + box.w, a.width, b.width}); ++x)
            if (differingShare(a, b, {x, y, 1, 1}) > 0) sum += y, ++n;
    return n > 0 ? sum / n : -1;
}

class PlayerMeetsSix : public ManagedPresets {
protected:
    // VOICE 1 LEVEL: the first of the mixer's tall faders.
    Box firstTallFader() {
        for (int nth = 0; nth < 64; ++nth) {
            const nlohmann::json f = pickNth("type", "OstSlider", nth);
            if (f.is_null()) break;
            const Box b = boxOf(f);
            if (b.h > 3 * b.w) return b;
        }
        return {};
    }
    // Turns the wheel a notch at a time (4 away from the player, 5
    // towards), a frame drawn after each.
    void turn(unsigned button, int notches) {
        for (int i = 0; i < notches; ++i) {
            pointer.click(button);
            ask(client, "WAIT 2");
        }
    }
    // The first screenshot whose box differs from `from`.
    test::Picture changedFrom(const test::Picture& from, const Box& box) {
        test::Picture shot;
        waitUntil(client, [&] {
            shot = screenshot(client);
            return differingShare(from, shot, box) > 0.002;
        });
        return shot;
    }
};

// The wheel steps the panel's faders: three notches towards the player
// move VOICE 1 LEVEL's cap down from the top, three more further down, and
// six away bring it back where it was.
TEST_F(PlayerMeetsSix, TheWheelOverAFaderMovesItsCapAndBack) {
    const Box fader = firstTallFader();
    ASSERT_GT(fader.h, 0);
    pointer.moveTo(ox + fader.x + fader.w / 2, oy + fader.y + fader.h - 4);
    ask(client, "WAIT 2");
    pointer.moveTo(ox + fader.x + fader.w / 2, oy + fader.y + fader.h / 2);
    ask(client, "WAIT 5");
    const test::Picture start = screenshot(client);
    turn(5, 3);
    const test::Picture lower = changedFrom(start, fader);
    ASSERT_GT(differingShare(start, lower, fader), 0.002) << "the wheel moved nothing at " << show(fader);
    const double firstBand = meanChangedRow(start, lower, fader);
    turn(5, 3);
    const test::Picture lowest = changedFrom(lower, fader);
    ASSERT_GT(differingShare(lower, lowest, fader), 0.002);
    EXPECT_GT(meanChangedRow(lower, lowest, fader), firstBand) << "the cap goes down with the wheel";
    turn(4, 6);
    test::Picture back;
    EXPECT_TRUE(waitUntil(client,
                          [&] {
                              back = screenshot(client);
                              return differingShare(start, back, fader) < 0.002;
                          }))
        << "six notches away bring the cap back: " << differingShare(start, back, fader);
}

// NEW BANK, a name typed and Enter: the status says a bank was made.
TEST_F(PlayerMeetsSix, ANewBankNamedWithEnterSaysItWasMade) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("NEW BANK"));
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json e = find("class", "inline-editor");
        return !e.is_null() && e["visible"].get<bool>();
    })) << "no name field";
    ask(client, "KEY_PRESS ctrl+a");
    ask(client, "TYPE Strings");
    ask(client, "KEY_PRESS enter");
    expectStatusDrawn("made bank Strings");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Strings"));
}

// Started with --no-midi: the fader's menu says that learning cannot
// complete, drawn whole in the menu, before and after it is armed.
TEST_F(PlayerMeetsSix, LearnWithoutMidiSaysItCannotComplete) {
    const std::string learn = "Learn MIDI CC (no MIDI input: cannot complete)";
    const Box f = firstTallFader();
    ASSERT_GT(f.h, 0);
    const auto openMenu = [&] {
        pointer.moveTo(ox + f.x + f.w / 2, oy + f.y + f.h / 3 + 60);
        click({f.x + f.w / 2 - 1, f.y + f.h / 3 - 1, 2, 2}, 3);
        return waitUntil(client, [&] { return !find("type", "QVMenuWindow").is_null(); });
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before arming" : "armed");
        ASSERT_TRUE(openMenu()) << "no menu";
        nlohmann::json item;
        ASSERT_TRUE(waitUntil(client, [&] { return !(item = exact(learn)).is_null(); }));
        item = jsonOf(settledPick(client, "PICK by=text val=\"" + learn + "\""));
        const Box row = boxOf(item);
        const Box menu = boxOf(find("type", "QVMenuWindow"));
        std::pair<int, int> ink{-1, -1};
        EXPECT_TRUE(waitUntil(client,
                              [&] {
                                  ink = inkColumns(screenshot(client), row);
                                  return ink.first >= 0 && ink.second - ink.first >= int(learn.size()) * 5;
                              }))
            << "the item drawn over columns " << ink.first << ".." << ink.second << " of " << show(row);
        EXPECT_LE(row.x + row.w, menu.x + menu.w + 1) << show(row) << " in " << show(menu);
        click(row);
        ASSERT_TRUE(waitUntil(client, [&] { return find("type", "QVMenuWindow").is_null(); }));
    }
}

// Pad is selected; Ctrl held, Keys One is dragged onto Pads: only Keys One
// is copied there.
TEST_F(PlayerMeetsSix, ACtrlDragCopiesOnlyTheDraggedRow) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Pad"));
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Keys One").is_null(); }));
    const Box from = boxOf(exact("Keys One"));
    const nlohmann::json pads = exact("Pads  1");
    ASSERT_FALSE(pads.is_null());
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    pointer.key(XK_Control_L, true);
    drag(from, boxOf(pads));
    pointer.key(XK_Control_L, false);
    expectStatusDrawn("1 copied to Pads");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Pads/Keys One.ostrelpreset"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Pads/Pad.ostrelpreset"));
}

} // namespace
} // namespace qv
#endif
