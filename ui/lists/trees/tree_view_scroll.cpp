// Scrolling an item of the tree view into view: at once through the row
// engine's scroll-into-view pass, or animated by the view's kinetic
// scroller towards the target the row engine computes, aimed again each
// time the engine sets a new scroll range.
#include <algorithm>
#include <climits>

#include "ui/core/kinetic_scroller.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

bool QVTreeView::revealForScroll(const ItemIndex& item) {
    flushPendingRowUpdates();
    const ListviewTreeState::RowLocation loc = engine.revealItem(item);
    return loc.isValid() && loc.item == item;
}

void QVTreeView::scrollItemIntoView(const ItemIndex& item) {
    if (!revealForScroll(item)) return;
    releaseScrollPoolEntry(this);
    scrollTargetItem.release();
    engine.scrollIntoView(item, scaledExtent(focusScrollPadding));
}

void QVTreeView::animateScrollToItem(const ItemIndex& item) {
    if (isScrollInstant()) return scrollItemIntoView(item);
    if (!revealForScroll(item)) return;
    const int32_t padding = scaledExtent(focusScrollPadding);
    if (!expandAnimations.empty()) {
        engine.pendingScrollItem = ItemRef(item);
        engine.pendingScrollMargin = padding;
        return;
    }
    scrollTargetItem.release();
    // The expanded ancestors' rows count in the range it aims within.
    flushPendingRowUpdates();
    aimScrollAt(item, padding, -1);
}

bool QVTreeView::aimScrollAt(const ItemIndex& item, int32_t padding, int64_t from) {
    const ScrollInfo s = getScrollInfo();
    KineticScroller* k = s.yMax > s.yMin ? getKineticScroller(this) : nullptr;
    if (!k) {
        scrollTargetItem.release();
        return false;
    }
    if (!(scrollTargetItem.index() == item)) scrollTargetItem = ItemRef(item);
    scrollTargetPadding = padding;
    const int64_t x = std::clamp(s.x, s.xMin, std::max(s.xMin, s.xMax));
    scrollTargetY = std::clamp<int64_t>(engine.scrollTargetFor(item, padding, from), 0, INT32_MAX);
    k->animateScrollTo(int32_t(x), int32_t(scrollTargetY));
    return true;
}

bool QVTreeView::scrollToItemRunning() {
    if (scrollTargetItem.isEmpty()) return false;
    const KineticScroller* k = getScrollPoolEntry(this);
    if (k && k->aimsAtPosition() && scrollTargetItem.index().isValid()) return true;
    scrollTargetItem.release();
    return false;
}

void QVTreeView::retargetScrollToItem() {
    if (!scrollToItemRunning()) return;
    const ItemIndex item = scrollTargetItem.index();
    if (!expandAnimations.empty()) {
        // Where the row ends up is known once the runs are over.
        const int32_t padding = scrollTargetPadding;
        stopScrollToItem();
        engine.pendingScrollItem = ItemRef(item);
        engine.pendingScrollMargin = padding;
        return;
    }
    // Judged from where the scroll is heading, so that a row that comes
    // into view on the way still gets its padding; an emptied range ends
    // the scroll where it is.
    if (!aimScrollAt(item, scrollTargetPadding, scrollTargetY)) releaseScrollPoolEntry(this);
}

void QVTreeView::stopScrollToItem() {
    if (scrollToItemRunning()) releaseScrollPoolEntry(this);
    scrollTargetItem.release();
}

} // namespace qv
