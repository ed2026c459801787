// The standalone KMOstrel's preset manager as a player meets it under Xvfb,
// with the real pointer (XTest motion in small steps) and the real keyboard:
// deletes by key (Ctrl+A, Delete), by the list's menu and by the DELETE
// button go to the desktop's Trash, and a preset restored from there is
// listed again with its metadata; the details pane follows the selection
// away and scrolls to the fields a short pane has no room for; a paste, a
// drop on a read-only bank, a name too long and a bank named after the
// tree's own rows say what happened.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

class PresetTrash : public ManagedPresets {};

// Ctrl+A, Delete; the list's right-click Delete; DELETE twice: each moves
// the presets to the Trash (file and record as a file manager writes
// them), the list shows them gone, and a preset restored from the Trash
// is listed again with its tags, rating and comment.
TEST_F(PresetTrash, DeletesGoToTheTrashAndComeBackWithTheirMetadata) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Pad"));
    const Box list = boxOf(find("class", "pm-list"));
    const double rowsBefore = markedShare(screenshot(client), list);
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_a, XK_Control_L);
    typeKey(XK_Delete);
    ASSERT_TRUE(statusReads("3 moved to the trash")) << status();
    for (const char* f : {"Bright Lead.ostrelpreset", "Pad.ostrelpreset", "Keys One.ostrelpreset"}) {
        EXPECT_TRUE(fs::exists(trash + "/files/" + std::string(f))) << f;
        const std::string info = readFile(trash + "/info/" + std::string(f) + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + folder + "/", 0), 0u) << info;
    }
    ASSERT_TRUE(waitUntil(client, [&] { return exact("Bright Lead").is_null(); }));
    ask(client, "WAIT 5");
    EXPECT_LT(markedShare(screenshot(client), list), rowsBefore / 2) << "the rows are still drawn";

    // Back from the Trash: the folder watcher lists them again.
    for (const char* f : {"Bright Lead.ostrelpreset", "Pad.ostrelpreset", "Keys One.ostrelpreset"})
        restore(f);
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Bright Lead").is_null(); }));
    ASSERT_TRUE(clickExact("Bright Lead"));
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("****").is_null(); })) << "no rating of four";
    const nlohmann::json comment = exact("warm");
    EXPECT_FALSE(comment.is_null()) << "no comment";
    // Its tags are checked in the details, and drawn so.
    const nlohmann::json bass = detailsChip([](const std::string& t) { return t == "Bass"; });
    ASSERT_FALSE(bass.is_null());
    EXPECT_EQ(bass["value"].get<int>(), 1);
    const Box chip = boxOf(bass);
    const uint32_t ground = screenshot(client).at(chip.x + 4, chip.y + chip.h / 2) & 0xFFFFFF;
    EXPECT_LE(std::abs(int(ground >> 16) - 0x3a) + std::abs(int((ground >> 8) & 0xFF) - 0x39) +
                  std::abs(int(ground & 0xFF) - 0x34),
              24)
        << "the Bass tag is not drawn checked: " << std::hex << ground;

    // The list's menu.
    ASSERT_TRUE(clickExact("Bright Lead", 3));
    ASSERT_TRUE(clickExact("Delete"));
    ASSERT_TRUE(statusReads("1 moved to the trash")) << status();
    EXPECT_TRUE(fs::exists(trash + "/files/Bright Lead.ostrelpreset"));
    restore("Bright Lead.ostrelpreset");
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Bright Lead").is_null(); }));

    // The DELETE button: the first press asks, the second moves.
    ASSERT_TRUE(clickExact("Bright Lead"));
    Box del = presetDelete();
    ASSERT_GT(del.w, 0);
    click(del);
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("SURE?").is_null(); }));
    const test::Picture armed = screenshot(client);
    EXPECT_TRUE(fs::exists(folder + "/Bright Lead.ostrelpreset"));
    click(del);
    ASSERT_TRUE(statusReads("1 moved to the trash")) << status();
    EXPECT_GT(differingShare(armed, screenshot(client), del), 0.02) << "SURE? is still drawn";
    restore("Bright Lead.ostrelpreset");
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Bright Lead").is_null(); }));
    EXPECT_NE(readFile(folder + "/.library").find("rating=4"), std::string::npos);
}

// The strip's DELETE when the Trash cannot take the loaded preset (no
// Trash folder can be made): the press that finds it so deletes nothing
// and the well says why and that one more press deletes it for good; that
// press deletes it, and the well says it did. Both texts are drawn.
TEST_F(PresetTrash, TheStripSaysWhenTheTrashCannotTakeThePreset) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Pad"));
    ASSERT_TRUE(clickWhenThere("class", "qva-library")); // the drawer closes
    ASSERT_TRUE(waitUntil(client, [&] { return find("class", "pm-root")["visible"] == false; }));
    // No Trash folder can be made: the data folder is a file.
    fs::remove_all(home.path + "/data");
    ASSERT_TRUE(writeFile(home.path + "/data", "x"));
    const Box del = stripWord(client, "DELETE");
    ASSERT_GT(del.w, 0);
    Box notice;
    ASSERT_TRUE(pickedBox(client, "class", "strip-notice", notice));
    const test::Picture before = screenshot(client);
    EXPECT_EQ(inkColumns(before, notice).first, -1) << "the notice draws before there is one";
    click(del);
    ASSERT_TRUE(waitUntil(client, [&] { return stripWord(client, "SURE?").w > 0; }));
    click(del);
    const std::string said =
        "not to the trash (no trash folder can be made): DELETE again deletes Pad for good";
    ASSERT_TRUE(stripNoticeReads(client, said));
    EXPECT_TRUE(fs::exists(folder + "/Pad.ostrelpreset"));
    ask(client, "WAIT 5");
    const test::Picture refused = screenshot(client);
    // Drawn whole: its ink spans some 0.6 of the 26-unit font a letter.
    const auto [first, last] = inkColumns(refused, notice);
    EXPECT_GT(last - first, int(said.size() * notice.h * 0.3)) << "the refusal is not drawn whole";
    EXPECT_LT(last, notice.x + notice.w - 2) << "the refusal runs past its label";
    EXPECT_GT(stripWord(client, "SURE?").w, 0) << "DELETE is not armed for the final press";

    click(del);
    ASSERT_TRUE(waitUntil(client, [&] { return !fs::exists(folder + "/Pad.ostrelpreset"); }));
    ASSERT_TRUE(stripNoticeReads(client, "Pad deleted for good"));
    ask(client, "WAIT 5");
    const test::Picture deleted = screenshot(client);
    const auto [firstAfter, lastAfter] = inkColumns(deleted, notice);
    EXPECT_GT(lastAfter - firstAfter, int(20 * notice.h * 0.3)) << "\"deleted for good\" is not drawn";
    EXPECT_LT(lastAfter - firstAfter, last - first) << "the refusal is still drawn";
}

// The preset folder moved away by a file manager while the manager is
// open: its presets leave the list and the status says the folder went;
// moved back, they are listed again and the status says so.
TEST_F(PresetTrash, TheManagerFollowsThePresetFolderMovedAwayAndBack) {
    openManager();
    showUser();
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Keys One").is_null(); }));
    const std::string away = folder + ".moved";
    fs::rename(folder, away);
    expectStatusDrawn("the preset folder " + folder +
                      " is gone (moved or removed): its presets are listed again when it is back");
    ASSERT_TRUE(waitUntil(client, [&] { return exact("Keys One").is_null(); }))
        << "the moved presets are listed";
    fs::rename(away, folder);
    expectStatusDrawn("the preset folder " + folder + " is back");
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Keys One").is_null(); }))
        << "the presets are not back";
}

// A bank by its DELETE: into the Trash, and back with its preset.
TEST_F(PresetTrash, ABankGoesToTheTrashAndComesBack) {
    openManager();
    ASSERT_TRUE(clickBank("Pads", 1));
    ASSERT_TRUE(waitUntil(client, [&] { return status().rfind("Pads: ", 0) == 0; })) << status();
    Box del;
    for (int nth = 0; nth < 8 && del.w == 0; ++nth) {
        const nlohmann::json b = pickNth("class", "pm-bankbtn", nth);
        if (b.is_null()) break;
        if (b["text"].get<std::string>() == "DELETE") del = boxOf(b);
    }
    ASSERT_GT(del.w, 0);
    click(del);
    click(del);
    ASSERT_TRUE(statusReads("Pads moved to the trash")) << status();
    EXPECT_TRUE(fs::exists(trash + "/files/Pads/Warm.ostrelpreset"));
    restore("Pads");
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Pads  1").is_null(); }));
}

// The selected preset hidden by a search: the details show the scope,
// empty and disabled. At the default window the details scroll to the
// Rating field, and a click there rates the preset.
TEST_F(PresetTrash, TheDetailsFollowTheSelectionAndScrollToEveryField) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Keys One"));
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json f = find("class", "pm-field");
        return !f.is_null() && f["text"].get<std::string>() == "Keys One";
    }));
    // The details' rating button: the chip reading "-".
    const auto isRating = [](const std::string& t) { return t == "-"; };
    const Box pane = boxOf(find("class", "pm-details"));
    nlohmann::json chip = detailsChip(isRating);
    ASSERT_FALSE(chip.is_null());
    Box rating = boxOf(chip);
    if (rating.y + rating.h > pane.y + pane.h) {
        // Below the pane: the wheel over the pane brings it in.
        pointer.moveTo(ox + pane.x + pane.w / 2, oy + pane.y + pane.h / 2);
        for (int turn = 0; turn < 10 && rating.y + rating.h > pane.y + pane.h; ++turn) {
            pointer.click(5);
            // The scroll glides: the button is taken where it stopped.
            Box last{-1, -1, 0, 0};
            ASSERT_TRUE(waitUntil(
                client,
                [&] {
                    const nlohmann::json c = detailsChip(isRating);
                    if (c.is_null()) return false;
                    const Box now = boxOf(c);
                    const bool still = now.y == last.y;
                    last = now;
                    return still;
                },
                10000));
            rating = last;
        }
    }
    const test::Picture scrolled = screenshot(client);
    EXPECT_GT(markedShare(scrolled, rating), 0.03) << "the Rating button is not drawn where it is";
    ASSERT_TRUE(inside(rating, pane)) << show(rating) << " in " << show(pane);
    click(rating);
    ASSERT_TRUE(waitUntil(client, [&] { return status() == "Rating set on 1"; })) << status();
    EXPECT_NE(readFile(folder + "/.library").find("[Keys One.ostrelpreset]\nrating=1\n"), std::string::npos)
        << readFile(folder + "/.library");

    // A search that hides it.
    ASSERT_TRUE(clickWhenThere("class", "pm-search"));
    ask(client, "TYPE zzz");
    ASSERT_TRUE(statusReads("0 presets")) << status();
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json f = find("class", "pm-field");
        return !f.is_null() && f["text"].get<std::string>().empty();
    })) << "the name field still shows the hidden preset";
    const nlohmann::json tag = detailsChip([](const std::string& t) { return t == "Bass"; });
    ASSERT_FALSE(tag.is_null());
    EXPECT_FALSE(tag["enabled"].get<bool>()) << "the details' tag buttons still take presses";
}

// PASTE with Factory selected says the copy went to User; a preset dropped
// on Factory says why nothing happened; a bank named "All Presets" or
// "favourites" is refused with the reason, each message drawn whole in the
// status line; a name over 200 bytes in the save dialog is refused with
// its length.
TEST_F(PresetTrash, RedirectsAndRefusalsSayWhy) {
    openManager();
    ASSERT_TRUE(clickBank("Pads", 1));
    ASSERT_TRUE(clickExact("Warm"));
    ASSERT_TRUE(clickExact("COPY"));
    ASSERT_TRUE(clickBank("Factory", 16));
    ASSERT_TRUE(clickExact("PASTE"));
    expectStatusDrawn("1 pasted into User (Factory is read-only)");

    // A drag from the list onto Factory with the real pointer.
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Keys One").is_null(); }));
    const Box from = boxOf(exact("Keys One"));
    const nlohmann::json factory = exact("Factory  16");
    ASSERT_FALSE(factory.is_null());
    const Box to = boxOf(factory);
    drag(from, to);
    expectStatusDrawn("Factory is read-only: nothing can be dropped into it");
    EXPECT_TRUE(fs::exists(folder + "/Keys One.ostrelpreset"));

    // A bank renamed after the tree's own rows, in their letters or others.
    for (const std::string name : {"All Presets", "favourites"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(clickBank("Pads", 1));
        ASSERT_TRUE(clickExact("RENAME"));
        ASSERT_TRUE(waitUntil(client, [&] {
            const nlohmann::json e = find("class", "inline-editor");
            return !e.is_null() && e["visible"].get<bool>();
        })) << "no rename field";
        ask(client, "KEY_PRESS ctrl+a");
        ask(client, "TYPE " + name);
        ask(client, "KEY_PRESS enter");
        expectStatusDrawn("not renamed: the bank tree keeps the name " + name + " for a row of its own");
        EXPECT_TRUE(fs::is_directory(folder + "/Pads"));
        EXPECT_FALSE(fs::exists(folder + "/" + name));
    }

    // The save dialog: 280 letters typed, SAVE.
    typeKey(XK_Escape);
    ASSERT_TRUE(clickExact("SAVE"));
    ASSERT_TRUE(waitUntil(client, [&] { return !find("class", "pm-save").is_null(); })) << "no dialog";
    ask(client, "WAIT 5");
    ask(client, "TYPE " + std::string(280, 'n'));
    ask(client, "WAIT 2");
    ASSERT_TRUE(clickWhenThere("class", "pm-save"));
    bool said = waitUntil(client, [&] {
        for (int nth = 0; nth < 4; ++nth) {
            const nlohmann::json s = pickNth("class", "pm-status", nth);
            if (s.is_null()) return false;
            if (s["text"].get<std::string>() == "not saved: the name is too long (280 bytes, at most 200)")
                return true;
        }
        return false;
    });
    EXPECT_TRUE(said);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_LT(e.path().filename().string().size(), 200u) << "saved cut short: " << e.path();
}

} // namespace
} // namespace qv
#endif
