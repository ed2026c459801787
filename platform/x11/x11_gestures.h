#pragma once
// Touch-pad pinch and swipe from XInput 2.4 gesture events, turned into a
// content transform for the portable gesture state of each window.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/touchpad_gestures.h"

struct _XDisplay;
union _XEvent;

namespace qv::platform {
class DetachedPlatform;
}

namespace qv::platform::x11 {

class X11Gestures {
public:
    X11Gestures(_XDisplay* display, std::function<DetachedPlatform*()> platform,
                std::function<uint16_t(unsigned long)> windowIndex);
    ~X11Gestures();
    // False when the server has no XInput 2.4.
    bool available() const { return opcode_ >= 0; }
    // Adds the gesture events to what the window selects (other XInput
    // selections of the window are kept).
    void attach(unsigned long window);
    void detach(unsigned long window);
    // Gesture events (true: consumed); pointer motion counts as touch-pad
    // input after a gesture.
    bool handleEvent(_XEvent& ev);
    // One gesture event of a window, as handleEvent reads it: the pointer
    // in client pixels, the finger motion since the last event, the pinch
    // scale since the start (0 for a swipe) and the X modifier state.
    enum Phase : int32_t { kBegin = 0, kUpdate = 1, kEnd = 2 };
    void gesture(unsigned long window, int32_t phase, int32_t x, int32_t y, double dx, double dy,
                 double scale, unsigned modifierState);
    // The platform's modifier bits of an X modifier state (sides unknown:
    // the left keys).
    static int32_t modifierBits(unsigned modifierState);
    // The seconds clock the state machines use.
    static double now();

private:
    struct Window;
    Window* find(unsigned long window);

    _XDisplay* display_;
    std::function<DetachedPlatform*()> platform_;
    std::function<uint16_t(unsigned long)> windowIndex_;
    int opcode_ = -1;
    std::map<unsigned long, std::unique_ptr<Window>> windows_;
};

} // namespace qv::platform::x11
