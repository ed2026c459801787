// QVMenuWindow while open: the global event filter (outside presses and
// wheels, press-drag-release, the hand-over between menu buttons, keys
// re-sent to the list), focus and viewport changes, and the hover veto.
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/menus/menu_button.h"
#include "ui/menus/menu_group.h"
#include "ui/menus/menu_window.h"

namespace qv {

namespace {

bool isKey(uint32_t type) {
    return type == kEventKeyDown || type == kEventKeyUp || type == kEventKeyPressed;
}

bool isTouch(uint32_t type) {
    return type == kEventTouchDown || type == kEventTouchUp || type == kEventTouchMove;
}

QVMenuWindow* menuHolding(const QVWidget* widget) {
    for (const QVWidget* w = widget; w; w = w->parent)
        if (auto* m = jx::typedObjectCast<QVMenuWindow>(const_cast<QVWidget*>(w))) return m;
    return nullptr;
}

} // namespace

bool QVMenuWindow::containsWidget(const QVWidget* widget) const {
    if (!widget) return false;
    if (isInMenuChain(widget)) return true;
    for (const QVMenuWindow* m = menuHolding(widget); m; m = m->getParentMenuWindow())
        if (m == this) return true;
    return false;
}

bool QVMenuWindow::pointerInRowNotSelectable(const QVWidget* widget) {
    QVVirtualListRow* row = widget ? list.rowOfWidget(const_cast<QVWidget*>(widget)) : nullptr;
    return row && !list.isItemNavigable(row->item);
}

void QVMenuWindow::movePressUnderPointer(const WidgetEvent& e) {
    QVWidget* captured = getCapturedWidget();
    QVWidget* from = captured ? captured : e.target;
    if (!from) return;
    QVWidget* root = from->getRoot();
    const WidgetPoint p = from->convertToRoot({e.x, e.y});
    if (captured) releaseCaptureIfHeld(captured);
    WidgetSafePtrT<QVWidget> alive(this);
    pointerDrivenMove_ = true;
    root->invokePointerDown(p, 1, 1, e.modifiers, false);
    if (!alive) return;
    pointerDrivenMove_ = false;
    if (QVWidget* hovered = getHoveredWidget()) {
        WidgetEvent hover(kEventHoverChanged);
        hover.entered = 1;
        const WidgetPoint q = hovered->convertFromRoot(p);
        hover.x = q.x, hover.y = q.y;
        eventGuard_ = true;
        invokeEvent(hovered, hover);
        if (alive) eventGuard_ = false;
    }
}

bool QVMenuWindow::filterPointerMove(const WidgetEvent& e) {
    QVWidget* captured = getCapturedWidget();
    QVWidget* hovered = getHoveredWidget();
    QVWidget* anchor = getTarget();
    if (pointerInRowNotSelectable(captured)) return false;
    if (auto* button = jx::typedObjectCast<QVMenuButton>(hovered);
        button && button != anchor && inSameMenuGroup(button, anchor) && !getParentMenuWindow()) {
        if (captured) {
            movePressUnderPointer(e);
            return true;
        }
        WidgetSafePtrT<QVWidget> alive(this);
        eventGuard_ = true;
        button->setValue(1);
        WidgetEvent menu(kEventMenu);
        invokeEvent(button, menu);
        if (alive) eventGuard_ = false;
        return false;
    }
    QVWidget* content = list.getRowContainer();
    if (!captured || !hovered || captured == hovered || (list.flags2 & kContainsCaptured) ||
        !(content->flags2 & kContainsHovered) || hovered == content) {
        if ((!list.getSelectOnHover() && !captured) || !hovered || captured == hovered) return false;
        QVMenuWindow* open = getOpenSubmenu();
        const bool submenuAlive = open && !(open->flags & kDying);
        if (getCurrentItem().isValid() && !submenuAlive && submenuItem_.isEmpty() &&
            !(flags2 & kContainsHovered) && list.getSelectMode() != ItemSelectMode::SingleNoDeselect)
            list.selectItem(ItemIndex::invalid(), SelectReason::Hover);
        return false;
    }
    draggedIn_ = true;
    QVVirtualListRow* row = list.rowOfWidget(hovered);
    if (!row || !list.isItemNavigable(row->item)) return false;
    movePressUnderPointer(e);
    return true;
}

bool QVMenuWindow::filterPointerUp(const WidgetEvent& e) {
    draggedIn_ = false;
    QVWidget* hovered = getHoveredWidget();
    QVWidget* anchor = getTarget();
    if (!anchor || containsWidget(hovered)) return false;
    QVWidget* rootAnchor = getRootMenuWindow()->getTarget();
    const bool overAnchor =
        (anchor->flags2 & kContainsHovered) || (rootAnchor && (rootAnchor->flags2 & kContainsHovered));
    if (overAnchor && hovered) return true;
    const bool inList = e.target == &list || isAncestorOf(&list, e.target);
    if (!pointerInRowNotSelectable(getCapturedWidget())) {
        const ScrollInfo s = list.getScrollInfo();
        if (s.xMin >= s.xMax && s.yMin >= s.yMax) close();
    }
    return inList;
}

void QVMenuWindow::filterGlobalEvent(QVWidget* target, const WidgetEvent& e, bool& handled) {
    if (isDyingInTree(this) || isClosing() || !parent) return;
    // The player's pointer, wheel or keys in the menu: the list is theirs to scroll.
    if (e.type >= kEventMouseDown && e.type <= kEventKeyPressed && target && containsWidget(target))
        keepCurrentShown_ = false;
    if (e.type < kEventMouseDown || e.type > kEventMenu) return;
    if (e.type == kEventMouseDown) {
        if (auto* button = jx::typedObjectCast<QVMenuButton>(target);
            button && isWithinAnchorWidget(button)) {
            setCancelClick(true);
            close();
            handled = true;
            return;
        }
    } else if (e.type == kEventMouseUp) {
        if (filterPointerUp(e)) handled = true;
        return;
    } else if (e.type == kEventMouseMove) {
        if (target && !e.touch) noteAimMove(target, {e.x, e.y});
        if (filterPointerMove(e)) handled = true;
        return;
    } else if (isTouch(e.type)) {
        if (!containsWidget(target)) handled = true;
        return;
    } else if (isKey(e.type)) {
        if (target == &list && e.key != key::kTab && !keyResend_) {
            WidgetSafePtrT<QVWidget> alive(this);
            keyResend_ = true;
            WidgetEvent copy = e;
            copy.target = &list;
            list.onEvent(copy);
            if (alive) {
                if (copy.type == kEventKeyDown)
                    onKeyDown(copy);
                else if (copy.type == kEventKeyPressed)
                    onEvent(copy);
            }
            if (alive) keyResend_ = false;
            handled = true;
        }
        return;
    } else if (e.type == kEventMenu) {
        if (target != getTarget() && jx::typedObjectCast<QVMenuButton>(getTarget())) close();
        return;
    } else if (e.type != kEventWheel && e.type != kEventContextMenu) {
        return;
    }
    // Presses, wheels and context menus outside the menu chain.
    if (containsWidget(target)) return;
    if ((getOptions() & kTargetIsInside) && isWithinAnchorWidget(target)) return;
    if (e.type == kEventWheel)
        handled = true;
    else
        close();
}

void QVMenuWindow::onFocusChanged(QVWidget* widget, bool gained, int32_t) {
    if (busy_ || isDyingInTree(this) || isClosing()) return;
    if (gained) {
        if (!widget || containsWidget(widget) || isWithinAnchorWidget(widget)) return;
        if (getParentMenuWindow()) return;
        QVWidget* captured = getCapturedWidget();
        if ((getOptions() & kTargetIsInside) && captured && isWithinAnchorWidget(captured)) return;
        close();
        return;
    }
    if (widget && containsWidget(widget) && !getFocusedWidget()) getRootMenuWindow()->close();
}

void QVMenuWindow::onViewportActivated(Viewport* viewport, Viewport*) {
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    if (!vm || !vm->isPlatformWindowed() || isDyingInTree(this) || isClosing()) return;
    // The platform focus left the program's windows: as for every popup.
    if (!viewport) {
        close();
        return;
    }
    if (viewport == vm->getViewportOfWidget(getTarget()) || viewport == vm->getViewportOfWidget(this)) return;
    if (viewport->root) {
        QVWidget* content = viewport->root->getActiveWindow();
        if (containsWidget(content ? content : viewport->root)) return;
    }
    close();
}

void QVMenuWindow::vetoOutsideHover(QVWidget* widget, bool& veto) {
    if (veto || !widget || (flags & kDying)) return;
    if (widget != getCapturedWidget() && !jx::typedObjectCast<QVMenuButton>(widget) &&
        !containsWidget(widget) && !isWithinAnchorWidget(widget))
        veto = true;
    else if (aimHoldsHover(widget))
        veto = true;
}

} // namespace qv
