// A file dragged onto a folder in a file browser of the shell with the
// real pointer (XTest) in small steps, which the platform carries as a
// drag of files onto the program's own window: with Ctrl held it is
// copied and its row stays listed; without, it moves and its row goes.
// (The shell draws nothing: the rows are read through the driver.)
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

namespace qv {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The shell showing a file browser in list mode over a folder that holds
// the folder "dest" and the file "take.wav".
class FileBrowserDragE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pointer.open());
        files = dir.path + "/files";
        fs::create_directories(files + "/dest");
        std::ofstream(files + "/take.wav") << "RIFF";
        const std::string layout = dir.path + "/layout.txt";
        std::ofstream(layout) << "QVBoxLayout\n\tis-group-root true\n\taxis y\n"
                                 "\tQVFileBrowserPathEdit\n\t\tid path\n\t\tgroup-id 7\n"
                                 "\t\tlp\n\t\t\twidth 600\n\t\t\theight 24\n"
                                 "\tQVFileBrowser\n\t\tid browser\n\t\tgroup-id 7\n\t\tshow-files true\n"
                                 "\t\ttree false\n\t\tlp\n\t\t\twidth 600\n\t\t\theight 400\n";
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {"--layout", layout, "--size", "640x480"},
                                  {"QV2_GUI_DRIVER_DIR=" + dir.path}, 30000));
        ask(client, "FPS off");
        ask(client, "WAIT 2");
        // The folder typed into the path edit, which the browser follows.
        int px = 0, py = 0;
        ASSERT_TRUE(centreOf(client, "path", px, py));
        ask(client, "MOUSE_CLICK " + std::to_string(px) + " " + std::to_string(py));
        ask(client, "KEY_PRESS end");
        const std::string shown = ask(client, "QUERY_TEXT path");
        ask(client, "TYPE " + (shown.find("text=\"/\"") != std::string::npos ? files.substr(1) : files));
        ASSERT_TRUE(waitUntil(client, [&] { return rowsListed(); })) << "the folder's rows are not listed";
        ASSERT_TRUE(pointer.waitForWindow("New Window", ox, oy));
    }
    bool rowsListed() {
        return pickedBox(client, "text", "take.wav", take) && pickedBox(client, "text", "dest", dest);
    }
    // Selects take.wav, presses on it and goes in small steps onto dest, Ctrl held
    // from half-way when asked, and drops there.
    void dragOntoDest(bool ctrl) {
        const int fromX = ox + take.x + 10, fromY = oy + take.y + take.h / 2;
        const int toX = ox + dest.x + 10, toY = oy + dest.y + dest.h / 2;
        // A click selects the row; a drag starts from a selected row.
        pointer.moveTo(fromX, fromY);
        pointer.click(1);
        ask(client, "WAIT 3");
        pointer.moveTo(fromX + 2, fromY, 1);
        ask(client, "WAIT 20");
        pointer.press(1, true);
        pointer.moveTo(fromX + 30, (fromY + toY) / 2, 2);
        if (ctrl) pointer.key(XK_Control_L, true);
        pointer.moveTo(toX, toY, 2);
        pointer.moveTo(toX + 4, toY, 1);
        ask(client, "WAIT 3");
        pointer.press(1, false);
        if (ctrl) pointer.key(XK_Control_L, false);
    }

    TempFolder dir;
    GUIClient client;
    Pointer pointer;
    std::string files;
    int ox = 0, oy = 0;
    Box take, dest;
};

// With Ctrl the file is copied into dest and its row stays listed;
// without, it moves and its row leaves the listing.
TEST_F(FileBrowserDragE2E, CtrlDragCopiesAndAPlainDragMoves) {
    dragOntoDest(true);
    ASSERT_TRUE(waitUntil(client, [&] { return fs::exists(files + "/dest/take.wav"); }))
        << "nothing arrived in dest";
    EXPECT_TRUE(fs::exists(files + "/take.wav")) << "Ctrl-drag moved the file instead of copying it";
    ask(client, "WAIT 10");
    EXPECT_TRUE(rowsListed()) << "the copied file's row left the listing";

    fs::remove(files + "/dest/take.wav");
    dragOntoDest(false);
    ASSERT_TRUE(waitUntil(client, [&] { return fs::exists(files + "/dest/take.wav"); }))
        << "nothing arrived in dest";
    EXPECT_TRUE(waitUntil(client, [&] { return !fs::exists(files + "/take.wav"); }))
        << "a plain drag copied instead of moving";
    EXPECT_TRUE(waitUntil(client, [&] { return !pickedBox(client, "text", "take.wav", take); }))
        << "the moved file is still listed";
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
