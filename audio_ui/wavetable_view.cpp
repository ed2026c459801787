/*
 * Turns pointer events into edits of the view, markers, slices, threshold or frames, and paints
 * the key zones, sample or frames that the mode flags select. Events and painting both lay things
 * out in innerRect(), and mapPosition and positionAt convert between 0..1 positions and pixels
 * there, so what is drawn and what is grabbed agree. In sample mode a press picks one target and
 * records it in the drag fields; later drags and the release act only on what that press recorded.
 * Slices, threshold and drawn frames are merely reported through callbacks, while markers and the
 * view are written here. The waveform is painted from a cache of minima and maxima that
 * updateColumns must refresh first.
 */
#include "audio_ui/wavetable_view.h"

#include <algorithm>
#include <cmath>

#include "audio_ui/graph_input.h"
#include "render/draw_list.h"

namespace qv {

namespace {

constexpr uint32_t kRoundStroke = 25, kConcaveFill = 5, kOutlineFill = 4;
constexpr int32_t kAltModifier = 4;

// Replaces the top byte and keeps the rest: 0xffc0c0c0 with alpha 0x8c gives 0x8cc0c0c0. Alpha
// must stay within 0..255, as higher bits are shifted out.
uint32_t withAlpha(uint32_t c, uint32_t alpha) {
    return (alpha << 24) | (c & 0xffffffu);
}

void vertical(DrawList& d, float x, float top, float bottom, uint32_t colour, float width) {
    d.beginPath();
    d.moveTo(x, top);
    d.lineTo(x, bottom);
    d.strokeColor(colour, width, kRoundStroke);
}

// The small tolerance keeps a marker lying exactly on the edge of the view visible despite float
// rounding.
bool within(float v, float lo, float hi) {
    return v >= lo - 1e-6f && v <= hi + 1e-6f;
}

} // namespace

// Content narrower than 12 pixels gives a negative width (10 gives -2), which is why painting and
// the handlers test the size before they use it.
jx::RectF QVWavetableView::innerRect() const {
    const jx::Rect c = getContentRect();
    return {float(c.x + 6), float(c.y + 6), float(c.width - 12), float(c.height - 12)};
}

// Not clamped: a position outside the view lands outside r, so callers skip or clamp it. With the
// view at 0.25..0.75 and r 200 wide from x = 6, 0.5 maps to 6 + 200 * 0.5 = 106. An empty view
// maps everything to the left edge.
float QVWavetableView::mapPosition(const jx::RectF& r, float v) const {
    const float span = viewEnd - viewStart;
    return r.x + r.width * (span <= 1e-9f ? 0.0f : (v - viewStart) / span);
}

// The inverse of mapPosition, also unclamped. It divides by r.width, so callers must rule out a
// zero width first.
float QVWavetableView::positionAt(const jx::RectF& r, float x) const {
    return viewStart + (viewEnd - viewStart) * (x - r.x) / r.width;
}

void QVWavetableView::setView(float start, float end) {
    float lo = std::max(0.0f, std::min(start, end)), hi = std::min(1.0f, std::max(start, end));
    // A view that is too narrow grows to the right; if that passes 1, both ends move instead so
    // the minimum width holds. For example 0.9995..0.9999 first becomes 0.9995..1.0015, then
    // 0.998..1.
    if (hi - lo < 0.002f) hi = lo + 0.002f;
    if (hi > 1.0f) hi = 1.0f, lo = 0.998f;
    // An unchanged view asks for no repaint, for instance while a drag is pinned at a limit.
    if (lo == viewStart && hi == viewEnd) return;
    viewStart = lo, viewEnd = hi;
    invalidate();
}

// The base class can refuse a point first. The accepted area is the whole content rectangle, so
// the 6 pixel border around innerRect() still takes hits; the right and bottom edges are
// exclusive.
int32_t QVWavetableView::hitTest(WidgetPoint p, bool touch) {
    if (QVWidget::hitTest(p, touch) == 0) return 0;
    const jx::Rect c = getContentRect();
    return p.x >= c.x && p.x < c.x + c.width && p.y >= c.y && p.y < c.y + c.height ? 2 : 0;
}

// Returns the index of the slice nearest to x, or -1 if none is in reach. Slice 0 is left out, as
// in painting, so it can be neither moved nor removed here.
int32_t QVWavetableView::sliceAt(const jx::RectF& r, float x) const {
    if (!slicePositions || sliceCount <= 1 || sliceTotal <= 1 || r.width <= 1) return -1;
    // Starting from the reach instead of a huge value makes one comparison serve both as the
    // distance limit and as the search for the nearest.
    float best = scaledLength(*this, 6);
    int32_t found = -1;
    for (int32_t i = 1; i < sliceCount; ++i) {
        const float d = std::fabs(x - mapPosition(r, float(slicePositions[i]) / float(sliceTotal)));
        if (d < best) best = d, found = i;
    }
    return found;
}

// Returns 0 for markerA, 1 for markerB or -1. The nearer one wins and a tie goes to markerA: at a
// reach of 7, distances of 5 and 3 give 1. The reach also extends above and below r, so the ends
// of the lines are easy to grab.
int32_t QVWavetableView::markerAt(const jx::RectF& r, float x, float y) const {
    const float reach = scaledLength(*this, 7);
    if (r.width < 2 || y < r.y - reach || y > r.y + r.height + reach) return -1;
    const float dA = std::fabs(x - mapPosition(r, markerA)), dB = std::fabs(x - mapPosition(r, markerB));
    if (dA <= reach && dA <= dB) return 0;
    return dB <= reach ? 1 : -1;
}

// Reduces the visible samples to one minimum and maximum per column. When the key has changed and
// n is above 0, samples must be non-null and sampleCount at least 1; onPaint ensures this by
// asking for more than one sample.
void QVWavetableView::updateColumns(int32_t n) {
    n = std::clamp(n, 0, kMaxColumns);
    if (samples == cacheSamples_ && sampleCount == cacheCount_ && n == cacheColumns_ &&
        viewStart == cacheStart_ && viewEnd == cacheEnd_)
        return;
    const int64_t count = sampleCount;
    // 64-bit bounds: long samples times the column index overflow 32 bits.
    const int64_t span = std::max<int64_t>(int64_t(double(viewEnd - viewStart) * double(count)), n);
    const int64_t first = std::max<int64_t>(0, int64_t(double(viewStart) * double(count)));
    for (int32_t i = 0; i < n; ++i) {
        // One column's end is the next one's start, so no sample falls between columns. With 1000
        // samples in full view and 600 columns, column 0 reads sample 0 and column 1 reads samples
        // 1 and 2.
        const int64_t a = first + span * i / n, b = first + span * (i + 1) / n;
        const int64_t lo = std::clamp<int64_t>(a, 0, count - 1);
        // The upper bound is at least lo + 1, so each column reads a sample and the seed values
        // below never reach the cache.
        const int64_t hi = std::clamp<int64_t>(a < b ? b : a + 1, lo + 1, count);
        float mn = 1e9f, mx = -1e9f;
        for (int64_t s = lo; s < hi; ++s) mn = std::min(mn, samples[s]), mx = std::max(mx, samples[s]);
        columnMin_[i] = mn, columnMax_[i] = mx;
    }
    cacheSamples_ = samples, cacheCount_ = sampleCount, cacheColumns_ = n;
    cacheStart_ = viewStart, cacheEnd_ = viewEnd;
}

// ---- events ----

bool QVWavetableView::onSamplePress(const WidgetEvent& e, const jx::RectF& r) {
    const float x = float(e.x), y = float(e.y);
    // The targets are tried in a fixed order: slices, markers, threshold, view. The first that
    // accepts owns the gesture, so a slice lying on a marker is grabbed before it.
    if (sliceMoveCallback || sliceAddCallback || sliceRemoveCallback) {
        const int32_t slice = sliceAt(r, x);
        // With the modifier held, a press near a slice removes it and a press elsewhere adds one.
        // The press is consumed even if the matching callback is unset, and it starts no drag.
        if ((e.modifiers & kAltModifier) && r.width >= 2) {
            if (slice < 0 && sliceAddCallback) sliceAddCallback(std::clamp(positionAt(r, x), 0.0f, 1.0f));
            if (slice >= 0 && sliceRemoveCallback) sliceRemoveCallback(slice);
            return true;
        }
        if (slice >= 0 && sliceMoveCallback) {
            draggedSlice = slice;
            return true;
        }
    }
    // Assigned on each press that gets this far, so a locked or missed marker leaves -1 and not an
    // old index.
    draggedMarker = markersLocked ? -1 : markerAt(r, x, y);
    if (draggedMarker >= 0) {
        if (markerGestureCallback) markerGestureCallback(draggedMarker, true);
        return true;
    }
    const float bottom = r.y + r.height;
    // A negative threshold means there is none. Otherwise its line is measured up from the bottom:
    // with the bottom at 106, a height of 100 and a threshold of 0.25 it lies at y = 81.
    if (threshold >= 0 && std::fabs(y - (bottom - threshold * r.height)) <= scaledLength(*this, 4)) {
        thresholdDragging = true;
        if (thresholdGestureCallback) thresholdGestureCallback(true);
        return true;
    }
    if (viewLocked || !samples || sampleCount < 2) return false;
    viewDragging = true;
    viewDragStartX = e.x, viewDragStartY = e.y;
    // The view at the press is kept so that dragView works from the total distance moved, and
    // rounding does not build up from event to event.
    viewStartAtPress = viewStart, viewEndAtPress = viewEnd;
    viewAnchor = r.width > 0 ? positionAt(r, x) : viewStart;
    return true;
}

// Vertical movement zooms and horizontal movement pans. Dragging down by the full height
// multiplies the span by 4, dragging up by it divides by 4.
void QVWavetableView::dragView(const WidgetEvent& e, const jx::RectF& r) {
    if (r.width < 2 || r.height < 2) return;
    const float span0 = viewEndAtPress - viewStartAtPress;
    const float span =
        std::clamp(span0 * std::pow(4.0f, float(e.y - viewDragStartY) / r.height), 0.002f, 1.0f);
    // k is where the anchor sat within the view, and keeping it holds that position still during a
    // zoom. Pressed at the middle of 0..1 and dragged up one height, the span becomes 0.25 and the
    // start 0.5 - 0.5 * 0.25 = 0.375.
    const float k = span0 <= 1e-9f ? 0.0f : (viewAnchor - viewStartAtPress) / span0;
    float start = std::max(0.0f, viewAnchor - k * span - span * float(e.x - viewDragStartX) / r.width);
    // Slides the view back instead of cutting it, so panning against the right end does not change
    // the zoom.
    if (start + span > 1.0f) start = 1.0f - span;
    setView(start, start + span);
}

void QVWavetableView::dragMarker(float x, const jx::RectF& r) {
    if (r.width <= 1) return;
    float p = std::clamp(positionAt(r, x), 0.0f, 1.0f);
    if (markerSnapCallback) {
        // A result outside 0..1 means no snap and the pointer position stands.
        const float snapped = markerSnapCallback(draggedMarker, p);
        if (snapped >= 0.0f && snapped <= 1.0f) p = snapped;
    }
    float value;
    // The markers stay 0.01 apart and cannot cross, even after a snap: with markerB at 0.5,
    // dragging markerA to 0.6 stops at 0.49. The callback receives this limited value.
    if (draggedMarker == 0)
        value = markerA = std::max(0.0f, std::min(markerB - 0.01f, p));
    else
        value = markerB = std::min(1.0f, std::max(markerA + 0.01f, p));
    if (markerCallback) markerCallback(draggedMarker, value);
    invalidate();
}

bool QVWavetableView::onSampleDrag(const WidgetEvent& e, const jx::RectF& r) {
    if (viewDragging) {
        dragView(e, r);
    } else if (draggedSlice >= 0) {
        // The slice array is lent and constant, so the slice moves only once the owner updates it.
        // In a rectangle too small to convert, the drag is still consumed without a report.
        if (r.width > 1 && sliceMoveCallback)
            sliceMoveCallback(draggedSlice, std::clamp(positionAt(r, float(e.x)), 0.0f, 1.0f));
    } else if (thresholdDragging) {
        if (r.height >= 2 && thresholdCallback)
            thresholdCallback(std::clamp((r.y + r.height - float(e.y)) / r.height, 0.0f, 1.0f));
    } else if (draggedMarker >= 0) {
        dragMarker(float(e.x), r);
    } else {
        return false;
    }
    return true;
}

bool QVWavetableView::onSampleRelease() {
    if (draggedSlice >= 0) {
        draggedSlice = -1;
    } else if (thresholdDragging) {
        thresholdDragging = false;
        if (thresholdGestureCallback) thresholdGestureCallback(false);
    } else if (viewDragging) {
        viewDragging = false;
    } else if (draggedMarker >= 0) {
        // The index is copied and the field cleared before the callback, which therefore finds the
        // drag already over.
        const int32_t marker = draggedMarker;
        draggedMarker = -1;
        if (markerGestureCallback) markerGestureCallback(marker, false);
    } else {
        return false;
    }
    return true;
}

// Without a draw callback a press merely toggles between the flat and stacked display. With one,
// press, moves and release form a drawing stroke, bracketed by drawGestureCallback(true) and
// (false).
bool QVWavetableView::onFrameEvent(const WidgetEvent& e, const jx::RectF& r) {
    const bool press = isGraphPress(*this, e);
    if (!frameDrawCallback) {
        if (!press) return false;
        stack3d = stack3d ? 0 : 1;
        invalidate();
        return true;
    }
    if (drawing && isGraphRelease(e)) {
        drawing = false;
        if (drawGestureCallback) drawGestureCallback(false);
        return true;
    }
    const bool move = e.type == kEventMouseMove || e.type == kEventTouchMove;
    if (!press && !(drawing && move)) return false;
    // Checked before the stroke opens, so a press in a tiny rectangle is swallowed without
    // starting a gesture.
    if (r.width <= 1 || r.height <= 1) return true;
    const float fx = (float(e.x) - r.x) / r.width, fy = (float(e.y) - r.y) / r.height;
    // The top edge is 1, the middle 0 and the bottom -1; strokes running past the edges are held
    // there.
    const float value = std::clamp(1 - 2 * fy, -1.0f, 1.0f);
    if (press) {
        drawing = true;
        if (drawGestureCallback) drawGestureCallback(true);
    }
    const int32_t frames = std::max(1, drawableFrames);
    // The cap just below 1 keeps the right edge in the last frame: of 16 frames, fx = 0.5 gives
    // frame 8 and fx = 1 gives 15.
    const int32_t frame = std::clamp(int32_t(float(frames) * std::clamp(fx, 0.0f, 0.99999f)), 0, frames - 1);
    frameDrawCallback(frame, value);
    return true;
}

bool QVWavetableView::onEvent(WidgetEvent& e) {
    // Without a callback, or when aimed at another widget, the event carries on to the mode's own
    // handling.
    if (e.type == kEventContextMenu && e.target == this && contextMenuCallback) {
        contextMenuCallback(this);
        return true;
    }
    const jx::RectF r = innerRect();
    if (!sampleMode) return onFrameEvent(e, r);
    if (isGraphPress(*this, e)) return onSamplePress(e, r);
    if (isGraphDrag(*this, e)) return onSampleDrag(e, r);
    if (isGraphRelease(e)) return onSampleRelease();
    return false;
}

// ---- painting ----

void QVWavetableView::paintZones(DrawList& d, const jx::RectF& r, float width) {
    const int32_t n = std::clamp(zoneCount, 0, kMaxZones);
    const float top = r.y + 0.2f * r.height, height = 0.6f * r.height;
    for (int32_t i = 0; i < n; ++i) {
        // The upper note is inclusive, hence the + 1. At a width of 256 the zone 60..71 runs from
        // 120 to 144, and the 1.5 pixel inset on both sides separates it from its neighbours.
        const float x0 = r.x + r.width * float(zoneLow[i]) / 128,
                    x1 = r.x + r.width * float(zoneHigh[i] + 1) / 128;
        const bool lit = zoneLow[i] <= currentNote && currentNote <= zoneHigh[i];
        d.beginPath();
        d.rect(x0 + 1.5f, top, x1 - x0 - 3, height);
        d.fillColor(lit ? withAlpha(brightColour, 0x8c) : withAlpha(dimColour, 0x24), kOutlineFill);
        d.beginPath();
        d.rect(x0 + 1.5f, top, x1 - x0 - 3, height);
        d.strokeColor(lit ? lineColour : withAlpha(dimColour, 0x8c), width, kRoundStroke);
    }
    if (currentNote >= 0)
        vertical(d, r.x + r.width * (float(currentNote) + 0.5f) / 128, r.y, r.y + r.height, lineColour,
                 1.3f * width);
}

void QVWavetableView::paintWaveform(DrawList& d, const jx::RectF& r, float width) {
    const int32_t n = std::min(int32_t(r.width), kMaxColumns);
    if (n < 1) return;
    updateColumns(n);
    const float centre = r.y + r.height / 2, amplitude = 0.46f * r.height;
    // Dividing by n - 1 puts the last column exactly on the right edge; the max avoids a division
    // by zero with a single column.
    auto x = [&](int32_t i) { return r.x + r.width * float(i) / float(std::max(1, n - 1)); };
    d.beginPath();
    d.moveTo(x(0), centre - amplitude * columnMax_[0]);
    // The outline runs along the maxima to the right and back along the minima, which makes one
    // closed shape to fill. The two edges are then stroked separately, so the ends get no vertical
    // lines.
    for (int32_t i = 1; i < n; ++i) d.lineTo(x(i), centre - amplitude * columnMax_[i]);
    for (int32_t i = n - 1; i >= 0; --i) d.lineTo(x(i), centre - amplitude * columnMin_[i]);
    d.closePath();
    d.fillColor(withAlpha(fillColour, 0x2d), kConcaveFill);
    for (const float* column : {columnMax_, columnMin_}) {
        d.beginPath();
        d.moveTo(x(0), centre - amplitude * column[0]);
        for (int32_t i = 1; i < n; ++i) d.lineTo(x(i), centre - amplitude * column[i]);
        d.strokeColor(lineColour, width, kRoundStroke);
    }
}

void QVWavetableView::paintRegion(DrawList& d, const jx::RectF& r, float width) {
    // Written as a negation so that NaN bounds are refused along with an empty or reversed region.
    if (!(regionStart < regionEnd) || regionEnd < viewStart || regionStart > viewEnd) return;
    const float left = std::clamp(mapPosition(r, regionStart), r.x, r.x + r.width);
    const float right = std::clamp(mapPosition(r, regionEnd), r.x, r.x + r.width);
    const float bottom = r.y + r.height;
    d.fillRect(left, r.y, right - left, r.height, withAlpha(regionColour, 0x22));
    vertical(d, left, r.y, bottom, regionColour, 0.8f * width);
    vertical(d, right, r.y, bottom, regionColour, 0.8f * width);
    // The fade is measured on the visible part of the region and its ramp covers half of it. From
    // 100 to 300 with a fade of 0.5, w is 100 and the ramp climbs from the bottom at x = 250 to
    // the top at 300.
    const float w = regionFade * (right - left);
    if (!(regionFade > 0) || w / 2 <= 0.5f) return;
    d.beginPath();
    for (int32_t i = 0; i < 16; ++i) {
        const float t = float(i) / 15;
        const float px = right - w / 2 + t * w / 2, py = bottom + t * (r.y - bottom);
        if (i == 0)
            d.moveTo(px, py);
        else
            d.lineTo(px, py);
    }
    d.strokeColor(regionColour, width, kRoundStroke);
}

void QVWavetableView::paintMarkers(DrawList& d, const jx::RectF& r, float width) {
    const float bottom = r.y + r.height, right = r.x + r.width;
    const float a = mapPosition(r, markerA), b = mapPosition(r, markerB);
    // Darkens what lies outside the markers. The min and max keep the shade inside r when a marker
    // is beyond the view, and shading first keeps the lines drawn later at full brightness.
    if (a > r.x + 0.5f) d.fillRect(r.x, r.y, std::min(a, right) - r.x, r.height, 0x80000000u);
    if (b < right - 0.5f) d.fillRect(std::max(b, r.x), r.y, right - std::max(b, r.x), r.height, 0x80000000u);
    paintRegion(d, r, width);
    const float u = scaledLength(*this, 3);
    for (float m : {markerA, markerB}) {
        if (!within(m, viewStart, viewEnd)) continue;
        const float x = mapPosition(r, m);
        vertical(d, x, r.y, bottom, lineColour, 1.2f * width);
        d.fillRect(x - u, r.y, 2 * u, 2.5f * u, lineColour);
    }
    if (slicePositions && sliceCount > 1 && sliceTotal > 1)
        for (int32_t i = 1; i < sliceCount; ++i) {
            const float f = float(slicePositions[i]) / float(sliceTotal);
            if (f > 0 && f < 1 && within(f, viewStart, viewEnd))
                vertical(d, mapPosition(r, f), r.y, bottom, sliceColour, 0.9f * width);
        }
    if (threshold >= 0) {
        const float y = bottom - threshold * r.height;
        d.beginPath();
        d.moveTo(r.x, y);
        d.lineTo(right, y);
        d.strokeColor(sliceColour, 1.2f * width, kRoundStroke);
    }
    if (playhead >= 0 && playhead <= 1 && within(playhead, viewStart, viewEnd))
        vertical(d, mapPosition(r, playhead), r.y, bottom, playheadColour, width);
}

void QVWavetableView::paintFrame(DrawList& d, const jx::RectF& r, const float* values, float t,
                                 uint32_t colour, float width) {
    // t is the depth, 0 at the back and 1 in front. The back frame spans 0.3 to 0.95 of the width
    // at 0.12 of the height; the front one spans the full width at 0.74 with a larger amplitude.
    const float x0 = r.x + (1 - t) * 0.3f * r.width, right = r.x + r.width * (1 - 0.05f * (1 - t));
    const float base = r.y + r.height * (0.12f + 0.62f * t);
    // An amplitudeScale below 1 counts as 1, so it can shrink the curve but not enlarge it.
    const float amplitude = (0.07f + 0.13f * t) * r.height / std::max(1.0f, amplitudeScale);
    d.beginPath();
    for (int32_t i = 0; i < kFrameSize; ++i) {
        const float x = x0 + (right - x0) * float(i) / 127, y = base - amplitude * values[i];
        if (i == 0)
            d.moveTo(x, y);
        else
            d.lineTo(x, y);
    }
    d.strokeColor(colour, width, kRoundStroke);
}

void QVWavetableView::paintFrames(DrawList& d, const jx::RectF& r, float width) {
    if (!stack3d) {
        const float a = 0.42f * r.height / std::max(1.0f, amplitudeScale), centre = r.y + r.height / 2;
        auto point = [&](int32_t i) {
            return jx::Vec2F{r.x + r.width * float(i) / 127, centre - a * currentFrame[i]};
        };
        // The fill is closed through the two bottom corners; the stroke below uses its own path so
        // that it follows only the curve.
        d.beginPath();
        d.moveTo(r.x, r.y + r.height);
        for (int32_t i = 0; i < kFrameSize; ++i) d.lineTo(point(i).x, point(i).y);
        d.lineTo(r.x + r.width, r.y + r.height);
        d.closePath();
        d.fillColor(withAlpha(fillColour, 0x28), kConcaveFill);
        d.beginPath();
        d.moveTo(point(0).x, point(0).y);
        for (int32_t i = 1; i < kFrameSize; ++i) d.lineTo(point(i).x, point(i).y);
        d.strokeColor(lineColour, 1.4f * width, kRoundStroke);
        return;
    }
    // Goes from back to front so nearer frames cover farther ones, with alpha rising from 30 to
    // 120.
    for (int32_t i = 0; i < kBackgroundFrames; ++i) {
        const float t = float(i) / 27;
        paintFrame(d, r, backgroundFrames[i], t, withAlpha(dimColour, uint32_t(t * 90 + 30)), 0.85f * width);
    }
    const int32_t lit = std::clamp(highlightedFrameCount, 0, kMaxHighlightedFrames);
    for (int32_t i = 0; i < lit; ++i) {
        // A single highlighted frame goes to the front, which also avoids dividing by zero. Three
        // get depths 0, 0.5 and 1 with alphas 120, 180 and 240.
        const float t = lit < 2 ? 1.0f : float(i) / float(lit - 1);
        paintFrame(d, r, highlightedFrames[i], t, withAlpha(brightColour, uint32_t(t * 120 + 120)), width);
    }
    paintFrame(d, r, currentFrame, std::max(0.0f, currentFramePosition), lineColour, 1.7f * width);
}

void QVWavetableView::paintVoices(DrawList& d, const jx::RectF& r, float width) {
    if (voiceCount < 2) return;
    for (int32_t i = 0; i < voiceCount; ++i) {
        // Spaces the voices evenly around the centre: three voices at a spread of 1 and a width of
        // 200 lie at -90, 0 and +90. Fewer than two have returned above, so the divisor is not
        // zero.
        const float x =
            r.x + r.width / 2 + 0.45f * r.width * voiceSpread * (2.0f * float(i) / float(voiceCount - 1) - 1);
        vertical(d, x, r.y + 0.06f * r.height, r.y + 0.94f * r.height, voiceColour, 0.5f * width);
    }
}

void QVWavetableView::onPaint(DrawList& d, PaintProps&) {
    const jx::RectF r = innerRect();
    if (r.width <= 4 || r.height <= 4) return;
    const float width = scaledLength(*this, lineWidth);
    // Zone mode takes precedence over sample mode, and sample mode without usable samples falls
    // back to the frames if there are any.
    if (zoneMode) {
        if (zoneCount > 0) paintZones(d, r, width);
    } else if (sampleMode && samples && sampleCount > 1) {
        paintWaveform(d, r, width);
        paintMarkers(d, r, width);
    } else if (hasFrames) {
        paintFrames(d, r, width);
        paintVoices(d, r, width);
    }
}

} // namespace qv
