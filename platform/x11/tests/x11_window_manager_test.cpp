// The X layer with a window manager on the display: window states go to
// the manager as client messages and come back as placements.
#include <algorithm>
#include <chrono>
#include <functional>

#include <unistd.h>

#include "platform/x11/tests/mini_wm.h"
#include "platform/x11/tests/x11_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

class X11ManagedTest : public X11LayerTest {
protected:
    void SetUp() override {
        X11LayerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(wm_.start(XvfbServer::instance().display()));
    }
    void TearDown() override {
        wm_.stop();
        X11LayerTest::TearDown();
    }

    std::vector<std::string> netStates(NativeWindow w) {
        Display* d = layer_.display();
        std::vector<std::string> out;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, Window(w), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data)
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                out.push_back(name);
                XFree(name);
            }
        if (data) XFree(data);
        std::sort(out.begin(), out.end());
        return out;
    }

    bool hasState(NativeWindow w, const char* state) {
        auto s = netStates(w);
        return std::find(s.begin(), s.end(), state) != s.end();
    }

    XWindowAttributes attributes(NativeWindow w) {
        XWindowAttributes a{};
        XGetWindowAttributes(layer_.display(), Window(w), &a);
        return a;
    }

    // Lets the manager's thread act and the layer take the results, for
    // checks that nothing more happens.
    void settleManaged() {
        for (int i = 0; i < 3; ++i) settle();
    }

    // Pumps until the manager's work shows (a loaded machine runs its
    // thread late), then once more so that nothing still in flight is
    // missed; false after 30 s without it.
    bool settleUntil(const std::function<bool()>& done) {
        if (!pumpUntil([&] {
                drain();
                return done();
            }))
            return false;
        settleManaged();
        return true;
    }

    int32_t modeOf(NativeWindow w) {
        NativeWindowInfo info;
        layer_.queryWindow(w, info);
        return info.mode;
    }

    MiniWindowManager wm_;
};

TEST_F(X11ManagedTest, FullScreenGoesThroughTheManagerAndRestoresThePlacement) {
    NativeWindow w = openWindow(0, 320, 240);
    ASSERT_TRUE(layer_.isWindow(w));
    layer_.setClientPosition(w, 70, 80);
    ASSERT_TRUE(settleUntil([&] { return attributes(w).x == 70 && attributes(w).y == 80; }));
    int before = wm_.stateMessages();
    ASSERT_TRUE(layer_.setFullscreen(w, true));
    EXPECT_TRUE(settleUntil([&] {
        return hasState(w, "_NET_WM_STATE_FULLSCREEN") && attributes(w).width == 1280 && modeOf(w) == 3;
    }));
    EXPECT_GT(wm_.stateMessages(), before);
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(attributes(w).width, 1280);
    EXPECT_EQ(attributes(w).height, 1024);
    NativeWindowInfo info;
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 3);
    ASSERT_TRUE(layer_.setFullscreen(w, false));
    EXPECT_TRUE(settleUntil([&] {
        return !hasState(w, "_NET_WM_STATE_FULLSCREEN") && attributes(w).width == 320 && modeOf(w) == 0;
    }));
    EXPECT_FALSE(hasState(w, "_NET_WM_STATE_FULLSCREEN"));
    XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.x, 70);
    EXPECT_EQ(a.y, 80);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 0);
    EXPECT_EQ(info.clientWidth, 320);
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, StatesOfMappedWindowsAreAskedOfTheManager) {
    NativeWindow w = openWindow(1, 200, 150);
    int before = wm_.stateMessages();
    layer_.setTopMost(w, true);
    layer_.showState(w, 5); // maximise
    EXPECT_TRUE(settleUntil([&] {
        return hasState(w, "_NET_WM_STATE_ABOVE") && hasState(w, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               hasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ") && attributes(w).width == 1280 && modeOf(w) == 2;
    }));
    // Above, then both halves of maximising in one message: the manager
    // never holds the window half-maximised.
    EXPECT_EQ(wm_.stateMessages(), before + 2);
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_EQ(attributes(w).width, 1280);
    NativeWindowInfo info;
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 2);
    layer_.showState(w, 6); // restore
    layer_.setTopMost(w, false);
    EXPECT_TRUE(settleUntil([&] { return netStates(w).empty() && attributes(w).width == 200; }));
    EXPECT_EQ(netStates(w), std::vector<std::string>{});
    EXPECT_EQ(attributes(w).width, 200);
    EXPECT_EQ(attributes(w).height, 150);
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, StatesOfUnmappedWindowsAreWrittenForTheManagerToReadAtMapTime) {
    int before = wm_.stateMessages();
    NativeWindowParams p;
    p.index = 2;
    p.x = 10;
    p.y = 10;
    p.width = 120;
    p.height = 90;
    p.windowFlags = kWindowNoTaskBarIcon | kWindowTopMost;
    NativeWindow w = layer_.createWindow(p);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(netStates(w), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}));
    layer_.showState(w, 1);
    X11Window rec;
    EXPECT_TRUE(settleUntil([&] { return layer_.windowRecord(w, rec) && rec.mapped; }));
    EXPECT_EQ(wm_.stateMessages(), before);
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    EXPECT_TRUE(rec.mapped);
    EXPECT_EQ(netStates(w), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}));
    layer_.destroyWindow(w);
}

// The user maximises and minimises through the manager (its title bar, a
// pager) as well as through requests: the window mode follows either way,
// and each change reaches the UI as a size-move event.
TEST_F(X11ManagedTest, WindowModeFollowsWhatTheManagerDid) {
    NativeWindow w = openWindow(5, 200, 150);
    Display* other = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(other, nullptr);
    auto maximiseFromOutside = [&](bool on) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = Window(w);
        ev.xclient.message_type = XInternAtom(other, "_NET_WM_STATE", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0;
        ev.xclient.data.l[1] = long(XInternAtom(other, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        ev.xclient.data.l[2] = long(XInternAtom(other, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        ev.xclient.data.l[3] = 2;
        XSendEvent(other, DefaultRootWindow(other), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ev);
        XFlush(other);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t mode;
        bool visible;
    };
    const Step steps[] = {
        {"maximised by the user", [&] { maximiseFromOutside(true); }, 2, true},
        {"minimised by a request", [&] { layer_.showState(w, 3); }, 1, false},
        {"shown again, still maximised", [&] { layer_.showState(w, 1); }, 2, true},
        {"restored by the user", [&] { maximiseFromOutside(false); }, 0, true},
        {"minimised again", [&] { layer_.showState(w, 4); }, 1, false},
        {"shown again", [&] { layer_.showState(w, 1); }, 0, true},
    };
    int32_t reported = 0;
    for (const Step& step : steps) {
        step.act();
        NativeWindowInfo info;
        auto deadline = stateDeadline();
        do {
            XSync(layer_.display(), False);
            layer_.pumpEvents(10);
            auto events = drain();
            for (auto* e : only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent))
                reported = e->windowMode;
            layer_.queryWindow(w, info);
        } while ((info.mode != step.mode || reported != step.mode || info.visible != step.visible) &&
                 std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(info.mode, step.mode) << step.what;
        EXPECT_EQ(reported, step.mode) << step.what;
        EXPECT_EQ(info.visible, step.visible) << step.what;
    }
    XCloseDisplay(other);
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, ActivationIsAskedOfTheManager) {
    NativeWindow a = openWindow(3, 100, 100);
    NativeWindow b = openWindow(4, 100, 100);
    int before = wm_.activeMessages();
    layer_.activate(a);
    EXPECT_TRUE(settleUntil([&] { return wm_.activeMessages() > before && layer_.activeWindow() == a; }));
    EXPECT_EQ(wm_.activeMessages(), before + 1);
    EXPECT_EQ(layer_.activeWindow(), a);
    auto events = settle();
    layer_.activate(b);
    events = settle();
    EXPECT_TRUE(settleUntil([&] { return layer_.activeWindow() == b; }));
    EXPECT_EQ(layer_.activeWindow(), b);
    layer_.destroyWindow(a);
    layer_.destroyWindow(b);
}

// Raising a window brings it to the front with the keyboard; a window
// that takes no focus only comes to the front.
TEST_F(X11ManagedTest, RaisingAWindowActivatesItUnlessItTakesNoFocus) {
    NativeWindow a = openWindow(3, 100, 100);
    NativeWindow b = openWindow(4, 100, 100);
    NativeWindow popup = openWindow(5, 60, 40, 96, kWindowPopup | kWindowNoActivate);
    layer_.activate(a);
    auto deadline = stateDeadline();
    while (layer_.activeWindow() != a && std::chrono::steady_clock::now() < deadline) settle();
    ASSERT_EQ(layer_.activeWindow(), a);
    int before = wm_.activeMessages();
    layer_.raise(b);
    deadline = stateDeadline();
    while (layer_.activeWindow() != b && std::chrono::steady_clock::now() < deadline) settle();
    EXPECT_EQ(layer_.activeWindow(), b);
    EXPECT_EQ(wm_.activeMessages(), before + 1);
    layer_.raise(popup);
    settleManaged();
    EXPECT_EQ(wm_.activeMessages(), before + 1);
    EXPECT_EQ(layer_.activeWindow(), b);
    layer_.destroyWindow(popup);
    layer_.destroyWindow(b);
    layer_.destroyWindow(a);
}

// What a manager reads of the windows: hints and properties.
class X11HintsTest : public X11LayerTest {
protected:
    std::vector<unsigned long> property(NativeWindow w, const char* name) {
        Display* d = layer_.display();
        std::vector<unsigned long> out;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, Window(w), XInternAtom(d, name, False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            // Xlib hands 32-bit items over as longs, sign-extended.
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
        if (data) XFree(data);
        return out;
    }
};

TEST_F(X11HintsTest, WindowRequestsLandInTheirProperties) {
    NativeWindow owner = openWindow(0, 200, 150);
    NativeWindow w = openWindow(1, 200, 150, 96, kWindowNoDecoration);
    NativeWindow popup = openWindow(2, 80, 60, 96, kWindowPopup | kWindowNoActivate);
    // No decorations for the custom frame.
    auto motif = property(w, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_EQ(motif[0], 2u);
    EXPECT_EQ(motif[2], 0u);
    EXPECT_TRUE(property(owner, "_MOTIF_WM_HINTS").empty());
    // Opacity, and none at full opacity.
    layer_.setOpacity(w, 128);
    EXPECT_EQ(property(w, "_NET_WM_WINDOW_OPACITY"), std::vector<unsigned long>{0x80808080ul});
    layer_.setOpacity(w, 255);
    EXPECT_TRUE(property(w, "_NET_WM_WINDOW_OPACITY").empty());
    // Owner.
    layer_.setOwner(w, owner);
    EXPECT_EQ(property(w, "WM_TRANSIENT_FOR"), std::vector<unsigned long>{owner});
    EXPECT_EQ(layer_.owner(w), owner);
    layer_.setOwner(w, 0);
    EXPECT_TRUE(property(w, "WM_TRANSIENT_FOR").empty());
    // Limits at the window's DPI, with the client origin placed exactly.
    layer_.setLimits(w, 300, 0, 800, 600);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(layer_.display(), Window(w), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 300);
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_height, 600);
    EXPECT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    // Popups bypass the manager and never take the focus.
    XWindowAttributes a{};
    XGetWindowAttributes(layer_.display(), Window(popup), &a);
    EXPECT_TRUE(a.override_redirect);
    XWMHints* wm = XGetWMHints(layer_.display(), Window(popup));
    ASSERT_NE(wm, nullptr);
    EXPECT_FALSE(wm->input);
    XFree(wm);
    layer_.setActivatable(popup, true);
    wm = XGetWMHints(layer_.display(), Window(popup));
    ASSERT_NE(wm, nullptr);
    EXPECT_TRUE(wm->input);
    XFree(wm);
    layer_.destroyWindow(popup);
    layer_.destroyWindow(w);
    layer_.destroyWindow(owner);
}

// Every window the platform makes has a title until the UI names it; a
// window the manager frames asks for its dark frame. Popups and hosted
// children are no managed windows and get neither.
TEST_F(X11HintsTest, NewWindowsAreNamedAndFramedDark) {
    auto text = [&](NativeWindow w, const char* name) {
        Display* d = layer_.display();
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(d, Window(w), XInternAtom(d, name, False), 0, 64, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 8)
            out.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return out;
    };
    NativeWindow host = openWindow(0, 300, 200);
    struct Case {
        const char* what;
        uint32_t flags;
        bool hosted;
        const char* title;
        const char* variant;
    };
    const Case cases[] = {
        {"system frame", 0, false, "New Window", "dark"},
        {"custom frame", kWindowNoDecoration, false, "New Window", "dark"},
        {"popup", kWindowPopup | kWindowNoDecoration, false, "New Window", ""},
        {"translucent overlay", kWindowNoDecoration | kWindowTransparency, false, "New Window", ""},
        {"hosted child", kWindowChild, true, "", ""},
    };
    uint16_t index = 1;
    for (const Case& c : cases) {
        NativeWindow w = openWindow(index++, 120, 90, 96, c.flags, c.hosted ? host : 0);
        ASSERT_NE(w, 0u) << c.what;
        EXPECT_EQ(text(w, "_NET_WM_NAME"), c.title) << c.what;
        EXPECT_EQ(text(w, "WM_NAME"), c.title) << c.what;
        EXPECT_EQ(text(w, "_GTK_THEME_VARIANT"), c.variant) << c.what;
        layer_.setTitle(w, "Named");
        EXPECT_EQ(text(w, "_NET_WM_NAME"), "Named") << c.what;
        layer_.destroyWindow(w);
    }
    layer_.destroyWindow(host);
}

TEST_F(X11HintsTest, ClickThroughWindowsLetThePointerPass) {
    NativeWindow below = openWindow(3, 200, 150);
    NativeWindow glass = openWindow(4, 200, 150);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(glass, rec));
    int screen = DefaultScreen(layer_.display());
    auto pressesOn = [&](int window) {
        XTestFakeMotionEvent(layer_.display(), screen, rec.x + 40, rec.y + 40, CurrentTime);
        XTestFakeButtonEvent(layer_.display(), 1, True, CurrentTime);
        XTestFakeButtonEvent(layer_.display(), 1, False, CurrentTime);
        auto events = settle();
        int presses = 0;
        for (auto* m : only<detached::MouseEvent>(events, detached::kMouseEvent))
            presses += m->window == window && !m->isMove && m->down;
        return presses;
    };
    EXPECT_EQ(pressesOn(4), 1);
    layer_.setInputTransparent(glass, true);
    EXPECT_EQ(pressesOn(4), 0);
    EXPECT_EQ(pressesOn(3), 1);
    layer_.setInputTransparent(glass, false);
    EXPECT_EQ(pressesOn(4), 1);
    layer_.destroyWindow(glass);
    layer_.destroyWindow(below);
}

} // namespace

namespace {

bool viewable(Display* d, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

} // namespace

// A window can go before the manager answers its map request; the manager
// takes the error its answer gets and goes on, even where nothing else in
// the process has replaced Xlib's handler, which ends the process.
TEST(MiniWindowManagerTest, AWindowGoneBeforeItsAnswerLeavesTheManagerRunning) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    const XErrorHandler before = XSetErrorHandler(nullptr);
    {
        MiniWindowManager wm;
        ASSERT_TRUE(wm.start(server.display()));
        Display* d = XOpenDisplay(server.display().c_str());
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < 50; ++i) {
            const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
            XMapWindow(d, gone);
            XDestroyWindow(d, gone);
        }
        const Window kept = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, kept);
        XSync(d, False);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!viewable(d, kept) && std::chrono::steady_clock::now() < until) usleep(5000);
        EXPECT_TRUE(viewable(d, kept));
        XDestroyWindow(d, kept);
        XCloseDisplay(d);
    }
    XSetErrorHandler(before);
}
