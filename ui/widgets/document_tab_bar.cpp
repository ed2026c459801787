#include "ui/widgets/document_tab_bar.h"

#include <cstdlib>

#include "ui/core/widget_event.h"

namespace qv {

namespace {
constexpr int32_t kDragThreshold = 6;
constexpr int32_t kSpacerWidth = 8;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
} // namespace

QVDocumentTab::QVDocumentTab() {
    closeButton.setId(QVID("doc-tab-close"));
    closeButton.addClass(QVID("doc-tab-close"));
    layout.insertChild(&closeButton, 0, nullptr, 0);
    // A button is hit as a whole; the close element inside must be reachable.
    flags &= ~uint32_t(kHitSelfOnly);
}

QVDocumentTab::~QVDocumentTab() {
    if (closeButton.parent) closeButton.parent->removeChild(&closeButton, 1);
}

QV_CSS_TYPE_NAMED(QVDocumentTabStrip)

void QVDocumentTabStrip::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVBoxLayout::calculateContentPreferredSize(out, available);
    out.minWidth = out.prefWidth = 0;
    out.maxWidth = kUnlimitedSize;
}

QV_CSS_TYPE_NAMED(QVDocumentTabBar)

QVDocumentTabBar::QVDocumentTabBar() {
    strip.addClass(QVID("doc-tab-strip"));
    strip.setDistribution(kDistributePreferred);
    strip.setMainAxisAlign(0);
    strip.setCrossAxisAlign(kAlignGravity);
    strip.setGravity(kAllSides);
    strip.setOverflow(kOverflowScroll);
    addClass(QVID("doc-tab-bar"));
    setDistribution(kDistributeGravity);
    setMainAxisAlign(0);
    setCrossAxisAlign(kAlignGravity);
    setGravity(kGravityLeft | kGravityRight | kGravityTop);
    insertChild(&strip, 0, nullptr, 0);
    spacer.flags &= ~kFocusable;
    strip.insertChild(&spacer, 0, nullptr, 0);
}

QVDocumentTabBar::~QVDocumentTabBar() {
    if (spacer.parent == &strip) strip.removeChild(&spacer, 1);
    if (strip.parent == this) removeChild(&strip, 1);
}

void QVDocumentTabBar::appendTab(QVWidget* tab) {
    if (!tab) return;
    strip.insertChild(tab, 0, &spacer, 0);
    tabs.push_back(tab);
}

int32_t QVDocumentTabBar::tabIndexOf(const QVWidget* widget) const {
    const QVWidget* w = widget;
    while (w && !jx::typedObjectCast<QVDocumentTab>(w)) w = w->parent;
    if (!w) return -1;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] == w) return int32_t(i);
    return -1;
}

bool QVDocumentTabBar::isCloseElement(const QVWidget* target, int32_t index) const {
    auto* tab = jx::typedObjectCast<QVDocumentTab>(tabs[size_t(index)]);
    return tab && target && (target == &tab->closeButton || isAncestorOf(&tab->closeButton, target));
}

void QVDocumentTabBar::revealTab(int32_t index) {
    revealIndex = index;
    invalidateLayout(1, true);
}

bool QVDocumentTabBar::dragMove() {
    const WidgetPoint pointer = getPointerPosition();
    if (!dragging && std::abs(pointer.x - pressX) < getDpi().scaleLength(kDragThreshold)) return false;
    dragging = true;
    const int32_t x = strip.convertFromRoot(pointer).x + strip.getScrollOffset();
    if (tabs.empty()) return true;
    int32_t index = int32_t(tabs.size()) - 1;
    for (size_t i = 0; i < tabs.size(); ++i) {
        const jx::Rect& r = tabs[i]->getRect();
        if (r.x + r.width / 2 > x) {
            index = int32_t(i);
            break;
        }
    }
    if (index == dragIndex || !onReorder) return true;
    const int32_t from = dragIndex;
    dragIndex = index;
    onReorder(userData, from, index);
    return true;
}

bool QVDocumentTabBar::onEvent(WidgetEvent& event) {
    const int32_t index = tabIndexOf(event.target);
    switch (event.type) {
    case kEventMouseDown:
        if (index < 0) break;
        if (event.button == 2 && onClose) {
            onClose(userData, index);
            return true;
        }
        if (isCloseElement(event.target, index)) break;
        if (event.button == 1 && onSelect) onSelect(userData, index);
        dragIndex = index;
        pressX = getPressPositionInRoot().x;
        dragging = false;
        break;
    case kEventMouseMove:
        if (dragIndex >= 0 && dragMove()) return true;
        break;
    case kEventMouseUp:
        if (dragIndex >= 0) {
            const bool ran = dragging;
            dragIndex = -1;
            dragging = false;
            if (ran) return true;
        }
        break;
    case kEventContextMenu:
        if (index >= 0 && onContextMenu) {
            onContextMenu(userData, index, event.target, WidgetPoint{event.x, event.y});
            return true;
        }
        break;
    case kEventClick:
        if (index < 0) break;
        if (isCloseElement(event.target, index) && onClose) onClose(userData, index);
        return true;
    default:
        break;
    }
    return QVBoxLayout::onEvent(event);
}

void QVDocumentTabBar::sizeSpacer() {
    if (spacerState == kSpacerWidth) return;
    spacerState = kSpacerWidth;
    LayoutParams lp;
    lp.minWidth = lp.prefWidth = lp.maxWidth = kSpacerWidth;
    spacer.setLayoutParams(lp);
}

void QVDocumentTabBar::onScaleChanged(float oldScale) {
    QVBoxLayout::onScaleChanged(oldScale);
    spacerState = -1;
}

void QVDocumentTabBar::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    sizeSpacer();
    QVBoxLayout::layoutChildren(context, force, underTransform);
    const int32_t reveal = revealIndex;
    revealIndex = -1;
    if (reveal >= 0 && size_t(reveal) < tabs.size()) revealChild(&strip, tabs[size_t(reveal)], 3, 0);
}

} // namespace qv
