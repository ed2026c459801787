#pragma once
// The program's first connection to the X display named by $DISPLAY: it
// tells whether the display answers, and it stays open while the program
// runs. An X server that resets when its last client leaves (Xvfb does)
// would otherwise reset between this check and the program's own
// connections, and refuse them; a server in the middle of such a reset
// refuses for a moment, so the open is tried a few times.
#include "platform/x11/x11_connection_loss.h"

namespace ostrel {

class HeldXDisplay {
public:
    HeldXDisplay() = default;
    ~HeldXDisplay();
    HeldXDisplay(const HeldXDisplay&) = delete;
    HeldXDisplay& operator=(const HeldXDisplay&) = delete;

    // False when no attempt opened the display; pauseMs between attempts.
    bool open(int attempts = 10, int pauseMs = 50);
    bool isOpen() const { return display_ != nullptr; }
    void close();

private:
    void* display_ = nullptr;
    // A server that goes away ends nothing here: closing is all that is left.
    qv::platform::x11::ConnectionWatch watch_;
};

} // namespace ostrel
