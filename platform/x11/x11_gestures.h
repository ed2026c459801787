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
