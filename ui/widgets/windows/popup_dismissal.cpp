// QVPopupWindow: what it swallows of the input and when outside actions,
// focus moves, dying targets and viewport changes close it.
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

// The signal handlers below stop here once closing has begun, so the focus and viewport changes
// that closing brings about cannot start a second close().
bool QVPopupWindow::ignoresDismissal() const {
    return isClosing() || isDyingInTree(this);
}

// Follows event parents, not tree parents, so a window shown elsewhere still counts as inside when
// its chain leads here. A QVMessageDialog whose owner sits in this popup is one case, as its event
// parent is the owner. A null widget is outside.
bool QVPopupWindow::containsLogically(const QVWidget* widget) const {
    const QVWidget* target = (options_ & kTargetIsInside) ? target_.get() : nullptr;
    for (const QVWidget* w = widget; w; w = w->getEventParent())
        if (w == this || (target && w == target)) return true;
    return false;
}

bool QVPopupWindow::passesInputThrough(const WidgetEvent&) const {
    return (options_ & kPassInputThrough) != 0;
}

// kPassInputThrough frees only the mouse, touch and key events; the wheel is swallowed either way.
bool QVPopupWindow::onEvent(WidgetEvent& e) {
    if (isDyingInTree(this)) return false;
    switch (e.type) {
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventTouchDown:
    case kEventTouchUp:
    case kEventTouchMove:
    case kEventTouchCancel:
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventKeyPressed:
    case kEventKeyChar:
        return !passesInputThrough(e);
    case kEventWheel:
        return true;
    case kEventShortcut:
        if (e.refId == QVID("close").value) {
            close();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Losing focus never closes the popup, only a gain by a widget outside it does.
void QVPopupWindow::onFocusChanged(QVWidget* widget, bool gained, int32_t) {
    if (ignoresDismissal() || !gained || !widget || widget == this) return;
    if (!containsLogically(widget)) close();
}

void QVPopupWindow::onWidgetEvent(QVWidget* target, const WidgetEvent& e, bool&) {
    if (ignoresDismissal()) return;
    if (e.type != kEventMouseDown && e.type != kEventWheel && e.type != kEventContextMenu) return;
    if (target != this && !containsLogically(target)) close();
}

// The deleted widget is not compared with the target: the popup closes when its weak pointer to
// the target has become empty.
void QVPopupWindow::onWidgetDeleted(QVWidget* widget) {
    if (ignoresDismissal() || widget == this) return;
    if (!target_) close();
}

// Acts while the target can still be reached, and also when an ancestor is dying, since the target
// goes down with it.
void QVPopupWindow::onWidgetDying(QVWidget* widget, uint8_t*) {
    if (ignoresDismissal() || widget == this || !widget) return;
    QVWidget* target = target_.get();
    if (target && (widget == target || isAncestorOf(widget, target))) close();
}

void QVPopupWindow::onActiveViewportChanged(Viewport* viewport, Viewport*) {
    if (ignoresDismissal()) return;
    if (!target_) {
        close();
        return;
    }
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    if (!vm || !vm->isPlatformWindowed()) return;
    if (!viewport) {
        close();
        return;
    }
    Viewport* tv = vm->getViewportOfWidget(target_.get());
    Viewport* own = vm->getViewportOfWidget(this);
    // Closes only if both viewports are known and the newly active one is neither of them.
    if (tv && own && viewport != tv && viewport != own) close();
}

void QVPopupWindow::onViewportSignal(Viewport* viewport) {
    if (ignoresDismissal()) return;
    Viewport* own = ownViewport();
    if (!own || !(own->flags & 0x20) || !viewport || viewport == own) return;
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    // Climbs the owner chain of the raised viewport. If it belongs to a window opened from this
    // popup, even several levels down, the walk reaches own and the popup stays open.
    for (Viewport* v = vm ? vm->getOwnerViewport(viewport) : nullptr; v; v = vm->getOwnerViewport(v))
        if (v == own) return;
    close();
}

} // namespace qv
