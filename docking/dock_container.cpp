#include "docking/dock_container.h"

#include "base/animation_manager.h"
#include "base/easing.h"
#include "docking/dock_config.h"
#include "docking/dock_window.h"
#include "ui/core/widget_animation.h"

namespace qv {

namespace {

struct SideTraits {
    bool vertical;
    uint32_t gravity;
    bool front;
};

bool sideTraits(uint32_t side, SideTraits& out) {
    switch (side) {
    case kDockLeft:
        out = {false, 13, true};
        return true;
    case kDockRight:
        out = {false, 14, false};
        return true;
    case kDockTop:
        out = {true, 7, true};
        return true;
    case kDockBottom:
        out = {true, 11, false};
        return true;
    default:
        return false;
    }
}

QVDockSubLayout* makeSideLayout(const SideTraits& traits) {
    QVDockSubLayout* layout = createDockSubLayout(QVDockSubLayout::kZero);
    layout->setAxis(traits.vertical ? 1 : 0);
    layout->setGravity(traits.gravity);
    layout->setDistribution(QVBoxLayout::kDistributeAvailable);
    return layout;
}

} // namespace

// ---- the slot button ----

QVID QVDockSlotButton::getCssTypeId(QVID& out) {
    out = QVID("QVDockSlotButton");
    return out;
}

jx::ImmutableString& QVDockSlotButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVDockSlotButton");
    return out;
}

bool QVDockSlotButton::animateHide() {
    AnimationManager* manager = animationManagerIfAny();
    if (!manager) return false;
    manager->startAnimation(new WidgetAnimationOpacity(this, 1.0f, 0.001f, true),
                            int32_t(jx::Easing::SmoothStep), dockConfig().windowAnimDurationDockButtons);
    return true;
}

// ---- the container ----

QVDockContainer::QVDockContainer() {
    setGravity(15);
    mainLayout.setDistribution(QVBoxLayout::kDistributeAvailable);
    mainLayout.setCrossAxisSize(QVBoxLayout::kCrossAvailable);
    contentLayout.setLayoutParams({kUnsetLength, kUnsetLength, 10000, kUnsetLength, kUnsetLength, 10000});
    contentLayout.setRectInMargins(mainLayout.getContentRect());
    mainLayout.insertChild(&contentLayout, 0, nullptr, 0);
    mainLayout.setRectInMargins(getContentRect());
    insertChild(&mainLayout, 0, nullptr, 0);
}

QVDockContainer::~QVDockContainer() {
    for (auto& button : sideButtons) button.set(nullptr);
    if (contentLayout.parent) contentLayout.parent->removeChild(&contentLayout, 1);
    mainLayout.deleteAllChildren();
    if (mainLayout.parent == this) removeChild(&mainLayout, 1);
}

QVID QVDockContainer::getCssTypeId(QVID& out) {
    out = QVID("QVDockContainer");
    return out;
}

jx::ImmutableString& QVDockContainer::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVDockContainer");
    return out;
}

void QVDockContainer::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    mainLayout.setRectInMargins(getContentRect());
}

void QVDockContainer::resetLayouts() {
    if (contentLayout.parent) contentLayout.parent->removeChild(&contentLayout, 1);
    contentLayout.deleteAllChildren();
    mainLayout.deleteAllChildren();
    contentLayout.setRectInMargins(mainLayout.getContentRect());
    mainLayout.insertChild(&contentLayout, 0, nullptr, 0);
}

QVDockSubLayout* QVDockContainer::wrapInSplit(QVWidget* inner, bool vertical) {
    mainLayout.removeChild(inner, 1);
    QVDockSubLayout* split = createDockSubLayout(QVDockSubLayout::kOne);
    split->setAxis(vertical ? 1 : 0);
    split->setGravity(15);
    split->setDistribution(QVBoxLayout::kDistributeGravity);
    mainLayout.insertChild(split, 0, nullptr, 0);
    split->setRectInMargins(getContentRect());
    split->insertChild(inner, 0, nullptr, 0);
    return split;
}

// The layout the window goes into at this side: a new side layout at the
// edge of the outermost split, or the side layout already there.
QVDockSubLayout* QVDockContainer::edgeLayoutFor(uint32_t side, bool vertical, bool front) {
    SideTraits traits{};
    sideTraits(side, traits);
    QVWidget* first = mainLayout.firstChild();
    const int32_t axis = vertical ? 1 : 0;
    QVDockSubLayout* outerSplit = nullptr;
    if (first == &contentLayout || !isDockSubLayout(first)) {
        outerSplit = wrapInSplit(first, vertical);
    } else {
        auto* p = static_cast<QVDockSubLayout*>(first);
        if (p->childCount() == 1) p->setAxis(axis);
        if (p->getAxis() != axis) {
            outerSplit = wrapInSplit(p, vertical);
        } else {
            QVWidget* edge = front ? p->firstChild() : p->lastChild();
            if (p->childCount() != 1 && isDockSubLayout(edge) && edge->getGravity() == traits.gravity)
                return static_cast<QVDockSubLayout*>(edge);
            outerSplit = p;
        }
    }
    QVDockSubLayout* sideLayout = makeSideLayout(traits);
    outerSplit->insertChild(sideLayout, front ? 1 : 0, nullptr, 0);
    return sideLayout;
}

void QVDockContainer::dockAtSide(QVDockWindow* window, uint32_t side) {
    if (!window) return;
    WidgetSafePtrT<QVDockWindow> held(window);
    window->saveFloatingRect();
    const bool wasActive = QVBaseActivatingWidget::getActive() == window;
    if (window->parent) window->parent->removeChild(window, 0);
    if (!held) return;
    SideTraits traits{};
    if (!sideTraits(side, traits)) return;
    fadeDockLayout(&mainLayout, true);
    if (!held) return;
    QVDockSubLayout* edge = edgeLayoutFor(side, traits.vertical, traits.front);
    // A window docked later on the same side sits further out.
    edge->addChild(window, traits.front ? 1 : 0, nullptr, 0);
    if (!held) return;
    if (wasActive) activateWindowOf(window, kActivateRestoreFocus, 0);
    if (!held) return;
    window->animateDockedIn(true);
    fadeDockLayout(&mainLayout, true);
}

// ---- side buttons ----

void QVDockContainer::showSideButtons() {
    const jx::Rect area = getContentRectInRoot();
    // Slots: left 0, top 1, right 2, bottom 3; treated left, right, top, bottom.
    showSideButton(kDockLeft, 0, area);
    showSideButton(kDockRight, 2, area);
    showSideButton(kDockTop, 1, area);
    showSideButton(kDockBottom, 3, area);
}

void QVDockContainer::showSideButton(uint32_t side, int32_t slot, const jx::Rect& area) {
    if (sideButtons[slot]) return;
    const bool vertical = side == kDockTop || side == kDockBottom;
    const int32_t w = dockLength(this, vertical ? 48 : 26);
    const int32_t h = dockLength(this, vertical ? 26 : 48);
    jx::Rect r{0, 0, w, h};
    jx::Rect from;
    const char* id = nullptr;
    switch (side) {
    case kDockLeft:
        r.x = area.x;
        r.y = area.y + area.height / 2 - h / 2;
        from = {r.x + w, r.y, w, h};
        id = "dock_button_side_left";
        break;
    case kDockRight:
        r.x = area.x + area.width - w;
        r.y = area.y + area.height / 2 - h / 2;
        from = {r.x - w, r.y, w, h};
        id = "dock_button_side_right";
        break;
    case kDockTop:
        r.x = area.x + area.width / 2 - w / 2;
        r.y = area.y;
        from = {r.x, r.y + h, w, h};
        id = "dock_button_side_top";
        break;
    default:
        r.x = area.x + area.width / 2 - w / 2;
        r.y = area.y + area.height - h;
        from = {r.x, r.y - h, w, h};
        id = "dock_button_side_bottom";
        break;
    }
    auto* button = new QVDockSlotButton;
    getRoot()->insertChild(button, 0, nullptr, 0);
    button->setRectInMargins(r);
    button->target.set(this);
    button->side = side;
    button->outer = 1;
    button->addClass(QVID("side"));
    button->setId(QVID(id));
    sideButtons[slot].set(button);
    const UIConfig& config = dockConfig();
    AnimationManager* m = animationManagerIfAny();
    if (!m) return;
    AnimationManager& manager = *m;
    manager.startAnimation(new WidgetAnimationRect(button, from, r),
                           int32_t(config.windowAnimEasingDockButtons), config.windowAnimDurationDockButtons);
    manager.startAnimation(new WidgetAnimationOpacity(button, 0.001f, 1.0f, false),
                           int32_t(jx::Easing::SmoothStep), config.windowAnimDurationDockButtons);
}

void QVDockContainer::hideSideButtons() {
    for (auto& slot : sideButtons) {
        if (QVDockSlotButton* button = slot.get()) {
            slot.set(nullptr);
            button->removeAndDelete();
        }
    }
}

} // namespace qv
