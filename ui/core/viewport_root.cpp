// The viewport root: hosting one window, keeping windows reachable on a
// resize, and platform moves, resizes and maximise toggles from drags.
#include "ui/core/viewport_root.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/animation_manager.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

// Answers null when the thread has no current context or the context has no manager, so callers
// test the result before using it.
ViewportManager* managerOf() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->viewports : nullptr;
}
// An owned window shown in a viewport of its own that follows its owner:
// neither docked nor dying.
bool followsItsOwner(QVBaseWindow* w) {
    return w->viewportId != QVBaseWindow::kNoViewport && !w->hasSetting(QVBaseWindow::kDocked) &&
           !QVWidget::isDyingInTree(w);
}

// Moves the owner's windows that follow it into `target`, each after its
// own such windows (which are restacked among their new siblings there).
void moveOwnedWindowsInto(QVBaseWindow* owner, QVWidget* target, bool restack) {
    // The list is gathered in full before anything moves, since removing and inserting windows
    // runs handlers that may change the set or delete windows. The safe pointers then show which
    // windows are still alive.
    std::vector<WidgetSafePtrT<QVBaseWindow>> owned;
    forEachOwnedWindow(owner, [&owned](QVBaseWindow* w) { owned.emplace_back(w); });
    for (WidgetSafePtrT<QVBaseWindow>& held : owned) {
        QVBaseWindow* w = held.get();
        if (!w || !followsItsOwner(w)) continue;
        // The recursion passes true for restack, so only the outermost call can leave its windows
        // in plain insertion order.
        moveOwnedWindowsInto(w, target, true);
        // Moving the nested windows can delete this one, so the pointer is tested again here and
        // after each further step that runs handlers.
        if (!held) continue;
        {
            InstantAnimationScope instant;
            if (w->parent) w->parent->removeChild(w, 0);
            if (held) target->insertChild(w, 0, nullptr, 0);
        }
        if (restack && held && w->parent == target) w->updateZOrder();
    }
}

} // namespace

QVViewportRoot::QVViewportRoot(Viewport* v) : viewport(v) {
    InstantAnimationScope instant;
    panel.setGravity(kAllSides);
    panel.setRect({0, 0, rect.width, rect.height});
    panel.flags |= kIgnoreDirectInput;
    insertChild(&panel, 0, nullptr, 0);
}

QVViewportRoot::~QVViewportRoot() {
    // The panel is a member and not a heap widget, so it has to be out of the child list before
    // the base destructor runs deleteAllChildren().
    if (panel.parent) panel.parent->removeChild(&panel, 1);
    // The window is told it has no host while the root is still whole. The pointer is then
    // cleared, and a window that is still a child goes with the other children in the base
    // destructor.
    if (activeWindow) {
        activeWindow->viewportId = QVBaseWindow::kNoViewport;
        activeWindow->setSetting(QVBaseWindow::kHostedByRoot, false);
        unlink();
        activeWindow = nullptr;
    }
    lastFocusedWidget.set(nullptr);
}

QVWidget* QVViewportRoot::getContentRoot() {
    // The parent is checked because setActiveWindow() records a window without inserting it, so
    // the active window need not be a child yet.
    if (activeWindow && activeWindow->parent == this) return activeWindow;
    if (panel.parent == this) return &panel;
    return this;
}

QVWidget* QVViewportRoot::coveringWindow() {
    for (QVWidget* c = lastChild(); c; c = c->previousSibling()) {
        if (c->getVisibility() != kVisible || c->opacity < 1.0f || !jx::typedObjectCast<QVBaseWindow>(c))
            continue;
        const jx::Rect& r = c->getRect();
        const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int32_t x1 = std::min(r.x + r.width, rect.width), y1 = std::min(r.y + r.height, rect.height);
        if (x0 == r.x && y0 == r.y && x1 == r.x + r.width && y1 == r.y + r.height) return c;
    }
    // Without a match the answer is the first child, whatever its visibility or opacity, and null
    // for a root with no children.
    return firstChild();
}

bool QVViewportRoot::needsRepaintFromCover() {
    QVWidget* cover = coveringWindow();
    for (QVWidget* c = cover; c; c = c->nextSibling()) {
        // The cover itself is exempt from this test, because it may be the fallback first child
        // and hidden. The negated comparison also skips a NaN opacity.
        if (c != cover && (c->getVisibility() != kVisible || !(c->opacity > 0.0f))) continue;
        if (c->flags & (kDirty | kDirtyDescendant)) return true;
    }
    return false;
}

// Copies bit 0 of the viewport's stateBits into the hosted window's kViewportState setting.
// Without a viewport the setting is switched off.
void QVViewportRoot::syncWindowSettings() {
    if (!activeWindow) return;
    activeWindow->setSetting(QVBaseWindow::kHostedByRoot, true);
    activeWindow->setSetting(QVBaseWindow::kViewportState, viewport && (viewport->stateBits & 1));
}

void QVViewportRoot::setActiveWindow(QVBaseWindow* window) {
    if (activeWindow) {
        // Setting the same window again changes nothing. Passing null while no window is hosted
        // does not stop here: it goes on to put the panel back and mark the viewport for closing,
        // which onWidgetDelete() and onChildRemoving() rely on.
        if (activeWindow == window) return;
        unlink();
        activeWindow->viewportId = QVBaseWindow::kNoViewport;
        activeWindow->setSetting(QVBaseWindow::kHostedByRoot | QVBaseWindow::kViewportState, false);
        activeWindow->invalidate();
    }
    activeWindow = window;
    if (window) {
        // Panel and hosted window take turns filling the root, so the panel leaves before the
        // window is given the root's full size.
        if (panel.parent) panel.parent->removeChild(&panel, 0);
        window->viewportId = viewport ? viewport->id : QVBaseWindow::kNoViewport;
        syncWindowSettings();
        window->setGravity(kAllSides);
        window->setRect({0, 0, rect.width, rect.height});
        // Listening brings onWidgetDying() and onWidgetDelete() for this window, so the raw
        // activeWindow pointer is dropped if the window is deleted.
        window->addListener(this);
        window->invalidate();
    } else {
        if (panel.parent != this) {
            if (panel.parent) panel.parent->removeChild(&panel, 0);
            panel.setRect({0, 0, rect.width, rect.height});
            insertChild(&panel, 1, nullptr, 0); // as the first child
        }
        // A root without a window has no further use for its viewport. The viewport is only marked
        // here, because this can run in the middle of a child's removal.
        if (viewport)
            if (ViewportManager* vm = managerOf()) vm->markForClose(viewport);
    }
    invalidate();
}

void QVViewportRoot::onChildRemoving(QVWidget* child, InvokeInfo info) {
    QVWidget::onChildRemoving(child, info);
    // Only the loss of the hosted window matters, and not while the root itself is dying, when a
    // successor or a returning panel would be pointless.
    if ((flags & kDying) || child != activeWindow) return;
    QVBaseWindow* removed = activeWindow;
    ViewportManager* vm = managerOf();
    // Windows that follow the removed one would otherwise stay behind in viewports of their own,
    // so they move to the active root while the removed window's ownership can still be walked.
    if (QVViewportRoot* activeRoot = vm ? vm->getActiveRoot() : nullptr)
        moveOwnedWindowsInto(removed, activeRoot, false);
    unlink();
    removed->setSetting(QVBaseWindow::kHostedByRoot, false);
    QVBaseWindow* next = nullptr;
    // The successor is the first other window in child order, so the lowest in the stack. The
    // panel and the window being removed are passed over.
    for (QVWidget* c = firstChild(); c && !next; c = c->nextSibling())
        if (c != &panel && c != removed)
            if (auto* w = jx::typedObjectCast<QVBaseWindow>(c)) next = w;
    // Cleared first so that setActiveWindow() skips its branch for the old window, which has been
    // detached above. With no successor it receives null and the viewport is marked for closing.
    activeWindow = nullptr;
    removed->viewportId = QVBaseWindow::kNoViewport;
    setActiveWindow(next);
}

void QVViewportRoot::onWidgetDelete(QVWidget* widget) {
    if (widget == activeWindow) {
        // The pointer is dropped before the call so that setActiveWindow() does not write settings
        // into a window that is being destroyed.
        activeWindow = nullptr;
        setActiveWindow(nullptr);
    }
}

bool QVViewportRoot::onWidgetDying(QVWidget* widget) {
    if (widget != activeWindow) return false;
    ViewportManager* vm = managerOf();
    // The hosted window ends together with its viewport. The true answer below is the veto that
    // QVWidget::removeAndDelete() collects, which keeps a window that has a parent from being
    // deleted on the spot.
    if (viewport && vm)
        vm->markForClose(viewport);
    else
        setActiveWindow(nullptr);
    return true;
}

void QVViewportRoot::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    // The first sizing from an empty rectangle, and a collapse to nothing, leave the windows where
    // they are; clamping to an empty root would lose their positions.
    if ((oldSize.width <= 0 && oldSize.height <= 0) || rect.width < 1 || rect.height < 1) return;
    const uint16_t dpi = uint16_t(std::lround(double(scale) * 96.0));
    // The margin is 20 pixels at 96 dpi, scaled with the root: a scale of 1.5 gives 144 dpi and a
    // margin of 30.
    const int32_t m = int32_t(dpi) * 20 / 96;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        auto* w = jx::typedObjectCast<QVBaseWindow>(c);
        if (!w || w->hasSetting(QVBaseWindow::kHostedByRoot) || w->hasSetting(QVBaseWindow::kDocked))
            continue;
        jx::Rect r = w->getRect();
        if (w->hasSetting(QVBaseWindow::kCentred)) {
            // Centred within the root, in the root's own coordinates.
            r.x = (rect.width - r.width) / 2;
            r.y = (rect.height - r.height) / 2;
        }
        // Keeps at least the margin in view on each side. With a margin of 20 in a root 800 wide,
        // a window 200 wide at x = -300 moves to -180, and one at x = 790 moves to 780. The top
        // edge is never left above the root.
        if (r.x + r.width < m) r.x = m - r.width;
        r.y = std::max(r.y, 0);
        if (r.x > rect.width - m) r.x = std::max(rect.width - m, 0);
        if (r.y > rect.height - m) r.y = std::max(rect.height - m, 0);
        w->setRect(r);
    }
}

bool QVViewportRoot::onEvent(WidgetEvent& event) {
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = managerOf();
    if (!viewport || !c || !vm) return false;
    // A press is judged by the widget under it, later events by the widget holding the capture,
    // since the pointer may have left that widget by then.
    QVWidget* subject = event.type == kEventMouseDown ? event.target : c->captured;
    auto* mover = jx::typedObjectCast<QVMover>(subject);
    const bool moverDrag = mover && mover->dragMoves && mover->dragMovesPlatform && c->core &&
                           (c->core->flagWord & Core::kFlagMoverDrag);
    if (!activeWindow && !moverDrag && !viewport->moving) return false;
    switch (event.type) {
    case kEventMouseDown:
        // Even click counts are double clicks, so the second and fourth press each toggle.
        // Releasing the capture keeps the following moves from starting a drag, as the move case
        // needs a captured widget.
        if (moverDrag && event.button == 1 && event.count % 2 == 0) {
            vm->toggleMaximize(viewport);
            releaseCaptureIfHeld(event.target);
            return true;
        }
        if (event.count == 1 && c->captured && activeWindow) {
            if (activeWindow->isResizeGrip(event.target)) {
                vm->beginPlatformResize(viewport);
                return true;
            }
        }
        return false;
    case kEventMouseUp:
        if (viewport->resizing) {
            vm->endPlatformResize(viewport);
            return true;
        }
        if (viewport->moving) {
            vm->endPlatformMove(viewport);
            if (viewport->flags & Viewport::kNotifyMoveFinished) vm->notifyMoveFinished(viewport);
            return true;
        }
        return false;
    case kEventMouseMove: {
        if (!c->captured || !c->pointerState.pressed[1]) return false;
        // Once a platform move or resize is under way, moves are only swallowed here so that
        // nothing else reacts to them.
        if (viewport->moving || viewport->resizing) return true;
        const bool proceeds =
            moverDrag || (activeWindow && activeWindow->hasSetting(QVBaseWindow::kDragMovesPlatformWindow)) ||
            (activeWindow && activeWindow->isBodyDragActive());
        if (!proceeds) return false;
        const int32_t threshold =
            event.touch ? c->config.touchViewportDragThreshold : c->config.mouseViewportDragThreshold;
        const int32_t dpi = int32_t(std::lround(double(scale) * 96.0));
        // The threshold is squared to match pressTravelSquared, and the dpi factor is applied to
        // the square. A threshold of 5 gives 25 at scale 1 and 38 (37.5 rounded) at scale 1.5. The
        // limit below comes before the cast, because converting an oversized double to int32_t is
        // undefined.
        double t = std::round(double(threshold) * threshold * dpi / 96.0);
        t = std::min(t, double(std::numeric_limits<int32_t>::max()));
        // The press position is passed on, not the current one, so the travel up to the threshold
        // does not shift the grabbed point. Moves below the threshold are consumed as well.
        if (c->pressTravelSquared >= int32_t(t)) vm->beginPlatformMove(viewport, c->pressPositionInRoot);
        return true;
    }
    default:
        return false;
    }
}

} // namespace qv

namespace qv {

// ---- QVMover ----

QVID QVMover::getCssTypeId(QVID& out) {
    out = QVID("QVMover");
    return out;
}

jx::ImmutableString& QVMover::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVMover");
    return out;
}

bool QVMover::movesPlatformWindow() const {
    if (!dragMoves || !dragMovesPlatform) return false;
    QVWidget* target = getTarget();
    // Only a target that is the hosted window of its parent root qualifies; a window floating
    // inside the root is moved by onEvent() below.
    auto* root = target ? jx::typedObjectCast<QVViewportRoot>(target->parent) : nullptr;
    return root && root->getActiveWindow() == target;
}

bool QVMover::onEvent(WidgetEvent& event) {
    constexpr uint32_t kStateKeyEditing = 0x40000;
    QVWidget* target = getTarget();
    if (!target) return false;
    if (event.type == kEventMouseDown || event.type == kEventTouchDown) {
        setStateBits(kStateKeyEditing, false);
        return false;
    }
    // A drag that the viewport root turns into a platform move is left unhandled here, or the
    // window would also shift inside its root.
    if (event.type != kEventMouseMove || !enabled || movesPlatformWindow()) return false;
    WidgetContext* c = WidgetContext::current();
    QVWidget* captured = getCapturedWidget();
    if (!c || !c->pointerState.pressed[1] || !captured) return false;
    bool ours = false;
    // The capture must lie on the grip or on a widget inside it; a drag begun elsewhere is not for
    // this grip.
    for (QVWidget* w = captured; w && !ours; w = w->parent) ours = w == this;
    if (!ours) return false;
    const WidgetPoint origin = getDragOrigin();
    jx::Rect r = target->getRect();
    r.x += event.x - origin.x;
    r.y += event.y - origin.y;
    // With the grab at x = 10 and a parent 800 wide, x is held within -10..790. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    if (QVWidget* p = target->parent) {
        // The grabbed point stays inside the parent.
        r.x = std::clamp(r.x, -origin.x, std::max(-origin.x, p->getRect().width - origin.x));
        r.y = std::clamp(r.y, -origin.y, std::max(-origin.y, p->getRect().height - origin.y));
    }
    target->setRect(r);
    return true;
}

} // namespace qv
