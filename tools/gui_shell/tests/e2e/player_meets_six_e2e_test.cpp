// The standalone KMOstrel as a new player meets it at 96 and 144 DPI, on a
// screen of its own wide enough for the default window, with the real
// pointer (XTest motion in small steps) and the real keyboard, each case
// checked in the pixels the screen shows: a typed note ends with the
// window's focus whichever way it goes; a confirmation that lapses turns
// its button back, a press while it is armed acts, and the status says
// what the next press does; the details pane shows every field of the
// selected preset with whole captions at the default size; the save dialog
// shows every row or a scroll bar, after a resize too, and its status whole;
// the manager's lists follow a desktop scale change and the loaded mark
// every load.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"
#include "tools/gui_shell/tests/e2e/save_dialog_probe.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class PlayerMeetsSix : public DesktopScaleE2E, public ::testing::WithParamInterface<int> {
protected:
    double scale() const { return shownDpi / 96.0; }
    // The pixels the screen shows of a box of the program's window.
    std::vector<uint32_t> shownPixels(const Box& b) {
        Shown s;
        std::vector<uint32_t> out;
        if (!readWindow(display_, pointer->window("KM-Ostrel"), s)) return out;
        for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, s.height); ++y)
            for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, s.width); ++x) out.push_back(s.at(x, y));
        return out;
    }
    // Polls the box's pixels until they pass the check, for at most 10 s.
    template <class Check> bool shownUntil(const Box& b, Check ok, std::vector<uint32_t>& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            seen = shownPixels(b);
            if (ok(seen)) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void focusOn(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    // A window of another program on the screen, mapped.
    Window otherWindow(int x, int y, int w, int h) {
        const Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(w),
                                                 unsigned(h), 0, 0, WhitePixel(display_, 0));
        XSelectInput(display_, other, StructureNotifyMask);
        XMapWindow(display_, other);
        for (XEvent ev;;) {
            XWindowEvent(display_, other, StructureNotifyMask, &ev);
            if (ev.type == MapNotify) return other;
        }
    }
};

// "a" held lights middle C; the keyboard's focus goes to another program's
// window while the pointer stays over the panel (the focus given to it as a
// click there or a window manager gives it, from the focus following the
// pointer or from the window itself), and "a" is released there: the key
// goes dark at once, with neither the focus nor the pointer coming back.
TEST_P(PlayerMeetsSix, ATypedNoteEndsWhenTheFocusGoesElsewhere) {
    ASSERT_TRUE(start(GetParam())) << mainViewport(*client).dump();
    GUIClient& c = *client;
    Box keys, root;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "type", "OstKeys", keys); }));
    ASSERT_TRUE(pickedBox(c, "type", "OstRoot", root));
    const Window other = otherWindow(originX, originY + root.h + 20, 300, 80);
    ASSERT_NE(other, 0u);
    pointer->moveTo(originX + keys.x + keys.w / 2, originY + keys.y - int(std::lround(120 * scale())));
    ask(c, "WAIT 10");
    waitForTheDrawingToStop(c, 20000);
    const std::vector<uint32_t> idle = shownPixels(keys);
    ASSERT_EQ(idle.size(), size_t(keys.w) * size_t(keys.h));
    const Window ours = pointer->window("KM-Ostrel");
    struct Way {
        const char* name;
        bool pointerRoot;
    };
    for (const Way way : {Way{"from the focus following the pointer", true}, Way{"from the window", false}}) {
        SCOPED_TRACE(way.name);
        focusOn(way.pointerRoot ? Window(PointerRoot) : ours);
        ask(c, "WAIT 3");
        std::vector<uint32_t> seen;
        pointer->key(XK_a, true);
        ASSERT_TRUE(shownUntil(
            keys, [&](const std::vector<uint32_t>& p) { return p != idle; }, seen))
            << "the typed key never lit";
        focusOn(other);
        pointer->key(XK_a, false);
        EXPECT_TRUE(shownUntil(
            keys, [&](const std::vector<uint32_t>& p) { return p == idle; }, seen))
            << "the note outlived the focus";
    }
    XDestroyWindow(display_, other);
    XSync(display_, False);
}

namespace fs = std::filesystem;

constexpr const char* kLeadSection =
    "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\ncomment=warm\nrating=4\n";

// The program on a preset folder of three user presets, the preset
// manager's widgets picked by their texts and classes.
class PlayerMeetsSixPresets : public PlayerMeetsSix {
protected:
    void startWithPresets() {
        const auto presets = [this](const std::string& configFolder) {
            folder = configFolder + "/KM-Ostrel/presets";
            const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
            for (const char* name : {"Bright Lead", "pad", "Keys One", "Pads/Warm"})
                if (!writeFile(folder + "/" + name + ".ostrelpreset", state)) return false;
            return writeFile(folder + "/.library", std::string(kLeadSection));
        };
        ASSERT_TRUE(start(GetParam(), presets)) << mainViewport(*client).dump();
        trash = home->path + "/data/Trash";
    }
    nlohmann::json exact(const std::string& text) { return shownWithText(*client, text); }
    bool clickExact(const std::string& text) {
        nlohmann::json w;
        if (!waitUntil(
                *client, [&] { return !(w = exact(text)).is_null(); }, 10000))
            return false;
        click(boxOf(w));
        return true;
    }
    void openManager() {
        Box library;
        ASSERT_TRUE(waitUntil(*client, [&] { return pickedBox(*client, "class", "qva-library", library); }));
        click(library);
        ASSERT_TRUE(waitUntil(*client, [&] {
            const nlohmann::json d = pickNth(*client, "class", "pm-root");
            return !d.is_null() && d["visible"].get<bool>() && !exact("EXPORT").is_null();
        })) << "the preset manager did not open";
        ask(*client, "WAIT 10");
    }
    std::string status() { return managerStatus(*client); }
    bool statusReads(const std::string& text) {
        return waitUntil(*client, [&] { return status() == text; });
    }
    // The button of that class reading one of the texts; its box.
    Box buttonOf(const char* cls, std::initializer_list<const char*> texts) {
        for (int nth = 0; nth < 16; ++nth) {
            const nlohmann::json b = pickNth(*client, "class", cls, nth);
            if (b.is_null()) break;
            for (const char* t : texts)
                if (b["text"].get<std::string>() == t && b["visible"].get<bool>()) return boxOf(b);
        }
        return {};
    }
    std::string textAt(const char* cls, const Box& at) {
        for (int nth = 0; nth < 16; ++nth) {
            const nlohmann::json b = pickNth(*client, "class", cls, nth);
            if (b.is_null()) break;
            const Box bb = boxOf(b);
            if (bb.x == at.x && bb.y == at.y) return b["text"].get<std::string>();
        }
        return {};
    }
    // Waits for the button at that box to read the text, and for the
    // screen to draw it as it was drawn in `like` (0 for the check alone).
    bool readsAndLooks(const char* cls, const Box& at, const std::string& text, const test::Picture* like,
                       int32_t timeoutMs = 20000) {
        return waitUntil(
            *client,
            [&] {
                return textAt(cls, at) == text &&
                       (!like || differingShare(*like, screenshot(*client), at) < 0.005);
            },
            timeoutMs);
    }

    std::string folder, trash;
};

// The preset DELETE, the bank DELETE and the strip's DELETE: the first
// press reads SURE? and the status (the manager's line; the strip's
// tooltip) says what the next press does; left alone, the button reads
// DELETE again after the five seconds, drawn as before, the status says
// nothing was deleted, and nothing is; pressed again it arms, and a press
// while it reads SURE? acts.
TEST_P(PlayerMeetsSixPresets, ADeleteThatLapsesTurnsBackAndAnArmedOneActs) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    ASSERT_NO_FATAL_FAILURE(openManager());
    ASSERT_TRUE(clickExact("User  3"));
    ASSERT_TRUE(waitUntil(*client, [&] { return status().rfind("User: ", 0) == 0; })) << status();
    struct Case {
        const char* name;
        const char* select; // the row selected first
        const char* cls;
        const char* armedText;
        const char* gone; // what the second press moves to the trash
    };
    for (const Case k :
         {Case{"the preset DELETE", "pad", "pm-presetbtn",
               "press DELETE again within 5 s to move 1 preset to the trash", "pad.ostrelpreset"},
          Case{"the bank DELETE", "Pads  1", "pm-bankbtn",
               "press DELETE again within 5 s to move Pads and everything in it to the trash", "Pads"}}) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(clickExact(k.select));
        const Box del = buttonOf(k.cls, {"DELETE"});
        ASSERT_GT(del.w, 0);
        // Drawn as the pointer on it shows it.
        pointer->moveTo(originX + del.x + del.w / 2, originY + del.y + del.h / 2);
        waitForTheDrawingToStop(*client, 20000);
        const test::Picture idle = screenshot(*client);
        click(del);
        ASSERT_TRUE(readsAndLooks(k.cls, del, "SURE?", nullptr)) << textAt(k.cls, del);
        EXPECT_TRUE(statusReads(k.armedText)) << status();
        EXPECT_TRUE(waitUntil(*client, [&] { return differingShare(idle, screenshot(*client), del) > 0.02; }))
            << "SURE? is not drawn";
        // Left alone: back to DELETE, as it was drawn.
        EXPECT_TRUE(readsAndLooks(k.cls, del, "DELETE", &idle))
            << "the lapsed button still reads " << textAt(k.cls, del);
        EXPECT_TRUE(statusReads("nothing deleted: DELETE was not pressed again within 5 s")) << status();
        EXPECT_TRUE(fs::exists(folder + "/" + k.gone));
        // Armed again, and a press while it reads SURE? acts.
        click(del);
        ASSERT_TRUE(readsAndLooks(k.cls, del, "SURE?", nullptr));
        click(del);
        EXPECT_TRUE(waitUntil(*client, [&] { return !fs::exists(folder + "/" + k.gone); }))
            << "the armed press did nothing: " << status();
    }
}

// The strip's DELETE with a user preset loaded: armed, its tooltip says
// what the next press deletes; left alone it reads DELETE again, drawn as
// before; a press while it reads SURE? deletes.
TEST_P(PlayerMeetsSixPresets, TheStripsDeleteLapsesBackAndAnArmedOneDeletes) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    ASSERT_NO_FATAL_FAILURE(openManager());
    ASSERT_TRUE(clickExact("User  3"));
    ASSERT_TRUE(clickExact("Keys One")); // preview is on: a click loads
    ASSERT_TRUE(clickExact("x"));
    ASSERT_TRUE(
        waitUntil(*client, [&] { return !pickNth(*client, "class", "pm-root")["visible"].get<bool>(); }));
    Box del;
    ASSERT_TRUE(waitUntil(*client, [&] {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b = pickNth(*client, "class", "strip-compact", nth);
            if (b.is_null()) return false;
            if (b["text"].get<std::string>() != "DELETE") continue;
            del = boxOf(b);
            return b["enabled"].get<bool>();
        }
        return false;
    })) << "the strip's DELETE is not enabled: Keys One did not load";
    pointer->moveTo(originX + del.x + del.w / 2, originY + del.y + del.h / 2);
    waitForTheDrawingToStop(*client, 20000);
    const test::Picture idle = screenshot(*client);
    click(del);
    ASSERT_TRUE(readsAndLooks("strip-compact", del, "SURE?", nullptr)) << textAt("strip-compact", del);
    // The pointer comes back to rest on it: its tooltip comes.
    pointer->moveTo(originX + del.x + del.w / 2, originY + del.y - del.h);
    pointer->moveTo(originX + del.x + del.w / 2, originY + del.y + del.h / 2);
    EXPECT_TRUE(waitUntil(
        *client, [&] { return !exact("Click again within 5 s to delete Keys One").is_null(); }, 4000))
        << "no tooltip says what the next press does";
    EXPECT_TRUE(readsAndLooks("strip-compact", del, "DELETE", &idle))
        << "the lapsed word still reads " << textAt("strip-compact", del);
    EXPECT_TRUE(fs::exists(folder + "/Keys One.ostrelpreset"));
    click(del);
    ASSERT_TRUE(readsAndLooks("strip-compact", del, "SURE?", nullptr));
    click(del);
    EXPECT_TRUE(waitUntil(*client, [&] { return !fs::exists(folder + "/Keys One.ostrelpreset"); }))
        << "the armed press did nothing";
}

// The save dialog's REPLACE?: left alone it reads SAVE again, drawn as
// before, the status saying nothing was replaced; armed again, a press
// while it reads REPLACE? replaces and closes the dialog.
TEST_P(PlayerMeetsSixPresets, AReplaceThatLapsesTurnsBackAndAnArmedOneReplaces) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    GUIClient& c = *client;
    ASSERT_TRUE(pointer->focus("KM-Ostrel"));
    Box save, dialogSave;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "text", "SAVE", save); }));
    click(save);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-save", dialogSave)) << "the dialog did not open";
    pointer->type("pad");
    ASSERT_TRUE(waitUntil(c, [&] { return dialogNameText(c) == "pad"; })) << dialogNameText(c);
    pointer->moveTo(originX + dialogSave.x + dialogSave.w / 2, originY + dialogSave.y + dialogSave.h / 2);
    waitForTheDrawingToStop(c, 20000);
    const test::Picture idle = screenshot(c);
    const auto before = fs::last_write_time(folder + "/pad.ostrelpreset");
    click(dialogSave);
    ASSERT_TRUE(readsAndLooks("pm-save", dialogSave, "REPLACE?", nullptr)) << dialogStatus(c);
    EXPECT_EQ(dialogStatus(c), "\"pad\" is in User already: SAVE again to replace it");
    EXPECT_TRUE(readsAndLooks("pm-save", dialogSave, "SAVE", &idle))
        << "the lapsed button still reads " << textAt("pm-save", dialogSave);
    EXPECT_EQ(dialogStatus(c), "not replaced: SAVE was not pressed again within 5 s");
    EXPECT_EQ(fs::last_write_time(folder + "/pad.ostrelpreset"), before);
    click(dialogSave);
    ASSERT_TRUE(readsAndLooks("pm-save", dialogSave, "REPLACE?", nullptr)) << dialogStatus(c);
    click(dialogSave);
    EXPECT_TRUE(saveDialogHidden(c)) << "the armed press did nothing: " << dialogStatus(c);
    EXPECT_NE(fs::last_write_time(folder + "/pad.ostrelpreset"), before);
}

// The default window (1400 x 449, 2100 x 674 at 144): a user preset with
// tags, author, comment and rating selected, every field of the details
// pane (name, bank, tags, favourite, author, comment, rating) lies inside
// the pane, every caption's lettering ends clear of its box's edge, and a
// click where the rating is drawn steps it.
TEST_P(PlayerMeetsSixPresets, TheDetailsShowEveryFieldAndWholeCaptionsAtTheDefaultSize) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    GUIClient& c = *client;
    ASSERT_NO_FATAL_FAILURE(openManager());
    ASSERT_TRUE(clickExact("User  3"));
    ASSERT_TRUE(clickExact("Bright Lead"));
    ASSERT_TRUE(waitUntil(c, [&] { return !exact("****").is_null() && !exact("Ann").is_null(); }));
    const Box pane = boxOf(jsonOf(settledPick(c, "PICK by=class val=pm-details")));
    std::vector<std::pair<std::string, Box>> fields;
    const auto add = [&](const std::string& name, const nlohmann::json& w) {
        ASSERT_FALSE(w.is_null()) << "no " << name;
        fields.emplace_back(name, boxOf(w));
    };
    add("name", pickNth(c, "class", "pm-field"));
    add("bank", exact("User"));
    add("tag Bass", detailsChip(c, [](const std::string& t) { return t == "Bass"; }));
    add("favourite", detailsChip(c, [](const std::string& t) { return t == "ON"; }));
    add("author", exact("Ann"));
    add("comment", exact("warm"));
    add("rating", exact("****"));
    for (const auto& [name, box] : fields)
        EXPECT_TRUE(inside(box, pane)) << name << " at " << show(box) << " outside the pane " << show(pane);

    const test::Picture shot = screenshot(c);
    const int gap = int(std::lround(2 * scale()));
    int seen = 0;
    for (int nth = 0; nth < 16; ++nth) {
        const nlohmann::json w = pickNth(c, "class", "pm-caption", nth);
        if (w.is_null()) break;
        const Box cap = boxOf(w);
        const std::string text = w["text"].get<std::string>();
        if (!w["visible"].get<bool>() || text.empty() || !inside(cap, pane) || text == "User") continue;
        ++seen;
        int last = -1;
        for (int x = cap.x; x < std::min(shot.width, cap.x + cap.w + 6); ++x)
            for (int y = cap.y + cap.h / 4; y < cap.y + 3 * cap.h / 4; ++y) {
                const uint32_t p = shot.at(x, y);
                if (std::max({int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)}) > 90) last = x;
            }
        SCOPED_TRACE(text + " at " + show(cap));
        ASSERT_GE(last, cap.x) << "the caption is not drawn";
        EXPECT_LE(last, cap.x + cap.w - 1 - gap)
            << "its lettering runs to " << last << ", cut at its box's edge " << cap.x + cap.w;
        // Cut to an ellipsis, its lettering would end short of what the
        // whole word takes: some five pixels a letter at 96.
        EXPECT_GE(last - cap.x, int(text.size() * 5 * scale())) << "the caption is cut";
    }
    EXPECT_EQ(seen, 4) << "not every field's caption is in the pane " << show(pane);

    // The rating where it is drawn: a click steps it to five stars.
    click(fields.back().second);
    EXPECT_TRUE(waitUntil(c, [&] { return !exact("*****").is_null(); }))
        << "the click on the rating did nothing";
}

// The save dialog's rows between the name and the SAVE row are every one
// in sight, or a scroll bar beside them is drawn; those it shows are
// whole rows (no caption without its field).
void expectRowsOrABar(GUIClient& c, const std::string& where) {
    SCOPED_TRACE(where);
    Box dialog;
    ASSERT_TRUE(saveDialogBox(c, dialog));
    int shown = 0, wanted = 0;
    for (const char* text : {"TAGS", "FAVOURITE", "AUTHOR", "COMMENT", "RATING", "SAVE TO", "CHOOSE..."}) {
        ++wanted;
        Box b;
        shown += dialogWidget(c, "text", text, b) ? 1 : 0;
    }
    Box bar;
    const bool barShown = dialogWidget(c, "type", "QVScrollBar", bar);
    if (shown == wanted) return;
    ASSERT_TRUE(barShown) << shown << " of " << wanted << " rows in sight and no scroll bar";
    const test::Picture shot = screenshot(c);
    EXPECT_GT(markedShare(shot, bar), 0.05) << "the scroll bar at " << show(bar) << " is not drawn";
}

// At the default size with the bank tree open (CHOOSE..., remembered), and
// after a resize while open to the smallest window: every row or a drawn
// scroll bar; after the resize SAVE TO, CHOOSE... (still lit) and the tree
// are in sight as a fresh open at that size shows them. A long name's
// refusal is drawn whole on the status line.
TEST_P(PlayerMeetsSixPresets, TheSaveDialogShowsEveryRowOrABarAndItsStatusWhole) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    GUIClient& c = *client;
    ASSERT_TRUE(pointer->focus("KM-Ostrel"));
    Box save, choose, tree;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "text", "SAVE", save); }));
    click(save);
    ASSERT_TRUE(shownInDialog(c, "text", "CHOOSE...", choose)) << "the dialog did not open";
    click(choose);
    ASSERT_TRUE(shownInDialog(c, "class", "pm-banks", tree)) << "the tree did not show";
    expectRowsOrABar(c, "the default size with the tree");
    expectTheFooterInSight(c, "the default size with the tree");

    const int smallW = int(900 * scale() + 0.5), smallH = int(289 * scale() + 0.5);
    ASSERT_TRUE(pointer->resize("KM-Ostrel", smallW, smallH));
    ASSERT_TRUE(waitUntil(c, [&] {
        const Box w = windowBox(c);
        return std::abs(w.w - smallW) <= 3 && std::abs(w.h - smallH) <= 3;
    }));
    Box saveTo;
    EXPECT_TRUE(shownInDialog(c, "text", "SAVE TO", saveTo)) << "SAVE TO went with the resize";
    EXPECT_TRUE(shownInDialog(c, "text", "CHOOSE...", choose)) << "CHOOSE... went with the resize";
    EXPECT_TRUE(shownInDialog(c, "class", "pm-banks", tree)) << "the tree went with the resize";
    EXPECT_EQ(pickNth(c, "text", "CHOOSE...")["value"].get<int>(), 1);
    expectRowsOrABar(c, "resized while open");
    expectTheFooterInSight(c, "resized while open");

    // A name too long for the bank: the refusal drawn whole.
    pointer->type(std::string(209, 'a'));
    ASSERT_TRUE(waitUntil(c, [&] { return dialogNameText(c).size() == 209; })) << dialogNameText(c).size();
    Box dialogSave;
    ASSERT_TRUE(shownInDialog(c, "class", "pm-save", dialogSave));
    click(dialogSave);
    std::string said;
    ASSERT_TRUE(waitUntil(c, [&] { return (said = dialogStatus(c)).rfind("not saved: ", 0) == 0; }))
        << dialogStatus(c);
    Box status;
    ASSERT_TRUE(shownInDialog(c, "class", "pm-status", status));
    std::pair<int, int> ink{-1, -1};
    const int wanted = int(said.size() * 5 * scale());
    EXPECT_TRUE(waitUntil(c,
                          [&] {
                              ink = inkColumns(screenshot(c), status);
                              // Whole, its lettering ends clear of the line's right
                              // edge; cut, an ellipsis runs up to it.
                              return ink.first >= 0 && ink.second - ink.first >= wanted &&
                                     ink.second < status.x + status.w - int(std::lround(6 * scale()));
                          }))
        << "\"" << said << "\" drawn over columns " << ink.first << ".." << ink.second << " of "
        << show(status);
    Box dialog;
    ASSERT_TRUE(saveDialogBox(c, dialog));
    EXPECT_TRUE(inside(status, dialog)) << show(status) << " outside " << show(dialog);
}

// The share of the box's pixels that differ from its most common colour,
// on the screen as it is now.
double inkOf(GUIClient& c, const Box& b) {
    return markedShare(screenshot(c), b);
}

// The desktop's scale changed while the manager is open (from 144 to 96, or
// from 96 to 144): the bank tree's and the list's rows take the new scale's
// font and pitch as the rest does, a click where a row is drawn loads it,
// the loaded mark (bold) follows that load and the next, and Escape closes
// the Import and the Export dialogs.
TEST_P(PlayerMeetsSixPresets, TheListsFollowADesktopScaleChange) {
    ASSERT_NO_FATAL_FAILURE(startWithPresets());
    GUIClient& c = *client;
    ASSERT_NO_FATAL_FAILURE(openManager());
    ASSERT_TRUE(clickExact("User  3"));
    ASSERT_TRUE(clickExact("Keys One"));
    ASSERT_TRUE(waitUntil(c, [&] { return !exact("Keys One").is_null(); }));
    const Box rowBefore = boxOf(exact("Keys One")), bankBefore = boxOf(exact("User  3"));
    const Box searchBefore = boxOf(pickNth(c, "class", "pm-search"));
    const int listPitch = boxOf(exact("pad")).y - rowBefore.y,
              treePitch = bankBefore.y - boxOf(exact("Pads  1")).y;
    const int to = GetParam() == 96 ? 144 : 96;
    const double ratio = double(to) / GetParam();
    setDesktopDpi(screen->display(), to);
    ASSERT_TRUE(waitForScale(to)) << mainViewport(c).dump();
    shownDpi = to;
    ASSERT_TRUE(waitUntil(c, [&] {
        const nlohmann::json s = pickNth(c, "class", "pm-search");
        return !s.is_null() && std::abs(boxOf(s).h - searchBefore.h * ratio) <= 2;
    })) << "the manager did not follow the scale";
    waitForTheDrawingToStop(c, 20000);
    const Box row = boxOf(jsonOf(settledPick(c, "PICK by=text val=\"Keys One\"")));
    const Box bank = boxOf(exact("User  3"));
    EXPECT_NEAR(row.h, rowBefore.h * ratio, 2) << show(row) << " was " << show(rowBefore);
    EXPECT_NEAR(bank.h, bankBefore.h * ratio, 2) << show(bank) << " was " << show(bankBefore);
    // The rows' pitch: the next row's text as far below as the scale makes it.
    const int pitch = boxOf(exact("pad")).y - row.y, bankPitch = bank.y - boxOf(exact("Pads  1")).y;
    EXPECT_NEAR(pitch, listPitch * ratio, 2);
    EXPECT_NEAR(bankPitch, treePitch * ratio, 2);

    // A click where Bright Lead is drawn loads it; the mark goes with it.
    const Box lead = boxOf(exact("Bright Lead"));
    const double keysLoaded = inkOf(c, row), leadPlain = inkOf(c, lead);
    click(lead);
    ASSERT_TRUE(waitUntil(c, [&] { return pickNth(c, "class", "pm-field")["text"] == "Bright Lead"; }))
        << "the click where Bright Lead is drawn did not select it";
    double keysNow = 0, leadNow = 0;
    EXPECT_TRUE(waitUntil(
        c,
        [&] {
            keysNow = inkOf(c, row), leadNow = inkOf(c, lead);
            return keysNow < keysLoaded * 0.92 && leadNow > leadPlain * 1.08;
        },
        20000))
        << "the bold mark did not follow the load: Keys One " << keysLoaded << " -> " << keysNow
        << ", Bright Lead " << leadPlain << " -> " << leadNow;

    // Escape closes the Import and the Export dialogs.
    for (const char* which : {"IMPORT", "EXPORT"}) {
        SCOPED_TRACE(which);
        const std::string prefix = which == std::string("IMPORT") ? "Import" : "Export";
        ASSERT_TRUE(clickExact(which));
        ASSERT_TRUE(waitForViewport(c, true, [&](GUIClient& g) { return viewportTitled(g, prefix); }))
            << "no " << prefix << " dialog";
        ask(c, "WAIT 10");
        // The keyboard goes to the new window, as a window manager gives it.
        std::string title;
        const nlohmann::json list = jsonOf(ask(c, "LIST_VIEWPORTS"));
        for (const nlohmann::json& v : list["viewports"])
            if (v["title"].get<std::string>().rfind(prefix, 0) == 0) title = v["title"].get<std::string>();
        ASSERT_TRUE(waitUntil(c, [&] { return pointer->focus(title.c_str()); })) << title;
        ask(c, "WAIT 5");
        pointer->key(XK_Escape, true);
        pointer->key(XK_Escape, false);
        EXPECT_TRUE(waitForViewport(c, false, [&](GUIClient& g) { return viewportTitled(g, prefix); }))
            << "Escape left the " << prefix << " dialog open";
        ask(c, "SELECT_VIEWPORT main");
    }
}

INSTANTIATE_TEST_SUITE_P(Dpi, PlayerMeetsSix, ::testing::Values(96, 144));
INSTANTIATE_TEST_SUITE_P(Dpi, PlayerMeetsSixPresets, ::testing::Values(96, 144));

} // namespace
} // namespace qv
#endif
