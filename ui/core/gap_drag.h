#pragma once
// Resizing the children of a box layout by dragging the gap between two
// neighbours: the grab zone, the hover highlight with its delay and fades,
// the cursors, the drag in its two modes (adaptive: weights solved so the
// gap follows the pointer; fixed: the child before the gap takes the
// dragged size) and junctions, where a gap meets a perpendicular gap of a
// nested box and both are dragged together. One drag and one hover exist
// per UI context.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/core/widget_listener.h"

namespace qv {

class DrawList;

struct LayoutGapDragState {
    WidgetSafePtrT<QVBoxLayout> dragBox;
    WidgetSafePtrT<QVWidget> dragChild;
    WidgetSafePtrT<QVWidget> dragCrossing1, dragCrossing2;
    int32_t grabOffset = 0, grabOffset1 = 0, grabOffset2 = 0;
    WidgetSafePtrT<QVBoxLayout> hoverBox;
    WidgetSafePtrT<QVWidget> hoverChild;
    WidgetSafePtrT<QVWidget> hoverCrossing1, hoverCrossing2;
    double hoverStart = 0;
    double lastUpdate = 0;
    float highlight = 0;
    bool hovering = false;
};

// The calling thread's context's record (made on first use), or null without a context.
LayoutGapDragState* layoutGapDragState();

// Cursor kinds the gaps use.
enum : int32_t { kCursorMove = 14, kCursorColResize = 31, kCursorRowResize = 32 };

// Points are in the box's content coordinates (children's translation taken off).
QVWidget* findGapAt(QVBoxLayout* box, WidgetPoint point, bool touch);
// The outermost gap child of a perpendicular drag-enabled box inside `child` at a point in the child's
// coordinates.
QVWidget* findCrossingGap(QVBoxLayout* box, QVWidget* child, WidgetPoint pointInChild, bool touch);
// An ancestor box whose gap meets a perpendicular gap at the point (box coordinates).
QVBoxLayout* findJunctionAncestor(QVBoxLayout* box, WidgetPoint point, bool touch, WidgetPoint& outPoint,
                                  QVWidget*& outGapChild);

bool beginGapDrag(QVBoxLayout* box, WidgetPoint point, QVWidget* gapChild, bool touch);
void applyGapDrag(QVBoxLayout* box, QVWidget* gapChild, WidgetPoint point, int32_t grabOffset, bool touch);
void endGapDrag(QVBoxLayout* box);
void updateGapHover(QVBoxLayout* box, QVWidget* gapChild, WidgetPoint point, bool touch);
void clearGapHover();
// One step of the highlight fade; true while it still changes.
bool stepGapHighlight();
void paintGapHighlight(QVBoxLayout* box, DrawList& painter);

// The box's hooks: the hit test (true: the box itself is hit), the cursor
// (false: the box has none of its own here), the events and the layout
// pass's highlight step, and the box's destruction.
bool gapHitTest(QVBoxLayout* box, WidgetPoint point, bool touch);
bool gapCursor(QVBoxLayout* box, int32_t& kind);
bool gapDragEvent(QVBoxLayout* box, const WidgetEvent& event);
void gapLayoutStep(QVBoxLayout* box);
void gapBoxDestroyed(QVBoxLayout* box);

} // namespace qv
