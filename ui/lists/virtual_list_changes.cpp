// The virtual list's update pass: source changes recorded since the last
// pass are applied to the realised rows in place. Removed rows are
// recycled and the gap closed, inserted rows are bound where they fall in
// the band (kept to the anchor: the list's top, its bottom, or the rows on
// screen), every remaining row takes its new index, and changed rows
// re-read their flags and cells. Rows that stay keep their widgets.
#include <algorithm>

#include "ui/lists/list_view_virtual.h"
#include "ui/lists/virtual_list_internal.h"

namespace qv {

using namespace virtual_list;

namespace {

// Rows of the applied numbering removed before applied row r; -1 when r
// itself was removed.
int32_t removedBefore(const ItemRangeList& removed, int32_t r) {
    int32_t n = 0;
    for (const auto& [a, b] : removed.pairs()) {
        if (r < a) break;
        if (r <= b) return -1;
        n += b - a + 1;
    }
    return n;
}

// The current row of intermediate row i: the blocks inserted before it
// push it down.
int32_t currentOf(const ItemRangeList& inserted, int32_t i) {
    int32_t n = i;
    for (const auto& [position, count] : inserted.pairs()) {
        if (position > i) break;
        n += count;
    }
    return n;
}

// Whether current row n is one of the inserted rows.
bool isInserted(const ItemRangeList& inserted, int32_t n) {
    int32_t before = 0;
    for (const auto& [position, count] : inserted.pairs()) {
        const int32_t first = position + before;
        if (n < first) return false;
        if (n < first + count) return true;
        before += count;
    }
    return false;
}

} // namespace

void QVListViewVirtualContainer::applyPendingChanges() {
    if (inPass) return;
    FlagGuard pass(inPass);
    FlagGuard allow(insertAllowed);
    ItemSource* src = owner->source();
    if (tracker.resetPending || !src) {
        clearEmpty();
        tracker.clear();
        relayoutAll = true;
        return;
    }
    const ItemIndex root = owner->rootItem();
    if (!firstChild()) {
        tracker.clear();
        if (src->hasChildren(root)) {
            const int32_t m = anchorMode();
            relayoutAll = true;
            layoutPass();
            if (m == kAnchorBottom && owner->scrollInfo().yMax > 0) {
                owner->scrollInfo().y = owner->scrollInfo().yMax;
                relayoutAll = true;
                layoutPass();
            }
        }
        relayoutAll = true;
        invalidateLayout(2, true);
        return;
    }
    if (tracker.removed.empty() && tracker.inserted.empty() && tracker.changed.empty()) return;
    // A new row count changes the content height, which sizes a view that
    // fits its content (a menu): the ancestors measure again.
    const int32_t level = tracker.removed.empty() && tracker.inserted.empty() ? 2 : 3;
    tracker.removed.normalize();
    tracker.changed.normalize();
    const int32_t m = anchorMode();
    const Geometry g = geometry();
    applyRemovedRanges(m, g);
    if (firstChild() && !tracker.inserted.empty()) applyInsertedRanges(m, g);
    rebindSurvivors();
    if (firstChild() && !tracker.changed.empty()) applyChangedRanges();
    updateRealisedRange();
    tracker.clear();
    survivors_.clear();
    relayoutAll = true;
    layoutPass();
    invalidateLayout(level, true);
}

// Every realised row learns where it went; removed ones are recycled and
// the rows after them close the gap, the anchor keeping its place.
void QVListViewVirtualContainer::applyRemovedRanges(int32_t anchor, const Geometry& g) {
    survivors_.clear();
    const int32_t savedTop = firstChild()->rect.y;
    const QVWidget* last = lastChild();
    const int32_t savedBottom = last->rect.y + last->rect.height;
    for (QVWidget* w = firstChild(); w;) {
        QVWidget* next = w->nextSibling();
        QVVirtualListRow* row = asRow(w);
        const int32_t before = removedBefore(tracker.removed, row->item.row);
        if (before < 0)
            owner->recycleRow(row);
        else
            survivors_.push_back({row, currentOf(tracker.inserted, row->item.row - before)});
        w = next;
    }
    if (survivors_.empty()) return forgetRealisedRange();
    int32_t y = savedTop;
    for (const Survivor& s : survivors_) {
        placeAt(s.row, y);
        y += pitchOf(s.row, g.gap);
    }
    if (anchor == kAnchorBottom) {
        const QVWidget* l = lastChild();
        rowOffset += savedBottom - (l->rect.y + l->rect.height);
    }
}

// New rows are bound where inserted blocks fall among the realised rows:
// anchored at the top, blocks just before the first row show too and the
// rows below move down; anchored at the bottom, the rows are stacked up
// from the old bottom and blocks just after the last row show; otherwise
// only blocks between realised rows show, and the first row keeps its
// place. Rows pushed out of the band are recycled.
void QVListViewVirtualContainer::applyInsertedRanges(int32_t anchor, const Geometry& g) {
    ItemSource* src = owner->source();
    const ItemIndex root = owner->rootItem();
    const int32_t count = src->childCount(root);
    const ItemRangeList& ins = tracker.inserted;
    int32_t first = survivors_.front().current, lastRow = survivors_.back().current;
    if (anchor == kAnchorTop)
        while (first > 0 && isInserted(ins, first - 1)) --first;
    if (anchor == kAnchorBottom)
        while (lastRow + 1 < count && isInserted(ins, lastRow + 1)) ++lastRow;
    std::vector<Survivor> placed;
    if (anchor == kAnchorBottom) {
        const QVWidget* l = lastChild();
        int32_t bottom = l->rect.y + l->rect.height;
        const int32_t startBottom = bottom;
        QVWidget* below = nullptr;
        size_t s = survivors_.size();
        for (int32_t n = lastRow; n >= first && startBottom - bottom < g.V + 2 * g.CE; --n) {
            QVVirtualListRow* row = nullptr;
            if (s > 0 && survivors_[s - 1].current == n)
                row = survivors_[--s].row;
            else
                row = bindNewRow(src->childAt(n, root), below);
            placed.push_back({row, n});
            placeAt(row, bottom - (row->getVisibility() == kGone ? 0 : row->rect.height));
            bottom -= pitchOf(row, g.gap);
            below = row;
        }
        while (s > 0) owner->recycleRow(survivors_[--s].row);
        std::reverse(placed.begin(), placed.end());
    } else {
        int32_t y = firstChild()->rect.y;
        const int32_t startY = y;
        size_t s = 0;
        for (int32_t n = first; n <= lastRow; ++n) {
            const bool full = anchor == kAnchorTop ? y - startY >= g.V + 2 * g.CE
                                                   : int64_t(rowOffset) + y >= int64_t(g.V) + g.CE;
            if (full) break;
            QVVirtualListRow* row = nullptr;
            if (s < survivors_.size() && survivors_[s].current == n)
                row = survivors_[s++].row;
            else
                row = bindNewRow(src->childAt(n, root), s < survivors_.size() ? survivors_[s].row : nullptr);
            placeAt(row, y);
            placed.push_back({row, n});
            y += pitchOf(row, g.gap);
        }
        while (s < survivors_.size()) owner->recycleRow(survivors_[s++].row);
    }
    survivors_.swap(placed);
}

// Each kept row shows the item now at its row; a row whose item index
// moved is told so.
void QVListViewVirtualContainer::rebindSurvivors() {
    ItemSource* src = owner->source();
    const ItemIndex root = owner->rootItem();
    for (const Survivor& s : survivors_) {
        const ItemIndex item = src->childAt(s.current, root);
        if (!item.isValid() || item == s.row->item) continue;
        s.row->item = item;
        owner->updateItemWidget(2, item, s.row);
    }
}

// Changed rows re-read their flags (hidden, disabled, separator) and their
// cells.
void QVListViewVirtualContainer::applyChangedRanges() {
    ItemSource* src = owner->source();
    for (QVWidget* w = firstChild(); w; w = w->nextSibling()) {
        QVVirtualListRow* row = asRow(w);
        bool inside = false;
        for (const auto& [a, b] : tracker.changed.pairs())
            if (row->item.row >= a && row->item.row <= b) inside = true;
        if (!inside) continue;
        const uint32_t flags = src->getItemFlags(row->item);
        const uint32_t was = row->itemFlags;
        row->itemFlags = flags;
        if ((flags ^ was) & kFlagHidden) row->setVisibility(flags & kFlagHidden ? kGone : kVisible);
        if ((flags ^ was) & kFlagDisabled) row->setStateBits(QVWidget::kStateDisabled, flags & kFlagDisabled);
        if (flags & kFlagSeparator)
            row->addClass(QVID("separator"));
        else
            row->removeClass(QVID("separator"));
        owner->updateItemWidget(flags != was ? 12 : 4, row->item, row);
        if (row->getVisibility() != kGone && rect.width > 0) owner->buildRowCells(row, row->item);
    }
}

} // namespace qv
