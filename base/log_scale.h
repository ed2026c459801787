#pragma once
// Logarithmic mapping between a value range and 0..1 (plots, rulers,
// frequency axes). A range is usable only when 0 < min < max; other ranges
// map everything to 0 and unmap everything to their minimum.
#include "base/range.h"

namespace jx {

// log2(clamp(value) / min) / log2(max / min).
double mapLogScale(const RangeD& range, double value);
// min * 2^(log2(max / min) * fraction); the fraction is not clamped.
double unmapLogScale(const RangeD& range, double fraction);
// 1 / log2(max / min), or 1 for an unusable range.
double logScaleFactor(const RangeD& range);

} // namespace jx
