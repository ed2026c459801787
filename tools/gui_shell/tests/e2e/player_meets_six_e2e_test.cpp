// The standalone KMOstrel as a new player meets it at 96 and 144 DPI, on a
// screen of its own wide enough for the default window, with the real
// pointer (XTest motion in small steps) and the real keyboard, each case
// checked in the pixels the screen shows: a typed note ends with the
// window's focus whichever way it goes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

class PlayerMeetsSix : public DesktopScaleE2E, public ::testing::WithParamInterface<int> {
protected:
    double scale() const { return shownDpi / 96.0; }
    // The pixels the screen shows of a box of the program's window.
    std::vector<uint32_t> shownPixels(const Box& b) {
        Shown s;
        std::vector<uint32_t> out;
        if (!readWindow(display_, pointer->window("KM-Ostrel"), s)) return out;
        for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, s.height); ++y)
            for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, s.width); ++x) out.push_back(s.at(x, y));
        return out;
    }
    // Polls the box's pixels until they pass the check, for at most 10 s.
    template <class Check> bool shownUntil(const Box& b, Check ok, std::vector<uint32_t>& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            seen = shownPixels(b);
            if (ok(seen)) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void focusOn(Window w) {
        XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    // A window of another program on the screen, mapped.
    Window otherWindow(int x, int y, int w, int h) {
        const Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, unsigned(w),
                                                 unsigned(h), 0, 0, WhitePixel(display_, 0));
        XSelectInput(display_, other, StructureNotifyMask);
        XMapWindow(display_, other);
        for (XEvent ev;;) {
            XWindowEvent(display_, other, StructureNotifyMask, &ev);
            if (ev.type == MapNotify) return other;
        }
    }
};

// "a" held lights middle C; the keyboard's focus goes to another program's
// window while the pointer stays over the panel (the focus given to it as a
// click there or a window manager gives it, from the focus following the
// pointer or from the window itself), and "a" is released there: the key
// goes dark at once, with neither the focus nor the pointer coming back.
TEST_P(PlayerMeetsSix, ATypedNoteEndsWhenTheFocusGoesElsewhere) {
    ASSERT_TRUE(start(GetParam())) << mainViewport(*client).dump();
    GUIClient& c = *client;
    Box keys, root;
    ASSERT_TRUE(waitUntil(c, [&] { return pickedBox(c, "type", "OstKeys", keys); }));
    ASSERT_TRUE(pickedBox(c, "type", "OstRoot", root));
    const Window other = otherWindow(originX, originY + root.h + 20, 300, 80);
    ASSERT_NE(other, 0u);
    pointer->moveTo(originX + keys.x + keys.w / 2, originY + keys.y - int(std::lround(120 * scale())));
    ask(c, "WAIT 10");
    waitForTheDrawingToStop(c, 20000);
    const std::vector<uint32_t> idle = shownPixels(keys);
    ASSERT_EQ(idle.size(), size_t(keys.w) * size_t(keys.h));
    const Window ours = pointer->window("KM-Ostrel");
    struct Way {
        const char* name;
        bool pointerRoot;
    };
    for (const Way way : {Way{"from the focus following the pointer", true}, Way{"from the window", false}}) {
        SCOPED_TRACE(way.name);
        focusOn(way.pointerRoot ? Window(PointerRoot) : ours);
        ask(c, "WAIT 3");
        std::vector<uint32_t> seen;
        pointer->key(XK_a, true);
        ASSERT_TRUE(shownUntil(
            keys, [&](const std::vector<uint32_t>& p) { return p != idle; }, seen))
            << "the typed key never lit";
        focusOn(other);
        pointer->key(XK_a, false);
        EXPECT_TRUE(shownUntil(
            keys, [&](const std::vector<uint32_t>& p) { return p == idle; }, seen))
            << "the note outlived the focus";
    }
    XDestroyWindow(display_, other);
    XSync(display_, False);
}

INSTANTIATE_TEST_SUITE_P(Dpi, PlayerMeetsSix, ::testing::Values(96, 144));

} // namespace
} // namespace qv
#endif
