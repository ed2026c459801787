/*
 * Computes where a knob's readout goes, in root coordinates. The base class's placement supplies
 * only the size; placeTooltip then picks an anchor, a gap and a side, and finally limits the
 * result to the parent.
 */
#include "audio_ui/knob_tooltip.h"

#include <algorithm>

#include "audio_ui/knob.h"

namespace qv {

QVKnobTooltip::QVKnobTooltip(QVWidget* owner) : QVTooltip(owner) {
    addClass(QVID("knob-readout"));
    setOpacityAsLayer(true);
    // A zero size fails the positive-size test in placeTooltip, so the knob's tooltipAnchor or the
    // whole owner is used until a rectangle is set.
    anchorRect = {0, 0, 0, 0};
}

jx::Rect QVKnobTooltip::placeAtPointer(WidgetPoint position) {
    const jx::Rect base = QVTooltip::placeAtPointer(position);
    if (!parent) return base;
    return placeTooltip({base.width, base.height}, {parent->getRect().width, parent->getRect().height});
}

jx::Rect QVKnobTooltip::placeTooltip(WidgetSize size, WidgetSize parentSize) const {
    QVWidget* owner = getTarget();
    if (!owner) return {0, 0, size.width, size.height};
    auto* knob = jx::typedObjectCast<QVKnob>(owner);
    jx::Rect a{0, 0, owner->getRect().width, owner->getRect().height};
    if (anchorRect.width > 0 && anchorRect.height > 0)
        a = anchorRect;
    else if (knob && knob->tooltipAnchor.width > 0 && knob->tooltipAnchor.height > 0)
        a = knob->tooltipAnchor;
    a = owner->convertRectToRoot(a);
    const double design = knob && gap == 10.0 ? knob->tooltipGap : gap;
    const int32_t g = int32_t(owner->getDpi().scaleLengthF(float(design)));
    const int32_t s = sideSet ? side : knob ? int32_t(knob->tooltipSide) : int32_t(kAuto);
    const int32_t w = size.width, h = size.height, W = parentSize.width, H = parentSize.height;
    int32_t x, y;
    if (s == kLeft || s == kRight) {
        const int32_t left = a.x - w - g, right = a.x + a.width + g;
        x = s == kLeft ? left : right;
        if (W > 0) {
            // A side that overflows flips to the other; if both overflow, left remains and the
            // clamp below decides.
            if (x < 0) x = right;
            if (x + w > W) x = left;
        }
        y = a.y + (a.height - h) / 2;
    } else {
        x = a.x + (a.width - w) / 2;
        const int32_t above = a.y - g - h, below = a.y + a.height + g;
        y = s == kAbove ? above : below;
        // Auto prefers below. With H = 200, a.y = 150, a.height = 40, g = 10 and h = 30, below is
        // 200 and overflows, so y becomes 110.
        if (s == kAuto && H > 0 && below + h > H && above >= 0) y = above;
    }
    // The inner max keeps the clamp's bounds ordered when the readout is wider than its parent.
    if (W > 0) x = std::clamp(x, 0, std::max(0, W - w));
    if (H > 0) y = std::clamp(y, 0, std::max(0, H - h));
    return {x, y, w, h};
}

} // namespace qv
