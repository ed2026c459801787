#pragma once
// Tick arithmetic of the note models. A tick is a signed 64-bit count (a
// whole note is 3221225472); sums, products and conversions from doubles
// saturate instead of overflowing, so no argument makes them undefined.
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv::seq {

inline int64_t addTicks(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t subTicks(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t mulTicks(int64_t a, int64_t b) {
    int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// A double truncated toward zero, clamped to the 64-bit range (NaN gives 0).
inline int64_t ticksFromDouble(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

} // namespace qv::seq
