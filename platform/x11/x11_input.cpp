#include "platform/x11/x11_input.h"

#include <cmath>

namespace qv::platform::x11 {

int32_t frameBorder(int32_t screenDpi) {
    if (screenDpi <= 0) screenDpi = 96;
    return int32_t(std::lround(8.0 * screenDpi / 96.0));
}

int32_t customFrameHit(int32_t x, int32_t y, int32_t width, int32_t border) {
    if (y < 0 || y >= border || x < 0 || x >= width) return kHitClient;
    if (x < border) return kHitTopLeft;
    if (x >= width - border) return kHitTopRight;
    return kHitTop;
}

void ScrollValuators::addAxis(int32_t number, bool vertical, double increment) {
    Axis a;
    a.number = number;
    a.vertical = vertical;
    a.increment = increment == 0.0 || !std::isfinite(increment) ? 1.0 : increment;
    axes_.push_back(a);
}

void ScrollValuators::reset() {
    for (Axis& a : axes_) a.known = false;
}

bool ScrollValuators::apply(int32_t number, double value, float& wheelX, float& wheelY) {
    if (!std::isfinite(value)) return false;
    for (Axis& a : axes_) {
        if (a.number != number) continue;
        bool had = a.known;
        double delta = value - a.last;
        a.last = value;
        a.known = true;
        if (!had || delta == 0.0) return false;
        double notches = delta / a.increment;
        if (a.vertical)
            wheelY -= float(notches);
        else
            wheelX += float(notches);
        return true;
    }
    return false;
}

} // namespace qv::platform::x11
