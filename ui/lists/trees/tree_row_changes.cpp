// The row engine's change tracking: source notifications are recorded per
// row container and applied all at once at the start of the next pass.
#include <algorithm>
#include <climits>

#include "ui/lists/trees/tree_row_engine.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

QVVirtualTreeRow* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVVirtualTreeRow>(w) : nullptr;
}

} // namespace

// ---- the store ----

void RowRangeTrackerStore::grow() {
    const int32_t next = std::min(capacity_ == 0 ? 8 : capacity_ * 2, kMaxRecords);
    records_.resize(size_t(next));
    position_.resize(size_t(next), kNone);
    capacity_ = next;
}

uint16_t RowRangeTrackerStore::allocate(QVTreeViewContainer* container) {
    if (liveCount() >= kMaxRecords) return kNone;
    if (liveCount() >= capacity_) grow();
    uint16_t h = 0;
    while (position_[h] != kNone) ++h;
    position_[h] = uint16_t(live_.size());
    live_.push_back(h);
    records_[h] = Record{};
    records_[h].container = container;
    if (container) container->trackerHandle = h;
    return h;
}

RowRangeTrackerStore::Record* RowRangeTrackerStore::at(uint16_t handle) {
    if (handle >= capacity_ || position_[handle] == kNone) return nullptr;
    return &records_[handle];
}

void RowRangeTrackerStore::free(uint16_t handle) {
    Record* r = at(handle);
    if (!r) return;
    if (r->container && r->container->trackerHandle == handle) r->container->trackerHandle = kNone;
    *r = Record{};
    const uint16_t pos = position_[handle];
    const uint16_t moved = live_.back();
    live_[pos] = moved;
    position_[moved] = pos;
    live_.pop_back();
    position_[handle] = kNone;
}

void RowRangeTrackerStore::releaseForContainer(uint16_t handle) {
    if (Record* r = at(handle)) r->container = nullptr;
    free(handle);
}

void RowRangeTrackerStore::detachAll() {
    while (!live_.empty()) free(live_.back());
}

// ---- recording ----

void TreeRowEngine::invalidateTop() {
    top().invalidateLayout(3, true);
}

void TreeRowEngine::overflowToReset() {
    if (!changesPending) invalidateTop();
    trackers.detachAll();
    resetPending = changesPending = insertRemovePending = 1;
}

RowRangeTrackerStore::Record* TreeRowEngine::trackerFor(const ItemIndex& parent) {
    if (resetPending) return nullptr;
    QVTreeViewContainer* c = nullptr;
    if (parent == view->rootItem()) {
        c = &top();
    } else {
        if (!view->getTree()) return nullptr;
        const ListviewTreeState::Node n = view->treeState.findNode(parent);
        QVVirtualTreeRow* row = n.isNull() ? nullptr : asRow(n.data().data.rowWidget.get());
        if (!row || !row->childContainer) return nullptr;
        c = row->childContainer;
    }
    if (RowRangeTrackerStore::Record* r = trackers.at(c->trackerHandle)) return r;
    const uint16_t h = trackers.allocate(c);
    if (h == RowRangeTrackerStore::kNone) {
        overflowToReset();
        return nullptr;
    }
    return trackers.at(h);
}

void TreeRowEngine::onItemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (resetPending || (!view->getTree() && !(parent == view->rootItem()))) return;
    RowRangeTrackerStore::Record* r = trackerFor(parent);
    if (!r || r->tracker.resetPending) return;
    if (!changesPending) invalidateTop();
    r->tracker.addChanged(ranges);
    changesPending = 1;
}

// Rows moving under an open pass move the selection with them: the pass
// fetches it again.
void TreeRowEngine::onItemsInserted(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (passContext) passContext->forget();
    recordStructural(parent, ranges, true);
}

void TreeRowEngine::onItemsRemoved(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (passContext) passContext->forget();
    recordStructural(parent, ranges, false);
}

void TreeRowEngine::recordStructural(const ItemIndex& parent, const ItemRangeList& ranges, bool insert) {
    if (resetPending || (!view->getTree() && !(parent == view->rootItem()))) return;
    RowRangeTrackerStore::Record* r = trackerFor(parent);
    if (!r) {
        // No row of the parent's children is realised: only the estimate
        // changes.
        if (!resetPending) {
            invalidateTop();
            extentsChanged = 1;
        }
        return;
    }
    if (r->tracker.resetPending) return;
    if (!changesPending) invalidateTop();
    if (insert)
        r->tracker.addInserted(ranges);
    else
        r->tracker.addRemoved(ranges);
    if (!view->rowAnimations.empty()) {
        if (insert)
            view->growInsertAnimationsForInsert(parent, ranges);
        else
            view->shrinkInsertAnimationsForRemove(parent, ranges);
    }
    r->container->invalidateLayout(3, true);
    changesPending = insertRemovePending = 1;
}

void TreeRowEngine::requestReset() {
    if (passContext) passContext->forget();
    if (!changesPending) invalidateTop();
    trackers.detachAll();
    resetPending = changesPending = insertRemovePending = 1;
}

// ---- applying ----

void TreeRowEngine::applyChanges() {
    if (!changesPending) return;
    const bool reset = resetPending;
    resetPending = changesPending = insertRemovePending = 0;
    changesApplied = 1;
    if (reset) {
        trackers.detachAll();
        relayoutRequested = 1;
        ++trace.suppressed;
        top().releaseAllRows();
        --trace.suppressed;
        view->setVerticalRange(0, 0);
        view->averageRowHeight = 0;
        view->contentHeight = 0;
        view->lastScrollY = 0;
        spansDirty = 1;
        return;
    }
    while (trackers.liveCount() > 0) {
        const uint16_t h = trackers.live().back();
        RowRangeTrackerStore::Record* r = trackers.at(h);
        if (r->container) applyTracker(*r);
        trackers.free(h);
    }
}

// The new index of a held row: removed rows give -1, the others move down
// by the removed rows before them and up by the inserted rows before them.
static int32_t mapIndex(int32_t row, const ItemRangeList& removed, const ItemRangeList& inserted) {
    int32_t gone = 0;
    for (size_t i = 0; i < removed.size(); ++i) {
        const auto [a, b] = removed[i];
        if (row > b)
            gone += b - a + 1;
        else if (row >= a)
            return -1;
    }
    int32_t mid = row - gone, added = 0;
    for (size_t i = 0; i < inserted.size(); ++i)
        if (inserted[i].first <= mid) added += inserted[i].second;
    return mid + added;
}

void TreeRowEngine::rebindRow(QVVirtualTreeRow* row, const ItemIndex& item) {
    if (row->item == item) return;
    const bool sameItem = row->item.itemKey == item.itemKey && row->item.source == item.source;
    if (!sameItem) {
        view->detachRowNode(row);
        if (row->childContainer) row->childContainer->releaseAllRows();
    }
    view->bindRow(row, item, QVTreeView::kBindItem);
    if (!sameItem) bindRowNode(row);
}

void TreeRowEngine::applyTracker(RowRangeTrackerStore::Record& record) {
    QVTreeViewContainer* c = record.container;
    if (!c->firstChild()) return;
    const ItemIndex parent = c->parentItem();
    if (!parent.isValid()) {
        ++trace.suppressed;
        c->releaseAllRows();
        --trace.suppressed;
        return;
    }
    RowRangeTracker& t = record.tracker;
    t.removed.normalize();
    ItemSource* src = view->source();
    const bool structural = !t.removed.empty() || !t.inserted.empty();
    std::vector<TreeRowAnim*> ghostRuns;
    if (structural) {
        ++view->structureGeneration;
        spansDirty = 1;
        if (!t.removed.empty()) ghostRuns = ghostRemovedRows(c, t.removed);
        ++trace.suppressed;
        for (QVWidget* w = c->firstChild(); w;) {
            QVWidget* next = w->nextSibling();
            QVVirtualTreeRow* row = asRow(w);
            const int32_t to = mapIndex(row->item.row, t.removed, t.inserted);
            const ItemIndex item = to >= 0 ? src->childAt(to, parent) : ItemIndex{};
            if (!item.isValid())
                giveBackRow(row);
            else
                rebindRow(row, item);
            w = next;
        }
        --trace.suppressed;
        c->recountIndices();
        relayoutRequested = 1;
        for (TreeRowAnim* a : ghostRuns)
            if (std::find(view->rowAnimations.begin(), view->rowAnimations.end(), a) !=
                    view->rowAnimations.end() &&
                a->host.get())
                a->firstItem = ItemRef(a->host->item);
        if (!t.inserted.empty()) animateInsertedRanges(c, parent, t.inserted);
    }
    refreshChangedRows(c, t.changed);
}

bool TreeRowEngine::rowOnScreen(QVVirtualTreeRow* row, bool wholeRow) {
    if (!row || row->parked || row->getVisibility() != QVWidget::kVisible || !(row->opacity > 0))
        return false;
    const int64_t y = int64_t(rowViewportY(row)) - overscroll();
    return y < viewportHeight() && (!wholeRow || y + row->rect.height > 0);
}

// Removed rows still on screen become ghosts hanging on a neighbour: the
// row before the block when it is a plain shown row, else the row after it.
std::vector<TreeRowAnim*> TreeRowEngine::ghostRemovedRows(QVTreeViewContainer* c,
                                                          const ItemRangeList& removed) {
    std::vector<TreeRowAnim*> started;
    if (!view->isRowAnimationEnabled(false) || isInAnimatingContainer(c)) return started;
    for (size_t i = 0; i < removed.size(); ++i) {
        const auto [a, b] = removed[i];
        QVVirtualTreeRow* host = c->rowAtIndex(a - 1);
        const bool below = host && rowOnScreen(host, false) && !host->expanded &&
                           !(host->childContainer && host->childContainer->animating);
        if (!below) {
            host = c->rowAtIndex(b + 1);
            if (host && !rowOnScreen(host, false)) host = nullptr;
        }
        if (!host) continue;
        std::vector<QVVirtualTreeRow*> rows;
        for (QVWidget* w = c->firstChild(); w; w = w->nextSibling())
            if (QVVirtualTreeRow* r = asRow(w); r->item.row >= a && r->item.row <= b && rowOnScreen(r, false))
                rows.push_back(r);
        TreeRowAnim* anim = nullptr;
        for (QVVirtualTreeRow* r : rows) {
            if (!anim) anim = view->createRemoveAnimation(host, below);
            if (!anim) break;
            view->addGhostRow(anim, r);
        }
        c->recountIndices();
        if (!anim) continue;
        view->startRemoveAnimation(anim);
        started.push_back(anim);
    }
    return started;
}

// Rows inserted next to a row on screen grow in, unless a running block
// of the same parent holds them in the part it has still to show. Rows
// inserted among the rows a block has already shown grow in on their own.
void TreeRowEngine::animateInsertedRanges(QVTreeViewContainer* c, const ItemIndex& parent,
                                          const ItemRangeList& inserted) {
    if (!c->firstChild() || !view->isRowAnimationEnabled(true)) return;
    if (TreeExpandAnim* e = view->findExpandAnimation(parent); e && e->expanding) return;
    ItemSource* src = view->source();
    int32_t before = 0;
    for (size_t i = 0; i < inserted.size(); ++i) {
        const int32_t count = inserted[i].second, start = inserted[i].first + before;
        before += count;
        if (count <= 0 || start < c->firstIndex || start > c->lastIndex + 1) continue;
        QVVirtualTreeRow* neighbour = c->rowAtIndex(start - 1);
        if (!neighbour) neighbour = c->rowAtIndex(start + count);
        if (!rowOnScreen(neighbour, true)) continue;
        const ItemIndex first = src->childAt(start, parent), last = src->childAt(start + count - 1, parent);
        if (!first.isValid() || !last.isValid()) continue;
        const bool held =
            std::any_of(view->rowAnimations.begin(), view->rowAnimations.end(), [&](TreeRowAnim* a) {
                const ItemIndex f = a->firstItem.index(), l = a->lastItem.index();
                return !a->isGhost && f.isValid() && l.isValid() && f.parentIndex() == parent &&
                       start > f.row && start <= l.row && a->extent <= start - f.row;
            });
        if (held || subtreeEndIndex(last) - visibleIndex(first) + 1 != count) continue;
        view->startInsertAnimation(first, last, count);
    }
}

// Every refreshed row asks for layout; the container's parent keeps the
// requests below it while the rows refresh and passes one up after.
void TreeRowEngine::refreshChangedRows(QVTreeViewContainer* c, const ItemRangeList& ranges) {
    if (ranges.empty()) return;
    bool refreshed = false;
    {
        HoldPropagation hold(*c);
        for (QVWidget* w = c->firstChild(); w; w = w->nextSibling()) {
            QVVirtualTreeRow* row = asRow(w);
            for (size_t i = 0; i < ranges.size(); ++i) {
                if (row->item.row < ranges[i].first || row->item.row > ranges[i].second) continue;
                view->bindRow(row, row->item, QVTreeView::kBindFull);
                refreshed = true;
                break;
            }
        }
    }
    if (!refreshed) return;
    relayoutRequested = 1;
    c->invalidateLayout(1, true);
}

} // namespace qv
