// The inspect overlay as a developer sees it over the standalone program:
// with the picker armed, the widget under the pointer is tinted by the
// translucent margin, border, padding and content bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "devtools/gui_driver/tests/png_reply.h"
#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::TempFolder;

// The bands' colours (red, green, blue, alpha of 255), outermost first.
constexpr int kBands[4][4] = {
    {246, 178, 107, 46}, {253, 216, 168, 51}, {183, 214, 160, 51}, {111, 168, 220, 46}};

test::Picture screenshot(GUIClient& client) {
    return test::decodePng(test::pngOfReply(ask(client, "SCREENSHOT_B64", 60000)));
}

// The pixel under the first n bands painted over it, source over.
uint32_t underBands(uint32_t pixel, int n) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        double v = double((pixel >> (8 * c)) & 0xFF);
        for (int b = 0; b < n; ++b) v = (kBands[b][c] * kBands[b][3] + v * (255 - kBands[b][3])) / 255.0;
        out |= uint32_t(std::lround(v)) << (8 * c);
    }
    return out;
}

int channelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
    return d;
}

bool move(GUIClient& client, int x, int y) {
    return ask(client, "MOUSE_MOVE " + std::to_string(x) + " " + std::to_string(y)) == "OK\n";
}

TEST(InspectOverlayE2E, TheArmedPickerTintsTheWidgetUnderThePointer) {
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(e2e::launchStandalone(client, KMO_STANDALONE_PROGRAM, dir, config));
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    nlohmann::json window;
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        return (window = e2e::jsonOf(ask(client, "PICK by=type val=QVDebugWindow"))).is_object();
    })) << "the Debug Info window did not open";
    // Placed over frames of its own: where it stays.
    window = e2e::jsonOf(e2e::settledPick(client, "PICK by=type val=QVDebugWindow"));
    ASSERT_TRUE(window.is_object()) << "the Debug Info window closed";
    const int wx = window["rect"]["x"], wy = window["rect"]["y"], ww = window["rect"]["w"];
    // A point of the program beside the window: left of it, else above it.
    const int px = wx >= 40 ? wx / 2 : wx + ww / 2, py = wx >= 40 ? wy + 60 : wy / 2;
    ASSERT_TRUE(wx >= 40 || wy >= 40) << "the window covers the whole program";
    ASSERT_TRUE(move(client, px, py));
    ask(client, "WAIT 5");
    const test::Picture plain = screenshot(client);
    ASSERT_GT(plain.width, px);
    ASSERT_GT(plain.height, py);

    int tx = 0, ty = 0;
    ASSERT_TRUE(e2e::centreOf(client, "inspect_arm", tx, ty));
    EXPECT_EQ(ask(client, "MOUSE_CLICK " + std::to_string(tx) + " " + std::to_string(ty)), "OK\n");
    ASSERT_TRUE(move(client, px, py));
    ask(client, "WAIT 5");
    EXPECT_EQ(ask(client, "QUERY_VALUE inspect_arm"), "OK value=1\n");
    EXPECT_NE(ask(client, "QUERY_TREE").find("InspectOverlay "), std::string::npos);
    const test::Picture tinted = screenshot(client);
    const uint32_t before = plain.at(px, py), after = tinted.at(px, py);
    int best = 0, bestDistance = 256;
    for (int n = 1; n <= 4; ++n) {
        const int d = channelDistance(underBands(before, n), after);
        if (d < bestDistance) best = n, bestDistance = d;
    }
    EXPECT_GT(channelDistance(before, after), 0) << "nothing drawn over the widget";
    EXPECT_LE(bestDistance, 6) << "the pixel is not the bands over the widget: " << std::hex << before
                               << " -> " << after;
    EXPECT_GE(best, 2) << "inside the widget at least its border band and the margin band add up";
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
