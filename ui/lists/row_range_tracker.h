#pragma once
// What changed under one parent row between two layout passes, so a view
// applies the difference once instead of rebuilding rows at every
// notification. Three numberings: "applied" is the one the view last
// applied, "current" the source's now, "intermediate" the applied one
// without the removed rows (also the current one without the inserted
// rows). The consumer removes `removed` (applied numbering), inserts
// `inserted` (intermediate numbering), refreshes `changed` (current
// numbering) and then calls clear().
#include <cstdint>

#include "ui/core/item_source.h"

namespace qv {

class RowRangeTracker {
public:
    // [first, last] pairs: rows of the applied state that are gone;
    // ascending, no two touching.
    ItemRangeList removed;
    // {position, count} pairs: count new rows before intermediate row
    // `position`; ascending positions, one entry per position.
    ItemRangeList inserted;
    // [first, last] pairs of changed rows (may be left unsorted).
    ItemRangeList changed;
    bool resetPending = false;

    // From an items-changed notification (current numbering).
    void addChanged(const ItemRangeList& ranges);
    // From a begin-insert notification: {position, count} in the current
    // numbering before the insertion.
    void addInserted(const ItemRangeList& ranges);
    // From a begin-remove notification: [first, last] in the current
    // numbering before the removal.
    void addRemoved(const ItemRangeList& ranges);
    void markReset();
    void clear();

private:
    void shiftChangedForInsert(const ItemRangeList& insertions);
    void shiftChangedForRemove(const std::vector<ItemRangeList::Pair>& removals);
};

} // namespace qv
