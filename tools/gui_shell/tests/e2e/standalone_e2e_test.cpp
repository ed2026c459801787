// The standalone KMOstrel as a player meets it under Xvfb, driven through
// the GUI driver and checked in its screenshots: the audio settings window
// that Ctrl+Comma opens and closes over the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tools/gui_shell/tests/e2e/standalone_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::Box;
using e2e::clickCentre;
using e2e::differingShare;
using e2e::markedShare;
using e2e::pickedBox;
using e2e::rectOf;
using e2e::screenshot;
using e2e::TempFolder;
using e2e::viewportTitled;
using e2e::waitForSettingsWindow;
using e2e::waitForViewport;

TEST(StandaloneSettingsE2E, CtrlCommaShowsTheWindowAndClosesItAndTheCapBelowTakesTheClick) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(launchStandalone(client, KMO_STANDALONE_PROGRAM, dir, config));
    const test::Picture panel = screenshot(client);
    ASSERT_GT(panel.width, 0);

    EXPECT_EQ(ask(client, "KEY_PRESS comma ctrl"), "OK\n");
    Box window;
    ASSERT_TRUE(waitForSettingsWindow(client, true, window));
    // Where the window's own layout puts it: its preferred size at its place.
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_GE(window.w, 500);
    EXPECT_GE(window.h, 350);
    for (const char* id : {"api_select", "out_device_select", "in_device_select", "samle_rate_select",
                           "vuin_left", "vuin_right", "vuout_left", "vuout_right"}) {
        Box c;
        ASSERT_TRUE(rectOf(client, id, c.x, c.y, c.w, c.h)) << id;
        EXPECT_GT(c.w, 0) << id;
        EXPECT_GT(c.h, 0) << id;
        EXPECT_TRUE(c.x >= window.x && c.y >= window.y && c.x + c.w <= window.x + window.w &&
                    c.y + c.h <= window.y + window.h)
            << id << " lies outside the window";
    }
    // Drawn in a frame after it is laid out (a loaded machine's frames
    // come slowly): the first screenshot that shows it.
    test::Picture shown;
    e2e::waitUntil(client, [&] { return differingShare(panel, shown = screenshot(client), window) > 0.6; });
    EXPECT_GT(differingShare(panel, shown, window), 0.6) << "the window is not drawn over the panel";

    EXPECT_EQ(ask(client, "KEY_PRESS comma ctrl"), "OK\n");
    Box gone;
    ASSERT_TRUE(waitForSettingsWindow(client, false, gone));
    test::Picture closed;
    e2e::waitUntil(client, [&] { return differingShare(panel, closed = screenshot(client), window) < 0.05; });
    EXPECT_LT(differingShare(panel, closed, window), 0.05) << "the panel is not back where the window was";

    // The voice 1 16' cap, under where the window was, takes the click.
    Box cap;
    ASSERT_TRUE(rectOf(client, "reg-1-16", cap.x, cap.y, cap.w, cap.h));
    const std::string centre = std::to_string(cap.x + cap.w / 2) + " " + std::to_string(cap.y + cap.h / 2);
    EXPECT_NE(ask(client, "QUERY_WIDGET_AT " + centre).find("type=OstCap "), std::string::npos);
    EXPECT_EQ(ask(client, "MOUSE_CLICK " + centre), "OK\n");
    test::Picture clicked;
    e2e::waitUntil(client, [&] { return differingShare(closed, clicked = screenshot(client), cap) > 0.3; });
    EXPECT_GT(differingShare(closed, clicked, cap), 0.3) << "the cap did not light";
    EXPECT_EQ(client.quit(30000), 0);
}

bool waitForFileDialog(GUIClient& client, bool open) {
    return waitForViewport(client, open, [](GUIClient& c) { return viewportTitled(c, "Export "); });
}

// The standalone program without a session bus (and so without the
// desktop's file chooser), the preset manager opened and its EXPORT
// clicked: the framework's save dialog is the driver's target.
class ExportWithoutPortal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime))
            << "the preset manager did not open";
        Box exportButton;
        ASSERT_TRUE(pickedBox(client, "text", "EXPORT", exportButton));
        ASSERT_TRUE(clickCentre(client, exportButton));
        ASSERT_TRUE(waitForFileDialog(client, true)) << "no file dialog window";
        // A folder made in the dialog's folder comes into its list (folders
        // pass every type filter).
        const nlohmann::json edit = e2e::jsonOf(ask(client, "PICK by=id val=path_edit"));
        folder = edit["text"].get<std::string>();
        ASSERT_EQ(folder.rfind(home.path, 0), 0u) << folder << " is not under HOME";
        ASSERT_EQ(system(("mkdir -p '" + folder + "/Old banks'").c_str()), 0);
        // The browser lists it once the folder's change is seen and read
        // again off the UI thread.
        Box listed;
        ASSERT_TRUE(e2e::waitUntil(client, [&] { return pickedBox(client, "text", "Old banks", listed); }))
            << "the folder made in the dialog's folder is not listed";
        ASSERT_TRUE(pickedBox(client, "text", "Save", save));
        ASSERT_TRUE(pickedBox(client, "text", "Cancel", cancel));
        ASSERT_TRUE(pickedBox(client, "id", "browser", browser));
    }
    void TearDown() override {
        ask(client, "SELECT_VIEWPORT main");
        EXPECT_EQ(client.quit(30000), 0);
    }

    TempFolder dir, config, home, runtime;
    GUIClient client;
    std::string folder;
    Box save, cancel, browser;
};

TEST_F(ExportWithoutPortal, OpensTheFrameworksSaveDialogWhichCancelCloses) {
    const std::string tree = ask(client, "QUERY_TREE");
    EXPECT_NE(tree.find("QVFileDialog "), std::string::npos);
    EXPECT_NE(tree.find("text=\"Old banks\""), std::string::npos) << "the folder is listed";
    EXPECT_NE(tree.find("text=\"Bank file (.ostrelbank) (*.ostrelbank)\""), std::string::npos);
    ASSERT_TRUE(clickCentre(client, cancel));
    EXPECT_TRUE(waitForFileDialog(client, false)) << "Cancel left the dialog open";
}

// The box less its edge of the given width: what lies inside a frame.
Box inside(const Box& b, int edge) {
    return {b.x + edge, b.y + edge, std::max(b.w - 2 * edge, 0), std::max(b.h - 2 * edge, 0)};
}

// The dialog's window as the player sees it, the frame rate overlay off:
// captions inside the buttons' frames, and the listed folder's row with its
// name (the folder made in SetUp is the only entry).
TEST_F(ExportWithoutPortal, TheDialogsWindowShowsItsCaptionsAndList) {
    ASSERT_EQ(ask(client, "FPS off"), "OK {\"show\":false}\n");
    Box row;
    ASSERT_TRUE(pickedBox(client, "text", "Old banks", row)) << "the folder's row has no name";
    // The first screenshot that shows the row's name drawn (a loaded
    // machine's frames come slowly).
    test::Picture shot;
    e2e::waitUntil(client, [&] {
        shot = screenshot(client);
        return shot.width > 0 && markedShare(shot, row) > 0.05 && markedShare(shot, inside(save, 3)) > 0.05;
    });
    ASSERT_GT(shot.width, 0);
    EXPECT_GE(shot.width, save.x + save.w);
    EXPECT_GE(shot.height, save.y + save.h);
    EXPECT_GT(markedShare(shot, inside(save, 3)), 0.05) << "no caption on Save";
    EXPECT_GT(markedShare(shot, inside(cancel, 3)), 0.05) << "no caption on Cancel";
    EXPECT_GT(markedShare(shot, row), 0.05) << "the folder's name is not drawn";
    EXPECT_GT(markedShare(shot, browser), 0.003) << "the file list is not drawn";
    // The list's pane is not the window's ground.
    const Box pane{browser.x + browser.w / 2, row.y + row.h + 20, 4, 4};
    EXPECT_NE(shot.at(pane.x, pane.y) & 0xFFFFFF, 0x808080u) << "the list's pane is not painted";
}

// The handle of the window over the export dialog that asks before a file
// is replaced (it has no title), 0 for none.
int questionViewport(GUIClient& client) {
    const nlohmann::json list = e2e::jsonOf(ask(client, "LIST_VIEWPORTS"));
    for (const nlohmann::json& v : list["viewports"])
        if (!v["is_main"].get<bool>() && v["title"].get<std::string>().rfind("Export ", 0) != 0)
            return v["handle"].get<int>();
    return 0;
}

// Saving onto a file that is there asks first, in a window of its own that
// the player can read: the message and the Yes and No captions are drawn.
// No goes back to the dialog, Yes closes it.
TEST_F(ExportWithoutPortal, SavingOntoAFileAsksInAReadableWindowFirst) {
    const std::string taken = folder + "/Taken.ostrelbank";
    ASSERT_EQ(system(("touch '" + taken + "'").c_str()), 0);
    Box listed;
    e2e::waitUntil(client, [&] { return pickedBox(client, "text", "Taken.ostrelbank", listed); });
    Box name;
    ASSERT_TRUE(pickedBox(client, "id", "name_field", name));
    ASSERT_TRUE(clickCentre(client, name));
    ask(client, "KEY_PRESS a ctrl");
    EXPECT_EQ(ask(client, "TYPE Taken.ostrelbank"), "OK\n");
    ask(client, "WAIT 5");
    ASSERT_EQ(ask(client, "FPS off"), "OK {\"show\":false}\n");
    for (const char* answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(clickCentre(client, save));
        ASSERT_TRUE(waitForViewport(client, true, questionViewport)) << "Save onto a file asked nothing";
        ask(client, "FPS off");
        ask(client, "WAIT 10");
        const nlohmann::json message = e2e::jsonOf(ask(client, "PICK by=id val=editfield_message_text"));
        EXPECT_EQ(message["text"].get<std::string>(), "'Taken.ostrelbank' already exists. Replace it?");
        Box text, yes, no;
        ASSERT_TRUE(pickedBox(client, "id", "editfield_message_text", text));
        ASSERT_TRUE(pickedBox(client, "text", "Yes", yes));
        ASSERT_TRUE(pickedBox(client, "text", "No", no));
        const test::Picture shot = screenshot(client);
        ASSERT_GT(shot.width, 0);
        EXPECT_GT(markedShare(shot, text), 0.03) << "the question is not drawn";
        EXPECT_GT(markedShare(shot, inside(yes, 3)), 0.05) << "no caption on Yes";
        EXPECT_GT(markedShare(shot, inside(no, 3)), 0.05) << "no caption on No";
        ASSERT_TRUE(clickCentre(client, answer == std::string("No") ? no : yes));
        ASSERT_TRUE(waitForViewport(client, false, questionViewport)) << "the question stayed open";
        const bool replaced = answer == std::string("Yes");
        EXPECT_TRUE(waitForFileDialog(client, !replaced))
            << (replaced ? "Yes left the dialog open" : "No closed the dialog");
    }
    // The bank is written over the empty file.
    std::error_code error;
    e2e::waitUntil(client, [&] { return std::filesystem::file_size(taken, error) > 0; });
    EXPECT_GT(std::filesystem::file_size(taken, error), 0u) << "Yes did not replace the file";
}

} // namespace
} // namespace qv
#endif
