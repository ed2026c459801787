#pragma once
// A test of the standalone program on a wide screen of its own, met with
// the real pointer: the screen, the pointer on it, the driver's client,
// where the program's window lies, and the program quit at the end.
#include <gtest/gtest.h>

#include "devtools/gui_driver/client/gui_client.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

namespace qv::e2e {

class WideScreenProgram : public ::testing::Test {
protected:
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    // Once launched: waits for the program's window and notes its place.
    bool findWindow() { return pointer.waitForWindow("KM-Ostrel", originX, originY); }
    // Moves the pointer in small steps to a point of the window.
    void toScreen(int x, int y) { pointer.moveTo(originX + x, originY + y); }

    WideScreen screen;
    Pointer pointer{screen.display()};
    GUIClient client;
    int originX = 0, originY = 0;
};

} // namespace qv::e2e
