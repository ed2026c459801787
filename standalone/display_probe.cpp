#include "standalone/display_probe.h"

#include <time.h>

#include <X11/Xlib.h>

namespace ostrel {

HeldXDisplay::~HeldXDisplay() {
    close();
}

bool HeldXDisplay::open(int attempts, int pauseMs) {
    // The program's threads share Xlib: this is its first call. A lost
    // connection is each owner's to handle, this one's included, never
    // Xlib's default end of the process.
    XInitThreads();
    qv::platform::x11::installIOErrorHandler(false);
    for (int i = 0; !display_ && i < attempts; ++i) {
        if (i > 0) {
            const timespec pause{pauseMs / 1000, long(pauseMs % 1000) * 1000000L};
            nanosleep(&pause, nullptr);
        }
        display_ = qv::platform::x11::openWatchedDisplay(nullptr, watch_);
    }
    return display_ != nullptr;
}

void HeldXDisplay::close() {
    qv::platform::x11::closeWatchedDisplay(static_cast<Display*>(display_), watch_);
    display_ = nullptr;
}

} // namespace ostrel
