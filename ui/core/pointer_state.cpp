// The pointer roles (capture, hover), the root's press, move, release and
// wheel operations, click decisions and the pointer tracker.
#include "ui/core/pointer_state.h"

#include <algorithm>
#include <cstdlib>

#include "ui/core/base_window.h"
#include "ui/core/core.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_value.h"

namespace qv {

namespace {
// Null while no context is current. The plain position accessors below dereference it, so they
// need a current context.
WidgetContext* ctx() {
    return WidgetContext::current();
}

// The click distance of a widget: 1 pixel for the mouse, the configured touch distance for touch.
int32_t clickDistance(const WidgetContext* c, const QVWidget* w, bool touch) {
    const int32_t length = touch ? c->config.touchClickMaxDistance : 1;
    return w->getDpi().scaleLength(length);
}

// Takes p in the widget's coordinates but compares in the root's, where the press was recorded.
// Each axis is tested by itself, so the tolerance is a square: with a scaled distance of 1, a
// release at (+1, -1) from the press passes and one at (+2, 0) does not.
bool withinClickDistance(const WidgetContext* c, const QVWidget* w, WidgetPoint p, bool touch) {
    const WidgetPoint r = w->convertToRoot(p);
    const int32_t d = clickDistance(c, w, touch);
    return std::abs(r.x - c->pressPositionInRoot.x) <= d && std::abs(r.y - c->pressPositionInRoot.y) <= d;
}
} // namespace

QVWidget* QVWidget::getCapturedWidget() {
    return ctx() ? ctx()->captured : nullptr;
}
QVWidget* QVWidget::getHoveredWidget() {
    return ctx() ? ctx()->hovered : nullptr;
}
QVWidget* QVWidget::getPointerTarget() {
    WidgetContext* c = ctx();
    return c ? (c->captured ? c->captured : c->hovered) : nullptr;
}
// Bit 0x4 suppresses the click of the current press. It stays until setCancelClick(false), which
// setCapturedWidget also calls whenever it gets past its early return.
bool QVWidget::getCancelClick() {
    return ctx() && (ctx()->inputFlags & 0x4);
}
void QVWidget::setCancelClick(bool on) {
    if (WidgetContext* c = ctx()) c->inputFlags = on ? (c->inputFlags | 0x4) : (c->inputFlags & ~0x4);
}
WidgetPoint QVWidget::getDragOrigin() {
    return ctx()->dragOrigin;
}
void QVWidget::setDragOrigin(WidgetPoint p) {
    ctx()->dragOrigin = p;
}
// Answers the latest pointer position in the target's coordinates, which moves and wheel events
// also update. The point of the press itself is kept in the drag origin.
WidgetPoint QVWidget::getPressPosition() {
    return ctx()->localPointerPosition;
}
void QVWidget::setPressPosition(WidgetPoint p) {
    ctx()->localPointerPosition = p;
}
WidgetPoint QVWidget::getPressPositionInRoot() {
    return ctx()->pressPositionInRoot;
}
void QVWidget::setPressPositionInRoot(WidgetPoint p) {
    ctx()->pressPositionInRoot = p;
}
WidgetPoint QVWidget::getPointerPosition() {
    return ctx()->pointerPositionInRoot;
}
void QVWidget::setPointerPosition(WidgetPoint p) {
    ctx()->pointerPositionInRoot = p;
}
WidgetPoint QVWidget::getPressTravel() {
    return ctx()->pressTravel;
}
int32_t QVWidget::getPressTravelSquared() {
    return ctx()->pressTravelSquared;
}

void QVWidget::changeState(uint32_t bits, bool on) {
    const uint32_t before = widgetState;
    widgetState = on ? (widgetState | bits) : (widgetState & ~bits);
    if (widgetState != before) repaintForChain();
}

bool QVWidget::isClickRelease(int32_t button, QVWidget* widget, WidgetPoint p, bool touch) {
    WidgetContext* c = ctx();
    if (!c || !widget || getCancelClick() || button != 1) return false;
    if (widget->hitTest(p, touch)) return true;
    return withinClickDistance(c, widget, p, touch);
}

// Moves the capture to widget, or drops it for null. The former holder is notified first, then the
// drag record is converted to the new holder's coordinates, and the new holder is notified last,
// so its handler already reads positions in its own terms.
void QVWidget::setCapturedWidget(QVWidget* widget, int32_t button, bool touch) {
    WidgetContext* c = ctx();
    if (!c) return;
    // Capturing the present holder again or a disabled widget leaves the holder and its button as
    // they are. A null widget does not stop here, so a release runs through the steps below.
    if ((widget && widget == c->captured) || (widget && !isEnabledInTree(widget))) {
        updateCapturedChain(false);
        return;
    }
    QVWidget* old = c->captured;
    if (old) {
        if (old->flags & kKineticDrag) {
            c->service().flingKineticDrag(old);
            old->flags &= ~kKineticDrag;
        }
        refreshPressedLook(old);
        c->service().cancelLongClick(old);
    }
    setCancelClick(false);
    c->captured = widget;
    updateCapturedChain(true);
    if (widget) {
        const uint8_t previousButton = c->capturedButton;
        // Button 0 means that the caller names none: a handover from a holder pressed with button
        // 2 keeps 2, while a capture without a former holder counts as button 1.
        c->capturedButton = uint8_t(button != 0 ? button : (old && previousButton ? previousButton : 1));
        c->inputFlags = touch ? (c->inputFlags | 0x1) : (c->inputFlags & ~0x1);
    } else {
        c->capturedButton = 0;
        c->inputFlags &= ~0x1;
    }
    // The notice may delete the old widget. If it does, the hovered widget takes its place as the
    // source of the coordinates.
    WidgetSafePtrT<QVWidget> oldAlive(old);
    if (old) old->onCaptureChanged(false);
    QVWidget* source = oldAlive ? oldAlive.get() : c->hovered;
    // The old holder's handler may have moved the capture itself; that inner call then did its own
    // setup, and the outer one must not notify a widget that no longer holds the pointer.
    if (widget && c->captured == widget) {
        if (source) {
            // k is the way from the drag origin to the pointer, carried over unchanged. With the
            // origin at (10, 10) and the pointer at (14, 12), k is (4, 2); if the origin converts
            // to (50, 10), the pointer becomes (54, 12) in the new widget.
            const WidgetPoint k{c->localPointerPosition.x - c->dragOrigin.x,
                                c->localPointerPosition.y - c->dragOrigin.y};
            c->dragOrigin = convertBetween(source, c->dragOrigin, widget);
            c->pressPositionInRoot = widget->convertToRoot(c->dragOrigin);
            c->localPointerPosition = {c->dragOrigin.x + k.x, c->dragOrigin.y + k.y};
            c->pointerPositionInRoot = {c->pressPositionInRoot.x + k.x, c->pressPositionInRoot.y + k.y};
        } else {
            c->localPointerPosition = c->dragOrigin = {};
        }
        refreshPressedLook(widget);
        widget->onCaptureChanged(true);
    }
    // A primary touch point still on the old widget follows the capture.
    // PointerTracker::setCapture calls back here only while the context still names the old widget
    // as holder, and that was replaced above, so the two do not call each other in circles.
    PointerTracker& t = c->touchPoints;
    if (t.primary() != PointerTracker::kNone)
        if (PointerTracker::Slot* s = t.slot(t.primary()))
            if (old && s->widget == old) t.setCapture(t.primary(), widget);
}

// The null test is needed: without a capture the current holder is null too and would match.
void QVWidget::releaseCaptureIfHeld(QVWidget* widget) {
    if (widget && getCapturedWidget() == widget) setCapturedWidget(nullptr, 1, false);
}

// Moves the hover and tells both sides. The old widget loses its hovered state first, both hooks
// run next, and the events follow with entered 0 for the old and 1 for the new widget. Hooks and
// handlers can delete either one, so the safe pointers are asked before a widget is used again.
void QVWidget::setHoveredWidget(QVWidget* widget, bool touch) {
    WidgetContext* c = ctx();
    if (!c) return;
    if (widget != c->hovered) {
        bool veto = false;
        // Listeners are asked just when the hover would change. A veto does not keep the old
        // widget hovered: the new one becomes null, so the hover is cleared.
        c->hoverVeto.emit(widget, veto);
        if (veto) widget = nullptr;
    }
    if (widget == c->hovered) {
        // A widget first hovered by touch or during another's capture has the hover without the
        // hovered state. When the mouse reaches it again with no foreign capture, the flag goes
        // and the state is granted late.
        if (widget && !touch && (!c->captured || c->captured == widget) &&
            (widget->flags & kHoverOnlyWhilePressed)) {
            widget->flags &= ~kHoverOnlyWhilePressed;
            widget->changeState(kStateHovered, true);
            c->inputFlags |= WidgetContext::kHoverChainRequest;
        }
        return;
    }
    if (widget && !isEnabledInTree(widget)) return;
    QVWidget* old = c->hovered;
    if (old) old->changeState(kStateHovered, false);
    c->hovered = widget;
    updateHoveredChain(true);
    WidgetSafePtrT<QVWidget> oldAlive(old), newAlive(widget);
    if (old) old->onHoverChanged(false, touch);
    if (widget && newAlive) {
        const bool otherCapture = c->captured && c->captured != widget;
        if (touch || otherCapture)
            widget->flags |= kHoverOnlyWhilePressed;
        else
            widget->flags &= ~kHoverOnlyWhilePressed;
        widget->onHoverChanged(true, touch);
        if (newAlive && !(widget->flags & kHoverOnlyWhilePressed)) widget->changeState(kStateHovered, true);
    }
    if (oldAlive) {
        WidgetEvent e(kEventHoverChanged);
        e.entered = 0;
        e.touch = touch;
        invokeEvent(oldAlive.get(), e);
    }
    if (newAlive) {
        WidgetEvent e(kEventHoverChanged);
        e.entered = 1;
        e.touch = touch;
        invokeEvent(newAlive.get(), e);
    }
}

// Strips a widget so that it can be used again. The three roles are cleared by assignment, so no
// capture or hover notice reaches the widget; the request bits ask for the chains to be brought up
// to date instead.
void QVWidget::resetForReuse(QVWidget* widget) {
    WidgetContext* c = ctx();
    if (!c || !widget) return;
    if (c->hovered == widget) c->hovered = nullptr;
    if (c->captured == widget) c->captured = nullptr;
    if (c->focused == widget) c->focused = nullptr;
    // These look at the chain flags rather than the roles, because the widget may just be an
    // ancestor of the focused, hovered or captured one.
    if (widget->flags2 & kContainsFocused) c->inputFlags |= WidgetContext::kFocusChainRequest;
    if (widget->flags2 & kContainsHovered) c->inputFlags |= WidgetContext::kHoverChainRequest;
    if (widget->flags2 & kContainsCaptured) c->inputFlags |= WidgetContext::kCaptureChainRequest;
    if (widget->flags & kTouchTarget) c->touchPoints.releaseWidget(widget);
    c->service().finishAnimationsOf(widget);
    // The pooled records go back: a recycled row starts without a cached
    // layer, size overrides, a transform or a value connection.
    if (widget->layerHandle != kNoHandle) c->service().releaseLayer(widget->layerHandle);
    widget->layerHandle = kNoHandle;
    widget->clearLayoutParams();
    renderTransformPool().release(widget->renderTransformHandle);
    widget->renderTransformHandle = kNoHandle;
    extensionPool().release(widget->extensionHandle);
    widget->extensionHandle = kNoHandle;
    widget->flags &= ~kIsGroupRoot;
    widget->widgetState = 0;
    if (widget->flags2 & kHasTooltip) {
        removeTooltip(widget);
        widget->flags2 &= ~kHasTooltip;
    }
    // A recycled widget starts without transitions, animations or classes, and is restyled.
    widget->releaseTransitionState();
    widget->releaseAnimationState();
    for (QVID& id : widget->styleNode.codeClassIds) id = QVID();
    for (QVID& id : widget->styleNode.textClassIds) id = QVID();
    widget->cssClassText = jx::ImmutableString();
    widget->invalidateStyle();
    widget->updateStyleFlags();
    widget->invalidate();
}

void QVWidget::settleBeforeShow(QVWidget* widget, const jx::Rect*, bool force) {
    if (!widget) return;
    updateCapturedChain(false);
    updateFocusedChain(false);
    updateHoveredChain(false);
    // Stale fonts are resolved before the tree is measured for showing.
    if (force || !(widget->flags & kFontResolved) || (widget->flags & kFontDirtyDescendant)) {
        WidgetContext* c = WidgetContext::current();
        // A widget without a parent inherits the font of the current creation scope. It is read
        // before makeCreationScope replaces that scope.
        const jx::FontDescription inherited =
            widget->parent ? widget->parent->resolvedFont : (c ? c->scopeFont : jx::FontDescription{});
        // Widgets made while resolving take the widget's font and scale;
        // the scope of the caller comes back afterwards.
        const jx::FontDescription savedFont = c ? c->scopeFont : jx::FontDescription{};
        const float savedScale = c ? c->scopeScale : 1.0f;
        widget->makeCreationScope();
        widget->resolveFontTree(inherited, force);
        if (c) {
            c->scopeFont = savedFont;
            c->scopeScale = savedScale;
        }
    }
}

// ---- root operations ----

bool QVWidget::invokePointerDown(WidgetPoint p, int32_t button, int32_t count, int32_t modifiers,
                                 bool touch) {
    QVWidget* target = getWidgetAt(p.x, p.y, true, nullptr);
    return handlePointerDown(p, target, button, count, modifiers, touch);
}

// Gives a press to the capture holder. Without one, target takes the capture and the hover; while
// one is held, as when a second button goes down, target is ignored. Focus and window activation
// come before the event, so the widget's handler runs with both settled.
bool QVWidget::handlePointerDown(WidgetPoint p, QVWidget* target, int32_t button, int32_t count,
                                 int32_t modifiers, bool touch) {
    WidgetContext* c = ctx();
    if (!c) return false;
    if (!c->captured) {
        setCapturedWidget(target, button, touch);
        setHoveredWidget(target, touch);
        if (c->captured && c->captured != c->focused) setFocusVisible(false);
        if (touch && c->captured) c->service().startLongClick(c->captured);
        c->activationCandidate.set(nullptr);
        if (c->captured && !(c->captured->flags & kNoActivateOnPress))
            for (QVWidget* w = c->captured; w; w = w->parent)
                if (auto* a = jx::typedObjectCast<QVBaseActivatingWidget>(w))
                    if (a->acceptsActivation()) {
                        c->activationCandidate.set(a);
                        break;
                    }
        if (!c->captured) return false;
    }
    c->service().endKineticDrag(c->captured);
    if (!isFocusLocked())
        for (QVWidget* w = c->captured; w; w = w->parent)
            if (setFocusedWidget(w, 2)) break;
    QVWidget* captured = c->captured;
    if (!captured) return false;
    if (QVWidget* a = c->activationCandidate.get()) activateWindowOf(a, kActivateRestoreFocus, 0);
    // Focus and activation handlers can move or drop the capture, so the holder is read again
    // before it is used.
    captured = c->captured;
    if (!captured) return false;
    const WidgetPoint local = convertBetween(this, p, captured);
    const WidgetPoint r = captured->convertToRoot(local);
    c->pointerPositionInRoot = c->deltaReference = c->pressPositionInRoot = r;
    c->localPointerPosition = c->dragOrigin = local;
    c->pressTravel = {};
    c->pressTravelSquared = 0;
    WidgetEvent e(kEventMouseDown);
    e.x = local.x;
    e.y = local.y;
    e.count = getCancelClick() ? 1 : count;
    e.button = button;
    e.modifiers = modifiers;
    e.touch = touch;
    return invokeEvent(captured, e);
}

bool QVWidget::handlePointerMove(WidgetPoint p, int32_t modifiers, bool touch) {
    WidgetContext* c = ctx();
    if (!c) return false;
    // Remembered before the hover changes: a delta is given only to a target that also was the
    // target before this move.
    QVWidget* previous = c->captured ? c->captured : c->hovered;
    if (!(c->core && c->core->pointerLockViewport)) setHoveredWidget(getWidgetAtPoint(p, nullptr), touch);
    QVWidget* target = c->captured ? c->captured : c->hovered;
    if (!target) return false;
    const WidgetPoint old = c->pointerPositionInRoot;
    c->localPointerPosition = convertBetween(this, p, target);
    c->pointerPositionInRoot = target->convertToRoot(c->localPointerPosition);
    const int32_t tx = std::abs(c->pointerPositionInRoot.x - c->pressPositionInRoot.x);
    const int32_t ty = std::abs(c->pointerPositionInRoot.y - c->pressPositionInRoot.y);
    // Both travels are maxima and do not shrink when the pointer comes back. A move to (3, 4) from
    // the press gives a travel of (3, 4) and a square of 25; returning to (1, 0) leaves both.
    c->pressTravel = {std::max(c->pressTravel.x, tx), std::max(c->pressTravel.y, ty)};
    c->pressTravelSquared = std::max(c->pressTravelSquared, tx * tx + ty * ty);
    WidgetEvent e(kEventMouseMove);
    e.x = c->localPointerPosition.x;
    e.y = c->localPointerPosition.y;
    e.modifiers = modifiers;
    e.touch = touch;
    if (c->captured) {
        e.button = c->capturedButton;
        e.touch = c->inputFlags & 0x1;
    }
    if (target == previous) {
        e.deltaX = c->pointerPositionInRoot.x - old.x;
        e.deltaY = c->pointerPositionInRoot.y - old.y;
    }
    const bool handled = invokeEvent(target, e);
    if (!handled && !touch && (c->pointerState.pressed[1] || c->pointerState.pressed[2]) && c->captured)
        c->service().dragToScroll(c->captured, e.deltaX, e.deltaY, c->pressTravel);
    return handled;
}

// Sends the release, then perhaps a click, and ends the capture. The local position is taken
// first, so a handler that moves the widget does not change the coordinates the click reports.
bool QVWidget::handlePointerUp(WidgetPoint p, int32_t button, int32_t modifiers, bool touch) {
    WidgetContext* c = ctx();
    if (!c || !c->captured) return false;
    QVWidget* captured = c->captured;
    const WidgetPoint local = convertBetween(this, p, captured);
    WidgetSafePtrT<QVWidget> alive(captured);
    WidgetEvent up(kEventMouseUp);
    up.x = local.x;
    up.y = local.y;
    up.button = button;
    up.modifiers = modifiers;
    up.touch = touch;
    invokeEvent(captured, up);
    if (alive) {
        // Decided after the release event, so its handler can still cancel the click, and a widget
        // it deleted gets none. A release outside the widget clicks only near the press: with a
        // scaled distance of 1, a press at (10, 10) allows (11, 10) but not (12, 10).
        if (!getCancelClick() && button == 1 &&
            (captured->hitTest(local, touch) || withinClickDistance(c, captured, local, touch))) {
            WidgetEvent click(kEventClick);
            click.x = local.x;
            click.y = local.y;
            click.button = 1;
            click.modifiers = modifiers;
            click.touch = touch;
            invokeEvent(captured, click);
        }
    }
    // The release ends the press: a widget handed the pointer while the
    // release was handled (a closing popup giving it back to its anchor)
    // would otherwise take the next press wherever it lands.
    if (c->captured) setCapturedWidget(nullptr, 1, false);
    return true;
}

bool QVWidget::handleWheel(WidgetPoint p, float dx, float dy, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c) return false;
    c->pointerState.wheelX += dx;
    c->pointerState.wheelY += dy;
    c->pointerState.x = p.x;
    c->pointerState.y = p.y;
    QVWidget* top = this;
    while (top->parent) top = top->parent;
    const WidgetPoint inTop = convertToRoot(p);
    // The lookup starts at the topmost ancestor, so the widget found may lie outside this one.
    // Passing touch as true lets a newly hovered widget get the wheel without taking on the
    // hovered state; one already hovered keeps its look.
    setHoveredWidget(top->getWidgetAt(inTop.x, inTop.y, true, nullptr), true);
    QVWidget* target = c->captured ? c->captured : c->hovered;
    if (!target) return false;
    c->localPointerPosition = convertBetween(this, p, target);
    c->pointerPositionInRoot = target->convertToRoot(c->localPointerPosition);
    WidgetEvent e(kEventWheel);
    e.x = c->localPointerPosition.x;
    e.y = c->localPointerPosition.y;
    e.wheelX = dx;
    e.wheelY = dy;
    e.modifiers = modifiers;
    e.touch = 1;
    return invokeEvent(target, e);
}

void QVWidget::releaseCaptureInRoot() {
    WidgetContext* c = ctx();
    if (!c || !c->captured) return;
    if (isAncestorOf(this, c->captured) || c->captured == this) setCapturedWidget(nullptr, 1, false);
}

// ---- pointer tracker ----

PointerTracker::PointerTracker() {
    // dense_ holds every slot number once and position_ is its inverse. A slot is in use exactly
    // when its position is below used_, so the numbers in use stand first and the free ones after
    // them.
    for (uint16_t i = 0; i < kSlots; ++i) {
        dense_[i] = i;
        position_[i] = i;
        slots_[i].slot = i;
    }
    // Nothing is in use: every position lies past used_.
}

uint16_t PointerTracker::add(uint64_t pointerId, QVWidget* widget) {
    if (used_ >= kSlots) return kNone;
    const uint16_t s = dense_[used_];
    position_[s] = used_++;
    Slot& r = slots_[s];
    r = Slot();
    r.slot = s;
    r.id = pointerId;
    r.widget = widget;
    if (widget) {
        r.firstTracker = !(widget->flags & QVWidget::kTouchTarget);
        widget->flags |= QVWidget::kTouchTarget;
    }
    // Only a pointer that arrives in an empty tracker becomes primary. If it leaves while a second
    // one stays, there is no primary until all have gone and a new one comes.
    if (used_ == 1) primary_ = s;
    return s;
}

// Frees a slot by swapping it with the last used one. With dense_ 0, 1, 2 in use, removing slot 0
// gives 2, 1 and then 0 past the end, so slot 2 keeps its number and slot 0 is the next to be
// handed out.
void PointerTracker::remove(uint16_t s) {
    if (s >= kSlots || position_[s] >= used_) return;
    // Has to come first: setCapture ignores a slot that is no longer counted as used, and the
    // widget would keep its touch flag and hear nothing.
    setCapture(s, nullptr);
    slots_[s] = Slot();
    slots_[s].slot = s;
    slots_[s].id = 0xFFFF;
    const uint16_t pos = position_[s];
    const uint16_t last = uint16_t(used_ - 1);
    const uint16_t lastSlot = dense_[last];
    dense_[pos] = lastSlot;
    position_[lastSlot] = pos;
    dense_[last] = s;
    position_[s] = last;
    --used_;
    if (primary_ == s) primary_ = kNone;
}

void PointerTracker::releaseWidget(QVWidget* widget) {
    // The index stays after a removal, because the last used slot has been swapped into this place
    // and must be looked at too.
    for (uint16_t i = 0; i < used_;) {
        const uint16_t s = dense_[i];
        if (slots_[s].widget == widget) {
            slots_[s].widget = nullptr; // no capture notices
            remove(s);
            continue;
        }
        ++i;
    }
    if (widget) widget->flags &= ~QVWidget::kTouchTarget;
}

uint16_t PointerTracker::findById(uint64_t pointerId) const {
    for (uint16_t i = 0; i < used_; ++i)
        if (slots_[dense_[i]].id == pointerId) return dense_[i];
    return kNone;
}

void PointerTracker::setCapture(uint16_t s, QVWidget* widget) {
    if (s >= kSlots || position_[s] >= used_) return;
    // A disabled widget counts as a release here, whereas setCapturedWidget would leave the holder
    // in place.
    if (widget && !QVWidget::isEnabledInTree(widget)) widget = nullptr;
    Slot& r = slots_[s];
    QVWidget* old = r.widget;
    if (old == widget) return;
    WidgetContext* c = WidgetContext::current();
    if (old) {
        if (r.panStarted && c) QVWidget::endKineticDrag(old);
        // This slot still names the old widget, so the count includes it: with two fingers on the
        // widget it is 2 and the flag stays, with one finger the flag goes.
        int32_t holders = 0;
        for (uint16_t i = 0; i < used_; ++i)
            if (slots_[dense_[i]].widget == old) ++holders;
        if (holders < 2) old->flags &= ~QVWidget::kTouchTarget;
        QVWidget::refreshPressedLook(old);
        old->onCaptureChanged(false);
    }
    r.widget = widget;
    if (widget) {
        r.firstTracker = !(widget->flags & QVWidget::kTouchTarget);
        widget->flags |= QVWidget::kTouchTarget;
        if (old) {
            const WidgetPoint k{r.local.x - r.captureLocal.x, r.local.y - r.captureLocal.y};
            r.captureLocal = QVWidget::convertBetween(old, r.captureLocal, widget);
            r.pressRoot = widget->convertToRoot(r.captureLocal);
            r.local = {r.captureLocal.x + k.x, r.captureLocal.y + k.y};
            r.root = {r.pressRoot.x + k.x, r.pressRoot.y + k.y};
        } else {
            r.captureLocal = r.local = {};
        }
        if (r.firstTracker) {
            QVWidget::refreshPressedLook(widget);
            widget->onCaptureChanged(true);
        }
    }
    // The primary pointer also drives the context's capture, provided that it was on the same
    // widget. The slot already names the new widget, so setCapturedWidget does not call back.
    if (s == primary_ && c && old && c->captured == old) QVWidget::setCapturedWidget(widget, 1, true);
}

int32_t PointerTracker::countTaps(WidgetPoint position, QVWidget* root) {
    WidgetContext* c = WidgetContext::current();
    const double now = c ? c->clock : 0.0;
    const double gap = c ? c->config.touchMultiClickTime : 1.0;
    const int32_t base = c ? c->config.touchDoubleClickMaxDistance : 20;
    const int32_t limit = root ? root->getDpi().scaleLength(base) : base;
    const int32_t dx = position.x - lastTapPosition_.x, dy = position.y - lastTapPosition_.y;
    // Each tap is compared with the one before it, not with the first of the run. With a limit of
    // 20, a step of (12, 16) gives 400 and continues the run; (13, 16) gives 425 and starts again
    // at 1. The first tap is fresh because lastTapTime_ begins at -1.0e9.
    const bool fresh = now - lastTapTime_ >= gap || root != lastTapRoot_ ||
                       int64_t(dx) * dx + int64_t(dy) * dy > int64_t(limit) * limit;
    tapCount_ = fresh ? 1 : tapCount_ + 1;
    lastTapTime_ = now;
    lastTapPosition_ = position;
    lastTapRoot_ = root;
    return tapCount_;
}

PointerTracker::Slot* touchPointById(PointerTracker& set, uint16_t slot) {
    return set.slot(slot);
}

namespace {
bool isTouchEvent(const WidgetEvent& e) {
    return e.type >= kEventTouchDown && e.type <= kEventTouchCancel;
}
} // namespace

WidgetPoint InputEvent::getPointerDelta(const WidgetEvent& e) {
    WidgetContext* c = ctx();
    if (!c) return {};
    if (isTouchEvent(e)) {
        PointerTracker::Slot* s = c->touchPoints.slot(uint16_t(e.refId));
        return s ? WidgetPoint{s->root.x - s->deltaReference.x, s->root.y - s->deltaReference.y}
                 : WidgetPoint{};
    }
    return {c->pointerPositionInRoot.x - c->deltaReference.x,
            c->pointerPositionInRoot.y - c->deltaReference.y};
}

// After a rebase at (30, 40), a move to (35, 40) gives a delta of (5, 0).
WidgetPoint InputEvent::rebasePointerDelta(const WidgetEvent& e) {
    WidgetContext* c = ctx();
    if (!c) return {};
    if (isTouchEvent(e)) {
        PointerTracker::Slot* s = c->touchPoints.slot(uint16_t(e.refId));
        if (!s) return {};
        s->deltaReference = s->root;
        return s->root;
    }
    // The press position itself stays, so the click distance is still measured from the real
    // press.
    c->deltaReference = c->pointerPositionInRoot;
    c->pressTravel = {};
    c->pressTravelSquared = 0;
    return {};
}

bool InputEvent::getPointerRecord(const QVWidget* widget, const WidgetEvent& e) {
    WidgetContext* c = ctx();
    if (!c || !widget) return false;
    if (isTouchEvent(e)) {
        PointerTracker::Slot* s = c->touchPoints.slot(uint16_t(e.refId));
        return s && s->widget == widget;
    }
    return c->captured == widget;
}

const PointerTracker::Slot* WidgetEvent::getTouchPoint() const {
    WidgetContext* c = ctx();
    if (!c || !isTouchEvent(*this) || refId != c->touchPoints.primary()) return nullptr;
    return c->touchPoints.slot(uint16_t(refId));
}

} // namespace qv
