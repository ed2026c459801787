// Taking the live docks apart into pools, and where windows of a set go.
#include "docking/dock_rebuild.h"

#include <algorithm>

#include "docking/dock_container.h"
#include "docking/dock_sub_layout.h"
#include "docking/dock_tabs.h"
#include "docking/window_manager.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;

template <class T> T* takeFrom(std::vector<WidgetSafePtrT<T>>& pool) {
    while (!pool.empty()) {
        T* w = pool.back().get();
        pool.pop_back();
        if (w) return w;
    }
    return nullptr;
}

template <class T> void deletePooled(std::vector<WidgetSafePtrT<T>>& pool) {
    for (auto& entry : pool)
        if (T* w = entry.get()) w->removeAndDelete();
    pool.clear();
}
} // namespace

DockLayoutAnimationSettings& dockLayoutAnimationSettings() {
    static DockLayoutAnimationSettings settings;
    return settings;
}

jx::Rect windowPlacementArea(WindowManager& manager) {
    QVWidget* base = manager.mainDockContainer();
    if (!base) base = manager.desktop();
    if (!base) return {};
    jx::Rect r = base->getContentRectInRoot();
    const DpiScale dpi = base->getDpi();
    const int32_t margin = dpi.scaleLength(10), least = dpi.scaleLength(40);
    r = {r.x + margin, r.y + margin, r.width - 2 * margin, r.height - 2 * margin};
    if (r.width < least) {
        r.x -= (least - r.width) / 2;
        r.width = least;
    }
    if (r.height < least) {
        r.y -= (least - r.height) / 2;
        r.height = least;
    }
    return r;
}

jx::Rect windowTargetRect(const jx::Rect& area, const WindowSetNode& node, const QVWidget* window) {
    jx::Rect r{node.rect[0], node.rect[1], node.rect[2], node.rect[3]};
    if ((r.width < 1 || r.height < 1) && window) r = window->getRect();
    const int32_t least = window ? window->getDpi().scaleLength(30) : 30;
    r.width = std::max(r.width, least);
    r.height = std::max(r.height, least);
    r.x = std::max(r.x, area.x);
    r.y = std::max(r.y, area.y);
    if (r.right() > area.right()) r.x = area.right() - r.width;
    if (r.bottom() > area.bottom()) r.y = area.bottom() - r.height;
    const jx::Rect clipped = r.intersect(area);
    return clipped.width > 0 && clipped.height > 0 ? clipped : jx::Rect{r.x, r.y, 0, 0};
}

DockRebuild::DockRebuild(WindowManager& manager) : manager_(manager) {}

DockRebuild::~DockRebuild() {
    deletePooled(tabButtonPool_);
    deletePooled(tabContainerPool_);
    deletePooled(layoutPool_);
}

QVDockSubLayout* DockRebuild::takeLayout() {
    return takeFrom(layoutPool_);
}
QVDockTabContainer* DockRebuild::takeTabContainer() {
    return takeFrom(tabContainerPool_);
}
QVDockTabButton* DockRebuild::takeTabButton() {
    return takeFrom(tabButtonPool_);
}

void DockRebuild::dismantle(WindowSet& current) {
    if (current.root() != kNone) dismantleNode(current, current.root());
}

bool DockRebuild::staysAttached(QVWidget* widget) const {
    if (widget == manager_.desktop() || widget == manager_.mainDockContainer()) return true;
    // A window in a platform window of its own keeps its viewport.
    const WidgetContext* context = WidgetContext::current();
    const auto* window = jx::typedObjectCast<QVWindow>(widget);
    return window && context && context->viewports && context->viewports->isPlatformWindowed() &&
           window->getViewport();
}

void DockRebuild::dismantleNode(WindowSet& set, uint16_t h) {
    QVWidget* widget = set.node(h).widget.get();
    if (auto* layout = jx::typedObjectCast<QVDockSubLayout>(widget)) {
        layout->stopLayoutAnimation();
    } else if (auto* tabs = jx::typedObjectCast<QVDockTabContainer>(widget)) {
        tabs->setCurrentTabWidget(nullptr, true);
        QVTabButtonLayout& bar = tabs->getTabBar();
        bar.stopLayoutAnimation();
        while (QVWidget* c = bar.firstChild()) {
            bar.removeChild(c, 1);
            if (auto* button = jx::typedObjectCast<QVDockTabButton>(c)) tabButtonPool_.emplace_back(button);
        }
    }
    for (uint16_t c = set.firstChild(h); c != kNone; c = set.nextSibling(c)) {
        QVWidget* child = set.node(c).widget.get();
        if (child && child->parent && !staysAttached(child)) child->parent->removeChild(child, 1);
        dismantleNode(set, c);
    }
    WindowSetNode& n = set.node(h);
    if (n.kind == Kind::Layout) {
        if (auto* layout = jx::typedObjectCast<QVDockSubLayout>(n.widget.get()))
            layoutPool_.emplace_back(layout);
        n.widget = nullptr;
    } else if (n.kind == Kind::Tabs) {
        if (auto* tabs = jx::typedObjectCast<QVDockTabContainer>(n.widget.get()))
            tabContainerPool_.emplace_back(tabs);
        n.widget = nullptr;
    }
}

} // namespace qv
