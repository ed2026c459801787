// A bank file dragged from another program onto the preset manager of the
// standalone KMOstrel: the test is that program, an XDND source on the
// display, moving over the preset list in small steps and dropping there.
// The drop imports the file into a new bank, seen in the status line, the
// bank's row and its preset's row on the screen and in the preset folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/x11/tests/other_program_drag.h"
#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;
using platform::x11::xtest::OtherProgramDrag;

class FileDropE2E : public WideScreenProgram {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        const std::string& state = savedState();
        ASSERT_GT(state.size(), 16u) << "no saved state to make a preset of";
        bank = files.path + "/Dropped.ostrelbank";
        ASSERT_TRUE(writeFile(bank, bankFile({{"Dropped Lead", state}}, 1)));
        ASSERT_TRUE(launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime,
                                            screen.displayEntry()))
            << "the preset manager did not open";
        ASSERT_TRUE(findWindow());
        ask(client, "FPS off");
    }
    std::string status() {
        const std::string reply = ask(client, "PICK by=class val=pm-status");
        return reply.rfind("OK {", 0) == 0 ? jsonOf(reply)["text"].get<std::string>() : std::string();
    }
    TempFolder dir, config, home, runtime, files;
    std::string bank;
};

TEST_F(FileDropE2E, ABankFileDroppedOnThePresetListIsImported) {
    OtherProgramDrag source(screen.display(), "file://" + bank + "\r\n");
    ASSERT_TRUE(source.open());
    const Window target = source.topLevel("KM-Ostrel");
    ASSERT_NE(target, Window(0));
    EXPECT_GE(source.awareVersion(target), 5) << "the window does not take drops";
    Box list, statusBox;
    ASSERT_TRUE(pickedBox(client, "class", "pm-list", list));
    ASSERT_TRUE(pickedBox(client, "class", "pm-status", statusBox));
    statusBox.w = std::min(statusBox.w, 320);
    const std::string before = status();
    const test::Picture shown = screenshot(client);

    // In from the list's left edge to its middle, the pointer along.
    source.enter(target, {source.uriListType()});
    const Atom copy = source.atom("XdndActionCopy");
    XClientMessageEvent reply{};
    const int y = list.y + list.h / 2;
    for (int x = list.x + 2; x <= list.x + list.w / 2; x += 6) {
        toScreen(x, y);
        ASSERT_TRUE(source.moveTo(target, originX + x, originY + y, copy, reply)) << "no XdndStatus at " << x;
    }
    EXPECT_EQ(reply.data.l[1] & 1, 1) << "the list refuses the file";
    EXPECT_EQ(Atom(reply.data.l[4]), copy);
    ASSERT_TRUE(source.dropOn(target, reply)) << "no XdndFinished";
    EXPECT_EQ(reply.data.l[1] & 1, 1) << "the drop was not taken";
    EXPECT_EQ(Atom(reply.data.l[2]), copy);

    // Said with "saving" until the writer has the files on the disk.
    waitUntil(client, [&] { return status() == "imported Dropped.ostrelbank into Dropped"; });
    EXPECT_EQ(status(), "imported Dropped.ostrelbank into Dropped");
    test::Picture now;
    waitUntil(client, [&] {
        now = screenshot(client);
        return now.width > 0 && differingShare(shown, now, statusBox) > 0.02;
    });
    ASSERT_GT(now.width, 0);
    EXPECT_GT(differingShare(shown, now, statusBox), 0.02) << "the status line did not change";
    for (const char* text : {"Dropped", "Dropped Lead"}) {
        Box row;
        ASSERT_TRUE(pickedBox(client, "text", text, row)) << text << " has no row";
        EXPECT_GT(markedShare(now, row), 0.03) << text << "'s row is not drawn";
    }
    const std::string preset = config.path + "/KM-Ostrel/presets/Dropped/Dropped Lead.ostrelpreset";
    EXPECT_EQ(readFile(preset), savedState());
}

} // namespace
} // namespace qv
#endif
