#pragma once
// Per-context managers of the standard widgets that the UI context owns and
// drives from its frame step: tooltips, kinetic scrolling and the window
// closer. Without the standard widgets there is no tooltip to show, no
// scroller to move and no window to close.
#include <cstdint>

namespace qv {

class TooltipManager {
public:
    void attach() { attached_ = true; }
    void detach() { attached_ = false; }
    bool attached() const { return attached_; }

private:
    bool attached_ = false;
};

class KineticScrollPool {
public:
    static constexpr int kScrollers = 16;
    void update() {}
    bool isAnyActive() const { return false; }
};

class WindowCloser {
public:
    // Drops the pending close messages.
    void deletePendingMessages() {}
};

} // namespace qv
