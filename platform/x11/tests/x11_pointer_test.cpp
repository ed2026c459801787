// Pointer drags, custom frames, smooth-scroll valuators, hosted children's
// keys and the visibility poll of the X layer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_input.h"

#include <X11/extensions/XInput2.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

TEST(X11FrameHit, TopBandAndItsCorners) {
    EXPECT_EQ(frameBorder(96), 8);
    EXPECT_EQ(frameBorder(144), 12);
    struct Case {
        int32_t x, y, hit;
    } cases[] = {
        {100, 0, kHitTop},    {100, 7, kHitTop},   {100, 8, kHitClient},   {0, 0, kHitTopLeft},
        {7, 3, kHitTopLeft},  {8, 3, kHitTop},     {192, 3, kHitTopRight}, {199, 7, kHitTopRight},
        {200, 3, kHitClient}, {-1, 3, kHitClient}, {100, -1, kHitClient},
    };
    for (const Case& c : cases) EXPECT_EQ(customFrameHit(c.x, c.y, 200, 8), c.hit) << c.x << "," << c.y;
}

TEST(X11Scroll, ValuatorStepsBecomeNotchesThatAddUp) {
    ScrollValuators axes;
    axes.addAxis(2, true, 15.0);
    axes.addAxis(3, false, -10.0); // a reversed horizontal axis
    float wx = 0, wy = 0;
    // The first position is only the baseline.
    EXPECT_FALSE(axes.apply(2, 100.0, wx, wy));
    EXPECT_TRUE(axes.apply(2, 115.0, wx, wy)); // one notch down
    EXPECT_FLOAT_EQ(wy, -1.0f);
    EXPECT_TRUE(axes.apply(2, 92.5, wx, wy)); // one and a half up
    EXPECT_FLOAT_EQ(wy, 0.5f);
    EXPECT_FALSE(axes.apply(2, 92.5, wx, wy));
    EXPECT_FALSE(axes.apply(3, 0.0, wx, wy));
    EXPECT_TRUE(axes.apply(3, 5.0, wx, wy));
    EXPECT_FLOAT_EQ(wx, -0.5f);
    // Valuators that do not scroll change nothing.
    EXPECT_FALSE(axes.apply(0, 400.0, wx, wy));
    // After a reset the next position is a baseline again.
    axes.reset();
    EXPECT_FALSE(axes.apply(2, 1000.0, wx, wy));
    EXPECT_FLOAT_EQ(wy, 0.5f);
    // A zero increment counts as one.
    ScrollValuators flat;
    flat.addAxis(0, true, 0.0);
    flat.apply(0, 1.0, wx, wy);
    flat.apply(0, 3.0, wx, wy);
    EXPECT_FLOAT_EQ(wy, -1.5f);
}

class X11PointerTest : public X11LayerTest {
protected:
    void moveTo(int32_t x, int32_t y) {
        XTestFakeMotionEvent(layer_.display(), DefaultScreen(layer_.display()), x, y, CurrentTime);
    }
    void button(unsigned b, bool down) { XTestFakeButtonEvent(layer_.display(), b, down, CurrentTime); }
    XWindowAttributes attributes(NativeWindow w) {
        XWindowAttributes a{};
        XGetWindowAttributes(layer_.display(), Window(w), &a);
        return a;
    }
};

TEST_F(X11PointerTest, PointerInputArrivesThroughXInput2) {
    EXPECT_TRUE(layer_.hasInput2());
}

TEST_F(X11PointerTest, MoveDragFollowsThePointerUntilTheRelease) {
    NativeWindow w = openWindow(0, 200, 120);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    moveTo(rec.x + 30, rec.y + 20);
    button(1, true);
    settle();
    EXPECT_EQ(layer_.captureWindow(), w);
    layer_.beginPointerDrag(w, WindowLayerI::kDragMove, 30, 20);
    moveTo(400, 300);
    auto events = settle();
    XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.x, 370);
    EXPECT_EQ(a.y, 280);
    // The UI hears where the window went, though the server's notice of it
    // finds the record already up to date.
    auto placed = only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.back()->x, 370);
    EXPECT_EQ(placed.back()->y, 280);
    auto moves = only<detached::MouseEvent>(events, detached::kMouseEvent);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back()->x, 30);
    EXPECT_EQ(moves.back()->y, 20);
    button(1, false);
    events = settle();
    EXPECT_EQ(layer_.pointerDrag(), int32_t(WindowLayerI::kDragNone));
    EXPECT_EQ(layer_.captureWindow(), 0u);
    auto buttons = only<detached::MouseEvent>(events, detached::kMouseEvent);
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.back()->isMove, 0);
    EXPECT_EQ(buttons.back()->down, 0);
    // After the release the pointer moves the window no more.
    moveTo(500, 500);
    settle();
    EXPECT_EQ(attributes(w).x, 370);
    layer_.destroyWindow(w);
}

TEST_F(X11PointerTest, ResizeDragSizesTheClientAreaToThePointer) {
    NativeWindow w = openWindow(1, 200, 120);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    // Grabbed 5 pixels inside the bottom-right corner.
    moveTo(rec.x + 195, rec.y + 115);
    button(1, true);
    settle();
    layer_.beginPointerDrag(w, WindowLayerI::kDragResize, 5, 5);
    moveTo(rec.x + 255, rec.y + 175);
    settle();
    XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.width, 260);
    EXPECT_EQ(a.height, 180);
    EXPECT_EQ(a.x, rec.x);
    button(1, false);
    settle();
    moveTo(rec.x + 100, rec.y + 100);
    settle();
    EXPECT_EQ(attributes(w).width, 260);
    // Without the capture a drag is forgotten at the first move.
    layer_.beginPointerDrag(w, WindowLayerI::kDragResize, 0, 0);
    moveTo(rec.x + 50, rec.y + 50);
    settle();
    EXPECT_EQ(layer_.pointerDrag(), int32_t(WindowLayerI::kDragNone));
    EXPECT_EQ(attributes(w).width, 260);
    layer_.destroyWindow(w);
}

// A resize drag keeps the client area at the minimum it was begun with.
TEST_F(X11PointerTest, ResizeDragKeepsToItsMinimum) {
    NativeWindow w = openWindow(1, 200, 120);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    moveTo(rec.x + 195, rec.y + 115);
    button(1, true);
    settle();
    layer_.beginPointerDrag(w, WindowLayerI::kDragResize, 5, 5, 150, 100);
    moveTo(rec.x + 55, rec.y + 35); // 60 x 40 without the minimum
    settle();
    XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.width, 150);
    EXPECT_EQ(a.height, 100);
    moveTo(rec.x + 175, rec.y + 95); // above it: follows the pointer
    settle();
    a = attributes(w);
    EXPECT_EQ(a.width, 180);
    EXPECT_EQ(a.height, 100);
    button(1, false);
    settle();
    layer_.destroyWindow(w);
}

TEST_F(X11PointerTest, CustomFrameTopBandResizesAndTheUiNeverSeesIt) {
    NativeWindow w = openWindow(2, 300, 200, 96, kWindowNoDecoration);
    NativeWindowInfo info;
    ASSERT_TRUE(layer_.queryWindow(w, info));
    EXPECT_EQ(info.frameWord, 65536u);
    EXPECT_EQ(info.frameKind, 3u);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    ASSERT_TRUE(rec.customFrame);
    struct Case {
        int32_t grabX; // inside the window, on the band
        int32_t dx, dy;
        int32_t x, y, width, height; // placement afterwards, relative to the start
    } cases[] = {
        {150, 0, -20, 0, -20, 300, 220},   // top edge up
        {150, 0, 30, 0, 30, 300, 170},     // top edge down
        {2, -10, -10, -10, -10, 310, 210}, // top-left corner
        {297, 15, -5, 0, -5, 315, 205},    // top-right corner
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(layer_.windowRecord(w, rec));
        int32_t x0 = rec.x, y0 = rec.y, w0 = rec.width, h0 = rec.height;
        moveTo(x0 + c.grabX, y0 + 3);
        auto hover = settle();
        EXPECT_TRUE(only<detached::MouseEvent>(hover, detached::kMouseEvent).empty()) << c.grabX;
        button(1, true);
        settle();
        moveTo(x0 + c.grabX + c.dx, y0 + 3 + c.dy);
        settle();
        button(1, false);
        auto events = settle();
        for (auto* m : only<detached::MouseEvent>(events, detached::kMouseEvent)) {
            EXPECT_NE(m->isMove, 0) << "a band press reached the UI";
        }
        XWindowAttributes a = attributes(w);
        EXPECT_EQ(a.x - x0, c.x) << c.grabX << "," << c.dy;
        EXPECT_EQ(a.y - y0, c.y) << c.grabX << "," << c.dy;
        EXPECT_EQ(a.width - w0 + 300, c.width) << c.grabX << "," << c.dy;
        EXPECT_EQ(a.height - h0 + 200, c.height) << c.grabX << "," << c.dy;
        // Back to the start for the next case.
        XMoveResizeWindow(layer_.display(), Window(w), x0, y0, unsigned(w0), unsigned(h0));
        settle();
    }
    // A sizing hook that keeps the width twice the height, dragged at the
    // top-left corner: the right and bottom edges stay.
    SizingHook twoToOne = [](void*, NativeWindow, int32_t* width, int32_t* height) { *width = *height * 2; };
    layer_.setSizingHook(w, twoToOne, nullptr);
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    {
        int32_t right = rec.x + rec.width, bottom = rec.y + rec.height;
        moveTo(rec.x + 2, rec.y + 2);
        settle();
        button(1, true);
        settle();
        moveTo(rec.x - 8, rec.y - 18);
        settle();
        button(1, false);
        settle();
        XWindowAttributes a = attributes(w);
        EXPECT_EQ(a.height, 220);
        EXPECT_EQ(a.width, 440);
        EXPECT_EQ(a.x + a.width, right);
        EXPECT_EQ(a.y + a.height, bottom);
    }
    layer_.setSizingHook(w, nullptr, nullptr);
    // Below the band the client gets its press as usual.
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    moveTo(rec.x + 150, rec.y + 100);
    button(1, true);
    button(1, false);
    auto events = settle();
    int presses = 0;
    for (auto* m : only<detached::MouseEvent>(events, detached::kMouseEvent))
        presses += !m->isMove && m->down;
    EXPECT_EQ(presses, 1);
    layer_.destroyWindow(w);
}

TEST_F(X11PointerTest, FrameOptionSwitchesDecoratedWindowsOnly) {
    NativeWindow plain = openWindow(3, 200, 100);
    NativeWindow popup = openWindow(4, 200, 100, 96, kWindowPopup | kWindowNoDecoration);
    X11Window rec;
    layer_.setFrameOption(plain, true);
    ASSERT_TRUE(layer_.windowRecord(plain, rec));
    EXPECT_TRUE(rec.customFrame);
    EXPECT_EQ(attributes(plain).width, 200);
    layer_.setFrameOption(plain, false);
    ASSERT_TRUE(layer_.windowRecord(plain, rec));
    EXPECT_FALSE(rec.customFrame);
    layer_.setFrameOption(popup, true);
    ASSERT_TRUE(layer_.windowRecord(popup, rec));
    EXPECT_FALSE(rec.customFrame);
    NativeWindowInfo info;
    layer_.queryWindow(popup, info);
    EXPECT_EQ(info.frameKind, 0u);
    EXPECT_EQ(info.frameWord, 0u);
    layer_.destroyWindow(plain);
    layer_.destroyWindow(popup);
}

// A window of another client that stands in for a plug-in host.
class HostWindow {
public:
    explicit HostWindow(const std::string& display) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_) return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 400, 300, 320, 240, 0, 0, 0);
        XSelectInput(d_, w_, KeyPressMask | KeyReleaseMask);
        XMapWindow(d_, w_);
        XSync(d_, False);
    }
    ~HostWindow() {
        if (d_) XCloseDisplay(d_);
    }
    Display* display() const { return d_; }
    NativeWindow window() const { return w_; }
    // The key events that reached the host: +code for presses, -code for releases.
    std::vector<int> keys() {
        std::vector<int> out;
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type == KeyPress) out.push_back(int(ev.xkey.keycode));
            if (ev.type == KeyRelease) out.push_back(-int(ev.xkey.keycode));
        }
        return out;
    }

private:
    Display* d_ = nullptr;
    Window w_ = 0;
};

TEST_F(X11PointerTest, HostedChildHandsUnclaimedKeysToTheHost) {
    HostWindow host(XvfbServer::instance().display());
    ASSERT_NE(host.display(), nullptr);
    NativeWindow child = openWindow(5, 200, 100, 96, kWindowChild, host.window());
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(child, rec));
    EXPECT_TRUE(rec.hosted);
    int a = XKeysymToKeycode(layer_.display(), XK_a), b = XKeysymToKeycode(layer_.display(), XK_b);
    // Not claimed: press and release go to the host, the UI sees nothing.
    platform_->setKeyCapture(5, false);
    key(XK_a, true);
    key(XK_a, false);
    auto events = settle();
    EXPECT_TRUE(only<detached::KeyEvent>(events, detached::kKeyEvent).empty());
    EXPECT_TRUE(only<detached::CharEvent>(events, detached::kCharEvent).empty());
    EXPECT_EQ(host.keys(), (std::vector<int>{a, -a}));
    // Claimed at the press: the key stays with the UI up to its release,
    // even when the claim ends meanwhile.
    platform_->setKeyCapture(5, true);
    key(XK_b, true);
    settle();
    platform_->setKeyCapture(5, false);
    key(XK_b, false);
    events = settle();
    EXPECT_TRUE(host.keys().empty());
    auto keys = only<detached::KeyEvent>(events, detached::kKeyEvent);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->down, 0);
    // Now unclaimed again.
    key(XK_b, true);
    key(XK_b, false);
    events = settle();
    EXPECT_TRUE(only<detached::KeyEvent>(events, detached::kKeyEvent).empty());
    EXPECT_EQ(host.keys(), (std::vector<int>{b, -b}));
    layer_.destroyWindow(child);
}

// A host's embedding widget resizes the child and may send made-up
// configure events with another, older size: the child keeps the size the
// server gave it.
TEST_F(X11PointerTest, HostedChildKeepsItsRealSizeAgainstMadeUpConfigureEvents) {
    HostWindow host(XvfbServer::instance().display());
    ASSERT_NE(host.display(), nullptr);
    NativeWindow child = openWindow(7, 200, 100, 96, kWindowChild, host.window());
    XResizeWindow(host.display(), Window(child), 300, 150);
    XEvent made{};
    made.xconfigure.type = ConfigureNotify;
    made.xconfigure.display = host.display();
    made.xconfigure.event = Window(child);
    made.xconfigure.window = Window(child);
    made.xconfigure.width = 120;
    made.xconfigure.height = 60;
    XSendEvent(host.display(), Window(child), False, StructureNotifyMask, &made);
    XSync(host.display(), False);
    settle();
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(child, rec));
    EXPECT_EQ(rec.width, 300);
    EXPECT_EQ(rec.height, 150);
    layer_.destroyWindow(child);
}

TEST_F(X11PointerTest, HostedChildIsShownOnlyWhileItsHostIs) {
    HostWindow host(XvfbServer::instance().display());
    ASSERT_NE(host.display(), nullptr);
    NativeWindow child = openWindow(6, 100, 80, 96, kWindowChild, host.window());
    NativeWindowInfo info;
    ASSERT_TRUE(layer_.queryWindow(child, info));
    EXPECT_TRUE(info.visible);
    XUnmapWindow(host.display(), Window(host.window()));
    XSync(host.display(), False);
    settle();
    ASSERT_TRUE(layer_.queryWindow(child, info));
    EXPECT_FALSE(info.visible);
    XMapWindow(host.display(), Window(host.window()));
    XSync(host.display(), False);
    settle();
    ASSERT_TRUE(layer_.queryWindow(child, info));
    EXPECT_TRUE(info.visible);
    layer_.destroyWindow(child);
}

// A whole run inside a host window: the visibility poll reports the
// child hidden when the host goes away and shown when it comes back.
struct PollProbe {
    X11WindowLayer* layer = nullptr;
    Display* host = nullptr;
    Window hostWindow = 0;
    std::vector<int> visibility;
};

int32_t pollEntry(DetachedPlatform* p, int, char**, const detached::StartOptions& o, void* user) {
    auto* probe = static_cast<PollProbe*>(user);
    // Once the child is mapped only the poll can see the host go.
    for (const auto deadline = stateDeadline(); std::chrono::steady_clock::now() < deadline;) {
        std::promise<bool> mapped;
        WindowMessage m;
        m.call = [&] {
            NativeWindowInfo info;
            mapped.set_value(probe->layer->queryWindow(o.nativeHandle, info) && info.visible);
        };
        probe->layer->postMessage(std::move(m));
        if (mapped.get_future().get()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    p->requestVisibilityPolling(0, true);
    auto waitVisibility = [&](int want) {
        for (const auto deadline = stateDeadline(); std::chrono::steady_clock::now() < deadline;) {
            detached::Event* e = p->takeEvent(kNoWindow, 100);
            if (!e) continue;
            bool hit = false;
            if (e->kind == detached::kVisibilityEvent) {
                int v = static_cast<detached::VisibilityEvent*>(e)->visible;
                probe->visibility.push_back(v);
                hit = v == want;
            }
            delete e;
            if (hit) return;
        }
    };
    XUnmapWindow(probe->host, probe->hostWindow);
    XSync(probe->host, False);
    waitVisibility(0);
    XMapWindow(probe->host, probe->hostWindow);
    XSync(probe->host, False);
    waitVisibility(1);
    p->requestVisibilityPolling(0, false);
    p->requestDestroyWindow(0);
    for (;;) {
        detached::Event* e = p->takeEvent(kNoWindow, kStateWaitMs);
        if (!e) return -1;
        uint32_t kind = e->kind;
        if (kind == detached::kWindowDestroyEvent) p->postReleaseNotice(e->window, nullptr);
        delete e;
        if (kind == detached::kQuitEvent) return 4;
    }
}

TEST(X11HostedRun, VisibilityPollFollowsTheHost) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    HostWindow host(server.display());
    ASSERT_NE(host.display(), nullptr);
    X11WindowLayer layer;
    std::string error;
    ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
    DetachedPlatform platform(&layer);
    layer.setPlatform(&platform);
    PollProbe probe;
    probe.layer = &layer;
    probe.host = host.display();
    probe.hostWindow = Window(host.window());
    platform.setUIThreadEntry(pollEntry, &probe);
    ASSERT_NE(platform.start(host.window(), 0, nullptr, 200, 100, nullptr), 0u);
    EXPECT_EQ(platform.runMessageLoop(), 4);
    EXPECT_EQ(probe.visibility, (std::vector<int>{0, 1}));
}

TEST_F(X11PointerTest, DestructionWaitsForTheSurfaceRelease) {
    NativeWindow w = openWindow(7, 100, 80);
    // Without a token there is nothing to wait for.
    layer_.awaitSurfaceRelease(w);
    layer_.holdSurface(w);
    EXPECT_TRUE(layer_.surfaceHeld(w));
    std::atomic<bool> released{false};
    std::thread ui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        layer_.releaseSurface(w);
    });
    layer_.awaitSurfaceRelease(w);
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(layer_.surfaceHeld(w));
    ui.join();
    layer_.destroyWindow(w);
}

// A decoded XInput2 event for one of the layer's windows.
XIDeviceEvent deviceEvent(NativeWindow w, int evtype, int detail, double x, double y) {
    XIDeviceEvent e{};
    e.evtype = evtype;
    e.event = Window(w);
    e.deviceid = 2;
    e.sourceid = 11;
    e.detail = detail;
    e.event_x = x;
    e.event_y = y;
    return e;
}

TEST_F(X11PointerTest, TouchesArriveWithTheirIdsAndPhases) {
    NativeWindow w = openWindow(8, 200, 100);
    XIDeviceEvent begin = deviceEvent(w, XI_TouchBegin, 41, 10.4, 20.6);
    XIDeviceEvent update = deviceEvent(w, XI_TouchUpdate, 41, 12, 22);
    XIDeviceEvent other = deviceEvent(w, XI_TouchBegin, 42, 50, 60);
    XIDeviceEvent end = deviceEvent(w, XI_TouchEnd, 41, 13, 23);
    for (const XIDeviceEvent* e : {&begin, &update, &other, &end}) layer_.handleDeviceEvent(e->evtype, e);
    auto events = drain();
    auto touches = only<detached::TouchEvent>(events, detached::kTouchEvent);
    ASSERT_EQ(touches.size(), 4u);
    struct Want {
        int32_t phase, id, x, y;
    } want[] = {{0, 41, 10, 21}, {2, 41, 12, 22}, {0, 42, 50, 60}, {1, 41, 13, 23}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(touches[i]->phase, want[i].phase) << i;
        EXPECT_EQ(touches[i]->pointerId, want[i].id) << i;
        EXPECT_EQ(touches[i]->x, want[i].x) << i;
        EXPECT_EQ(touches[i]->y, want[i].y) << i;
        EXPECT_EQ(touches[i]->window, 8) << i;
    }
    // A disabled window takes none.
    layer_.setEnabled(w, false);
    layer_.handleDeviceEvent(begin.evtype, &begin);
    events = drain();
    EXPECT_TRUE(only<detached::TouchEvent>(events, detached::kTouchEvent).empty());
    layer_.destroyWindow(w);
}

TEST_F(X11PointerTest, SmoothScrollingMovesTheWheelTotalsOnce) {
    NativeWindow w = openWindow(9, 200, 100);
    ScrollValuators axes;
    axes.addAxis(3, true, 10.0);
    float ignoredX = 0, ignoredY = 0;
    axes.apply(3, 100.0, ignoredX, ignoredY); // the baseline
    layer_.setScrollAxes(11, axes);
    // Valuator 3 moves 25 down: two and a half notches.
    unsigned char mask[1] = {0};
    XISetMask(mask, 3);
    double values[1] = {125.0};
    XIDeviceEvent motion = deviceEvent(w, XI_Motion, 0, 30, 40);
    motion.valuators.mask_len = 1;
    motion.valuators.mask = mask;
    motion.valuators.values = values;
    layer_.handleDeviceEvent(XI_Motion, &motion);
    // The wheel buttons the server makes up from it count for nothing.
    XIDeviceEvent emulated = deviceEvent(w, XI_ButtonPress, 5, 30, 40);
    emulated.flags = XIPointerEmulated;
    layer_.handleDeviceEvent(XI_ButtonPress, &emulated);
    auto events = drain();
    auto mouse = only<detached::MouseEvent>(events, detached::kMouseEvent);
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_FLOAT_EQ(mouse[0]->wheelY, -2.5f);
    EXPECT_EQ(mouse[0]->x, 30);
    EXPECT_EQ(mouse[0]->isMove, 1);
    // A plain wheel button of a device without scroll axes is one notch.
    XIDeviceEvent wheel = deviceEvent(w, XI_ButtonPress, 4, 30, 40);
    layer_.handleDeviceEvent(XI_ButtonPress, &wheel);
    events = drain();
    mouse = only<detached::MouseEvent>(events, detached::kMouseEvent);
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_FLOAT_EQ(mouse[0]->wheelY, -1.5f);
    layer_.destroyWindow(w);
}

TEST_F(X11PointerTest, HostedChildPositionIsReadAgainAtAPress) {
    HostWindow host(XvfbServer::instance().display());
    ASSERT_NE(host.display(), nullptr);
    NativeWindow child = openWindow(10, 100, 80, 96, kWindowChild, host.window());
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(child, rec));
    // The record holds the screen position, not the one inside the host.
    EXPECT_EQ(rec.x, 450);
    EXPECT_EQ(rec.y, 360);
    XMoveWindow(host.display(), Window(host.window()), 500, 420);
    XSync(host.display(), False);
    auto events = settle();
    EXPECT_TRUE(only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent).empty());
    moveTo(500 + rec.x - 400 + 5, 420 + rec.y - 300 + 5);
    button(1, true);
    button(1, false);
    events = settle();
    auto moves = only<detached::SizeMoveEvent>(events, detached::kSizeMoveEvent);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->x, rec.x + 100);
    EXPECT_EQ(moves[0]->y, rec.y + 120);
    layer_.destroyWindow(child);
}

TEST_F(X11PointerTest, TranslucentWindowsDrawWithAlpha) {
    NativeWindow plain = openWindow(11, 100, 80);
    NativeWindow glass = openWindow(12, 100, 80, 96, kWindowTransparency);
    EXPECT_EQ(attributes(plain).depth, DefaultDepth(layer_.display(), DefaultScreen(layer_.display())));
    EXPECT_EQ(attributes(glass).depth, 32);
    layer_.destroyWindow(plain);
    layer_.destroyWindow(glass);
}

TEST_F(X11PointerTest, WindowThatTheServerRefusesIsNotCreated) {
    // A hosted child of a host window that does not exist.
    NativeWindowParams p;
    p.index = 13;
    p.width = 100;
    p.height = 80;
    p.windowFlags = kWindowChild;
    p.parent = 0x3FFFFFF;
    testing::internal::CaptureStderr();
    NativeWindow w = layer_.createWindow(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w, 0u);
    EXPECT_NE(err.find("X error"), std::string::npos);
    // The platform then frees the index and tells the UI.
    ASSERT_FALSE(platform_->createWindow(13, 0x3FFFFFF, 0, 0, 100, 80, 96, 0x100, nullptr));
    EXPECT_EQ(platform_->slot(13).window, 0u);
    // A good window after it is made as usual.
    NativeWindow good = openWindow(13, 100, 80);
    EXPECT_NE(good, 0u);
    EXPECT_TRUE(layer_.isWindow(good));
    layer_.destroyWindow(good);
}

} // namespace
