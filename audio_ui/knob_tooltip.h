#pragma once
// QVKnobTooltip: the value readout a knob shows while it is dragged, a
// tooltip of class "knob-readout" placed on one side of an anchor (the
// knob, or a rectangle of it) at a gap, kept inside its parent.
#include <cstdint>

#include "ui/widgets/windows/tooltip.h"

namespace qv {

class QVKnobTooltip : public QVTooltip {
    QVOBJECT(QVKnobTooltip, QVTooltip)

public:
    enum Side : uint8_t { kAuto = 0, kAbove = 1, kBelow = 2, kLeft = 3, kRight = 4 };

    explicit QVKnobTooltip(QVWidget* owner);

    // The tooltip's own placement, then the readout's beside its anchor.
    jx::Rect placeAtPointer(WidgetPoint position) override;
    // The readout's rectangle for its size inside a parent of W x H (a
    // non-positive W or H: no limit on that axis).
    jx::Rect placeTooltip(WidgetSize size, WidgetSize parentSize) const;

    // anchorRect (inherited) is in owner coordinates here; used when its
    // width and height are positive.
    // Design pixels; while 10.0 with a knob owner, the knob's gap is used.
    double gap = 10.0;
    uint8_t side = kAuto;
    // side overrides the owner knob's side.
    bool sideSet = false;
};

} // namespace qv
