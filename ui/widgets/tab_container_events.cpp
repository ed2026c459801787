// The tab container's input: selection on press, close buttons, Ctrl+Tab
// and the gamepad shoulders; its layout pass: the strip's scroll animation,
// the tab kept in view and the dropdown chevron.
#include <algorithm>

#include "base/animation_manager.h"
#include "ui/core/base_window.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/tab_container.h"

namespace qv {

namespace {

constexpr double kScrollSeconds = 0.18;
constexpr int32_t kKeyTab = 12;
constexpr int32_t kKeyShoulderL = 101;
constexpr int32_t kKeyShoulderR = 102;

double animationNow() {
    AnimationManager* m = animationManagerIfAny();
    return m ? m->now() : 0.0;
}

// Below 1.0 the tab's rectangle can still change from pass to pass, so callers must not treat one
// computed offset as final.
bool tabAnimating(const QVBoxLayout& bar, const QVWidget* tab) {
    return bar.layoutAnimation && bar.getChildAnimationProgress(tab) < 1.0;
}

} // namespace

// The chain is fixed: page, content root, root layout, container. Only a direct child of the
// content root resolves; a widget nested deeper in a page gives null.
QVTabContainer* getTabContainerOfPage(const QVWidget* widget) {
    if (!widget || !jx::typedObjectCast<QVTabContainerContentRoot>(widget->parent)) return nullptr;
    QVWidget* root = widget->parent->parent;
    return root ? jx::typedObjectCast<QVTabContainer>(root->parent) : nullptr;
}

QVTabContainer* getTabContainerOfTabButton(const QVWidget* widget) {
    if (!widget || !jx::typedObjectCast<QVTabButtonLayout>(widget->parent)) return nullptr;
    QVWidget* root = widget->parent->parent;
    return root ? jx::typedObjectCast<QVTabContainer>(root->parent) : nullptr;
}

// Climbs from the clicked widget to the nearest tab and returns right after closeTab, so the walk
// never goes on through a tree that closing has changed. False means no tab was met below the
// container.
bool QVTabContainer::handleCloseClick(QVWidget* target) {
    for (QVWidget* w = target; w && w != this; w = w->parent) {
        if (!isTab(w)) continue;
        closeTab(findPageForButton(w));
        return true;
    }
    return false;
}

bool QVTabContainer::onEvent(WidgetEvent& event) {
    QVWidget* target = event.target;
    const bool onTab = isTab(target);
    if (movableTabs_ && handleDragEvent(event)) return true;
    // takeSwallowedClick() comes last in the condition, so it is asked only for a click on a tab
    // or on the tab that was pressed. When it answers true, the click ends here and cannot select.
    if (event.type == kEventClick && (onTab || (target && target == pressedTab_.get())) &&
        takeSwallowedClick())
        return true;
    if ((event.type == kEventClick || event.type == kEventMouseDown) && onTab) {
        setValue(getTabIndex(target));
        return true;
    }
    if (event.type == kEventClick && target && target->id == QVID("tab-close") && handleCloseClick(target))
        return true;
    if (event.type == kEventKeyDown && keyboardNavigation_ && handleKey(event)) return true;
    return QVWidget::onEvent(event);
}

bool QVTabContainer::handleKey(const WidgetEvent& event) {
    const bool shift = event.modifiers & kModShift;
    int32_t step = 0;
    if (event.key == kKeyShoulderL)
        step = -1;
    else if (event.key == kKeyShoulderR)
        step = shift ? -1 : 1;
    else if (event.key == kKeyTab && (event.modifiers & kModCtrl) && !(event.modifiers & kModAlt))
        step = shift ? -1 : 1;
    if (step == 0) return false;
    const int32_t count = getTabCount();
    int32_t index = getValue() + step;
    // % keeps the sign of the dividend, so count is added before the second remainder: with 5
    // tabs, index -1 gives (5 - 1) % 5 = 4 and index 5 gives 0. The count test avoids a division
    // by zero; an empty strip then fails the range check below.
    if (wrapNavigation_ && count > 0) index = (count + index % count) % count;
    if (index < 0 || index >= count) return false;
    setCurrentIndex(index, false);
    scrollTabIntoView(index);
    focusCurrentPage(0);
    return true;
}

// The result tells whether the focus ended inside the page. Handing it back to the previous widget
// or to the page's tab button still gives false.
bool QVTabContainer::focusCurrentPage(int32_t reason) {
    QVWidget* page = currentPage.get();
    if (!page) return false;
    // A safe pointer, because activation and focus changes can run handlers that delete this
    // widget.
    WidgetSafePtrT<QVWidget> remembered(getFocusedWidget());
    auto contains = [page] {
        QVWidget* f = getFocusedWidget();
        return f && (f == page || isAncestorOf(page, f));
    };
    auto* activating = jx::typedObjectCast<QVBaseActivatingWidget>(page);
    if (activating && activating->acceptsActivation()) {
        activateWindowOf(page, 0, 4);
        if (contains()) return true;
    }
    focusDefaultDescendant(page, reason);
    if (contains()) return true;
    QVWidget* old = remembered.get();
    if (old && old != getFocusedWidget() && old->isVisibleInTree())
        setFocusedWidget(old, reason);
    else if (QVButton* tab = getTabButtonOfPage(page))
        setFocusedWidget(tab, reason);
    return false;
}

// ---- strip scrolling ----

int32_t QVTabContainer::getScrollOffsetToShow(const QVWidget* tab) const {
    // Finds the smallest scroll along the strip's axis that shows the tab. With a view of 300 at
    // offset 100, a tab at 50 gives 50, a tab at 380 that is 80 long gives 380 + 80 - 300 = 160,
    // and an 80 long tab at 200 leaves 100.
    const bool horizontal = tabBar.getAxis() == QVBoxLayout::kAxisX;
    const jx::Rect& r = tab->getRect();
    const jx::Rect content = tabBar.getContentRect();
    const int32_t p = horizontal ? r.x : r.y;
    const int32_t l = horizontal ? r.width : r.height;
    const int32_t v = horizontal ? content.width : content.height;
    const int32_t o = tabBar.getScrollOffset();
    if (p < o) return p;
    if (o + v < p + l) return p + l - v;
    return o;
}

void QVTabContainer::scrollTabIntoView(int32_t index) {
    QVButton* tab = getTabButton(index);
    if (!tab) return;
    // The tab's rectangle and the strip's content size are read next, so the layout has to be
    // current; otherwise the target would come from old positions.
    tabBar.relayoutAtSize();
    const int32_t target = getScrollOffsetToShow(tab);
    // While the tab itself is animating, a tween to one fixed target could end in the wrong place.
    // The offset jumps instead, and keptInView_ makes keepTabInView() compute it again in each
    // layout pass until the tab has settled.
    if (tabAnimating(tabBar, tab)) {
        keptInView_ = tab;
        tabBar.setScrollOffset(target, true);
        scrollRunning_ = false;
        return;
    }
    if (target == tabBar.getScrollOffset()) return;
    if (scrollAnimated_) {
        scrollRunning_ = true;
        scrollFrom_ = tabBar.getScrollOffset();
        scrollTo_ = target;
        scrollStart_ = animationNow();
        scrollEnd_ = scrollStart_ + kScrollSeconds;
        invalidate();
        return;
    }
    tabBar.setScrollOffset(target, true);
    scrollRunning_ = false;
}

void QVTabContainer::stepScrollAnimation() {
    if (!scrollRunning_) return;
    double t =
        scrollEnd_ > scrollStart_ ? (animationNow() - scrollStart_) / (scrollEnd_ - scrollStart_) : 1.0;
    t = std::clamp(t, 0.0, 1.0);
    // Fast at first, then slowing: t = 0.5 gives 1 - 0.5 * 0.5 = 0.75, so a scroll from 0 to 200
    // is already at 150 at half time.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    tabBar.setScrollOffset(int32_t(scrollFrom_ + (scrollTo_ - scrollFrom_) * eased), true);
    if (t >= 1.0)
        scrollRunning_ = false;
    else
        invalidate();
}

void QVTabContainer::keepTabInView() {
    QVWidget* tab = keptInView_.get();
    if (!tab) return;
    tabBar.relayoutAtSize();
    tabBar.setScrollOffset(getScrollOffsetToShow(tab), true);
    if (tabAnimating(tabBar, tab))
        invalidate();
    else
        keptInView_ = nullptr;
}

void QVTabContainer::placeOverflowMenuButton() {
    const bool horizontal = tabBar.getAxis() == QVBoxLayout::kAxisX;
    const bool show = overflowMode_ == kOverflowDropdown && tabBar.getScrollLimit() > 0;
    overflowButton.setVisibility(show ? kVisible : kGone);
    int32_t extent = 0;
    if (show) {
        PreferredSize size;
        overflowButton.calculateLayoutConstraints(
            size, AvailableSize{uint16_t(kUnconstrained), uint16_t(kUnconstrained)});
        extent = horizontal ? size.prefWidth : size.prefHeight;
    }
    // Remembers how much of the bar's end padding belongs to the chevron, so only the difference
    // is applied. With a right padding of 4 and a chevron 24 wide, showing gives 28 and hiding
    // gives 28 + 0 - 24 = 4, which keeps the strip's own padding.
    int32_t& applied = horizontal ? menuPaddingX : menuPaddingY;
    if (extent != applied) {
        int16_t* pad = tabBar.padding;
        if (horizontal)
            tabBar.setPadding(pad[0], pad[1], int16_t(pad[2] + extent - applied), pad[3]);
        else
            tabBar.setPadding(pad[0], pad[1], pad[2], int16_t(pad[3] + extent - applied));
        applied = extent;
    }
    if (!show) return;
    const jx::Rect bar = tabBar.getRect();
    const int32_t x = bar.x + rootLayout.getRect().x, y = bar.y + rootLayout.getRect().y;
    if (horizontal)
        overflowButton.setRect({x + bar.width - extent, y, extent, bar.height});
    else
        overflowButton.setRect({x, y + bar.height - extent, bar.width, extent});
}

void QVTabContainer::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVWidget::layoutChildren(context, force, underTransform);
    stepTabDragInLayout();
    stepScrollAnimation();
    keepTabInView();
    // The second test covers a mode that has just left the dropdown: one more call hides the
    // button and takes its padding back.
    if (overflowMode_ == kOverflowDropdown || overflowButton.getVisibility() != kGone)
        placeOverflowMenuButton();
}

} // namespace qv
