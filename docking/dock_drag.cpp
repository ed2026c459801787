#include <algorithm>

#include "base/animation_manager.h"
#include "base/wake_up.h"
#include "docking/dock_config.h"
#include "docking/dock_container.h"
#include "docking/dock_preview.h"
#include "docking/dock_tabs.h"
#include "docking/dock_window.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

bool pointerButtonDown() {
    WidgetContext* c = WidgetContext::current();
    return c && c->pointerState.pressed[1];
}

bool beyondThreshold(const QVWidget* widget, const InputKindPair& threshold, bool touch) {
    const int32_t t = dockLength(widget, threshold[touch ? 1 : 0]);
    return QVWidget::getPressTravelSquared() >= t * t;
}

bool overlapInRoot(QVWidget* a, QVWidget* b) {
    const jx::Rect ra = a->getRectInRoot(), rb = b->getRectInRoot();
    if (ra.width <= 0 || ra.height <= 0 || rb.width <= 0 || rb.height <= 0) return false;
    return ra.intersects(rb);
}

} // namespace

// ---- the title bar's events ----

bool QVDockWindow::isTitleBarPart(const QVWidget* widget) const {
    return widget && (widget == &mover || widget == &titleLayout || widget == &title);
}

bool QVDockWindow::titleBarCaptured() const {
    return isTitleBarPart(getCapturedWidget());
}

void QVDockWindow::resetDropState() {
    hideDockPreview();
    hideSideButtonsOf();
    titleDragActive = 0;
    for (WidgetSafePtrT<QVWidget>* p :
         {&dropTarget, &pendingDropTarget, &sideButtonsOwner, &pendingSideButtonsOwner})
        p->set(nullptr);
    hoverStartTime = 0;
}

QVDockContainerWindow* QVDockWindow::carrierOfGroup() const {
    QVDockTabContainer* tabs = dockTabContainerOf(this);
    QVWidget* layout = tabs ? tabs->parent : nullptr;
    auto* carrier = layout ? jx::typedObjectCast<QVDockContainerWindow>(layout->parent) : nullptr;
    if (!carrier || layout != &carrier->layout || carrier->layout.childCount() != 1) return nullptr;
    return carrier;
}

bool QVDockWindow::onEvent(WidgetEvent& event) {
    if (event.target == &closeButton) {
        if (event.type == kEventClick) close();
        return true;
    }
    if (isTitleBarPart(event.target)) {
        if (event.type == kEventMouseDown && event.button == 1 && event.count == 1) {
            if (pressTitle(event)) return true;
        } else if (event.type == kEventMouseUp) {
            WidgetSafePtrT<QVDockWindow> self(this);
            releaseTitle();
            if (!self) return true;
        } else if (event.type == kEventMouseMove && titleBarCaptured() && pointerButtonDown() &&
                   !isMaximized() && !isViewportHosted()) {
            if (moveTitle(event)) return true;
        }
    }
    return QVWindow::onEvent(event);
}

bool QVDockWindow::pressTitle(WidgetEvent& event) {
    if (QVDockContainerWindow* carrier = carrierOfGroup()) {
        // The group is all the container window holds: drag that window.
        QVMover* bar = &carrier->mover;
        const WidgetPoint origin = convertBetween(event.target, {event.x, event.y}, bar);
        setCapturedWidget(bar, 1, event.touch != 0);
        setDragOrigin(origin);
        setPressPosition(origin);
        WidgetEvent copy = event;
        copy.x = origin.x;
        copy.y = origin.y;
        invokeEvent(bar, copy);
        return true;
    }
    if (isMaximized()) return false;
    resetDropState();
    if (!isViewportHosted()) return true;
    titleDragActive = 1;
    return false;
}

bool QVDockWindow::moveTitle(WidgetEvent& event) {
    if (!dockedInLayoutOrTabs()) {
        // Floating: the title bar moves the window, the preview follows.
        dragMove();
        return true;
    }
    if (titleDragActive) return true;
    if (!beyondThreshold(this, dockConfig().undockThreshold, event.touch != 0)) return true;
    resetDropState();
    titleDragActive = 1;
    const WidgetPoint press = getPressPosition(), origin = getDragOrigin();
    const WidgetPoint offset{press.x - origin.x, press.y - origin.y};
    WidgetSafePtrT<QVDockWindow> self(this);
    if (isDockSubLayout(parent)) {
        undock(false, offset);
        if (self) dragMove();
        return true;
    }
    leaveGroupByTitle(offset, event.touch != 0);
    return true;
}

// The whole tab group leaves in a container window of its own.
bool QVDockWindow::leaveGroupByTitle(WidgetPoint offset, bool touch) {
    QVDockTabContainer* tabs = dockTabContainerOf(this);
    if (!tabs) return false;
    const jx::Rect from = tabs->getRectInRoot();
    WidgetSafePtrT<QVDockWindow> self(this);
    WidgetSafePtrT<QVDockContainerWindow> carrier(wrapInContainerWindow(tabs));
    if (!carrier) return false;
    carrier->titleDragActive = 1;
    if (self) titleDragActive = 0;
    setCapturedWidget(&carrier->mover, 1, touch);
    carrier->undock(false, offset);
    if (!carrier || carrier->isViewportHosted()) return true;
    carrier->setRect({from.x + offset.x, from.y + offset.y, from.width, from.height});
    // The pointer now holds the container window's title bar.
    const WidgetPoint grab = carrier->mover.convertFromRoot(getPointerPosition());
    setDragOrigin(grab);
    setPressPosition(grab);
    if (carrier) carrier->dragMove();
    return true;
}

void QVDockWindow::releaseTitle() {
    WidgetSafePtrT<QVDockWindow> self(this);
    if (titleDragActive) {
        titleDragActive = 0;
        if (canDock() && hoveredSlotButton) {
            QVWidget* bar = getCapturedWidget();
            dropOnHoveredButton();
            if (!self) return;
            if (isTitleBarPart(bar) && getCapturedWidget() == bar) releaseCaptureIfHeld(bar);
        }
    }
    resetDropState();
}

void QVDockWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    WidgetSafePtrT<QVDockWindow> self(this);
    dragMove();
    if (self) QVWindow::layoutChildren(context, force, underTransform);
}

void QVDockWindow::onMoved(WidgetPoint oldPosition) {
    QVWindow::onMoved(oldPosition);
    WidgetSafePtrT<QVDockWindow> self(this);
    onCapturedMove();
    if (self && titleDragActive && !isViewportHosted()) dragMove();
}

// ---- following the pointer ----

void QVDockWindow::dragMove() {
    if (!(isViewportHosted() || titleDragActive) || !titleBarCaptured() || !canDock() || !pointerButtonDown())
        return;
    WidgetContext* c = WidgetContext::current();
    QVWidget* root = getRoot();
    if (!c || !root) return;
    // The grab point travels with the window.
    const WidgetPoint pointer = isViewportHosted() ? WidgetPoint{c->pointerState.x, c->pointerState.y}
                                                   : getCapturedWidget()->convertToRoot(getDragOrigin());
    WidgetSafePtrT<QVDockWindow> self(this);
    updateDropTarget(pointer, root);
    if (!self) return;
    keepCrossCentred();
    if (auto* indicator = jx::typedObjectCast<QVDockRegionIndicator>(regionIndicator.get()))
        indicator->place();
    invalidateLayout(1, true);
}

void QVDockWindow::keepCrossCentred() {
    QVWidget* cross = slotButtons.get();
    QVWidget* t = dropTarget.get();
    if (!cross || !t) return;
    const jx::Rect tr = t->getRectInRoot();
    const jx::Rect cr = cross->getRect();
    const int32_t dx = (tr.x + tr.width / 2 - cr.width / 2) - cr.x;
    const int32_t dy = (tr.y + tr.height / 2 - cr.height / 2) - cr.y;
    if (dx == 0 && dy == 0) return;
    // A running rectangle animation moves along with it.
    if (auto* a = jx::typedObjectCast<WidgetAnimationRect>(
            WidgetAnimations::findAnimation(cross, WidgetAnimationRect::staticTypeId()))) {
        a->from.x += dx, a->from.y += dy;
        a->to.x += dx, a->to.y += dy;
    }
    cross->setRect({cr.x + dx, cr.y + dy, cr.width, cr.height});
}

void QVDockWindow::updateDropTarget(WidgetPoint pointer, QVWidget* root) {
    if (!canDock() || !parent || !titleBarCaptured() || !root) return;
    if (!pendingDropTarget) hoverStartTime = 0;
    if (!isViewportHosted()) {
        const jx::Rect& r = root->getRect();
        pointer.x = std::clamp(pointer.x, 0, std::max(0, r.width - 1));
        pointer.y = std::clamp(pointer.y, 0, std::max(0, r.height - 1));
    }
    QVWidget* h = root->getWidgetAtPoint(pointer, this);
    const double now = currentTime();
    if (auto* button = jx::typedObjectCast<QVDockSlotButton>(h)) {
        if (button == hoveredSlotButton.get()) return;
        showRegionIndicator(false);
        hoveredSlotButton.set(button);
        showRegionIndicator(true);
        hoverStartTime = now;
        pendingDropTarget.set(nullptr);
        return;
    }
    showRegionIndicator(false);
    hoveredSlotButton.set(nullptr);
    QVWidget* cross = slotButtons.get();
    if (cross && isAncestorOf(cross, h)) {
        pendingDropTarget.set(dropTarget.get());
        pendingSideButtonsOwner.set(sideButtonsOwner.get());
        return;
    }
    QVWidget* candidate = nullptr;
    QVDockContainer* owner = nullptr;
    uint32_t mask = 31;
    chooseDropCandidate(h, candidate, owner, mask);
    QVWidget* target = dropTarget.get();
    if (cross && candidate != pendingDropTarget.get()) {
        hoverStartTime = now;
        pendingDropTarget.set(candidate);
        pendingSideButtonsOwner.set(owner);
        // A window of another dock tree in front of the current target
        // takes over only after the delay.
        const bool waits = candidate && target &&
                           outermostDockLayout(candidate) != outermostDockLayout(target) &&
                           overlapInRoot(candidate, target) && compareTreeOrder(candidate, target);
        if (!waits) hoverStartTime = 0;
    }
    if (candidate == target) return;
    const double delay = dockConfig().windowDockDragSwitchDelayTime;
    if (now - hoverStartTime <= delay) {
        if (auto* buttons = jx::typedObjectCast<QVDockSlotButtonContainer>(cross)) {
            buttons->deleteAllMessages();
            buttons->postMessageDelayed(QVID("dockSwitch"), nullptr,
                                        std::max(0.0, delay - (now - hoverStartTime)));
        }
        return;
    }
    pendingDropTarget.set(candidate);
    pendingSideButtonsOwner.set(owner);
    WidgetSafePtrT<QVDockWindow> self(this);
    if (candidate != dropTarget.get()) {
        hideDockPreview();
        dropTarget.set(candidate);
        if (candidate) showSlotButtons(mask);
    }
    if (owner != sideButtonsOwner.get()) {
        hideSideButtonsOf();
        sideButtonsOwner.set(owner);
        if (owner) owner->showSideButtons();
    }
    hoverStartTime = now;
}

// The window or empty layout under the pointer a drop would go to, the
// container whose side buttons show, and the cross's buttons.
void QVDockWindow::chooseDropCandidate(QVWidget* h, QVWidget*& candidate, QVDockContainer*& owner,
                                       uint32_t& mask) {
    candidate = nullptr;
    owner = nullptr;
    mask = 31;
    if (!h || h->id == QVID("UndockAnimationPlaceHolder")) return;
    owner = nearestDockContainer(h);
    QVDockWindow* window = nullptr;
    for (QVWidget* w = h; w && !window; w = w->parent)
        if (auto* dock = jx::typedObjectCast<QVDockWindow>(w); dock && dock->isDockTarget()) window = dock;
    bool fallback = window == nullptr;
    if (window) {
        candidate = window->acceptsDrop(this) ? window : nullptr;
        if (!candidate || (owner && isAncestorOf(candidate, owner))) {
            fallback = true;
        } else if (auto* carrier = jx::typedObjectCast<QVDockContainerWindow>(candidate)) {
            if (carrier->layout.childCount() > 0)
                candidate = nullptr;
            else
                mask = kDockMiddle;
        }
    }
    if (!fallback) return;
    QVDockSubLayout* layout = nearestDockSubLayout(h);
    candidate = layout && layout->childCount() == 0 ? layout : nullptr;
    mask = candidate ? uint32_t(kDockMiddle) : 31u;
}

// ---- a platform window of its own ----

void QVDockWindow::onCapturedMove() {
    if (AnimationManager* manager = animationManagerIfAny(); manager && manager->isUpdating()) return;
    const bool holdsCapture = (flags2 & kContainsCaptured) && getCapturedWidget();
    WidgetContext* c = WidgetContext::current();
    if (!isMaximized() && !titleDragActive && holdsCapture &&
        beyondThreshold(this, dockConfig().dragThreshold, c && (c->inputFlags & 0x1)))
        titleDragActive = 1;
    ViewportManager* vm = c ? c->viewports : nullptr;
    if (!vm || !vm->isPlatformWindowed() || viewportId != kNoViewport || isViewportHosted() || !holdsCapture)
        return;
    QVWidget* root = getRoot();
    const jx::Rect inRoot = getRectInRoot();
    const jx::Rect rootRect{0, 0, root->getRect().width, root->getRect().height};
    const jx::Rect inside = inRoot.intersect(rootRect);
    if (inside == inRoot) return;
    Viewport* viewport = vm->getViewportOfWidget(this);
    if (const platform::MonitorRecord* monitor = viewport ? vm->getMonitorForWindow(viewport) : nullptr) {
        const WidgetPoint a =
            viewport->scalePoint({monitor->workX - viewport->x, monitor->workY - viewport->y});
        const WidgetPoint b = viewport->scalePoint({monitor->workX + monitor->workWidth - viewport->x,
                                                    monitor->workY + monitor->workHeight - viewport->y});
        const jx::Rect work{a.x - root->getRect().x, a.y - root->getRect().y, b.x - a.x, b.y - a.y};
        const jx::Rect onMonitor = inRoot.intersect(work);
        if (onMonitor.width <= inside.width + 3 && onMonitor.height <= inside.height + 3) return;
    }
    Viewport* owner = nullptr;
    if (QVBaseWindow* ownerWindow = getOwnerWindow()) owner = vm->getViewportOfWidget(ownerWindow);
    if (!owner) owner = vm->getActiveViewport();
    // Moving into the new root takes the pointer from the title bar: the
    // drag goes on with it.
    WidgetSafePtrT<QVWidget> grabbed(getCapturedWidget());
    const bool touch = c->inputFlags & 0x1;
    WidgetSafePtrT<QVDockWindow> self(this);
    vm->createViewportForWindow(this, 3, owner, nullptr);
    if (self && grabbed && isAncestorOf(this, grabbed.get()) && getCapturedWidget() != grabbed.get())
        setCapturedWidget(grabbed.get(), 1, touch);
}

void QVDockWindow::showSlotButtons(uint32_t mask) {
    hideDockPreview();
    QVWidget* t = dropTarget.get();
    if (!t || !t->parent) return;
    auto* cross = new QVDockSlotButtonContainer(this, t);
    cross->applyMask(mask);
    PreferredSize size;
    cross->calculateLayoutConstraints(size, AvailableSize{});
    const jx::Rect r = t->getRectInRoot();
    slotButtons.set(cross);
    t->getRoot()->insertChild(cross, 0, nullptr, 0);
    cross->setRect({r.x + r.width / 2 - size.prefWidth / 2, r.y + r.height / 2 - size.prefHeight / 2,
                    size.prefWidth, size.prefHeight});
}

void QVDockWindow::showRegionIndicator(bool on) {
    auto* hovered = jx::typedObjectCast<QVDockSlotButton>(hoveredSlotButton.get());
    if (hovered) hovered->setStateBits(kStateHovered, on);
    if (QVWidget* indicator = regionIndicator.get()) {
        regionIndicator.set(nullptr);
        indicator->removeAndDelete();
    }
    if (!on || !hovered || !hovered->target) return;
    regionIndicator.set(new QVDockRegionIndicator(hovered->getRoot(), int32_t(hovered->side),
                                                  hovered->target.get(), hovered->outer, this));
}

void QVDockWindow::hideDockPreview() {
    if (QVWidget* hovered = hoveredSlotButton.get()) hovered->setStateBits(kStateHovered, false);
    if (QVWidget* indicator = regionIndicator.get()) {
        regionIndicator.set(nullptr);
        indicator->removeAndDelete();
    }
    hoveredSlotButton.set(nullptr);
    if (auto* cross = jx::typedObjectCast<QVDockSlotButtonContainer>(slotButtons.get())) {
        slotButtons.set(nullptr);
        cross->deleteAllMessages();
        cross->flags |= kIgnoreInput;
        if (cross->parent) cross->parent->removeChild(cross, 0);
        delete cross;
    }
    slotButtons.set(nullptr);
}

void QVDockWindow::hideSideButtonsOf() {
    if (auto* owner = jx::typedObjectCast<QVDockContainer>(sideButtonsOwner.get())) owner->hideSideButtons();
    if (auto* owner = jx::typedObjectCast<QVDockContainer>(pendingSideButtonsOwner.get()))
        owner->hideSideButtons();
}

bool QVDockWindow::dropOnHoveredButton() {
    auto* button = jx::typedObjectCast<QVDockSlotButton>(hoveredSlotButton.get());
    if (!button || !canDock()) return false;
    QVWidget* t = button->target.get();
    const uint32_t side = button->side;
    WidgetSafePtrT<QVDockWindow> self(this);
    hideDockPreview();
    hideSideButtonsOf();
    if (auto* container = jx::typedObjectCast<QVDockContainer>(t)) {
        activateWindowOf(this, kActivateNoRestack, 0);
        if (self) container->dockAtSide(this, side);
        return true;
    }
    if (auto* window = jx::typedObjectCast<QVDockWindow>(t))
        dockBeside(window, side);
    else if (auto* layout = jx::typedObjectCast<QVDockSubLayout>(t))
        dockIntoLayout(layout, false, nullptr);
    else
        return false;
    if (self) activateWindowOf(this, kActivateRestoreFocus, 0);
    return true;
}

} // namespace qv
