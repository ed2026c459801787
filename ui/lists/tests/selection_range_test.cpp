#include "ui/lists/selection_range.h"

#include <gtest/gtest.h>

#include <boost/icl/interval_set.hpp>
#include <random>

#include "ui/lists/trees/listview_tree_state.h"
#include "ui/lists/trees/tests/test_tree_source.h"

namespace qv {
namespace {

using testing::TestTreeSource;
using Rows = std::vector<std::pair<int32_t, int32_t>>;

struct RangeFixture : ::testing::Test {
    TestTreeSource source;
    void SetUp() override {
        source.fill(source.root(), 30);
        for (int i = 0; i < 3; ++i) source.fill(source.root()->kids[i].get(), 200);
    }
    ItemIndex parent(int i) { return source.rootIndex().childAt(i); }
    SelectionRangeSet set(const ItemIndex& p, const Rows& rows) {
        SelectionRangeSet s;
        for (auto [a, b] : rows) s.ranges.push_back(SelectionRange::fromRows(p, a, b));
        s.unsorted = true;
        s.normalize();
        return s;
    }
    static Rows rowsOf(const SelectionRangeSet& s) {
        Rows r;
        for (const auto& x : s.ranges) r.emplace_back(x.first, x.last);
        return r;
    }
};

TEST_F(RangeFixture, AppendMergesAndMarksOutOfOrder) {
    const ItemIndex p = parent(0);
    SelectionRangeSet s;
    s.append(SelectionRange::fromRows(p, 2, 4));
    s.append(SelectionRange::fromRows(p, 7, 5));
    s.append(SelectionRange::fromRows(p, 9, 9));
    s.append(SelectionRange::fromRows(p, 9, 9)); // the same range again
    s.append(SelectionRange::fromRows(ItemIndex{}, 1, 1));
    EXPECT_EQ(rowsOf(s), (Rows{{2, 7}, {9, 9}}));
    EXPECT_FALSE(s.unsorted);
    s.append(SelectionRange::fromRows(p, 0, 1));
    EXPECT_TRUE(s.unsorted);
    s.normalize();
    EXPECT_EQ(rowsOf(s), (Rows{{0, 7}, {9, 9}}));
}

TEST_F(RangeFixture, NormalizeDropsRangesOfRemovedParents) {
    SelectionRangeSet s;
    s.append(SelectionRange::fromRows(parent(5), 0, 3));
    s.append(SelectionRange::fromRows(parent(1), 4, 4));
    source.remove(source.rootIndex(), ItemRangeList{{5, 5}});
    s.unsorted = true;
    s.normalize();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].parent.index(), parent(1));
}

TEST_F(RangeFixture, SetAlgebra) {
    const ItemIndex p = parent(0);
    SelectionRangeDiff d;
    EXPECT_TRUE(set(p, {{2, 6}}).diff(set(p, {{4, 9}}), d));
    EXPECT_EQ(rowsOf(d.deselected), (Rows{{2, 3}}));
    EXPECT_EQ(rowsOf(d.selected), (Rows{{7, 9}}));
    EXPECT_FALSE(set(p, {{2, 6}, {8, 8}}).diff(set(p, {{2, 6}, {8, 8}}), d));
    EXPECT_TRUE(d.selected.ranges.empty() && d.deselected.ranges.empty());

    SelectionRangeSet out;
    set(p, {{1, 5}}).symmetricDifference(set(p, {{3, 3}}), out);
    EXPECT_EQ(rowsOf(out), (Rows{{1, 2}, {4, 5}}));
    set(p, {{1, 5}}).subtract(set(p, {{1, 5}}), out);
    EXPECT_TRUE(out.ranges.empty());
    set(p, {{1, 2}}).symmetricDifference(set(p, {{3, 4}}), out);
    EXPECT_EQ(rowsOf(out), (Rows{{1, 4}})) << "touching pieces merge";
}

TEST_F(RangeFixture, FindRowWithACursor) {
    SelectionRangeSet s = set(parent(0), {{2, 3}, {6, 8}});
    for (const auto& r : set(parent(1), {{0, 1}}).ranges) s.ranges.push_back(r);
    s.unsorted = true;
    s.normalize();
    int32_t cursor = -1;
    EXPECT_TRUE(s.findRow(parent(0), 7, cursor));
    EXPECT_FALSE(s.findRow(parent(0), 4, cursor));
    EXPECT_TRUE(s.findRow(parent(0), 2, cursor)) << "walks back";
    // A cursor on the other parent's range answers for that parent.
    int32_t other = -1;
    ASSERT_TRUE(s.findRow(parent(1), 0, other));
    EXPECT_TRUE(s.findRow(parent(0), 1, other));
    EXPECT_FALSE(s.findRow(parent(0), 2, other));
    EXPECT_TRUE(s.containsRow(parent(1), 1));
    EXPECT_FALSE(s.containsRow(parent(2), 1));
    EXPECT_TRUE(s.contains(parent(0).childAt(8)));
    EXPECT_EQ(s.firstItem().itemKey, (s[0].parent.index().childAt(s[0].first)).itemKey);
}

TEST_F(RangeFixture, ItemsRoundTrip) {
    SelectionRangeSet s = set(parent(2), {{3, 5}, {9, 9}});
    std::vector<ItemRef> refs;
    s.toItemRefList(refs);
    EXPECT_EQ(refs.size(), 4u);
    source.reorder(parent(2), [] {
        std::vector<int32_t> order(200);
        for (int i = 0; i < 200; ++i) order[i] = 199 - i;
        return order;
    }());
    SelectionRangeSet after;
    after.assignFromItemRefs(refs);
    EXPECT_EQ(rowsOf(after), (Rows{{190, 190}, {194, 196}}));
}

// ---- against Boost.ICL ----

using IclSet = boost::icl::interval_set<int>;

IclSet toIcl(const SelectionRangeSet& s, const std::vector<ItemIndex>& parents) {
    IclSet out;
    for (const auto& r : s.ranges) {
        const auto it = std::find(parents.begin(), parents.end(), r.parent.index());
        const int base = int(it - parents.begin()) * 1000;
        out += boost::icl::interval<int>::closed(base + r.first, base + r.last);
    }
    return out;
}

TEST_F(RangeFixture, SetOperationsMatchIntervalSets) {
    std::mt19937 rng(11);
    for (int parents : {1, 3}) {
        std::vector<ItemIndex> ps;
        for (int i = 0; i < parents; ++i) ps.push_back(parent(i));
        for (int trial = 0; trial < 2000; ++trial) {
            auto randomSet = [&] {
                SelectionRangeSet s;
                IclSet icl;
                for (int k = 0, n = int(rng() % 8); k < n; ++k) {
                    const int p = int(rng() % parents), a = int(rng() % 60), b = a + int(rng() % 10);
                    s.append(SelectionRange::fromRows(ps[p], a, b));
                    icl += boost::icl::interval<int>::closed(p * 1000 + a, p * 1000 + b);
                }
                s.unsorted = true;
                s.normalize();
                return std::make_pair(std::move(s), icl);
            };
            auto [a, ia] = randomSet();
            auto [b, ib] = randomSet();
            ASSERT_EQ(toIcl(a, ps), ia) << "normalize";
            ASSERT_EQ(boost::icl::interval_count(ia), a.size()) << "no two ranges touch";
            SelectionRangeDiff d;
            const bool differs = a.diff(b, d);
            ASSERT_EQ(toIcl(d.deselected, ps), ia - ib);
            ASSERT_EQ(toIcl(d.selected, ps), ib - ia);
            ASSERT_EQ(differs, ia != ib);
            SelectionRangeSet sub, sym;
            a.subtract(b, sub);
            ASSERT_EQ(toIcl(sub, ps), ia - ib);
            a.symmetricDifference(b, sym);
            ASSERT_EQ(toIcl(sym, ps), ia ^ ib);
            sym.unsorted = true;
            const size_t before = sym.size();
            sym.normalize();
            ASSERT_EQ(sym.size(), before) << "the symmetric difference is already normalised";
        }
    }
}

// ---- ranges between two rows of a tree ----

struct BetweenFixture : RangeFixture {
    ListviewTreeState state;
    testing::TreeStateViewer viewer{state};
    void SetUp() override {
        source.fill(source.root(), 6);
        for (auto& k : source.root()->kids) source.fill(k.get(), 4);
        for (auto& k : source.root()->kids[1]->kids) source.fill(k.get(), 2);
        viewer.attach(&source);
    }
    ItemIndex at(std::initializer_list<int> path) {
        ItemIndex i = source.rootIndex();
        for (int r : path) i = i.childAt(r);
        return i;
    }
    std::vector<ItemIndex> between(const ItemIndex& a, const ItemIndex& b) {
        SelectionRangeSet s;
        ListviewTreeState::rangesBetween(state, a, b, s);
        s.normalize();
        std::vector<ItemIndex> items;
        s.toItemList(items);
        std::sort(items.begin(), items.end(), [&](const ItemIndex& x, const ItemIndex& y) {
            return state.rowOfItem(x) < state.rowOfItem(y);
        });
        return items;
    }
};

TEST_F(BetweenFixture, SiblingsAcrossParentsAndDescendants) {
    state.setExpanded(at({1}), true);
    state.setExpanded(at({1, 2}), true);
    // Siblings with an expanded item between them take its visible rows.
    EXPECT_EQ(between(at({0}), at({2})).size(), 3u + 4 + 2);
    // Across parents: the rest of a's parent, each level up, b's branch.
    state.setExpanded(at({3}), true);
    const auto items = between(at({1, 2, 1}), at({3, 1}));
    EXPECT_EQ(items.front(), at({1, 2, 1}));
    EXPECT_EQ(items.back(), at({3, 1}));
    EXPECT_EQ(items.size(), 1u + 1 + 1 + 1 + 2);
    // An item and one of its descendants: the item's row down to it.
    const auto down = between(at({1}), at({1, 2, 0}));
    EXPECT_EQ(down.size(), 5u);
    EXPECT_EQ(down.front(), at({1}));
    // A collapsed item contributes only its own row.
    state.setExpanded(at({1}), false);
    EXPECT_EQ(between(at({0}), at({2})).size(), 3u);
}

} // namespace
} // namespace qv
