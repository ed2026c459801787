/*
 * Draws the ring of samples as one stroked path across the content rectangle, with each value
 * clamped to the plot's range first.
 */
#include "devtools/pages/plot.h"

#include <algorithm>

#include "render/draw_list.h"

namespace qv {

void Plot::onPaint(DrawList& painter, PaintProps& /*props*/) {
    if (count < 1 || !samples) return;
    const DpiScale dpi = getDpi();
    const float lineWidth = 3.0f * float(dpi.to) / 96.0f;
    const jx::Rect r = getContentRect();
    const float range = maximum - minimum;
    // An empty range gives scale 0, which draws a flat line on the bottom edge instead of dividing
    // by zero.
    const float scale = range != 0 ? 1.0f / range : 0.0f;
    const auto pointY = [&](int32_t i) {
        // Widened so that the sum cannot overflow: with count 500, start 498 and i 3 it reads
        // samples[1].
        const float value = samples[(int64_t(start) + i) % count];
        const float t = std::clamp((value - minimum) * scale, 0.0f, 1.0f);
        return float(r.y) + float(r.height) * (1.0f - t);
    };
    painter.beginPath();
    // One sample has no spread: a flat line across at its height.
    if (count == 1) {
        painter.moveTo(float(r.x), pointY(0));
        painter.lineTo(float(r.x + r.width), pointY(0));
    } else {
        const float step = float(r.width) / float(count - 1);
        painter.moveTo(float(r.x), pointY(0));
        for (int32_t i = 0; i < count; ++i) painter.lineTo(float(r.x) + step * float(i), pointY(i));
    }
    painter.strokeColor(colour, lineWidth, 26);
}

} // namespace qv
