/*
 * Keeps selected rows as ranges and answers membership, conversion and set-difference questions
 * about them. Additions that arrive out of order just raise the unsorted flag, and normalize()
 * later sorts and merges in one go. findRow works in either state, at the cost of a linear scan
 * while unsorted. diff, subtract and symmetricDifference are const and go through one merging walk
 * that relies on order, so both operands have to be normalised beforehand.
 */
#include "ui/lists/selection_range.h"

#include <algorithm>

namespace qv {

namespace {

SelectionRange piece(const SelectionRange& r, int32_t first, int32_t last) {
    SelectionRange p;
    p.parent = r.parent;
    p.first = first;
    p.last = last;
    return p;
}

// The two-pointer walk of diff, subtract and symmetric difference: the
// pieces only in `a` go to emitA, those only in `b` to emitB, in ascending
// order; rows in both are consumed.
template <class EmitA, class EmitB>
void walkPieces(const SelectionRangeSet& a, const SelectionRangeSet& b, EmitA&& emitA, EmitB&& emitB) {
    size_t i = 0, j = 0;
    SelectionRange x, y;
    bool hx = i < a.size(), hy = j < b.size();
    if (hx) x = a[i];
    if (hy) y = b[j];
    auto nextA = [&] {
        hx = ++i < a.size();
        if (hx) x = a[i];
    };
    auto nextB = [&] {
        hy = ++j < b.size();
        if (hy) y = b[j];
    };
    // x and y are working copies, trimmed from the front until they start at the same row; the
    // shorter is then dropped and the longer continues behind it. For a = [2,6] and b = [4,8],
    // emitA gets [2,3], rows 4 to 6 are consumed and emitB gets [7,8].
    while (hx && hy) {
        if (x.parentKey() != y.parentKey()) {
            if (x.parentKey() < y.parentKey()) {
                emitA(x);
                nextA();
            } else {
                emitB(y);
                nextB();
            }
        } else if (x.last < y.first) {
            emitA(x);
            nextA();
        } else if (y.last < x.first) {
            emitB(y);
            nextB();
        } else if (x.first < y.first) {
            emitA(piece(x, x.first, y.first - 1));
            x.first = y.first;
        } else if (y.first < x.first) {
            emitB(piece(y, y.first, x.first - 1));
            y.first = x.first;
        } else if (x.last == y.last) {
            nextA();
            nextB();
        } else if (x.last < y.last) {
            y.first = x.last + 1;
            nextA();
        } else {
            x.first = y.last + 1;
            nextB();
        }
    }
    while (hx) {
        emitA(x);
        nextA();
    }
    while (hy) {
        emitB(y);
        nextB();
    }
}

ItemIndex parentOfItem(const ItemIndex& item) {
    return item.isValid() ? item.source->parentOf(item) : ItemIndex{};
}

} // namespace

// Joins only with the last range; contact with an earlier one is left to normalize(). With [5,8]
// last, adding [3,6] widens it to [3,8] and sets unsorted, since an earlier range might end at 2
// or later.
void SelectionRangeSet::append(const SelectionRange& range) {
    if (!range.isValid()) return;
    if (ranges.empty()) {
        ranges.push_back(range);
        unsorted = false;
        return;
    }
    SelectionRange& last = ranges.back();
    if (range.equals(last)) return;
    if (range.parentKey() == last.parentKey()) {
        if (range.last < last.first) {
            ranges.push_back(range);
            unsorted = true;
        } else if (last.last + 1 >= range.first) {
            last.last = std::max(last.last, range.last);
            if (range.first < last.first) {
                last.first = range.first;
                unsorted = true;
            }
        } else {
            ranges.push_back(range);
        }
        return;
    }
    // Compared before push_back, which can reallocate and invalidate last.
    const bool before = range.parentKey() < last.parentKey();
    ranges.push_back(range);
    if (before) unsorted = true;
}

bool SelectionRangeSet::clear() {
    const bool had = !ranges.empty();
    ranges.clear();
    unsorted = false;
    return had;
}

// An unsorted set may still hold ranges that normalize() would drop for an invalid parent, so
// those are not counted.
bool SelectionRangeSet::isEmpty() const {
    if (!unsorted) return ranges.empty();
    return std::none_of(ranges.begin(), ranges.end(), [](const SelectionRange& r) { return r.isValid(); });
}

// Compacts in place: kept is the write position and never passes i. Ranges [1,3], [4,6] and [9,9]
// under one parent end as [1,6] and [9,9]. A set not flagged unsorted is left untouched, so a
// range whose parent has since become invalid stays in it.
void SelectionRangeSet::normalize() {
    if (!unsorted) return;
    unsorted = false;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const SelectionRange& a, const SelectionRange& b) { return a.orderedBefore(b); });
    size_t kept = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        SelectionRange& r = ranges[i];
        if (!r.isValid()) continue;
        if (kept > 0 && ranges[kept - 1].parentKey() == r.parentKey() &&
            r.first <= ranges[kept - 1].last + 1) {
            ranges[kept - 1].last = std::max(ranges[kept - 1].last, r.last);
            continue;
        }
        if (kept != i) ranges[kept] = r;
        ++kept;
    }
    ranges.resize(kept);
}

// Returns whether the set changed; an invalid range means that nothing is to be selected.
bool SelectionRangeSet::setSingle(const SelectionRange& range) {
    if (!range.isValid()) return clear();
    if (ranges.size() == 1 && ranges[0].equals(range)) return false;
    clear();
    ranges.push_back(range);
    return true;
}

bool SelectionRangeSet::setSingleItem(const ItemIndex& item) {
    return setSingle(SelectionRange::fromRows(parentOfItem(item), item.row, item.row));
}

bool SelectionRangeSet::contains(const ItemIndex& item) {
    if (!item.isValid()) return false;
    return containsRow(parentOfItem(item), item.row);
}

bool SelectionRangeSet::containsRow(const ItemIndex& parent, int32_t row) {
    int32_t cursor = -1;
    return findRow(parent, row, cursor);
}

// cursor carries the position between calls: -1 asks for a lookup by parent, n records that the
// parent has no ranges, and a value between them resumes at that range, in a sorted set without
// looking at parentIndex. It therefore serves one parent, and until the set changes.
bool SelectionRangeSet::findRow(const ItemIndex& parentIndex, int32_t row, int32_t& cursor) const {
    const int32_t n = static_cast<int32_t>(ranges.size());
    if (n == 0 || cursor >= n) return false;
    if (unsorted) {
        if (cursor >= 0 && ranges[cursor].holds(row)) return true;
        ItemIndex p = parentIndex;
        if (!p.isValid() && cursor >= 0) p = ranges[cursor].parent.index();
        if (!p.isValid()) return false;
        for (int32_t i = 0; i < n; ++i) {
            if (!(ranges[i].parent.index() == p)) continue;
            cursor = i;
            if (ranges[i].holds(row)) return true;
        }
        if (cursor == -1) cursor = n;
        return false;
    }
    if (cursor < 0) {
        if (!parentIndex.isValid()) return false;
        // Ranges are ordered by node address, so the parent's node is the search key. Without a
        // node there is no range to find, and the cursor is set to n.
        const ItemRefNode* node = parentIndex.source->index().find(parentIndex);
        const uintptr_t key = reinterpret_cast<uintptr_t>(node);
        auto it = std::lower_bound(ranges.begin(), ranges.end(), key,
                                   [](const SelectionRange& r, uintptr_t k) { return r.parentKey() < k; });
        cursor = static_cast<int32_t>(it - ranges.begin());
        if (!node || it == ranges.end() || it->parentKey() != key) {
            cursor = n;
            return false;
        }
    }
    const SelectionRange& at = ranges[cursor];
    if (at.holds(row)) return true;
    const uintptr_t key = at.parentKey();
    // Ascending ranges let the walk stop at the first gap. With [2,3] and [8,9] and the cursor on
    // the second, row 5 moves it to the first and fails there; a later query for row 3 then starts
    // at its answer.
    if (row < at.first) {
        for (int32_t i = cursor - 1; i >= 0 && ranges[i].parentKey() == key; --i) {
            cursor = i;
            if (ranges[i].last < row) return false;
            if (ranges[i].holds(row)) return true;
        }
        return false;
    }
    for (int32_t i = cursor + 1; i < n && ranges[i].parentKey() == key; ++i) {
        cursor = i;
        if (ranges[i].first > row) return false;
        if (ranges[i].holds(row)) return true;
    }
    return false;
}

// Unlike findRow, this needs a cursor that already points into the set and treats -1 as a miss.
// The walk assumes ascending ranges, and it compares parent indexes instead of nodes.
bool SelectionRangeSet::containsRowNear(int32_t& cursor, int32_t row) const {
    const int32_t n = static_cast<int32_t>(ranges.size());
    if (cursor < 0 || cursor >= n) return false;
    const ItemIndex parent = ranges[cursor].parent.index();
    if (row < ranges[cursor].first) {
        for (int32_t i = cursor - 1; i >= 0 && ranges[i].parent.index() == parent; --i) {
            cursor = i;
            if (ranges[i].holds(row)) return true;
            if (ranges[i].last < row) return false;
        }
        return false;
    }
    if (ranges[cursor].last >= row) return true;
    for (int32_t i = cursor + 1; i < n && ranges[i].parent.index() == parent; ++i) {
        cursor = i;
        if (ranges[i].holds(row)) return true;
        if (ranges[i].first > row) return false;
    }
    return false;
}

// The first range is the one with the lowest parent node address, so with several parents this
// need not be the topmost item in the tree.
ItemIndex SelectionRangeSet::firstItem() {
    normalize();
    if (ranges.empty()) return {};
    const ItemIndex p = ranges[0].parent.index();
    return p.isValid() ? p.source->childAt(ranges[0].first, p) : ItemIndex{};
}

namespace {
template <class Push> void forEachItem(std::vector<SelectionRange>& ranges, Push&& push) {
    for (const SelectionRange& r : ranges) {
        const ItemIndex p = r.parent.index();
        if (!p.isValid()) continue;
        // Looks up the first row once and then steps from sibling to sibling; the validity test
        // ends the walk when the parent has fewer rows than the range.
        for (ItemIndex i = p.source->childAt(r.first, p); i.isValid() && i.row <= r.last;
             i = i.source->nextSibling(i))
            push(i);
    }
}
} // namespace

// Appends to out without clearing it, so a caller that wants just this selection passes an empty
// vector.
void SelectionRangeSet::toItemList(std::vector<ItemIndex>& out) {
    normalize();
    forEachItem(ranges, [&](const ItemIndex& i) { out.push_back(i); });
}

void SelectionRangeSet::toItemRefList(std::vector<ItemRef>& out) {
    normalize();
    forEachItem(ranges, [&](const ItemIndex& i) { out.emplace_back(i); });
}

void SelectionRangeSet::storeOpen(const SelectionRange& open) {
    if (!ranges.empty() && open.orderedBefore(ranges.back())) unsorted = true;
    ranges.push_back(open);
}

// Grows one open run while neighbouring rows of one parent follow each other in either direction:
// rows 4, 5, 6, 9 give [4,6] and [9,9], and a row already inside the run changes nothing. The
// result may be left unsorted.
void SelectionRangeSet::assignFromItems(const std::vector<ItemIndex>& items) {
    clear();
    bool open = false;
    ItemIndex parent;
    int32_t first = 0, last = 0;
    for (const ItemIndex& item : items) {
        if (!item.isValid()) continue;
        const ItemIndex p = item.source->parentOf(item);
        if (open && p == parent && item.row >= first - 1 && item.row <= last + 1) {
            if (item.row < first) {
                first = item.row;
                unsorted = true;
            } else if (item.row > last) {
                last = item.row;
            }
            continue;
        }
        if (open) storeOpen(SelectionRange::fromRows(parent, first, last));
        open = true;
        parent = p;
        first = last = item.row;
    }
    if (open) storeOpen(SelectionRange::fromRows(parent, first, last));
}

void SelectionRangeSet::assignFromItemRefs(const std::vector<ItemRef>& refs) {
    struct Record {
        ItemIndex parent, item;
    };
    std::vector<Record> records;
    records.reserve(refs.size());
    for (const ItemRef& r : refs) {
        const ItemIndex& i = r.index();
        if (i.isValid()) records.push_back({i.source->parentOf(i), i});
    }
    // Brings siblings together in row order so that assignFromItems finds whole runs. Parents are
    // ordered by key here but by node address in the set, so normalize() is still needed at the
    // end.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.parent.itemKey != b.parent.itemKey) return a.parent.itemKey < b.parent.itemKey;
        if (a.parent.row != b.parent.row) return a.parent.row < b.parent.row;
        return a.item.row < b.item.row;
    });
    std::vector<ItemIndex> items;
    items.reserve(records.size());
    for (const Record& r : records) items.push_back(r.item);
    assignFromItems(items);
    normalize();
}

bool SelectionRangeSet::diff(const SelectionRangeSet& newSet, SelectionRangeDiff& out) const {
    out.selected.clear();
    out.deselected.clear();
    if (ranges.empty() && newSet.ranges.empty()) return false;
    if (newSet.ranges.empty()) {
        out.deselected = *this;
        return true;
    }
    if (ranges.empty()) {
        out.selected = newSet;
        return true;
    }
    // Pieces arrive in order, and pieces of one normalised set cannot touch, so they are pushed
    // directly and the unsorted flag stays false.
    walkPieces(
        *this, newSet, [&](const SelectionRange& r) { out.deselected.ranges.push_back(r); },
        [&](const SelectionRange& r) { out.selected.ranges.push_back(r); });
    return !out.selected.ranges.empty() || !out.deselected.ranges.empty();
}

void SelectionRangeSet::subtract(const SelectionRangeSet& other, SelectionRangeSet& out) const {
    if (other.ranges.empty()) {
        out = *this;
        return;
    }
    // out has to be a different set from both operands, as it is emptied before the walk reads
    // them.
    out.clear();
    walkPieces(
        *this, other, [&](const SelectionRange& r) { out.ranges.push_back(r); },
        [](const SelectionRange&) {});
}

void SelectionRangeSet::symmetricDifference(const SelectionRangeSet& other, SelectionRangeSet& out) const {
    if (other.ranges.empty()) {
        out = *this;
        return;
    }
    if (ranges.empty()) {
        out = other;
        return;
    }
    out.clear();
    // Pieces from the two sets can touch, such as [1,3] from one and [4,6] from the other, so
    // append() is used to join them into [1,6].
    walkPieces(
        *this, other, [&](const SelectionRange& r) { out.append(r); },
        [&](const SelectionRange& r) { out.append(r); });
}

} // namespace qv
