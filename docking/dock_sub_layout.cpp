#include "docking/dock_sub_layout.h"

#include "base/animation_manager.h"
#include "base/easing.h"
#include "docking/dock_config.h"
#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "ui/core/layout_animation.h"
#include "ui/core/widget_animation.h"

namespace qv {

QVDockSubLayout::QVDockSubLayout() : QVBoxLayout(kAxisX) {
    setDistribution(kDistributeGravity);
    setCrossAxisSize(kCrossAvailable);
    setMainAxisAlign(kMainStart);
    setDragResize(kGapDragAdaptive);
    setGravity(15);
    flags |= kNoActivateOnPress; // 0x800: every dock layout carries it
}

QVID QVDockSubLayout::getCssTypeId(QVID& out) {
    out = QVID("QVDockSubLayout");
    return out;
}

jx::ImmutableString& QVDockSubLayout::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVDockSubLayout");
    return out;
}

void QVDockSubLayout::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVBoxLayout::calculateContentPreferredSize(out, available);
    const DpiScale dpi = getDpi();
    const int32_t preferred = dpi.scaleLength(dockConfig().dockSideDockPreferredSize);
    out.minWidth = out.minHeight = dpi.scaleLength(20);
    out.prefWidth = out.prefHeight = preferred;
    out.maxWidth = out.maxHeight = dpi.scaleLength(30000);
}

void QVDockSubLayout::addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) {
    if (!child) return;
    if (auto* window = jx::typedObjectCast<QVDockContainerWindow>(child); window && window->dissolveOnDock) {
        dissolveContainerWindow(window, relation, reference, info);
        return;
    }
    if (auto* window = jx::typedObjectCast<QVDockWindow>(child)) window->setDocked(true);
    QVBoxLayout::addChild(child, relation, reference, info);
}

void QVDockSubLayout::dissolveContainerWindow(QVWidget* dissolving, int32_t relation, QVWidget* reference,
                                              InvokeInfo info) {
    WidgetSafePtrT<QVDockContainerWindow> window(static_cast<QVDockContainerWindow*>(dissolving));
    WidgetSafePtrT<QVDockSubLayout> self(this);
    QVDockSubLayout& from = window->layout;
    if (from.childCount() > 1 && from.getAxis() != getAxis()) {
        QVDockSubLayout* split = nullptr;
        {
            InstantAnimationScope instant;
            split = createDockSubLayout(kOne);
            split->setAxis(from.getAxis());
            split->setGravity(15);
            QVBoxLayout::addChild(split, relation, reference, info);
            while (window && from.firstChild()) {
                QVWidget* moved = from.firstChild();
                from.removeChild(moved, 1);
                if (QVWidget::isDyingInTree(moved) || (moved->flags & kDying))
                    delete moved;
                else
                    split->addChild(moved, 0, nullptr, 0);
            }
        }
        if (self) animateInIfAllowed(split);
    } else {
        // Inserting after a reference (or at the front, after none) takes
        // them from the last one, so the order stays the same either way.
        const bool fromLast = relation != 0;
        while (window && self && from.firstChild()) {
            QVWidget* moved = fromLast ? from.lastChild() : from.firstChild();
            const bool dying = QVWidget::isDyingInTree(moved);
            from.removeChild(moved, 1);
            if (dying) {
                delete moved;
                continue;
            }
            addChild(moved, relation, reference, info);
            animateInIfAllowed(moved);
        }
    }
    if (window) window->close();
}

void QVDockSubLayout::onChildRemoved(QVWidget* child, InvokeInfo info) {
    QVBoxLayout::onChildRemoved(child, info);
    if (info == 0) collapseIfRedundant();
}

void QVDockSubLayout::collapseIfRedundant() {
    if (isDyingInTree(this) || autoDelete == kNever || childCount() > 1) return;
    if (!parent || isDyingInTree(parent)) return;
    if (jx::typedObjectCast<QVDockContainerWindow>(parent)) return; // an emptied container window stays
    if (!isDockSubLayout(parent)) return;
    if (childCount() == 1) {
        if (autoDelete == kOne) replaceBySingleChild();
        return;
    }
    WidgetSafePtrT<QVDockSubLayout> self(this);
    {
        InstantAnimationScope instant;
        parent->removeChild(this, 0);
        if (self) WidgetAnimations::finishAnimationsOf(this);
    }
    if (self) WidgetAnimations::deleteAfterAnimations(this);
}

void QVDockSubLayout::replaceBySingleChild() {
    auto* box = static_cast<QVBoxLayout*>(parent);
    QVWidget* child = firstChild();
    const WidgetAnimationLayout::State inParent =
        box->layoutAnimation ? box->layoutAnimation->getChildState(this) : WidgetAnimationLayout::State{};
    const WidgetAnimationLayout::State own =
        layoutAnimation ? layoutAnimation->getChildState(child) : WidgetAnimationLayout::State{};
    stopLayoutAnimation();
    WidgetSafePtrT<QVWidget> moved(child);
    WidgetSafePtrT<QVDockSubLayout> self(this);
    removeChild(child, 1);
    if (!moved || !self) return;
    box->replaceChild(child, this, 0);
    // Out of the tree now; deleted once no animation holds it (not here:
    // a removal of its own child brought us here).
    if (self) WidgetAnimations::deleteAfterAnimations(this);
    if (!moved || !own.hasTrack || moved->parent != box) return;
    const UIConfig& config = dockConfig();
    if (own.removing) {
        if (!(inParent.hasTrack && inParent.removing)) animateOutToGone(child);
    } else if (!inParent.hasTrack) {
        box->showChildAnimated(child, false, int32_t(config.windowAnimEasingDock),
                               config.windowAnimDurationDock);
    }
}

bool QVDockSubLayout::animateHide() {
    return hideInDockLayout(this);
}

bool hideInDockLayout(QVWidget* widget) {
    QVDockSubLayout* box = parentDockSubLayout(widget);
    if (!box) return false;
    if (box->hasLiveChild()) {
        animateOutToGone(widget);
    } else if (box->autoDelete != QVDockSubLayout::kNever && !QVWidget::isDyingInTree(box) &&
               isDockSubLayout(box->parent)) {
        box->removeAndDelete();
    }
    return true;
}

QVDockSubLayout* createDockSubLayout(int32_t autoDelete) {
    auto* layout = new QVDockSubLayout;
    layout->autoDelete = autoDelete;
    return layout;
}

bool isDockSubLayout(const QVWidget* widget) {
    return widget && widget->isOfType<QVDockSubLayout>();
}

QVDockSubLayout* parentDockSubLayout(const QVWidget* widget) {
    return widget && isDockSubLayout(widget->parent) ? static_cast<QVDockSubLayout*>(widget->parent)
                                                     : nullptr;
}

QVDockSubLayout* nearestDockSubLayout(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent)
        if (isDockSubLayout(w)) return static_cast<QVDockSubLayout*>(w);
    return nullptr;
}

QVDockContainer* nearestDockContainer(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent)
        if (auto* container = jx::typedObjectCast<QVDockContainer>(w)) return container;
    return nullptr;
}

QVDockSubLayout* outermostDockLayout(QVWidget* widget) {
    QVDockSubLayout* layout = nearestDockSubLayout(widget);
    while (layout && isDockSubLayout(layout->parent)) layout = static_cast<QVDockSubLayout*>(layout->parent);
    return layout;
}

bool isCollapsingIn(const QVBoxLayout* box, const QVWidget* child) {
    if (!box || !box->layoutAnimation) return false;
    const WidgetAnimationLayout::State state = box->layoutAnimation->getChildState(child);
    return state.hasTrack && state.removing;
}

void animateInIfAllowed(QVWidget* widget) {
    AnimationManager* manager = animationManagerIfAny();
    if (!widget || !manager || manager->instantDepth() > 0) return;
    auto* box = jx::typedObjectCast<QVBoxLayout>(widget->parent);
    if (!box) return;
    const UIConfig& config = dockConfig();
    box->showChildAnimated(widget, false, int32_t(config.windowAnimEasingDock),
                           config.windowAnimDurationDock);
}

void animateOutToGone(QVWidget* widget) {
    auto* box = widget ? jx::typedObjectCast<QVBoxLayout>(widget->parent) : nullptr;
    if (!box || isCollapsingIn(box, widget)) return;
    const UIConfig& config = dockConfig();
    box->animateChildVisibility(widget, WidgetAnimationLayout::kEndDelete,
                                int32_t(config.windowAnimEasingUndock), config.windowAnimDurationUndock);
}

namespace {

bool isFadingOutToDelete(QVWidget* widget) {
    auto* fade = static_cast<WidgetAnimationOpacity*>(
        WidgetAnimations::findAnimation(widget, WidgetAnimationOpacity::staticTypeId()));
    return fade && fade->deleteAfter;
}

void onDockFadeEnded(WidgetSafePtrT<QVWidget>& faded, AnimationObject* animation, bool aborted) {
    QVWidget* widget = faded.get();
    if (aborted || !widget) return;
    if (auto* container = jx::typedObjectCast<QVDockContainer>(widget->parent)) {
        auto* fade = jx::typedObjectCast<WidgetAnimationOpacity>(animation);
        if (fade && fade->target == &container->mainLayout && container->mainLayout.opacity <= 0.001f)
            container->resetLayouts();
        return;
    }
    if (widget->opacity <= 0.001f) widget->deleteAllChildren();
}

} // namespace

void fadeDockLayout(QVWidget* widget, bool visible) {
    if (!widget || QVWidget::isDyingInTree(widget) || isFadingOutToDelete(widget)) return;
    const float current = widget->opacity;
    WidgetAnimations::abortAnimationsOf(widget, WidgetAnimationOpacity::staticTypeId());
    if (visible && current >= 1.0f) return;
    if (!visible && current <= 0.001f) {
        widget->setOpacity(0.001f);
        return;
    }
    auto* fade = new WidgetAnimationOpacity(widget, current, visible ? 1.0f : 0.001f, false);
    fade->setStopCallback(
        [faded = WidgetSafePtrT<QVWidget>(widget)](AnimationObject* animation, bool aborted) mutable {
            onDockFadeEnded(faded, animation, aborted);
        });
    AnimationManager* manager = animationManagerIfAny();
    if (!manager) {
        // No clock to run it on: the fade ends at once.
        widget->setOpacity(fade->to);
        fade->notifyStop(false);
        delete fade;
        return;
    }
    manager->startAnimation(fade, int32_t(jx::Easing::SmoothStep), 0.2);
}

void revealDockLayoutChain(QVWidget* widget) {
    if (!widget) return;
    fadeDockLayout(widget, true);
    for (QVWidget* w = widget->parent; isDockSubLayout(w); w = w->parent) fadeDockLayout(w, true);
}

} // namespace qv
