#pragma once
// The timers of a window layer's loop: per-window periodic timers that the
// loop turns into timer messages. The owner serialises access.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/window_layer.h"

namespace qv::platform {

class WindowTimers {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the timer, or restarts it with the new period when it runs.
    void set(NativeWindow window, uint32_t id, std::chrono::milliseconds period) {
        for (Timer& t : timers_)
            if (t.window == window && t.id == id) {
                t.period = period;
                t.due = Clock::now() + period;
                return;
            }
        timers_.push_back({window, id, period, Clock::now() + period});
    }

    void kill(NativeWindow window, uint32_t id) {
        std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
    }

    void killAll(NativeWindow window) {
        std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
    }

    // Re-arms the first due timer and writes its message; answers false when
    // none is due, with `next` lowered to the earliest due time.
    bool takeDue(Clock::time_point now, WindowMessage& out, Clock::time_point& next) {
        for (Timer& t : timers_) {
            if (t.due <= now) {
                t.due = now + t.period;
                out = WindowMessage{};
                out.target = t.window;
                out.code = kTimerMessage;
                out.wParam = t.id;
                return true;
            }
            next = std::min(next, t.due);
        }
        return false;
    }

private:
    struct Timer {
        NativeWindow window;
        uint32_t id;
        std::chrono::milliseconds period;
        Clock::time_point due;
    };
    std::vector<Timer> timers_;
};

} // namespace qv::platform
