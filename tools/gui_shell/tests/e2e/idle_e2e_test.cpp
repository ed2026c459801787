// The standalone KMOstrel left alone under Xvfb: with real frames (the
// driver forces none) an unchanging window wakes the UI thread for no more
// than the CPU readout's once-a-second change, and each such frame draws
// again only the readout's own tiles.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(StandaloneIdleE2E, AnUnchangingWindowDrawsAtMostOneFrameASecond) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    // The first frames are drawn before the count starts.
    ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
    sleep(2);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(jsonOf(ask(client, "FRAMES reset"))["frames"].get<int>(), 0);
    sleep(5);
    const nlohmann::json stats = jsonOf(ask(client, "FRAMES query"));
    // Drawn: the readout's change once a second at most, so 5 in 5 s, one
    // more when a loaded machine answered the two commands further apart.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int secondsUp = std::max(5, int(std::ceil(seconds)));
    // Each drawn frame is followed by one update that settles it and draws
    // nothing; the updates also hold the one that answered the reset and
    // the one its reply file woke.
    EXPECT_LE(stats["lists_total"].get<int>(), secondsUp) << stats.dump() << " in " << seconds << " s";
    EXPECT_LE(stats["frames"].get<int>(), 2 * secondsUp + 2) << stats.dump() << " in " << seconds << " s";
    // Each of those frames draws again only the readout's tiles (32
    // pixels; a triangle's bounds reach a pixel past it), never the window.
    EXPECT_EQ(stats["whole_frames"].get<int>(), 0) << stats.dump();
    const nlohmann::json meter = jsonOf(ask(client, "PICK by=type val=CpuMeter"));
    const int tile = 32;
    const int x = meter["rect"]["x"].get<int>() - 1, y = meter["rect"]["y"].get<int>() - 1;
    const int x0 = x / tile * tile, y0 = y / tile * tile;
    const int x1 = (x + meter["rect"]["w"].get<int>() + 2 + tile - 1) / tile * tile;
    const int y1 = (y + meter["rect"]["h"].get<int>() + 2 + tile - 1) / tile * tile;
    const nlohmann::json& b = stats["damage_bounds"];
    if (b["w"].get<int>() > 0) {
        EXPECT_GE(b["x"].get<int>(), x0) << stats.dump() << meter.dump();
        EXPECT_GE(b["y"].get<int>(), y0) << stats.dump() << meter.dump();
        EXPECT_LE(b["x"].get<int>() + b["w"].get<int>(), x1) << stats.dump() << meter.dump();
        EXPECT_LE(b["y"].get<int>() + b["h"].get<int>(), y1) << stats.dump() << meter.dump();
    }
    EXPECT_LE(stats["damaged_px_max"].get<int>(), (x1 - x0) * (y1 - y0)) << stats.dump();
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
