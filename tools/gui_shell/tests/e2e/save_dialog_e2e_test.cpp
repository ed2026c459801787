// The standalone KMOstrel's save dialog under Xvfb, with the real pointer
// (XTest motion in small steps) and the real keyboard: after CHOOSE...
// opens the bank tree the dialog still fits the window, in the program's
// 1400x449 window and at the smallest size the window allows, its SAVE,
// CANCEL and status line drawn and clickable; typed letters after a click
// on CHOOSE... or on a tag chip reach the name field and play no note.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/save_dialog_probe.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class SaveDialogE2E : public ::testing::Test {
protected:
    // Starts the program on the suite's screen.
    void start() {
        const std::vector<std::string> env = {"QV2_GUI_DRIVER_DIR=" + dir.path,
                                              "XDG_CONFIG_HOME=" + config.path,
                                              "QV2_GUI_DRIVER_REAL_FRAMES=1"};
        pointer = std::make_unique<Pointer>();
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
    bool savedAs(const std::string& name) { return presetSaved(config, name); }
    // Opens the dialog from the strip's SAVE.
    void openDialog() {
        Box save;
        ASSERT_TRUE(pickedBox(client, "text", "SAVE", save));
        click(save);
        Box dialogSave;
        ASSERT_TRUE(shownInDialog(client, "class", "pm-save", dialogSave)) << "the dialog did not open";
    }
    TempFolder dir, config;
    GUIClient client;
    std::unique_ptr<Pointer> pointer;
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
    ASSERT_TRUE(shownInDialog(client, "text", "CHOOSE...", choose));
    click(choose);
    Box tree;
    ASSERT_TRUE(shownInDialog(client, "class", "pm-banks", tree)) << "the tree did not show";
    expectTheFooterInSight(client, "1400x449 with the tree");
    EXPECT_TRUE(inside(tree, windowBox(client))) << show(tree);
    Box save;
    ASSERT_TRUE(shownInDialog(client, "class", "pm-save", save));
    const std::string name = dialogNameText(client);
    ASSERT_FALSE(name.empty());
    click(save);
    ASSERT_TRUE(saveDialogHidden(client)) << "SAVE did not save: " << dialogStatus(client);
    EXPECT_TRUE(waitUntil(client, [&] { return savedAs(name); })) << name;

    // The smallest window the program allows.
    ASSERT_TRUE(pointer->resize("KM-Ostrel", 900, 289));
    ASSERT_TRUE(waitUntil(client, [&] {
        const Box w = windowBox(client);
        return w.w == 900 && w.h == 289;
    })) << show(windowBox(client));
    openDialog();
    ASSERT_TRUE(shownInDialog(client, "class", "pm-banks", tree)) << "the remembered tree did not show";
    expectTheFooterInSight(client, "900x289 with the tree");
    Box cancel;
    ASSERT_TRUE(shownInDialog(client, "text", "CANCEL", cancel));
    click(cancel);
    EXPECT_TRUE(saveDialogHidden(client)) << "CANCEL did not close";
}

// After a click on CHOOSE... and on a tag chip, which take no focus, the
// letters typed go on into the name field, a held letter plays no note
// (the panel's keys beside the dialog stay as they were), and Enter saves
// under the name typed.
TEST_F(SaveDialogE2E, LettersTypedAfterChooseOrAChipReachTheName) {
    start();
    openDialog();
    pointer->type("in");
    ASSERT_TRUE(waitUntil(client, [&] { return dialogNameText(client) == "in"; })) << dialogNameText(client);
    Box choose;
    ASSERT_TRUE(shownInDialog(client, "text", "CHOOSE...", choose));
    click(choose);
    Box tree;
    ASSERT_TRUE(shownInDialog(client, "class", "pm-banks", tree));
    pointer->type(" lea");
    EXPECT_TRUE(waitUntil(client, [&] { return dialogNameText(client) == "in lea"; }))
        << dialogNameText(client);
    Box chip;
    ASSERT_TRUE(shownInDialog(client, "class", "pm-chip", chip)) << "no tag chip";
    click(chip);
    // The panel's keys right of the dialog's box: "l" is the D above the
    // C an octave over middle C.
    Box beside;
    ASSERT_TRUE(keysBesideTheDialog(client, beside)) << "no keys right of the dialog";
    ask(client, "WAIT 5");
    const test::Picture before = screenshot(client);
    pointer->key(XK_d, true);
    EXPECT_TRUE(waitUntil(client, [&] { return dialogNameText(client) == "in lead"; }))
        << dialogNameText(client);
    pointer->key(XK_l, true);
    EXPECT_TRUE(waitUntil(client, [&] { return dialogNameText(client) == "in leadl"; }))
        << dialogNameText(client);
    ask(client, "WAIT 10");
    const test::Picture held = screenshot(client);
    pointer->key(XK_l, false);
    pointer->key(XK_d, false);
    EXPECT_LT(differingShare(before, held, beside), 0.001) << "a held letter lit the panel's keys";
    pointer->key(XK_BackSpace, true);
    pointer->key(XK_BackSpace, false);
    pointer->type("s");
    ASSERT_TRUE(waitUntil(client, [&] { return dialogNameText(client) == "in leads"; }))
        << dialogNameText(client);
    pointer->key(XK_Return, true);
    pointer->key(XK_Return, false);
    ASSERT_TRUE(saveDialogHidden(client)) << "Enter did not save: " << dialogStatus(client);
    EXPECT_TRUE(waitUntil(client, [&] { return savedAs("in leads"); }));
    EXPECT_FALSE(savedAs("User 1")) << "saved under the old name";
}

} // namespace
} // namespace qv
#endif
