#pragma once
// The standalone program on a preset folder of its own, as the preset
// tests drive it: the real pointer over its window (XTest motion in small
// steps), keys of the real keyboard, and widgets picked by the driver.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

namespace qv::e2e {

class PresetProgram : public ::testing::Test {
protected:
    // Starts the program with HOME, the configuration and the data folder
    // (the desktop's Trash) private, the pointer over its window.
    void launch(const char* program) {
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(client.openFolder(dir.path));
        ASSERT_TRUE(client.launch(program, {"--null-audio", "--no-midi"},
                                  {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                   "XDG_DATA_HOME=" + home.path + "/data", "HOME=" + home.path,
                                   "QV2_GUI_DRIVER_REAL_FRAMES=1"},
                                  30000));
        ask(client, "FPS off");
        ask(client, "CURSOR hide");
        ASSERT_TRUE(pointer.waitForWindow("KM-Ostrel", ox, oy));
        ask(client, "WAIT 10");
    }
    void TearDown() override {
        if (client.pid() > 0) {
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    // Moves there in small steps, then presses and releases, a frame
    // drawn between.
    void click(const Box& b, unsigned button = 1) {
        pointer.moveTo(ox + b.x + b.w / 2, oy + b.y + b.h / 2);
        ask(client, "WAIT 2");
        pointer.press(button, true);
        ask(client, "WAIT 2");
        pointer.press(button, false);
        ask(client, "WAIT 2");
    }
    bool clickPicked(const std::string& by, const std::string& val, int nth = 0, unsigned button = 1) {
        Box b;
        if (!pickedBox(client, by, val, b, nth)) return false;
        click(b, button);
        return true;
    }
    // A key of the real keyboard, down and up, into the focused window,
    // with a modifier key held when one is given.
    void typeKey(KeySym sym, KeySym modifier = NoSymbol) {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        if (modifier != NoSymbol) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, CurrentTime);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
        XSync(d, False);
        ask(client, "WAIT 2");
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
        if (modifier != NoSymbol) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
        ask(client, "WAIT 2");
    }
    nlohmann::json pick(const std::string& by, const std::string& val) {
        return jsonOf(ask(client, "PICK by=" + by + " val=\"" + val + "\""));
    }
    std::string textOf(const std::string& by, const std::string& val) {
        const nlohmann::json w = pick(by, val);
        return w.is_null() ? std::string() : w["text"].get<std::string>();
    }

    TempFolder dir, config, home;
    GUIClient client;
    Pointer pointer;
    int ox = 0, oy = 0;
};

} // namespace qv::e2e
