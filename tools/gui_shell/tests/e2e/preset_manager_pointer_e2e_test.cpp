// The preset manager of the standalone KMOstrel at its default 1400 x 449
// on a 1600 x 900 screen, met with the real pointer (XTest, in small
// steps): the details pane's buttons take clicks where they are drawn, and
// any row drags, its whole row image under the pointer; the close button
// hides the drawer and the library button brings it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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

class PresetManagerPointerE2E : public e2e::WideScreenProgram {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(e2e::launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime,
                                                 screen.displayEntry()))
            << "the preset manager did not open";
        ASSERT_TRUE(findWindow());
    }
    TempFolder dir, config, home, runtime;
};

// The widget PICK finds with exactly this text (a search by text finds
// every text that holds it).
bool exactText(GUIClient& client, const std::string& text, nlohmann::json& out) {
    for (int nth = 0; nth < 40; ++nth) {
        const std::string reply = ask(client, "PICK by=text val=\"" + text + "\" nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) return false;
        out = jsonOf(reply);
        if (out["text"].get<std::string>() == text && out["visible"].get<bool>()) return true;
    }
    return false;
}

// Pixels brighter than the panes' dark grounds and edges: text and icons.
bool ink(uint32_t c, int above) {
    return int(c & 0xFF) > above || int((c >> 8) & 0xFF) > above || int((c >> 16) & 0xFF) > above;
}

// The first and last columns of the box (cut to the picture) holding ink,
// relative to the box's left; -1 for none.
void inkSpan(const test::Picture& p, const Box& b, int above, int& first, int& last) {
    first = last = -1;
    for (int x = std::max(0, b.x); x < std::min(p.width, b.x + b.w); ++x)
        for (int y = std::max(0, b.y); y < std::min(p.height, b.y + b.h); ++y)
            if (ink(p.at(x, y), above)) {
                if (first < 0) first = x - b.x;
                last = x - b.x;
                break;
            }
}

// The details pane's button on the line of that caption, right of it.
bool fieldButton(GUIClient& client, const Box& caption, Box& out) {
    bool found = false;
    for (int nth = 0; nth < 40; ++nth) {
        const std::string reply = ask(client, "PICK by=class val=pm-chip nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) break;
        const Box b = boxOf(jsonOf(reply));
        if (std::abs(b.y - caption.y) <= 2 && b.x >= caption.x + caption.w / 2 && (!found || b.x < out.x))
            out = b, found = true;
    }
    return found;
}

// A click on the centre of a preset's Rating button rates it: the button
// and its caption, scrolled into the details pane by the wheel, lie
// inside it, the button takes the pointer there, and its stars are
// drawn. The Favourite caption ends before its button begins.
TEST_F(PresetManagerPointerE2E, TheRatingButtonTakesAClickOnItsCentre) {
    nlohmann::json row, rating, favourite, pane;
    ASSERT_TRUE(exactText(client, "05 Trombone (Тромбон)", row));
    const Box r = boxOf(row);
    pointer.place(originX + r.x + 40, originY + r.y + 60);
    toScreen(r.x + 30, r.y + r.h / 2);
    pointer.click(1);
    ASSERT_TRUE(exactText(client, "Favourite", favourite));
    pane = jsonOf(ask(client, "PICK by=class val=pm-details"));
    const Box details = boxOf(pane), favCaption = boxOf(favourite);
    Box favButton;
    ASSERT_TRUE(fieldButton(client, favCaption, favButton));

    // The Favourite caption's text ends clear of its button's edge.
    test::Picture shot = e2e::screenshot(client);
    ASSERT_GT(shot.width, 0);
    int first = -1, last = -1;
    inkSpan(shot, {favCaption.x, favCaption.y + 3, favButton.x + 5 - favCaption.x, favCaption.h - 6}, 60,
            first, last);
    ASSERT_GE(first, 0) << "the Favourite caption is drawn";
    EXPECT_GE(favButton.x - (favCaption.x + last), 5)
        << "Favourite ends at " << favCaption.x + last << ", its button starts at " << favButton.x;

    // The Rating button, one field a line, lies below this pane: the wheel
    // over the pane scrolls it in.
    Box caption, button;
    const auto findRating = [&] {
        return exactText(client, "Rating", rating) && fieldButton(client, caption = boxOf(rating), button);
    };
    ASSERT_TRUE(findRating());
    for (int turn = 0; turn < 10 && !inside(button, details); ++turn) {
        toScreen(details.x + details.w / 2, details.y + details.h / 2);
        pointer.click(5);
        // The scroll glides: the caption and its button are found on one
        // line once it has stopped.
        ASSERT_TRUE(e2e::waitUntil(client, findRating, 10000));
    }
    EXPECT_TRUE(inside(button, details)) << show(button) << " in the pane " << show(details);
    EXPECT_TRUE(inside(caption, details)) << show(caption) << " in the pane " << show(details);
    const int cx = button.x + button.w / 2, cy = button.y + button.h / 2;
    const std::string at = ask(client, "QUERY_WIDGET_AT " + std::to_string(cx) + " " + std::to_string(cy));
    EXPECT_NE(at.find("QVButton"), std::string::npos) << at;
    shot = e2e::screenshot(client);

    // The pointer goes to the button's centre and clicks: one star.
    toScreen(cx, cy);
    ask(client, "WAIT 3");
    pointer.click(1);
    // The click comes through the X server.
    const bool starred = e2e::waitUntil(client, [&] {
        const std::string reply =
            ask(client, "QUERY_WIDGET_AT " + std::to_string(cx) + " " + std::to_string(cy));
        return reply.find("text=\"*\"") != std::string::npos;
    });
    EXPECT_TRUE(starred) << "the click on the centre rated the preset";
    test::Picture after;
    for (int i = 0; i < 50; ++i) {
        after = e2e::screenshot(client);
        if (e2e::differingShare(shot, after, button) > 0.01) break;
        ask(client, "WAIT 2");
    }
    EXPECT_GT(e2e::differingShare(shot, after, button), 0.01) << "the star is drawn in " << show(button);
}

// A row that is not selected drags at once: pressed near the end of its
// name and moved onto the User bank (so that the image, held where the
// row was pressed, would reach past the window's left edge), it shows the
// whole row, its icon and number included, and lands in that bank.
TEST_F(PresetManagerPointerE2E, AnUnselectedRowDragsWholeOntoABank) {
    nlohmann::json row, user, list;
    ASSERT_TRUE(exactText(client, "05 Trombone (Тромбон)", row));
    ASSERT_TRUE(exactText(client, "User", user));
    list = jsonOf(ask(client, "PICK by=class val=pm-list"));
    const Box label = boxOf(row), bank = boxOf(user), pane = boxOf(list);
    EXPECT_EQ(row["state"].dump().find("selected"), std::string::npos) << "not selected";
    // The row's icon and name as the list draws them.
    int nameFirst = -1, nameLast = -1;
    const test::Picture before = e2e::screenshot(client);
    inkSpan(before, {pane.x + 2, label.y - 4, pane.w - 4, label.h + 8}, 150, nameFirst, nameLast);
    ASSERT_GT(nameLast, 60) << "the row is drawn";
    const int px = pane.x + 2 + nameLast - 8, py = label.y + label.h / 2;
    pointer.place(originX + px + 30, originY + py + 40);
    toScreen(px, py);
    ask(client, "WAIT 3");
    pointer.press(1, true);
    const int tx = bank.x + 12, ty = bank.y + bank.h / 2;
    ASSERT_LT(pane.x + tx - px, 0) << "the image would reach past the left edge";
    toScreen(tx, ty);
    ask(client, "WAIT 5");
    toScreen(tx + 1, ty);
    // The row in the list, and the band the pointer moved it to, from the
    // window's left edge.
    const Box inList{pane.x + 2, label.y - 4, nameLast + 20, label.h + 8};
    const Box band{0, inList.y + ty - py, inList.x + inList.w, inList.h};
    test::Picture shot;
    int listFirst = -1, listLast = -1, imageFirst = -1, imageLast = -1;
    for (int i = 0; i < 50; ++i) {
        shot = e2e::screenshot(client);
        ASSERT_GT(shot.width, 0);
        inkSpan(shot, inList, 150, listFirst, listLast);
        inkSpan(shot, band, 150, imageFirst, imageLast);
        if (imageFirst >= 0 && std::abs((imageLast - imageFirst) - (listLast - listFirst)) <= 3) break;
        ask(client, "WAIT 2");
    }
    ASSERT_GE(listFirst, 0) << "the row is drawn in the list at " << show(inList);
    ASSERT_GE(imageFirst, 0) << "a drag image in " << show(band);
    EXPECT_LE(std::abs((imageLast - imageFirst) - (listLast - listFirst)), 3)
        << "the image shows the row from its icon to the end of its name: ink over " << imageFirst << ".."
        << imageLast << " against " << listFirst << ".." << listLast << " in the list";
    EXPECT_GE(imageFirst, 2) << "the image's row starts inside the window";
    pointer.press(1, false);
    std::string status;
    e2e::waitUntil(client, [&] {
        const std::string reply = ask(client, "PICK by=class val=pm-status");
        if (reply.rfind("OK {", 0) == 0) status = jsonOf(reply)["text"].get<std::string>();
        return status.find("to User") != std::string::npos;
    });
    EXPECT_NE(status.find("to User"), std::string::npos) << status;
}

// Whether the drawer itself is shown, as the widget tree says.
bool drawerShown(GUIClient& client) {
    const std::string reply = ask(client, "PICK by=class val=pm-root");
    return reply.rfind("OK {", 0) == 0 && jsonOf(reply)["visible"].get<bool>();
}

// The close button, met with the pointer, hides the drawer: it stays in
// the tree, placed but invisible, so it is no longer drawn and the panel
// under it takes the pointer again; the library button shows it again.
TEST_F(PresetManagerPointerE2E, TheCloseButtonHidesTheDrawerAndTheLibraryButtonBringsItBack) {
    nlohmann::json close, drawer;
    ASSERT_TRUE(exactText(client, "x", close));
    drawer = jsonOf(ask(client, "PICK by=class val=pm-root"));
    const Box x = boxOf(close), area = boxOf(drawer);
    ASSERT_GT(area.w, 200);
    const test::Picture shown = e2e::screenshot(client);
    ASSERT_GT(shown.width, 0);
    pointer.place(originX + x.x - 60, originY + x.y + 50);
    toScreen(x.x + x.w / 2, x.y + x.h / 2);
    ask(client, "WAIT 3");
    pointer.click(1);
    // It hides by the clock, after its fade.
    const bool hidden = e2e::waitUntil(client, [&] { return !drawerShown(client); });
    ASSERT_TRUE(hidden) << "the drawer hid";
    const nlohmann::json kept = jsonOf(ask(client, "PICK by=class val=pm-root"));
    EXPECT_EQ(show(boxOf(kept)), show(area)) << "the hidden drawer keeps its place";
    // The pixels of the drawer's area change from the drawer to the panel.
    test::Picture closed;
    for (int i = 0; i < 50; ++i) {
        closed = e2e::screenshot(client);
        if (e2e::differingShare(shown, closed, area) > 0.3) break;
        ask(client, "WAIT 2");
    }
    EXPECT_GT(e2e::differingShare(shown, closed, area), 0.3) << "the drawer is no longer drawn";
    const int cx = area.x + area.w / 2, cy = area.y + area.h / 2;
    const std::string at = ask(client, "QUERY_WIDGET_AT " + std::to_string(cx) + " " + std::to_string(cy));
    EXPECT_EQ(at.find("pm-"), std::string::npos) << "the panel takes the pointer: " << at;
    // The strip's library button opens the drawer again where it was.
    Box library;
    ASSERT_TRUE(e2e::pickedBox(client, "class", "qva-library", library));
    toScreen(library.x + library.w / 2, library.y + library.h / 2);
    ask(client, "WAIT 3");
    pointer.click(1);
    const bool again = e2e::waitUntil(client, [&] { return drawerShown(client); });
    ASSERT_TRUE(again) << "the drawer opened again";
    test::Picture reopened;
    for (int i = 0; i < 50; ++i) {
        reopened = e2e::screenshot(client);
        if (e2e::differingShare(closed, reopened, area) > 0.3) break;
        ask(client, "WAIT 2");
    }
    EXPECT_GT(e2e::differingShare(closed, reopened, area), 0.3) << "the drawer is drawn again";
}

} // namespace
} // namespace qv
#endif
