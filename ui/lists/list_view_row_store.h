#pragma once
// What the hierarchical list view's source changed since the view last
// synchronised its rows: per parent item, the removed, inserted and
// changed rows of its children. The records live in an item state map, so
// they stay attached to their parent items while the source inserts,
// removes and reorders; the view reads them before its next layout and
// then drops them all.
#include <cstdint>
#include <vector>

#include "ui/core/widget_listener.h"
#include "ui/lists/row_range_tracker.h"
#include "ui/lists/trees/hindex_map.h"

namespace qv {

class QVSubtreeLayout;

namespace ListViewModifications {
struct EntryData {
    RowRangeTracker modifications;
    WidgetSafePtrT<QVWidget> rowWidget;

    bool hasRanges() const {
        return !modifications.removed.empty() || !modifications.inserted.empty() ||
               !modifications.changed.empty();
    }
};
} // namespace ListViewModifications

using ListViewRowRecord = HIndexMapNodeDataT<ListViewModifications::EntryData>;

class ListViewRowStore : public HIndexMapT<ListViewModifications::EntryData> {
public:
    ListViewRowStore() = default;
    ~ListViewRowStore() override;

    ListViewRowRecord& rowRecordOf(Node n) { return n.data(); }

    // ---- reactions to the source (the view forwards them) ----
    void sourceGone();
    void setSource(ItemSource* source);
    void beginReset() { rebuildPending = true; }
    void endReset();
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges);
    void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges);
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges);
    void beginReorder(std::span<const ItemRef> parents) { prepareReorder(parents); }
    void endReorder() { HIndexMapT::endReorder(); }

    // Drops every record; only the root node stays.
    void resetRecords();
    // The store holds nodes at all (false only without a source).
    bool holdsEntries() const { return index.count() > 0; }
    // Some node recorded a range since the last reset of the records (the
    // bare root node of a bound source does not count).
    bool hasRecordedChanges() const { return changesRecorded; }

    std::vector<WidgetSafePtrT<QVSubtreeLayout>> newRows;
    bool rebuildPending = false;
    bool applying = false;

private:
    RowRangeTracker* trackerFor(const ItemIndex& parent);
    bool changesRecorded = false;
};

} // namespace qv
