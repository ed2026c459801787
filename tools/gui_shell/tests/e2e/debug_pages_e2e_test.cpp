// The Events and Keyboard pages of the Debug Info window in the running
// shell: a click on the probe shows in the Events log, and a key pressed
// into the probe shows in the Keyboard log, as the log rows of the widget
// tree that the driver answers (whose texts it cuts at 30 characters).
#include <gtest/gtest.h>

#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::centreOf;
using e2e::jsonOf;
using e2e::TempFolder;

class DebugPagesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir.path}, 30000));
        ask(client, "WAIT 1");
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    bool clickAt(int x, int y) {
        return ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)) == "OK\n";
    }
    bool clickProbe() {
        int x = 0, y = 0;
        return centreOf(client, "probe", x, y) && clickAt(x, y);
    }
    // Clicks the tab button titled `title` (the inspector's own tabs come
    // first in the tree).
    bool showTab(const std::string& title) {
        for (int n = 0; n < 20; ++n) {
            const nlohmann::json tab =
                jsonOf(ask(client, "PICK by=type val=QVTabButton nth=" + std::to_string(n)));
            if (!tab.is_object()) return false;
            if (tab["text"] != title) continue;
            const nlohmann::json& r = tab["rect"];
            const bool clicked =
                clickAt(r["x"].get<int>() + r["w"].get<int>() / 2, r["y"].get<int>() + r["h"].get<int>() / 2);
            ask(client, "WAIT 3");
            return clicked;
        }
        return false;
    }
    TempFolder dir;
    GUIClient client;
};

TEST_F(DebugPagesE2E, TheProbesClickAndKeysReachTheEventsAndKeyboardLogs) {
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        return jsonOf(ask(client, "PICK by=type val=QVDebugWindow")).is_object();
    })) << "the Debug Info window did not open";
    ASSERT_TRUE(showTab("Events"));
    ASSERT_TRUE(clickProbe());
    ask(client, "WAIT 3");
    std::string tree = ask(client, "QUERY_TREE");
    EXPECT_NE(tree.find(": Click (ShellProbe) id: (una"), std::string::npos) << tree.substr(0, 4000);
    EXPECT_EQ(tree.find(": MouseDown (ShellProbe)"), std::string::npos);
    EXPECT_EQ(tree.find(": MouseUp (ShellProbe)"), std::string::npos);

    ASSERT_TRUE(showTab("Keyboard"));
    ASSERT_TRUE(clickProbe());
    EXPECT_EQ(ask(client, "KEY_PRESS a"), "OK\n");
    ask(client, "WAIT 3");
    tree = ask(client, "QUERY_TREE");
    EXPECT_NE(tree.find("Down   : Key A "), std::string::npos) << tree.substr(0, 4000);
    EXPECT_NE(tree.find("Up     : Key A "), std::string::npos);
}

} // namespace
} // namespace qv
