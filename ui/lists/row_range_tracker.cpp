/*
 * Folds a stream of row notifications into one net difference between the rows the view last
 * applied and those the source has now. A batch first shifts the pending changed rows, since both
 * use the current numbering from before the batch; inserted positions are then translated to
 * intermediate rows and removed ones to applied rows. Removing a row inserted since the last pass
 * just cancels it. A pending reset makes the add calls return at once until clear().
 */
#include "ui/lists/row_range_tracker.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

using Pair = ItemRangeList::Pair;
using Pairs = std::vector<Pair>;

// Sorted, merged copy of [first, last] ranges (touching ones join).
Pairs normalizedRows(const ItemRangeList& ranges) {
    Pairs p = ranges.pairs();
    std::sort(p.begin(), p.end());
    Pairs out;
    for (const Pair& r : p) {
        if (r.first < 0 || r.second < r.first) continue;
        if (!out.empty() && out.back().second + 1 >= r.first)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    return out;
}

// Appends a row range, joining it to the last one when they touch.
void pushJoined(Pairs& out, Pair r) {
    // Callers feed ranges by ascending first row; the start of the last range is never moved down,
    // so a lower r.first would lose rows.
    if (!out.empty() && r.first <= out.back().second + 1)
        out.back().second = std::max(out.back().second, r.second);
    else
        out.push_back(r);
}

// Appends an insertion, adding to the last one at the same position.
void pushInsertion(Pairs& out, Pair ins) {
    if (ins.second <= 0) return;
    if (!out.empty() && out.back().first == ins.first)
        out.back().second += ins.second;
    else
        out.push_back(ins);
}

// The new rows of the insertion blocks that stand before current row p.
int32_t newRowsBefore(const Pairs& blocks, int32_t p) {
    int32_t c = 0;
    for (const Pair& b : blocks) {
        // Block positions leave out new rows, so adding the c counted so far gives the block's
        // current row. With blocks {2,3} and {5,1}, row 9 passes 3 rows at 2 and 1 row at 8, so it
        // is intermediate row 9 - 4 = 5.
        const int32_t start = b.first + c;
        if (p <= start) break;
        c += std::min(b.second, p - start);
        if (p < start + b.second) break;
    }
    return c;
}

// Splits a current-row range at the insertion blocks: new rows are counted
// off their block, old rows are collected in intermediate numbering.
void splitRemoval(const Pairs& blocks, std::vector<int32_t>& taken, Pair range, Pairs& oldRows) {
    // With block {2,3} and range [1,5], row 1 is old, rows 2 to 4 are taken off the block, and row
    // 5 becomes 5 - 3 = 2, so oldRows ends as [1,2].
    int32_t c = 0;
    size_t j = 0;
    for (int32_t x = range.first; x <= range.second;) {
        while (j < blocks.size() && blocks[j].first + c + blocks[j].second <= x) c += blocks[j++].second;
        if (j < blocks.size() && x >= blocks[j].first + c) {
            const int32_t end = std::min(range.second, blocks[j].first + c + blocks[j].second - 1);
            taken[j] += end - x + 1;
            x = end + 1;
        } else {
            const int32_t end =
                j < blocks.size() ? std::min(range.second, blocks[j].first + c - 1) : range.second;
            pushJoined(oldRows, {x - c, end - c});
            x = end + 1;
        }
    }
}

// The applied row of an intermediate row, given the applied removals.
int32_t toApplied(const Pairs& removed, int32_t row) {
    // With removed [2,3] and [6,6], intermediate row 4 becomes 6 after the first range and 7 after
    // the second. The comparison uses the growing row, so the ranges must ascend.
    for (const Pair& r : removed) {
        if (r.first > row) break;
        row += r.second - r.first + 1;
    }
    return row;
}

int32_t rowsBefore(const Pairs& rows, int32_t x) {
    int32_t n = 0;
    for (const Pair& r : rows) {
        if (r.first >= x) break;
        n += std::min(r.second, x - 1) - r.first + 1;
    }
    return n;
}

} // namespace

void RowRangeTracker::addChanged(const ItemRangeList& ranges) {
    if (resetPending || ranges.empty()) return;
    if (changed.empty()) {
        changed = ranges;
        return;
    }
    Pair& last = changed.back();
    if (ranges.size() == 1) {
        const auto [a, b] = ranges[0];
        const int32_t f = last.first, e = last.second;
        if (a == e + 1) {
            last.second = b;
        } else if (a > e) {
            changed.pushBack({a, b});
        } else if (b < f) {
            changed.pushBack({a, b});
            changed.needsNormalize = true;
        } else {
            last.second = std::max(e, b);
            // The lowered start may now reach into an entry before the last one, which takes a
            // sort and merge to resolve.
            if (a < f) {
                last.first = a;
                changed.needsNormalize = true;
            }
        }
        return;
    }
    // Read before the loop, because pushBack may reallocate and leave last dangling.
    const bool overlaps = last.second >= ranges[0].first;
    for (const Pair& p : ranges.pairs()) changed.pushBack(p);
    if (ranges.needsNormalize || overlaps) changed.needsNormalize = true;
}

void RowRangeTracker::shiftChangedForInsert(const ItemRangeList& insertions) {
    changed.normalize();
    if (changed.empty() || insertions.empty()) return;
    const Pairs& ins = insertions.pairs();
    if (changed.pairs().back().second < ins.front().first) return;
    Pairs out;
    for (const Pair& r : changed.pairs()) {
        // An insertion at r.first moves the whole range down; one inside splits it, so the new
        // rows are not reported as changed. Range [3,6] with insertion {5,2} gives [3,4] and
        // [7,8].
        int32_t s = 0;
        size_t j = 0;
        while (j < ins.size() && ins[j].first <= r.first) s += ins[j++].second;
        int32_t cur = r.first;
        for (; j < ins.size() && ins[j].first <= r.second; ++j) {
            if (ins[j].first > cur) {
                out.push_back({cur + s, ins[j].first - 1 + s});
                cur = ins[j].first;
            }
            s += ins[j].second;
        }
        out.push_back({cur + s, r.second + s});
    }
    changed.assign(std::move(out), false);
}

void RowRangeTracker::addInserted(const ItemRangeList& ranges) {
    if (resetPending || ranges.empty()) return;
    if (!changed.empty()) shiftChangedForInsert(ranges);
    // Positions in a batch share the numbering from before it, so they are translated against the
    // unmodified blocks. A position inside a block falls back to the block's own: with {2,3},
    // current row 4 has 2 new rows before it and gives 2, and the counts merge.
    const Pairs& blocks = inserted.pairs();
    Pairs added;
    for (const Pair& r : ranges.pairs())
        if (r.second > 0) added.push_back({r.first - newRowsBefore(blocks, r.first), r.second});
    std::stable_sort(added.begin(), added.end(),
                     [](const Pair& a, const Pair& b) { return a.first < b.first; });
    Pairs out;
    size_t i = 0, j = 0;
    while (i < blocks.size() || j < added.size()) {
        if (j >= added.size() || (i < blocks.size() && blocks[i].first <= added[j].first))
            pushInsertion(out, blocks[i++]);
        else
            pushInsertion(out, added[j++]);
    }
    inserted.assign(std::move(out), false);
}

void RowRangeTracker::shiftChangedForRemove(const Pairs& removals) {
    changed.normalize();
    if (changed.empty() || removals.empty()) return;
    Pairs out;
    for (const Pair& r : changed.pairs()) {
        // x is the first row of r not yet decided. Changed [2,8] with cut [4,5] emits [2,3], then
        // x = 6 emits [4,6], and pushJoined makes them [2,6].
        int32_t x = r.first;
        for (const Pair& cut : removals) {
            if (cut.second < x) continue;
            if (cut.first > r.second) break;
            if (cut.first > x)
                pushJoined(out, {x - rowsBefore(removals, x), cut.first - 1 - rowsBefore(removals, x)});
            x = cut.second + 1;
        }
        if (x <= r.second) {
            const int32_t before = rowsBefore(removals, x);
            pushJoined(out, {x - before, r.second - before});
        }
    }
    changed.assign(std::move(out), false);
}

void RowRangeTracker::addRemoved(const ItemRangeList& ranges) {
    if (resetPending || ranges.empty()) return;
    const Pairs removals = normalizedRows(ranges);
    if (removals.empty()) return;
    if (!changed.empty()) shiftChangedForRemove(removals);
    // Rows that were inserted since the last pass simply leave their block;
    // the others are rows of the applied state.
    const Pairs blocks = inserted.pairs();
    std::vector<int32_t> taken(blocks.size(), 0);
    Pairs oldRows;
    for (const Pair& r : removals) splitRemoval(blocks, taken, r, oldRows);
    // Blocks move up past removed old rows and may land on one position: {2,1} and {4,1}, with old
    // rows 2 and 3 removed, both stand at 2 and become {2,2}.
    Pairs keptBlocks;
    for (size_t j = 0; j < blocks.size(); ++j)
        pushInsertion(keptBlocks,
                      {blocks[j].first - rowsBefore(oldRows, blocks[j].first), blocks[j].second - taken[j]});
    inserted.assign(std::move(keptBlocks), false);
    // Both ends are mapped against removed as it was before this batch. A mapped range can span
    // rows removed earlier: with removed [3,3], intermediate [2,3] becomes applied [2,4], and the
    // merge absorbs [3,3].
    Pairs all = removed.pairs();
    for (const Pair& r : oldRows)
        all.push_back({toApplied(removed.pairs(), r.first), toApplied(removed.pairs(), r.second)});
    std::sort(all.begin(), all.end());
    Pairs merged;
    for (const Pair& r : all) pushJoined(merged, r);
    removed.assign(std::move(merged), false);
}

void RowRangeTracker::markReset() {
    if (resetPending) return;
    resetPending = true;
    removed.clear();
    inserted.clear();
    changed.clear();
}

void RowRangeTracker::clear() {
    removed.clear();
    inserted.clear();
    changed.clear();
    resetPending = false;
}

} // namespace qv
