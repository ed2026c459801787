// The standalone KMOstrel played from the computer keyboard under Xvfb:
// a key pressed and released with XTest lights the panel keyboard's key of
// its note and clears it again. The window's pixels are read from the X
// server (the test sends the program no command meanwhile, so nothing but
// the program's own frames draws them), and the time each edge took is
// printed: the figure is no pass or fail on a loaded machine; the order
// and the states are.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/window_pixels.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// The columns of the box where two pictures of it differ: the first and
// the last, -1 for none.
std::pair<int, int> differingColumns(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                     const Box& box) {
    int first = -1, last = -1;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            const size_t i = size_t(y) * size_t(box.w) + size_t(x);
            if (i >= a.size() || i >= b.size() || a[i] == b[i]) continue;
            first = first < 0 ? x : std::min(first, x);
            last = std::max(last, x);
        }
    return {first, last};
}

TEST(TypedKeysE2E, AKeyTypedLightsItsPanelKeyAndClearsItAgain) {
    TempFolder dir, config;
    GUIClient client;
    Pointer pointer;
    ASSERT_TRUE(pointer.open());
    ASSERT_TRUE(client.openFolder(dir.path));
    ASSERT_TRUE(client.launch(
        KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
        {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path, "QV2_GUI_DRIVER_REAL_FRAMES=1"},
        30000));
    ask(client, "FPS off");
    ask(client, "CURSOR hide");
    WindowPixels pixels;
    int ox = 0, oy = 0;
    ASSERT_TRUE(pointer.waitForWindow("KM-Ostrel", ox, oy));
    ASSERT_TRUE(pixels.find("KM-Ostrel"));
    Box keys;
    ASSERT_TRUE(pickedBox(client, "type", "OstKeys", keys));
    ASSERT_GT(keys.w, 0);
    // The pointer away from the keyboard (a hovered key draws no
    // differently, but a tooltip might cover it), the keyboard's focus on
    // the window.
    pointer.moveTo(ox + keys.x + keys.w / 2, oy + keys.y - 200);
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    ask(client, "WAIT 10");
    // The key goes down once what the pointer's motion set moving came to
    // rest, as when a player's hand left the mouse a moment ago.
    waitForTheDrawingToStop(client, 20000);
    const std::vector<uint32_t> idle = pixels.of(keys);
    ASSERT_EQ(idle.size(), size_t(keys.w) * size_t(keys.h));

    // A: middle C. The panel's keyboard starts at the F an octave and a
    // half below it (41 is the lowest of its 44 keys), so C is its twelfth
    // white key of 26.
    std::vector<uint32_t> lit, cleared;
    pixels.key(XK_a, true);
    const double on = secondsUntil(
        pixels, keys, [&](const std::vector<uint32_t>& p) { return p != idle; }, 10.0, lit);
    waitForTheDrawingToStop(client, 20000);
    pixels.key(XK_a, false);
    const double off = secondsUntil(
        pixels, keys, [&](const std::vector<uint32_t>& p) { return p == idle; }, 10.0, cleared);
    std::printf("typed key: lit after %.0f ms, cleared %.0f ms after its release\n", on * 1000, off * 1000);
    ASSERT_NE(lit, idle) << "the typed key never lit";
    EXPECT_EQ(cleared, idle) << "the key stayed lit after its release";
    const auto [first, last] = differingColumns(idle, lit, keys);
    const double whiteKey = double(keys.w) / 26;
    EXPECT_GE(first, int(10.5 * whiteKey)) << "columns " << first << ".." << last << " of " << keys.w;
    EXPECT_LE(last, int(12.5 * whiteKey)) << "columns " << first << ".." << last << " of " << keys.w;
    EXPECT_EQ(client.quit(30000), 0);
}

// With the keyboard following the pointer, a key held while the pointer
// leaves the window and released outside it ends its note: the panel's key
// is dark again once the pointer is back, as it was before the press.
TEST(TypedKeysE2E, AKeyReleasedWithThePointerOutsideEndsItsNote) {
    TypedKeysProgram program;
    ASSERT_NO_FATAL_FAILURE(program.start());
    auto& [dir, config, client, pointer, pixels, ox, oy, keys, root] = program;
    pixels.focusFollowsPointer();
    // Inside the window, away from the keyboard.
    const std::vector<uint32_t> idle = program.idleKeys();
    ASSERT_EQ(idle.size(), size_t(keys.w) * size_t(keys.h));
    std::vector<uint32_t> seen;
    pixels.key(XK_a, true);
    secondsUntil(
        pixels, keys, [&](const std::vector<uint32_t>& p) { return p != idle; }, 10.0, seen);
    ASSERT_NE(seen, idle) << "the typed key never lit";
    // Out below the window, released there, and back.
    const int outsideY = std::min(oy + root.h + 40, pointer.screenHeight() - 2);
    ASSERT_GT(outsideY, oy + root.h) << "no room below the window";
    pointer.moveTo(ox + keys.x + keys.w / 2, outsideY);
    pixels.key(XK_a, false);
    pointer.moveTo(ox + keys.x + keys.w / 2, oy + keys.y - 200);
    const double off = secondsUntil(
        pixels, keys, [&](const std::vector<uint32_t>& p) { return p == idle; }, 10.0, seen);
    std::printf("the note released outside ended %.0f ms after the pointer came back\n", off * 1000);
    EXPECT_EQ(seen, idle) << "the note outlived its key";
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
