// Capturing the live dock widgets of a window manager as a window set:
// floating windows and container windows under the root, then the main
// dock container with its layouts, tab groups and docked windows, with
// the box-layout measurements an animated rebuild starts from.
#include "docking/window_set_capture.h"

#include <algorithm>
#include <vector>

#include "base/text_id.h"
#include "docking/dock_container.h"
#include "docking/dock_tabs.h"
#include "docking/dock_window.h"
#include "docking/window_ui_state.h"
#include "ui/core/box_layout.h"
#include "ui/core/layout_animation.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

using Kind = WindowSetNode::Kind;

class Capture {
public:
    Capture(WindowManager& manager, WindowSet& set, bool forSaving)
        : manager_(manager), set_(set), forSaving_(forSaving), main_(manager.mainDockContainer()) {}

    void run();

private:
    struct Floating {
        uint16_t handle;
        bool inViewport;
        int32_t order;
    };

    bool fadingOut(QVWidget* w) const;
    bool skipped(QVWidget* w) const { return QVWidget::isDyingInTree(w) || (forSaving_ && fadingOut(w)); }
    uint16_t add(uint16_t parent, Kind kind, QVWidget* w);
    uint32_t typeIdOf(QVWidget* w);
    void layoutState(QVWidget* w, QVWidget* parentWidget, uint16_t h, uint16_t parentNode);
    void children(QVWidget* parentWidget, uint16_t parentNode);
    int32_t treeOrder(const QVWidget* w) const;

    WindowManager& manager_;
    WindowSet& set_;
    bool forSaving_;
    QVDockContainer* main_;
    double spacing_ = 0;
};

// The size a child animating in its box has when fully shown: the size
// its progress scales (a hiding track ends at nothing, so its end is not
// it); near the start of a track, the size the track set out from or for.
double targetExtent(const WidgetAnimationLayout::State& state) {
    if (state.progress >= 0.01) return state.extent / state.progress;
    if (state.removing) return state.startExtent > 0 ? state.startExtent : WindowSetNode::kUnknownExtent;
    return state.targetExtent != WidgetAnimationLayout::kNoTarget ? state.targetExtent
                                                                  : WindowSetNode::kUnknownExtent;
}

bool Capture::fadingOut(QVWidget* w) const {
    if (QVWidget::isDyingInTree(w)) return true;
    bool removing = false;
    if (auto* box = jx::typedObjectCast<QVBoxLayout>(w->parent);
        box && box->getAnimatedChildRect(w, removing) && removing)
        return true;
    auto* fade = static_cast<WidgetAnimationOpacity*>(
        WidgetAnimations::findAnimation(w, WidgetAnimationOpacity::staticTypeId()));
    return fade && (fade->deleteAfter || fade->to < 0.001f);
}

uint16_t Capture::add(uint16_t parent, Kind kind, QVWidget* w) {
    const uint16_t h = set_.allocateNode();
    if (h == WindowSet::kNone) return h;
    WindowSetNode& n = set_.node(h);
    n.kind = kind;
    const jx::Rect r = w->getRectInRoot();
    n.rect[0] = r.x;
    n.rect[1] = r.y;
    n.rect[2] = r.width;
    n.rect[3] = r.height;
    n.gravity = w->getGravity() & 15u;
    n.widget = w;
    if (kind == Kind::Window)
        if (IWindowUiState* state = queryWindowUiState(w)) n.uiState = state->getUiState();
    if (parent != WindowSet::kNone) set_.appendChild(parent, h);
    return h;
}

uint32_t Capture::typeIdOf(QVWidget* w) {
    if (auto* placeholder = jx::typedObjectCast<WindowManager::PlaceholderWindow>(w))
        return placeholder->id.value;
    const WindowTypeEntry* entry = manager_.registry().entry(manager_.typeOfWindow(w));
    return entry ? QVID(entry->name).value : 0;
}

void Capture::layoutState(QVWidget* w, QVWidget* parentWidget, uint16_t h, uint16_t parentNode) {
    WindowSetNode::LayoutState& s = set_.node(h).layoutState;
    s = WindowSetNode::LayoutState{};
    auto* box = jx::typedObjectCast<QVBoxLayout>(parentWidget);
    const jx::Rect r = w->getRect();
    if (!box) {
        s.extentX = r.width + spacing_;
        s.extentY = r.height + spacing_;
        return;
    }
    const int32_t axis = box->getAxis();
    const double boxSpacing = box->getEffectiveSpacing();
    s.animAxis = axis;
    s.sizeWeight = box->getChildWeight(w);
    double& mainExtent = axis == 1 ? s.extentY : s.extentX;
    double& crossExtent = axis == 1 ? s.extentX : s.extentY;
    if (WidgetAnimationLayout::State state; box->getChildAnimationState(w, state) && state.hasTrack) {
        s.animProgress = state.progress;
        s.animRunning = 1;
        s.animHiding = state.removing ? 1 : 0;
        mainExtent = targetExtent(state);
        if (state.hasTrack && state.duration > 0) s.animTimeFraction = state.elapsed / state.duration;
    }
    if (mainExtent == WindowSetNode::kUnknownExtent)
        mainExtent = boxSpacing + (axis == 1 ? r.height : r.width);
    const WindowSetNode::LayoutState& up = set_.node(parentNode).layoutState;
    const double inherited = axis == 1 ? up.extentX : up.extentY;
    crossExtent = inherited != WindowSetNode::kUnknownExtent ? inherited
                                                             : boxSpacing + (axis == 1 ? r.width : r.height);
}

void Capture::children(QVWidget* parentWidget, uint16_t parentNode) {
    auto* parentLayout = jx::typedObjectCast<QVDockSubLayout>(parentWidget);
    for (QVWidget* c = parentWidget->firstChild(); c; c = c->nextSibling()) {
        if (skipped(c)) continue;
        uint16_t h = WindowSet::kNone;
        QVWidget* inner = nullptr;
        if (auto* cw = jx::typedObjectCast<QVDockContainerWindow>(c)) {
            h = add(parentNode, Kind::ContainerWindow, c);
            if (h == WindowSet::kNone) return;
            set_.node(h).axis = uint32_t(cw->getAxis());
            set_.node(h).autoDelete =
                cw->dissolveOnDock ? WindowSetNode::kAutoDeleteOne : WindowSetNode::kAutoDeleteNever;
            inner = cw->getContentRoot();
        } else if (auto* tabs = jx::typedObjectCast<QVDockTabContainer>(c)) {
            h = add(parentNode, Kind::Tabs, c);
            if (h == WindowSet::kNone) return;
            set_.node(h).tabIndex = std::max(tabs->getPageIndex(tabs->getCurrentPage()), int32_t(0));
            inner = tabs->getContentRoot();
        } else if (jx::typedObjectCast<QVWindow>(c)) {
            h = add(parentNode, Kind::Window, c);
            if (h == WindowSet::kNone) return;
            set_.node(h).id = typeIdOf(c);
        } else if (auto* sub = jx::typedObjectCast<QVDockSubLayout>(c)) {
            const bool isMain = main_ && c == &main_->contentLayout;
            h = add(parentNode, isMain ? Kind::DockContainerMain : Kind::Layout, c);
            if (h == WindowSet::kNone) return;
            set_.node(h).axis = uint32_t(sub->getAxis());
            set_.node(h).autoDelete = uint32_t(sub->autoDelete);
            inner = c;
        } else {
            continue;
        }
        set_.node(h).dragScale = parentLayout ? parentLayout->getChildWeight(c) : 1.0;
        layoutState(c, parentWidget, h, parentNode);
        if (inner) children(inner, h);
    }
    if (set_.node(parentNode).kind == Kind::DockContainerMain) set_.dockContainerMainHandle = parentNode;
}

int32_t Capture::treeOrder(const QVWidget* w) const {
    // Back to front: the position of the branch of the desktop it is in.
    const QVWidget* desktop = manager_.desktop();
    while (w->parent && w->parent != desktop) w = w->parent;
    int32_t i = 0;
    if (w->parent)
        for (const QVWidget* c = desktop->firstChild(); c && c != w; c = c->nextSibling()) ++i;
    return i;
}

void Capture::run() {
    QVWidget* desktop = manager_.desktop();
    if (!desktop) return;
    spacing_ = main_ ? main_->contentLayout.getEffectiveSpacing() : 0;
    std::vector<Floating> floating;
    WidgetContext* context = WidgetContext::current();
    const bool platformWindowed = context && context->viewports && context->viewports->isPlatformWindowed();
    for (const WindowManager::OpenWindow& open : manager_.openWindows()) {
        const WindowTypeEntry* entry = manager_.registry().entry(open.type);
        QVWindow* w = open.window;
        if (!entry || (entry->flags & WindowTypeRegistry::kExcludeFromWindowSets) || !w || skipped(w) ||
            !w->parent)
            continue;
        bool docked = false;
        for (QVWidget* p = w->parent; p && p != desktop; p = p->parent)
            if (p == main_ || jx::typedObjectCast<QVDockContainerWindow>(p)) docked = true;
        const uint32_t id = QVID(entry->name).value;
        if (docked || id == 0) continue;
        const uint16_t h = add(WindowSet::kNone, Kind::Window, w);
        if (h == WindowSet::kNone) break;
        set_.node(h).id = id;
        layoutState(w, w->parent, h, set_.root());
        Floating f{h, false, treeOrder(w)};
        Viewport* viewport = w->getViewport();
        if (w->hasSetting(QVBaseWindow::kHostedByRoot) && platformWindowed && viewport) {
            set_.node(h).viewport = 1;
            set_.node(h).rect[0] = viewport->x;
            set_.node(h).rect[1] = viewport->y;
            f.inViewport = true;
            f.order = viewport->zStamp;
        }
        floating.push_back(f);
    }
    for (QVWidget* c = desktop->firstChild(); c; c = c->nextSibling()) {
        auto* cw = jx::typedObjectCast<QVDockContainerWindow>(c);
        if (!cw || skipped(c)) continue;
        cw->layoutWindowTree();
        const uint16_t h = add(WindowSet::kNone, Kind::ContainerWindow, c);
        if (h == WindowSet::kNone) break;
        WindowSetNode& n = set_.node(h);
        n.axis = uint32_t(cw->getAxis());
        n.applyFlags = WindowSetNode::kApplyNew;
        n.autoDelete = cw->dissolveOnDock ? WindowSetNode::kAutoDeleteOne : WindowSetNode::kAutoDeleteNever;
        layoutState(c, desktop, h, set_.root());
        children(cw->getContentRoot(), h);
        floating.push_back({h, false, treeOrder(c)});
    }
    std::stable_sort(floating.begin(), floating.end(), [](const Floating& a, const Floating& b) {
        if (a.inViewport != b.inViewport) return !a.inViewport;
        return a.order < b.order;
    });
    for (const Floating& f : floating) set_.appendChild(set_.root(), f.handle);
    if (!main_) return;
    const uint16_t dock = add(set_.root(), Kind::DockContainer, main_);
    if (dock == WindowSet::kNone) return;
    set_.dockContainerHandle = dock;
    children(&main_->mainLayout, dock);
}

} // namespace

void captureWindowSet(WindowManager& manager, WindowSet& set, bool forSaving) {
    set.clear();
    Capture(manager, set, forSaving).run();
}

} // namespace qv
