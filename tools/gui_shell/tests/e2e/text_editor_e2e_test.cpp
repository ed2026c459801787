// The text editor in the test shell under Xvfb, made from a layout file
// and driven like a user: typed into, its find bar opened with Ctrl+F,
// typed into without touching the document, and closed with Escape.
#include <gtest/gtest.h>

#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"

namespace qv {
namespace {

using e2e::ask;
using e2e::centreOf;
using e2e::TempFolder;

TEST(TextEditorE2E, TypingKeysAndTheFindBar) {
    TempFolder dir;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(KMO_GUI_SHELL,
                              {"--layout", KMO_TEST_SOURCE_DIR "/tests/fixtures/editor_layout.txt"},
                              {"QV2_GUI_DRIVER_DIR=" + dir.path}));
    EXPECT_EQ(ask(client, "WAIT 1"), "OK\n");
    int x = 0, y = 0;
    ASSERT_TRUE(centreOf(client, "editor", x, y));
    EXPECT_EQ(ask(client, "MOUSE_CLICK " + std::to_string(x) + " " + std::to_string(y)), "OK\n");
    EXPECT_EQ(ask(client, "TYPE ab cd"), "OK\n");
    EXPECT_EQ(ask(client, "KEY_PRESS home"), "OK\n");
    EXPECT_EQ(ask(client, "TYPE x"), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT editor"), "OK text=\"xab cd\"\n");

    // Ctrl+F opens the bar and focuses its field: typing there searches.
    EXPECT_EQ(ask(client, "KEY_PRESS f ctrl"), "OK\n");
    EXPECT_EQ(ask(client, "WAIT 1"), "OK\n");
    EXPECT_EQ(ask(client, "TYPE cd"), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT find"), "OK text=\"cd\"\n");
    EXPECT_EQ(ask(client, "WAIT 1"), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT count"), "OK text=\"1 of 1\"\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT editor"), "OK text=\"xab cd\"\n") << "the document is untouched";

    // Escape closes it and the editor types again, after the selected match.
    EXPECT_EQ(ask(client, "KEY_PRESS escape"), "OK\n");
    EXPECT_EQ(ask(client, "WAIT 1"), "OK\n");
    EXPECT_EQ(ask(client, "KEY_PRESS end"), "OK\n");
    EXPECT_EQ(ask(client, "TYPE !"), "OK\n");
    EXPECT_EQ(ask(client, "QUERY_TEXT editor"), "OK text=\"xab cd!\"\n");
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
