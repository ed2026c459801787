#include "standalone/display_probe.h"

#include <X11/Xlib.h>

namespace ostrel {

bool xDisplayAnswers() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

} // namespace ostrel
