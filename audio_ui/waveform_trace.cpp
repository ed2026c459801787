/*
 * Turns decimated value columns into pixel columns and paints them as filled, stroked bands, or
 * strokes a plain curve straight from its values. The three band builders map values to y inside
 * the rectangle, store the result in a per-thread buffer and end in paintTraceColumns, which picks
 * the fill and then draws the edges over it. Value columns hold (min, max), while pixel columns
 * hold (upper y, lower y). As y grows downwards, the larger value becomes the first member of a
 * pixel column.
 */
#include "audio_ui/waveform_trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/draw_list.h"

namespace qv {

// The column strips are passed to the draw list by casting PixelColumn pointers to float pointers,
// so padding or an extra member would shift each value after it.
static_assert(sizeof(PixelColumn) == 2 * sizeof(float), "columns are handed on as float pairs");

namespace {

// Round pen sampled per column: half[d] is how far the disc reaches above and below its centre at
// d columns to the side, for d from 0 to reach.
struct PenDisc {
    float r = 0.0f;
    int32_t reach = 0;
    std::vector<float> half;
};

// Per-thread buffers of the band builders (the glow keeps its own): grown, never
// shrunk, so a steady paint allocates nothing.
struct TraceScratch {
    PixelColumns plain;
    PixelColumns dilated;
    PixelColumns centred;
    PenDisc dilatedPen;
    PenDisc centredPen;
};

// The contents last only until the same builder runs again on this thread.
TraceScratch& scratch() {
    thread_local TraceScratch s;
    return s;
}

// An empty, reversed or NaN value range fails vmin < vmax, which also keeps the later division by
// the range away from zero.
bool drawable(const jx::RectT<int32_t>& r, float vmin, float vmax, int32_t count) {
    return count >= 1 && r.width >= 1 && r.height >= 1 && vmin < vmax;
}

void makePenDisc(PenDisc& pen, float width) {
    pen.r = std::max(width, 0.0f) * 0.5f;
    pen.reach = static_cast<int32_t>(std::ceil(pen.r));
    pen.half.resize(static_cast<size_t>(pen.reach) + 1);
    // Rounding reach up can put the last column outside the disc, so the root's argument is held
    // at 0. Width 3 gives r 1.5, reach 2 and half heights 1.5, about 1.118 and 0.
    for (int32_t d = 0; d <= pen.reach; ++d)
        pen.half[d] = std::sqrt(std::max(pen.r * pen.r - static_cast<float>(d * d), 0.0f));
}

// Stamps the pen at each column's upper and lower y and keeps the outermost y per output column,
// at a cost of about count * (2R + 1) steps. Values are not clamped here, unlike in
// columnsToPixels.
void sweepPenDisc(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                  const PixelColumn* v, int32_t count, float penWidth, const TraceStyle& style,
                  bool centreLine) {
    if (count <= 0 || rect.width <= 0 || rect.height <= 0 || !(vmin < vmax)) return;
    TraceScratch& s = scratch();
    PenDisc& pen = centreLine ? s.centredPen : s.dilatedPen;
    PixelColumns& out = centreLine ? s.centred : s.dilated;
    makePenDisc(pen, penWidth);
    const int32_t R = pen.reach;
    const float y0 = static_cast<float>(rect.y), H = static_cast<float>(rect.height);
    const float range = vmax - vmin;
    // Starts inverted, upper edge below the rectangle and lower edge above it, so that any
    // in-range column replaces both through min and max. With y0 0, H 100 and R 2 it is (109, -9).
    const PixelColumn empty{static_cast<float>(static_cast<int32_t>(y0 + H)) + 2.0f * R + 5.0f,
                            static_cast<float>(static_cast<int32_t>(y0) - 2 * R - 5)};
    out.assign(static_cast<size_t>(count), empty);
    for (int32_t i = 0; i < count; ++i) {
        float yU = y0 + H * (1.0f - (v[i].second - vmin) / range);
        float yL = y0 + H * (1.0f - (v[i].first - vmin) / range);
        // The unwidened band goes into its own column first, then both ys collapse to the middle
        // so that the sweep below widens only the centre line. For -0.5..0.5 in a range of -1..1
        // and H 100, the band is 25..75 and the line sits at 50.
        if (centreLine) {
            out[i].first = std::min(out[i].first, yU);
            out[i].second = std::max(out[i].second, yL);
            yU = yL = y0 + H * (1.0f - 0.5f * ((v[i].second - vmin) + (v[i].first - vmin)) / range);
        }
        const int32_t from = std::max(i - R, 0), to = std::min(count - 1, i + R);
        for (int32_t j = from; j <= to; ++j) {
            const float h = pen.half[static_cast<size_t>(std::abs(i - j))];
            out[j].first = std::min(out[j].first, yU - h);
            out[j].second = std::max(out[j].second, yL + h);
        }
    }
    paintTraceColumns(list, rect, out.data(), count, style);
}

void strokeEdge(DrawList& list, const PixelColumn* c, int32_t count, float x0, float step, bool lower,
                uint32_t colour, float width) {
    list.beginPath();
    for (int32_t i = 0; i < count; ++i) {
        const float x = x0 + static_cast<float>(i) * step;
        const float y = lower ? c[i].second : c[i].first;
        if (i == 0)
            list.moveTo(x, y);
        else
            list.lineTo(x, y);
    }
    list.strokeColor(colour, width, kTraceEdgeStrokeFlags);
}

// The gradient spans the rectangle's height, not the band's, so a colour depends on the y position
// alone. Stops past the eighth are dropped.
void fillWithGradient(DrawList& list, const jx::RectT<int32_t>& rect, const PixelColumn* c, int32_t count,
                      float step, const GradientStops& stops, uint8_t aa) {
    uint32_t colours[8];
    float offsets[8];
    const uint32_t n = std::min<uint32_t>(stops.count(), 8);
    for (uint32_t i = 0; i < n; ++i) {
        colours[i] = stops[i].colour.packed();
        offsets[i] = std::clamp(stops[i].position, 0.0f, 1.0f);
    }
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const PaintHandle paint =
        list.linearGradientStops(x0, y0, x0, y0 + static_cast<float>(rect.height), colours, offsets, n, 0);
    list.fillColumnStripPaint(reinterpret_cast<const float*>(c), static_cast<uint32_t>(count), x0, step,
                              paint, aa);
}

} // namespace

void columnsToPixels(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                     const PixelColumn* v, int32_t count, const TraceStyle& style) {
    if (!drawable(rect, vmin, vmax, count)) return;
    PixelColumns& out = scratch().plain;
    out.resize(static_cast<size_t>(count));
    const float y0 = static_cast<float>(rect.y), H = static_cast<float>(rect.height);
    // Clamping lets a trace leave the rectangle by at most a tenth of its height: value 3 in -1..1
    // normalises to 2, becomes 1.1 and lands 0.1 * H above the top.
    auto y = [&](float value) {
        return y0 + H * (1.0f - std::clamp((value - vmin) / (vmax - vmin), -0.1f, 1.1f));
    };
    for (int32_t i = 0; i < count; ++i) out[i] = {y(v[i].second), y(v[i].first)};
    paintTraceColumns(list, rect, out.data(), count, style);
}

void buildDilatedBand(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                      const PixelColumn* values, int32_t count, float penWidth, const TraceStyle& style) {
    sweepPenDisc(list, rect, vmin, vmax, values, count, penWidth, style, false);
}

void buildCentreLineBand(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                         const PixelColumn* values, int32_t count, float penWidth, const TraceStyle& style) {
    sweepPenDisc(list, rect, vmin, vmax, values, count, penWidth, style, true);
}

void paintTraceColumns(DrawList& list, const jx::RectT<int32_t>& rect, const PixelColumn* c, int32_t count,
                       const TraceStyle& style) {
    if (count <= 0) return;
    // The two fill colours gate gradient and glow fills too: with both 0 nothing is filled.
    const bool fill = style.fillOn && (style.fillTopColour != 0 || style.fillBottomColour != 0);
    const bool stroke = style.strokeOn && (style.upperEdgeColour != 0 || style.lowerEdgeColour != 0);
    const uint8_t aa = (!stroke || style.strokeWidth < 1.0f) ? 1 : 0;
    const float x0 = static_cast<float>(rect.x);
    const float step = static_cast<float>(rect.width) / static_cast<float>(count);
    if (fill) {
        // Fewer than two stops cannot form a gradient, so the two plain colours are used.
        if (!style.gradientOn || style.gradientStops.count() < 2) {
            list.fillColumnStrip(reinterpret_cast<const float*>(c), static_cast<uint32_t>(count), x0, step,
                                 style.fillBottomColour, style.fillTopColour, aa);
        } else if (style.glowAmount <= 0.0f) {
            fillWithGradient(list, rect, c, count, step, style.gradientStops, aa);
        } else {
            // Smoothing scales with the column count: amount 0.5, width 0.04 and 1000 columns give
            // a radius of 20.
            const float smooth = std::clamp(style.smoothingAmount, 0.0f, 1.0f) *
                                 std::max(style.smoothingWidth, 0.0f) * static_cast<float>(count);
            paintGlowBand(list, rect, c, count, style.gradientStops, std::clamp(style.glowAmount, 0.0f, 1.0f),
                          style.glowDepth, style.glowFollow, static_cast<int32_t>(std::round(smooth)));
        }
    }
    if (!stroke) return;
    // An edge whose alpha byte is 0 is skipped; the upper edge comes last and so lies on top where
    // the two meet.
    if (style.lowerEdgeColour >> 24)
        strokeEdge(list, c, count, x0, step, true, style.lowerEdgeColour, style.strokeWidth);
    if (style.upperEdgeColour >> 24)
        strokeEdge(list, c, count, x0, step, false, style.upperEdgeColour, style.strokeWidth);
}

void strokeCurve(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax, const float* v,
                 int32_t n, uint32_t colour, float width) {
    if (n < 1 || rect.width < 1 || rect.height < 1 || !(vmin < vmax)) return;
    // P counts segments, with at most one point per pixel of width. A single value or a rectangle
    // one pixel wide leaves no segment and draws nothing.
    const int32_t P = std::min(rect.width, n) - 1;
    if (P == 0) return;
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const float W = static_cast<float>(rect.width), H = static_cast<float>(rect.height);
    list.beginPath();
    for (int32_t k = 0; k <= P; ++k) {
        // Picks the nearest sample, always including the first and last; those between picks are
        // passed over. With n 1000 and P 100, k 50 gives 499.5 + 0.5, sample 500. Working in
        // double keeps (n - 1) * k from overflowing.
        const int32_t j = static_cast<int32_t>(static_cast<double>(n - 1) * k / P + 0.5);
        const float x = x0 + W * static_cast<float>(k) / static_cast<float>(P);
        const float y = y0 + H * (1.0f - std::clamp((v[j] - vmin) / (vmax - vmin), -0.1f, 1.1f));
        if (k == 0)
            list.moveTo(x, y);
        else
            list.lineTo(x, y);
    }
    list.strokeColor(colour, width, kCurveStrokeFlags);
}

} // namespace qv
