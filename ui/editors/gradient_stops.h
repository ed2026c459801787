#pragma once
// Ordered colour stops with colour lookup by position and a midpoint bias
// per segment, and the gradient (stops plus type) the gradient editors
// edit. Plain value code: the gradient fills, glows and traces read it.
#include <cstdint>

#include "base/color.h"
#include "base/small_vector.h"

namespace qv {

struct GradientStop {
    jx::Color colour;
    float position = 0.0f;
    // Fraction of the segment to the next stop where the two colours mix
    // half and half; kept in 0.0001..0.9999. The last stop's is unused.
    float midpoint = 0.5f;
};

// Stops sorted by position (equal positions make a hard edge); eight fit
// inside the object. Operations taking an index do nothing (and answer
// false) for an index outside 0..count-1.
class GradientStops {
public:
    uint32_t count() const { return stops_.size(); }
    bool empty() const { return stops_.empty(); }
    const GradientStop& operator[](uint32_t i) const { return stops_[i]; }
    const GradientStop* data() const { return stops_.data(); }
    bool isInline() const { return stops_.isInline(); }

    // Clamps the position (NaN to 0) and the midpoint (NaN to 0.0001) and
    // inserts after every stop at the same or a lower position.
    int32_t insertStop(float position, jx::Color colour, float midpoint);
    // Inserts a stop of the colour the gradient has at the position.
    int32_t insertStopAt(float position);
    void removeStop(int32_t index);
    void clear() { stops_.clear(); }
    // Mirrors the stops around 0.5; the new last stop gets midpoint 0.5.
    void reverse();

    bool setStopColor(int32_t index, jx::Color colour);
    bool setStopMidpoint(int32_t index, float midpoint);
    // Moves a stop between its neighbours' positions (0 and 1 at the ends).
    bool setStopPosition(int32_t index, float position);

    // The colour at a position: 0 without stops, the end colours outside
    // the stops, else the premultiplied mix of the segment's two colours.
    jx::Color colorAt(float position) const;

    bool operator==(const GradientStops& other) const;

private:
    bool valid(int32_t index) const { return index >= 0 && uint32_t(index) < stops_.size(); }

    jx::SmallVector<GradientStop, 8> stops_;
};

enum class GradientType : uint8_t { Linear = 0, Radial = 1 };

struct Gradient {
    GradientStops stops;
    GradientType type = GradientType::Linear;

    bool operator==(const Gradient& other) const { return type == other.type && stops == other.stops; }
};

// Red at 0, green 200 at 0.5, blue 255 with green 220 at 1; midpoints 0.5.
Gradient defaultGradient();

} // namespace qv
