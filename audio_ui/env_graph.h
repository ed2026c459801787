#pragma once
// QVEnvGraph: an editable picture of a five-stage envelope (attack, hold,
// decay, sustain, release) with start and end levels and a shaped curve on
// the attack, decay and release segments. Corner points drag times and
// levels, segment handles bend the curves, a strip at the right zooms the
// time axis, and a popup menu switches between a time grid and a tempo
// grid. The owner sets the fields, the callbacks and repaints.
#include <cstdint>

#include "base/function.h"
#include "base/immutable_string.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget.h"

namespace qv {

class DrawList;

// A comparison envelope: times in ms, sustain 0..1, curves -1..1.
struct EnvShape {
    float attack = 5, hold = 0, decay = 200, sustain = 0.8f, release = 40;
    float attackCurve = 0, decayCurve = 0, releaseCurve = 0;
};

// A live position: segment (<=0 attack, 1 decay, 2 sustain, >=3 release).
struct EnvMarker {
    int32_t segment = 0;
    float position = 0;
    float level = 0;
};

// The points and rectangles of one layout of the graph.
struct EnvGeometry {
    jx::RectF content, graph;
    float pixelsPerMs = 1;
    jx::Vec2F p[6];
    jx::RectF lock, zoomStrip;
    float visibleSpan() const { return graph.width / pixelsPerMs; }
};

// The shaping exponent k of a curve value and the shape S(t, k).
float envCurveK(float curve);
float envCurveShape(float t, float k);
// A grid label: beats in tempo mode (beat > 0), else "ms" below a second
// and "s" from it; its length.
int32_t formatEnvGridLabel(float t, float beat, char (&out)[24]);

class QVEnvGraph : public QVWidget {
    QVOBJECT(QVEnvGraph, QVWidget)

public:
    static constexpr int32_t kMaxComparisons = 3, kMaxMarkers = 16;
    // Value indices of the value and gesture callbacks.
    enum : int32_t { kAttack, kDecay, kSustain, kRelease, kStartLevel, kEndLevel };

    QVEnvGraph();
    ~QVEnvGraph() override = default;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    EnvGeometry geometry() const;
    // Corner point 0 p1, 1 p3, 2 p5, 3 p0 within reach, later ones winning
    // ties; -1 none.
    int32_t pointAt(const EnvGeometry& g, float x, float y) const;
    int32_t curveHandleAt(const EnvGeometry& g, float x, float y) const;
    jx::Vec2F curveHandle(const EnvGeometry& g, int32_t segment) const;
    // The grid step in ms and, in tempo mode, the beat length (else 0).
    float gridStep(float span, float& beat) const;
    MenuItemSource& menuItems() { return menuItems_; }

    uint32_t strokeColour = 0xffc8c8c8u;
    uint32_t fillColour = 0x22c8c8c8u;
    uint32_t handleColour = 0xffffffffu;
    uint32_t gridColour = 0xff504040u;
    uint32_t ghostColour = 0x55888080u;
    uint32_t markerColour = 0xffffffffu;
    uint32_t textColour = 0xff988888u;
    float lineWidth = 1.8f;
    float attackMin = 0.1f, attackMax = 5000;
    float decayMin = 1, decayMax = 10000;
    float releaseMin = 1, releaseMax = 10000;
    float attackCurve = 0, decayCurve = 0, releaseCurve = 0;
    float startLevel = 0, endLevel = 0;
    jx::Function<void(int32_t, float)> valueCallback;
    jx::Function<void(int32_t, bool)> gestureCallback;
    jx::Function<void(int32_t, float)> curveCallback;
    jx::Function<void(int32_t, bool)> curveGestureCallback;
    EnvShape comparisons[kMaxComparisons];
    int32_t comparisonCount = 0;
    EnvMarker markers[kMaxMarkers];
    int32_t markerCount = 0;
    float attack = 5, hold = 0, decay = 200, sustain = 0.8f, release = 40;
    int32_t draggedPoint = -1;
    int32_t draggedCurve = -1;
    float curveDragStartY = 0, curveDragStartValue = 0;
    bool fitLock = true;
    float zoom = 1.0f;
    bool zoomDragging = false;
    float zoomDragStartY = 0, zoomAtDragStart = 1.0f;
    bool tempoGrid = false;
    float tempo = 120;
    jx::ImmutableString menuToggleText;
    jx::Function<bool()> menuToggleQuery;
    jx::Function<void()> menuToggleAction;

private:
    EnvShape mainShape() const;
    jx::Vec2F cornerPoints(const EnvGeometry& g, const EnvShape& s, jx::Vec2F out[6]) const;
    void tracePath(DrawList& d, const jx::Vec2F p[6], const EnvShape& s) const;
    bool onPress(const WidgetEvent& e);
    void onDrag(const WidgetEvent& e);
    void dragPoint(const EnvGeometry& g, float x, float y);
    void gesture(int32_t point, bool begin);
    void tellValue(int32_t index, float value);
    bool openMenu(const WidgetEvent& e);
    void paintGrid(DrawList& d, const EnvGeometry& g);
    void paintHandles(DrawList& d, const EnvGeometry& g);
    void paintMarkers(DrawList& d, const EnvGeometry& g);
    void paintLock(DrawList& d, const EnvGeometry& g);

    MenuItemSource menuItems_;
};

} // namespace qv
