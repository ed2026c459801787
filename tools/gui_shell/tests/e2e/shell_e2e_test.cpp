// The GUI driver through a real program: kmo_gui_shell under Xvfb, driven
// by the client library over a fresh private folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "devtools/gui_driver/client/gui_client.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

class ShellE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/qv2-e2e-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        client = new GUIClient();
        ASSERT_TRUE(client->openFolder(dir));
        ASSERT_TRUE(client->launch(KMO_GUI_SHELL,
                                   {"--layout", KMO_TEST_SOURCE_DIR "/tests/fixtures/shell_layout.txt"},
                                   {"QV2_GUI_DRIVER_DIR=" + dir}, 30000));
        // Each case may be the first one the program answers (ctest runs
        // them one a process): the layout is placed before any of them asks.
        std::string rect;
        e2e::waitUntil(*client, [&] {
            rect = ask("QUERY_RECT probe");
            if (rect.find(",0,0\n") != std::string::npos) rect.clear();
            return rect.rfind("OK rect=", 0) == 0;
        });
        ASSERT_EQ(rect.rfind("OK rect=", 0), 0u) << rect;
    }
    static void TearDownTestSuite() {
        const int32_t pid = client->pid();
        if (pid > 0) {
            EXPECT_EQ(client->quit(30000), 0);
            struct stat st {};
            EXPECT_NE(stat((dir + "/qv2_apps/" + std::to_string(pid) + ".json").c_str(), &st), 0);
        }
        delete client;
        client = nullptr;
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    static std::string ask(const std::string& command) {
        std::string reply;
        EXPECT_TRUE(client->send(command, reply)) << command;
        return reply;
    }
    static inline std::string dir;
    static inline GUIClient* client = nullptr;
};

TEST_F(ShellE2E, TheTreeListsTheLayoutsWidgets) {
    ASSERT_GT(client->pid(), 0);
    const std::string tree = ask("QUERY_TREE");
    EXPECT_EQ(tree.rfind("OK\nQVViewportRoot ", 0), 0u);
    for (const char* id : {"main", "probe", "probe2", "scroller", "window1", "window2"})
        EXPECT_NE(tree.find("id=(unavailable) id_hash=" + std::to_string(QVID(id).value) + " "),
                  std::string::npos)
            << id;
    EXPECT_NE(tree.find("ShellProbe id=(unavailable)"), std::string::npos);
    EXPECT_NE(tree.find("QVWindow id=(unavailable)"), std::string::npos);
}

TEST_F(ShellE2E, QueriesAnswerFromTheRunningProgram) {
    ASSERT_GT(client->pid(), 0);
    const std::string rect = ask("QUERY_RECT probe");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(sscanf(rect.c_str(), "OK rect=%d,%d,%d,%d", &x, &y, &w, &h), 4) << rect;
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(ask("QUERY_TEXT probe2"), "OK text=\"a\\\"b\"\n");
    const std::string pick = ask("PICK by=window nth=1");
    EXPECT_NE(pick.find("\"id_hash\":" + std::to_string(QVID("window2").value) + ","), std::string::npos)
        << pick;
    EXPECT_EQ(ask("frobnicate"), "ERROR unknown command: frobnicate\n");
}

// Ctrl+Shift+S reaches the developer tools' key hook, and the UI context
// opens the render statistics window on the root, then closes it again.
TEST_F(ShellE2E, CtrlShiftSSwitchesTheRenderStatisticsWindow) {
    ASSERT_GT(client->pid(), 0);
    EXPECT_EQ(ask("KEY_PRESS s ctrl+shift"), "OK\n");
    ask("WAIT 3");
    EXPECT_NE(ask("QUERY_TREE").find("RenderStatsWindow"), std::string::npos);
    EXPECT_EQ(ask("KEY_PRESS s ctrl+shift"), "OK\n");
    // It closes as a window does, with its fade: gone once that has run.
    bool gone = false;
    for (int frame = 0; frame < 600 && !gone; ++frame) {
        ask("WAIT 1");
        gone = ask("QUERY_TREE").find("RenderStatsWindow") == std::string::npos;
    }
    EXPECT_TRUE(gone) << "the window is still in the tree";
}

// The shell has no renderer: screenshots answer at once and the driver
// goes on reading.
TEST_F(ShellE2E, ScreenshotWithoutARendererAnswersAtOnce) {
    ASSERT_GT(client->pid(), 0);
    EXPECT_EQ(ask("SCREENSHOT"), "ERROR no renderer or viewport\n");
    EXPECT_EQ(ask("SCREENSHOT " + std::string(600, 'p')), "ERROR path too long\n");
    EXPECT_EQ(ask("QUERY_TEXT probe2"), "OK text=\"a\\\"b\"\n");
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// With real frames nothing repaints on its own: the folder watcher must
// wake the idle program for each command.
TEST(ShellE2ERealFrames, AnIdleProgramAnswersEachCommand) {
    char pattern[] = "/tmp/qv2-e2e-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    struct RemoveFolder {
        const std::string& dir;
        ~RemoveFolder() {
            if (system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE() << dir;
        }
    } removeFolder{dir};
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir));
    ASSERT_TRUE(
        client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir, "QV2_GUI_DRIVER_REAL_FRAMES=1"}));
    std::string reply;
    for (int i = 0; i < 3; ++i) {
        usleep(200000); // let the program fall idle
        ASSERT_TRUE(client.send("QUERY_VALUE probe", reply)) << i;
        EXPECT_EQ(reply, "OK value=0\n");
    }
    // Injected input reaches the idle program too: the click is handled.
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(client.send("QUERY_RECT probe", reply));
    ASSERT_EQ(sscanf(reply.c_str(), "OK rect=%d,%d,%d,%d", &x, &y, &w, &h), 4) << reply;
    ASSERT_TRUE(
        client.send("MOUSE_CLICK " + std::to_string(x + w / 2) + " " + std::to_string(y + h / 2), reply));
    usleep(200000);
    ASSERT_TRUE(client.send("QUERY_VALUE probe", reply));
    EXPECT_EQ(reply, "OK value=1\n");
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
