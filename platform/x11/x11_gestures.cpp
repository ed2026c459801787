#include "platform/x11/x11_gestures.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <chrono>
#include <cstring>

#include "platform/detached_platform.h"

namespace qv::platform::x11 {

namespace {

// The platform's touch-pad callbacks for one window.
class PlatformSink : public GestureSinkI {
public:
    PlatformSink(std::function<DetachedPlatform*()>& platform,
                 std::function<uint16_t(unsigned long)>& windowIndex, unsigned long window)
        : platform_(platform), windowIndex_(windowIndex), window_(window) {}
    void panBegin(int32_t x, int32_t y) override {
        if (auto* p = at()) onManipulationBegin(p, index(p), x, y, modifiers);
    }
    void pan(int32_t sx, int32_t sy) override {
        if (auto* p = at()) onManipulationPan(p, index(p), sx, sy, modifiers);
    }
    void panEnd() override {
        if (auto* p = at()) onManipulationPanEnd(p, index(p));
    }
    void zoomBegin(int32_t x, int32_t y) override {
        if (auto* p = at()) onManipulationZoomBegin(p, index(p), x, y);
    }
    void zoom(float f, float fx, float fy) override {
        if (auto* p = at()) onManipulationZoom(p, index(p), f, fx, fy);
    }
    void zoomEnd() override {
        if (auto* p = at()) onManipulationZoomEnd(p, index(p));
    }
    void finished(int32_t x, int32_t y) override {
        if (auto* p = at()) onManipulationFinished(p, index(p), x, y);
    }

    // The modifier bits of the gesture event being handled.
    int32_t modifiers = 0;

private:
    DetachedPlatform* at() { return platform_ ? platform_() : nullptr; }
    uint16_t index(DetachedPlatform* p) {
        return windowIndex_ ? windowIndex_(window_) : p->findWindowByHandle(window_);
    }
    std::function<DetachedPlatform*()>& platform_;
    std::function<uint16_t(unsigned long)>& windowIndex_;
    unsigned long window_;
};

} // namespace

struct X11Gestures::Window {
    Window(std::function<DetachedPlatform*()>& platform, std::function<uint16_t(unsigned long)>& index,
           unsigned long w)
        : sink(platform, index, w), state(sink) {}
    PlatformSink sink;
    TouchPadGestures state;
    ContentTransform transform;
    int32_t lastX = 0, lastY = 0;
};

int32_t X11Gestures::modifierBits(unsigned state) {
    int32_t bits = 0;
    if (state & Mod1Mask) bits |= 0x1;    // left Alt
    if (state & ControlMask) bits |= 0x4; // left Ctrl
    if (state & ShiftMask) bits |= 0x10;  // left Shift
    if (state & Mod4Mask) bits |= 0x40;   // left Super
    if (state & LockMask) bits |= 0x100;  // Caps Lock
    return bits;
}

void X11Gestures::gesture(unsigned long window, int32_t phase, int32_t x, int32_t y, double dx, double dy,
                          double scale, unsigned modifierState) {
    Window* w = find(window);
    if (!w) return;
    w->lastX = x;
    w->lastY = y;
    w->sink.modifiers = modifierBits(modifierState);
    double t = now();
    if (phase == kBegin) {
        w->state.input(t, x, y);
        w->transform = ContentTransform{};
        w->state.started(w->transform, x, y);
        return;
    }
    w->transform.dx += float(dx);
    w->transform.dy += float(dy);
    if (scale > 0) w->transform.m11 = w->transform.m22 = float(scale);
    if (phase == kEnd)
        w->state.stopped(w->transform, t, x, y);
    else
        w->state.updated(w->transform, x, y);
}

X11Gestures::X11Gestures(Display* display, std::function<DetachedPlatform*()> platform,
                         std::function<uint16_t(unsigned long)> windowIndex)
    : display_(display), platform_(std::move(platform)), windowIndex_(std::move(windowIndex)) {
    int event = 0, error = 0, opcode = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode, &event, &error)) return;
    int major = 2, minor = 4;
    if (XIQueryVersion(display_, &major, &minor) != Success) return;
    if (major > 2 || (major == 2 && minor >= 4)) opcode_ = opcode;
}

X11Gestures::~X11Gestures() = default;

double X11Gestures::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

X11Gestures::Window* X11Gestures::find(unsigned long window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second.get();
}

void X11Gestures::attach(unsigned long window) {
    if (!available() || find(window)) return;
    windows_.emplace(window, std::make_unique<Window>(platform_, windowIndex_, window));
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // Keep what the window already selects for the master devices.
    int count = 0;
    if (XIEventMask* masks = XIGetSelectedEvents(display_, window, &count)) {
        for (int i = 0; i < count; ++i)
            if (masks[i].deviceid == XIAllMasterDevices)
                std::memcpy(bits, masks[i].mask, std::min<size_t>(sizeof bits, size_t(masks[i].mask_len)));
        XFree(masks);
    }
    for (int e : {XI_GesturePinchBegin, XI_GesturePinchUpdate, XI_GesturePinchEnd, XI_GestureSwipeBegin,
                  XI_GestureSwipeUpdate, XI_GestureSwipeEnd})
        XISetMask(bits, e);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display_, window, &mask, 1);
}

void X11Gestures::detach(unsigned long window) {
    windows_.erase(window);
}

bool X11Gestures::handleEvent(XEvent& ev) {
    if (!available()) return false;
    bool motion = ev.type == MotionNotify || (ev.type == GenericEvent && ev.xcookie.extension == opcode_ &&
                                              ev.xcookie.evtype == XI_Motion);
    if (motion) {
        // Pointer input after a gesture tells that the fingers left; the
        // event itself stays the layer's.
        double t = now();
        for (auto& [window, w] : windows_) w->state.input(t, w->lastX, w->lastY);
        return false;
    }
    if (ev.type != GenericEvent || ev.xcookie.extension != opcode_) return false;
    int type = ev.xcookie.evtype;
    bool pinch = type >= XI_GesturePinchBegin && type <= XI_GesturePinchEnd;
    bool swipe = type >= XI_GestureSwipeBegin && type <= XI_GestureSwipeEnd;
    if (!pinch && !swipe) return false; // other XInput events are the layer's
    if (!XGetEventData(display_, &ev.xcookie)) return true;
    // Both gesture records start alike up to the deltas; the pinch's
    // modifiers come after its scale and angle.
    const auto* g = static_cast<const XIGestureSwipeEvent*>(ev.xcookie.data);
    const auto* p = static_cast<const XIGesturePinchEvent*>(ev.xcookie.data);
    bool begin = type == XI_GesturePinchBegin || type == XI_GestureSwipeBegin;
    bool end = type == XI_GesturePinchEnd || type == XI_GestureSwipeEnd;
    gesture(g->event,
            begin ? kBegin
            : end ? kEnd
                  : kUpdate,
            int32_t(g->event_x), int32_t(g->event_y), g->delta_x, g->delta_y, pinch ? p->scale : 0.0,
            unsigned(pinch ? p->mods.effective : g->mods.effective));
    XFreeEventData(display_, &ev.xcookie);
    return true;
}

} // namespace qv::platform::x11
