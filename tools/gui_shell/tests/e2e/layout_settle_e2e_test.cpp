// The standalone KMOstrel after a layout animation: the Debug Info
// window's tabs slide into their bars as it opens, and once they stand
// still the program is as idle as an unchanging window, although the
// bars' animations linger for seconds more before their static layouts
// take over.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::jsonOf;
using e2e::TempFolder;

// Every tab button's rectangle, in tree order.
std::string tabRects(GUIClient& client) {
    std::string out;
    for (int nth = 0; nth < 64; ++nth) {
        const std::string reply = ask(client, "PICK by=type val=QVTabButton nth=" + std::to_string(nth));
        if (reply.rfind("OK {", 0) != 0) break;
        out += jsonOf(reply)["rect"].dump();
    }
    return out;
}

// Waits until the tabs stand still over looks a few frames and at least a
// fifth of a second apart: their slide has ended.
bool tabsStandStill(GUIClient& client) {
    using Clock = std::chrono::steady_clock;
    std::string last = tabRects(client);
    Clock::time_point since = Clock::now();
    return e2e::waitUntil(client, [&] {
        ask(client, "WAIT 3");
        std::string now = tabRects(client);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
            return false;
        }
        return !last.empty() && Clock::now() - since >= std::chrono::milliseconds(200);
    });
}

// Opened by its keys, the window's tabs slide in for half a second; once
// they stand still (and nothing is drawn any more) the next
// seconds update the window only for the CPU readout's once-a-second
// change, as for an unchanging window, although the tab bars' animations
// linger for five seconds after the slide.
TEST(LayoutSettleE2E, OnceTheDebugWindowsTabsStandStillTheProgramIdles) {
    e2e::WideScreen screen;
    ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
    TempFolder dir, config;
    GUIClient client;
    ASSERT_TRUE(
        e2e::launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config, screen.displayEntry()));
    ask(client, "MOUSE_MOVE 400 200");
    EXPECT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ASSERT_TRUE(e2e::waitUntil(client, [&] {
        return jsonOf(ask(client, "PICK by=type val=QVDebugWindow")).is_object();
    })) << "the Debug Info window did not open";
    ASSERT_TRUE(tabsStandStill(client)) << "the tabs kept moving";
    // Two seconds at most: the count still falls inside the linger.
    e2e::waitForTheDrawingToStop(client, 2000);
    // As for an unchanging window. At full rate the updates come by the
    // dozen a second, by the thousand where nothing paces them.
    e2e::expectAnUnchangingWindow(e2e::countFramesOver(client, 3));
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
