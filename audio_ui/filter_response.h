#pragma once
// QVFilterResponse: draws a filter's frequency response that its owner
// computed, over a logarithmic axis from 20 Hz to 20 kHz: the magnitude in
// dB (and a second one to compare), a filled spectrum behind it, or the
// phase instead, and a vertical frequency marker. It has no properties and
// takes no input; the owner fills the arrays and repaints it.
#include <cstdint>

#include "ui/core/widget.h"

namespace qv {

class QVFilterResponse : public QVWidget {
    QVOBJECT(QVFilterResponse, QVWidget)

public:
    static constexpr int32_t kPoints = 256;
    enum : int32_t { kModeMagnitude = 0, kModeSpectrum = 1, kModePhase = 2 };
    // The marker kinds that show the marker.
    static constexpr int32_t kFirstMarkerKind = 44, kLastMarkerKind = 46;

    QVFilterResponse() = default;

    // Styled as a plain widget ("QVWidget"), as the other graphs are.
    bool onEvent(WidgetEvent&) override { return false; }
    void onPaint(DrawList& painter, PaintProps& props) override;

    // The frequency of entry i: 20 * 1000^(i / 255) Hz.
    static double entryFrequency(int32_t i);
    // The inner rectangle the graph draws in (the content less 5 pixels a side).
    jx::Rect innerRect() const;

    uint32_t curveColour = 0xffc8c8c8u;
    uint32_t compareColour = 0xff807070u;
    uint32_t gridColour = 0xff504040u;
    uint32_t spectrumColour = 0x90807060u;
    float lineWidth = 1.6f;
    float markerFrequency = -1.0f;
    int32_t markerKind = -1;
    bool hasData = false;
    bool showComparison = false;
    float magnitude[kPoints] = {};
    float comparison[kPoints] = {};
    int32_t mode = kModeMagnitude;
    bool phaseValid = false;
    float phase[kPoints] = {};
    bool spectrumValid = false;
    float spectrum[kPoints] = {};

private:
    void paintGrid(DrawList& painter, const jx::Rect& r);
    void paintSpectrum(DrawList& painter, const jx::Rect& r);
    void paintPhase(DrawList& painter, const jx::Rect& r, float width);
    void paintMagnitude(DrawList& painter, const jx::Rect& r, float width);
};

} // namespace qv
