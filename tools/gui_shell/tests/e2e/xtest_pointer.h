#pragma once
// The real pointer on an X server (XTest), moved as a hand moves it: in
// small steps with a pause after each, pressed and released with a pause
// between; the real keyboard's keys; and the screen position and size of
// the program's top-level window.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/x11/tests/other_program_drag.h"

namespace qv::e2e {

class Pointer {
public:
    // The display by name (":141"), or the one DISPLAY names when empty.
    explicit Pointer(const std::string& display = std::string())
        : d_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {}
    ~Pointer() {
        if (d_) XCloseDisplay(d_);
    }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    bool open() const { return d_ != nullptr; }
    void moveTo(int x, int y, int step = 2) {
        const int n = std::max(1, std::max(std::abs(x - x_), std::abs(y - y_)) / step);
        const int x0 = x_, y0 = y_;
        for (int k = 1; k <= n; ++k) place(x0 + (x - x0) * k / n, y0 + (y - y0) * k / n);
    }
    void place(int x, int y) {
        XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, CurrentTime);
        XSync(d_, False);
        x_ = x, y_ = y;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    void press(unsigned button, bool down) {
        XTestFakeButtonEvent(d_, button, down ? True : False, CurrentTime);
        XSync(d_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    void click(unsigned button) {
        XTestFakeButtonEvent(d_, button, True, CurrentTime);
        XSync(d_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        XTestFakeButtonEvent(d_, button, False, CurrentTime);
        XSync(d_, False);
    }
    // A key of the keyboard, down or up, with a pause after.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // Types lower-case letters and spaces.
    void type(const std::string& text) {
        for (char c : text) {
            const KeySym sym = c == ' ' ? XK_space : KeySym(XK_a + (c - 'a'));
            key(sym, true);
            key(sym, false);
        }
    }
    int screenWidth() const { return DisplayWidth(d_, DefaultScreen(d_)); }
    int screenHeight() const { return DisplayHeight(d_, DefaultScreen(d_)); }
    // The program's viewable top-level window with that title, 0 for none.
    Window window(const char* title) { return platform::x11::xtest::topLevelTitled(d_, title); }
    // Where that window lies on the screen.
    bool windowOrigin(const char* title, int& x, int& y) {
        const Window w = window(title);
        Window child = 0;
        return w && XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
    }
    // Gives that window the keyboard focus, as a window manager does when
    // it is clicked.
    bool focus(const char* title) {
        const Window w = window(title);
        if (!w) return false;
        XSetInputFocus(d_, w, RevertToParent, CurrentTime);
        XSync(d_, False);
        return true;
    }
    // Sizes that window as a window manager would.
    bool resize(const char* title, int width, int height) {
        const Window w = window(title);
        if (!w) return false;
        XResizeWindow(d_, w, unsigned(width), unsigned(height));
        XSync(d_, False);
        return true;
    }
    // Waits for that window to be on the screen, for at most 30 s of wall
    // time (a loaded machine maps a debug build's window late).
    bool waitForWindow(const char* title, int& x, int& y) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!windowOrigin(title, x, y)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    Display* d_ = nullptr;
    int x_ = 0, y_ = 0;
};

} // namespace qv::e2e
