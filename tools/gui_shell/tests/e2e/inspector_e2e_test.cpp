// The Debug Info window in the running shell: Ctrl+Shift+I through the
// driver opens it, its armed picker takes a click on the probe (which
// never sees it) and the identity line names the probe.
#include <gtest/gtest.h>

#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::centreOf;
using e2e::TempFolder;

class InspectorE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(KMO_GUI_SHELL, {}, {"QV2_GUI_DRIVER_DIR=" + dir.path}));
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(), 0);
        }
    }
    bool click(const std::string& id) {
        int x = 0, y = 0;
        return centreOf(client, id, x, y) &&
               ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)) == "OK\n";
    }
    TempFolder dir;
    GUIClient client;
};

TEST_F(InspectorE2E, TheArmedPickerTakesTheProbesClickAndNamesIt) {
    EXPECT_EQ(ask(client, "PICK by=type val=QVDebugWindow"), "OK null\n");
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ask(client, "WAIT 3");
    const nlohmann::json window = e2e::jsonOf(ask(client, "PICK by=type val=QVDebugWindow"));
    ASSERT_TRUE(window.is_object());
    EXPECT_EQ(window["type"], "QVDebugWindow");
    EXPECT_EQ(window["text"], "Debug Info");
    EXPECT_EQ(ask(client, "QUERY_TEXT css_header"), "OK text=\"(no selection)\"\n");

    ASSERT_TRUE(click("inspect_arm"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE inspect_arm"), "OK value=1\n");
    ASSERT_TRUE(click("probe"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=0\n") << "the probe never saw the click";
    EXPECT_EQ(ask(client, "QUERY_VALUE inspect_arm"), "OK value=0\n") << "the toggle popped out";
    const std::string header = ask(client, "QUERY_TEXT css_header");
    EXPECT_EQ(header.rfind("OK text=\"ShellProbe#(unavailable)", 0), 0u) << header;

    ASSERT_TRUE(click("probe"));
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "QUERY_VALUE probe"), "OK value=1\n") << "disarmed, the probe takes clicks";
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ask(client, "WAIT 3");
    EXPECT_EQ(ask(client, "PICK by=type val=QVDebugWindow nth=1"), "OK null\n") << "still one window";
}

} // namespace
} // namespace qv
