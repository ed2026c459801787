// Building the dock widgets from a merged window set and animating the
// change.
#include <cmath>

#include "base/easing.h"
#include "docking/dock_container.h"
#include "docking/dock_rebuild.h"
#include "docking/dock_sub_layout.h"
#include "docking/dock_tabs.h"
#include "docking/dock_window.h"
#include "docking/window_manager.h"
#include "docking/window_ui_state.h"
#include "ui/core/layout_animation.h"
#include "ui/core/widget_animation.h"

namespace qv {

namespace {
using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;
constexpr uint8_t kNew = WindowSetNode::kApplyNew;
constexpr uint8_t kRemoved = WindowSetNode::kApplyRemoved;
constexpr double kFadeDuration = 0.2;

bool isRemoved(const WindowSetNode& n) {
    return n.applyFlags & kRemoved;
}
bool purelyNew(const WindowSetNode& n) {
    return (n.applyFlags & kNew) && !(n.applyFlags & WindowSetNode::kApplyHasOldContent);
}

void fadeIn(QVWidget* window, bool fromNothing) {
    AnimationManager* manager = animationManagerIfAny();
    WidgetAnimations::abortAnimationsOf(window, WidgetAnimationOpacity::staticTypeId());
    const float from = fromNothing ? 0.001f : window->opacity;
    if (!manager) {
        window->setOpacity(1.0f);
        return;
    }
    manager->startAnimation(new WidgetAnimationOpacity(window, from, 1.0f, false),
                            int32_t(jx::Easing::SmoothStep), kFadeDuration);
}

void fadeOutAndDelete(QVWidget* window) {
    AnimationManager* manager = animationManagerIfAny();
    WidgetAnimations::abortAnimationsOf(window, WidgetAnimationOpacity::staticTypeId());
    if (!manager) {
        window->removeAndDelete();
        return;
    }
    manager->startAnimation(new WidgetAnimationOpacity(window, window->opacity, 0.0f, true),
                            int32_t(jx::Easing::SmoothStep), kFadeDuration);
}

double mainExtent(const WindowSetNode& n, int32_t axis) {
    return axis == 1 ? n.layoutState.extentY : n.layoutState.extentX;
}

// The content container's lone split layout, which the container's content
// layout plays itself; kNone when it has another shape.
uint16_t loneContentLayout(const WindowSet& set, uint16_t main) {
    const uint16_t only = set.firstChild(main);
    if (set.childCount(main) != 1 || set.node(only).kind != Kind::Layout ||
        set.node(only).gravity != WindowSetNode::kGravityAll || isRemoved(set.node(only)))
        return kNone;
    return only;
}

void pauseLayout(QVBoxLayout* box, bool paused) {
    if (box) box->setLayoutAnimationRunning(paused);
}

// A window shown for the layout takes the state the layout kept for it.
void handUiState(const WindowSetNode& n, QVWidget* window) {
    if (n.uiState.empty()) return;
    if (IWindowUiState* state = queryWindowUiState(window)) state->setUiState(n.uiState);
}
} // namespace

void DockRebuild::clearMainContainer() {
    QVDockContainer* container = manager_.mainDockContainer();
    if (!container) return;
    while (QVWidget* c = container->contentLayout.firstChild()) c->removeAndDelete();
    const bool detached = container->contentLayout.parent != nullptr;
    if (detached) container->contentLayout.parent->removeChild(&container->contentLayout, 1);
    while (QVWidget* c = container->mainLayout.firstChild()) c->removeAndDelete();
    if (detached) container->mainLayout.insertChild(&container->contentLayout, 0, nullptr, 0);
}

void DockRebuild::rebuild(WindowSet& result) {
    clearMainContainer();
    {
        InstantAnimationScope instant;
        for (uint16_t c = result.firstChild(result.root()); c != kNone; c = result.nextSibling(c))
            if (!isRemoved(result.node(c)) || result.node(c).widget) buildRootChild(result, c);
    }
    const jx::Rect area = windowPlacementArea(manager_);
    for (uint16_t c = result.firstChild(result.root()); c != kNone; c = result.nextSibling(c))
        if (result.node(c).widget) animateRootChild(result, c, area);
    QVDockContainer* container = manager_.mainDockContainer();
    const uint16_t dc = result.dockContainerHandle, dcm = result.dockContainerMainHandle;
    if (!container || dc == kNone) return;
    auto shown = [&](uint16_t h) {
        return h != kNone && result.firstChild(h) != kNone &&
               !(result.node(h).applyFlags & WindowSetNode::kApplyEmptied);
    };
    fadeDockLayout(&container->mainLayout, shown(dc));
    if (shown(dc)) fadeDockLayout(&container->contentLayout, shown(dcm));
}

void DockRebuild::buildRootChild(WindowSet& set, uint16_t h) {
    WindowSetNode& n = set.node(h);
    QVDockContainer* container = manager_.mainDockContainer();
    if (n.kind == Kind::DockContainer) {
        if (!container) return;
        n.widget = container;
        buildChildren(set, h, &container->mainLayout);
        return;
    }
    if (n.kind != Kind::ContainerWindow && n.kind != Kind::Window) return;
    QVWindow* window = nullptr;
    bool created = false;
    if (n.kind == Kind::ContainerWindow) {
        auto* carrier = jx::typedObjectCast<QVDockContainerWindow>(n.widget.get());
        created = !carrier;
        if (!carrier) carrier = new QVDockContainerWindow;
        carrier->dissolveOnDock = n.autoDelete != 0;
        window = carrier;
    } else {
        window = jx::typedObjectCast<QVWindow>(n.widget.get());
        created = !window;
        if (!window) window = manager_.showWindowById(n.id);
        if (!window) return;
    }
    // A window that comes out of the docks appears at its place as a new
    // one would; its docked rectangle means nothing on the desktop.
    auto* dock = jx::typedObjectCast<QVDockWindow>(window);
    const bool undocked = !created && dock && dock->isDocked();
    if (undocked) {
        dock->setDocked(false);
        dock->setVisibility(QVWidget::kVisible);
    }
    if (!created && !undocked) n.applyFlags &= uint8_t(~kNew);
    n.widget = window;
    window->setGravity(5);
    window->setAxis(int32_t(n.axis));
    window->setSetting(QVBaseWindow::kDocked, false);
    if (created || undocked) window->setRect(windowTargetRect(windowPlacementArea(manager_), n, window));
    if (created) handUiState(n, window);
    buildChildren(set, h, window->getContentRoot());
    if (!window->parent && manager_.desktop()) manager_.desktop()->insertChild(window, 0, nullptr, 0);
}

void DockRebuild::buildChildren(WindowSet& set, uint16_t h, QVWidget* into) {
    for (uint16_t c = set.firstChild(h); c != kNone; c = set.nextSibling(c)) {
        const WindowSetNode& n = set.node(c);
        if (isRemoved(n) && !n.widget && set.firstChild(c) == kNone) continue;
        QVWidget* built = buildChild(set, c);
        if (!built || !into) continue;
        if (built->parent != into) {
            if (built->parent) built->parent->removeChild(built, 1);
            into->addChild(built, 0, nullptr, 0);
        }
        // The pane's share of a drag-resizable split, as the layout keeps it.
        if (auto* split = jx::typedObjectCast<QVDockSubLayout>(into);
            split && built->parent == split && split->getDragResize() == QVBoxLayout::kGapDragAdaptive)
            split->setChildLayoutValue(built, n.dragScale);
        if (jx::typedObjectCast<QVTabContainerContentRoot>(into))
            WidgetAnimations::finishAnimationsOf(built);
        else if (!isRemoved(n) && jx::typedObjectCast<QVWindow>(built) &&
                 built->getVisibility() == QVWidget::kGone)
            built->setVisibility(QVWidget::kVisible); // a page the last tab group hid
    }
}

QVWidget* DockRebuild::buildChild(WindowSet& set, uint16_t h) {
    WindowSetNode& n = set.node(h);
    QVDockContainer* container = manager_.mainDockContainer();
    switch (n.kind) {
    case Kind::DockContainerMain: {
        QVDockSubLayout* layout = jx::typedObjectCast<QVDockSubLayout>(n.widget.get());
        if (!layout && container) layout = &container->contentLayout;
        if (!layout) return nullptr;
        n.widget = layout;
        layout->setGravity(WindowSetNode::kGravityAll);
        const uint16_t lone = loneContentLayout(set, h);
        if (lone != kNone) {
            set.node(lone).widget = nullptr;
            layout->setAxis(int32_t(set.node(lone).axis));
            buildChildren(set, lone, layout);
        } else {
            layout->setAxis(int32_t(n.axis));
            buildChildren(set, h, layout);
        }
        return layout;
    }
    case Kind::Tabs:
        return buildTabs(set, h);
    case Kind::ContainerWindow: {
        auto* carrier = jx::typedObjectCast<QVDockContainerWindow>(n.widget.get());
        if (!carrier) carrier = new QVDockContainerWindow;
        n.widget = carrier;
        carrier->setGravity(n.gravity);
        carrier->setAxis(int32_t(n.axis));
        carrier->dissolveOnDock = n.autoDelete != 0;
        buildChildren(set, h, carrier->getContentRoot());
        return carrier;
    }
    case Kind::Layout: {
        QVDockSubLayout* layout = takeLayout();
        if (!layout) layout = createDockSubLayout(int32_t(n.autoDelete));
        n.widget = layout;
        layout->autoDelete = int32_t(n.autoDelete);
        layout->setAxis(int32_t(n.axis));
        layout->setGravity(n.gravity);
        buildChildren(set, h, layout);
        return layout;
    }
    case Kind::Window:
        return buildWindow(set, h);
    default:
        return nullptr;
    }
}

QVWidget* DockRebuild::buildWindow(WindowSet& set, uint16_t h) {
    WindowSetNode& n = set.node(h);
    QVWidget* window = jx::typedObjectCast<QVDockWindow>(n.widget.get());
    if (!window) {
        InstantAnimationScope instant;
        auto* shown = jx::typedObjectCast<QVDockWindow>(manager_.showWindowById(n.id));
        if (shown && shown->parent) shown->parent->removeChild(shown, 1);
        if (shown) handUiState(n, shown);
        window = shown;
        if (!window) {
            auto* placeholder = new WindowManager::PlaceholderWindow;
            placeholder->setId(QVID(n.id));
            window = placeholder;
        }
        n.widget = window;
    }
    // A window taken back while it faded out or glided as a floating one
    // (a set applied before this one dropped or moved it) stops doing so.
    WidgetAnimations::abortAnimationsOf(window, WidgetAnimationOpacity::staticTypeId());
    WidgetAnimations::abortAnimationsOf(window, WidgetAnimationRect::staticTypeId());
    window->setOpacity(1.0f);
    window->setGravity(n.gravity);
    return window;
}

QVWidget* DockRebuild::buildTabs(WindowSet& set, uint16_t h) {
    WindowSetNode& n = set.node(h);
    QVDockTabContainer* tabs = takeTabContainer();
    if (!tabs) tabs = new QVDockTabContainer;
    n.widget = tabs;
    tabs->setGravity(WindowSetNode::kGravityAll);
    QVTabButtonLayout& bar = tabs->getTabBar();
    while (QVWidget* c = bar.firstChild()) c->removeAndDelete();
    QVWidget* pages = tabs->getContentRoot();
    buildChildren(set, h, pages);
    for (QVWidget* page = pages->firstChild(); page; page = page->nextSibling()) {
        page->setRect(pages->getContentRect());
        page->setVisibility(QVWidget::kGone);
        if (auto* dock = jx::typedObjectCast<QVDockWindow>(page)) dock->setDocked(true);
        QVWidget* button = takeTabButton();
        if (!button) button = tabs->createTabButton(page);
        if (!button) continue;
        button->setText(tabs->getPageTabText(page).empty() ? page->getText() : tabs->getPageTabText(page));
        bar.insertChild(button, 0, nullptr, 0);
        QVTabContainer::linkPageToTab(page, button);
    }
    // A rebuilt group opens on its first live tab, whatever tab was current
    // when the set was stored.
    QVWidget* current = nullptr;
    if (QVButton* first = tabs->getFirstLiveTabButton()) current = tabs->findPageForButton(first);
    if (current) tabs->setCurrentTabWidget(current, true);
    return tabs;
}

void DockRebuild::animateRootChild(WindowSet& set, uint16_t h, const jx::Rect& area) {
    WindowSetNode& n = set.node(h);
    QVWidget* window = n.widget.get();
    if (n.kind == Kind::DockContainer) {
        QVDockContainer* container = manager_.mainDockContainer();
        if (container)
            animateNested(set, h, container->mainLayout.opacity <= 0.001f,
                          n.applyFlags & WindowSetNode::kApplyEmptied);
        return;
    }
    if (n.kind != Kind::ContainerWindow && n.kind != Kind::Window) return;
    if (isRemoved(n)) {
        animateNested(set, h, false, true);
        window = n.widget.get();
        if (!window || QVWidget::isDyingInTree(window)) return;
        if (n.viewport) {
            // Its platform window closes with it; nothing is left to fade.
            InstantAnimationScope instant;
            window->removeAndDelete();
        } else {
            fadeOutAndDelete(window);
        }
        return;
    }
    const jx::Rect target = windowTargetRect(area, n, window);
    if (n.applyFlags & kNew) {
        window->setRect(target);
        animateNested(set, h, true, false);
        fadeIn(window, true);
        return;
    }
    if (!(target == window->getRect())) {
        WidgetAnimations::abortAnimationsOf(window, WidgetAnimationRect::staticTypeId());
        const DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
        auto* move = new WidgetAnimationRect(window, window->getRect(), target);
        move->mode = WidgetAnimationRect::kCentred;
        if (AnimationManager* manager = animationManagerIfAny())
            manager->startAnimation(move, s.windowMoveEasing, s.windowMoveDuration * s.layoutAnimTimeScale);
        else {
            delete move;
            window->setRect(target);
        }
    }
    animateNested(set, h, false, false);
    fadeIn(window, false);
}

void DockRebuild::animateNested(WindowSet& set, uint16_t h, bool parentNew, bool parentRemoved) {
    for (uint16_t c = set.firstChild(h); c != kNone; c = set.nextSibling(c)) {
        const WindowSetNode& n = set.node(c);
        QVWidget* widget = n.widget.get();
        if (!widget) continue;
        const bool a = parentNew || purelyNew(n), b = parentRemoved || isRemoved(n);
        const bool sibling = set.prevSibling(c) != kNone || set.nextSibling(c) != kNone;
        if (n.kind == Kind::DockContainerMain) {
            const uint16_t lone = loneContentLayout(set, c);
            animateNested(set, lone != kNone ? lone : c, parentNew, parentRemoved);
            widget = set.node(c).widget.get();
            if (!widget) continue;
            expand(n, widget, false, sibling);
            pauseLayout(jx::typedObjectCast<QVDockSubLayout>(widget),
                        set.firstChild(c) == kNone || (n.applyFlags & WindowSetNode::kApplyEmptied));
            continue;
        }
        animateNested(set, c, a, b);
        // What went inside may have taken the widget with it (a tab group
        // dissolves when a removed page leaves it one page).
        widget = set.node(c).widget.get();
        if (!widget) continue;
        if (isRemoved(n))
            contract(n, widget, parentRemoved);
        else
            expand(n, widget, (n.applyFlags & kNew) && !parentNew && purelyNew(n), sibling);
        // A group the rebuild left one page (its others dropped) dissolves
        // as one the user left so.
        if (auto* tabs = jx::typedObjectCast<QVDockTabContainer>(set.node(c).widget.get()); tabs && !b)
            tabs->dissolveLater();
        if (n.kind != Kind::ContainerWindow && n.kind != Kind::Layout) continue;
        widget = set.node(c).widget.get();
        if (!widget) continue;
        QVBoxLayout* box = nullptr;
        if (auto* carrier = jx::typedObjectCast<QVDockContainerWindow>(widget)) box = &carrier->layout;
        if (auto* layout = jx::typedObjectCast<QVDockSubLayout>(widget)) {
            layout->invalidateLayout(3, true);
            // One that goes keeps its windows to the end of its contraction:
            // collapsed, the one left would take its place and stay.
            if (!b) layout->collapseIfRedundant();
            box = layout;
        }
        pauseLayout(box, b || (n.applyFlags & WindowSetNode::kApplyEmptied));
    }
}

void DockRebuild::expand(const WindowSetNode& node, QVWidget* widget, bool isNew, bool hasSibling) {
    AnimationManager* manager = animationManagerIfAny();
    auto* box = jx::typedObjectCast<QVBoxLayout>(widget->parent);
    if (QVWidget::isDyingInTree(widget) || !manager || manager->instantDepth() > 0 || !hasSibling || !box)
        return;
    if (!isNew && !node.layoutState.animRunning) return;
    const DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
    box->showChildAnimated(widget, true, s.layoutExpandEasing,
                           s.layoutExpandDuration * s.layoutAnimTimeScale);
    WidgetAnimationLayout* anim = box->layoutAnimation;
    const int32_t track = anim ? anim->findTrack(widget) : -1;
    if (track < 0 || isNew) return;
    const double extent = mainExtent(node, box->getAxis());
    const bool resumes = resumesTrack(node, box);
    // A pane caught half way on at capture goes on from that size.
    const double from = resumes ? extent * node.layoutState.animProgress : 0.0;
    if (extent != WindowSetNode::kUnknownExtent) anim->setTrackExtents(track, from, extent);
    if (resumes) anim->setTrackStart(track, anim->localTime(), node.layoutState.animProgress);
}

bool DockRebuild::resumesTrack(const WindowSetNode& node, const QVBoxLayout* box) const {
    return resume && node.layoutState.animRunning && node.layoutState.animAxis == box->getAxis();
}

void DockRebuild::contract(const WindowSetNode& node, QVWidget* widget, bool parentRemoved) {
    AnimationManager* manager = animationManagerIfAny();
    auto* box = jx::typedObjectCast<QVBoxLayout>(widget->parent);
    if (box && manager && manager->instantDepth() <= 0) {
        if (parentRemoved) {
            // Left to the parent's contraction, unless it was showing.
            if (node.layoutState.animRunning && !node.layoutState.animHiding)
                expand(node, widget, false, true);
            return;
        }
        const DockLayoutAnimationSettings& s = dockLayoutAnimationSettings();
        box->animateChildVisibility(widget, WidgetAnimationLayout::kEndDelete, s.layoutContractEasing,
                                    s.layoutContractDuration * s.layoutAnimTimeScale);
        WidgetAnimationLayout* anim = box->layoutAnimation;
        const int32_t track = anim ? anim->findTrack(widget) : -1;
        const double extent = mainExtent(node, box->getAxis());
        const bool resumes = resumesTrack(node, box);
        const double from = resumes ? extent * node.layoutState.animProgress : extent;
        if (track >= 0 && extent != WindowSetNode::kUnknownExtent) anim->setTrackExtents(track, from, 0.0);
        if (track >= 0 && resumes)
            anim->setTrackStart(track, anim->localTime(), node.layoutState.animProgress);
        return;
    }
    if (!parentRemoved && !QVWidget::isDyingInTree(widget)) widget->removeAndDelete();
}

} // namespace qv
