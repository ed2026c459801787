// The scroll arrows of a menu taller than the room it has: drawn over the
// list's top and bottom while rows lie beyond them, they scroll it while
// the pointer rests on them, so that every entry is reachable without a
// wheel.
#include <algorithm>

#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/menus/menu_window.h"
#include "ui/widgets/button.h"

namespace qv {

QV_CSS_TYPE_NAMED(QVMenuScrollArrow)

QVMenuScrollArrow::QVMenuScrollArrow(QVMenuWindow* owner, int32_t towards) : menu(owner), direction(towards) {
    addClass(QVID("menu-scroll-arrow"));
    addClass(QVID(towards < 0 ? "up" : "down"));
}

bool QVMenuScrollArrow::onEvent(WidgetEvent& e) {
    switch (e.type) {
    case kEventMouseDown:
        // A press scrolls a page; the menu stays open.
        if (e.button == 1)
            menu->scrollByArrow(direction, std::max(1, menu->list.getRect().height - getRect().height));
        return true;
    case kEventMouseUp:
    case kEventClick:
        return true;
    default:
        return QVWidget::onEvent(e);
    }
}

void QVMenuScrollArrow::onHoverChanged(bool hovered, bool touch) {
    QVWidget::onHoverChanged(hovered, touch);
    menu->setArrowScrolling(hovered && !touch ? direction : 0);
}

void QVMenuScrollArrow::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    const float w = float(rect.width), h = float(rect.height);
    const float half = std::max(2.0f, h * 0.3f), cx = w / 2, cy = h / 2;
    const uint32_t colour = (props.textColor >> 24) ? props.textColor : 0xFFE6E6E6u;
    const float tip = cy + float(direction) * half * 0.6f, base = cy - float(direction) * half * 0.6f;
    painter.beginPath();
    painter.moveTo(cx - half, base);
    painter.lineTo(cx + half, base);
    painter.lineTo(cx, tip);
    painter.closePath();
    painter.fillColor(colour, 0);
}

void QVMenuWindow::updateScrollArrows() {
    if (flags & kDying) return;
    // Over the list's ends, each only while rows lie beyond it: the first
    // and the last row show whole once the list has scrolled to them.
    const jx::Rect c = getContentRect();
    const ScrollInfo info = list.getScrollInfo();
    const int32_t a = std::min(getDpi().scaleLength(kScrollArrowHeight), std::max(0, c.height / 4));
    for (QVMenuScrollArrow* arrow : {&arrowUp_, &arrowDown_}) {
        const bool more = arrow->direction < 0 ? info.y > info.yMin : info.y < info.yMax;
        const int32_t visibility = more && a > 0 ? kVisible : kGone;
        if (arrow->getVisibility() != visibility) arrow->setVisibility(visibility);
        if (visibility != kVisible) continue;
        const jx::Rect r{c.x, arrow->direction < 0 ? c.y : c.y + c.height - a, c.width, a};
        if (arrow->getRect() != r) arrow->setRect(r);
    }
    if (arrowScrolling_ && scrollArrow(arrowScrolling_)->getVisibility() != kVisible) setArrowScrolling(0);
}

void QVMenuWindow::scrollByArrow(int32_t direction, int32_t pixels) {
    deleteMessage(scrollArrowMessageId());
    if (direction == 0 || (flags & kDying)) return;
    keepCurrentShown_ = false;
    const ScrollInfo info = list.getScrollInfo();
    const int64_t target = std::clamp<int64_t>(info.y + int64_t(direction) * pixels, info.yMin, info.yMax);
    if (target != info.y) list.scrollTo({int32_t(info.x), int32_t(target)}, true);
    const bool atEnd = direction < 0 ? target <= info.yMin : target >= info.yMax;
    updateScrollArrows();
    if (arrowScrolling_ != 0 && !atEnd)
        postMessageDelayed(scrollArrowMessageId(), nullptr, kScrollStepSeconds);
}

void QVMenuWindow::setArrowScrolling(int32_t direction) {
    if (direction != 0) keepCurrentShown_ = false;
    arrowScrolling_ = direction;
    deleteMessage(scrollArrowMessageId());
    if (direction != 0) postMessageDelayed(scrollArrowMessageId(), nullptr, kScrollStepSeconds);
}

} // namespace qv
