// The standalone KMOstrel left alone under Xvfb: with real frames (the
// driver forces none) an unchanging window wakes the UI thread for no more
// than the CPU readout's once-a-second change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <unistd.h>

#include "tools/gui_shell/tests/e2e/e2e_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::jsonOf;
using e2e::TempFolder;

TEST(StandaloneIdleE2E, AnUnchangingWindowDrawsAtMostOneFrameASecond) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(
        KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
        {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path, "QV2_GUI_DRIVER_REAL_FRAMES=1"},
        30000));
    // The frame-rate overlay changes each frame: off, and the first frames
    // drawn before the count starts.
    ask(client, "FPS hide");
    ask(client, "CURSOR hide");
    ask(client, "WAIT 10");
    sleep(2);
    ASSERT_EQ(jsonOf(ask(client, "FRAMES reset"))["frames"].get<int>(), 0);
    sleep(5);
    const nlohmann::json stats = jsonOf(ask(client, "FRAMES query"));
    // Drawn: the readout's change once a second at most. Each drawn frame
    // is followed by one update that settles it and draws nothing; the
    // updates also hold the one that answered the reset and the one its
    // reply file woke.
    EXPECT_LE(stats["lists_total"].get<int>(), 5) << stats.dump();
    EXPECT_LE(stats["frames"].get<int>(), 2 * 5 + 2) << stats.dump();
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
