// The popup placement engine: the anchor, the available area, the side
// with its flips and the clamps into the area.
#include <algorithm>

#include "ui/core/widget_context.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

// Must run before the narrowing to uint16_t: an area 6 wide with a padding of 4 leaves -2, which
// becomes 0 here instead of wrapping to 65534.
int32_t clampLimit(int32_t v) {
    return std::clamp(v, 0, kUnconstrained);
}

// The popup's preferred size under a maximum.
WidgetSize measure(QVWidget* popup, int32_t maxW, int32_t maxH) {
    PreferredSize ps;
    AvailableSize available{uint16_t(clampLimit(maxW)), uint16_t(clampLimit(maxH))};
    popup->calculateLayoutConstraints(ps, available);
    return {ps.prefWidth, ps.prefHeight};
}

int32_t edgePadding(const QVWidget* popup) {
    const WidgetContext* c = WidgetContext::current();
    const int32_t design = c ? c->config.popupBottomEdgePadding : 4;
    const int64_t scaled = popup->getDpi().scaleLength(design);
    return int32_t(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

} // namespace

PopupPlacement PopupPlacement::initUnplaced(int32_t alignment) {
    PopupPlacement p;
    p.alignment = alignment;
    return p;
}

// The point is relative to the anchor, and placeRect turns it into root coordinates. With a
// position set, the placement's own width and height stand in for the anchor's size.
PopupPlacement PopupPlacement::initAt(WidgetPoint point, int32_t alignment) {
    PopupPlacement p;
    p.x = point.x;
    p.y = point.y;
    p.alignment = alignment;
    return p;
}

// Calculates in area coordinates: origin is where the root's corner lies in the area, so it is
// added to the anchor on the way in and taken off the result. With origin.x 50, a target at root x
// 100 is handled as 150, and a popup placed at 150 is returned as 100. Without an anchor or popup
// the result is an empty rect.
jx::Rect QVPopupWindow::placeRect(const PopupPlacement& pl, QVWidget* popup, QVWidget* target,
                                  WidgetSize bounds, WidgetPoint origin) {
    QVWidget* anchor = pl.anchorOverride ? pl.anchorOverride.get() : target;
    if (!anchor || !popup) return {};
    int32_t aw = anchor->getRect().width + pl.margins.left + pl.margins.right;
    int32_t ah = anchor->getRect().height + pl.margins.top + pl.margins.bottom;
    const int32_t pad = edgePadding(popup);

    // The area: the bounds, or the limit widget's part of them.
    int32_t x0 = 0, y0 = 0, W = bounds.width, H = bounds.height;
    if (QVWidget* limit = pl.limit.get()) {
        const jx::Rect lr = limit->getRectInRoot();
        const int32_t lx = lr.x + origin.x, ly = lr.y + origin.y;
        const int32_t ix0 = std::max(lx, 0), iy0 = std::max(ly, 0);
        const int32_t ix1 = std::min(lx + lr.width, bounds.width),
                      iy1 = std::min(ly + lr.height, bounds.height);
        // A limit that leaves no more than the padding on both sides is dropped and the whole
        // bounds apply. With a padding of 4, a visible strip 8 wide is ignored and one 9 wide is
        // used.
        if (ix1 - ix0 > 2 * pad && iy1 - iy0 > 2 * pad) x0 = ix0, y0 = iy0, W = ix1 - ix0, H = iy1 - iy0;
    }
    const bool limited = x0 != 0 || y0 != 0 || W != bounds.width || H != bounds.height;
    const int32_t right = x0 + W, bottom = y0 + H;
    WidgetSize s = measure(popup, W - 2 * pad, H - 2 * pad);
    int32_t w = std::min(W - 2 * pad, s.width), h = std::min(H - 2 * pad, s.height);

    const int32_t align = pl.alignment;
    const bool vertical = align == PopupPlacement::kAbove || align == PopupPlacement::kBelow;
    if (pl.inset != 0) (vertical ? ah : aw) -= 2 * pl.inset;
    if (pl.maxWidth > 0 && w >= pl.maxWidth) w = pl.maxWidth;

    WidgetPoint a;
    if (pl.hasPosition()) {
        a = anchor->convertToRoot({pl.x + origin.x, pl.y + origin.y});
        aw = pl.width, ah = pl.height;
    } else {
        a = anchor->convertToRoot(origin);
    }
    int32_t spaceAbove = 0, spaceBelow = 0;
    if (vertical) {
        spaceAbove = a.y - pad - y0;
        spaceBelow = bottom - a.y - pad - ah;
        // If neither side can hold the height, the popup is measured again under the larger room,
        // because its width may change with the lower height. With h 300 and 120 above, 200 below,
        // the new maximum is 200.
        const int32_t m = std::max(0, std::max(spaceAbove, spaceBelow));
        if (m < h) {
            s = measure(popup, W - 2 * pad, m);
            w = std::min(W - 2 * pad, s.width);
            h = std::min(H - 2 * pad, s.height);
        }
        // Comes after the second measurement, which would overwrite the widened value. maxWidth is
        // applied once more below, so it wins over the target's width.
        if (!pl.hasPosition() && pl.matchTargetWidth && w <= aw) w = aw;
        if (pl.maxWidth > 0 && w >= pl.maxWidth) w = pl.maxWidth;
    }

    int32_t x = a.x, y = a.y, dx = 0, dy = 0;
    // Above or below: flips to the side with more room, shrinking to it.
    auto flipVertical = [&] {
        // With h 200, 120 above and 150 below, room is 120, so the popup goes below with height
        // 150. With 180 above it goes above with height 180; a tie also goes above.
        const int32_t room = std::min(h, spaceAbove);
        if (room < spaceBelow) {
            h = std::min(h, spaceBelow);
            y = a.y + ah, dy = 1;
        } else {
            h = room;
            y = a.y - room, dy = -1;
        }
    };
    switch (align) {
    case PopupPlacement::kLeft:
        x = a.x - w, dx = -1;
        // The right side is taken without testing that it fits; the clamp at the end pulls the
        // popup back into the area.
        if (x < x0) x = a.x + aw, dx = 1;
        break;
    case PopupPlacement::kRight:
        if (a.x + aw + w <= right)
            x = a.x + aw, dx = 1;
        else
            x = a.x - w, dx = -1;
        break;
    case PopupPlacement::kAbove:
        y = a.y - h, dy = -1;
        if (y < y0 + pad) flipVertical();
        break;
    default:
        if (a.y + ah + h <= bottom - pad)
            y = a.y + ah, dy = 1;
        else
            flipVertical();
        break;
    }
    // Applied after the side is chosen, so the distance points away from the anchor whichever way
    // the popup flipped.
    x += pl.distance * dx;
    y += pl.distance * dy;
    (vertical ? x : y) += pl.crossOffset;

    if (x > right - pad - w)
        x = right - pad - w;
    else if (x < x0 + pad)
        x = x0 + pad;
    // A plain popup above or below keeps its y, so it stays attached to an anchor that is partly
    // outside the area instead of being pushed along it.
    if (!vertical || pl.distance != 0 || pl.crossOffset != 0 || limited) {
        if (y > bottom - pad - h)
            y = bottom - pad - h;
        else if (y < y0 + pad)
            y = y0 + pad;
    }
    return {x - origin.x, y - origin.y, w, h};
}

} // namespace qv
