#pragma once
// The pixels of the standalone program's window as the X server holds them,
// read without a command to the program (so nothing but its own frames
// draws them), and the keyboard and its focus on a connection of the
// test's own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/x11/tests/other_program_drag.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"
#include "tools/gui_shell/tests/e2e/xtest_pointer.h"

namespace qv::e2e {

// The pixels of a box of the program's window as the X server holds them.
class WindowPixels {
public:
    WindowPixels() : d_(XOpenDisplay(nullptr)) {}
    ~WindowPixels() {
        if (d_) XCloseDisplay(d_);
    }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    bool find(const char* title) {
        window_ = d_ ? platform::x11::xtest::topLevelTitled(d_, title) : 0;
        return window_ != 0;
    }
    std::vector<uint32_t> of(const Box& b) {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(d_, window_, b.x, b.y, unsigned(b.w), unsigned(b.h), AllPlanes, ZPixmap);
        if (!image) return out;
        out.reserve(size_t(b.w) * size_t(b.h));
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) out.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        return out;
    }
    // Types a key of the keyboard (its keysym) down or up.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
    }

    // The keyboard follows the pointer (no window manager, or one whose
    // focus follows the mouse).
    void focusFollowsPointer() {
        XSetInputFocus(d_, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(d_, False);
    }
    // Gives the keyboard to that window (0: the program's), as a window
    // manager does.
    void focusOn(Window w = 0) {
        XSetInputFocus(d_, w ? w : window_, RevertToPointerRoot, CurrentTime);
        XSync(d_, False);
    }
    // A window of another program on the screen at that place, mapped; 0
    // when none could be made. It goes with this connection.
    Window otherWindow(int x, int y, int w, int h) {
        if (!d_) return 0;
        const Window other = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), 0,
                                                 0, WhitePixel(d_, DefaultScreen(d_)));
        XSelectInput(d_, other, StructureNotifyMask);
        XMapWindow(d_, other);
        for (XEvent ev;;) {
            XWindowEvent(d_, other, StructureNotifyMask, &ev);
            if (ev.type == MapNotify) return other;
        }
    }

private:
    Display* d_ = nullptr;
    Window window_ = 0;
};

// Polls the box's pixels until they pass the check, at most `limit`;
// answers how long that took (the limit when they never did).
template <typename Check>
double secondsUntil(WindowPixels& pixels, const Box& box, Check ok, double limit,
                    std::vector<uint32_t>& seen) {
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (;;) {
        seen = pixels.of(box);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ok(seen) || s >= limit) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

#ifdef KMO_STANDALONE_PROGRAM
// The standalone program with real frames, the real pointer, its window's
// pixels and the boxes of its panel keyboard and its root.
struct TypedKeysProgram {
    // Call through ASSERT_NO_FATAL_FAILURE.
    void start() {
        ASSERT_TRUE(pointer.open());
        ASSERT_TRUE(launchWithRealFrames(client, KMO_STANDALONE_PROGRAM, dir, config));
        ASSERT_TRUE(pointer.waitForWindow("KM-Ostrel", ox, oy));
        ASSERT_TRUE(pixels.find("KM-Ostrel"));
        ASSERT_TRUE(pickedBox(client, "type", "OstKeys", keys));
        ASSERT_TRUE(pickedBox(client, "type", "OstRoot", root));
    }
    // The keyboard's pixels with the pointer inside the window above it and
    // what its motion set moving at rest.
    std::vector<uint32_t> idleKeys() {
        pointer.moveTo(ox + keys.x + keys.w / 2, oy + keys.y - 200);
        ask(client, "WAIT 10");
        waitForTheDrawingToStop(client, 20000);
        return pixels.of(keys);
    }

    TempFolder dir, config;
    GUIClient client;
    Pointer pointer;
    WindowPixels pixels;
    int ox = 0, oy = 0;
    Box keys, root;
};
#endif

} // namespace qv::e2e
