#pragma once
// Per-context managers of the standard widgets that the UI context owns and
// drives from its frame step: tooltips, kinetic scrolling and the window
// closer. Without the standard widgets there is no tooltip to show, no
// scroller record installed in the pool and no window to close.
#include <cstdint>

#include "ui/widgets/kinetic_scroller.h"

namespace qv {

class TooltipManager {
public:
    void attach() { attached_ = true; }
    void detach() { attached_ = false; }
    bool attached() const { return attached_; }

private:
    bool attached_ = false;
};

class WindowCloser {
public:
    // Drops the pending close messages.
    void deletePendingMessages() {}
};

} // namespace qv
