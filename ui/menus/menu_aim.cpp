// QVMenuWindow: the pointer's aim at the open submenu. The point where the
// pointer left the submenu's row and the submenu's near edge make a
// triangle; while the pointer moves inside it, the rows of this menu it
// crosses are not hovered (the submenu's row stays current, nothing opens
// or closes). Leaving the triangle, or resting for kAimRestSeconds, ends
// the aim and the row under the pointer is hovered as usual.
#include "ui/menus/menu_aim.h"

#include <cstdint>

#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/menus/menu_window.h"

namespace qv {

namespace {

int64_t cross(WidgetPoint o, WidgetPoint a, WidgetPoint b) {
    return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x);
}

// The pointer's place on the screen, as the last pointer record left it.
bool pointerOnScreen(WidgetPoint& out) {
    WidgetContext* c = WidgetContext::current();
    if (!c || !c->viewports || !c->viewports->isLive(c->inputViewport) || !c->inputViewport->root)
        return false;
    out = c->inputViewport->root->convertToScreen({c->pointerState.x, c->pointerState.y});
    return true;
}

bool within(const QVWidget* outer, const QVWidget* widget) {
    return outer && widget && (outer == widget || QVWidget::isAncestorOf(outer, widget));
}

} // namespace

bool insideAimTriangle(WidgetPoint apex, WidgetPoint edgeTop, WidgetPoint edgeBottom, WidgetPoint p,
                       int32_t slack) {
    // The apex steps back from the edge and the edge grows at both ends.
    const int32_t away = edgeTop.x >= apex.x ? -slack : slack;
    const WidgetPoint a{apex.x + away, apex.y};
    const WidgetPoint t{edgeTop.x, edgeTop.y - slack}, b{edgeBottom.x, edgeBottom.y + slack};
    const int64_t d1 = cross(a, t, p), d2 = cross(t, b, p), d3 = cross(b, a, p);
    // Inside (or on a side) when the three turns do not disagree.
    const bool anyNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool anyPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(anyNegative && anyPositive);
}

bool QVMenuWindow::insideAim(WidgetPoint p) const {
    const QVMenuWindow* open = getOpenSubmenu();
    if (!open) return false;
    const jx::Rect r = open->getRect();
    const WidgetPoint topLeft = open->convertToScreen({0, 0});
    const WidgetPoint bottomRight = open->convertToScreen({r.width, r.height});
    const int32_t nearX = topLeft.x >= aimApex_.x ? topLeft.x : bottomRight.x;
    return insideAimTriangle(aimApex_, {nearX, topLeft.y}, {nearX, bottomRight.y}, p, kAimSlack);
}

bool QVMenuWindow::submenuOpenForAim() const {
    const QVMenuWindow* open = getOpenSubmenu();
    return open && !(open->flags & kDying) && !(flags & kDying) && !submenuItem_.isEmpty();
}

void QVMenuWindow::endAim() {
    aiming_ = false;
    leftFromSubmenuRow_ = false;
    deleteMessage(aimRestMessageId());
}

// A move inside the triangle: the rest is counted from it. Only a pointer
// that moved counts (a frame's re-hover under a still pointer does not).
void QVMenuWindow::keepAiming(WidgetPoint p) {
    if (aiming_ && p == aimLast_) return;
    aiming_ = true;
    aimLast_ = p;
    deleteMessage(aimRestMessageId());
    postMessageDelayed(aimRestMessageId(), nullptr, kAimRestSeconds);
}

void QVMenuWindow::noteAimMove(const QVWidget* target, WidgetPoint local) {
    if (!submenuOpenForAim()) {
        if (aiming_ || leftFromSubmenuRow_) endAim();
        return;
    }
    const QVWidget* row = getOpenSubmenu()->getTarget();
    const WidgetPoint p = target->convertToScreen(local);
    if (within(row, target)) {
        endAim();
        aimApex_ = p;
        leftFromSubmenuRow_ = true;
        return;
    }
    if (!aiming_ || !isAncestorOf(this, target)) return;
    if (insideAim(p))
        keepAiming(p);
    else
        endAim();
}

bool QVMenuWindow::aimHoldsHover(QVWidget* widget) {
    if (!widget || !submenuOpenForAim()) return false;
    const QVWidget* row = getOpenSubmenu()->getTarget();
    // A press on a row is the player's choice, aimed or not.
    if (within(getOpenSubmenu(), widget) || within(row, widget) || widget == getCapturedWidget()) {
        if (aiming_) endAim();
        return false;
    }
    if (!list.rowOfWidget(widget) || (!aiming_ && !leftFromSubmenuRow_)) return false;
    WidgetPoint p;
    if (!pointerOnScreen(p) || !insideAim(p)) {
        // The pointer went elsewhere: the row takes the hover as usual.
        endAim();
        return false;
    }
    keepAiming(p);
    return true;
}

// The pointer rests: the row under it is hovered as if it had just come.
void QVMenuWindow::onAimRest() {
    if (!aiming_) return;
    endAim();
    WidgetContext* c = WidgetContext::current();
    if (!c || !c->viewports || !c->viewports->isLive(c->inputViewport) || !c->inputViewport->root) return;
    QVWidget* root = c->inputViewport->root;
    QVWidget::setHoveredWidget(root->getWidgetAt(c->pointerState.x, c->pointerState.y, true, nullptr), false);
}

} // namespace qv
