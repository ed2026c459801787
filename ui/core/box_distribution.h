#pragma once
// How a box layout turns its children's size constraints into rectangles:
// a measure pass that sums and compares the visible children's minimum,
// preferred and maximum main sizes, and a distribute pass that grows,
// shrinks and squeezes them by proportional shares, sizes and aligns them
// across and places them. Everything is in device pixels, in main and
// cross terms of the box's axis.
#include <cstdint>

#include "base/rect.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class QVBoxLayout;

// A child's constraints in axis terms; flags bit 1: the cross size depends on the main size.
struct ChildAxisSizes {
    int32_t mainMin = 0, mainPref = 0, mainMax = 0;
    int32_t crossMin = 0, crossPref = 0, crossMax = 0;
    uint32_t flags = 0;
};

struct BoxLayoutContext {
    int32_t axis = 0;           // x 0, y 1
    int32_t crossAxisSize = 0;  // gravity 0, preferred 1, available 2
    int32_t crossAxisAlign = 0; // center 0, start 1, end 2, gravity 3
    int32_t distribution = 2;   // preferred 0, available 1, gravity 2, equal 3, equal-available 4
    int32_t mainAxisAlign = 0;  // start 0, center 1, parent-center 2, end 3
    int32_t gapDrag = 0;        // off 0, adaptive 1, fixed 2
    AvailableSize childConstraint;
    int32_t spacing = 0;
    int32_t availableMain = 0;
    bool squeeze = false;
};

struct BoxLayoutTotals {
    int32_t sumMin = 0, sumPref = 0, sumMax = 0;
    int32_t maxCrossMin = 0, maxCrossPref = 0, maxCrossReported = 0;
    int32_t maxMainMin = 0, maxMainPref = 0, maxMainMax = 0;
    uint32_t dependencyFlags = 0;
    int32_t growCapacity = 0;
    int32_t shrinkable = 0;
    int32_t overflow = 0;
    int32_t extra = 0;
    int32_t used = 0;
    int32_t squeezeAmount = 0;
    int32_t squeezeBase = 0;
};

// Where a pass starts and which way it walks the siblings.
struct BoxChildWalk {
    QVWidget* first = nullptr;
    bool reverse = false;
    QVWidget* next(QVWidget* w) const;
    // The first child that is not gone, from `from` on.
    QVWidget* visibleFrom(QVWidget* from) const;
};

// The content rectangle in axis terms.
struct AxisRect {
    int32_t mainPos = 0, crossPos = 0, mainSize = 0, crossSize = 0;
};

// A dry run of the passes for gap dragging: the two children around a gap,
// with optional weight overrides (-1: the child's own). With a probe the
// passes set no rectangles; they report the two children's rectangles (axis
// terms) and main sizes instead.
struct GapDragProbe {
    QVWidget* first = nullptr;
    QVWidget* second = nullptr;
    AxisRect firstRect, secondRect;
    double firstSize = 0, secondSize = 0;
    double firstWeight = -1, secondWeight = -1;
};

// Rounds half away from zero.
int32_t roundHalfAway(double v);
// The share rule: min(a, round(a / total x remaining)); total and remaining shrink by a and the share.
int32_t takeShare(int32_t a, int32_t& total, int32_t& remaining);

// The gravity's four bits rotated into main (bits 0, 1) and cross (bits 2, 3) terms.
uint32_t rotateGravity(uint32_t gravity, int32_t axis);
ChildAxisSizes toAxisSizes(const PreferredSize& size, int32_t axis);
bool childMayGrow(const BoxLayoutContext& context, uint32_t axisGravity);
void applyGapDragAdjustment(ChildAxisSizes& sizes, const BoxLayoutContext& context, uint32_t axisGravity,
                            double layoutValue);
// A child's layout value: its weight (adaptive) or dragged size (fixed).
double childLayoutValue(const QVWidget* child, int32_t gapDrag);
void deriveChildSizes(ChildAxisSizes& out, const PreferredSize& constraints, const BoxLayoutContext& context,
                      uint32_t axisGravity, double layoutValue);

// One visible child as the passes see it: its constraints in axis terms
// (gap-drag adjusted) and its gravity in axis terms. The passes over these
// records touch no widget, so a layout animation can ask what the static
// layout would give without moving anything.
struct BoxChildMeasure {
    ChildAxisSizes sizes;
    uint32_t gravity = 0;
};
// The record of one child for the context's child constraint.
BoxChildMeasure measureChild(QVWidget* child, const BoxLayoutContext& context);
// The measure pass over measured children in visiting order.
void measureMeasured(const BoxChildMeasure* children, size_t count, const BoxLayoutContext& context,
                     BoxLayoutTotals& totals);
// The main sizes the distribute pass gives them (growing, shrinking and
// squeezing by the share rule, before weights), from the measure's totals.
void distributeMeasured(const BoxChildMeasure* children, size_t count, const BoxLayoutContext& context,
                        const BoxLayoutTotals& totals, int32_t* sizes);

void buildLayoutContext(BoxLayoutContext& context, QVBoxLayout* box);
void measureChildren(const BoxChildWalk& walk, const BoxLayoutContext& context, BoxLayoutTotals& totals,
                     const GapDragProbe* probe = nullptr);
void remeasureDependentCross(const BoxChildWalk& walk, const BoxLayoutContext& context,
                             BoxLayoutTotals& totals);
int32_t distributeChildren(const BoxChildWalk& walk, QVWidget* box, const AxisRect& content,
                           const BoxLayoutContext& context, BoxLayoutTotals& totals,
                           GapDragProbe* probe = nullptr);
int32_t mainAxisOffset(const QVWidget* box, int32_t axis, int32_t mainAxisAlign, int32_t used,
                       int32_t available);

} // namespace qv
