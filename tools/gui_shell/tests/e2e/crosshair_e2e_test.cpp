// The injected pointer's crosshair in the standalone program's screenshots:
// its dot amber where the pointer is, red while a button is held, gone
// when hidden, with the driver's continuous frames and with real frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::screenshot;
using e2e::TempFolder;

enum class Dot { None, Amber, Red };

const char* nameOf(Dot d) {
    return d == Dot::Amber ? "amber" : d == Dot::Red ? "red" : "none";
}

// The colour at the crosshair's centre: its dot is drawn at 90 % over what
// lies below, amber (255, 220, 60) or red (255, 80, 80).
Dot dotAt(const test::Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return Dot::None;
    const uint32_t c = p.at(x, y);
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    if (r > 215 && g > 185 && g < 235 && b < 100) return Dot::Amber;
    if (r > 215 && g > 55 && g < 110 && b > 55 && b < 110) return Dot::Red;
    return Dot::None;
}

// Screenshots until the pixel at (x, y) shows `want`; false when it never
// does. `picture` is the last screenshot taken.
bool waitForDot(GUIClient& client, int x, int y, Dot want, Dot& seen, test::Picture& picture) {
    for (int i = 0; i < 30; ++i) {
        picture = screenshot(client);
        seen = dotAt(picture, x, y);
        if (seen == want) return true;
        ask(client, "WAIT 1");
    }
    return false;
}

class CrosshairE2E : public ::testing::TestWithParam<bool> {};

TEST_P(CrosshairE2E, TheDotFollowsThePointerAndItsButton) {
    const bool realFrames = GetParam();
    TempFolder dir;
    TempFolder config;
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    std::vector<std::string> env = {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path};
    if (realFrames) env.push_back("QV2_GUI_DRIVER_REAL_FRAMES=1");
    ASSERT_TRUE(client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"}, env, 30000));
    ask(client, "FPS hide");
    // Two points on the bare plate above the panel's controls, where a
    // press starts nothing.
    const int x1 = 40, y1 = 12, x2 = 90, y2 = 12;
    const std::string at1 = " 40 12", at2 = " 90 12";
    for (const std::string& at : {at1, at2})
        ASSERT_EQ(ask(client, "QUERY_WIDGET_AT" + at).rfind("OK type=SvgPanel ", 0), 0u) << at;
    const test::Picture before = screenshot(client);
    ASSERT_GT(before.width, 0);
    Dot seen = Dot::None;
    test::Picture shot;
    EXPECT_EQ(dotAt(before, x1, y1), Dot::None) << "no crosshair before the first injected position";

    EXPECT_EQ(ask(client, "MOUSE_MOVE" + at1), "OK\n");
    EXPECT_TRUE(waitForDot(client, x1, y1, Dot::Amber, seen, shot)) << nameOf(seen);
    EXPECT_EQ(ask(client, "MOUSE_DOWN" + at1), "OK\n");
    EXPECT_TRUE(waitForDot(client, x1, y1, Dot::Red, seen, shot)) << "held: " << nameOf(seen);
    // Held, the pointer travels to the second point in small steps.
    for (int x = x1 + 10; x <= x2; x += 10)
        EXPECT_EQ(ask(client, "MOUSE_MOVE " + std::to_string(x) + " " + std::to_string(y2)), "OK\n");
    EXPECT_TRUE(waitForDot(client, x2, y2, Dot::Red, seen, shot)) << "moved while held: " << nameOf(seen);
    EXPECT_EQ(dotAt(shot, x1, y1), Dot::None) << "the dot left its old place";
    EXPECT_EQ(ask(client, "MOUSE_UP" + at2), "OK\n");
    EXPECT_TRUE(waitForDot(client, x2, y2, Dot::Amber, seen, shot)) << "released: " << nameOf(seen);
    ask(client, "CURSOR hide");
    EXPECT_TRUE(waitForDot(client, x2, y2, Dot::None, seen, shot)) << "hidden: " << nameOf(seen);
    EXPECT_EQ(client.quit(30000), 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, CrosshairE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Real") : std::string("Continuous");
                         });

} // namespace
} // namespace qv
#endif
