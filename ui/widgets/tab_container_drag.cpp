// Dragging tabs along the strip to reorder the pages, and out of it to
// detach them: the press, the move steps with their placeholder and
// insertion marker, the drop, the strip's edge scrolling and the preview
// window that follows the pointer while a tab is torn off.
#include <algorithm>
#include <cstdlib>

#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/drag_drop.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/tab_container.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

constexpr double kSlotSeconds = 0.18;
constexpr int32_t kDefaultEasing = 0;
constexpr int32_t kEdgeZone = 24;
constexpr int32_t kEdgeStep = 8;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

int16_t dragThreshold() {
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? c->mouseDragThreshold : defaults.mouseDragThreshold;
}

bool primaryButtonDown() {
    WidgetContext* c = WidgetContext::current();
    return c && c->pointerState.pressed[1];
}

QVTabContainer* containerOfBar(const QVWidget* bar) {
    QVWidget* root = bar->parent;
    return root ? jx::typedObjectCast<QVTabContainer>(root->parent) : nullptr;
}

// The layout limits of a widget measured without bounds, in design pixels.
LayoutParams measuredLimits(QVWidget* w) {
    PreferredSize size;
    w->calculateLayoutConstraints(size, AvailableSize{uint16_t(kUnconstrained), uint16_t(kUnconstrained)});
    LayoutParams lp;
    lp.minWidth = size.minWidth, lp.prefWidth = size.prefWidth, lp.maxWidth = size.maxWidth;
    lp.minHeight = size.minHeight, lp.prefHeight = size.prefHeight, lp.maxHeight = size.maxHeight;
    return lp.unscaled(w->getDpi());
}

} // namespace

// ---- the tab's share ----

bool QVTabButton::onEvent(WidgetEvent& event) {
    if (event.type == kEventClick && event.target == this)
        if (QVTabContainer* c = getTabContainerOfTabButton(this); c && c->takeSwallowedClick()) return true;
    return QVButton::onEvent(event);
}

void QVTabButtonLayout::onPaintChildren(DrawList& painter, PaintProps& props) {
    QVBoxLayout::onPaintChildren(painter, props);
    if (QVTabContainer* c = containerOfBar(this)) c->paintInsertionMarker(painter, props);
}

void DragPaintProxy::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget* t = target.get();
    if (!t) return;
    // The target may be hidden in its own tree (a torn-off tab): it is shown
    // for this paint only, without touching its layout.
    const uint32_t savedFlags = t->flags;
    t->flags &= ~uint32_t(kVisibilityMask);
    const RenderTransform* transform = t->getRenderTransform();
    const float tx = transform ? transform->translateX : 0.0f;
    const float ty = transform ? transform->translateY : 0.0f;
    painter.save();
    painter.translate(-(float(t->getRect().x) + tx), -(float(t->getRect().y) + ty));
    PaintProps copy = props;
    t->paintRoot(painter, copy);
    painter.restore();
    t->flags = (t->flags & ~uint32_t(kVisibilityMask)) | (savedFlags & kVisibilityMask);
}

// ---- events ----

bool QVTabContainer::takeSwallowedClick() {
    if (!swallowNextClick_) return false;
    swallowNextClick_ = false;
    return true;
}

bool QVTabContainer::handleDragEvent(const WidgetEvent& event) {
    QVWidget* target = event.target;
    const bool aimed = isTab(target) || (target && target == pressedTab_.get());
    if (event.type == kEventMouseDown && event.button == 1 && isTab(target)) {
        if (pressedTab_) endTabDrag(dragging_); // a release that never came
        pressedTab_ = target;
        sourceIndex_ = targetIndex_ = getTabIndex(target);
        pressPosition_ = getPressPositionInRoot();
        dragging_ = swallowNextClick_ = false;
        return false; // the press goes on to select the tab
    }
    if (!aimed || !pressedTab_) return false;
    if (event.type == kEventMouseMove && primaryButtonDown()) {
        updateTabDrag(getPointerPosition());
        return true;
    }
    if (event.type == kEventMouseUp) {
        const bool wasDragging = dragging_;
        endTabDrag(true);
        return wasDragging;
    }
    return false;
}

// ---- the drag ----

void QVTabContainer::beginTabDrag() {
    QVWidget* tab = pressedTab_.get();
    if (!tab || tab->parent != &tabBar) return;
    const jx::Rect r = tab->getRect();
    draggedLimits_ = measuredLimits(tab);
    const WidgetPoint at = tab->convertToAncestor({0, 0}, this);
    auto* placeholder = new QVWidget;
    placeholder->setLayoutParams(draggedLimits_);
    tabBar.replaceChild(placeholder, tab, 1);
    placeholder_ = placeholder;
    if (movableTabsAnimation_) {
        tabBar.relayoutAtSize();
        tabBar.animateChildVisibility(placeholder, 2, kDefaultEasing, kSlotSeconds);
    }
    tab->setRect({at.x, at.y, r.width, r.height});
    insertChild(tab, 0, nullptr, 1);
    dragging_ = true;
    savedOpacity_ = tab->opacity;
    tab->setOpacity(0.5f);
    tab->setRenderTransform(RenderTransform{});
}

void QVTabContainer::updateTabDrag(WidgetPoint pointerInRoot) {
    const WidgetPoint delta{pointerInRoot.x - pressPosition_.x, pointerInRoot.y - pressPosition_.y};
    if (!dragging_) {
        const int32_t threshold = getDpi().scaleLength(dragThreshold());
        if (std::abs(delta.x) < threshold && std::abs(delta.y) < threshold) return;
        beginTabDrag();
        if (!dragging_) return;
    }
    QVWidget* tab = pressedTab_.get();
    if (!tab) return;
    const bool horizontal = tabBar.getAxis() == QVBoxLayout::kAxisX;
    WidgetPoint movement = delta;
    if (!detached_) movement = horizontal ? WidgetPoint{delta.x, 0} : WidgetPoint{0, delta.y};
    RenderTransform transform;
    if (!detached_) transform.translateX = float(movement.x), transform.translateY = float(movement.y);
    tab->setRenderTransform(transform);

    // The tabs' rectangles are in the strip's scrolled content space.
    const jx::Rect r = tab->getRect();
    const WidgetPoint centreHere{r.x + r.width / 2 + movement.x, r.y + r.height / 2 + movement.y};
    const WidgetPoint own = tabBar.convertFromAncestor(centreHere, this);
    const WidgetPoint t = tabBar.getChildTranslation();
    const int32_t along = horizontal ? own.x - t.x : own.y - t.y;
    int32_t target = 0;
    for (int32_t i = 0; QVButton* other = getTabButtonSkipping(i, placeholder_.get()); ++i) {
        const jx::Rect o = other->getRect();
        if ((horizontal ? o.x + o.width / 2 : o.y + o.height / 2) > along) break;
        ++target;
    }
    if (target != targetIndex_) {
        targetIndex_ = target;
        invalidate();
    }
    if (detachableTabs_) updateDetachState(pointerInRoot);
    if (detached_)
        movePreview(delta);
    else
        closeDragPreview();
    onTabDragMove(pointerInRoot);
}

void QVTabContainer::updateDetachState(WidgetPoint pointerInRoot) {
    const bool horizontal = tabBar.getAxis() == QVBoxLayout::kAxisX;
    const WidgetPoint p = tabBar.convertFromRoot(pointerInRoot);
    const int32_t u = horizontal ? p.y : p.x;
    const int32_t w = horizontal ? tabBar.getRect().height : tabBar.getRect().width;
    const int32_t outside = u < 0 ? -u : (u > w ? u - w : 0);
    const bool out = outside >= std::max(w, 1);
    if (out == detached_) return;
    detached_ = out;
    QVWidget* tab = pressedTab_.get();
    if (tab && !out) {
        tab->setVisibility(kVisible);
        tab->setOpacity(0.5f);
    } else if (tab) {
        WidgetAnimations::finishAnimationsOf(tab);
        tab->setVisibility(kInvisible);
    }
    invalidate();
}

void QVTabContainer::movePreview(WidgetPoint delta) {
    QVWidget* tab = pressedTab_.get();
    if (!tab) return;
    jx::Rect r = tab->getRectInRoot();
    r.x += delta.x, r.y += delta.y;
    // A window of its own is placed in platform pixels on the screen; one
    // inside the tree stays in root coordinates.
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    Viewport* viewport = vm && vm->hasBackend() ? vm->getViewportOfWidget(this) : nullptr;
    WidgetPoint at{r.x, r.y};
    if (viewport) {
        const WidgetPoint p = viewport->unscalePoint(at);
        at = {p.x + viewport->x, p.y + viewport->y};
    }
    QVBaseWindow* window = previewWindow_.get();
    if (!window) {
        openDragPreview(tab, at, {r.width, r.height});
        return;
    }
    if (window->viewportId != QVBaseWindow::kNoViewport)
        setPlatformWindowPosition(window, at);
    else
        window->setRect({at.x, at.y, window->getRect().width, window->getRect().height});
}

void QVTabContainer::openDragPreview(QVWidget* tab, WidgetPoint position, WidgetSize size) {
    if (previewWindow_ || !tab) return;
    auto* proxy = new DragPaintProxy;
    proxy->target = tab;
    proxy->setLayoutParams(draggedLimits_);
    proxy->setGravity(kAllSides);
    auto* window = new QVWindow;
    WindowOpenOptions o;
    o.type = 5;
    o.flags = 1;
    o.position = position;
    o.size = size;
    o.hasPosition = o.hasSize = true;
    o.paintProxy = proxy;
    o.parent = getRoot();
    o.owner = jx::typedObjectCast<QVBaseWindow>(getRoot());
    placeDragProxy(window, o);
    previewWindow_ = window;
}

void QVTabContainer::closeDragPreview() {
    QVBaseWindow* window = previewWindow_.get();
    previewWindow_ = nullptr;
    if (window) window->removeAndDelete();
}

// ---- the drop ----

void QVTabContainer::deletePlaceholder() {
    QVWidget* placeholder = placeholder_.get();
    placeholder_ = nullptr;
    if (placeholder) placeholder->removeAndDelete();
}

void QVTabContainer::endTabDrag(bool useTarget) {
    QVWidget* tab = pressedTab_.get();
    if (tab && !dragging_) {
        tab->setOpacity(savedOpacity_);
        if (tab->getVisibility() == kInvisible) tab->setVisibility(kVisible);
    } else if (tab) {
        tab->setOpacity(savedOpacity_);
        tab->setVisibility(kVisible);
        tab->setRenderTransform(RenderTransform{});
        if (tab->parent == this) removeChild(tab, 1);
        if (!(useTarget && detached_ && detachableTabs_ && detachDraggedPage()) && dropTab(tab, useTarget)) {
            resetTabDrag();
            onTabsReordered();
            return;
        }
    }
    resetTabDrag();
}

bool QVTabContainer::detachDraggedPage() {
    QVWidget* page = getPage(sourceIndex_);
    if (!onTabDetach(page, getPointerPosition())) return false;
    const bool wasCurrent = page && currentPage.get() == page;
    if (page && page->parent == &contentRoot) contentRoot.removeChild(page, 1);
    // Every detach changes the indexes, not only the current page's.
    invalidateIndex();
    if (wasCurrent) {
        currentPage = nullptr;
        const int32_t count = getTabCount();
        if (count > 0)
            setCurrentIndex(std::min(count - 1, std::max(sourceIndex_, 0)), true);
        else
            sendChanged();
    } else {
        sendChanged();
    }
    if (QVWidget* tab = pressedTab_.get()) tab->removeAndDelete();
    if (!movableTabsAnimation_) deletePlaceholder();
    swallowNextClick_ = true;
    return true;
}

bool QVTabContainer::dropTab(QVWidget* tab, bool useTarget) {
    const int32_t destination = useTarget ? targetIndex_ : sourceIndex_;
    const bool move = useTarget && destination >= 0 && destination != sourceIndex_;
    QVButton* before = destination >= 0 ? getTabButtonSkipping(destination, placeholder_.get()) : nullptr;
    tabBar.insertChild(tab, 0, before, 1);
    if (movableTabsAnimation_ && before)
        tabBar.showChildAnimated(tab, true, kDefaultEasing, kSlotSeconds);
    else if (!movableTabsAnimation_)
        deletePlaceholder();
    if (!move) return false;
    movePage(sourceIndex_, destination);
    swallowNextClick_ = true;
    return true;
}

void QVTabContainer::movePage(int32_t from, int32_t to) {
    QVWidget* moved = getPage(from);
    QVWidget* anchor = getPage(to);
    if (!moved || !anchor || moved == anchor) return;
    QVButton* tab = getTabButtonOfPage(moved);
    contentRoot.removeChild(moved, 1);
    contentRoot.insertChild(moved, from < to ? 1 : 0, anchor, 1);
    linkPageToTab(moved, tab);
    invalidateIndex();
}

void QVTabContainer::resetTabDrag() {
    closeDragPreview();
    onTabDragEnd();
    pressedTab_ = nullptr;
    placeholder_ = nullptr;
    sourceIndex_ = targetIndex_ = -1;
    savedOpacity_ = 1.0f;
    dragging_ = detached_ = false;
}

// ---- the strip's share ----

void QVTabContainer::stepTabDragInLayout() {
    // A release outside the window never reached the tab: drop it now.
    if (pressedTab_ && !primaryButtonDown()) endTabDrag(dragging_);
    if (dragging_ && !detached_) autoScrollStrip();
}

void QVTabContainer::autoScrollStrip() {
    const bool horizontal = tabBar.getAxis() == QVBoxLayout::kAxisX;
    const WidgetPoint p = tabBar.convertFromRoot(getPointerPosition());
    const jx::Rect content = tabBar.getContentRect();
    const int32_t s = horizontal ? content.x : content.y;
    const int32_t e = s + (horizontal ? content.width : content.height);
    const int32_t pos = horizontal ? p.x : p.y;
    const DpiScale dpi = tabBar.getDpi();
    const int32_t zone = dpi.scaleLength(kEdgeZone), step = dpi.scaleLength(kEdgeStep);
    const int32_t o = tabBar.getScrollOffset();
    int32_t next = o;
    if (s <= pos && pos < s + zone)
        next = o - step;
    else if (e - zone < pos && pos <= e)
        next = o + step;
    if (next == o) return;
    tabBar.setScrollOffset(next, true);
    if (tabBar.getScrollOffset() != o) invalidate();
}

QVWidget* QVTabContainer::lastTabSkipping(const QVWidget* skipped) const {
    for (QVWidget* c = tabBar.lastChild(); c; c = c->previousSibling())
        if (c != skipped && isTab(c) && !isDyingInTree(c)) return c;
    return nullptr;
}

void QVTabContainer::paintInsertionMarker(DrawList& painter, const PaintProps& props) {
    if (!dragging_ || detached_) return;
    QVWidget* anchor = getTabButtonSkipping(targetIndex_, placeholder_.get());
    const bool trailing = anchor == nullptr;
    if (trailing) anchor = lastTabSkipping(placeholder_.get());
    if (!anchor) return;
    const jx::Rect a = anchor->getRect();
    if (a.width < 1 || a.height < 1) return;
    const int32_t dpi = tabBar.getDpi().to;
    int32_t thickness = dpi / 32, offset = dpi / 64;
    if (thickness < 2) thickness = 2, offset = 1;
    jx::Rect marker;
    if (tabBar.getAxis() == QVBoxLayout::kAxisX)
        marker = {(trailing ? a.x + a.width : a.x) - offset, a.y, thickness, a.height};
    else
        marker = {a.x, (trailing ? a.y + a.height : a.y) - offset, a.width, thickness};
    const WidgetPoint t = tabBar.getChildTranslation();
    marker.x += t.x, marker.y += t.y;
    marker = marker.intersect(tabBar.getContentRect());
    if (marker.width < 1 || marker.height < 1) return;
    const uint32_t colour = (props.textColor >> 24) ? props.textColor : 0xFFFFFFFFu;
    painter.fillRectInt(marker, (colour & 0x00FFFFFFu) | 0xDC000000u);
}

} // namespace qv
