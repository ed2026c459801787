#pragma once
// Ordered colour stops with colour lookup by position and a midpoint bias
// per segment. Plain value code: the gradient fills and glows read it.
#include <cstdint>
#include <vector>

#include "base/color.h"

namespace qv {

struct GradientStop {
    jx::Color colour;
    float position = 0.0f;
    // Fraction of the segment to the next stop where the two colours mix
    // half and half; kept in 0.0001..0.9999.
    float midpoint = 0.5f;
};

class GradientStops {
public:
    uint32_t count() const { return static_cast<uint32_t>(stops_.size()); }
    bool empty() const { return stops_.empty(); }
    const GradientStop& operator[](uint32_t i) const { return stops_[i]; }
    const GradientStop* data() const { return stops_.data(); }

    // Clamps the position (NaN to 0) and the midpoint (NaN to 0.0001) and
    // inserts after every stop at the same or a lower position.
    uint32_t insertStop(float position, jx::Color colour, float midpoint);
    void clear() { stops_.clear(); }

    // The colour at a position: 0 without stops, the end colours outside
    // the stops, else the premultiplied mix of the segment's two colours.
    jx::Color colorAt(float position) const;

    bool operator==(const GradientStops& other) const;

private:
    std::vector<GradientStop> stops_;
};

} // namespace qv
