// The standalone KMOstrel left alone under Xvfb: with real frames (the
// driver forces none) an unchanging window looks at its instrument every
// 16 ms and draws for no more than the CPU readout's once-a-second change,
// and each such frame draws again only the readout's own tiles; the
// driver's commands wake it but draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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

// The readout's tiles (32 pixels; a triangle's bounds reach a pixel past
// it): x0, y0, x1, y1.
std::array<int, 4> meterTiles(GUIClient& client) {
    const nlohmann::json meter = jsonOf(ask(client, "PICK by=type val=CpuMeter"));
    const int tile = 32;
    const int x = meter["rect"]["x"].get<int>() - 1, y = meter["rect"]["y"].get<int>() - 1;
    return {x / tile * tile, y / tile * tile,
            (x + meter["rect"]["w"].get<int>() + 2 + tile - 1) / tile * tile,
            (y + meter["rect"]["h"].get<int>() + 2 + tile - 1) / tile * tile};
}

// Each drawn frame drew again only the readout's row of tiles, never the
// window. Within the row, only the readout changes; but a digit it shows
// for the first time is written into the glyph atlas the strip's other
// lettering samples too, and the frame that writes it draws that lettering
// again (its texels may have changed under it), so the check spans the
// row. Everything above and below it stays as it was.
void expectOnlyTheMeterDrawn(GUIClient& client, const nlohmann::json& stats) {
    EXPECT_EQ(stats["whole_frames"].get<int>(), 0) << stats.dump();
    const auto [x0, y0, x1, y1] = meterTiles(client);
    const nlohmann::json& b = stats["damage_bounds"];
    if (b["w"].get<int>() > 0) {
        EXPECT_GE(b["y"].get<int>(), y0) << stats.dump();
        EXPECT_LE(b["y"].get<int>() + b["h"].get<int>(), y1) << stats.dump();
        EXPECT_LE(b["x"].get<int>() + b["w"].get<int>(), x1) << stats.dump();
    }
    // At most the row's lettering: far less than the window.
    EXPECT_LE(stats["damaged_px_max"].get<int>(), x1 * (y1 - y0) / 4) << stats.dump();
}

TEST(StandaloneIdleE2E, AnUnchangingWindowDrawsAtMostOneFrameASecond) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    // The first frames are drawn before the count starts.
    ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
    sleep(2);
    // Drawn: the readout's change once a second at most, so 5 in 5 s, one
    // more when a loaded machine answered the two commands further apart.
    const e2e::FrameCount count = e2e::countFramesOver(client, 5);
    e2e::expectAnUnchangingWindow(count);
    const nlohmann::json& stats = count.stats;
    expectOnlyTheMeterDrawn(client, stats);
    EXPECT_EQ(client.quit(30000), 0);
}

// A test that drives the window sends it command after command: each wakes
// the UI thread to read it, and none draws the window again, so it still
// draws only the readout's changes (the frame figures count the program's
// frames, not the driver's).
TEST(StandaloneIdleE2E, CommandsToAnUnchangingWindowDrawNothingAgain) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
    sleep(2);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(jsonOf(ask(client, "FRAMES reset"))["frames"].get<int>(), 0);
    const int commands = 40;
    for (int i = 0; i < commands; ++i) {
        ask(client, "PICK by=type val=CpuMeter");
        usleep(20000);
    }
    const nlohmann::json stats = jsonOf(ask(client, "FRAMES query"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The readout changes once a second at most: in s seconds at most
    // ceil(s) + 1 times, far fewer than the commands.
    EXPECT_LE(stats["lists_total"].get<int>(), int(std::ceil(seconds)) + 1)
        << stats.dump() << " in " << seconds << " s";
    EXPECT_GE(stats["frames"].get<int>(), commands) << "each command is read in an update";
    expectOnlyTheMeterDrawn(client, stats);
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
