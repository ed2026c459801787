// The hierarchical list view's synchronisation: the source's recorded
// changes are applied to the built levels of rows in one pass (removed
// rows deleted, inserted ones created empty and filled while the level is
// re-indexed, changed ones refreshed with their cells offered for reuse),
// or, when the records cannot be trusted, all rows are rebuilt. Then the
// row references and the rows' "selected" states are brought up to date.
#include <algorithm>

#include "base/process_services.h"
#include "ui/lists/list_view.h"

namespace qv {

namespace {

constexpr uint32_t kFlagDisabled = 0x20, kFlagHidden = 0x40;
constexpr uint32_t kLeftRight = QVWidget::kGravityLeft | QVWidget::kGravityRight;

QVSubtreeLayout* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVSubtreeLayout>(w) : nullptr;
}

QVSubtreeLayout* nextRowSibling(QVWidget* w) {
    for (w = w ? w->nextSibling() : nullptr; w; w = w->nextSibling())
        if (QVSubtreeLayout* r = asRow(w)) return r;
    return nullptr;
}

// The layout's row at a child index, or null.
QVWidget* childAtIndex(QVListBoxLayout* layout, int32_t index) {
    return index < 0 ? nullptr : layout->getChildAt(index);
}

// The subtree layout whose children layout is `layout`, or null.
QVSubtreeLayout* ownerRow(QVListBoxLayout* layout) {
    // The top-level layout has no owning row and gives null, which applyModifications takes as a
    // level that is always built.
    QVSubtreeLayout* r = asRow(layout->parent);
    return r && &r->childrenLayout == layout ? r : nullptr;
}

} // namespace

// While this is false, the positions of the built rows may differ from the source's, so the two
// reference syncs below do not look rows up by item.
bool QVListView::rowsSearchable() const {
    return !rowStore.rebuildPending && !rowStore.hasRecordedChanges();
}

bool QVListView::syncRows() {
    if (rowStore.rebuildPending) return rebuildAllRows();
    // Nothing to apply: only the row references are checked, and the selected states are walked
    // only if they were marked stale.
    if (!rowStore.holdsEntries() || !rowStore.hasRecordedChanges()) {
        syncCurrentRow();
        syncSelectedRow();
        if (selectionStatesStale) refreshSelectedStates();
        return false;
    }
    rowStore.applying = true;
    const ListViewRowStore::Node rootNode = rowStore.findNode(rootItem());
    const bool changed = applyModifications(&rowLayout, 0, rootNode);
    if (rowStore.rebuildPending) {
        // A record named a row the level does not hold: the records do
        // not match the rows, so they are all rebuilt from the source.
        rowStore.applying = false;
        // These references belong to the abandoned pass; the rebuild creates its own rows.
        rowStore.newRows.clear();
        return rebuildAllRows();
    }
    rowStore.rebuildPending = false;
    // The records must be reset before the reference syncs, because rowsSearchable refuses a
    // search while changes are recorded.
    rowStore.resetRecords();
    for (WidgetSafePtrT<QVSubtreeLayout>& ref : rowStore.newRows) {
        QVSubtreeLayout* r = ref.get();
        // The list holds weak references; a row deleted since its creation is skipped.
        if (!r) continue;
        r->isPlaceholder = false;
        // Inserted rows are expanded only now, when every level has been re-indexed and their
        // items are set.
        if (expandNewRows) r->expandToDepth(false, -1);
    }
    rowStore.newRows.clear();
    rowStore.applying = false;
    syncSelectedRow();
    syncCurrentRow();
    refreshSelectedStates();
    return changed ? onRowsRebuilt() : false;
}

bool QVListView::rebuildAllRows() {
    rowStore.applying = true;
    // Remembered before deletion so that going from some rows to none is still reported, while
    // going from none to none is not.
    const bool hadRows = rowLayout.firstChild() != nullptr;
    insertingRow = true;
    // The flag stays set while the rows are deleted, as it is around the insertions and removals
    // elsewhere.
    rowLayout.deleteAllChildren();
    insertingRow = false;
    clearRowReferences();
    // Cleared before the rows are built, since they are read from the source's present state and
    // the old records no longer apply to them.
    rowStore.rebuildPending = false;
    rowStore.resetRecords();
    rowStore.applying = false;
    ItemSource* src = source();
    const bool rootHasChildren =
        src && (src->hasChildren(src->rootIndex()) || (src->getItemFlags(src->rootIndex()) & 0x900u));
    if (!rootHasChildren) {
        selectionStatesStale = false;
        return hadRows ? onRowsRebuilt() : false;
    }
    rowStore.applying = true;
    const ItemIndex root = rootItem();
    if (root.isValid()) buildChildRows(root, &rowLayout, 0);
    // buildChildRows has already expanded the rows as needed, so none are left for the expansion
    // step of syncRows.
    rowStore.newRows.clear();
    rowStore.applying = false;
    syncSelectedRow();
    syncCurrentRow();
    refreshSelectedStates();
    if (!hadRows && !rowLayout.firstChild()) return false;
    return onRowsRebuilt();
}

// Works on one level in a fixed order: removals, insertions, updates, then re-indexing, and only
// then the levels below. The recursion finds its rows by their new index, so this level has to be
// finished first. Returns whether rows changed here or below.
bool QVListView::applyModifications(QVListBoxLayout* layout, int32_t depth, ListViewRowStore::Node node) {
    if (node.isNull()) return false;
    QVSubtreeLayout* owner = ownerRow(layout);
    // A level that was not built has no rows to adjust; buildChildRows will read the source as it
    // is when the level is first needed.
    if (owner && !owner->childrenBuilt) return false;
    ItemSource* src = source();
    ListViewRowRecord& rec = rowStore.rowRecordOf(node);
    const ItemIndex parent = rec.item;
    ListviewTreeState::Node t = treeState.nodeForItem(parent);
    RowRangeTracker& mods = rec.data.modifications;
    bool changed = false;
    // The lowest index touched; rows before it keep their items. With a removal at 4, an insertion
    // at 2 and an update at 7 it ends as 2. INT32_MAX means no change and skips the re-indexing.
    int32_t e = INT32_MAX;
    if (!mods.removed.empty()) {
        removeRowRange(layout, mods.removed);
        changed = true;
        e = mods.removed[0].first;
    }
    if (!mods.inserted.empty()) {
        insertPlaceholderRows(layout, depth, mods.inserted);
        changed = true;
        e = std::min(e, mods.inserted[0].first);
    }
    for (size_t i = 0; i < mods.changed.size(); ++i) {
        updateRowRange(layout, parent, mods.changed[i].first, mods.changed[i].second);
        e = std::min(e, mods.changed[i].first);
        changed = true;
    }
    // Counted after removals and insertions, so it is the new number of rows.
    const int32_t n = layout->childCount();
    mods.clear();
    if (src && e < n) {
        // Sorted nodes let h advance along with the rows; those before the first touched row are
        // skipped.
        treeState.sortChildren(t);
        ListviewTreeState::Node h = t.isNull() ? ListviewTreeState::Node{} : t.firstChild();
        while (h && h.data().item.row < e) h = h.nextSibling();
        ItemIndex item = src->childAt(e, parent);
        for (QVSubtreeLayout* r = asRow(childAtIndex(layout, e)); r; r = nextRowSibling(r)) {
            // A row that moved takes over the item now at its position. If one row is inserted at
            // 1 before rows b and c, the placeholder is filled with item 1, and b and c go from 1
            // and 2 to 2 and 3.
            if (r->item.isValid() && !(r->item == item)) {
                r->item = item;
                r->itemFlags = item.isValid() ? src->getItemFlags(item) : 0;
                updateItemWidget(kFillItem, item, &r->row);
                setRowState(&r->row, kStateDisabled, r->itemFlags & kFlagDisabled);
                const int32_t vis = (r->itemFlags & kFlagHidden) ? kGone : kVisible;
                r->row.setVisibility(vis);
                r->setVisibility(vis);
            } else if (!r->item.isValid()) {
                // Only placeholders still have an invalid item here; they receive their cells in
                // this step.
                fillRow(r, item, kFillAll);
            }
            if (h && h.data().item == item) {
                h.data().data.rowWidget = r;
                h = h.nextSibling();
            }
            item = src->nextSibling(item);
        }
    }
    // The first child may have arrived or the last one gone, so the owner's children layout and
    // expand button are set again.
    if (owner && changed) {
        owner->childrenLayout.setVisibility(owner->expanded && layout->firstChild() ? kVisible : kGone);
        owner->firstCell.setHasChildren(isItemExpandable(parent));
    }
    for (ListViewRowStore::Node m = node.firstChild(); m; m = m.nextSibling()) {
        QVSubtreeLayout* r = asRow(childAtIndex(layout, rowStore.rowRecordOf(m).item.row));
        // The row at the recorded index must show the recorded item. If not, the flag set below
        // makes every caller return and syncRows rebuild all rows.
        if (!r || !(r->item == rowStore.rowRecordOf(m).item)) {
            if (!missingRowLogged) {
                missingRowLogged = true;
                threadLogger().warning("QVListView: the source's changes do not match the rows; "
                                       "all rows are rebuilt");
            }
            rowStore.rebuildPending = true;
            return true;
        }
        // The call stands left of the "or" so that it runs even when changed is already true.
        changed = applyModifications(&r->childrenLayout, depth + 1, m) || changed;
        if (rowStore.rebuildPending) return true;
    }
    return changed;
}

// Ranges are inclusive, ascending and count the rows as they were before any removal. The index
// therefore advances over deleted rows too: (1,2) and (4,4) on a b c d e f remove b, c and e.
void QVListView::removeRowRange(QVListBoxLayout* layout, const ItemRangeList& ranges) {
    if (!layout->firstChild() || ranges.empty()) return;
    insertingRow = true;
    int32_t index = 0;
    QVWidget* w = layout->firstChild();
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto [first, last] = ranges[i];
        while (w && index < first) {
            w = w->nextSibling();
            ++index;
        }
        while (w && index <= last) {
            // Read before the row is unlinked and deleted.
            QVWidget* next = w->nextSibling();
            layout->removeChild(w, 0);
            delete w;
            w = next;
            ++index;
        }
    }
    insertingRow = false;
}

// Each range is a position and a count, and positions do not count placeholders added by this
// call, which is why index stays put on insertion. Ranges (1,1) and (2,1) on a b c give a X b Y c.
// A position past the last row appends.
void QVListView::insertPlaceholderRows(QVListBoxLayout* layout, int32_t level, const ItemRangeList& ranges) {
    if (ranges.empty()) return;
    int32_t index = ranges[0].first;
    QVWidget* r = childAtIndex(layout, index);
    for (size_t i = 0; i < ranges.size(); ++i) {
        const auto [position, count] = ranges[i];
        while (r && index < position) {
            r = nextRowSibling(r);
            ++index;
        }
        for (int32_t k = 0; k < count; ++k) {
            // Created without an item; applyModifications fills the row once it knows which item
            // stands at its index.
            QVSubtreeLayout* row = createRow(ItemIndex::invalid(), level);
            row->isPlaceholder = true;
            rowStore.newRows.emplace_back(row);
            insertRow(layout, row, r);
        }
    }
}

void QVListView::updateRowRange(QVListBoxLayout* layout, const ItemIndex& parent, int32_t first,
                                int32_t last) {
    ItemSource* src = source();
    if (!src) return;
    QVSubtreeLayout* r = asRow(childAtIndex(layout, first));
    ItemIndex item = src->childAt(first, parent);
    const int32_t columns = src->getColumnCount();
    for (int32_t step = 0; step <= last - first && r && item.isValid(); ++step) {
        if (r->isPlaceholder) {
            r = nextRowSibling(r);
            // A placeholder does not use up a step of the range, nor does the item advance; its
            // content comes later from fillRow.
            --step;
            continue;
        }
        const uint32_t flags = src->getItemFlags(item);
        const uint32_t mask = (flags != r->itemFlags ? 8u : 0u) | (!(item == r->item) ? 2u : 0u);
        r->itemFlags = flags;
        r->item = item;
        // A zero mask skips only the row widget's own update. The cells below are refreshed either
        // way.
        if (mask) {
            updateItemWidget(mask, item, &r->row);
            setRowState(&r->row, kStateDisabled, flags & kFlagDisabled);
            const int32_t vis = (flags & kFlagHidden) ? kGone : kVisible;
            r->row.setVisibility(vis);
            r->setVisibility(vis);
        }
        if (r->getVisibility() == kVisible && columns > 0) {
            QVWidget* g = r->firstCell.itemWidget();
            r->firstCell.setHasChildren(tree && isItemExpandable(item));
            for (int32_t p = 0; p < columns;) {
                QVWidget* owner = p == 0 ? static_cast<QVWidget*>(&r->firstCell) : &r->row;
                // Taken before the old cell can be deleted. After column 0 the next cell is the
                // sibling of the first cell, since the column 0 cell lies inside it.
                QVWidget* following = p == 0 ? r->firstCell.nextSibling() : (g ? g->nextSibling() : nullptr);
                int32_t span = 1;
                QVWidget* w = createItemWidget(item, p, g, span);
                // The old cell is offered for reuse. The same widget back means it was kept,
                // another one replaces it, and null ends the row here and drops the remaining
                // cells.
                if (!w) {
                    if (g) g->removeAndDelete();
                    for (QVWidget* d = following; d;) {
                        QVWidget* next = d->nextSibling();
                        d->removeAndDelete();
                        d = next;
                    }
                    break;
                }
                if (w != g) {
                    // The new cell goes in first because the old one marks the position.
                    owner->insertChild(w, 0, g, 0);
                    if (g) g->removeAndDelete();
                }
                w->setGravity(kLeftRight);
                r->row.setChildColumnSpan(p == 0 ? static_cast<QVWidget*>(&r->firstCell) : w, span);
                p = span >= 1 ? p + span : columns;
                g = following;
            }
        }
        r = nextRowSibling(r);
        item = src->nextSibling(item);
    }
}

int32_t QVListView::refreshSelectedStates() {
    SelectionRangeSet ranges;
    selection.effectiveRanges(ranges);
    std::function<void(QVWidget*)> walk = [&](QVWidget* level) {
        for (QVWidget* c = level->firstChild(); c; c = c->nextSibling()) {
            QVSubtreeLayout* r = asRow(c);
            if (!r) continue;
            const bool on = r->item.isValid() && ranges.containsRow(r->item.parentIndex(), r->item.row);
            setRowState(&r->row, kStateSelected, on);
            // Built levels are walked even when collapsed, so their states are right when they
            // open again.
            if (r->childrenBuilt) walk(&r->childrenLayout);
        }
    };
    walk(&rowLayout);
    selectionStatesStale = false;
    return 0;
}

void QVListView::syncCurrentRow() {
    const ItemIndex cur =
        selection.currentItem().isEmpty() ? ItemIndex::invalid() : selection.currentItem().index();
    QVSubtreeLayout* r = currentRow.get();
    if (r && cur.isValid() && r->shows(cur)) return;
    if (r) setRowState(&r->row, kStateFocused, false);
    currentRow = nullptr;
    if (!cur.isValid()) return;
    // The rows already at hand are tried before a search. If the rows cannot be searched, the
    // reference stays empty until a later sync.
    if (actionRow && actionRow->shows(cur))
        currentRow = actionRow.get();
    else if (firstSelectedRow && firstSelectedRow->shows(cur))
        currentRow = firstSelectedRow.get();
    else if (rowsSearchable())
        currentRow = rowOfItem(cur, false);
    // The row shows the focused state only while the list view itself has the focus.
    if (QVSubtreeLayout* now = currentRow.get())
        setRowState(&now->row, kStateFocused, QVWidget::getFocusedWidget() == this);
}

void QVListView::syncSelectedRow() {
    const ItemIndex item =
        firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index();
    if (!item.isValid()) {
        firstSelectedRow = nullptr;
        return;
    }
    // A reference that still shows the item is kept, which spares the search on most calls.
    if (firstSelectedRow && firstSelectedRow->shows(item)) return;
    firstSelectedRow = nullptr;
    if (actionRow && actionRow->shows(item))
        firstSelectedRow = actionRow.get();
    else if (currentRow && currentRow->shows(item))
        firstSelectedRow = currentRow.get();
    else if (rowsSearchable())
        firstSelectedRow = rowOfItem(item, false);
}

} // namespace qv
