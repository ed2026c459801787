#pragma once
// Small geometry value types: rectangles, edge insets, 2D float vectors.
#include <cstdint>

namespace jx {

struct Vec2F {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(const Vec2F&, const Vec2F&) = default;
    constexpr Vec2F operator+(Vec2F o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2F operator-(Vec2F o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2F operator*(float s) const { return {x * s, y * s}; }
};

// Insets of the four edges of a rectangle, in the order left, top, right, bottom.
struct EdgeInset {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    friend constexpr bool operator==(const EdgeInset&, const EdgeInset&) = default;
    constexpr int horizontal() const { return left + right; }
    constexpr int vertical() const { return top + bottom; }
};

// A rectangle covers x <= px < x + width and y <= py < y + height; it is empty
// when width or height is not positive. Edges are computed in 64 bits so
// rectangles near the int range do not overflow.
template <class T> struct RectT {
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    friend constexpr bool operator==(const RectT&, const RectT&) = default;

    constexpr bool isEmpty() const { return !(width > 0) || !(height > 0); }

    constexpr bool containsPoint(T px, T py) const {
        return wide(px) >= wide(x) && wide(px) < wide(x) + wide(width) && wide(py) >= wide(y) &&
               wide(py) < wide(y) + wide(height);
    }

    constexpr bool intersects(const RectT& o) const {
        if (isEmpty() || o.isEmpty()) return false;
        return wide(x) < wide(o.x) + wide(o.width) && wide(o.x) < wide(x) + wide(width) &&
               wide(y) < wide(o.y) + wide(o.height) && wide(o.y) < wide(y) + wide(height);
    }

    // The overlap, or a rectangle of size 0 at this rectangle's position when
    // the two do not intersect.
    constexpr RectT intersect(const RectT& o) const {
        if (!intersects(o)) return RectT{x, y, 0, 0};
        auto left = x > o.x ? wide(x) : wide(o.x);
        auto top = y > o.y ? wide(y) : wide(o.y);
        auto r1 = wide(x) + wide(width), r2 = wide(o.x) + wide(o.width);
        auto b1 = wide(y) + wide(height), b2 = wide(o.y) + wide(o.height);
        return RectT{T(left), T(top), T((r1 < r2 ? r1 : r2) - left), T((b1 < b2 ? b1 : b2) - top)};
    }

    constexpr T right() const { return T(wide(x) + wide(width)); }
    constexpr T bottom() const { return T(wide(y) + wide(height)); }

private:
    static constexpr auto wide(T v) {
        if constexpr (sizeof(T) < 8 && T(1) / 2 == 0)
            return static_cast<int64_t>(v);
        else
            return v;
    }
};

using Rect = RectT<int>;
using RectF = RectT<float>;

} // namespace jx
