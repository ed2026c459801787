/*
 * Turns touch, pan and pinch records into widget events, pointer calls and kinetic scrolling. The
 * touch handlers keep one PointerTracker slot per finger and pass only the primary slot on to the
 * root's pointer handling. The pan and pinch handlers share one TouchGesture, whose state decides
 * whether an update or end is accepted, so a begin has to come first. TouchGestureDecoder derives
 * its own pinch from two finger slots, and LongClickTimer fires through a delayed message. Events
 * can delete widgets or free slots, so slots are looked up again after calls that run them.
 */
#include "ui/core/touch_input.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ui/core/core.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

WidgetContext* ctx() {
    return WidgetContext::current();
}

// w must not be null; a widget without a parent is its own top.
QVWidget* topOf(QVWidget* w) {
    while (w->parent) w = w->parent;
    return w;
}

// Keeps the largest distance from the press point per axis, so travel does not shrink when the
// finger comes back. Pressed at x 10, moved to 30 and then to 12, the x travel stays 20.
WidgetPoint maxAbs(WidgetPoint travel, WidgetPoint from, WidgetPoint to) {
    return {std::max(travel.x, std::abs(to.x - from.x)), std::max(travel.y, std::abs(to.y - from.y))};
}

// Removes a slot on the way out unless the point was already taken out (a
// widget deleted by its own event releases its slots).
void removeSlot(PointerTracker& t, uint16_t slot, uint64_t id) {
    // The id is compared too, so a slot that holds another touch by now is left alone.
    if (PointerTracker::Slot* s = t.slot(slot))
        if (s->id == id) t.remove(slot);
}

// refId carries the tracker slot, not the touch id from the input record; TouchGestureDecoder
// finds its finger by it.
WidgetEvent touchEvent(uint32_t type, WidgetPoint local, int32_t modifiers, uint16_t slot) {
    WidgetEvent e(type);
    e.x = local.x;
    e.y = local.y;
    e.modifiers = modifiers;
    e.touch = 1;
    e.refId = slot;
    return e;
}

// Accepts null, so callers can pass the captured or hovered widget unchecked.
void stopScroll(WidgetContext* c, QVWidget* w) {
    if (w) c->service().stopKineticScroll(w);
}

// Cancel-click survives a capture release, which clears it.
void releaseCaptureKeepingCancel(WidgetContext* c) {
    if (c->captured) {
        stopScroll(c, c->captured);
        QVWidget::setCapturedWidget(nullptr, 1, false);
    }
    // Also runs when nothing was captured, so a starting gesture suppresses the click either way.
    // handlePanEnd and handlePinchEnd clear it when they accept the end.
    QVWidget::setCancelClick(true);
}

} // namespace

// ---- context plumbing ----

void TouchDragStateDeleter::operator()(TouchDragState* state) const {
    delete state;
}

// Made on first use. Code that only wants to cancel a long click tests touchDrag directly, so it
// does not create the state for nothing.
TouchDragState& WidgetContext::touchDragState() {
    if (!touchDrag) touchDrag.reset(new TouchDragState());
    return *touchDrag;
}

bool WidgetServices::touchInput(QVWidget* root, const InputRecord& record) {
    return dispatchTouchRecord(root, record);
}

void WidgetServices::startLongClick(QVWidget* widget) {
    if (WidgetContext* c = ctx()) c->touchDragState().longClick.start(widget, true);
}

void WidgetServices::cancelLongClick(QVWidget*) {
    if (WidgetContext* c = ctx())
        if (c->touchDrag) c->touchDrag->longClick.cancel();
}

// ---- touch points ----

bool handleTouchDown(QVWidget* root, WidgetPoint p, int32_t id, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    PointerTracker& t = c->touchPoints;
    // A down for an id that is still tracked means its last touch never ended here. Cancelling it
    // first keeps one slot per id, which findById relies on.
    if (t.findById(uint64_t(id)) != PointerTracker::kNone) handleTouchCancel(root, id);
    QVWidget* target = topOf(root)->getWidgetAt(p.x, p.y, true, nullptr);
    if (!target) return false;
    const uint16_t slot = t.add(uint64_t(id), target);
    if (slot == PointerTracker::kNone) return false;
    const int32_t count = t.countTaps(p, root);
    // The primary finger takes the pointer path as button 1; any further finger only refreshes its
    // target's pressed look and later gets its click from handleTouchUp.
    if (slot == t.primary())
        root->handlePointerDown(p, target, 1, count, modifiers, true);
    else
        QVWidget::refreshPressedLook(target);

    // The pointer down can run handlers that free this slot or give it to another touch. The touch
    // was still taken, so the result is true.
    PointerTracker::Slot* s = t.slot(slot);
    if (!s || s->id != uint64_t(id)) return true;
    s->travel = {};
    // All three points start at the press, so the first move has a correct delta: pressed at (100,
    // 50) and moved to (103, 48), it is (3, -2).
    s->pressRoot = s->root = s->deltaReference = p;
    QVWidget* w = s->widget;
    if (!w) return true;
    if (w->flags2 & QVWidget::kHasKineticScroller) {
        // A tap that stops a fling does not click.
        const bool flinging = c->service().isKineticFlinging(w);
        // The fling is asked about before this call, so the answer describes the motion the finger
        // landed on.
        c->service().releaseKineticScroller(w);
        if (flinging) QVWidget::setCancelClick(true);
    }
    // Releasing the scroller may have changed the slot as well; the down event goes out only while
    // the slot still holds w.
    s = t.slot(slot);
    if (!s || s->widget != w) return true;
    s->local = QVWidget::convertBetween(root, p, w);
    WidgetEvent e = touchEvent(kEventTouchDown, s->local, modifiers, slot);
    e.count = count;
    QVWidget::invokeEvent(w, e);
    return true;
}

bool handleTouchMove(QVWidget* root, WidgetPoint p, int32_t id, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    PointerTracker& t = c->touchPoints;
    const uint16_t slot = t.findById(uint64_t(id));
    if (slot == PointerTracker::kNone) return false;
    // The pointer move runs first and may change the slot's widget, so the widget is read only
    // afterwards.
    if (slot == t.primary()) root->handlePointerMove(p, modifiers, true);
    PointerTracker::Slot* s = t.slot(slot);
    if (!s || s->id != uint64_t(id) || !s->widget) return true;
    QVWidget* w = s->widget;
    s->travel = maxAbs(s->travel, s->pressRoot, p);
    // Measured from the last position, while travel is measured from the press; it has to be taken
    // before root is overwritten.
    const WidgetPoint delta{p.x - s->root.x, p.y - s->root.y};
    s->root = p;
    s->local = QVWidget::convertBetween(root, p, w);
    WidgetEvent e = touchEvent(kEventTouchMove, s->local, modifiers, slot);
    e.deltaX = delta.x;
    e.deltaY = delta.y;
    // The widget has first claim on the move; only an unhandled one can become a drag scroll.
    if (QVWidget::invokeEvent(w, e)) return true;
    s = t.slot(slot);
    // The handler may have ended the touch or moved its slot to another widget, and then w must
    // not be scrolled with it.
    if (!s || s->id != uint64_t(id) || s->widget != w || !s->firstTracker) return true;
    if (delta.x == 0 && delta.y == 0) return true;
    // panStarted makes handleTouchUp leave out the click of a non-primary finger. The slot is
    // looked up once more because scrolling may have released it.
    if (c->service().scrollByDrag(w, delta.x, delta.y, s->travel, 1))
        if ((s = t.slot(slot)) && s->id == uint64_t(id)) s->panStarted = true;
    return true;
}

bool handleTouchUp(QVWidget* root, WidgetPoint p, int32_t id, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    PointerTracker& t = c->touchPoints;
    const uint16_t slot = t.findById(uint64_t(id));
    if (slot == PointerTracker::kNone) return false;
    // Read before any event runs, since a handler could change which slot is primary.
    const bool primary = slot == t.primary();
    PointerTracker::Slot* s = t.slot(slot);
    if (QVWidget* w = s->widget) {
        WidgetSafePtrT<QVWidget> alive(w);
        s->local = QVWidget::convertBetween(root, p, w);
        // Copied out because s may no longer be valid once the up event has run.
        const WidgetPoint local = s->local, pressRoot = s->pressRoot;
        const bool panned = s->panStarted;
        WidgetEvent up = touchEvent(kEventTouchUp, local, modifiers, slot);
        QVWidget::invokeEvent(w, up);
        if (!alive) {
            removeSlot(t, slot, uint64_t(id));
            return true;
        }
        if (!primary && !panned) {
            // The finger clicks if it is still over w or close enough to its press point. With a
            // limit of 10, an offset of (6, 8) gives 100 against 100 and clicks; (7, 8) gives 113
            // and clicks only if the hit test passes. The squares are 64-bit so that long
            // distances do not overflow.
            const int32_t limit = w->getDpi().scaleLength(c->config.touchClickMaxDistance);
            const int64_t dx = p.x - pressRoot.x, dy = p.y - pressRoot.y;
            if (w->hitTest(local, true) || dx * dx + dy * dy <= int64_t(limit) * limit) {
                WidgetEvent click = touchEvent(kEventClick, local, modifiers, slot);
                click.button = 1;
                QVWidget::invokeEvent(w, click);
            }
        }
    }
    // The primary finger's release goes through the pointer path, after the widget has had its
    // touch up and while the slot still exists.
    if (primary) root->handlePointerUp(p, 1, modifiers, true);
    removeSlot(t, slot, uint64_t(id));
    return true;
}

bool handleTouchCancel(QVWidget* root, int32_t id) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    PointerTracker& t = c->touchPoints;
    const uint16_t slot = t.findById(uint64_t(id));
    if (slot == PointerTracker::kNone) return false;
    // Releasing the capture also lets go of the primary slot's widget, which still hears the cancel.
    WidgetSafePtrT<QVWidget> widget(t.slot(slot)->widget);
    // A capture held in another widget tree is left alone.
    if (slot == t.primary() && c->captured && topOf(c->captured) == topOf(root))
        QVWidget::setCapturedWidget(nullptr, 1, false);
    if (widget) {
        WidgetEvent e(kEventTouchCancel);
        e.touch = 1;
        e.refId = slot;
        QVWidget::invokeEvent(widget.get(), e);
    }
    removeSlot(t, slot, uint64_t(id));
    return true;
}

// ---- touch-pad gestures ----

void handleFlingStop(QVWidget* root, WidgetPoint p) {
    WidgetContext* c = ctx();
    if (!c) return;
    TouchGesture& g = c->touchDragState().gesture;
    if (QVWidget* target = g.target.get()) {
        // Cleared before the stop, so code run by it finds no gesture target.
        g.target.set(nullptr);
        stopScroll(c, target);
    }
    // A fling can outlive its gesture: handlePanEnd and handlePinchEnd drop the target while it
    // runs. The captured and hovered widgets and the one under the point are therefore stopped as
    // well.
    stopScroll(c, c->captured);
    stopScroll(c, c->hovered);
    if (root) stopScroll(c, root->getWidgetAtPoint(p, nullptr));
    g.state = TouchGesture::kNone;
}

bool handlePanBegin(QVWidget* root, WidgetPoint p, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    // handlePanEnd accepts only kDragging, so a wheel pan leaves its state set and is reset here
    // by the next begin.
    if (g.state != TouchGesture::kNone) handleFlingStop(root, p);
    if (c->core) c->core->modifiers = modifiers;
    releaseCaptureKeepingCancel(c);
    QVWidget::setHoveredWidget(nullptr, false);
    c->pointerState.clearPressed();
    c->pointerState.wheelX = c->pointerState.wheelY = 0;
    c->pointerState.x = c->pointerState.y = 0;
    // With a modifier held, the pan acts as wheel turns from the start and looks for no container
    // to drag.
    g.state = modifiers ? TouchGesture::kWheelPan : TouchGesture::kDragging;
    g.start = p;
    if (modifiers) return true;
    QVWidget* w = root->getWidgetAtPoint(p, nullptr);
    if (w) QVWidget::setHoveredWidget(w, false);
    // Hovering can run handlers, so the drag begins only if w really became the hovered widget.
    // The hover is then taken away again before the container is asked for.
    if (w && c->hovered == w) {
        QVWidget::setHoveredWidget(nullptr, false);
        if (QVWidget* container = c->service().beginTouchPadDrag(w)) g.target.set(container);
    }
    if (!g.target) g.state = TouchGesture::kWheelPan;
    return true;
}

bool handlePanUpdate(QVWidget* root, int32_t dx, int32_t dy, int32_t modifiers, int32_t viewportWidth,
                     int32_t viewportHeight) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    if (g.state != TouchGesture::kDragging && g.state != TouchGesture::kWheelPan) return false;
    if (c->core) c->core->modifiers = modifiers;
    if (g.state == TouchGesture::kDragging && g.target && modifiers == 0) {
        // The touch pad has no measured finger travel, so the largest value is passed on both
        // axes.
        const bool scrolled = c->service().scrollByDrag(g.target.get(), dx, dy, {INT_MAX, INT_MAX}, 2);
        // If nothing scrolled or the target was deleted meanwhile, the same movement is tried as
        // wheel turns below.
        if (scrolled && g.target) return true;
    }
    // A viewport without a size (unset, minimised) gives no notches.
    const float notchesX = viewportWidth > 0 ? float(-double(dx) * 12.0 / viewportWidth) : 0.0f;
    // A pan across the whole viewport makes 12 notches, with the sign reversed: dy 50 in a height
    // of 600 gives -1.
    const float notchesY = viewportHeight > 0 ? float(-double(dy) * 12.0 / viewportHeight) : 0.0f;
    if (g.target) handleFlingStop(root, g.start);
    // Set after handleFlingStop, which resets the state to kNone. From here the rest of the pan
    // stays with the wheel, even if the modifiers are let go.
    g.state = TouchGesture::kWheelPan;
    if (notchesX == 0.0f && notchesY == 0.0f) return true;
    root->handleWheel(g.start, notchesX, notchesY, modifiers);
    return true;
}

bool handlePanEnd(QVWidget* root) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    if (g.state != TouchGesture::kDragging) return false;
    QVWidget::setCancelClick(false);
    if (QVWidget* target = g.target.get()) {
        // The drag ends: it flings only while the scroller is still dragging.
        c->service().flingKineticDrag(target);
        target->flags &= ~QVWidget::kKineticDrag;
        // The target is dropped without stopping its scroller, so the fling just started goes on;
        // without a target, handleFlingStop ends everything instead.
        g.target.set(nullptr);
        g.state = TouchGesture::kNone;
    } else {
        handleFlingStop(root, g.start);
    }
    return true;
}

bool handlePinchBegin(QVWidget* root, WidgetPoint p) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    releaseCaptureKeepingCancel(c);
    QVWidget::setHoveredWidget(nullptr, false);
    c->pointerState.clearPressed();
    if (QVWidget* previous = g.target.get()) {
        g.target.set(nullptr);
        stopScroll(c, previous);
    }
    QVWidget* w = root->getWidgetAtPoint(p, nullptr);
    while (w && !w->getZoomInfo().canZoom()) w = w->parent;
    // w is now the nearest widget at or above the point that can zoom, or null.
    if (w) QVWidget::setHoveredWidget(w, true);
    if (w && c->hovered == w) {
        const WidgetPoint local = QVWidget::convertBetween(root, p, w);
        if (c->service().beginKineticPinch(w, local)) {
            g.target.set(w);
            g.start = p;
            // Kept in the target's own coordinates; handlePinchZoom passes it with each step as
            // the point the pinch started from.
            g.startInTarget = local;
            g.state = TouchGesture::kPinching;
            return true;
        }
    }
    // The begin counts as handled even when nothing can zoom; with kNone set, later zoom and end
    // records return false.
    g.state = TouchGesture::kNone;
    return true;
}

bool handlePinchZoom(QVWidget* root, float scale, WidgetPoint point) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    if (g.state != TouchGesture::kPinching) return false;
    QVWidget::setCancelClick(true);
    QVWidget* target = g.target.get();
    // A touch pad reports one factor, so it serves as overall, x and y scale alike. A deleted
    // target or a refused zoom ends the gesture.
    if (!target ||
        !c->service().applyKineticPinch(target, scale, scale, scale,
                                        QVWidget::convertBetween(root, point, target), g.startInTarget))
        handleFlingStop(root, g.start);
    return true;
}

bool handlePinchEnd(QVWidget* root) {
    WidgetContext* c = ctx();
    if (!c || !root) return false;
    TouchGesture& g = c->touchDragState().gesture;
    if (g.state != TouchGesture::kPinching) return false;
    QVWidget::setCancelClick(false);
    // If a fling starts, only the gesture is forgotten and the motion continues; otherwise all
    // scrolling is stopped.
    if (g.target && c->service().flingKinetic(g.target.get(), 1.4)) {
        g.state = TouchGesture::kNone;
        g.target.set(nullptr);
    } else {
        handleFlingStop(root, g.start);
    }
    return true;
}

bool dispatchTouchRecord(QVWidget* root, const InputRecord& r) {
    const WidgetPoint p{r.x, r.y};
    switch (r.kind) {
    case Core::kTouchDown:
        return handleTouchDown(root, p, r.touchId, r.modifiers);
    case Core::kTouchMove:
        return handleTouchMove(root, p, r.touchId, r.modifiers);
    case Core::kTouchUp:
        return handleTouchUp(root, p, r.touchId, r.modifiers);
    case Core::kTouchCancel:
        return handleTouchCancel(root, r.touchId);
    case Core::kPanBegin:
        return handlePanBegin(root, p, r.modifiers);
    case Core::kPanUpdate: {
        // Without a viewport the size is 0, which handlePanUpdate turns into no wheel notches.
        const int32_t w = r.viewport ? r.viewport->width : 0;
        const int32_t h = r.viewport ? r.viewport->height : 0;
        return handlePanUpdate(root, r.panX, r.panY, r.modifiers, w, h);
    }
    case Core::kPanEnd:
        return handlePanEnd(root);
    case Core::kPinchBegin:
        return handlePinchBegin(root, p);
    case Core::kPinchZoom:
        return handlePinchZoom(root, r.scale,
                               {int32_t(std::lround(r.pointX)), int32_t(std::lround(r.pointY))});
    case Core::kPinchEnd:
        return handlePinchEnd(root);
    case Core::kFlingStop:
        handleFlingStop(root, p);
        return true;
    default:
        return false;
    }
}

// ---- long click ----

void LongClickTimer::start(QVWidget* widget, bool touch) {
    deleteAllMessages();
    // For a null or dying widget the message is still posted, but its arrival only clears the
    // timer.
    widget_.set(widget && !QVWidget::isDyingInTree(widget) ? widget : nullptr);
    touch_ = touch ? 1 : 0;
    WidgetContext* c = ctx();
    postMessageDelayed(messageId(), nullptr, c ? c->config.longClickDelay : 0.8);
}

void LongClickTimer::cancel() {
    deleteMessage(messageId());
    touch_ = 0;
    widget_.set(nullptr);
}

void LongClickTimer::onMessageReceived(Message& message) {
    if (message.id != messageId()) return;
    // The widget and flag go in by value because fireLongClick cancels the context's timer, which
    // clears both fields, before it sends the event.
    if (QVWidget* w = widget_.get()) fireLongClick(w, touch_ != 0);
    cancel();
}

void fireLongClick(QVWidget* widget, bool touch) {
    WidgetContext* c = ctx();
    if (!c || !widget) return;
    if (c->touchDrag) c->touchDrag->longClick.cancel();
    // The press must still be a plain one: the widget holds the capture, no scroll or gesture has
    // cancelled the click, and the pointer is still over it.
    if (c->captured != widget || QVWidget::getCancelClick() ||
        !widget->hitTest(c->localPointerPosition, touch))
        return;
    WidgetSafePtrT<QVWidget> alive(widget);
    WidgetEvent e(kEventLongClick);
    e.x = c->localPointerPosition.x;
    e.y = c->localPointerPosition.y;
    e.touch = touch;
    bool handled = QVWidget::invokeEvent(widget, e);
    // The context menu is the fallback for an unhandled long click, provided the widget survived
    // that event.
    if (!handled && alive) {
        WidgetEvent menu(kEventContextMenu);
        menu.x = e.x;
        menu.y = e.y;
        menu.touch = touch;
        handled = QVWidget::invokeEvent(widget, menu);
    }
    // The release that follows does not click.
    if (handled) QVWidget::setCancelClick(true);
}

// ---- the gesture decoder ----

void TouchGestureDecoder::setTarget(QVWidget* container) {
    // Setting the same container again keeps the fingers already down and the state.
    if (container == container_.get()) return;
    if (container_) {
        for (Point& point : points_) point = Point();
        active_ = 0;
    }
    container_.set(container);
    state_ = kIdle;
}

// A free record carries slot 0xFFFF, so asking for that value finds room for a new finger.
TouchGestureDecoder::Point* TouchGestureDecoder::recordFor(uint32_t slot) {
    for (Point& point : points_)
        if (point.slot == slot) return &point;
    return nullptr;
}

// Needs a live container_. Takes the midpoint in root coordinates, in whole numbers, so x 10 and
// 31 give 20, then converts it to the scroll target if there is one, else to the container.
WidgetPoint TouchGestureDecoder::centreOf(WidgetPoint a, WidgetPoint b) const {
    const WidgetPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    QVWidget* target = container_->getScrollTarget();
    return target ? target->convertFromRoot(mid) : container_->convertFromRoot(mid);
}

bool TouchGestureDecoder::onEvent(const WidgetEvent& e) {
    QVWidget* container = container_.get();
    WidgetContext* c = ctx();
    if (!container || !c) return false;
    PointerTracker& t = c->touchPoints;
    switch (e.type) {
    case kEventTouchDown: {
        // A finger may land on a child of the container. Moves are accepted only from the
        // container itself, because the capture below redirects the slot to it.
        if (!e.target || !(e.target == container || QVWidget::isAncestorOf(container, e.target)))
            return false;
        if (active_ >= kMaxPoints || e.refId >= PointerTracker::kSlots) return false;
        Point* point = recordFor(e.refId);
        if (!point) {
            point = recordFor(0xFFFF);
            if (!point) return false;
            point->slot = uint16_t(e.refId);
            ++active_;
        }
        if (PointerTracker::Slot* s = t.slot(point->slot)) point->root = s->root;
        t.setCapture(point->slot, container);
        // Only a count of exactly two starts the pinch: one finger stays free for other uses, and
        // a third joins without restarting it.
        if (active_ != 2 || !container_) return false;
        state_ = kPinching;
        WidgetPoint pair[2];
        int n = 0;
        for (const Point& p : points_)
            if (p.slot != 0xFFFF && n < 2) pair[n++] = p.root;
        const WidgetPoint centre = centreOf(pair[0], pair[1]);
        // A scroller that moves another container (one above) settles first.
        if (KineticScroller* other = QVWidget::findKineticScroller(container))
            if (QVWidget* owner = other->container(); owner && owner != container)
                c->service().stopKineticScroll(owner);
        c->service().beginKineticPinch(container, centre);
        if (onGestureStart) onGestureStart(centre);
        return true;
    }
    case kEventTouchUp:
    case kEventTouchCancel: {
        Point* point = recordFor(e.refId);
        if (!point || e.refId >= PointerTracker::kSlots) return false;
        *point = Point();
        --active_;
        // With two or more fingers left the pinch simply goes on.
        if (active_ > 1) return true;
        if (active_ == 0) {
            state_ = kIdle;
        } else if (state_ == kPinching) {
            // The remaining finger's moves still return true from here on, so they are not left
            // over for a drag scroll. Lifting it brings kIdle; a new second finger starts another
            // pinch.
            state_ = kOneFingerLeft;
            if (onGestureEnd) onGestureEnd();
            if (container_) c->service().flingKinetic(container_.get(), 1.4);
        }
        return false;
    }
    case kEventTouchMove: {
        if (e.target != container) return false;
        Point* point = recordFor(e.refId);
        if (!point || e.refId >= PointerTracker::kSlots) return false;
        if (state_ == kPinching) {
            pinchUpdate();
            return true;
        }
        // Outside a pinch the record follows the slot. During one it must keep the old position,
        // which pinchUpdate compares with the new one and then replaces.
        if (PointerTracker::Slot* s = t.slot(point->slot)) point->root = s->root;
        return state_ != kIdle;
    }
    default:
        return false;
    }
}

// Compares the first two used records, which hold the positions of the last step, with their
// slots, which handleTouchMove has already brought up to date. A move of either finger is enough
// for a step.
void TouchGestureDecoder::pinchUpdate() {
    WidgetContext* c = ctx();
    QVWidget* container = container_.get();
    if (!c || !container || active_ < 2) return;
    Point* pair[2] = {nullptr, nullptr};
    int n = 0;
    for (Point& p : points_)
        if (p.slot != 0xFFFF && n < 2) pair[n++] = &p;
    PointerTracker::Slot* si = c->touchPoints.slot(pair[0]->slot);
    PointerTracker::Slot* sj = c->touchPoints.slot(pair[1]->slot);
    if (!si || !sj) return;
    // Below this separation the fingers count as this far apart, so small
    // jitters of close fingers do not zoom.
    const DpiScale dpi = container->getDpi();
    const double e = double(dpi.to) * 100.0 / 96.0;
    // With a minimum of 100, a gap growing from 40 to 80 counts as 100 both times and does not
    // zoom, while 150 to 300 doubles. The minimum also keeps the divisors above zero when the
    // fingers are level on one axis.
    const double gx = std::max(double(std::abs(si->root.x - sj->root.x)), e);
    const double gy = std::max(double(std::abs(si->root.y - sj->root.y)), e);
    const double px = std::max(double(std::abs(pair[0]->root.x - pair[1]->root.x)), e);
    const double py = std::max(double(std::abs(pair[0]->root.y - pair[1]->root.y)), e);
    // Has to be computed before the records are overwritten below, or the centre would never
    // appear to move.
    const WidgetPoint previous = centreOf(pair[0]->root, pair[1]->root);
    pair[0]->root = si->root;
    pair[1]->root = sj->root;
    const WidgetPoint centre = centreOf(pair[0]->root, pair[1]->root);
    // The overall scale is the ratio of the diagonals. If x counts as 100 both times and y goes
    // from 100 to 200, it is about 1.58, with 1 for x and 2 for y.
    const double scale = std::sqrt(gx * gx + gy * gy) / std::sqrt(px * px + py * py);
    c->service().applyKineticPinch(container, scale, gx / px, gy / py, centre, previous);
    if (onZoom) onZoom(scale, centre, {centre.x - previous.x, centre.y - previous.y});
}

} // namespace qv
