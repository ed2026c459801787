// The standalone KMOstrel's save dialog under Xvfb, with the real pointer
// (XTest motion in small steps) and the real keyboard: after CHOOSE...
// opens the bank tree the dialog still fits the window, in the program's
// 1400x449 window and at the smallest size the window allows, its SAVE,
// CANCEL and status line drawn and clickable; typed letters after a click
// on CHOOSE... or on a tag chip reach the name field and play no note.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The keyboard and the program's top-level window on a connection of the
// test's own.
class Keyboard {
public:
    Keyboard() : d_(XOpenDisplay(nullptr)) {}
    ~Keyboard() {
        if (d_) XCloseDisplay(d_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Types lower-case letters and spaces.
    void type(const std::string& text) {
        for (char c : text) {
            const KeySym sym = c == ' ' ? XK_space : KeySym(XK_a + (c - 'a'));
            key(sym, true);
            key(sym, false);
        }
    }
    // Sizes the program's window as a window manager would.
    bool resize(const char* title, int width, int height) {
        const Window w = platform::x11::xtest::topLevelTitled(d_, title);
        if (!w) return false;
        XResizeWindow(d_, w, unsigned(width), unsigned(height));
        XSync(d_, False);
        return true;
    }

private:
    Display* d_ = nullptr;
};

class SaveDialogE2E : public ::testing::Test {
protected:
    // Starts the program on the suite's screen.
    void start() {
        const std::vector<std::string> env = {"QV2_GUI_DRIVER_DIR=" + dir.path,
                                              "XDG_CONFIG_HOME=" + config.path,
                                              "QV2_GUI_DRIVER_REAL_FRAMES=1"};
        pointer = std::make_unique<Pointer>();
        keyboard = std::make_unique<Keyboard>();
        ASSERT_TRUE(pointer->open());
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"}, env, 30000));
        ask(client, "FPS off");
        ask(client, "CURSOR hide");
        ask(client, "WAIT 10");
        ASSERT_TRUE(pointer->waitForWindow("KM-Ostrel", originX, originY));
        ASSERT_TRUE(pointer->focus("KM-Ostrel"));
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    // Moves there in small steps, then presses and releases with frames
    // drawn between.
    void click(const Box& b) {
        pointer->moveTo(originX + b.x + b.w / 2, originY + b.y + b.h / 2);
        ask(client, "WAIT 2");
        pointer->press(1, true);
        ask(client, "WAIT 2");
        pointer->press(1, false);
        ask(client, "WAIT 2");
    }
    // The settled box of the dialog's shown widget (the preset manager's
    // widgets of the same class lie outside the dialog's box).
    bool shown(const std::string& by, const std::string& val, Box& out) {
        const auto find = [&](Box& b) {
            Box box;
            if (!dialogBox(box)) return false;
            for (int nth = 0; nth < 40; ++nth) {
                const std::string reply =
                    ask(client, "PICK by=" + by + " val=\"" + val + "\" nth=" + std::to_string(nth));
                if (reply.rfind("OK {", 0) != 0) return false;
                const nlohmann::json w = jsonOf(reply);
                b = boxOf(w);
                if (w["visible"].get<bool>() && b.w > 0 && b.h > 0 && inside(b, box)) return true;
            }
            return false;
        };
        Box last;
        if (!waitUntil(client, [&] { return find(last); })) return false;
        // Settled: the same box twice a fifth of a second apart.
        for (int i = 0; i < 50; ++i) {
            ask(client, "WAIT 3");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Box now;
            if (!find(now)) return false;
            if (now.x == last.x && now.y == last.y && now.w == last.w && now.h == last.h) break;
            last = now;
        }
        out = last;
        return true;
    }
    bool dialogBox(Box& out) {
        const std::string dialog = ask(client, "PICK by=type val=PresetSaveDialog");
        if (dialog.rfind("OK {", 0) != 0 || !jsonOf(dialog)["visible"].get<bool>()) return false;
        return pickedBox(client, "class", "pm-dialog", out);
    }
    bool hidden() {
        return waitUntil(client, [&] {
            const std::string reply = ask(client, "PICK by=type val=PresetSaveDialog");
            return reply.rfind("OK {", 0) != 0 || !jsonOf(reply)["visible"].get<bool>();
        });
    }
    Box window() {
        const nlohmann::json root = jsonOf(ask(client, "PICK by=type val=OstRoot"));
        return boxOf(root);
    }
    // The text of the dialog's first field (the name), top to bottom.
    std::string nameText() {
        Box box;
        if (!pickedBox(client, "class", "pm-dialog", box)) return "(no dialog)";
        std::string text = "(no name field)";
        int top = box.y + box.h;
        for (int nth = 0; nth < 16; ++nth) {
            const std::string reply = ask(client, "PICK by=class val=pm-field nth=" + std::to_string(nth));
            if (reply.rfind("OK {", 0) != 0) break;
            const nlohmann::json w = jsonOf(reply);
            const Box b = boxOf(w);
            if (w["visible"].get<bool>() && b.w > 0 && inside(b, box) && b.y < top) {
                top = b.y;
                text = w.value("text", std::string());
            }
        }
        return text;
    }
    // The dialog's status line, empty when it is not shown.
    std::string status() {
        Box box;
        if (!dialogBox(box)) return std::string();
        for (int nth = 0; nth < 8; ++nth) {
            const std::string reply = ask(client, "PICK by=class val=pm-status nth=" + std::to_string(nth));
            if (reply.rfind("OK {", 0) != 0) break;
            const nlohmann::json w = jsonOf(reply);
            if (inside(boxOf(w), box)) return w.value("text", std::string());
        }
        return std::string();
    }
    bool savedAs(const std::string& name) {
        const fs::path folder = fs::path(config.path) / "KM-Ostrel";
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.path().filename() == name + ".ostrelpreset") return true;
        return false;
    }
    // Opens the dialog from the strip's SAVE.
    void openDialog() {
        Box save;
        ASSERT_TRUE(pickedBox(client, "text", "SAVE", save));
        click(save);
        Box dialogSave;
        ASSERT_TRUE(shown("class", "pm-save", dialogSave)) << "the dialog did not open";
    }
    // SAVE, CANCEL and the status line lie inside the window and their
    // lettering is drawn there.
    void expectTheFooterInSight(const std::string& where) {
        SCOPED_TRACE(where);
        const Box win = window();
        Box save, cancel, status;
        ASSERT_TRUE(shown("class", "pm-save", save));
        ASSERT_TRUE(shown("text", "CANCEL", cancel));
        ASSERT_TRUE(shown("class", "pm-status", status));
        for (const auto& [name, box] : {std::pair{"SAVE", save}, {"CANCEL", cancel}, {"status", status}})
            EXPECT_TRUE(inside(box, win)) << name << " at " << show(box) << " outside " << show(win);
        const test::Picture shot = screenshot(client);
        EXPECT_GT(markedShare(shot, save), 0.05) << "SAVE not drawn at " << show(save);
        EXPECT_GT(markedShare(shot, cancel), 0.05) << "CANCEL not drawn at " << show(cancel);
    }

    TempFolder dir, config;
    GUIClient client;
    std::unique_ptr<Pointer> pointer;
    std::unique_ptr<Keyboard> keyboard;
    int originX = 0, originY = 0;
};

// CHOOSE... shows the bank tree in the room the dialog has: the dialog
// fits the 1400x449 window, and SAVE clicked there saves; the tree, which
// is remembered, opens again at the smallest window, where the dialog fits
// too and CANCEL closes it.
TEST_F(SaveDialogE2E, TheDialogWithItsTreeFitsTheWindowAtEverySize) {
    start();
    openDialog();
    Box choose;
    ASSERT_TRUE(shown("text", "CHOOSE...", choose));
    click(choose);
    Box tree;
    ASSERT_TRUE(shown("class", "pm-banks", tree)) << "the tree did not show";
    expectTheFooterInSight("1400x449 with the tree");
    EXPECT_TRUE(inside(tree, window())) << show(tree);
    Box save;
    ASSERT_TRUE(shown("class", "pm-save", save));
    const std::string name = nameText();
    ASSERT_FALSE(name.empty());
    click(save);
    ASSERT_TRUE(hidden()) << "SAVE did not save: " << status();
    EXPECT_TRUE(waitUntil(client, [&] { return savedAs(name); })) << name;

    // The smallest window the program allows.
    ASSERT_TRUE(keyboard->resize("KM-Ostrel", 900, 289));
    ASSERT_TRUE(waitUntil(client, [&] {
        const Box w = window();
        return w.w == 900 && w.h == 289;
    })) << show(window());
    openDialog();
    ASSERT_TRUE(shown("class", "pm-banks", tree)) << "the remembered tree did not show";
    expectTheFooterInSight("900x289 with the tree");
    Box cancel;
    ASSERT_TRUE(shown("text", "CANCEL", cancel));
    click(cancel);
    EXPECT_TRUE(hidden()) << "CANCEL did not close";
}

// After a click on CHOOSE... and on a tag chip, which take no focus, the
// letters typed go on into the name field, a held letter plays no note
// (the panel's keys beside the dialog stay as they were), and Enter saves
// under the name typed.
TEST_F(SaveDialogE2E, LettersTypedAfterChooseOrAChipReachTheName) {
    start();
    openDialog();
    keyboard->type("in");
    ASSERT_TRUE(waitUntil(client, [&] { return nameText() == "in"; })) << nameText();
    Box choose;
    ASSERT_TRUE(shown("text", "CHOOSE...", choose));
    click(choose);
    Box tree;
    ASSERT_TRUE(shown("class", "pm-banks", tree));
    keyboard->type(" lea");
    EXPECT_TRUE(waitUntil(client, [&] { return nameText() == "in lea"; })) << nameText();
    Box chip;
    ASSERT_TRUE(shown("class", "pm-chip", chip)) << "no tag chip";
    click(chip);
    // The panel's keys right of the dialog's box: "l" is the D above the
    // C an octave over middle C.
    Box keys, box;
    ASSERT_TRUE(pickedBox(client, "type", "OstKeys", keys));
    ASSERT_TRUE(pickedBox(client, "class", "pm-dialog", box));
    const Box beside{box.x + box.w + 4, keys.y, keys.x + keys.w - (box.x + box.w + 4), keys.h};
    ASSERT_GT(beside.w, 0) << show(keys) << " " << show(box);
    ask(client, "WAIT 5");
    const test::Picture before = screenshot(client);
    keyboard->key(XK_d, true);
    EXPECT_TRUE(waitUntil(client, [&] { return nameText() == "in lead"; })) << nameText();
    keyboard->key(XK_l, true);
    EXPECT_TRUE(waitUntil(client, [&] { return nameText() == "in leadl"; })) << nameText();
    ask(client, "WAIT 10");
    const test::Picture held = screenshot(client);
    keyboard->key(XK_l, false);
    keyboard->key(XK_d, false);
    EXPECT_LT(differingShare(before, held, beside), 0.001) << "a held letter lit the panel's keys";
    keyboard->key(XK_BackSpace, true);
    keyboard->key(XK_BackSpace, false);
    keyboard->type("s");
    ASSERT_TRUE(waitUntil(client, [&] { return nameText() == "in leads"; })) << nameText();
    keyboard->key(XK_Return, true);
    keyboard->key(XK_Return, false);
    ASSERT_TRUE(hidden()) << "Enter did not save: " << status();
    EXPECT_TRUE(waitUntil(client, [&] { return savedAs("in leads"); }));
    EXPECT_FALSE(savedAs("User 1")) << "saved under the old name";
}

} // namespace
} // namespace qv
#endif
