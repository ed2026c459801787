#include "docking/dock_window.h"

#include <cmath>

#include "base/animation_manager.h"
#include "docking/dock_config.h"
#include "docking/dock_container.h"
#include "docking/dock_tabs.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"

namespace qv {

// A docking frame: its maximised setting follows its platform window.
QVDockWindow::QVDockWindow() {
    dockFrame = true;
}

QVDockWindow::~QVDockWindow() {
    hideDockPreview();
    hideSideButtonsOf();
    for (WidgetSafePtrT<QVWidget>* p :
         {&dropTarget, &pendingDropTarget, &sideButtonsOwner, &pendingSideButtonsOwner, &slotButtons,
          &hoveredSlotButton, &regionIndicator})
        p->set(nullptr);
}

bool QVDockWindow::canDock() const {
    if (!dockable) return false;
    const Viewport* viewport = getViewport();
    return !viewport || int32_t(viewport->flags) >= 0;
}

bool QVDockWindow::acceptsSide(uint32_t) {
    return !isMaximized() && dockTarget;
}

bool QVDockWindow::acceptsDrop(QVDockWindow* dragged) {
    if (!dragged || isMaximized() || !dragged->canDock() || !isDockTarget()) return false;
    if (!docked) return true;
    return isDockSubLayout(parent) || jx::typedObjectCast<QVTabContainerContentRoot>(parent);
}

void QVDockWindow::saveFloatingRect() {
    if (parent && parent == getRoot() && parent != this) floatingRect = getRect();
}

bool QVDockWindow::dockedInLayoutOrTabs() const {
    return isDockSubLayout(parent) || dockTabContainerOf(this);
}

void QVDockWindow::setDocked(bool on) {
    if ((docked != 0) == on) return;
    docked = on ? 1 : 0;
    if (on) {
        setSettings((settings & ~kResizable) | kDocked);
        setGravity(15);
    } else {
        setSettings((settings & ~kDocked) | kResizable);
        setGravity(kGravityLeft | kGravityTop);
    }
    invalidateLayout(3, true);
}

const PreferredSize& QVDockWindow::calculateLayoutConstraints(PreferredSize& out, AvailableSize available) {
    QVWindow::calculateLayoutConstraints(out, available);
    if (!dockedInLayoutOrTabs()) return out;
    const DpiScale dpi = getDpi();
    const int32_t preferred = dpi.scaleLength(dockConfig().dockSideDockPreferredSize);
    out.minWidth = out.minHeight = dpi.scaleLength(20);
    out.prefWidth = out.prefHeight = preferred;
    out.maxWidth = out.maxHeight = dpi.scaleLength(10000);
    return out;
}

bool QVDockWindow::animateShow() {
    if (isDockSubLayout(parent)) return false;
    return QVBaseWindow::animateShow();
}

bool QVDockWindow::animateHide() {
    if (dockTabContainerOf(this)) return false;
    if (QVDockSubLayout* layout = parentDockSubLayout(this)) {
        if (layout->hasLiveChild()) {
            animateOutToGone(this);
            return true;
        }
        if (layout->autoDelete != QVDockSubLayout::kNever && !isDyingInTree(layout) &&
            isDockSubLayout(layout->parent)) {
            layout->removeAndDelete();
            return true;
        }
    }
    return QVWindow::animateHide();
}

void QVDockWindow::setText(const jx::ImmutableString& text) {
    QVWindow::setText(text);
    if (QVDockTabContainer* tabs = dockTabContainerOf(this))
        if (QVButton* tab = tabs->getTabButtonOfPage(this)) tab->setText(text);
}

void QVDockWindow::animateDockedIn(bool animate) {
    QVDockSubLayout* layout = parentDockSubLayout(this);
    if (!animate || !layout) return;
    const bool aloneInSide = layout->autoDelete == QVDockSubLayout::kZero && layout->childCount() == 1;
    animateInIfAllowed(aloneInSide ? static_cast<QVWidget*>(layout) : this);
}

void QVDockWindow::dockIntoLayout(QVDockSubLayout* layout, bool after, QVWidget* reference) {
    if (!layout || !canDock()) return;
    const bool wasActive = getActive() == this;
    WidgetSafePtrT<QVDockWindow> self(this);
    saveFloatingRect();
    activateWindowOf(this, kActivateNoRestack, 0);
    if (!self) return;
    if (getViewport()) visitChildWindows(layout->getRoot());
    if (parent) parent->removeChild(this, 0);
    if (!self) return;
    revealDockLayoutChain(layout);
    layout->addChild(this, after ? 1 : 0, reference, 0);
    if (!self) return;
    InstantAnimationScope instant;
    if (wasActive) activateWindowOf(this, kActivateRestoreFocus, 0);
    if (self) animateDockedIn(true);
}

void QVDockWindow::dockIntoContainer(QVDockContainer* container) {
    if (container) dockIntoLayout(&container->contentLayout, false, nullptr);
}

void QVDockWindow::onRemovedFromParent(InvokeInfo info) {
    if (info != 0 || !dockedInLayoutOrTabs() || !(settings & kAcceptsActivation) || !isShownActive()) {
        QVBaseActivatingWidget::onRemovedFromParent(info);
        return;
    }
    QVWidget::onRemovedFromParent(info);
    if (deactivate(2)) passActivationOn();
}

void QVDockWindow::passActivationOn() {
    const uint32_t flags = (flags2 & kContainsFocused) && getFocusedWidget()
                               ? kActivateKeepPrevious | kActivateRestoreFocus
                               : kActivateKeepPrevious;
    auto visibleActivating = [](QVWidget* w) {
        return w && w->getVisibility() == kVisible && !(w->flags & kDying) &&
               jx::typedObjectCast<QVBaseActivatingWidget>(w);
    };
    QVWidget* next = nextSibling();
    while (next && next->getVisibility() != kVisible) next = next->nextSibling();
    QVWidget* previous = previousSibling();
    while (previous && previous->getVisibility() != kVisible) previous = previous->previousSibling();
    if (visibleActivating(next))
        activateWindowOf(next, flags, 0);
    else if (visibleActivating(previous))
        activateWindowOf(previous, flags, 0);
    else if (parent)
        activateWindowOf(parent, flags, 0);
}

// ---- undocking ----

void QVDockWindow::leaveUndockPlaceholder(bool instant) {
    QVDockSubLayout* layout = parentDockSubLayout(this);
    if (instant || !layout) return;
    layout->cancelChildAnimation(this);
    if (layout->autoDelete == QVDockSubLayout::kNever && !hasLiveSibling()) return;
    auto* holder = new QVUndockAnimationPlaceHolder;
    holder->setGravity(getGravity());
    holder->setLayoutParams(designLimitsOf(this));
    holder->setScale(scale, false);
    holder->setRect(getRect());
    layout->replaceChild(holder, this, 1);
    holder->removeAndDelete();
}

namespace {

// The grab point's fraction along the title's inner length; the middle
// when the title has no inner length (a window collapsed to its insets).
double grabFraction(int32_t pointer, int32_t inset, int32_t length, int32_t insetEnd) {
    const int32_t inner = length - inset - insetEnd;
    if (inner <= 0) return 0.5;
    return double(pointer - inset) / double(inner);
}

} // namespace

void QVDockWindow::undock(bool instant, WidgetPoint offset) {
    WidgetSafePtrT<QVDockWindow> self(this);
    jx::Rect r = getRectInRoot();
    const int16_t e[4] = {padding[0], padding[1], padding[2], padding[3]};
    const bool horizontal = getTitlePosition() == kTitleTop || getTitlePosition() == kTitleBottom;
    const bool wasActive = getActive() == this;
    const bool captured = getCapturedWidget() == &mover;
    WidgetPoint p{};
    double g = 0.5;
    if (captured) {
        p = convertFromRoot(getPointerPosition());
        g = horizontal ? grabFraction(p.x, e[0], r.width, e[2]) : grabFraction(p.y, e[1], r.height, e[3]);
    }
    QVWidget* root = getRoot();
    if (parent && parent != root) {
        leaveUndockPlaceholder(instant);
        if (!self) return;
        InstantAnimationScope scope;
        if (parent) parent->removeChild(this, 0);
        if (!self) return;
        root->insertChild(this, 1, nullptr, 0);
        updateZOrder();
    }
    if (!self) return;
    setDocked(false);
    const int16_t* e2 = padding;
    r.x += e[0] - e2[0];
    r.y += e[1] - e2[1];
    r.width -= (e[2] - e2[2]) + (e[0] - e2[0]);
    r.height -= (e[3] - e2[3]) + (e[1] - e2[1]);
    if (!captured || floatingRect.width <= 0 || floatingRect.height <= 0) {
        r.x += offset.x;
        r.y += offset.y;
        setRect(r);
    } else {
        const jx::Rect before = r;
        const int32_t fw = floatingRect.width, fh = floatingRect.height;
        if (horizontal) {
            r.x = offset.x + r.x + (e[0] - e2[0]) - int32_t(std::lround(g * (fw - e2[0] - e2[2]))) - e2[0] +
                  p.x;
            r.y = offset.y + r.y + (e[1] - e2[1]);
        } else {
            r.y = offset.y + r.y + (e[1] - e2[1]) - int32_t(std::lround(g * (fh - e2[1] - e2[3]))) - e2[1] +
                  p.y;
            r.x = offset.x + r.x + (e[0] - e2[0]);
        }
        r.width = fw;
        r.height = fh;
        WidgetPoint shift = horizontal ? WidgetPoint{r.x - before.x, 0} : WidgetPoint{0, r.y - before.y};
        WidgetPoint origin = getDragOrigin();
        setDragOrigin({origin.x - shift.x, origin.y - shift.y});
        WidgetPoint press = getPressPosition();
        setPressPosition({press.x - shift.x, press.y - shift.y});
        setRect(r);
    }
    if (!self) return;
    // Leaving the layout took the pointer from the title bar: it keeps it.
    if (captured && getCapturedWidget() != &mover) setCapturedWidget(&mover, 1, false);
    if (wasActive) activateWindowOf(this, kActivateRestoreFocus, 0);
    if (self) animateDockedIn(false);
}

// ---- docking beside another window ----

namespace {

bool sideIsVertical(uint32_t side) {
    return side == kDockTop || side == kDockBottom;
}

// The dragged window goes into the tab group as tabs; a dropped tab group
// gives all its dock window pages. Answers false when the dropped window
// was a tab group (the operation ends there).
bool mergeIntoTabs(QVDockWindow* window, QVDockTabContainer* tabs, QVDockTabContainer* droppedGroup,
                   QVDockSubLayout* chainLayout) {
    WidgetSafePtrT<QVDockTabContainer> held(tabs);
    WidgetSafePtrT<QVDockWindow> self(window);
    window->undock(true, {});
    if (self && window->parent) window->parent->removeChild(window, 0);
    if (!self || !held) return false;
    if (droppedGroup) {
        while (QVWidget* page = droppedGroup->getPage(0)) {
            auto* dock = jx::typedObjectCast<QVDockWindow>(page);
            if (!dock || !held) break;
            tabs->addTab(dock);
        }
        delete window;
        if (chainLayout) revealDockLayoutChain(chainLayout);
        return false;
    }
    if (auto* container = jx::typedObjectCast<QVDockContainerWindow>(window)) {
        auto* only = container->layout.childCount() == 1
                         ? jx::typedObjectCast<QVDockWindow>(container->layout.firstChild())
                         : nullptr;
        if (only) {
            container->layout.removeChild(only, 1);
            tabs->addTab(only);
            if (self) delete container;
            return false;
        }
    }
    tabs->addTab(window);
    return true;
}

} // namespace

bool QVDockWindow::dockBeside(QVDockWindow* target, uint32_t side) {
    if (!canDock() || !target || target == this || isAncestorOf(this, target) ||
        !target->acceptsDropAt(side, this))
        return false;
    WidgetSafePtrT<QVDockWindow> self(this);
    WidgetSafePtrT<QVDockWindow> heldTarget(target);
    const bool wasActive = getActive() == this;
    saveFloatingRect();
    activateWindowOf(this, kActivateNoRestack, 0);
    if (!self) return true;
    // A window still docked leaves its place first, so the layouts it
    // leaves tidy up before the target's layout is taken.
    if (parent && parent != getRoot()) undock(true, {});
    if (!self || !heldTarget) return true;
    if (getViewport()) visitChildWindows(target->getRoot());
    const bool after = side == kDockRight || side == kDockBottom;
    QVDockTabContainer* droppedGroup = nullptr;
    if (auto* container = jx::typedObjectCast<QVDockContainerWindow>(this)) {
        if (container->layout.childCount() == 1)
            droppedGroup = jx::typedObjectCast<QVDockTabContainer>(container->layout.firstChild());
        if (!droppedGroup && side == kDockMiddle) side = kDockRight;
    }
    QVDockSubLayout* p = parentDockSubLayout(target);
    QVDockTabContainer* tabs = dockTabContainerOf(target);
    WidgetSafePtrT<QVWidget> reference(target);
    bool merge = false;
    if (!p && !tabs) {
        QVDockContainerWindow* wrapper = wrapInContainerWindow(target);
        p = &wrapper->layout;
        if (!reference) reference.set(nullptr);
    } else if (tabs) {
        if (side == kDockMiddle || !isDockSubLayout(tabs->parent)) {
            merge = true;
        } else {
            p = static_cast<QVDockSubLayout*>(tabs->parent);
            reference.set(tabs);
        }
    }
    if (!merge && side == kDockMiddle && p) {
        if (p->childCount() > 0 && reference) {
            auto* group = new QVDockTabContainer;
            QVWidget* ref = reference.get();
            p->replaceChild(group, ref, 1);
            if (auto* refWindow = jx::typedObjectCast<QVDockWindow>(ref)) group->addTab(refWindow);
            tabs = group;
            merge = true;
        } else {
            revealDockLayoutChain(p);
            undock(true, {});
            if (!self) return true;
            if (parent) parent->removeChild(this, 0);
            if (!self) return true;
            p->addChild(this, 0, nullptr, 0);
        }
    } else if (!merge && p) {
        revealDockLayoutChain(p);
        const int32_t axis = sideIsVertical(side) ? 1 : 0;
        if (p->childCount() < 2 || p->getAxis() == axis) {
            p->setAxis(axis);
            if (parent) parent->removeChild(this, 0);
            if (!self) return true;
            p->addChild(this, after ? 1 : 0, reference.get(), 0);
        } else {
            QVDockSubLayout* split = createDockSubLayout(QVDockSubLayout::kOne);
            split->setAxis(axis);
            QVWidget* ref = reference.get();
            if (ref)
                p->replaceChild(split, ref, 1);
            else
                p->addChild(split, 0, nullptr, 0);
            undock(true, {});
            if (!self) return true;
            if (parent) parent->removeChild(this, 0);
            if (!self) return true;
            InstantAnimationScope instant;
            if (ref && reference) split->insertChild(ref, 0, nullptr, 0);
            split->addChild(this, after ? 1 : 0, reference.get(), 0);
        }
    }
    if (merge && tabs && !mergeIntoTabs(this, tabs, droppedGroup, p)) return true;
    if (!self || !parent) return true;
    if (wasActive) activateWindowOf(this, kActivateRestoreFocus, 0);
    if (!self) return true;
    if (WidgetContext* c = WidgetContext::current(); c && c->viewports)
        if (Viewport* viewport = getViewport()) c->viewports->bringToFront(viewport);
    animateDockedIn(true);
    return true;
}

// ---- the container window ----

QVDockContainerWindow::QVDockContainerWindow() {
    setText(jx::ImmutableString("Container"));
    layout.setRectInMargins(getContentRect());
    QVWindow::insertChild(&layout, 0, nullptr, 0);
}

QVDockContainerWindow::~QVDockContainerWindow() {
    layout.deleteAllChildren();
    if (layout.parent == this) removeChild(&layout, 1);
}

QVID QVDockContainerWindow::getCssTypeId(QVID& out) {
    out = QVID("QVWindow");
    return out;
}

jx::ImmutableString& QVDockContainerWindow::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVWindow");
    return out;
}

void QVDockContainerWindow::addChild(QVWidget* child, int32_t relation, QVWidget* reference,
                                     InvokeInfo info) {
    layout.addChild(child, relation, reference, info);
}

void QVDockContainerWindow::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVDockWindow::onContentRectChanged(oldContentRect);
    layout.setRectInMargins(getContentRect());
}

bool QVDockContainerWindow::acceptsSide(uint32_t side) {
    return side == kDockMiddle && layout.childCount() == 0 && isDockTarget();
}

// ---- the undock placeholder ----

QVUndockAnimationPlaceHolder::QVUndockAnimationPlaceHolder() {
    setId(QVID("UndockAnimationPlaceHolder"));
    addClass(QVID("dock-empty"));
}

bool QVUndockAnimationPlaceHolder::animateHide() {
    return hideInDockLayout(this);
}

// ---- free functions ----

bool isDockContainerWindow(const QVWidget* widget) {
    return widget && widget->isOfType<QVDockContainerWindow>();
}

QVDockTabContainer* dockTabContainerOf(const QVWidget* window) {
    auto* pages = window ? jx::typedObjectCast<QVTabContainerContentRoot>(window->parent) : nullptr;
    return pages ? jx::typedObjectCast<QVDockTabContainer>(pages->container()) : nullptr;
}

QVDockContainerWindow* wrapInContainerWindow(QVWidget* window) {
    if (!window) return nullptr;
    if (auto* container = jx::typedObjectCast<QVDockContainerWindow>(window)) return container;
    WidgetSafePtrT<QVWidget> held(window);
    WidgetContext* c = WidgetContext::current();
    if (auto* base = jx::typedObjectCast<QVBaseWindow>(window))
        if (Viewport* viewport = base->getViewport(); viewport && c && c->viewports)
            c->viewports->bringToFront(viewport);
    auto* container = new QVDockContainerWindow;
    {
        InstantAnimationScope instant;
        container->dissolveOnDock = 1;
        container->setRect(window->getRect());
        // Closed while the window moves in, so nothing of the move shows.
        container->setContentOpen(false, false);
        QVWidget* parent = window->parent;
        if (parent) parent->insertChild(container, 0, window, 0);
        if (auto* root = jx::typedObjectCast<QVViewportRoot>(window->getRoot());
            root && root->getActiveWindow() == window)
            root->setActiveWindow(container);
        if (held && held->parent) held->parent->removeChild(window, 1);
        if (held) container->layout.addChild(window, 0, nullptr, 0);
    }
    container->setContentOpen(true, true);
    return container;
}

} // namespace qv
