// The standalone KMOstrel as a new player meets it under Xvfb at 96 DPI,
// with the real pointer (XTest motion in small steps) and the real
// keyboard, each case checked in the screenshots' pixels: a delete that
// the desktop's Trash cannot take asks once more and then deletes for
// good; the details pane draws no preset once its selection went (hidden
// by a search, deleted) and its presses write nothing; letters typed after
// a bank is chosen in the save dialog's tree reach its name; and a typed
// note ends with its key whichever way the keyboard went elsewhere and
// came back.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/gui_shell/tests/e2e/managed_presets.h"
#include "tools/gui_shell/tests/e2e/window_pixels.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The box less a few pixels all round: what a field draws inside its
// border.
Box innerOf(const Box& b, int by = 4) {
    return {b.x + by, b.y + by, std::max(0, b.w - 2 * by), std::max(0, b.h - 2 * by)};
}

class PlayerMeetsFive : public ManagedPresets {
protected:
    // The button of that class (pm-presetbtn, pm-bankbtn) reading DELETE
    // or SURE?.
    Box deleteOf(const char* cls) {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b = pickNth("class", cls, nth);
            if (b.is_null()) break;
            const std::string text = b["text"].get<std::string>();
            if (text == "DELETE" || text == "SURE?") return boxOf(b);
        }
        return {};
    }
    std::string textOfBox(const char* cls, const Box& at) {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b = pickNth("class", cls, nth);
            if (b.is_null()) break;
            const Box bb = boxOf(b);
            if (bb.x == at.x && bb.y == at.y) return b["text"].get<std::string>();
        }
        return {};
    }
    // Waits for the list to draw its rows (share) above or below the share
    // it drew with the three user presets.
    bool rowsDrawn(const Box& list, double share, bool more) {
        return waitUntil(
            client,
            [&] {
                const double now = markedShare(screenshot(client), list);
                return more ? now > share : now < share;
            },
            20000);
    }
    nlohmann::json nameField() { return find("class", "pm-field"); }
    // The save dialog's box, false while it is not shown.
    bool dialogBox(Box& out) {
        const nlohmann::json d = find("type", "PresetSaveDialog");
        return !d.is_null() && d["visible"].get<bool>() && pickedBox(client, "class", "pm-dialog", out);
    }
    // The shown widget inside the dialog whose text is exactly this (of
    // that class, when one is given).
    bool inDialog(const std::string& text, const Box& dialog, Box& out, const char* cls = nullptr) {
        for (int nth = 0; nth < 64; ++nth) {
            const nlohmann::json w = cls ? pickNth("class", cls, nth) : pickNth("text", text, nth);
            if (w.is_null()) return false;
            out = boxOf(w);
            const std::string t = w["text"].get<std::string>();
            if ((cls ? t.rfind(text, 0) == 0 : t == text) && w["visible"].get<bool>() && out.w > 0 &&
                inside(out, dialog))
                return true;
        }
        return false;
    }
    // The dialog's name field: its topmost field.
    nlohmann::json dialogNameField() {
        Box dialog;
        nlohmann::json top;
        if (!dialogBox(dialog)) return top;
        for (int nth = 0; nth < 16; ++nth) {
            const nlohmann::json w = pickNth("class", "pm-field", nth);
            if (w.is_null()) break;
            const Box b = boxOf(w);
            if (w["visible"].get<bool>() && b.w > 0 && inside(b, dialog) &&
                (top.is_null() || b.y < boxOf(top).y))
                top = w;
        }
        return top;
    }
    std::string dialogName() {
        const nlohmann::json f = dialogNameField();
        return f.is_null() ? std::string("(no name field)") : f["text"].get<std::string>();
    }
    Box dialogNameBox() {
        const nlohmann::json f = dialogNameField();
        return f.is_null() ? Box{} : boxOf(f);
    }
    bool nameFieldReads(const std::string& text) {
        return waitUntil(client, [&] {
            const nlohmann::json f = nameField();
            return !f.is_null() && f["text"].get<std::string>() == text;
        });
    }

    static constexpr const char* kPresets[] = {"Bright Lead.ostrelpreset", "Pad.ostrelpreset",
                                               "Keys One.ostrelpreset"};
};

// The Trash cannot be made (a plain file holds its place): Ctrl+A, Delete
// moves nothing and asks, with the preset DELETE reading SURE?; a second
// Delete deletes the presets for good. The bank's menu Delete Bank asks the
// same, and the bank DELETE's press then deletes the bank for good.
TEST_F(PlayerMeetsFive, ADeleteTheTrashCannotTakeAsksOnceMoreThenDeletesForGood) {
    ASSERT_TRUE(writeFile(trash, "not a folder"));
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Pad"));
    const Box list = boxOf(find("class", "pm-list"));
    const Box del = deleteOf("pm-presetbtn");
    ASSERT_GT(del.w, 0);
    const test::Picture before = screenshot(client);
    const double rows = markedShare(before, list);
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_a, XK_Control_L);
    typeKey(XK_Delete);
    expectStatusDrawn(
        "the trash cannot take 3 presets (no trash folder can be made): delete again within 5 s "
        "to delete them for good");
    EXPECT_EQ(textOfBox("pm-presetbtn", del), "SURE?");
    const test::Picture armed = screenshot(client);
    EXPECT_GT(differingShare(before, armed, del), 0.02) << "SURE? is not drawn";
    EXPECT_GT(markedShare(armed, list), rows / 2) << "the rows are not drawn";
    for (const char* f : kPresets) EXPECT_TRUE(fs::exists(folder + "/" + f)) << f;

    typeKey(XK_Delete);
    expectStatusDrawn("3 deleted");
    for (const char* f : kPresets) EXPECT_FALSE(fs::exists(folder + "/" + f)) << f;
    EXPECT_TRUE(rowsDrawn(list, rows / 2, false)) << "the deleted rows are still drawn";
    EXPECT_EQ(textOfBox("pm-presetbtn", del), "DELETE");

    // The bank by its menu, then by its DELETE.
    ASSERT_TRUE(clickBank("Pads", 1));
    ASSERT_TRUE(clickExact("Pads  1", 3));
    ASSERT_TRUE(clickExact("Delete Bank"));
    expectStatusDrawn("the trash cannot take Pads (no trash folder can be made): delete again within 5 s to "
                      "delete it for good");
    EXPECT_TRUE(fs::exists(folder + "/Pads/Warm.ostrelpreset"));
    const Box bankDel = deleteOf("pm-bankbtn");
    ASSERT_GT(bankDel.w, 0);
    EXPECT_EQ(textOfBox("pm-bankbtn", bankDel), "SURE?");
    click(bankDel);
    expectStatusDrawn("deleted Pads");
    EXPECT_FALSE(fs::exists(folder + "/Pads"));
    EXPECT_TRUE(waitUntil(client, [&] { return exact("Pads  1").is_null(); }));
}

// A user preset with tags, author, comment and rating selected, then
// hidden by a search: the pane draws an empty name and author and its tags
// unchecked and dimmed, and reads no comment and no stars; a press on its
// tag or favourite toggle and a name typed into it write nothing, and once
// the search is cleared the preset shows what it always had. Deleted by
// its key, it leaves the pane empty too.
TEST_F(PlayerMeetsFive, TheDetailsPaneDrawsNoPresetOnceItsSelectionGoes) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Bright Lead"));
    ASSERT_TRUE(nameFieldReads("Bright Lead"));
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("****").is_null() && !exact("Ann").is_null(); }));
    const Box pane = boxOf(find("class", "pm-details"));
    const Box name = boxOf(nameField());
    const Box author = boxOf(exact("Ann"));
    const nlohmann::json bass = detailsChip([](const std::string& t) { return t == "Bass"; });
    const nlohmann::json favourite = detailsChip([](const std::string& t) { return t == "ON"; });
    ASSERT_FALSE(bass.is_null());
    ASSERT_FALSE(favourite.is_null());
    const Box chip = boxOf(bass), toggle = boxOf(favourite);
    for (const Box& b : {name, author, chip, toggle})
        ASSERT_TRUE(inside(b, pane)) << show(b) << " " << show(pane);
    const test::Picture shown = screenshot(client);
    ASSERT_GT(markedShare(shown, innerOf(name)), 0.03) << "the name is not drawn";
    ASSERT_GT(markedShare(shown, innerOf(author)), 0.03) << "the author is not drawn";
    const std::string meta = readFile(folder + "/.library");

    ASSERT_TRUE(clickWhenThere("class", "pm-search"));
    ask(client, "TYPE zzz");
    ASSERT_TRUE(statusReads("0 presets")) << status();
    ASSERT_TRUE(nameFieldReads("")) << "the name field still shows the hidden preset";
    test::Picture hidden;
    EXPECT_TRUE(waitUntil(
        client,
        [&] {
            hidden = screenshot(client);
            return markedShare(hidden, innerOf(name)) < 0.005 && markedShare(hidden, innerOf(author)) < 0.005;
        },
        20000))
        << "the hidden preset's name or author is still drawn";
    EXPECT_GT(differingShare(shown, hidden, chip), 0.05) << "the tag is still drawn checked";
    EXPECT_GT(differingShare(shown, hidden, toggle), 0.05) << "the favourite toggle is drawn as it was";
    EXPECT_TRUE(exact("****").is_null()) << "the stars are still there";
    EXPECT_TRUE(exact("warm").is_null()) << "the comment is still there";
    EXPECT_FALSE(detailsChip([](const std::string& t) { return t == "Bass"; })["enabled"].get<bool>());

    // Presses on the pane and a name typed into it: nothing is written.
    click(chip);
    click(toggle);
    click(name);
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_x);
    typeKey(XK_Return);
    EXPECT_TRUE(nameFieldReads(""));
    EXPECT_EQ(status(), "0 presets");
    EXPECT_EQ(readFile(folder + "/.library"), meta);
    const test::Picture pressed = screenshot(client);
    EXPECT_LT(differingShare(hidden, pressed, chip), 0.01) << "the pressed tag is drawn changed";
    EXPECT_LT(markedShare(pressed, innerOf(name, 6)), 0.01) << "a typed name is drawn";

    // The search cleared: the preset is listed, unselected; selected again,
    // it shows what it had.
    ASSERT_TRUE(clickWhenThere("class", "pm-search"));
    typeKey(XK_Escape);
    ASSERT_TRUE(statusReads("User: 3 presets")) << status();
    EXPECT_TRUE(nameFieldReads(""));
    ASSERT_TRUE(clickExact("Bright Lead"));
    ASSERT_TRUE(nameFieldReads("Bright Lead"));
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("****").is_null(); })) << "the rating changed";
    EXPECT_EQ(detailsChip([](const std::string& t) { return t == "Bass"; })["value"].get<int>(), 1);
    EXPECT_TRUE(waitUntil(
        client, [&] { return differingShare(shown, screenshot(client), chip) < 0.01; }, 20000))
        << "the tag is drawn otherwise";

    // Deleted by its key: into the Trash, and the pane empty.
    typeKey(XK_Delete);
    ASSERT_TRUE(statusReads("1 moved to the trash")) << status();
    EXPECT_TRUE(nameFieldReads(""));
    EXPECT_TRUE(waitUntil(
        client, [&] { return markedShare(screenshot(client), innerOf(name)) < 0.005; }, 20000))
        << "the deleted preset's name is still drawn";
}

// The save dialog's bank tree: after a bank is chosen there with a click,
// the letters typed go on into the name field (the panel's keys play
// nothing), and Enter saves under the name typed into the bank chosen.
TEST_F(PlayerMeetsFive, LettersTypedAfterABankIsChosenInTheTreeReachTheName) {
    ASSERT_TRUE(clickExact("SAVE"));
    Box dialog;
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json f = dialogNameField();
        if (f.is_null()) return false;
        for (const nlohmann::json& state : f["state"])
            if (state == "focus" || state == "child-focused") return true;
        return false;
    })) << "the dialog did not open with its name field focused";
    ASSERT_TRUE(dialogBox(dialog));
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_i);
    typeKey(XK_n);
    ASSERT_TRUE(waitUntil(client, [&] { return dialogName() == "in"; })) << dialogName();
    ASSERT_TRUE(clickExact("CHOOSE..."));
    // The tree opens with an animation: its row is taken where it stopped.
    Box row, last{-1, -1, 0, 0};
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil(client, [&] {
        if (!dialogBox(dialog) || !inDialog("Pads  1", dialog, row)) return false;
        const auto now = std::chrono::steady_clock::now();
        if (row.x != last.x || row.y != last.y || row.w != last.w || row.h != last.h) {
            last = row;
            since = now;
            return false;
        }
        return now - since >= std::chrono::milliseconds(200);
    })) << "no Pads row at rest in the dialog's tree";
    click(row);
    ASSERT_TRUE(waitUntil(client, [&] {
        Box where;
        return inDialog("Pads", dialog, where, "pm-where");
    })) << "Pads was not chosen";
    Box keys;
    ASSERT_TRUE(pickedBox(client, "type", "OstKeys", keys));
    const Box beside{dialog.x + dialog.w + 4, keys.y, keys.x + keys.w - (dialog.x + dialog.w + 4), keys.h};
    ASSERT_GT(beside.w, 0) << show(keys) << " " << show(dialog);
    const test::Picture before = screenshot(client);
    typeKey(XK_space);
    typeKey(XK_l);
    typeKey(XK_e);
    typeKey(XK_a);
    typeKey(XK_d);
    EXPECT_TRUE(waitUntil(client, [&] { return dialogName() == "in lead"; })) << dialogName();
    const test::Picture typed = screenshot(client);
    EXPECT_LT(differingShare(before, typed, beside), 0.001) << "the letters played the panel's keys";
    EXPECT_GT(differingShare(before, typed, dialogNameBox()), 0.01) << "the name field does not draw them";
    typeKey(XK_Return);
    EXPECT_TRUE(waitUntil(client, [&] { return fs::exists(folder + "/Pads/in lead.ostrelpreset"); }))
        << "not saved under the name typed in Pads";
}

// The keyboard went elsewhere while "a" was held and came back after its
// release: the focus given to another program's window under the pointer
// (a window manager whose focus follows the mouse), and the focus given
// back to the pointer's root as the pointer leaves (so that it returns
// through the pointer alone). Either way the panel's key is dark again
// once the pointer is back.
TEST(PlayerMeetsFiveKeys, ATypedNoteEndsWithItsKeyWhereverTheKeyboardWent) {
    TypedKeysProgram program;
    ASSERT_NO_FATAL_FAILURE(program.start());
    auto& [dir, config, client, pointer, pixels, ox, oy, keys, root] = program;
    const int belowY = oy + root.h + 8;
    ASSERT_LT(belowY + 60, pointer.screenHeight()) << "no room below the window";
    const Window other = pixels.otherWindow(ox + keys.x, belowY, 200, 60);
    ASSERT_NE(other, 0u);
    const int insideX = ox + keys.x + keys.w / 2, insideY = oy + keys.y - 200;
    const std::vector<uint32_t> idle = program.idleKeys();
    ASSERT_EQ(idle.size(), size_t(keys.w) * size_t(keys.h));

    struct Way {
        const char* name;
        bool toOther; // the focus follows to the other window, else to the pointer's root
    };
    for (const Way way :
         {Way{"to the window under the pointer", true}, Way{"to the pointer's root", false}}) {
        SCOPED_TRACE(way.name);
        pixels.focusOn();
        std::vector<uint32_t> seen;
        pixels.key(XK_a, true);
        secondsUntil(
            pixels, keys, [&](const std::vector<uint32_t>& p) { return p != idle; }, 10.0, seen);
        ASSERT_NE(seen, idle) << "the typed key never lit";
        // Out over the other window, the focus gone, released there.
        pointer.moveTo(ox + keys.x + 100, belowY + 30);
        if (way.toOther)
            pixels.focusOn(other);
        else
            pixels.focusFollowsPointer();
        pixels.key(XK_a, false);
        pointer.moveTo(insideX, insideY);
        if (way.toOther) pixels.focusOn();
        secondsUntil(
            pixels, keys, [&](const std::vector<uint32_t>& p) { return p == idle; }, 10.0, seen);
        EXPECT_EQ(seen, idle) << "the note outlived its key";
    }
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
