#include "docking/dock_tabs.h"

#include <algorithm>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "docking/dock_config.h"
#include "docking/dock_sub_layout.h"
#include "docking/dock_window.h"
#include "ui/core/widget_animation.h"

namespace qv {

namespace {

const ::QVID kDissolveMessage = QVID("dock-tabs-dissolve");

// The rectangle in root coordinates keeps its left and top edge at least
// margin inside the root's content rectangle.
jx::Rect keptInside(jx::Rect r, const jx::Rect& area, int32_t margin) {
    r.x = std::clamp(r.x, area.x, area.x + std::max(0, area.width - margin));
    r.y = std::clamp(r.y, area.y, area.y + std::max(0, area.height - margin));
    return r;
}

} // namespace

// ---- the tab group ----

QVDockTabContainer::QVDockTabContainer() {
    setAlign(kAlignBottom);
    tabBar.setMainAxisAlign(QVBoxLayout::kMainStart);
    tabBar.setDistribution(QVBoxLayout::kDistributePreferred);
    tabBar.setGravity(kGravityLeft | kGravityRight);
}

QVDockTabContainer::~QVDockTabContainer() {
    deleteAllMessages();
}

void QVDockTabContainer::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVTabContainer::calculatePreferredSize(out, available);
    const DpiScale dpi = getDpi();
    out.minWidth = out.minHeight = dpi.scaleLength(30);
    out.prefWidth = out.prefHeight = dpi.scaleLength(dockConfig().dockSideDockPreferredSize);
    out.maxWidth = out.maxHeight = dpi.scaleLength(10000);
}

void QVDockTabContainer::addTab(QVDockWindow* window) {
    if (!window) return;
    WidgetSafePtrT<QVDockWindow> held(window);
    window->saveFloatingRect();
    {
        InstantAnimationScope instant;
        if (window->parent) window->parent->removeChild(window, 1);
        if (held) addChild(window, 0, nullptr, 0);
    }
    if (!held) return;
    if (QVButton* tab = getTabButtonOfPage(window)) tab->setText(window->getText());
    window->setDocked(true);
    setCurrentTabWidget(window, false);
}

QVButton* QVDockTabContainer::createTabButton(QVWidget*) {
    auto* tab = new QVDockTabButton;
    tab->groupId = QVID("tab");
    tab->setClickOnOnly(true);
    tab->setTextDirection(getTextDirection());
    if (getMovableTabs())
        tab->extraFlags |= QVButton::kGroupDragDisabled;
    else
        tab->extraFlags &= uint8_t(~QVButton::kGroupDragDisabled);
    return tab;
}

void QVDockTabContainer::onPageRemoved(QVWidget*) {
    dissolveIfSingle();
}

bool QVDockTabContainer::onTabDetach(QVWidget* page, WidgetPoint pointerInRoot) {
    auto* window = jx::typedObjectCast<QVDockWindow>(page);
    QVWidget* root = getRoot();
    if (!window || !root || root == this || window->parent != &contentRoot) return false;
    WidgetSafePtrT<QVDockWindow> held(window);
    const jx::Rect& kept = window->floatingRect;
    const jx::Rect now = window->getRect();
    const bool hasKept = kept.width > 0 && kept.height > 0;
    jx::Rect r{pointerInRoot.x, pointerInRoot.y, hasKept ? kept.width : now.width,
               hasKept ? kept.height : now.height};
    r = keptInside(r, root->getContentRectInRoot(), dockLength(this, 20));
    // Moved out, so the group is not taken apart while its strip still
    // finishes the drag; it dissolves when the drag has ended.
    InstantAnimationScope instant;
    contentRoot.removeChild(window, 1);
    if (!held) return true;
    window->setRect(r);
    window->setDocked(false);
    root->insertChild(window, 0, nullptr, 0);
    return true;
}

void QVDockTabContainer::onTabDragEnd() {
    if (getTabCount() <= 1) postMessage(kDissolveMessage);
}

void QVDockTabContainer::dissolveLater() {
    deleteMessage(kDissolveMessage);
    postMessage(kDissolveMessage);
}

void QVDockTabContainer::onMessageReceived(Message& message) {
    if (message.id == kDissolveMessage) dissolveIfSingle();
}

void QVDockTabContainer::dissolveIfSingle() {
    if (getTabCount() > 1) return;
    WidgetSafePtrT<QVDockTabContainer> self(this);
    if (parent) {
        QVWidget* previous = nullptr;
        while (QVWidget* page = contentRoot.firstChild()) {
            contentRoot.removeChild(page, 1);
            if (!self) return;
            page->setVisibility(kVisible);
            if (!previous)
                parent->replaceChild(page, this, 1);
            else
                previous->parent->insertChild(page, 1, previous, 0);
            previous = page;
            if (!self) return;
        }
    }
    if (self && getTabCount() == 0) removeAndDelete();
}

QVDockTabContainer* getDockTabContainerOfButton(const QVWidget* button) {
    return jx::typedObjectCast<QVDockTabContainer>(getTabContainerOfTabButton(button));
}

QVDockTabContainer* getDockTabGroupOfButton(const QVWidget* button) {
    if (QVDockTabContainer* tabs = getDockTabContainerOfButton(button)) return tabs;
    return button ? jx::typedObjectCast<QVDockTabContainer>(button->parent) : nullptr;
}

// ---- the tab ----

QVDockTabButton::QVDockTabButton() {
    addClass(QVID("dock-tab"));
    closeButton.addClass(QVID("dock-tab-close"));
    getContentRoot()->insertChild(&closeButton, 0, nullptr, 0);
}

QVDockTabButton::~QVDockTabButton() {
    if (closeButton.parent) closeButton.parent->removeChild(&closeButton, 1);
}

int32_t QVDockTabButton::hitTest(WidgetPoint point, bool touch) {
    if (!QVButton::hitTest(point, touch)) return 0;
    const WidgetPoint p = convertBetween(this, point, &closeButton);
    const jx::Rect& r = closeButton.getRect();
    const bool onClose = closeButton.parent && p.x >= 0 && p.y >= 0 && p.x < r.width && p.y < r.height;
    return onClose ? kHitClose : kHitTab;
}

bool QVDockTabButton::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventClick:
        if (event.target != &closeButton) break;
        if (QVDockTabContainer* tabs = getDockTabContainerOfButton(this))
            if (auto* window = jx::typedObjectCast<QVDockWindow>(tabs->findPageForButton(this)))
                window->removeAndDelete();
        return true;
    case kEventMouseMove:
        if (getCapturedWidget() != this) break;
        if (draggedWindow) return dragCarried(event);
        // A group with movable tabs drags them along its strip itself.
        if (QVDockTabContainer* tabs = getDockTabGroupOfButton(this); tabs && tabs->getMovableTabs()) break;
        return tearOff(event);
    case kEventMouseUp:
        if (draggedWindow) return dropCarried();
        break;
    default:
        break;
    }
    return QVButton::onEvent(event);
}

bool QVDockTabButton::dragCarried(const WidgetEvent&) {
    // The pointer in this button's coordinates: the event's position is the
    // press target's, which the button left when it was torn off.
    const WidgetPoint at = convertFromRoot(getPointerPosition());
    const WidgetPoint origin = getDragOrigin();
    setRect({at.x - origin.x + rect.x, at.y - origin.y + rect.y, rect.width, rect.height});
    if (QVWidget* window = draggedWindow.get()) {
        const jx::Rect& w = window->getRect();
        window->setRect({rect.x + windowOffset.x, rect.y + windowOffset.y, w.width, w.height});
    }
    return true;
}

bool QVDockTabButton::tearOff(const WidgetEvent& event) {
    QVDockTabContainer* tabs = getDockTabContainerOfButton(this);
    if (!tabs) return true;
    const int32_t threshold = dockLength(this, dockConfig().undockThreshold[event.touch ? 1 : 0]);
    if (getPressTravelSquared() < threshold * threshold) return true;
    auto* window = jx::typedObjectCast<QVDockWindow>(tabs->findPageForButton(this));
    if (!window) return true;
    WidgetSafePtrT<QVDockTabButton> self(this);
    WidgetSafePtrT<QVDockWindow> held(window);
    const jx::Rect windowRect = window->getRectInRoot();
    const jx::Rect buttonRect = getRectInRoot();
    setValue(0);
    auto* placeholder = new QVDockTabButton;
    placeholder->setLayoutParams(designLimitsOf(this));
    tabs->moveTabButton(placeholder, this);
    placeholder->setVisibility(kInvisible);
    placeholder->flags |= kIgnoreInput;
    placeholder->removeAndDelete();
    if (!self || !held) return true;
    // The group may dissolve when the window leaves it.
    QVWidget* root = tabs->getRoot();
    if (window->parent) window->parent->removeChild(window, 0);
    if (!self || !held) return true;
    {
        InstantAnimationScope instant;
        root->insertChild(this, 0, nullptr, 0);
        window->setDocked(false);
        root->insertChild(window, 0, nullptr, 0);
        window->setRect(windowRect);
        setRect(buttonRect);
    }
    if (!self || !held) return true;
    windowOffset = {window->getRect().x - rect.x, window->getRect().y - rect.y};
    setCapturedWidget(this, 1, event.touch != 0);
    setDragOrigin(convertFromRoot(getPointerPosition()));
    draggedWindow.set(window);
    return true;
}

bool QVDockTabButton::dropCarried() {
    WidgetSafePtrT<QVDockTabButton> self(this);
    auto* window = jx::typedObjectCast<QVDockWindow>(draggedWindow.get());
    draggedWindow.set(nullptr);
    if (window) {
        QVWidget* root = getRoot();
        const jx::Rect r =
            keptInside(window->getRectInRoot(), root->getContentRectInRoot(), dockLength(this, 20));
        InstantAnimationScope instant;
        if (window->parent) window->parent->removeChild(window, 1);
        window->setRect(r);
        window->setDocked(false);
        root->insertChild(window, 0, nullptr, 0);
    }
    if (self) removeAndDelete();
    return true;
}

bool QVDockTabButton::animateHide() {
    if (!parent) return false;
    const UIConfig& config = dockConfig();
    if (auto* bar = jx::typedObjectCast<QVTabButtonLayout>(parent)) {
        bar->animateChildVisibility(this, 2, int32_t(config.windowAnimEasingUndock),
                                    config.windowAnimDurationUndock);
        return true;
    }
    if (AnimationManager* manager = animationManagerIfAny())
        manager->startAnimation(new WidgetAnimationOpacity(this, 1.0f, 0.001f, true),
                                int32_t(jx::Easing::SmoothStep), 0.3);
    return true;
}

} // namespace qv
