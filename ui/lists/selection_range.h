#pragma once
// Selections as ranges of consecutive rows under one parent item, and
// ordered sets of such ranges normalised lazily. The parent is held by an
// ItemRef, so the source keeps it valid through insertions, removals and
// reorders. Sets are ordered by the parent's reference node (its address),
// then by first and last row; within one parent a normalised set has no two
// ranges that overlap or touch.
#include <cstdint>
#include <vector>

#include "ui/core/item_source.h"

namespace qv {

struct SelectionRange {
    ItemRef parent;
    int32_t first = -1;
    int32_t last = -1;

    static SelectionRange fromRows(const ItemIndex& parent, int32_t a, int32_t b) {
        SelectionRange r;
        r.parent = parent;
        r.first = a < b ? a : b;
        r.last = a < b ? b : a;
        return r;
    }
    bool isValid() const { return first >= 0 && !parent.isEmpty() && parent.index().isValid(); }
    uintptr_t parentKey() const { return reinterpret_cast<uintptr_t>(parent.node()); }
    bool holds(int32_t row) const { return first <= row && row <= last; }
    bool equals(const SelectionRange& o) const {
        return parent.index() == o.parent.index() && first == o.first && last == o.last;
    }
    bool parentDiffers(const SelectionRange& o) const { return !(parent.index() == o.parent.index()); }
    // The order of a set: parent node, then first, then last.
    bool orderedBefore(const SelectionRange& o) const {
        if (parentKey() != o.parentKey()) return parentKey() < o.parentKey();
        if (first != o.first) return first < o.first;
        return last < o.last;
    }
};

class SelectionRangeSet;

struct SelectionRangeDiff;

class SelectionRangeSet {
public:
    std::vector<SelectionRange> ranges;
    bool unsorted = false;

    size_t size() const { return ranges.size(); }
    const SelectionRange& operator[](size_t i) const { return ranges[i]; }

    void append(const SelectionRange& range);
    bool clear();
    bool isEmpty() const;
    void normalize();
    void reserve(size_t n) { ranges.reserve(n); }
    bool setSingle(const SelectionRange& range);
    bool setSingleItem(const ItemIndex& item);
    bool contains(const ItemIndex& item);
    bool containsRow(const ItemIndex& parent, int32_t row);
    bool findRow(const ItemIndex& parent, int32_t row, int32_t& cursor) const;
    bool containsRowNear(int32_t& cursor, int32_t row) const;
    ItemIndex firstItem();
    void toItemList(std::vector<ItemIndex>& out);
    void toItemRefList(std::vector<ItemRef>& out);
    void assignFromItems(const std::vector<ItemIndex>& items);
    void assignFromItemRefs(const std::vector<ItemRef>& refs);
    bool diff(const SelectionRangeSet& newSet, SelectionRangeDiff& out) const;
    void subtract(const SelectionRangeSet& other, SelectionRangeSet& out) const;
    void symmetricDifference(const SelectionRangeSet& other, SelectionRangeSet& out) const;

private:
    void storeOpen(const SelectionRange& open);
};

struct SelectionRangeDiff {
    SelectionRangeSet selected;
    SelectionRangeSet deselected;
};

} // namespace qv
