// Scrolling requests: wheel deltas, scrolling by a delta, chain scrolling
// up the ancestors and drag-to-scroll. No kinetic scroller is installed
// in the widget core, so every request moves the offset at once.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/core/widget.h"

namespace qv {

namespace {

bool canScroll(QVWidget* w) {
    const ScrollInfo s = w->getScrollInfo();
    return s.xMin < s.xMax || s.yMin < s.yMax;
}

} // namespace

void QVWidget::scrollBy(QVWidget* container, int32_t dx, int32_t dy) {
    if (!container || (dx == 0 && dy == 0)) return;
    const ScrollInfo s = container->getScrollInfo();
    container->scrollTo({int32_t(std::clamp<int64_t>(s.x + dx, s.xMin, std::max(s.xMin, s.xMax))),
                         int32_t(std::clamp<int64_t>(s.y + dy, s.yMin, std::max(s.yMin, s.yMax)))},
                        false);
}

bool QVWidget::scrollByDelta(QVWidget* container, WidgetPoint delta, double, double) {
    if (!container) return false;
    if (delta.x != 0 && delta.y != 0 && (container->getScrollOptions().options0 & kScrollDominantAxisOnly)) {
        if (std::abs(delta.y) < std::abs(delta.x))
            delta.y = 0;
        else
            delta.x = 0;
    }
    const ScrollInfo s = container->getScrollInfo();
    const int64_t tx = std::clamp<int64_t>(s.x + delta.x, s.xMin, std::max(s.xMin, s.xMax));
    const int64_t ty = std::clamp<int64_t>(s.y + delta.y, s.yMin, std::max(s.yMin, s.yMax));
    if (!scrollInstantMode && tx == s.x && ty == s.y) return false;
    scrollBy(container, delta.x, delta.y);
    return true;
}

WidgetPoint QVWidget::computeWheelScrollDelta(QVWidget* container, float ax, float ay, WidgetSize size) {
    int32_t w = size.width, h = size.height;
    for (QVWidget* a = container ? container->parent : nullptr; a; a = a->parent) {
        const jx::Rect c = a->getContentRect();
        if (c.height > 0) {
            if (c.width > 0 && (w <= 0 || c.width < w)) w = c.width;
            if (h <= 0 || c.height < h) h = c.height;
        }
    }
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    const double k = pageScrollScale;
    return {int32_t(std::lround(double(w) * k * ax)), int32_t(std::lround(double(h) * k * ay))};
}

void QVWidget::scrollAncestorsBy(QVWidget* widget, WidgetPoint& delta) {
    if (delta.x == 0 && delta.y == 0) return;
    const bool hadX = delta.x != 0, hadY = delta.y != 0;
    for (QVWidget* w = widget; w; w = w->parent) {
        const ScrollInfo before = w->getScrollInfo();
        const int64_t tx =
            delta.x ? std::clamp<int64_t>(before.x + delta.x, before.xMin, std::max(before.xMin, before.xMax))
                    : before.x;
        const int64_t ty =
            delta.y ? std::clamp<int64_t>(before.y + delta.y, before.yMin, std::max(before.yMin, before.yMax))
                    : before.y;
        w->scrollTo({int32_t(tx), int32_t(ty)}, false);
        const ScrollInfo after = w->getScrollInfo();
        auto rest = [](int32_t d, int64_t target, int64_t old, int64_t pos, int64_t mn,
                       int64_t mx) -> int32_t {
            if (d == 0) return 0;
            const bool atLimit = d > 0 ? pos >= mx : pos <= mn;
            return atLimit ? d : int32_t(d - (target - old));
        };
        delta.x = rest(delta.x, tx, before.x, after.x, after.xMin, after.xMax);
        delta.y = rest(delta.y, ty, before.y, after.y, after.yMin, after.yMax);
        if (!((hadX && delta.x) || (hadY && delta.y))) break;
    }
}

bool QVWidget::dragToScroll(QVWidget* widget, WidgetPoint movement, WidgetPoint travel, int32_t mode) {
    if (!widget) return false;
    int32_t threshold = 0;
    if (mode == 0 || mode == 1)
        threshold = int32_t((mode == 0 ? panMouseThreshold : panTouchThreshold) * widget->scale);
    const bool dragging = (widget->flags & kKineticDrag) != 0;
    if (!dragging && std::abs(travel.x) < threshold && std::abs(travel.y) < threshold) return false;
    if (movement.x == 0 && movement.y == 0) return true;
    int32_t ox = 0, oy = 0;
    QVWidget* container = widget;
    if (!dragging) {
        while (container && !canScroll(container)) container = container->parent;
        if (!container) return false;
        const ScrollInfo s = container->getScrollInfo();
        const bool useX = std::abs(travel.x) >= threshold && s.xMin < s.xMax;
        const bool useY = std::abs(travel.y) >= threshold && s.yMin < s.yMax;
        if (!useX && !useY) return false;
        auto held = [threshold](int32_t m) {
            if (threshold <= 1) return 0;
            if (m >= 1) return std::min(m - 1, threshold - 1);
            return -std::min(std::abs(m) - 1 < 0 ? 0 : std::abs(m) - 1, threshold - 1);
        };
        if (useX) ox = held(movement.x);
        if (useY) oy = held(movement.y);
    } else {
        while (container && !canScroll(container)) container = container->parent;
        if (!container) return true;
    }
    // Dragging moves the content with the pointer: the offset goes the other way.
    const ScrollInfo before = container->getScrollInfo();
    lastDragStep = {ox - movement.x, oy - movement.y};
    scrollBy(container, ox - movement.x, oy - movement.y);
    const ScrollInfo after = container->getScrollInfo();
    if (after.x != before.x || after.y != before.y) {
        widget->flags |= kKineticDrag;
        setCancelClick(true);
        return true;
    }
    return dragging;
}

} // namespace qv
