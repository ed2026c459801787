#pragma once
// QVLfoGraph: an LFO's waveform as a curve over a number of cycles. When
// editable, its own breakpoint list is edited by pointer: points are
// dragged alone, as a selection or with a soft falloff, added and removed
// by double click, segments bent, steps and ramps drawn on the grid, and
// preset shapes picked from the context menu. Otherwise it shows an
// external list that the owner keeps. Every edit reaches the changed
// callback with the edited list.
#include <cstdint>

#include "base/function.h"
#include "base/immutable_string.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget.h"

namespace qv {

class DrawList;

struct LfoPoint {
    float x = 0, y = 0;
    // Of the segment that starts at this point, -1..1.
    float curvature = 0;
    // The owner's span markers (-1 none) and spans; the graph draws them.
    int8_t horizontalMarker = -1, verticalMarker = -1;
    float horizontalSpan = 0, verticalSpan = 0;
};

// t raised to 2^(-2c): 4 at c = -1, 0.25 at c = 1, linear near 0.
float lfoCurveShape(float t, float c);

// Up to 64 points in ascending x; two may share an x (a vertical jump).
struct LfoPointList {
    static constexpr int32_t kCapacity = 64;

    LfoPoint points[kCapacity];
    int32_t count = 0;
    int32_t marked = -1;
    uint8_t hasSpans = 0;

    float evaluate(float phase) const;
    // The new point's index, before any point at the same x; -1 when full.
    int32_t insertPoint(float x, float y);
    void removePoint(int32_t index);
    LfoPoint getPoint(int32_t index) const;
    void setPoint(int32_t index, float x, float y);
    int32_t findFirstAt(float x) const;
    int32_t findLastAt(float x) const;
    // The segment with x_i <= u < x_i+1, the last one past the end; -1 below 2 points.
    int32_t segmentAt(float u) const;
};

class QVLfoGraph : public QVWidget {
    QVOBJECT(QVLfoGraph, QVWidget)

public:
    static constexpr int32_t kCurveSize = 256, kMaxPointItems = 16;
    static constexpr uint32_t kPointItemId = 0x6C700000u;
    enum : int32_t { kDrawOff = 0, kDrawSteps = 1, kDrawRising = 2, kDrawFalling = 3 };

    QVLfoGraph() = default;
    ~QVLfoGraph() override = default;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;

    void rebuildCurve();
    // The drawing area: the content less 5 pixels a side.
    jx::RectF area() const;
    int32_t pointAt(float px, float py) const;
    int32_t nearestPointInX(float px) const;
    // Inserts and removes in the own list keeping the selection on its points.
    int32_t insertOwnPoint(float x, float y);
    void removeOwnPoint(int32_t index);
    bool isSelected(int32_t index) const { return index >= 0 && index < 256 && selection[index] != 0; }
    MenuItemSource& menuItems() { return menuItems_; }
    // The preset id "lfo-radio-<n>" and, for an id, its preset (or -1).
    static uint32_t presetItemId(int32_t n);
    int32_t presetOfItemId(uint32_t id) const;

    const LfoPointList* externalList = nullptr;
    LfoPointList ownList;
    uint32_t lineColour = 0xffc8c8c8u;
    uint32_t fillColour = 0x1ec8c8c8u;
    uint32_t gridColour = 0xff504040u;
    uint32_t pointColour = 0xffffffffu;
    uint32_t playheadColour = 0xffffffffu;
    float lineWidth = 1.6f;
    jx::Function<void(LfoPointList&)> changedCallback;
    int32_t cycles = 2;
    int32_t phaseMode = 0;
    int32_t divisionsX = 8, divisionsY = 4;
    uint8_t curveValid = 0, editable = 0;
    int32_t drawMode = kDrawOff;
    int32_t lastDrawnCell = -1, draggedPoint = -1, bentSegment = -1;
    float bendStartCurvature = 0, bendStartY = 0, draggedLastY = 0;
    float playheadPhase = -1.0f;
    float curve[kCurveSize] = {};
    uint8_t selection[256] = {};
    int32_t selectedCount = 0;
    uint8_t rubberBand = 0;
    WidgetPoint rubberStart, rubberCurrent;
    int32_t falloffAnchor = -1;
    const char* const* presetNames = nullptr;
    int32_t presetCount = 0;
    jx::Function<int32_t()> currentPreset;
    jx::Function<void(int32_t)> presetChosen;
    jx::ImmutableString toggleLabel;
    jx::Function<bool()> toggleState;
    jx::Function<void()> toggleHandler;
    // Fills up to 16 texts for a point; answers how many.
    jx::Function<int32_t(int32_t, jx::ImmutableString*)> pointItemProvider;
    jx::Function<void(int32_t)> pointItemHandler;
    int32_t pointItemsShown = 0;
    int32_t contextPoint = -1;

private:
    jx::Vec2F pixelOf(const jx::RectF& a, const LfoPoint& p) const;
    float snapped(float value, int32_t divisions, int32_t modifiers) const;
    bool editEnd();
    bool onMenuClick(uint32_t command);
    bool openContextMenu(const WidgetEvent& e);
    void buildMenu();
    bool drawCell(float u, float v);
    void setCellEdge(float e, float w, bool leftSide, bool sameCell);
    bool onPress(const WidgetEvent& e);
    bool onDrag(const WidgetEvent& e);
    bool onRelease();
    void dragPoint(float u, float v, int32_t modifiers);
    void bend(float py, int32_t modifiers);
    void selectInBand();
    void clearSelection();
    float falloffWeight(int32_t i) const;
    float reduceDelta(float delta, bool soft) const;
    void paintGrid(DrawList& d, const jx::RectF& a);
    void paintPoints(DrawList& d, const jx::RectF& a);
    void paintSpans(DrawList& d, const jx::RectF& a, const LfoPointList& list);
    void paintPlayhead(DrawList& d, const jx::RectF& a, const LfoPointList& list);
    const LfoPointList* shownList() const { return editable ? &ownList : externalList; }

    MenuItemSource menuItems_;
    bool menuBuilt_ = false;
};

} // namespace qv
