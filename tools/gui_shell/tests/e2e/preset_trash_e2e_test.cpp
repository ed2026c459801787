// The standalone KMOstrel's preset manager as a player meets it under Xvfb,
// with the real pointer (XTest motion in small steps) and the real keyboard:
// deletes by key (Ctrl+A, Delete), by the list's menu and by the DELETE
// button go to the desktop's Trash, and a preset restored from there is
// listed again with its metadata; the details pane follows the selection
// away and scrolls to the fields a short pane has no room for; a paste, a
// drop on a read-only bank, a name too long and a bank named after the
// tree's own rows say what happened.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

class PresetTrash : public ::testing::Test {
protected:
    void SetUp() override {
        folder = config.path + "/KM-Ostrel/presets";
        trash = home.path + "/data/Trash";
        // A saved state that sets nothing: tag, version 1, state version 1,
        // no parameters, no processor section.
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        for (const char* name : {"Bright Lead", "Pad", "Keys One", "Pads/Warm"})
            ASSERT_TRUE(writeFile(folder + "/" + name + ".ostrelpreset", state));
        ASSERT_TRUE(writeFile(folder + "/.library", std::string(kLeadSection)));
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                                  {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                   "XDG_DATA_HOME=" + home.path + "/data", "HOME=" + home.path,
                                   "QV2_GUI_DRIVER_REAL_FRAMES=1"},
                                  30000));
        ask(client, "FPS off");
        ask(client, "CURSOR hide");
        ASSERT_TRUE(pointer.waitForWindow("KM-Ostrel", ox, oy));
        ask(client, "WAIT 10");
    }
    void TearDown() override {
        if (client.pid() > 0) EXPECT_EQ(client.quit(30000), 0);
    }
    void click(const Box& b, unsigned button = 1) {
        pointer.moveTo(ox + b.x + b.w / 2, oy + b.y + b.h / 2);
        ask(client, "WAIT 2");
        pointer.press(button, true);
        ask(client, "WAIT 2");
        pointer.press(button, false);
        ask(client, "WAIT 2");
    }
    bool clickPicked(const std::string& by, const std::string& val, int nth = 0, unsigned button = 1) {
        Box b;
        if (!waitUntil(
                client, [&] { return pickedBox(client, by, val, b, nth); }, 10000))
            return false;
        click(b, button);
        return true;
    }
    // A key of the real keyboard, with a modifier key held when given.
    void typeKey(KeySym sym, KeySym modifier = NoSymbol) {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        if (modifier != NoSymbol) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
        XSync(d, False);
        ask(client, "WAIT 2");
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
        if (modifier != NoSymbol) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
        ask(client, "WAIT 2");
    }
    nlohmann::json pick(const std::string& by, const std::string& val, int nth = 0) {
        const std::string reply =
            ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth));
        return reply.rfind("OK {", 0) == 0 ? jsonOf(reply) : nlohmann::json();
    }
    std::string status() {
        const nlohmann::json s = pick("class", "pm-status");
        return s.is_null() ? std::string() : s["text"].get<std::string>();
    }
    bool statusReads(const std::string& text) {
        return waitUntil(client, [&] { return status() == text; });
    }
    void openManager() {
        ASSERT_TRUE(clickPicked("class", "qva-library"));
        ASSERT_TRUE(waitUntil(client, [&] {
            const nlohmann::json d = pick("class", "pm-root");
            return !d.is_null() && d["visible"].get<bool>() && !pick("text", "EXPORT").is_null();
        }));
        ask(client, "WAIT 10");
    }
    void showUser() {
        ASSERT_TRUE(clickPicked("text", "User  3") || clickPicked("text", "User"));
        ASSERT_TRUE(waitUntil(client, [&] { return status().rfind("User: ", 0) == 0; })) << status();
    }
    // The preset buttons' DELETE.
    Box presetDelete() {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b = pick("class", "pm-presetbtn", nth);
            if (b.is_null()) break;
            if (b["text"].get<std::string>() == "DELETE" || b["text"].get<std::string>() == "SURE?")
                return boxOf(b);
        }
        return {};
    }
    // What a file manager's Restore does.
    void restore(const std::string& file) {
        fs::rename(trash + "/files/" + file, folder + "/" + file);
        fs::remove(trash + "/info/" + file + ".trashinfo");
    }

    static constexpr const char* kLeadSection = "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\n"
                                                "comment=warm\nrating=4\n";
    TempFolder dir, config, home;
    GUIClient client;
    Pointer pointer;
    int ox = 0, oy = 0;
    std::string folder, trash;
};

// Ctrl+A, Delete; the list's right-click Delete; DELETE twice: each moves
// the presets to the Trash (file and record as a file manager writes
// them), the list shows them gone, and a preset restored from the Trash
// is listed again with its tags, rating and comment.
TEST_F(PresetTrash, DeletesGoToTheTrashAndComeBackWithTheirMetadata) {
    openManager();
    showUser();
    ASSERT_TRUE(clickPicked("text", "Pad"));
    const Box list = boxOf(pick("class", "pm-list"));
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
    ASSERT_TRUE(waitUntil(client, [&] { return pick("text", "Bright Lead").is_null(); }));
    ask(client, "WAIT 5");
    EXPECT_LT(markedShare(screenshot(client), list), rowsBefore / 2) << "the rows are still drawn";

    // Back from the Trash: the folder watcher lists them again.
    for (const char* f : {"Bright Lead.ostrelpreset", "Pad.ostrelpreset", "Keys One.ostrelpreset"})
        restore(f);
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Bright Lead").is_null(); }));
    ASSERT_TRUE(clickPicked("text", "Bright Lead"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "****").is_null(); })) << "no rating of four";
    const nlohmann::json comment = pick("text", "warm");
    EXPECT_FALSE(comment.is_null()) << "no comment";
    const test::Picture details = screenshot(client);
    const Box stars = boxOf(pick("text", "****"));
    EXPECT_GT(markedShare(details, stars), 0.03) << "the stars are not drawn";

    // The list's menu.
    ASSERT_TRUE(clickPicked("text", "Bright Lead", 0, 3));
    ASSERT_TRUE(clickPicked("text", "Delete"));
    ASSERT_TRUE(statusReads("1 moved to the trash")) << status();
    EXPECT_TRUE(fs::exists(trash + "/files/Bright Lead.ostrelpreset"));
    restore("Bright Lead.ostrelpreset");
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Bright Lead").is_null(); }));

    // The DELETE button: the first press asks, the second moves.
    ASSERT_TRUE(clickPicked("text", "Bright Lead"));
    Box del = presetDelete();
    ASSERT_GT(del.w, 0);
    click(del);
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "SURE?").is_null(); }));
    const test::Picture armed = screenshot(client);
    EXPECT_TRUE(fs::exists(folder + "/Bright Lead.ostrelpreset"));
    click(del);
    ASSERT_TRUE(statusReads("1 moved to the trash")) << status();
    EXPECT_GT(differingShare(armed, screenshot(client), del), 0.02) << "SURE? is still drawn";
    restore("Bright Lead.ostrelpreset");
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Bright Lead").is_null(); }));
    EXPECT_NE(readFile(folder + "/.library").find("rating=4"), std::string::npos);
}

// A bank by its DELETE: into the Trash, and back with its preset.
TEST_F(PresetTrash, ABankGoesToTheTrashAndComesBack) {
    openManager();
    ASSERT_TRUE(clickPicked("text", "Pads  1") || clickPicked("text", "Pads"));
    ASSERT_TRUE(waitUntil(client, [&] { return status().rfind("Pads: ", 0) == 0; })) << status();
    Box del;
    for (int nth = 0; nth < 8 && del.w == 0; ++nth) {
        const nlohmann::json b = pick("class", "pm-bankbtn", nth);
        if (b.is_null()) break;
        if (b["text"].get<std::string>() == "DELETE") del = boxOf(b);
    }
    ASSERT_GT(del.w, 0);
    click(del);
    click(del);
    ASSERT_TRUE(statusReads("Pads moved to the trash")) << status();
    EXPECT_TRUE(fs::exists(trash + "/files/Pads/Warm.ostrelpreset"));
    restore("Pads");
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Pads  1").is_null(); }));
}

// The selected preset hidden by a search: the details show the scope,
// empty and disabled. At the default window the details scroll to the
// Rating field, and a click there rates the preset.
TEST_F(PresetTrash, TheDetailsFollowTheSelectionAndScrollToEveryField) {
    openManager();
    showUser();
    ASSERT_TRUE(clickPicked("text", "Keys One"));
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json f = pick("class", "pm-field");
        return !f.is_null() && f["text"].get<std::string>() == "Keys One";
    }));
    // The details' rating button: the chip reading "-".
    Box rating;
    ASSERT_TRUE(pickedBox(client, "text", "-", rating) || true);
    const Box pane = boxOf(pick("class", "pm-details"));
    nlohmann::json chip = pick("text", "-");
    ASSERT_FALSE(chip.is_null());
    rating = boxOf(chip);
    if (rating.y + rating.h > pane.y + pane.h) {
        // Below the pane: the wheel over the pane brings it in.
        pointer.moveTo(ox + pane.x + pane.w / 2, oy + pane.y + pane.h / 2);
        for (int turn = 0; turn < 10 && rating.y + rating.h > pane.y + pane.h; ++turn) {
            pointer.click(5);
            ask(client, "WAIT 5");
            rating = boxOf(pick("text", "-"));
        }
    }
    ASSERT_TRUE(inside(rating, pane)) << show(rating) << " in " << show(pane);
    click(rating);
    ASSERT_TRUE(waitUntil(client, [&] { return status() == "Rating set on 1"; })) << status();
    EXPECT_NE(readFile(folder + "/.library").find("[Keys One.ostrelpreset]\nrating=1\n"), std::string::npos)
        << readFile(folder + "/.library");

    // A search that hides it.
    ASSERT_TRUE(clickPicked("class", "pm-search"));
    ask(client, "TYPE zzz");
    ASSERT_TRUE(statusReads("0 presets")) << status();
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json f = pick("class", "pm-field");
        return !f.is_null() && f["text"].get<std::string>().empty();
    })) << "the name field still shows the hidden preset";
    const nlohmann::json tag = pick("text", "Bass", 1); // the details' tag button (the chip is first)
    ASSERT_FALSE(tag.is_null());
    EXPECT_FALSE(tag["enabled"].get<bool>()) << "the details' tag buttons still take presses";
}

// PASTE with Factory selected says the copy went to User; a preset dropped
// on Factory says why nothing happened; a name over 200 bytes in the save
// dialog is refused with its length; a bank named "All Presets" is
// refused with the reason.
TEST_F(PresetTrash, RedirectsAndRefusalsSayWhy) {
    openManager();
    showUser();
    ASSERT_TRUE(clickPicked("text", "Pad"));
    ASSERT_TRUE(clickPicked("text", "COPY"));
    ASSERT_TRUE(clickPicked("text", "Factory  16") || clickPicked("text", "Factory"));
    ASSERT_TRUE(clickPicked("text", "PASTE"));
    ASSERT_TRUE(statusReads("1 pasted into User (Factory is read-only)")) << status();

    // A drag from the list onto Factory with the real pointer.
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Keys One").is_null(); }));
    const Box from = boxOf(pick("text", "Keys One"));
    nlohmann::json factory = pick("text", "Factory  16");
    if (factory.is_null()) factory = pick("text", "Factory");
    ASSERT_FALSE(factory.is_null());
    const Box to = boxOf(factory);
    pointer.moveTo(ox + from.x + from.w / 2, oy + from.y + from.h / 2);
    ask(client, "WAIT 2");
    pointer.press(1, true);
    ask(client, "WAIT 2");
    pointer.moveTo(ox + from.x + from.w / 2 + 20, oy + from.y + from.h / 2 + 10);
    ask(client, "WAIT 2");
    pointer.moveTo(ox + to.x + to.w / 2, oy + to.y + to.h / 2);
    ask(client, "WAIT 5");
    pointer.press(1, false);
    ask(client, "WAIT 5");
    EXPECT_TRUE(statusReads("Factory is read-only: nothing can be dropped into it")) << status();
    EXPECT_TRUE(fs::exists(folder + "/Keys One.ostrelpreset"));

    // A bank renamed after the tree's own row.
    ASSERT_TRUE(clickPicked("text", "Pads  1") || clickPicked("text", "Pads"));
    ASSERT_TRUE(clickPicked("text", "RENAME"));
    ask(client, "WAIT 5");
    ask(client, "KEY_PRESS ctrl+a");
    ask(client, "TYPE All Presets");
    ask(client, "KEY_PRESS enter");
    ASSERT_TRUE(statusReads("not renamed: the bank tree keeps the name All Presets for a row of its own"))
        << status();
    EXPECT_TRUE(fs::is_directory(folder + "/Pads"));

    // The save dialog: 280 letters typed, SAVE.
    ASSERT_TRUE(clickPicked("class", "pm-root") || true);
    typeKey(XK_Escape);
    ASSERT_TRUE(clickPicked("text", "SAVE"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("class", "pm-save").is_null(); })) << "no dialog";
    ask(client, "WAIT 5");
    ask(client, "TYPE " + std::string(280, 'n'));
    ask(client, "WAIT 2");
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    bool said = waitUntil(client, [&] {
        for (int nth = 0; nth < 4; ++nth) {
            const nlohmann::json s = pick("class", "pm-status", nth);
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
