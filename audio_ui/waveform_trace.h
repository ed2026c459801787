#pragma once
// Turning decimated value columns into pixel columns and painting them: the
// plain band, the band swept by a round pen, the band with a pen-stroked
// centre line, their fills (two colours, gradient or glow mesh) and edge
// strokes, and the small curve stroker of the response graphs.
#include <cstdint>

#include "audio_ui/waveform_decimation.h"
#include "base/rect.h"
#include "ui/editors/gradient_stops.h"

namespace qv {

class DrawList;

// How one channel's trace looks; colours are packed with alpha on top.
struct TraceStyle {
    uint32_t fillTopColour = 0;
    uint32_t fillBottomColour = 0;
    uint32_t upperEdgeColour = 0;
    uint32_t lowerEdgeColour = 0;
    float strokeWidth = 1.0f;
    uint8_t strokeOn = 1;
    uint8_t fillOn = 1;
    uint8_t coloursFollowStyle = 1;
    uint8_t gradientOn = 0;
    GradientStops gradientStops;
    float glowAmount = 0.0f;
    float glowDepth = 0.25f;
    float glowFollow = 1.0f;
    float smoothingAmount = 0.0f;
    float smoothingWidth = 0.04f;
};

// Trace kinds: plain band, band swept by the pen, band plus centre line.
enum : int32_t { kTracePlain = 0, kTraceDilated = 1, kTraceCentreLine = 2 };

// Stroke flags of the edge polylines and of the curve stroker.
constexpr uint32_t kTraceEdgeStrokeFlags = 18;
constexpr uint32_t kCurveStrokeFlags = 26;

// Converts with the normalised value clamped to -0.1..1.1.
void columnsToPixels(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                     const PixelColumn* values, int32_t count, const TraceStyle& style);
// The min/max band widened by a round pen of the width.
void buildDilatedBand(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                      const PixelColumn* values, int32_t count, float penWidth, const TraceStyle& style);
// The band as it is plus a round-pen line through each column's middle.
void buildCentreLineBand(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax,
                         const PixelColumn* values, int32_t count, float penWidth, const TraceStyle& style);

// Fills and strokes (upper y, lower y) columns spread over the rectangle.
void paintTraceColumns(DrawList& list, const jx::RectT<int32_t>& rect, const PixelColumn* columns,
                       int32_t count, const TraceStyle& style);
// The glow mesh under the upper edge; amount in 0..1, smoothing radius in
// columns.
void paintGlowBand(DrawList& list, const jx::RectT<int32_t>& rect, const PixelColumn* columns, int32_t count,
                   const GradientStops& stops, float amount, float depth, float follow, int32_t smoothing);

// A polyline through the values spread over the rectangle's width.
void strokeCurve(DrawList& list, const jx::RectT<int32_t>& rect, float vmin, float vmax, const float* values,
                 int32_t count, uint32_t colour, float width);

} // namespace qv
