#pragma once
// Pointer pieces of the X window layer that need no display: the hit test
// of a custom frame's top edge and the smooth-scroll valuators that turn
// XInput2 scroll positions into wheel notches.
#include <cstdint>
#include <vector>

namespace qv::platform::x11 {

// Where a point of a custom-frame window's client area falls.
enum FrameHit : int32_t { kHitClient = 0, kHitTop = 1, kHitTopLeft = 2, kHitTopRight = 3 };

// The resize band of a custom frame at a screen DPI: the padded border
// plus the sizing frame (4 + 4 pixels at 96 DPI).
int32_t frameBorder(int32_t screenDpi);
// The hit of client point (x, y) in a window width pixels wide with the
// given border: the top band resizes, its ends diagonally.
int32_t customFrameHit(int32_t x, int32_t y, int32_t width, int32_t border);

// The scroll valuators of one input device. Each position change of a
// scroll axis is a wheel step of change / increment notches: downwards and
// to the right are positive on the device, upwards and to the right on the
// wheel totals. The first position after a reset only sets the baseline.
class ScrollValuators {
public:
    struct Axis {
        int32_t number = 0; // valuator number on the device
        bool vertical = true;
        double increment = 1.0; // distance of one notch (may be negative)
        double last = 0.0;
        bool known = false;
    };

    void addAxis(int32_t number, bool vertical, double increment);
    bool empty() const { return axes_.empty(); }
    // Forgets the positions (pointer entered again, device changed).
    void reset();
    // A new position of valuator number; adds the notches to the totals and
    // answers whether they changed.
    bool apply(int32_t number, double value, float& wheelX, float& wheelY);

private:
    std::vector<Axis> axes_;
};

} // namespace qv::platform::x11
