// The focus changes the layer hands the platform: only the focus truly
// coming into a window of ours or leaving it, made for real on the test
// server (a child window given the focus, another client's keyboard grab,
// the focus following the pointer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_keys.h"

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

// Another program on a connection of its own, with a window of its own.
struct OtherClient {
    OtherClient() {
        display = XOpenDisplay(XvfbServer::instance().display().c_str());
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 900, 700, 100, 100, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~OtherClient() {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    void sync() const { XSync(display, False); }
    void grabKeyboard() const {
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        sync();
    }
    void ungrabKeyboard() const {
        XUngrabKeyboard(display, CurrentTime);
        sync();
    }
    void focus(Window w) const {
        XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
        sync();
    }

    Display* display = nullptr;
    Window window = 0;
};

class X11FocusTest : public X11LayerTest {
protected:
    // The focus states posted for the window since the last call, in order.
    std::string changes(uint16_t index) {
        std::string out;
        auto events = settle();
        for (auto* e : only<detached::FocusChangedEvent>(events, detached::kFocusChangedEvent))
            if (e->window == index) out += e->focused ? "in " : "out ";
        return out;
    }
    // The key events posted for the window since the last call: "+" for a
    // press, "-" for a release, each followed by the key and a space.
    std::string keys(uint16_t index) {
        std::string out;
        auto events = settle();
        for (auto* e : only<detached::KeyEvent>(events, detached::kKeyEvent))
            if (e->window == index && !e->repeat) out += (e->down ? "+" : "-") + std::to_string(e->key) + " ";
        return out;
    }
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(layer_.display(), DefaultScreen(layer_.display()), x, y, CurrentTime);
        XSync(layer_.display(), False);
    }
};

// The focus moved into a window inside ours and back is still ours; it
// goes when another program takes it.
TEST_F(X11FocusTest, TheFocusInAChildWindowStaysTheWindows) {
    NativeWindow w = openWindow(3);
    Display* d = layer_.display();
    Window child = XCreateSimpleWindow(d, Window(w), 10, 10, 50, 50, 0, 0, 0);
    XMapWindow(d, child);
    XSync(d, False);
    EXPECT_EQ(changes(3), "");
    XSetInputFocus(d, child, RevertToParent, CurrentTime);
    EXPECT_EQ(changes(3), "") << "the focus went into the window's own child";
    EXPECT_EQ(layer_.activeWindow(), w);
    XSetInputFocus(d, Window(w), RevertToParent, CurrentTime);
    EXPECT_EQ(changes(3), "") << "the focus came back from the window's own child";
    XSetInputFocus(d, child, RevertToParent, CurrentTime);
    settle();
    OtherClient other;
    other.focus(other.window);
    EXPECT_EQ(changes(3), "out ") << "the focus left from the child";
    EXPECT_EQ(layer_.activeWindow(), NativeWindow(0));
    XSetInputFocus(d, child, RevertToParent, CurrentTime);
    EXPECT_EQ(changes(3), "in ") << "the focus came into the child from outside";
    XDestroyWindow(d, child);
    layer_.destroyWindow(w);
}

// Another program's keyboard grab (a window switcher) takes the keyboard
// until it ends, and a focus change while it lasts repeats nothing: every
// loss has one return.
TEST_F(X11FocusTest, AKeyboardGrabIsALossUntilItEndsAndTheChangesPair) {
    NativeWindow w = openWindow(4);
    OtherClient other;
    EXPECT_EQ(changes(4), "");
    // A switch that comes back to the window.
    other.grabKeyboard();
    EXPECT_EQ(changes(4), "out ");
    other.ungrabKeyboard();
    EXPECT_EQ(changes(4), "in ");
    // A switch to the other program, the focus moved while grabbed.
    other.grabKeyboard();
    other.focus(other.window);
    other.ungrabKeyboard();
    EXPECT_EQ(changes(4), "out ");
    // And a switch back, the focus given while grabbed.
    other.grabKeyboard();
    other.focus(Window(w));
    EXPECT_EQ(changes(4), "in ");
    other.ungrabKeyboard();
    EXPECT_EQ(changes(4), "") << "the grab's end repeated the return";
    EXPECT_EQ(layer_.activeWindow(), w);
    layer_.destroyWindow(w);
}

// With the focus following the pointer (PointerRoot), the window under the
// pointer hears of it, but the focus itself never came to the window: the
// pointer crossing it changes nothing.
TEST_F(X11FocusTest, ThePointerCrossingTheWindowUnderPointerRootFocusChangesNothing) {
    NativeWindow w = openWindow(5, 200, 100);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    movePointer(rec.x + 600, rec.y + 600);
    EXPECT_EQ(changes(5), "");
    XSetInputFocus(layer_.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    EXPECT_EQ(changes(5), "out ");
    for (int step = 0; step < 3; ++step) {
        movePointer(rec.x + 20 + step, rec.y + 20);
        movePointer(rec.x + 600, rec.y + 600 + step);
    }
    movePointer(rec.x + 30, rec.y + 30);
    EXPECT_EQ(changes(5), "") << "the pointer's crossings reached the platform";
    XSetInputFocus(layer_.display(), Window(w), RevertToParent, CurrentTime);
    EXPECT_EQ(changes(5), "in ");
    layer_.destroyWindow(w);
}

// The window lets go of its keys where it may hear them no more: with the
// focus following the pointer, as the pointer leaves (and a key released
// meanwhile does not go up twice as the pointer comes back); with the focus
// given to another program, at once, the keys still held too (they go up
// again where they are released after the focus came back).
TEST_F(X11FocusTest, KeysGoUpWhereTheWindowHearsThemNoMore) {
    NativeWindow w = openWindow(6, 200, 100);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    Display* d = layer_.display();
    const std::string a = std::to_string(int(x11::kKeyA)) + " ",
                      s = std::to_string(int(x11::kKeyA) + 18) + " ";
    // The pointer's focus.
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    movePointer(rec.x + 20, rec.y + 20);
    settle();
    key(XK_a, true);
    EXPECT_EQ(keys(6), "+" + a);
    movePointer(rec.x + 600, rec.y + 600);
    EXPECT_EQ(keys(6), "-" + a) << "the keyboard left with the pointer";
    key(XK_a, false);
    movePointer(rec.x + 30, rec.y + 30);
    EXPECT_EQ(keys(6), "") << "released twice";
    // The focus given to another program and back.
    XSetInputFocus(d, Window(w), RevertToParent, CurrentTime);
    settle();
    key(XK_a, true);
    key(XK_s, true);
    EXPECT_EQ(keys(6), "+" + a + "+" + s);
    OtherClient other;
    other.focus(other.window);
    EXPECT_EQ(keys(6), "-" + a + "-" + s) << "the keys outlived the focus";
    key(XK_a, false);
    other.sync();
    XSetInputFocus(d, Window(w), RevertToParent, CurrentTime);
    EXPECT_EQ(keys(6), "") << "released twice";
    key(XK_s, false);
    EXPECT_EQ(keys(6), "-" + s);
    layer_.destroyWindow(w);
}

// Every way the focus leaves the window lets go of the keys it holds at
// once, whatever the focus-out's detail, with the pointer staying inside:
// the focus given to another program from the window itself (nonlinear)
// or from the pointer's root while the pointer is in the window (pointer),
// into a window inside it (inferior), to no window, and another program's
// keyboard grab.
TEST_F(X11FocusTest, EveryFocusOutLetsGoOfTheKeysAtOnce) {
    NativeWindow w = openWindow(8, 200, 100);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    Display* d = layer_.display();
    Window child = XCreateSimpleWindow(d, Window(w), 10, 10, 50, 50, 0, 0, 0);
    XMapWindow(d, child);
    OtherClient other;
    const std::string a = std::to_string(int(x11::kKeyA)) + " ";
    struct Way {
        const char* name;
        bool pointerRoot; // the focus follows the pointer before
        int leave;        // 0 another program, 1 the child, 2 none, 3 a grab
    };
    for (const Way way : {Way{"to another program", false, 0}, Way{"from the pointer's root", true, 0},
                          Way{"into the window's child", false, 1}, Way{"to no window", false, 2},
                          Way{"to another program's grab", false, 3}}) {
        SCOPED_TRACE(way.name);
        movePointer(rec.x + 120, rec.y + 70);
        if (way.pointerRoot)
            XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        else
            XSetInputFocus(d, Window(w), RevertToParent, CurrentTime);
        settle();
        key(XK_a, true);
        EXPECT_EQ(keys(8), "+" + a);
        if (way.leave == 0) other.focus(other.window);
        if (way.leave == 1) XSetInputFocus(d, child, RevertToParent, CurrentTime);
        if (way.leave == 2) XSetInputFocus(d, None, RevertToNone, CurrentTime);
        if (way.leave == 3) other.grabKeyboard();
        EXPECT_EQ(keys(8), "-" + a) << "the key outlived the focus";
        key(XK_a, false);
        XSync(d, False);
        if (way.leave == 3) other.ungrabKeyboard();
        EXPECT_EQ(keys(8), "") << "released twice";
    }
    XDestroyWindow(d, child);
    layer_.destroyWindow(w);
}

// A window activated the moment it is shown (a dialog opened from a click)
// is not mapped yet: it gets the keyboard once the server has mapped it,
// with no window manager to hand it over. One hidden again before its map
// gets nothing.
TEST_F(X11FocusTest, AWindowActivatedBeforeItsMapGetsTheKeyboardOnceMapped) {
    Display* d = layer_.display();
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    const auto focusOf = [d] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(d, &f, &revert);
        return f;
    };
    for (const bool hiddenFirst : {false, true}) {
        SCOPED_TRACE(hiddenFirst ? "hidden before its map" : "shown");
        NativeWindowParams p;
        p.index = 9;
        p.x = 400;
        p.y = 300;
        p.width = 200;
        p.height = 150;
        p.dpi = 96;
        NativeWindow w = layer_.createWindow(p);
        layer_.showState(w, 1);
        layer_.activate(w);
        if (hiddenFirst) layer_.showState(w, 0);
        if (!hiddenFirst) {
            ASSERT_TRUE(waitForTheMap(w));
            EXPECT_TRUE(pumpUntil([&] { return focusOf() == Window(w); }))
                << "the focus is 0x" << std::hex << focusOf() << ", the window 0x" << w;
        } else {
            XSync(d, False);
            layer_.pumpEvents(50);
            layer_.showState(w, 1);
            ASSERT_TRUE(waitForTheMap(w));
            layer_.pumpEvents(50);
            EXPECT_NE(focusOf(), Window(w)) << "a window hidden before its map took the keyboard";
        }
        layer_.destroyWindow(w);
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        settle();
    }
}

} // namespace
