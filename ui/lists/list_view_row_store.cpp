/*
 * Records source changes per parent item until the view applies them. Notifications pass through
 * trackerFor, which finds the parent's node and marks that something was recorded. Once a rebuild
 * is pending, single ranges are no longer recorded, since all rows will be made anew. Binding
 * another source or losing it drops the records and requests that rebuild.
 */
#include "ui/lists/list_view_row_store.h"

namespace qv {

ListViewRowStore::~ListViewRowStore() {
    resetForSource(nullptr);
}

void ListViewRowStore::sourceGone() {
    clear();
    source = nullptr;
    changesRecorded = false;
    rebuildPending = true;
}

void ListViewRowStore::setSource(ItemSource* s) {
    if (s == source) return;
    resetForSource(s);
    changesRecorded = false;
    rebuildPending = true;
}

void ListViewRowStore::endReset() {
    clear();
    changesRecorded = false;
    // The source's root keeps its node while the source is bound.
    if (source) resetForSource(source);
}

void ListViewRowStore::resetRecords() {
    resetForSource(source);
    changesRecorded = false;
}

RowRangeTracker* ListViewRowStore::trackerFor(const ItemIndex& parent) {
    if (rebuildPending || !source) return nullptr;
    const Node n = nodeForItem(parent);
    if (n.isNull()) return nullptr;
    changesRecorded = true;
    return &n.data().data.modifications;
}

void ListViewRowStore::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!parent.isValid()) return;
    if (RowRangeTracker* t = trackerFor(parent)) t->addChanged(ranges);
}

// prepareInsert runs even when no tracker is available: the map must follow the source's row
// shifts regardless of recording.
void ListViewRowStore::beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (RowRangeTracker* t = trackerFor(parent)) t->addInserted(ranges);
    prepareInsert(parent, ranges);
}

void ListViewRowStore::beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (RowRangeTracker* t = trackerFor(parent)) t->addRemoved(ranges);
    prepareRemove(parent, ranges);
}

} // namespace qv
