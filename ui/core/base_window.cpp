/*
 * Keeps track of which window or other activating widget is active, where focus returns to inside
 * it, and how windows are stacked, owned, faded and closed. activateWindowOf is the centre: it
 * deactivates the previous widget, restacks, marks the new one and its parents, and then restores
 * focus. The context holds the single active widget and a list of activations with the newest
 * last, from which a successor is picked when the active one is removed. Windows add an ownership
 * chain, content that can be closed and reopened, and a guarded close request.
 */
#include "ui/core/base_window.h"

#include <cstdio>
#include <cstdlib>

#include "base/animation_manager.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/window_closer.h"

namespace qv {

namespace {

WidgetContext* ctx() {
    return WidgetContext::current();
}

QVBaseActivatingWidget* asActivating(QVWidget* w) {
    return jx::typedObjectCast<QVBaseActivatingWidget>(w);
}

// The downcast holds only for links embedded in an ActivationLink, so nothing else may be put in
// the activation list.
QVBaseActivatingWidget* entryWidget(jx::Link* link) {
    auto* entry = static_cast<QVBaseActivatingWidget::ActivationLink*>(link);
    return entry ? asActivating(entry->self.get()) : nullptr;
}

// Follows event parents, which may differ from tree parents. A widget counts as its own ancestor
// here, so callers that need a strict relation compare the two first.
bool isLogicalAncestor(const QVWidget* ancestor, const QVWidget* widget) {
    for (const QVWidget* w = widget; w; w = w->getEventParent())
        if (w == ancestor) return true;
    return false;
}

// The nearest activating logical ancestor above the widget (not the widget).
QVBaseActivatingWidget* logicalParentActivating(const QVWidget* widget) {
    return widget ? QVBaseActivatingWidget::getLogicalParentWindow(widget->getEventParent(), false) : nullptr;
}

} // namespace

// ---- activating widgets ----

namespace {

// The tree walks' filter bit 1: a nested focus scope (a window or popup
// that keeps navigation inside itself) is left out with its subtree.
bool leftOutOfWalks(const QVWidget* widget) {
    const auto* a = dynamic_cast<const QVBaseActivatingWidget*>(widget);
    return a && a->isFocusScope();
}

} // namespace

QVBaseActivatingWidget::QVBaseActivatingWidget() {
    // The walks ask activating widgets once there are any.
    if (!QVWidget::excludedFromWalks) QVWidget::excludedFromWalks = &leftOutOfWalks;
    setLayerCached(true);
    flags2 |= kNoDefaultFocus;
    setIsGroupRoot(true);
    activationLink.self.set(this);
}

// The link leaves the list first, so the list never holds a link inside a destroyed widget.
// deactivate may return early without touching the context, hence the separate check that clears
// the active pointer if it still names this widget.
QVBaseActivatingWidget::~QVBaseActivatingWidget() {
    if (activationLink.list) activationLink.list->remove(&activationLink);
    deactivate(2);
    WidgetContext* c = ctx();
    if (c && c->activeActivating.get() == this) c->activeActivating.set(nullptr);
    rememberedFocus.set(nullptr);
    activationLink.self.set(nullptr);
}

// Without a hook loading counts as failed, and onResourceLoaded is still told so.
bool QVBaseActivatingWidget::loadResourceText(std::string_view text) {
    const bool ok = loadHook ? loadHook(this, text) : false;
    onResourceLoaded(ok);
    return ok;
}

QVBaseActivatingWidget* QVBaseActivatingWidget::getActive() {
    WidgetContext* c = ctx();
    return c ? static_cast<QVBaseActivatingWidget*>(c->activeActivating.get()) : nullptr;
}

// Moves only the context's pointer. Active states, stacking, focus and the activation list stay as
// they are; activateWindowOf is the call that keeps them all in step.
void QVBaseActivatingWidget::setActive(QVBaseActivatingWidget* widget) {
    if (WidgetContext* c = ctx()) c->activeActivating.set(widget);
}

// The search begins with the widget itself and follows event parents, while getParentWindow
// follows tree parents. With onlyAccepting, widgets that currently refuse activation are passed
// over.
QVBaseActivatingWidget* QVBaseActivatingWidget::getLogicalParentWindow(const QVWidget* widget,
                                                                       bool onlyAccepting) {
    for (const QVWidget* w = widget; w; w = w->getEventParent())
        if (auto* a = asActivating(const_cast<QVWidget*>(w)))
            if (!onlyAccepting || a->acceptsActivation()) return a;
    return nullptr;
}

QVBaseActivatingWidget* QVBaseActivatingWidget::getParentWindow(const QVWidget* widget, bool onlyAccepting) {
    for (const QVWidget* w = widget; w; w = w->parent)
        if (auto* a = asActivating(const_cast<QVWidget*>(w)))
            if (!onlyAccepting || a->acceptsActivation()) return a;
    return nullptr;
}

void activateWindowOf(QVWidget* widget, uint32_t flags, int32_t reason) {
    WidgetContext* c = ctx();
    QVBaseActivatingWidget* w = asActivating(widget);
    if (!c || !widget) return;
    // A widget that cannot be activated hands over to its nearest accepting logical parent. The
    // request to restore focus is dropped on the way, so activating through an inner widget does
    // not move focus to the remembered place.
    if (!w || !w->acceptsActivation()) {
        w = QVBaseActivatingWidget::getLogicalParentWindow(widget, true);
        if (!w) return;
        flags &= ~uint32_t(kActivateRestoreFocus);
        reason = 0;
    }
    QVBaseActivatingWidget* active = QVBaseActivatingWidget::getActive();
    // Already active: the activation list and active states need no change, so only focus and, for
    // a root, the stacking are refreshed.
    if (w->isShownActive() && active == w) {
        if (flags & kActivateRestoreFocus) w->restoreFocus(reason, false);
        if (w->isActivationRoot())
            if (auto* bw = jx::typedObjectCast<QVBaseWindow>(w)) bw->updateZOrder();
        return;
    }
    // This has to come before the parents are marked below, because deactivating with 3 clears the
    // old widget's activating ancestors too, and the new widget may share some of them. Bit 1 also
    // keeps the old widget from activating its own parent in between.
    if (!(flags & kActivateKeepPrevious) && active && active != w) active->deactivate(3);
    if (w->isMaximized()) flags |= kActivateNoRestack;
    if (!(flags & kActivateNoRestack)) {
        if (w->isActivationRoot()) {
            if (auto* bw = jx::typedObjectCast<QVBaseWindow>(w)) bw->updateZOrder();
        } else {
            // A nested widget has no place of its own among the windows, so the accepting windows
            // around it are raised instead, except those with either bit of 0xA0 set.
            for (QVWidget* p = w->parent; p; p = p->parent) {
                auto* bw = jx::typedObjectCast<QVBaseWindow>(p);
                if (bw && bw->acceptsActivation() && !(bw->settings & 0xA0)) bw->updateZOrder();
            }
        }
    }
    for (QVWidget* p = w->parent; p; p = p->parent)
        if (auto* a = asActivating(p))
            if (a->acceptsActivation()) a->setActiveState(true);
    // Unlinking before appending keeps one entry per widget and makes the list's end the most
    // recent activation, the order activateFromList relies on.
    if (w->activationLink.list) w->activationLink.list->remove(&w->activationLink);
    c->activationList.addLast(&w->activationLink);
    w->setActiveState(true);
    c->activeActivating.set(w);
    // State and pointer are set by now because restoring focus can activate a nested widget, which
    // must find this one as the active widget. A widget that is not a root also has its parents
    // remember the path to the focus.
    if (flags & kActivateRestoreFocus) w->restoreFocus(reason, !w->isActivationRoot());
    w->onActivated();
}

// Bit 1 clears the active state up the logical chain and stops the parent from being activated in
// this one's place. Bit 2 lets a widget give up activity held by something nested inside it. The
// result is true only when the context's active pointer was changed here, which
// onRemovedFromParent uses to decide whether a successor is needed.
bool QVBaseActivatingWidget::deactivate(uint32_t flags) {
    WidgetContext* c = ctx();
    if (!c) return false;
    bool result = false;
    QVBaseActivatingWidget* active = getActive();
    if ((flags & 1) && active) {
        // The active widget lies above this one, so the request climbs one activating parent at a
        // time until it reaches it.
        if (active != this && isLogicalAncestor(active, this)) {
            if (QVBaseActivatingWidget* up = logicalParentActivating(this)) up->deactivate(1);
        } else if (active == this || isLogicalAncestor(this, active)) {
            for (QVWidget* w = this; w; w = w->getEventParent())
                if (auto* a = asActivating(w)) a->setActiveState(false);
        }
    }
    if (!isShownActive()) return false;
    active = getActive();
    // The nested active widget and everything activating between it and this one lose their state,
    // then this one takes over the pointer so that the common path below can clear it.
    if ((flags & 2) && active && active != this && isLogicalAncestor(this, active)) {
        active->setActiveState(false);
        for (QVWidget* w = active->getEventParent(); w && w != this; w = w->getEventParent())
            if (auto* a = asActivating(w)) a->setActiveState(false);
        c->activeActivating.set(this);
        result = true;
    }
    setActiveState(false);
    if (getActive() == this) {
        c->activeActivating.set(nullptr);
        result = true;
        // The pointer is already null here, so the parent's activation finds no previous widget to
        // deactivate.
        if (!(flags & 1) && !isActivationRoot())
            if (QVBaseActivatingWidget* up = logicalParentActivating(this)) activateWindowOf(up, 5, 0);
    }
    return result;
}

// With remember set, focus already inside this widget is recorded first and then set again through
// the normal path. Without it, focus already inside is enough and nothing changes.
bool QVBaseActivatingWidget::restoreFocus(int32_t reason, bool remember) {
    WidgetContext* c = ctx();
    if (!c) return false;
    if (c->focused && getParentWindow(c->focused, true) == this) {
        if (!remember) return true;
        rememberedFocus.set(c->focused);
    }
    if (QVWidget* r = rememberedFocus.get()) {
        bool ok;
        // The remembered entry may be a nested activating widget instead of a plain one.
        // Activating it with the restore flag carries the search down a level, to the focus that
        // widget remembers.
        auto* ra = asActivating(r);
        if (ra && ra != this && ra->acceptsActivation()) {
            activateWindowOf(ra, kActivateRestoreFocus, reason);
            ok = ra->isShownActive();
        } else {
            ok = QVWidget::setFocusedWidget(r, reason);
        }
        if (ok && remember && c->focused == r) rememberFocus(r);
        return ok;
    }
    return QVWidget::focusDefaultDescendant(this, reason);
}

// Each level remembers only the next step down. For a button in a panel inside a window, the panel
// remembers the button and the window remembers the panel, and restoreFocus follows that trail
// back. The walk ends at an activation root, at a widget without a parent, or after 256 levels.
void QVBaseActivatingWidget::rememberFocus(QVWidget* widget) {
    QVBaseActivatingWidget* a = this;
    QVWidget* remembered = widget;
    for (int guard = 0; a && guard < 256; ++guard) {
        a->rememberedFocus.set(remembered);
        if (!a->parent || a->isActivationRoot()) break;
        remembered = a;
        a = getParentWindow(a->parent, true);
    }
}

void QVBaseActivatingWidget::onAddedToParent(InvokeInfo info) {
    QVWidget::onAddedToParent(info);
    // Only a widget added as the last child, on top of its siblings, becomes active. Info must be
    // 0; updateZOrder uses 1 when it takes a window out and puts it back, so restacking is not
    // treated as a new window.
    if (info == 0 && acceptsActivation() && parent && parent->lastChild() == this)
        activateWindowOf(this, kActivateRestoreFocus, 0);
}

void QVBaseActivatingWidget::onRemovedFromParent(InvokeInfo info) {
    QVWidget::onRemovedFromParent(info);
    if (info == 0 && acceptsActivation() && isShownActive() && deactivate(2)) activateFromList();
}

// The successor of a removed active widget: the newest entry of the
// activation list that still accepts activation and lies outside this one;
// entries passed over on the way leave the list.
void QVBaseActivatingWidget::activateFromList() {
    WidgetContext* c = ctx();
    if (!c) return;
    jx::Link* link = c->activationList.last();
    while (link) {
        // Read before the entry can be unlinked, because the walk continues from it.
        jx::Link* previous = link->prev;
        QVBaseActivatingWidget* w = entryWidget(link);
        if (w && w != this && w->acceptsActivation() && !isAncestorOf(this, w)) {
            activateWindowOf(w, kActivateRestoreFocus, 0);
            return;
        }
        // This widget's own entry is passed over but stays linked.
        if (link != &activationLink) c->activationList.remove(link);
        link = previous;
    }
}

// Bit 0 is the selected state, and the state bits from 18 upwards move down to start at bit 8.
// With bit 18 and the selected bit set the result is 0x101; a null widget gives 0.
uint32_t getActiveBits(const QVWidget* widget) {
    if (!widget) return 0;
    const uint32_t state = widget->widgetState;
    return ((state & QVBaseActivatingWidget::kStateSelected) ? 1u : 0u) | ((state >> 18) << 8);
}

// ---- base windows ----

QVBaseWindow::~QVBaseWindow() {
    // A window owns the windows in its list and deletes them with itself. Each is detached before
    // its deletion, so its own destructor finds no owner and leaves this list alone.
    while (QVBaseWindow* w = firstOwned) {
        firstOwned = w->nextOwnedSibling;
        w->ownerWindow = nullptr;
        w->nextOwnedSibling = nullptr;
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
    unlinkFromOwner();
}

void QVBaseWindow::unlinkFromOwner() {
    if (!ownerWindow) return;
    // Walking the address of each link instead of the node lets the first entry be removed the
    // same way as a later one.
    for (QVBaseWindow** at = &ownerWindow->firstOwned; *at; at = &(*at)->nextOwnedSibling)
        if (*at == this) {
            *at = nextOwnedSibling;
            break;
        }
    ownerWindow = nullptr;
    nextOwnedSibling = nullptr;
}

void QVBaseWindow::setOwnerWindow(QVBaseWindow* owner) {
    if (owner == ownerWindow) return;
    // If A owns B, making B the owner of A would close a loop; the walk from B reaches A and the
    // call leaves the old owner in place. updateZOrder and other walks over ownership depend on
    // there being no loop.
    for (QVBaseWindow* w = owner; w; w = w->ownerWindow)
        if (w == this) return; // the window itself, or a cycle
    unlinkFromOwner();
    ownerWindow = owner;
    if (owner) {
        nextOwnedSibling = owner->firstOwned;
        owner->firstOwned = this;
    }
}

// Owned windows that are dying already, or whose parent is inside a dying tree, are skipped so
// that their removal is not started twice.
void QVBaseWindow::onDie() {
    forEachOwnedWindow(this, [](QVBaseWindow* w) {
        if (!(w->flags & kDying) && !isDyingInTree(w->parent)) w->removeAndDelete();
    });
    QVBaseActivatingWidget::onDie();
}

void QVBaseWindow::updateZOrder() {
    QVWidget* p = parent;
    if (!p) return;
    if (settings & kStayOnTop) {
        setZOrder(0);
        return;
    }
    // The walk goes from the front backwards over stay-on-top windows and stops at the first
    // ordinary one, leaving the lowest of them that is not gone. This window goes directly below
    // it: with A, B and a stay-on-top T in that order, raising A gives B, A, T.
    QVWidget* lowest = nullptr;
    for (QVWidget* s = p->lastChild(); s; s = s->previousSibling()) {
        auto* w = jx::typedObjectCast<QVBaseWindow>(s);
        if (!w || w == this) continue;
        if (!(w->settings & kStayOnTop)) break;
        if (w->getVisibility() != kGone) lowest = w;
    }
    if (lowest) {
        if (nextSibling() != lowest) {
            p->removeChild(this, 1);
            p->insertChild(this, 0, lowest, 1);
        }
    } else {
        setZOrder(0);
    }
    // Owned windows follow after their owner has moved, so they end up in front of it.
    forEachOwnedWindow(this, [p](QVBaseWindow* w) {
        if (w->parent == p && (w->settings & kOwnPlatformWindow) && !(w->settings & kStayOnTop))
            w->updateZOrder();
    });
}

void QVBaseWindow::setSettings(uint32_t value) {
    const uint32_t old = settings;
    if (value == old) return;
    // Stored before the hooks run, so that they see the new value; the old one is passed along for
    // comparison.
    settings = value;
    static const QVID docked("docked");
    const bool wantDocked = (value & kDocked) != 0;
    if (wantDocked != hasClass(docked)) {
        if (wantDocked)
            addClass(docked);
        else
            removeClass(docked);
    }
    onSettingsChanged(old);
    if ((old ^ value) & kStayOnTop) {
        // A window hosted by the root is raised through its viewport's option instead of by its
        // place among siblings. For others only turning the setting on restacks at once.
        if (value & kHostedByRoot) {
            WidgetContext* c = ctx();
            if (c && c->viewports) c->viewports->setViewportOption(getViewport(), (value & kStayOnTop) != 0);
        } else if ((value & kStayOnTop) && !(value & kDocked)) {
            updateZOrder();
        }
    }
    onContentRectChanged(getContentRect());
    invalidateLayout(3, true);
}

void QVBaseWindow::addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    // A child that still has the default rectangle fills the content area; one that was given a
    // rectangle keeps it.
    if (child && child->getRect() == jx::Rect{}) child->setRectInMargins(getContentRect());
    QVBaseActivatingWidget::addChild(child, relation, reference, info);
}

// False means no fade was started, so with deleteAfter nothing will be deleted either and the
// caller has to finish the change itself.
bool QVBaseWindow::fadeOpacity(float from, float to, bool deleteAfter) {
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0 || (settings & kHostedByRoot)) return false;
    m->startAnimation(new WidgetAnimationOpacity(this, from, to, deleteAfter), 3, 0.2);
    return true;
}

// ---- content open and closed ----

namespace {
// The content fades carry it, so ending them leaves other fades alone.
const QVID kContentFade("QVBaseWindow.content");

WidgetAnimationOpacity* contentFade(QVWidget* widget, float from, float to) {
    auto* animation = new WidgetAnimationOpacity(widget, from, to, false);
    animation->id = kContentFade;
    return animation;
}
} // namespace

// True also guarantees that an animation manager exists, which is why the code that starts content
// fades uses it without a null check.
bool QVBaseWindow::contentFadesAllowed() const {
    AnimationManager* m = animationManagerIfAny();
    return m && m->instantDepth() == 0 && !(settings & kHostedByRoot);
}

template <class F> void QVBaseWindow::forEachContentWidget(F&& visit) {
    QVWidget* content = getContentRoot();
    if (content && content != this) {
        visit(content);
        return;
    }
    for (QVWidget* c = firstChild(); c;) {
        // Taken before the visit, so the visitor may move or remove the child.
        QVWidget* next = c->nextSibling();
        if (!isChromeWidget(c)) visit(c);
        c = next;
    }
}

void QVBaseWindow::closeContentWidget(QVWidget* widget, bool fade) {
    // An opening fade under way ends first, so the opacity kept is the
    // widget's own.
    WidgetAnimations::abortAnimationsWithId(widget, kContentFade);
    // Only visible widgets are recorded, so one that was hidden for another reason stays hidden
    // when the content opens again.
    if (widget->getVisibility() != kVisible) return;
    closedContent_.push_back({WidgetSafePtrT<QVWidget>(widget), widget->opacity});
    if (!fade) {
        widget->setVisibility(kInvisible);
        return;
    }
    WidgetAnimationOpacity* animation = contentFade(widget, widget->opacity, 0.001f);
    WidgetSafePtrT<QVBaseWindow> self(this);
    // The callback checks the state again when the fade stops, because the window may be gone or
    // open once more by then; in both cases the widget must not be hidden.
    animation->setStopCallback([self](AnimationObject* a, bool) {
        auto* w = static_cast<WidgetAnimationOpacity*>(a)->target;
        if (w && self && !self->isContentOpen()) w->setVisibility(kInvisible);
    });
    animationManagerIfAny()->startAnimation(animation, 3, 0.2);
}

void QVBaseWindow::setContentOpen(bool open, bool immediate) {
    const bool fade = !immediate && contentFadesAllowed();
    if ((contentOpen_ != 0) == open) {
        if (!immediate) return;
        // Immediate: a fade of the same way ends now.
        if (open)
            forEachContentWidget(
                [](QVWidget* w) { WidgetAnimations::abortAnimationsWithId(w, kContentFade); });
        else
            for (ClosedContent& c : closedContent_)
                if (c.widget) {
                    WidgetAnimations::abortAnimationsWithId(c.widget.get(), kContentFade);
                    c.widget->setVisibility(kInvisible);
                }
        return;
    }
    // Changed before any fade is aborted, so the stop callback of a closing fade sees the content
    // as open and leaves the widget visible.
    contentOpen_ = open ? 1 : 0;
    if (!open) {
        forEachContentWidget([&](QVWidget* w) { closeContentWidget(w, fade); });
        return;
    }
    std::vector<ClosedContent> closed;
    // Emptying the member first means that a close triggered from inside the loop fills a fresh
    // list and does not disturb the one being walked.
    closed.swap(closedContent_);
    for (ClosedContent& c : closed) {
        QVWidget* w = c.widget.get();
        // Only what still belongs to this window comes back.
        if (!w || (w != this && !isAncestorOf(this, w))) continue;
        WidgetAnimations::abortAnimationsWithId(w, kContentFade);
        w->setVisibility(kVisible);
        if (fade)
            animationManagerIfAny()->startAnimation(contentFade(w, 0.001f, c.opacity), 3, 0.2);
        else
            w->setOpacity(c.opacity);
    }
}

void QVBaseWindow::onChildAdded(QVWidget* child, InvokeInfo info) {
    QVBaseActivatingWidget::onChildAdded(child, info);
    // A child added while the content is closed is hidden at once and recorded, so it appears with
    // the rest on opening. With a separate content root only that root is closed, so direct
    // children are left alone.
    if (contentOpen_ || !child || child->parent != this || isChromeWidget(child)) return;
    QVWidget* content = getContentRoot();
    if (content && content != this) return;
    closeContentWidget(child, false);
}

bool QVBaseWindow::animateShow() {
    return fadeOpacity(0.001f, 1.0f, false);
}

// Starts from the current opacity, so hiding during a show fade does not jump to full opacity
// first.
bool QVBaseWindow::animateHide() {
    return fadeOpacity(opacity, 0.001f, true);
}

void QVBaseWindow::requestClose(CloseRequest& request) {
    if (closeHandler) closeHandler(request);
}

bool menuTraceEnabled() {
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static const bool on = std::getenv("QV2_MENU_TRACE") != nullptr;
    return on;
}

void QVBaseWindow::close() {
    if (closingGuard || (flags & kDying)) return;
    if (menuTraceEnabled())
        std::fprintf(stderr, "[menu-trace] CLOSE window %p (%s), from:\n", static_cast<void*>(this),
                     getClassName());
    // Stops a second close from entering while the handler or the deletion is still running.
    closingGuard = 1;
    // The handler may delete the window, so members are touched afterwards only if this pointer
    // still holds.
    WidgetSafePtrT<QVWidget> self(this);
    CloseRequest request(this, 0);
    requestClose(request);
    if (self) {
        if (request.result != CloseRequest::kRefused) {
            deleteWindow();
        } else if (WidgetContext* c = ctx(); c && c->windowCloser) {
            c->windowCloser->cancel(this);
        }
    }
    // Lifted only for a window that lives on, for example after a refusal, so that it can be asked
    // to close again.
    if (self && !(self->flags & kDying)) closingGuard = 0;
}

// Null without a viewport id, a context or a viewport manager, and also when the id's viewport is
// no longer live.
Viewport* QVBaseWindow::getViewport() const {
    WidgetContext* c = ctx();
    if (viewportId == kNoViewport || !c || !c->viewports) return nullptr;
    Viewport* v = c->viewports->getViewportById(viewportId);
    return c->viewports->isLive(v) ? v : nullptr;
}

} // namespace qv
