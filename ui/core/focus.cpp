// Keyboard focus: the focus setter, focus-visible mode, the focus lock, the
// root's key and character operations, and focus navigation in tree order
// (Tab) and by direction (arrow keys, the gamepad's pad).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/core/base_window.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
// Null when no context is current, so callers in this file test the result before they use it.
WidgetContext* ctx() {
    return WidgetContext::current();
}

// Looks at the widget alone. Anything other than kVisible counts as hidden, and so does an opacity
// of zero or below, or one that is not a number, because the comparison is written as a negated
// "greater than".
bool hiddenSelf(const QVWidget* w) {
    return w->getVisibility() != QVWidget::kVisible || !(w->opacity > 0.0f);
}

bool hiddenInTree(const QVWidget* w) {
    for (; w; w = w->parent)
        if (hiddenSelf(w)) return true;
    return false;
}

bool isScope(const QVWidget* w) {
    auto* a = jx::typedObjectCast<const QVBaseActivatingWidget>(w);
    return a && a->isFocusScope();
}

// Picks the subtree that a navigation move stays in. The climb keeps the last activating widget
// seen and ends at the first focus scope, so the result is the nearest scope, else the outermost
// activating widget, else the top of the tree. `from` must not be null, since the last fallback
// reads its parent.
QVWidget* navigationRoot(QVWidget* from) {
    QVWidget* found = nullptr;
    for (QVWidget* w = from; w; w = w->parent)
        if (jx::typedObjectCast<QVBaseActivatingWidget>(w)) {
            found = w;
            if (!w->parent || isScope(w)) break;
        }
    if (found) return found;
    QVWidget* top = from;
    while (top->parent) top = top->parent;
    return top;
}

// The test includes `w` itself but leaves out `root`. A nested scope is therefore closed to its
// parent's Tab order as a whole, while the scope being navigated does not block its own children.
bool insideScopeBelow(const QVWidget* w, const QVWidget* root) {
    for (const QVWidget* a = w; a && a != root; a = a->parent)
        if (isScope(a)) return true;
    return false;
}

constexpr uint32_t kWalkFilter =
    QVWidget::kSkipExcludedWindows | QVWidget::kSkipHidden | QVWidget::kNoLeafEntry;
} // namespace

QVWidget* QVWidget::getFocusedWidget() {
    return ctx() ? ctx()->focused : nullptr;
}
bool QVWidget::getFocusVisible() {
    return ctx() && (ctx()->inputFlags & 0x2);
}

// Returns the mode before the call, so a caller can restore it. When the configuration forces
// focus-visible on, a request to turn it off has no effect. The state change and the repaint
// happen just on a real change.
bool QVWidget::setFocusVisible(bool on) {
    WidgetContext* c = ctx();
    if (!c) return false;
    const bool previous = c->inputFlags & 0x2;
    const bool effective = c->config.alwaysShowFocusVisible ? true : on;
    if (effective != previous) {
        c->inputFlags = effective ? (c->inputFlags | 0x2) : (c->inputFlags & ~0x2);
        if (c->focused) {
            c->focused->changeState(kStateFocusVisible, effective);
            c->focused->repaintForChain();
        }
    }
    return previous;
}

// Locks are counted and may nest: focus can move again once every lock has been matched by an
// unlock. An unlock without a lock is ignored, so the count does not go below zero.
void QVWidget::lockFocusChanges() {
    if (WidgetContext* c = ctx()) ++c->focusLockCount;
}
void QVWidget::unlockFocusChanges() {
    if (WidgetContext* c = ctx())
        if (c->focusLockCount > 0) --c->focusLockCount;
}
bool QVWidget::isFocusLocked() {
    return ctx() && ctx()->focusLockCount > 0;
}

void QVWidget::scrollIntoViewForFocus(QVWidget* widget) {
    if (WidgetContext* c = ctx()) c->service().scrollIntoView(widget);
}

// The one place that changes the focused widget. True means `w`, or the widget it redirects to,
// has the focus at the end or already had it; false means the request was refused. A null `w`
// clears the focus. With `silent`, the change is made but no callback, listener or signal hears of
// it.
bool QVWidget::setFocusedWidget(QVWidget* w, int32_t reason, bool silent) {
    WidgetContext* c = ctx();
    if (!c || c->focusLockCount > 0) return false;
    // A widget may pass the focus on to another, which may pass it on again. Four hops are the
    // limit, so two widgets that name each other cannot loop forever.
    for (int i = 0; i < 4 && w; ++i) {
        QVWidget* t = w->getFocusTarget(uint32_t(reason));
        if (!t || t == w) break;
        w = t;
    }
    if (w == c->focused) {
        updateFocusedChain(false);
        return true;
    }
    // Bit 4 marks a move made by navigation: 44, 148 and 84 all contain it. Such a move keeps the
    // stored direction, any other nonzero reason ends the directional run.
    if (reason != 0 && !(reason & 4)) c->focusNavigator.direction = 0;
    if (w) {
        // The checks apply to the widget reached after redirection. A refusal comes before
        // anything is remembered or activated, so the old focus stays as it was.
        if (!isEnabledInTree(w) || !(w->flags & kFocusable) || isDyingInTree(w) || hiddenInTree(w)) {
            updateFocusedChain(false);
            return false;
        }
        QVWidget* top = w;
        while (top->parent) top = top->parent;
        if (auto* root = jx::typedObjectCast<QVViewportRoot>(top)) root->lastFocusedWidget.set(w);
        // Activation: the nearest window that takes activation remembers the
        // widget (and, through docked windows, the enclosing ones); an
        // inactive one is activated, which brings the focus in.
        if (QVBaseActivatingWidget* window = QVBaseActivatingWidget::getParentWindow(w, true)) {
            window->rememberFocus(w);
            if (QVBaseActivatingWidget::getActive() != window) {
                activateWindowOf(window, kActivateRestoreFocus, reason);
                // Activation can set the focus itself by calling back into this function. If it
                // has already landed on `w`, the states and notifications are done, and going on
                // would send them twice.
                if (c->focused == w) {
                    if (reason & 4) scrollIntoViewForFocus(w);
                    return true;
                }
            }
        }
    } else if (reason == kFocusReasonWindow) {
        // The platform window came back: its active window takes activation again.
        if (QVBaseActivatingWidget* active = QVBaseActivatingWidget::getActive())
            activateWindowOf(active, kActivateKeepPrevious | kActivateNoRestack, reason);
    }
    // Read after activation, not at the top, because activation may have moved the focus in the
    // meantime.
    QVWidget* old = c->focused;
    if (old) {
        old->changeState(kStateFocused | kStateFocusVisible, false);
    }
    // The new focus is stored before anyone is told, so a handler that asks for the focused widget
    // gets the new one, even while the old one is hearing of its loss.
    c->focused = w;
    updateFocusedChain(true);
    if (w) {
        w->changeState((c->inputFlags & 0x2) ? kStateFocusVisible : kStateFocused, true);
        if (reason & 4) scrollIntoViewForFocus(w);
    }
    if (!silent) {
        // Each callback below may delete either widget, hence the safe pointers and the fresh test
        // before each further step.
        WidgetSafePtrT<QVWidget> oldAlive(old), newAlive(w);
        if (old) {
            // The focus leaves while a commit key is still down, and the release will go to
            // another widget. The pressed look is undone here, or it would stick; the hover look
            // stays if the pointer really is over the widget.
            if (old->flags & kPressedByKey) {
                old->changeState(kStatePressed, false);
                if (c->hovered != old) old->changeState(kStateHovered, false);
                old->flags &= ~kPressedByKey;
            }
            old->onFocusChanged(false, reason);
            if (oldAlive) old->notifyListenersFocusChanged(false, reason);
            if (oldAlive) c->focusSignal.emit(old, false, reason);
        }
        // A handler of the loss may have moved the focus elsewhere. In that case `w` is not told
        // that it gained a focus it no longer has.
        if (newAlive && c->focused == w) {
            w->onFocusChanged(true, reason);
            if (newAlive) w->notifyListenersFocusChanged(true, reason);
            if (newAlive) c->focusSignal.emit(w, true, reason);
        }
    }
    return true;
}

// Tries the descendants in tree order, leaving out `widget` itself, and stops at the first that
// accepts. A refused candidate leaves the focus alone, so trying several has no side effect.
bool QVWidget::focusDefaultDescendant(QVWidget* widget, int32_t reason) {
    if (!widget || isFocusLocked()) return false;
    for (QVWidget* w = nextInTree(widget, widget, kWalkFilter); w; w = nextInTree(w, widget, kWalkFilter))
        if ((w->flags & kFocusable) && setFocusedWidget(w, reason)) return true;
    return false;
}

bool QVWidget::focusSelfOrAncestor(QVWidget* widget, int32_t reason) {
    if (isFocusLocked()) return false;
    for (QVWidget* w = widget; w; w = w->parent)
        if (setFocusedWidget(w, reason)) return true;
    return false;
}

// ---- the root's key operations ----

bool QVWidget::handleKey(int32_t keyCode, bool repeat, int32_t modifiers, bool pressed, int32_t raw,
                         int32_t character, int32_t scanKey) {
    WidgetContext* c = ctx();
    if (!c) return false;
    // With nothing focused, the widget that the call was made on receives the key.
    QVWidget* target = c->focused ? c->focused : this;
    bool handled = false;
    const bool commitKey = keyCode == key::kEnter || keyCode == key::kSpace || keyCode == key::kGamepadCommit;
    // Enter, Space or the gamepad's commit button can act as a click: the press shows the widget
    // pressed and the release clicks it. A held capture, a modifier or an auto-repeat turns this
    // off, and the key is then sent as a plain key event.
    if (!c->captured && modifiers == 0 && !repeat && commitKey && (target->flags & kClickOnCommitKey) &&
        isEnabledInTree(target) && !isDyingInTree(target)) {
        bool hadPressedByKey = false;
        if (pressed) {
            setCancelClick(false);
            // Whether the pointer holds the widget is sampled at the first commit key since the
            // last release. With Enter held and Space pressed next, a second sample would find the
            // pressed state set by Enter and take it for the pointer's.
            if (c->inputFlags2 & WidgetContext::kCommitReleased) {
                const bool byPointer = target->widgetState & kStatePressed;
                c->inputFlags2 = uint8_t(
                    (c->inputFlags2 & ~(WidgetContext::kCommitReleased | WidgetContext::kPressedByPointer)) |
                    (byPointer ? WidgetContext::kPressedByPointer : 0));
            }
        } else {
            c->inputFlags2 |= WidgetContext::kCommitReleased;
            // Must be read before the flag is cleared below. It proves that the press began on
            // this same widget, so a release that arrives after a focus change does not click the
            // new one.
            hadPressedByKey = target->flags & kPressedByKey;
        }
        // While the pointer holds the widget, the key leaves its state and kPressedByKey alone, so
        // releasing the key does not end the pointer's press or add a click.
        if (!(c->inputFlags2 & WidgetContext::kPressedByPointer)) {
            target->changeState(kStatePressed | kStateHovered, pressed);
            target->flags = pressed ? (target->flags | kPressedByKey) : (target->flags & ~kPressedByKey);
        }
        if (!pressed && hadPressedByKey && !getCancelClick()) {
            // The click is placed at the centre of the widget: a size of 80 by 24 gives the point
            // 40, 12.
            WidgetEvent click(kEventClick);
            click.x = target->getRect().width / 2;
            click.y = target->getRect().height / 2;
            click.touch = 1;
            click.button = 0;
            invokeEvent(target, click);
            // The click handler may have moved the focus or deleted the target, so the target is
            // looked up again before the key event goes out.
            target = c->focused ? c->focused : this;
        }
        handled = true;
    }
    // Remembers who got the key down, before its handler can move the focus. The range test keeps
    // unknown key codes out of the array.
    if (pressed && !repeat && keyCode >= 0 && keyCode < key::kCount) c->keyWidgets[keyCode].set(target);
    WidgetEvent e(pressed ? kEventKeyDown : kEventKeyUp);
    e.key = keyCode;
    e.scanKey = scanKey;
    e.character = character;
    e.codePoint = raw;
    e.modifiers = modifiers;
    e.repeat = repeat;
    WidgetSafePtrT<QVWidget> targetAlive(target);
    handled |= invokeEvent(target, e);
    if (!pressed && !repeat && keyCode >= 0 && keyCode < key::kCount) {
        // The key-pressed event needs the down and the up on the same living widget. If the focus
        // moved in between, the new widget gets the key up alone.
        if (targetAlive && c->keyWidgets[keyCode].get() == target) {
            WidgetEvent kp(kEventKeyPressed);
            kp.key = keyCode;
            kp.scanKey = scanKey;
            kp.character = character;
            kp.codePoint = raw;
            kp.modifiers = modifiers;
            handled |= invokeEvent(target, kp);
        }
        c->keyWidgets[keyCode].set(nullptr);
    }
    // Navigation comes last, so a widget can keep Tab or the arrows for itself by handling the key
    // down. Repeats pass too, so a held key keeps moving. The key down handler may have changed
    // the focus, which is why the start is chosen afresh.
    if (pressed && !handled) {
        QVWidget* from = c->focused ? c->focused : (targetAlive ? target : this);
        if (FocusNavigator::navigateByKey(from, keyCode, modifiers)) {
            setFocusVisible(true);
            return true;
        }
    }
    return handled;
}

bool QVWidget::handleCharacter(int32_t codePoint, uint8_t flag, int32_t modifiers) {
    WidgetContext* c = ctx();
    QVWidget* target = (c && c->focused) ? c->focused : this;
    WidgetEvent e(kEventKeyChar);
    e.codePoint = codePoint;
    e.repeat = flag;
    e.modifiers = modifiers;
    return invokeEvent(target, e);
}

// Tab counts here whatever the modifiers; other keys count when the configuration maps them to a
// direction.
bool WidgetEvent::isFocusNavigationKey() const {
    return type == kEventKeyDown && (key == key::kTab || focusDirectionForKey(key, modifiers) != 0);
}

// Navigates from the event's target, which need not be the focused widget, and turns on
// focus-visible mode after a successful move.
bool WidgetEvent::tryFocusNavigation() const {
    if (type != kEventKeyDown) return false;
    if (!FocusNavigator::navigateByKey(target, key, modifiers)) return false;
    QVWidget::setFocusVisible(true);
    return true;
}

// ---- navigation ----

int32_t focusDirectionForKey(int32_t keyCode, int32_t modifiers) {
    // The result is 1 for left, 2 for up, 3 for right, 4 for down and 0 for no direction. A
    // modifier rules out a directional move.
    if (modifiers != 0) return 0;
    WidgetContext* c = ctx();
    const bool gamepadTab = c && c->config.gamepadChangesTabFocus;
    const bool arrows = c && c->config.arrowKeysChangeFocus;
    // When the pad is set to step through the Tab order, it gives no direction here, which leaves
    // its up and down to navigateByKey.
    if (!gamepadTab) switch (keyCode) {
        case key::kGamepadUp:
            return 2;
        case key::kGamepadDown:
            return 4;
        case key::kGamepadLeft:
            return 1;
        case key::kGamepadRight:
            return 3;
        default:
            break;
        }
    if (arrows) switch (keyCode) {
        case key::kUp:
            return 2;
        case key::kDown:
            return 4;
        case key::kLeft:
            return 1;
        case key::kRight:
            return 3;
        default:
            break;
        }
    return 0;
}

// Tries a directional move first, then the Tab order. The reason tells listeners which kind of key
// caused the move; the range tests rely on the four codes of each group being consecutive.
bool FocusNavigator::navigateByKey(QVWidget* from, int32_t keyCode, int32_t modifiers) {
    WidgetContext* c = ctx();
    if (!c || QVWidget::isFocusLocked()) return false;
    int32_t reason = 0;
    if (keyCode == key::kTab)
        reason = 44;
    else if (keyCode >= key::kUp && keyCode <= key::kRight)
        reason = 148;
    else if (keyCode >= key::kGamepadUp && keyCode <= key::kGamepadRight)
        reason = 84;
    const int32_t direction = focusDirectionForKey(keyCode, modifiers);
    if (direction && from) {
        QVWidget* root = navigationRoot(from);
        // Set before the search because the focus setter keeps it for these reasons. If nothing is
        // focused afterwards, it goes back to 0.
        c->focusNavigator.direction = direction;
        const jx::Rect reference = from->getRectInRoot();
        const bool moved = searchDirection(from->parent, from, direction, root, &reference, reason);
        if (c->focused)
            c->focusNavigator.lastRect = c->focused->getRectInRoot();
        else
            c->focusNavigator.direction = 0;
        if (moved) return true;
    }
    // Shift is the one modifier let through, as it reverses Tab.
    if ((modifiers & ~kModShift) != 0) return false;
    if (keyCode == key::kTab) return moveFocusSequential(from, !(modifiers & kModShift), 44);
    if (c->config.gamepadChangesTabFocus && (keyCode == key::kGamepadUp || keyCode == key::kGamepadDown))
        return moveFocusSequential(from, keyCode == key::kGamepadDown, 44);
    return false;
}

// Steps through the tree from `from` until a widget takes the focus, wrapping round at the end of
// the navigation root once.
bool moveFocusSequential(QVWidget* from, bool forward, int32_t reason) {
    WidgetContext* c = ctx();
    if (!c || QVWidget::isFocusLocked()) return false;
    // Needs its own reset: the focus setter does not clear the direction for reason 44, which has
    // bit 4 set.
    c->focusNavigator.direction = 0;
    if (!from) return false;
    QVWidget* root = navigationRoot(from);
    QVWidget* start = from;
    bool tryStartFirst = false;
    QVWidget* topSkipped = nullptr;
    // If `from` lies in a part that the walk skips, a step from there would be undefined by the
    // filter. The last hit on the way up is the highest skipped widget, and the walk starts at its
    // parent instead.
    for (QVWidget* w = from; w && w != root; w = w->parent)
        if (hiddenSelf(w) || (w->parent && (w->parent->flags2 & QVWidget::kNavigationLeaf))) topSkipped = w;
    if (topSkipped) {
        start = topSkipped->parent;
        if (!start || (start != root && !QVWidget::isAncestorOf(root, start))) return false;
        // Going backward, the parent comes before its children and would be passed over as the
        // start, so it is offered the focus first. Going forward, the step from the parent enters
        // its children anyway.
        tryStartFirst = !forward && !(start->flags2 & QVWidget::kSkipInNavigation);
    }
    // The call that sets the focus stands last, since it has effects and must not run for a widget
    // the first two tests exclude.
    auto accepts = [&](QVWidget* w) {
        return !(w->flags2 & QVWidget::kSkipInNavigation) && !insideScopeBelow(w, root) &&
               QVWidget::setFocusedWidget(w, reason);
    };
    if (tryStartFirst && accepts(start)) return true;
    // Finds where a backward walk begins after wrapping. The descent halts at a navigation leaf, a
    // nested scope or a hidden widget, so it does not start inside content that should be skipped.
    auto deepestLast = [&](QVWidget* r) {
        QVWidget* d = r;
        while (QVWidget* l = d->lastChild()) {
            d = l;
            if (!d->firstChild() || (d->flags2 & QVWidget::kNavigationLeaf) || isScope(d) || hiddenSelf(d))
                break;
        }
        return d;
    };
    QVWidget* first = nullptr;
    bool wrapped = false;
    QVWidget* w = start;
    for (int guard = 0; guard < 100000; ++guard) {
        QVWidget* next =
            forward ? QVWidget::nextInTree(w, root, kWalkFilter) : QVWidget::previousInTree(w, kWalkFilter);
        // previousInTree takes no root and can walk out of the subtree; that counts as reaching
        // the end.
        if (next && !forward && next != root && !QVWidget::isAncestorOf(root, next)) next = nullptr;
        if (!forward && w == root) next = nullptr;
        // With children A, B and C and the focus on C, a forward step finds nothing, wraps to the
        // root and, if the root refuses, reaches A. Reaching the end a second time means nothing
        // accepted.
        if (!next) {
            if (wrapped) return false;
            wrapped = true;
            next = forward ? root : deepestLast(root);
        }
        w = next;
        // Back at the start or at the first widget tried, the circle is complete.
        if (w == start || w == first) return false;
        if (!first) first = w;
        if (accepts(w)) return true;
    }
    return false;
}

// ---- directional search ----

namespace {
struct Candidate {
    QVWidget* widget;
    jx::Rect rect; // transformed: the move goes toward larger x
    int64_t score;
    int64_t v;
    bool fromSibling;
};

// Turns every direction into a move toward larger x, so scoring needs one case. The swap for
// vertical moves must precede the mirroring. Moving left, a reference at x 100 with width 50
// becomes -150, and a candidate at 20 with width 30 becomes -50, which is ahead.
jx::Rect orient(jx::Rect r, int32_t direction) {
    if (direction == 2 || direction == 4) r = {r.y, r.x, r.height, r.width};
    if (direction == 1 || direction == 2) r.x = -r.x - r.width;
    return r;
}

// Tells whether there is any scroll range on this axis, regardless of the current position.
bool canScrollAlong(QVWidget* w, int32_t direction) {
    const ScrollInfo s = w->getScrollInfo();
    return (direction == 1 || direction == 3) ? s.xMax > s.xMin : s.yMax > s.yMin;
}

// Whether the widget can still scroll toward the direction from where it stands.
bool canStillScrollToward(QVWidget* w, int32_t direction) {
    const ScrollInfo s = w->getScrollInfo();
    switch (direction) {
    case 1:
        return s.xMin < s.x;
    case 2:
        return s.yMin < s.y;
    case 3:
        return s.x < s.xMax;
    default:
        return s.y < s.yMax;
    }
}

// Accepts widgets that can take the focus and also containers worth looking into. An empty
// rectangle rules out a container together with its children.
bool candidateWidget(QVWidget* w) {
    if (hiddenSelf(w) || !QVWidget::isEnabledInTree(w) || QVWidget::isDyingInTree(w)) return false;
    const jx::Rect r = w->getRectInRoot();
    if (r.width <= 0 || r.height <= 0) return false;
    const bool focusable = (w->flags & QVWidget::kFocusable) && !(w->flags2 & QVWidget::kSkipInNavigation);
    return focusable || (w->firstChild() && !(w->flags2 & QVWidget::kNavigationLeaf));
}
} // namespace

// Scores a candidate C against the reference R, both oriented; lower is better. For R at 0, 0
// sized 100 by 20 and C at 120, 0 of the same size, v is 100 + 20 = 120 and a is 0, giving 14400.
// Moved down to y 30, C gets a = 100 + 10 = 110 and scores 26500, so widgets in line win.
int64_t FocusNavigator::measure(const jx::Rect& R, const jx::Rect& C, int64_t* primaryDistance,
                                double* primaryRatio, double* crossRatio) {
    const int64_t h = R.x, e = R.y, l = R.width, d = R.height;
    const int64_t f = C.x, c = C.y, g = C.width, b = C.height;
    const int64_t r = std::min(f + g, h + l) - std::max(h, f);
    const double t = double(std::max<int64_t>(r, 0)) / double(std::max<int64_t>(std::min(l, g), 1));
    const int64_t m = std::min(c + b, e + d) - std::max(e, c);
    const double w = double(std::max<int64_t>(m, 0)) / double(std::max<int64_t>(std::min(d, b), 1));
    int64_t v = f - h;
    const int64_t A = std::max<int64_t>({l, d, 10});
    // Without overlap the distance is the gap plus A; with overlap it is A scaled down by the
    // overlapping share, so at most A. A negative v, for a candidate that starts behind, passes
    // through unchanged.
    if (v > 0) v = r <= 0 ? A + (f - l - h) : int64_t(std::llround(double(A) - double(A) * t));
    const int64_t a =
        m <= 0 ? A + (e < c ? c - e - d : e - b - c) : int64_t(std::llround(double(A) - double(A) * w));
    if (primaryDistance) *primaryDistance = v;
    if (primaryRatio) *primaryRatio = t;
    if (crossRatio) *crossRatio = w;
    return a * a + v * v;
}

// With `from`, searches outward from that widget; with a null `from`, enters `container` from the
// edge the move comes from. `root` is the last level whose children are considered.
bool FocusNavigator::searchDirection(QVWidget* container, QVWidget* from, int32_t direction, QVWidget* root,
                                     const jx::Rect* reference, int32_t reason) {
    if (QVWidget::isFocusLocked() || direction == 0 || !container) return false;
    // Focusable children inside the starting widget come first. Passing it as its own root keeps
    // this inner search from climbing out.
    if (from && from->firstChild() && !(from->flags2 & QVWidget::kNavigationLeaf))
        if (searchDirection(from, nullptr, direction, from, reference, reason)) return true;
    jx::Rect R;
    if (from) {
        R = reference ? *reference : from->getRectInRoot();
    } else {
        jx::Rect own = container->getRectInRoot();
        QVWidget* st = container->getScrollTarget();
        jx::Rect T = st ? st->getRectInRoot() : own;
        const ScrollInfo s = container->getScrollInfo();
        // Covers the whole scrolled content, including what is out of view. A vertical scroll of
        // 200 with a maximum of 500 in a box 300 high at y 0 gives y -200 and height 800.
        jx::Rect content = T;
        if (direction == 1 || direction == 3)
            content = {int32_t(T.x - s.x), T.y, int32_t(s.xMax + T.width), T.height};
        else
            content = {T.x, int32_t(T.y - s.y), T.width, int32_t(s.yMax + T.height)};
        jx::Rect merged = own;
        if (content.width > 0 && content.height > 0) {
            if (own.width <= 0 || own.height <= 0)
                merged = content;
            else {
                const int32_t x0 = std::min(own.x, content.x), y0 = std::min(own.y, content.y);
                const int32_t x1 = std::max(own.x + own.width, content.x + content.width);
                const int32_t y1 = std::max(own.y + own.height, content.y + content.height);
                merged = {x0, y0, x1 - x0, y1 - y0};
            }
        }
        // The reference is a strip one unit thick just outside the entry edge, so the children lie
        // ahead of it. A move right into a box at x 10 starts at x 9.
        switch (direction) {
        case 1:
            R = {merged.x + merged.width, merged.y, 1, merged.height};
            break;
        case 2:
            R = {merged.x, merged.y + merged.height, merged.width, 1};
            break;
        case 3:
            R = {merged.x - 1, merged.y, 1, merged.height};
            break;
        default:
            R = {merged.x, merged.y - 1, merged.width, 1};
            break;
        }
        // Keeps the row or column of the widget the move began at, so entering a container prefers
        // the child in line with it.
        if (reference) {
            if (direction == 1 || direction == 3)
                R.y = reference->y, R.height = reference->height;
            else
                R.x = reference->x, R.width = reference->width;
        }
    }
    const jx::Rect oR = orient(R, direction);
    const bool towardLarger = direction == 3 || direction == 4;
    std::vector<Candidate> list;
    list.reserve(128);
    auto consider = [&](QVWidget* w) {
        if (!candidateWidget(w)) return;
        const jx::Rect C = orient(w->getRectInRoot(), direction);
        // Drops what ends before the reference begins.
        if (C.x + C.width < oR.x) return;
        int64_t v = 0;
        double t = 0, cw = 0;
        const int64_t score = measure(oR, C, &v, &t, &cw);
        if (from) {
            const bool focusable =
                (w->flags & QVWidget::kFocusable) && !(w->flags2 & QVWidget::kSkipInNavigation);
            // These stricter tests spare plain containers: one may start behind the reference and
            // still hold a child that is ahead, and its children are tested themselves when it is
            // opened.
            if (focusable || canScrollAlong(w, direction)) {
                if (v < 0) return;
                // Overlap along the move but none across it means the widget lies beside the
                // reference, not ahead of it.
                if (t > 0 && cw == 0) return;
                if (C.x == oR.x) {
                    if (cw == 0) return;
                    // Two widgets with the same edge and size are ordered by their place in the
                    // tree: forward moves take the later one and backward moves the earlier, so a
                    // stack of them can be walked both ways.
                    if (C.width == oR.width) {
                        // compareTreeOrder (a, b): a comes after b.
                        const bool before = QVWidget::compareTreeOrder(from, w);
                        if (towardLarger ? before : !before) return;
                    } else if (towardLarger ? C.width < oR.width : C.width > oR.width) {
                        return;
                    }
                }
            }
        }
        list.push_back({w, C, score, v, false});
    };
    auto better = [&](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.v != b.v) return a.v < b.v;
        if (a.rect.width != b.rect.width)
            return towardLarger ? a.rect.width < b.rect.width : a.rect.width > b.rect.width;
        // Earlier first toward larger x or y, later first the other way.
        const bool aAfterB = QVWidget::compareTreeOrder(a.widget, b.widget);
        return towardLarger ? !aAfterB : aAfterB;
    };
    QVWidget* level = container;
    QVWidget* leftChild = from;
    for (;;) {
        // One list: the children of the container, then the siblings of each
        // ancestor up to the nearest one that can still scroll toward the
        // direction (whose children are the last taken), or the root.
        list.clear();
        for (;;) {
            for (QVWidget* ch = level->firstChild(); ch; ch = ch->nextSibling())
                if (ch != leftChild) consider(ch);
            if (level == root || !level->parent || canStillScrollToward(level, direction)) break;
            leftChild = level;
            level = level->parent;
        }
        // The best candidate is copied out before the erase, since the list changes and may grow
        // while it is being handled. A focusable one that refuses the focus is still opened for
        // its children.
        while (!list.empty()) {
            auto best = std::min_element(list.begin(), list.end(), better);
            Candidate cand = *best;
            list.erase(best);
            QVWidget* w = cand.widget;
            const bool focusable =
                (w->flags & QVWidget::kFocusable) && !(w->flags2 & QVWidget::kSkipInNavigation);
            if (focusable && QVWidget::setFocusedWidget(w, reason)) return true;
            if (!w->firstChild() || (w->flags2 & QVWidget::kNavigationLeaf)) continue;
            // Children of a plain container join the same list and compete with everything else in
            // it. A container that scrolls on this axis is searched on its own, so its content is
            // tried as a group before the next candidate.
            if (!canScrollAlong(w, direction)) {
                for (QVWidget* ch = w->firstChild(); ch; ch = ch->nextSibling()) consider(ch);
            } else if (searchDirection(w, nullptr, direction, w, reference ? reference : &R, reason)) {
                return true;
            }
        }
        // Exhausted: go on from the parent of the container reached.
        if (level == root || !level->parent) break;
        // The branch just finished becomes the child to leave out, so its widgets are not gathered
        // again one level up.
        leftChild = level;
        level = level->parent;
    }
    return false;
}

} // namespace qv
