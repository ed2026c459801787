// Row lookups of the tree state over 100,000 items with 1,000 expanded
// nodes, and selection ranges: row tests with a kept cursor and the set
// operations beside Boost.ICL's on the same rows.
#include <benchmark/benchmark.h>

#include <boost/icl/interval_set.hpp>
#include <random>

#include "ui/lists/selection_range.h"
#include "ui/lists/trees/listview_tree_state.h"
#include "ui/lists/trees/tests/test_tree_source.h"

namespace {

using qv::ItemIndex;
using qv::testing::TestTreeSource;

// 10,000 top-level items of 9 children each; every tenth one expanded.
struct ExpandedTree {
    TestTreeSource source;
    qv::ListviewTreeState state;
    // Holds a reference to state, which therefore has to be declared before it.
    qv::testing::TreeStateViewer viewer{state};
    std::vector<ItemIndex> items;

    ExpandedTree() {
        // Both levels are filled before the viewer is attached: 10,000 top-level items plus 90,000
        // children make the 100,000.
        source.fill(source.root(), 10000);
        for (auto& k : source.root()->kids) source.fill(k.get(), 9);
        viewer.attach(&source);
        // Rows 0, 10, up to 9990 are expanded, 1,000 nodes in all. The visible rows are then
        // 10,000 + 1,000 x 9 = 19,000.
        for (int32_t r = 0; r < 10000; r += 10) state.setExpanded(source.rootIndex().childAt(r), true);
        std::mt19937 rng(3);
        for (int i = 0; i < 4096; ++i) {
            const ItemIndex top = source.rootIndex().childAt(int32_t(rng() % 10000));
            // About half the picks are children, and nine in ten of their parents are collapsed,
            // so the lookups include many items that have no visible row.
            items.push_back(rng() % 2 ? top : top.childAt(int32_t(rng() % 9)));
        }
    }
};

ExpandedTree& tree() {
    static ExpandedTree t;
    return t;
}

void BM_TreeStateRowOfItem(benchmark::State& st) {
    ExpandedTree& t = tree();
    size_t i = 0;
    // The mask works because items holds 4,096 entries, a power of two: i = 4096 wraps to 0. It
    // avoids a division in a loop that times a very short call.
    for (auto _ : st) benchmark::DoNotOptimize(t.state.rowOfItem(t.items[i++ & 4095]));
}
BENCHMARK(BM_TreeStateRowOfItem);

void BM_TreeStateItemAtRow(benchmark::State& st) {
    ExpandedTree& t = tree();
    const int32_t rows = t.state.visibleRowCount();
    std::mt19937 rng(4);
    std::vector<int32_t> picks(4096);
    // The remainder keeps each pick within 0 to rows - 1. The picks are drawn before the loop so
    // that the generator is not timed.
    for (auto& p : picks) p = int32_t(rng() % uint32_t(rows));
    size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(t.state.itemAtRow(picks[i++ & 4095]));
}
BENCHMARK(BM_TreeStateItemAtRow);

// 1,000 ranges over 100,000 rows of one parent.
struct RangeSets {
    TestTreeSource source;
    qv::SelectionRangeSet a, b;
    boost::icl::interval_set<int> ia, ib;

    RangeSets() {
        // Only the parent is created. The ranges are row numbers beneath it, with no child items
        // filled in.
        source.fill(source.root(), 1);
        const ItemIndex p = source.rootIndex().childAt(0);
        std::mt19937 rng(9);
        auto fill = [&](qv::SelectionRangeSet& s, boost::icl::interval_set<int>& icl) {
            for (int k = 0; k < 1000; ++k) {
                // Each k has its own block of 100 rows. The start is at most 39 into it and the
                // length adds at most 49, so a range ends by offset 88 and at least 11 rows stay
                // free before the next. The ranges are thus ascending and disjoint, and can be
                // appended directly.
                const int first = k * 100 + int(rng() % 40), last = first + int(rng() % 50);
                s.ranges.push_back(qv::SelectionRange::fromRows(p, first, last));
                icl += boost::icl::interval<int>::closed(first, last);
            }
        };
        // Both calls draw from one generator, so b gets other bounds than a in the same blocks,
        // which produces partial overlaps.
        fill(a, ia);
        fill(b, ib);
    }
};

RangeSets& sets() {
    static RangeSets s;
    return s;
}

void BM_RangeSetFindRowConsecutive(benchmark::State& st) {
    RangeSets& s = sets();
    const ItemIndex p = s.source.rootIndex().childAt(0);
    for (auto _ : st) {
        // The cursor starts at -1 for each sweep and is then handed to every call, with rows in
        // ascending order, the pattern in which a remembered position helps most.
        int32_t cursor = -1, hits = 0;
        for (int32_t row = 0; row < 100000; ++row) hits += s.a.findRow(p, row, cursor);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RangeSetFindRowConsecutive)->Unit(benchmark::kMicrosecond);

void BM_RangeSetOperations(benchmark::State& st) {
    RangeSets& s = sets();
    for (auto _ : st) {
        qv::SelectionRangeDiff d;
        qv::SelectionRangeSet sub, sym;
        s.a.diff(s.b, d);
        s.a.subtract(s.b, sub);
        s.a.symmetricDifference(s.b, sym);
        benchmark::DoNotOptimize(sym.size());
    }
}
BENCHMARK(BM_RangeSetOperations)->Unit(benchmark::kMicrosecond);

void BM_IclSetOperations(benchmark::State& st) {
    RangeSets& s = sets();
    for (auto _ : st) {
        // diff() is matched here by two subtractions, one for each direction. The first is
        // computed again below as the counterpart of the separate subtract() call, so both
        // benchmarks do the same set of operations.
        boost::icl::interval_set<int> deselected = s.ia - s.ib, selected = s.ib - s.ia;
        boost::icl::interval_set<int> sub = s.ia - s.ib, sym = s.ia ^ s.ib;
        // All four results feed the sum, so none of the operations can be dropped as unused.
        // iterative_size() counts intervals, not rows.
        benchmark::DoNotOptimize(sym.iterative_size() + deselected.iterative_size() +
                                 selected.iterative_size() + sub.iterative_size());
    }
}
BENCHMARK(BM_IclSetOperations)->Unit(benchmark::kMicrosecond);

} // namespace
