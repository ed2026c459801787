/*
 * Maps precomputed response arrays to screen points and paints them in layers: grid first, then
 * the optional spectrum, then either the phase or the magnitude curves with the marker. The curves
 * share one logarithmic frequency axis, and the levels share one dB scale, so they line up with
 * the grid.
 */
#include "audio_ui/filter_response.h"

#include <cmath>

#include "audio_ui/waveform_trace.h"
#include "render/draw_list.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

constexpr uint32_t kLineStrokeFlags = 25;
constexpr uint32_t kSpectrumFillFlags = 5;
constexpr float kTopDb = 18.0f, kBottomDb = -42.0f;

// Inverse of entryFrequency across the width: 200 Hz gives log(10) / log(1000), one third of the
// way. hz must be positive.
double frequencyX(const jx::Rect& r, double hz) {
    return r.x + r.width * std::log(hz / 20.0) / std::log(1000.0);
}

// Even spacing is right because entryFrequency is already logarithmic: entry 85 is 200 Hz and lies
// at 85 / 255, also one third.
float entryX(const jx::Rect& r, int32_t i) {
    return float(r.x + double(i) * r.width / (QVFilterResponse::kPoints - 1));
}

// 0 dB lands at 18 / 60 = 0.3 of the height. Levels outside -42..18 dB are not clamped and fall
// outside r.
float levelY(const jx::Rect& r, float db) {
    return float(r.y + r.height * (kTopDb - db) / (kTopDb - kBottomDb));
}

void line(DrawList& painter, float x0, float y0, float x1, float y1, uint32_t colour, float width) {
    painter.beginPath();
    painter.moveTo(x0, y0);
    painter.lineTo(x1, y1);
    painter.strokeColor(colour, width, kLineStrokeFlags);
}

} // namespace

double QVFilterResponse::entryFrequency(int32_t i) {
    return 20.0 * std::pow(1000.0, double(i) / double(kPoints - 1));
}

jx::Rect QVFilterResponse::innerRect() const {
    const jx::Rect c = getContentRect();
    return {c.x + 5, c.y + 5, c.width - 10, c.height - 10};
}

void QVFilterResponse::paintGrid(DrawList& painter, const jx::Rect& r) {
    const float top = float(r.y), bottom = float(r.y + r.height);
    for (double hz : {100.0, 1000.0, 10000.0}) {
        const float x = float(frequencyX(r, hz));
        line(painter, x, top, x, bottom, gridColour, 1.0f);
    }
    // The 0 dB line; 0.3 has to follow kTopDb and kBottomDb if either changes.
    const float zero = float(r.y + 0.3 * r.height);
    line(painter, float(r.x), zero, float(r.x + r.width), zero, gridColour, 1.0f);
}

void QVFilterResponse::paintSpectrum(DrawList& painter, const jx::Rect& r) {
    const float bottom = float(r.y + r.height);
    painter.beginPath();
    // Starting and ending on the bottom edge makes the closed path fill the area under the curve.
    painter.moveTo(float(r.x), bottom);
    for (int32_t i = 0; i < kPoints; ++i) painter.lineTo(entryX(r, i), levelY(r, spectrum[i]));
    painter.lineTo(float(r.x + r.width), bottom);
    painter.closePath();
    painter.fillColor(spectrumColour, kSpectrumFillFlags);
}

void QVFilterResponse::paintPhase(DrawList& painter, const jx::Rect& r, float width) {
    const float mid = float(r.y + r.height * 0.5);
    line(painter, float(r.x), mid, float(r.x + r.width), mid, gridColour, 1.0f);
    // Phase is in degrees: 180 maps to the top edge, -180 to the bottom, and 90 to a quarter of
    // the height.
    auto y = [&](int32_t i) { return mid - (phase[i] / 180.0f) * float(r.height) * 0.5f; };
    painter.beginPath();
    painter.moveTo(entryX(r, 0), y(0));
    for (int32_t i = 1; i < kPoints; ++i) {
        // A step from 170 to -170 is a jump of 340, which would otherwise draw a nearly vertical
        // line across the graph.
        if (std::fabs(phase[i] - phase[i - 1]) > 180.0f) {
            // A wrap: the run so far ends here and a new one starts.
            painter.strokeColor(curveColour, width, kLineStrokeFlags);
            painter.beginPath();
            painter.moveTo(entryX(r, i), y(i));
            continue;
        }
        painter.lineTo(entryX(r, i), y(i));
    }
    painter.strokeColor(curveColour, width, kLineStrokeFlags);
}

void QVFilterResponse::paintMagnitude(DrawList& painter, const jx::Rect& r, float width) {
    if (showComparison)
        strokeCurve(painter, r, kBottomDb, kTopDb, comparison, kPoints, compareColour, 0.8f * width);
    strokeCurve(painter, r, kBottomDb, kTopDb, magnitude, kPoints, curveColour, width);
    // The negated test also rejects NaN, and it keeps zero and negative values away from the
    // logarithm.
    if (markerKind < kFirstMarkerKind || markerKind > kLastMarkerKind || !(markerFrequency > 0)) return;
    const double x = frequencyX(r, markerFrequency);
    if (x < r.x || x > r.x + r.width) return;
    line(painter, float(x), float(r.y), float(x), float(r.y + r.height), curveColour, width);
}

void QVFilterResponse::onPaint(DrawList& painter, PaintProps&) {
    if (!hasData) return;
    const jx::Rect r = innerRect();
    if (r.width <= 2 || r.height <= 2) return;
    float width = lineWidth;
    // Zero and values at or below -5555 pass through unscaled.
    if (width != 0.0f && width > -5555.0f) width = getDpi().scaleLengthF(width);
    paintGrid(painter, r);
    if (spectrumValid && mode != kModeMagnitude) paintSpectrum(painter, r);
    // Phase mode without valid phase data falls back to the magnitude.
    if (mode == kModePhase && phaseValid)
        paintPhase(painter, r, width);
    else
        paintMagnitude(painter, r, width);
}

} // namespace qv
