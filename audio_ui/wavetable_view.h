#pragma once
// QVWavetableView: the material of a sampling or wavetable oscillator in
// one of three modes: key zones over the 128 MIDI notes; a sample as
// min/max columns in a zoomable, pannable view with loop markers, a region,
// slices, a threshold and a playhead; or wavetable frames, flat or stacked
// in depth, optionally drawn into, with unison voice lines. The owner lends
// the arrays, sets the fields and callbacks and repaints; the widget only
// writes the markers and the view.
#include <cstdint>

#include "base/function.h"
#include "ui/core/widget.h"

namespace qv {

class DrawList;

class QVWavetableView : public QVWidget {
    QVOBJECT(QVWavetableView, QVWidget)

public:
    static constexpr int32_t kMaxColumns = 600, kMaxZones = 32, kFrameSize = 128;
    static constexpr int32_t kBackgroundFrames = 28, kMaxHighlightedFrames = 64;

    QVWavetableView() = default;
    ~QVWavetableView() override = default;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    // Stores the view (ordered, at least 0.002 wide, within 0..1) and repaints.
    void setView(float start, float end);
    // For samples rewritten in place: the next paint computes the columns anew.
    void markSamplesChanged() { cacheSamples_ = nullptr; }
    // The inner rectangle: the content less 6 pixels a side.
    jx::RectF innerRect() const;
    float mapPosition(const jx::RectF& r, float v) const;
    float positionAt(const jx::RectF& r, float x) const;
    int32_t sliceAt(const jx::RectF& r, float x) const;
    int32_t markerAt(const jx::RectF& r, float x, float y) const;
    // Fills the column cache for n columns unless its key is unchanged.
    void updateColumns(int32_t n);
    const float* columnMinima() const { return columnMin_; }
    const float* columnMaxima() const { return columnMax_; }

    jx::Function<void(int32_t, float)> sliceMoveCallback;
    jx::Function<void(float)> sliceAddCallback;
    jx::Function<void(int32_t)> sliceRemoveCallback;
    int32_t draggedSlice = -1;
    const int32_t* slicePositions = nullptr;
    int32_t sliceCount = 0;
    int32_t sliceTotal = 0;
    float threshold = -1;
    bool thresholdDragging = false;
    jx::Function<void(float)> thresholdCallback;
    jx::Function<void(bool)> thresholdGestureCallback;
    jx::Function<void(QVWidget*)> contextMenuCallback;
    jx::Function<void(int32_t, float)> markerCallback;
    jx::Function<float(int32_t, float)> markerSnapCallback;
    jx::Function<void(int32_t, bool)> markerGestureCallback;
    float viewStart = 0, viewEnd = 1;
    bool viewLocked = false;
    bool markersLocked = false;
    bool viewDragging = false;
    int32_t viewDragStartX = 0, viewDragStartY = 0;
    float viewStartAtPress = 0, viewEndAtPress = 1;
    float viewAnchor = 0;
    const float* samples = nullptr;
    int32_t sampleCount = 0;
    bool sampleMode = false;
    float markerA = 0, markerB = 1;
    float regionStart = 0, regionEnd = 0;
    float regionFade = 0;
    float playhead = -1;
    int32_t voiceCount = 1;
    float voiceSpread = 0;
    int32_t draggedMarker = -1;
    bool zoneMode = false;
    int32_t zoneCount = 0;
    int32_t zoneLow[kMaxZones] = {};
    int32_t zoneHigh[kMaxZones] = {};
    int32_t currentNote = -1;
    uint32_t dimColour = 0xff666666u;
    uint32_t brightColour = 0xffc0c0c0u;
    uint32_t lineColour = 0xffffffffu;
    uint32_t fillColour = 0xffffffffu;
    uint32_t playheadColour = 0xffffffffu;
    uint32_t voiceColour = 0xff888888u;
    uint32_t regionColour = 0xffffb070u;
    uint32_t sliceColour = 0xff40d0ffu;
    float lineWidth = 1.4f;
    int32_t stack3d = 0;
    int32_t drawableFrames = 16;
    bool drawing = false;
    jx::Function<void(int32_t, float)> frameDrawCallback;
    jx::Function<void(bool)> drawGestureCallback;
    float currentFramePosition = -1;
    bool hasFrames = false;
    float amplitudeScale = 1.0f;
    int32_t highlightedFrameCount = 0;
    float backgroundFrames[kBackgroundFrames][kFrameSize] = {};
    float highlightedFrames[kMaxHighlightedFrames][kFrameSize] = {};
    float currentFrame[kFrameSize] = {};

private:
    bool onSamplePress(const WidgetEvent& e, const jx::RectF& r);
    bool onSampleDrag(const WidgetEvent& e, const jx::RectF& r);
    bool onSampleRelease();
    bool onFrameEvent(const WidgetEvent& e, const jx::RectF& r);
    void dragView(const WidgetEvent& e, const jx::RectF& r);
    void dragMarker(float x, const jx::RectF& r);
    void paintZones(DrawList& d, const jx::RectF& r, float width);
    void paintWaveform(DrawList& d, const jx::RectF& r, float width);
    void paintMarkers(DrawList& d, const jx::RectF& r, float width);
    void paintRegion(DrawList& d, const jx::RectF& r, float width);
    void paintFrame(DrawList& d, const jx::RectF& r, const float* values, float depth, uint32_t colour,
                    float width);
    void paintFrames(DrawList& d, const jx::RectF& r, float width);
    void paintVoices(DrawList& d, const jx::RectF& r, float width);

    float columnMin_[kMaxColumns] = {};
    float columnMax_[kMaxColumns] = {};
    const float* cacheSamples_ = nullptr;
    int32_t cacheCount_ = 0, cacheColumns_ = 0;
    float cacheStart_ = -1, cacheEnd_ = -1;
};

} // namespace qv
