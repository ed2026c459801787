#pragma once
// CSS gradients of a box: stop preparation and the linear, radial and
// conic painters, each filling the clip shape over the background colour.
#include <cstdint>

#include "base/rect.h"
#include "ui/style/computed_style.h"

namespace qv {
class DrawList;
}

namespace qv::css {

constexpr uint32_t kMaxExpandedStops = 255;

// Gives transparent stops the colour of a visible neighbour so that fades
// do not pass through grey; false when nothing changes or the result would
// exceed kMaxExpandedStops (out then holds nothing of use).
bool expandTransparentStops(const GradientStop* stops, uint32_t count, GradientStop* out, uint32_t& outCount);
// The colour at a position (percent), searching from *hint when it is valid.
uint32_t gradientColorAt(const GradientStop* stops, uint32_t count, float position, uint32_t& hint);

// Fills the style's gradient into the clip shape; stops are ready (blended,
// expanded and filtered).
void paintGradient(DrawList& list, const ComputedStyle& style, const GradientStop* stops, uint32_t count,
                   const jx::RectF& origin, const jx::RectF& clip, const float clipRadii[4], bool rounded,
                   float scale);

} // namespace qv::css
