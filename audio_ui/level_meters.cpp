/*
 * Turns levels into short lists of filled rectangles and draws them for two playback meters and a
 * volume meter. Setting a value updates the stored level, and for the playback meters also the
 * peaks and clip latch, then requests a repaint. Painting looks colours up again when the style
 * cache's refresh returns true, lets plan write the rectangles and draws them in that order, so
 * later ones cover earlier ones. The plans work from a copy of the content rectangle, which
 * onResized has to keep current.
 */
#include "audio_ui/level_meters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "render/draw_list.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

constexpr uint32_t kPlainFill = 0;

QVID pm(const char* name) {
    return QVID(name);
}

void fillPlain(DrawList& d, const MeterFill& f) {
    // One colour can go straight to fillRect, while a gradient is a paint handle and needs a path
    // to fill.
    if (!f.gradient) {
        d.fillRect(f.x, f.y, f.w, f.h, f.colour);
        return;
    }
    const PaintHandle g = d.linearGradient(f.x0, f.y0, f.x1, f.y1, f.colour, f.endColour);
    d.beginPath();
    d.rect(f.x, f.y, f.w, f.h);
    d.fillPaint(g, kPlainFill);
}

// Fills with the corners of the given radii (top left, top right, bottom right, bottom left).
void fillRounded(DrawList& d, const MeterFill& f, float tl, float tr, float br, float bl) {
    d.beginPath();
    d.roundedRectVarying(f.x, f.y, f.w, f.h, tl, tr, br, bl);
    if (f.gradient)
        d.fillPaint(d.linearGradient(f.x0, f.y0, f.x1, f.y1, f.colour, f.endColour), kPlainFill);
    else
        d.fillColor(f.colour, kPlainFill);
}

MeterFill plainFill(float x, float y, float w, float h, uint32_t colour) {
    MeterFill f;
    f.x = x, f.y = y, f.w = w, f.h = h, f.colour = colour;
    return f;
}

MeterFill gradientFill(float x, float y, float w, float h, uint32_t from, uint32_t to, float x0, float y0,
                       float x1, float y1) {
    MeterFill f = plainFill(x, y, w, h, from);
    f.endColour = to;
    f.gradient = true;
    f.x0 = x0, f.y0 = y0, f.x1 = x1, f.y1 = y1;
    return f;
}

// The drawing rectangle is the content rectangle.
void takeContentRect(const QVWidget& w, PlaybackMeterCore& m) {
    const jx::Rect r = w.getContentRect();
    m.x = float(r.x), m.y = float(r.y), m.width = float(r.width), m.height = float(r.height);
}

} // namespace

// The steady clock does not jump when the system time is set, so ages in the peak history stay
// true. Its epoch is arbitrary: only differences between two readings mean anything.
int64_t meterClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first five lookups pass the colour held now as their fallback. The last two derive theirs
// from the paint properties, at alpha 0xB3 (about 70%) and 0x80 (about 50%), and so follow a
// change of those colours.
void PlaybackMeterColours::refresh(const QVWidget& w, const PaintProps& props) {
    low = w.getStyleLengthById(pm("--playback-meter-gradient-low"), low);
    mid = w.getStyleLengthById(pm("--playback-meter-gradient-mid"), mid);
    high = w.getStyleLengthById(pm("--playback-meter-gradient-high"), high);
    clip = w.getStyleLengthById(pm("--playback-meter-clip"), clip);
    highestPeakLine = w.getStyleLengthById(pm("--playback-meter-highest-peak-line"), highestPeakLine);
    trough = w.getStyleLengthById(pm("--playback-meter-trough"), withAlpha(props.secondColor, 0xB3));
    clipOff = w.getStyleLengthById(pm("--playback-meter-clip-off"), withAlpha(props.textColor, 0x80));
}

// ---- playback meter state ----

float PlaybackMeterCore::fraction(float v) const {
    const float range = maximum - minimum;
    // Written as a negation so that a NaN range is caught as well as a zero or negative one. For
    // -60..0, a level of -15 gives 45 / 60 = 0.75.
    if (!(range > 0)) return 0;
    return std::clamp((v - minimum) / range, 0.0f, 1.0f);
}

// The history is a ring: start is the oldest entry and count the number in use. Times must not
// decrease from call to call, because trimming stops at the first entry that is recent enough.
void PlaybackMeterCore::pushPeak(float lvl, int64_t nowNs, float floor, float empty) {
    // A full ring gives up its oldest entry, even one still within the hold time.
    if (count == kHistory) {
        start = (start + 1) % kHistory;
        --count;
    }
    // With start = 250 and count = 10 the new entry lands in slot 260 % 256 = 4.
    history[(start + count) % kHistory] = {lvl, nowNs};
    ++count;
    // holdTime is in milliseconds. It is widened before the multiplication, since anything above
    // 2147 would overflow 32 bits once scaled to nanoseconds.
    const int64_t oldest = nowNs - int64_t(holdTime) * 1000000;
    while (count > 0 && history[start].timeNs < oldest) {
        start = (start + 1) % kHistory;
        --count;
    }
    // The entry just added is never older than a non-negative hold time allows, so the ring can
    // end up empty only when holdTime is negative.
    if (count == 0) {
        heldPeak = empty;
        return;
    }
    float peak = -145;
    for (int32_t i = 0; i < count; ++i) peak = std::max(peak, history[(start + i) % kHistory].level);
    // Raises a quiet peak to the floor: a peak of -80 is held as -60 by the horizontal meter,
    // which passes -60, but stays -80 in the vertical one, which passes -145.
    heldPeak = std::max(peak, floor);
}

// highestPeak only rises and the latch is only set here, so a later, lower level undoes neither.
void PlaybackMeterCore::take(float v, int64_t nowNs, float floor, float empty) {
    level = v;
    highestPeak = std::max(highestPeak, v);
    pushPeak(v, nowNs, floor, empty);
    if (level >= maximum) clipLatch = true;
}

uint32_t PlaybackMeterCore::peakColour(float peak) const {
    const float range = maximum - minimum;
    // Left unclamped, as only the two thresholds matter. In a range of -60..0 they lie at about
    // -48 and -12; without a range the low colour is used.
    const float f = range > 0 ? (peak - minimum) / range : 0;
    return f < 0.2f ? colours.low : f < 0.8f ? colours.mid : colours.high;
}

void HorizontalPlaybackMeter::setLevelAt(double v, int64_t nowNs) {
    // Stored before the NaN test, so getValueDouble can return a NaN while plan goes on drawing
    // the last real level.
    value = float(v);
    if (!std::isnan(v)) take(float(v), nowNs, -60, -60);
}

void VerticalPlaybackMeter::setLevelAt(double v, int64_t nowNs) {
    if (std::isnan(v)) return;
    value = float(v);
    take(float(v), nowNs, -145, -145);
}

int32_t HorizontalPlaybackMeter::plan(MeterFill out[5]) const {
    // Reserves 8 at the right for an indicator 6 wide, which leaves a gap of 2 beside the bar.
    const float span = width - kClipIndicatorSize;
    int32_t n = 0;
    out[n++] = plainFill(x, y, span, height, colours.trough);
    out[n++] = plainFill(x + width - 6, y, 6, height, clipLatch ? colours.clip : colours.clipOff);
    // Rounded down to whole units. A width of 108 gives a span of 100, and -15 in a range of
    // -60..0 fills 75 of it. The gradient still runs over the whole span, so a given position
    // keeps its colour however long the bar is.
    const float length = std::floor(mapping(*this, level) * span);
    if (length > 0)
        out[n++] = gradientFill(x, y, length, height, colours.low, colours.high, x, y, x + span, y);
    const float held = std::floor(mapping(*this, heldPeak) * span);
    if (held > 0) out[n++] = plainFill(x + held, y, 1, height, peakColour(heldPeak));
    const float highest = std::floor(mapping(*this, highestPeak) * span);
    if (highest > 0) out[n++] = plainFill(x + highest, y, 1, height, colours.highestPeakLine);
    return n;
}

// Screen y grows downwards, so lengths are subtracted from bottom. Entries 0 and 1 are present in
// every result and the others only when above zero; onPaint depends on that order. Unlike the
// horizontal plan, lengths are not rounded.
int32_t VerticalPlaybackMeter::plan(MeterFill out[5]) const {
    const float length = height - float(clipIndicatorSize), bottom = y + height;
    int32_t n = 0;
    out[n++] = plainFill(x, y, width, height, colours.trough);
    out[n++] = plainFill(x, y, width, 4, clipLatch ? colours.clip : colours.clipOff);
    const float bar = mapping(*this, level) * length;
    if (bar > 0)
        out[n++] = gradientFill(x, bottom - bar, width, bar, colours.low, colours.high, x, bottom, x, y + 4);
    const float held = mapping(*this, heldPeak) * length;
    if (held > 0) out[n++] = plainFill(x, bottom - held, width, 1, peakColour(heldPeak));
    const float highest = mapping(*this, highestPeak) * length;
    if (highest > 0) out[n++] = plainFill(x, bottom - highest, width, 1, colours.highestPeakLine);
    return n;
}

// ---- playback meter widgets ----

QVHorizontalPlaybackMeter::QVHorizontalPlaybackMeter() {
    // Fetches the content rectangle for the first time, before any resize arrives. The size
    // argument is unused, so an empty one will do.
    onResized({});
}

void QVHorizontalPlaybackMeter::setValueDouble(double v) {
    meter.setLevelAt(v, meterClockNs());
    invalidate();
}

void QVHorizontalPlaybackMeter::onResized(WidgetSize) {
    takeContentRect(*this, meter);
}

void QVHorizontalPlaybackMeter::onPaint(DrawList& d, PaintProps& props) {
    if (cache_.refresh(*this, props)) meter.colours.refresh(*this, props);
    // Five is the most a plan writes: trough, indicator, bar and two markers.
    MeterFill fills[5];
    const int32_t n = meter.plan(fills);
    d.save();
    for (int32_t i = 0; i < n; ++i) fillPlain(d, fills[i]);
    d.restore();
}

QVVerticalPlaybackMeter::QVVerticalPlaybackMeter() {
    onResized({});
}

void QVVerticalPlaybackMeter::setValueDouble(double v) {
    meter.setLevelAt(v, meterClockNs());
    invalidate();
}

void QVVerticalPlaybackMeter::onResized(WidgetSize) {
    takeContentRect(*this, meter);
}

void QVVerticalPlaybackMeter::onPaint(DrawList& d, PaintProps& props) {
    if (cache_.refresh(*this, props)) meter.colours.refresh(*this, props);
    MeterFill fills[5];
    const int32_t n = meter.plan(fills);
    d.save();
    fillRounded(d, fills[0], 2, 2, 2, 2);
    fillRounded(d, fills[1], 2, 2, 0, 0);
    int32_t i = 2;
    // plan leaves out an empty bar, and then a peak marker may sit at index 2. The gradient flag
    // tells them apart, so that only the bar gets rounded lower corners.
    if (i < n && fills[i].gradient) fillRounded(d, fills[i++], 0, 0, 2, 2);
    for (; i < n; ++i) fillPlain(d, fills[i]);
    d.restore();
}

// ---- volume meter ----

QVVolumeMeter::QVVolumeMeter() {
    onResized({});
}

void QVVolumeMeter::setValueDouble(double v) {
    if (std::isnan(v)) return;
    // Up to 10 above the maximum is kept, so getValueDouble can report an overshoot; plan limits
    // the bar separately.
    level_ = float(std::clamp(v, double(minimum_), double(maximum_) + 10.0));
    invalidate();
}

void QVVolumeMeter::onResized(WidgetSize) {
    const jx::Rect r = getContentRect();
    x_ = float(r.x), y_ = float(r.y), width_ = float(r.width), height_ = float(r.height);
}

namespace {

struct VolumeGeometry {
    float thickness, length, bottom;
};

VolumeGeometry volumeGeometry(float y, float width, float height) {
    VolumeGeometry g;
    // The 20 kept free at the right holds the ticks and labels. A widget too small for the
    // subtraction falls back to a thickness of 6 and a length of 140.
    g.thickness = width - 20 > 0 ? width - 20 : 6;
    g.length = height - 8 > 0 ? height - 8 : 140;
    g.bottom = y + 4 + g.length; // the meter's along-position 4 on screen
    return g;
}

} // namespace

int32_t QVVolumeMeter::plan(MeterFill out[3]) const {
    // Along the meter, position a lies at screen y = bottom + 4 - a.
    const VolumeGeometry g = volumeGeometry(y_, width_, height_);
    // For y_ = 0 and a height of 108, length is 100, bottom 104 and base 108. The trough then
    // covers 4..104 and the cap 4..8, and a full bar of 96 starts at 8, right below the cap.
    const float base = g.bottom + 4;
    int32_t n = 0;
    out[n++] = plainFill(x_, base - 4 - g.length, g.thickness, g.length, colours_.trough);
    out[n++] =
        plainFill(x_, base - g.length - 4, g.thickness, 4, clipLit() ? colours_.clipCap : colours_.endCap);
    const float range = maximum_ - minimum_;
    const float fraction = range > 0 ? std::clamp((level_ - minimum_) / range, 0.0f, 1.0f) : 0.0f;
    const float filled = std::clamp(fraction * (g.length - 4), 0.0f, g.length - 4);
    if (filled > 0)
        out[n++] = gradientFill(x_, base - 4 - filled, g.thickness, filled, colours_.gradientStart,
                                colours_.gradientEnd, x_, base - 4, x_, base - g.length);
    return n;
}

// One tick for every third unit of the range, every second of them major. The default range of 60
// gives 21 ticks, with labels counting from 60 at the bottom down to 0 at the top. Ticks beyond
// capacity are dropped from the upper end.
int32_t QVVolumeMeter::ticks(VolumeMeterTick* out, int32_t capacity) const {
    const float range = maximum_ - minimum_;
    const int32_t n = range > 0 ? int32_t(range) : 0;
    if (n <= 0) return 0;
    const VolumeGeometry g = volumeGeometry(y_, width_, height_);
    // Uses the same length - 4 as the bar in plan, so ticks and bar share one scale.
    const float step = (g.length - 4) / float(n);
    int32_t count = 0;
    for (int32_t k = 0; k <= n && count < capacity; k += 3) {
        const bool major = k % 6 == 0;
        out[count++] = {x_ + g.thickness + 2, g.bottom - step * float(k), major ? 5.0f : 2.0f, major, n - k};
    }
    return count;
}

// The gradient and clip cap fall back to the colours held now; the rest fall back to shades of the
// paint properties.
void QVVolumeMeter::refreshColours(const PaintProps& props) {
    const uint32_t t = props.textColor;
    Colours& c = colours_;
    c.gradientStart = getStyleLengthById(QVID("--volume-meter-gradient-start"), c.gradientStart);
    c.gradientEnd = getStyleLengthById(QVID("--volume-meter-gradient-end"), c.gradientEnd);
    c.clipCap = getStyleLengthById(QVID("--volume-meter-clip-cap"), c.clipCap);
    c.trough = getStyleLengthById(QVID("--volume-meter-trough"), props.secondColor);
    c.endCap = getStyleLengthById(QVID("--volume-meter-end-cap"), withAlpha(t, 0x66));
    c.majorTick = getStyleLengthById(QVID("--volume-meter-major-tick"), withAlpha(t, 0x80));
    c.minorTick = getStyleLengthById(QVID("--volume-meter-minor-tick"), withAlpha(t, 0x4D));
    c.label = getStyleLengthById(QVID("--volume-meter-label"), withAlpha(t, 0xCC));
}

void QVVolumeMeter::onPaint(DrawList& d, PaintProps& props) {
    font_ = currentKitFont(*this);
    if (cache_.refresh(*this, props)) refreshColours(props);
    MeterFill fills[3];
    const int32_t n = plan(fills);
    d.save();
    for (int32_t i = 0; i < n; ++i) fillPlain(d, fills[i]);
    if (showScale_) {
        VolumeMeterTick t[64];
        const int32_t count = ticks(t, 64);
        for (int32_t i = 0; i < count; ++i) {
            d.fillRect(t[i].x, t[i].y, t[i].length, 1, t[i].major ? colours_.majorTick : colours_.minorTick);
            if (!t[i].major) continue;
            // Sixteen bytes hold any 32-bit integer with its sign and terminator.
            char text[16];
            std::snprintf(text, sizeof text, "%d", t[i].label);
            // A major tick is 5 long, so the label starts 2 past its end, and the half unit
            // centres it on the line, which is 1 high.
            drawKitText(d, font_.get(), colours_.label, kTextMiddle | 1, t[i].x + 7, t[i].y + 0.5f, text);
        }
    }
    d.restore();
}

} // namespace qv
