/*
 * Pure arithmetic on ring positions and scales: it keeps no state, so results depend on the
 * arguments alone.
 */
#include "analyzers/oscilloscope_window.h"

#include <algorithm>
#include <cmath>

namespace qv {

uint64_t oscilloscopeOffset(double anchor, double lo, double span) {
    const double v = anchor - lo - span / 2.0;
    if (!(v > 0)) return 0;
    return uint64_t(std::floor(v + 0.5));
}

int32_t rootSampleOffset(uint64_t offset) {
    return int32_t(offset % kOscilloscopeRing);
}

FreezeShift oscilloscopeFreezeShift(uint64_t count, uint64_t oldOffset) {
    FreezeShift f;
    f.offset = count > kOscilloscopeRing ? count - kOscilloscopeRing : 0;
    // Subtracting the smaller unsigned value from the larger avoids a wrap; the sign is added
    // afterwards.
    f.shift = oldOffset >= f.offset ? int64_t(oldOffset - f.offset) : -int64_t(f.offset - oldOffset);
    return f;
}

float autoScaleStep(float current, float peak, double dt, const AutoScale& a) {
    if (!(peak > 1e-6f) || !(dt > 0)) return current;
    const float goal = std::clamp(a.target / peak, a.minScale, a.maxScale);
    const double tau = current > goal ? a.attack : a.release;
    // With dt equal to tau, k is 0.632: a scale of 2 heading for 1 reaches 1.368.
    const double k = tau > 0 ? 1.0 - std::exp(-dt / tau) : 1.0;
    return float(double(current) + k * double(goal - current));
}

} // namespace qv
