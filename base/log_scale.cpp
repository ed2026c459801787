/*
 * Converts between values and fractions on a base-2 logarithmic axis; each function checks the
 * range first and returns a fixed answer for an unusable one.
 */
#include "base/log_scale.h"

#include <algorithm>
#include <cmath>

namespace jx {
namespace {
bool usable(const RangeD& r) {
    return 0.0 < r.min && r.min < r.max;
}
} // namespace

double mapLogScale(const RangeD& range, double value) {
    if (!usable(range)) return 0.0;
    double v = std::clamp(value, range.min, range.max);
    // For 20..20000, 200 gives log2(10) / log2(1000), one third.
    return std::log2(v / range.min) / std::log2(range.max / range.min);
}

double unmapLogScale(const RangeD& range, double fraction) {
    if (!usable(range)) return range.min;
    return range.min * std::exp2(std::log2(range.max / range.min) * fraction);
}

double logScaleFactor(const RangeD& range) {
    if (!usable(range)) return 1.0;
    return 1.0 / std::log2(range.max / range.min);
}

} // namespace jx
