// The player types in the preset manager's search field of the standalone
// KMOstrel under Xvfb, switches to another program's window and comes
// back: the field has the keyboard again, and the keys typed then appear
// in it on the screen instead of playing notes on the typing keyboard.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

// Another program's window on the display, on a connection of its own: it
// takes the keyboard focus as a window the player switches to does.
class OtherWindow {
public:
    explicit OtherWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
        if (!d_) return;
        const int screen = DefaultScreen(d_);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), DisplayWidth(d_, screen) - 60,
                                 DisplayHeight(d_, screen) - 60, 40, 40, 0, 0, 0);
        XSelectInput(d_, w_, StructureNotifyMask | FocusChangeMask);
        XMapWindow(d_, w_);
        XSync(d_, False);
    }
    ~OtherWindow() {
        if (!d_) return;
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    // Waits (at most about five seconds) for the window to be mapped, then
    // gives it the keyboard focus; true once the server reports it has it.
    bool takeFocus() {
        if (!d_ || !waitFor(MapNotify)) return false;
        XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
        XSync(d_, False);
        return waitFor(FocusIn);
    }

private:
    bool waitFor(int type) {
        XEvent ev;
        for (int i = 0; i < 250; ++i) {
            if (XCheckTypedWindowEvent(d_, w_, type, &ev)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    Display* d_ = nullptr;
    Window w_ = 0;
};

class WindowFocusE2E : public WideScreenProgram {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ready()) << "no Xvfb of our own";
        ASSERT_TRUE(pointer.open());
        display = XOpenDisplay(screen.display().c_str());
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime,
                                            screen.displayEntry()))
            << "the preset manager did not open";
        ASSERT_TRUE(findWindow());
        ask(client, "FPS off");
    }
    void TearDown() override {
        WideScreenProgram::TearDown();
        if (display) XCloseDisplay(display);
    }
    // Keys pressed and released on the real keyboard (XTest).
    void typeKeys(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) {
            const KeyCode code = XKeysymToKeycode(display, key);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    // Frames drawn since now: at least `count` more updates of the program.
    bool framesDrawn(int count) {
        if (jsonOf(ask(client, "FRAMES reset")).value("frames", -1) != 0) return false;
        return waitUntil(client,
                         [&] { return jsonOf(ask(client, "FRAMES query")).value("frames", 0) >= count; });
    }
    TempFolder dir, config, home, runtime;
    Display* display = nullptr;
};

// The window goes away with the field focused, frames are drawn meanwhile
// (each one would give the editor the focus nobody has), and the window
// comes back: the field has the focus again and shows the letters typed
// then. All of them are keys of the typing keyboard, which would play them.
TEST_F(WindowFocusE2E, TheSearchFieldTakesTheKeysTypedAfterAVisitToAnotherWindow) {
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    Box field;
    ASSERT_TRUE(pickedBox(client, "class", "pm-search", field));
    toScreen(field.x + field.w / 2, field.y + field.h / 2);
    pointer.click(1);
    ASSERT_TRUE(waitUntil(client, [&] { return searchFocused(client); }))
        << "the click did not focus the field";
    const test::Picture before = screenshot(client);

    OtherWindow other(screen.display());
    ASSERT_TRUE(other.takeFocus()) << "the other window did not get the keyboard";
    ASSERT_TRUE(waitUntil(client, [&] { return !searchFocused(client); })) << "the program kept the keyboard";
    ASSERT_TRUE(framesDrawn(3)) << "no frames while the window was away";
    const test::Picture away = screenshot(client);

    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKeys({XK_f, XK_l, XK_a, XK_g});
    EXPECT_TRUE(waitUntil(
        client, [&] { return searchText(client) == "flag"; }, 20000))
        << "the field holds \"" << searchText(client) << "\"; the focus is on "
        << ask(client, "QUERY_FOCUSED");
    EXPECT_TRUE(searchFocused(client));
    // Before the visit the field was focused and empty, and while the
    // window was away unfocused and empty: the text changes it from both.
    test::Picture after;
    waitUntil(client, [&] {
        after = screenshot(client);
        return after.width > 0 && differingShare(away, after, field) > 0.01 &&
               differingShare(before, after, field) > 0.01;
    });
    ASSERT_GT(after.width, 0);
    EXPECT_GT(differingShare(away, after, field), 0.01)
        << "the field looks as it did while the window was away";
    EXPECT_GT(differingShare(before, after, field), 0.01) << "the field does not show the text";
}

} // namespace
} // namespace qv
#endif
