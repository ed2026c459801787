// A fader of the standalone KMOstrel dragged through the GUI driver with
// real frames (the driver forces none): each pointer move that moves the
// cap draws a frame of its own, and a drawn frame draws again no more than
// the tiles of the fader, its readout bubble and the CPU readout, never
// the whole window.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::jsonOf;
using e2e::TempFolder;

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int64_t area() const { return int64_t(x1 - x0) * (y1 - y0); }
};

// A widget's rectangle (a pixel wider all round, for a triangle's
// bounds) grown out to the damage's 32-pixel tiles.
Box tilesOf(const nlohmann::json& rect) {
    const int tile = 32;
    const int x = rect["x"].get<int>() - 1, y = rect["y"].get<int>() - 1;
    return {x / tile * tile, y / tile * tile, (x + rect["w"].get<int>() + 2 + tile - 1) / tile * tile,
            (y + rect["h"].get<int>() + 2 + tile - 1) / tile * tile};
}

TEST(StandaloneFaderDragE2E, EachMoveDrawsAFrameOfTheFaderAndItsReadoutOnly) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
    // The longest fader: a smooth one (the short ones move by semitones).
    nlohmann::json fader;
    int length = 0;
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json f = jsonOf(ask(client, "PICK by=type val=OstSlider nth=" + std::to_string(nth)));
        if (f.is_null()) break;
        const int along = std::max(f["rect"]["w"].get<int>(), f["rect"]["h"].get<int>());
        if (along > length) fader = f, length = along;
    }
    ASSERT_FALSE(fader.is_null());
    const nlohmann::json& rect = fader["rect"];
    const bool across = rect["w"].get<int>() > rect["h"].get<int>();
    const int cx = rect["x"].get<int>() + rect["w"].get<int>() / 2,
              cy = rect["y"].get<int>() + rect["h"].get<int>() / 2;
    const auto moveTo = [&](int d) {
        ask(client, "MOUSE_MOVE " + std::to_string(across ? cx + d : cx) + " " +
                        std::to_string(across ? cy : cy + d));
    };
    ask(client, "MOUSE_DOWN " + std::to_string(cx) + " " + std::to_string(cy));
    // Two small moves that come to nothing: the cap follows once the
    // pointer went past a few pixels, and back.
    moveTo(4);
    moveTo(0);
    ask(client, "WAIT 2");
    ASSERT_EQ(jsonOf(ask(client, "FRAMES reset"))["frames"].get<int>(), 0);
    // 6 pixels a move: 10 one way, 20 back, 10 again. A fader that starts
    // at an end stands still for at most 10 of the 40; each of the others
    // draws a frame (2 spare for a loaded machine's timing).
    const int steps[] = {10, -20, 10};
    int at = 0, moves = 0;
    for (int run : steps)
        for (int i = 0; i < std::abs(run); ++i, ++moves) {
            at += run > 0 ? 6 : -6;
            moveTo(at);
        }
    ask(client, "WAIT 2");
    const nlohmann::json stats = jsonOf(ask(client, "FRAMES query"));
    // The value's bubble, shown while the drag lasts: looked for until the
    // moves' frames have come (a loaded machine runs them slowly).
    nlohmann::json shown;
    e2e::waitUntil(
        client, [&] { return !(shown = jsonOf(ask(client, "PICK by=type val=QVKnobTooltip"))).is_null(); });
    const nlohmann::json bubble = shown;
    ask(client, "MOUSE_UP " + std::to_string(cx) + " " + std::to_string(cy + (across ? 0 : at)));
    EXPECT_GE(stats["damaged_frames"].get<int>(), moves - 12) << stats.dump();
    EXPECT_EQ(stats["whole_frames"].get<int>(), 0) << stats.dump();
    // A drawn frame draws again no more than the fader's tiles, the
    // bubble's and those of the CPU readout (its once-a-second change can
    // fall into the same frame).
    ASSERT_FALSE(bubble.is_null());
    const nlohmann::json meter = jsonOf(ask(client, "PICK by=type val=CpuMeter"));
    ASSERT_FALSE(meter.is_null());
    int64_t allowed = 0;
    for (const nlohmann::json* r : {&rect, &bubble["rect"], &meter["rect"]}) allowed += tilesOf(*r).area();
    EXPECT_LE(stats["damaged_px_max"].get<int64_t>(), allowed) << stats.dump() << bubble.dump();
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
