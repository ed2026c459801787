#pragma once
// Per-context managers of the standard widgets that the UI context owns and
// drives from its frame step: tooltips and kinetic scrolling (the window
// closer is the widget core's). Without the standard widgets there is no
// tooltip to show and no scroller record installed in the pool.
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

} // namespace qv
