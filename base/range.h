#pragma once
// Closed value ranges (minimum, maximum).

namespace jx {

template <class T> struct RangeT {
    T min = 0;
    T max = 0;

    friend constexpr bool operator==(const RangeT&, const RangeT&) = default;
};

using Range = RangeT<int>;
using RangeD = RangeT<double>;

} // namespace jx
