/*
 * Paints the LFO graph back to front: grid, curve, then editable points, span bars and playhead.
 * onPaint refreshes the sampled curve when it is stale and passes the same area to the helpers.
 * Spans and playhead map x by dividing the width by the cycle count, so they stay in the first
 * drawn cycle. The point painter reads the own list and the editing state directly, which is why
 * it runs only when the graph is editable.
 */
#include <algorithm>
#include <cmath>

#include "audio_ui/graph_input.h"
#include "audio_ui/lfo_graph.h"
#include "audio_ui/waveform_trace.h"
#include "render/draw_list.h"

namespace qv {

namespace {

constexpr uint32_t kRoundStroke = 25, kPlainFill = 0;

// Alpha is the top byte and the division truncates: 0xff with divisor 4 gives 0x3f.
uint32_t scaledAlpha(uint32_t c, uint32_t divisor) {
    return (((c >> 24) / divisor) << 24) | (c & 0xffffffu);
}

uint32_t withAlpha(uint32_t c, uint32_t alpha) {
    return (alpha << 24) | (c & 0xffffffu);
}

void square(DrawList& d, jx::Vec2F centre, float side, uint32_t colour) {
    d.fillRect(centre.x - side / 2, centre.y - side / 2, side, side, colour);
}

} // namespace

void QVLfoGraph::paintGrid(DrawList& d, const jx::RectF& a) {
    if (divisionsX > 1 || divisionsY > 1) {
        for (int32_t i = 1; i < divisionsX; ++i) {
            // Lines on a quarter of the width are stronger: with 8 divisions i = 2, 4 and 6
            // qualify, with 6 only i = 3.
            const bool major = (4 * i) % divisionsX == 0;
            d.fillRect(a.x + a.width * float(i) / float(divisionsX), a.y, 1, a.height,
                       scaledAlpha(gridColour, major ? 2 : 4));
        }
        for (int32_t i = 1; i < divisionsY; ++i) {
            // An even count has a line at mid height, which is left out because the full-strength
            // centre line is drawn there below.
            if (divisionsY % 2 == 0 && i == divisionsY / 2) continue;
            d.fillRect(a.x, a.y + a.height * float(i) / float(divisionsY), a.width, 1,
                       scaledAlpha(gridColour, 4));
        }
    }
    const float mid = a.y + a.height / 2;
    d.beginPath();
    d.moveTo(a.x, mid);
    d.lineTo(a.x + a.width, mid);
    d.strokeColor(gridColour, 1, kRoundStroke);
}

void QVLfoGraph::paintPoints(DrawList& d, const jx::RectF& a) {
    for (int32_t i = 0; i < ownList.count; ++i) {
        const jx::Vec2F p = pixelOf(a, ownList.points[i]);
        d.beginPath();
        d.circle(p.x, p.y, scaledLength(*this, 3.2f));
        d.fillColor(pointColour, kPlainFill);
    }
    if (falloffAnchor >= 0)
        for (int32_t i = 0; i < ownList.count; ++i) {
            const float e = falloffWeight(i);
            if (e <= 0.01f) continue;
            // Weight 1 gives r, g, b of 60, 90, 255 and weights near 0 approach 255, 150, 60. Red
            // goes in the lowest byte.
            const uint32_t r = uint32_t(60 + 195 * (1 - e)), g = uint32_t(90 + 60 * (1 - e)),
                           b = uint32_t(60 + 195 * e);
            square(d, pixelOf(a, ownList.points[i]), 7, 0xff000000u | (b << 16) | (g << 8) | r);
        }
    if (rubberBand) {
        // The band may be dragged in any direction, so the corner is the minimum and the size the
        // absolute difference.
        const float x0 = float(std::min(rubberStart.x, rubberCurrent.x)),
                    y0 = float(std::min(rubberStart.y, rubberCurrent.y));
        d.fillRect(x0, y0, float(std::abs(rubberCurrent.x - rubberStart.x)),
                   float(std::abs(rubberCurrent.y - rubberStart.y)), withAlpha(pointColour, 0x1c));
    }
    // 256 is the size of the selection array.
    for (int32_t i = 0; i < std::min(ownList.count, 256); ++i)
        if (selection[i]) square(d, pixelOf(a, ownList.points[i]), 8, pointColour);
}

void QVLfoGraph::paintSpans(DrawList& d, const jx::RectF& a, const LfoPointList& list) {
    const float perCycle = float(std::max(1, cycles));
    const uint32_t colour = withAlpha(pointColour, 0x38);
    if (list.hasSpans)
        for (int32_t i = 0; i < list.count; ++i) {
            const LfoPoint& p = list.points[i];
            const float x = a.x + a.width * p.x / perCycle, y = a.y + a.height * (1 - p.y);
            if (p.verticalMarker >= 0 && p.verticalSpan != 0) {
                // Clamping stops the bar at the area's edge: y 0.8 with span 0.5 ends at 1. A
                // negative span runs downwards, hence the min and fabs.
                const float y2 = a.y + a.height * (1 - std::clamp(p.y + p.verticalSpan, 0.0f, 1.0f));
                d.fillRect(x - 1.5f, std::min(y, y2), 3, std::fabs(y2 - y), colour);
            }
            if (p.horizontalMarker >= 0 && p.horizontalSpan != 0) {
                const float x2 = a.x + a.width * std::clamp(p.x + p.horizontalSpan, 0.0f, 1.0f) / perCycle;
                d.fillRect(std::min(x, x2), y - 1.5f, std::fabs(x2 - x), 3, colour);
            }
        }
    // The marked point gets a vertical line, and the rest of the first cycle is tinted. With 2
    // cycles and x = 0.25 the tint runs from 1/8 to 1/2 of the width.
    if (list.marked < 0 || list.marked >= list.count || list.points[list.marked].x < 0) return;
    const float x = a.x + a.width * list.points[list.marked].x / perCycle, end = a.x + a.width / perCycle;
    d.fillRect(x, a.y, std::max(0.0f, end - x), a.height, withAlpha(pointColour, 0x14));
    d.beginPath();
    d.moveTo(x, a.y);
    d.lineTo(x, a.y + a.height);
    d.strokeColor(pointColour, 1.6f, kRoundStroke);
}

void QVLfoGraph::paintPlayhead(DrawList& d, const jx::RectF& a, const LfoPointList& list) {
    // Written as a negation so that NaN also hides the playhead, as a negative phase does.
    if (!(playheadPhase >= 0)) return;
    // Only the fraction counts: phase 1.25 over 2 cycles lands at 1/8 of the width.
    const float f = playheadPhase - std::floor(playheadPhase);
    const float x = a.x + a.width * f / float(std::max(1, cycles));
    d.fillRect(x, a.y, 1, a.height, scaledAlpha(playheadColour, 4));
    d.beginPath();
    d.circle(x, a.y + a.height * (1 - list.evaluate(f)), scaledLength(*this, 2.4f));
    d.fillColor(playheadColour, kPlainFill);
}

void QVLfoGraph::onPaint(DrawList& d, PaintProps&) {
    // The flag is tested again below, so a rebuild that leaves it unset paints nothing.
    if (!curveValid) rebuildCurve();
    const LfoPointList* list = shownList();
    const jx::RectF a = area();
    if (!curveValid || !list || a.width <= 2 || a.height <= 2) return;
    paintGrid(d, a);
    const jx::RectT<int32_t> box{int32_t(a.x), int32_t(a.y), int32_t(a.width), int32_t(a.height)};
    strokeCurve(d, box, -1.0f, 1.0f, curve, kCurveSize, lineColour, scaledLength(*this, lineWidth));
    if (editable) paintPoints(d, a);
    paintSpans(d, a, *list);
    paintPlayhead(d, a, *list);
}

} // namespace qv
