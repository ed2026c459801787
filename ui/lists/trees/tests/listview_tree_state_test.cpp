#include "ui/lists/trees/listview_tree_state.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ui/lists/selection_range.h"
#include "ui/lists/trees/tests/test_tree_source.h"

namespace qv {
namespace {

using testing::TestTreeSource;
using testing::TreeStateViewer;
using Node = TestTreeSource::Node;

struct StateFixture : ::testing::Test {
    TestTreeSource source;
    ListviewTreeState state;
    TreeStateViewer viewer{state};

    void SetUp() override {
        source.fill(source.root(), 5);
        for (auto& k : source.root()->kids) source.fill(k.get(), 3);
        viewer.attach(&source);
    }
    ItemIndex top(int32_t row) { return source.rootIndex().childAt(row); }
    ItemIndex child(int32_t t, int32_t row) { return top(t).childAt(row); }
};

TEST_F(StateFixture, ExpandAndCollapseMoveTheRows) {
    EXPECT_EQ(state.visibleRowCount(), 5);
    auto loc = state.itemAtRow(3);
    EXPECT_EQ(loc.item, top(3));
    EXPECT_TRUE(loc.itemNode.isNull());
    EXPECT_FALSE(state.itemAtRow(5).isValid());
    EXPECT_FALSE(state.itemAtRow(-1).isValid());

    state.setExpanded(top(1), true);
    EXPECT_EQ(state.visibleRowCount(), 8);
    EXPECT_EQ(state.itemAtRow(2).item, child(1, 0));
    EXPECT_EQ(state.rowOfItem(top(2)), 5);
    EXPECT_EQ(state.rowOfItem(child(1, 2)), 4);

    state.setExpanded(top(1), false);
    EXPECT_EQ(state.visibleRowCount(), 5);
    EXPECT_EQ(state.rowOfItem(child(1, 1)), 1) << "a hidden item answers its collapsed parent's row";
    EXPECT_EQ(state.rowOfLocation(state.locationOfItem(child(1, 1))), 0);
}

TEST_F(StateFixture, ExpandingUnderACollapsedItemCountsOnlyThere) {
    source.fill(source.nodeOf(child(2, 0)), 4);
    state.setExpanded(child(2, 0), true);
    EXPECT_EQ(state.visibleRowCount(), 5);
    EXPECT_EQ(state.findNode(top(2)).data().data.expandedRows, 4);
    state.setExpanded(top(2), true);
    EXPECT_EQ(state.visibleRowCount(), 5 + 3 + 4);
    EXPECT_EQ(state.itemAtRow(4).item, child(2, 0).childAt(0));

    // Two children inserted under the expanded item.
    source.insert(top(2), ItemRangeList{{1, 2}});
    EXPECT_EQ(state.visibleRowCount(), 14);
}

TEST_F(StateFixture, NavigationSkipsFlaggedItemsAndStopsAtTheRoot) {
    source.nodeOf(top(1))->flags = kItemDisabled;
    source.nodeOf(top(2))->flags = kItemSeparator;
    EXPECT_EQ(state.nextNavigableItem(top(0)), top(3));
    EXPECT_EQ(state.previousNavigableItem(top(3)), top(0));
    EXPECT_FALSE(state.previousNavigableItem(top(0)).isValid());
    EXPECT_FALSE(state.nextVisibleItem(top(4)).isValid());

    // A custom root item: its children are the rows.
    state.setRootItem(top(3));
    EXPECT_TRUE(state.isRootItem(top(3)));
    EXPECT_TRUE(state.isRootItem(source.rootIndex()));
    EXPECT_EQ(state.visibleRowCount(), 3);
    EXPECT_EQ(state.itemAtRow(1).item, child(3, 1));
    EXPECT_EQ(state.rowOfItem(child(3, 2)), 2);
    EXPECT_FALSE(state.previousVisibleItem(child(3, 0)).isValid());
    EXPECT_FALSE(state.nextVisibleItem(child(3, 2)).isValid());
}

TEST_F(StateFixture, RowSpansAndLastDescendant) {
    state.setExpanded(top(1), true);
    state.setExpanded(top(3), true);
    EXPECT_EQ(state.rowSpan(top(0), top(4)), 11);
    EXPECT_EQ(state.rowSpan(top(4), top(0)), 0);
    EXPECT_EQ(state.rowSpan(source.rootIndex(), top(2)), 6);
    const auto a = state.locationOfItem(top(0)), b = state.locationOfItem(top(4));
    EXPECT_EQ(state.rowSpanOfLocations(a, b), 11);
    EXPECT_EQ(state.rowSpanOfLocations(b, a), 11) << "either order";
    EXPECT_EQ(state.lastVisibleDescendant(top(1)), child(1, 2));
    EXPECT_FALSE(state.lastVisibleDescendant(top(0)).isValid());
    EXPECT_EQ(state.previousVisibleItem(top(2)), child(1, 2));
    EXPECT_EQ(state.nearestVisibleItem(child(2, 1)), top(2));
    EXPECT_EQ(state.nearestVisibleItem(child(1, 1)), child(1, 1));
}

TEST_F(StateFixture, DrawerRevealCountsFromTheLastRow) {
    state.setExpanded(top(1), true);
    const auto root = state.rootNode();
    auto n = state.findNode(top(1));
    n.data().data.animatedRows = 1.0f; // one of its three rows shown
    EXPECT_DOUBLE_EQ(state.animatedSubtreeRows(root), 6.0);
    bool animated = false;
    // Top-first: the subtree's first row is revealed first, so offset 2.5
    // lies inside it and offset 4 is below it, two real rows further on.
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 2.5, animated), 2.5);
    EXPECT_TRUE(animated);
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 4.0, animated), 6.0);
    EXPECT_FALSE(animated);
    // Drawer: offsets count up from the last row; the three plain rows
    // below the subtree come first, then its revealed last row.
    root.data().data.revealMode = 1;
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 2.5, animated), 2.5);
    EXPECT_FALSE(animated);
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 4.0, animated), 4.0);
    EXPECT_TRUE(animated);
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 7.0, animated), 9.0) << "past the animated rows";
    n.data().data.animatedRows = ListviewTreeNodeState::kNoAnimation;
    EXPECT_DOUBLE_EQ(state.animatedToRealOffset(root, 4.0, animated), 4.0) << "nothing compressed";
}

// ---- against a flat list of the visible rows ----

struct Reference {
    TestTreeSource& source;
    std::set<uint64_t> expanded;

    void walk(Node* n, std::vector<Node*>& out) {
        for (auto& k : n->kids) {
            out.push_back(k.get());
            if (expanded.count(k->id)) walk(k.get(), out);
        }
    }
    std::vector<Node*> rows() {
        std::vector<Node*> out;
        walk(source.root(), out);
        return out;
    }
    bool isExpanded(Node* n) { return n == source.root() || expanded.count(n->id); }
    ItemIndex nearest(Node* n) {
        Node* candidate = n;
        for (Node* p = n->parent; p && p != source.root(); p = p->parent)
            if (!isExpanded(p)) candidate = p;
        return source.indexOf(candidate);
    }
    ItemIndex lastDescendant(Node* n) {
        if (!isExpanded(n) || n->kids.empty()) return {};
        Node* d = n->kids.back().get();
        while (isExpanded(d) && !d->kids.empty()) d = d->kids.back().get();
        return source.indexOf(d);
    }
};

void collectNodes(Node* n, std::vector<Node*>& out) {
    for (auto& k : n->kids) {
        out.push_back(k.get());
        collectNodes(k.get(), out);
    }
}

std::vector<ItemIndex> itemsOf(SelectionRangeSet& set) {
    std::vector<ItemIndex> items;
    set.toItemList(items);
    return items;
}

void checkAgainstReference(ListviewTreeState& state, TestTreeSource& source, Reference& ref,
                           std::mt19937& rng) {
    const std::vector<Node*> rows = ref.rows();
    ASSERT_EQ(state.visibleRowCount(), int32_t(rows.size()));
    std::vector<ItemIndex> indexes;
    for (Node* n : rows) indexes.push_back(source.indexOf(n));
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(state.itemAtRow(int32_t(r)).item, indexes[r]) << "row " << r;
        ASSERT_EQ(state.rowOfItem(indexes[r]), int32_t(r));
        ASSERT_EQ(state.nextVisibleItem(indexes[r]), r + 1 < rows.size() ? indexes[r + 1] : ItemIndex{});
        ASSERT_EQ(state.previousVisibleItem(indexes[r]), r > 0 ? indexes[r - 1] : ItemIndex{});
        ASSERT_EQ(state.lastVisibleDescendant(indexes[r]), ref.lastDescendant(rows[r]));
    }
    std::vector<Node*> all;
    collectNodes(source.root(), all);
    for (Node* n : all) {
        const ItemIndex i = source.indexOf(n);
        ASSERT_EQ(state.isExpanded(i), ref.expanded.count(n->id) > 0) << "node of item " << n->id;
        ASSERT_EQ(state.nearestVisibleItem(i), ref.nearest(n));
    }
    if (rows.empty()) return;
    std::uniform_int_distribution<size_t> pick(0, rows.size() - 1);
    for (int k = 0; k < 12; ++k) {
        const size_t a = pick(rng), b = pick(rng);
        const int32_t forward = int32_t(b) - int32_t(a) + 1;
        ASSERT_EQ(state.rowSpan(indexes[a], indexes[b]), forward > 0 ? forward : 0);
        const auto la = state.locationOfItem(indexes[a]), lb = state.locationOfItem(indexes[b]);
        const bool sameParent = rows[a]->parent == rows[b]->parent;
        const int32_t expect = sameParent ? int32_t(a > b ? a - b : b - a) + 1 : (forward > 0 ? forward : 0);
        ASSERT_EQ(state.rowSpanOfLocations(la, lb), expect);
        ASSERT_EQ(state.rowSpanOfLocations(lb, la),
                  sameParent ? expect : std::max(0, int32_t(a) - int32_t(b) + 1));
        SelectionRangeSet between;
        ListviewTreeState::rangesBetween(state, indexes[a], indexes[b], between);
        between.unsorted = true;
        between.normalize();
        std::set<uint64_t> got, want;
        for (const ItemIndex& i : itemsOf(between)) got.insert(i.itemKey);
        for (size_t r = std::min(a, b); r <= std::max(a, b); ++r) want.insert(indexes[r].itemKey);
        ASSERT_EQ(got, want) << "rows " << a << " to " << b;
    }
}

TEST(ListviewTreeStateReference, RandomTreesAndBatches) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        TestTreeSource source;
        ListviewTreeState state;
        TreeStateViewer viewer(state);
        source.fill(source.root(), 20);
        viewer.attach(&source);
        Reference ref{source, {}};
        auto count = [&] {
            std::vector<Node*> all;
            collectNodes(source.root(), all);
            return all;
        };
        size_t maxItems = 0, maxRows = 0;
        for (int step = 0; step < 250; ++step) {
            std::vector<Node*> all = count();
            Node* parent = source.root();
            if (!all.empty() && rng() % 3) parent = all[rng() % all.size()];
            const ItemIndex pi = source.indexOf(parent);
            const int32_t n = int32_t(parent->kids.size());
            const uint32_t op = rng() % 10;
            if (op < 4 && all.size() < 2000) {
                ItemRangeList ranges;
                int32_t pos = 0;
                for (int k = 0, e = 1 + int(rng() % 3); k < e && pos <= n; ++k) {
                    pos += int32_t(rng() % (n - pos + 1));
                    ranges.pushBack({pos, 1 + int32_t(rng() % 12)});
                    ++pos;
                }
                source.insert(pi, ranges);
            } else if (op < 5 && n > 0) {
                ItemRangeList ranges;
                for (int32_t r = int32_t(rng() % n); r < n; r += 2 + int32_t(rng() % 4)) {
                    const int32_t last = std::min(n - 1, r + int32_t(rng() % 3));
                    ranges.pushBack({r, last});
                    r = last;
                }
                source.remove(pi, ranges);
            } else if (op < 6 && n > 1) {
                std::vector<int32_t> order(n);
                for (int32_t i = 0; i < n; ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), rng);
                source.reorder(pi, order, rng() % 2);
            } else if (!all.empty()) {
                for (int k = 0; k < 3; ++k) {
                    Node* t = all[rng() % all.size()];
                    const bool on = rng() % 3 != 0;
                    state.setExpanded(source.indexOf(t), on);
                    if (on)
                        ref.expanded.insert(t->id);
                    else
                        ref.expanded.erase(t->id);
                }
            }
            // Removed items leave the reference's expanded set.
            std::set<uint64_t> live;
            for (Node* x : count()) live.insert(x->id);
            std::erase_if(ref.expanded, [&](uint64_t id) { return !live.count(id); });
            checkAgainstReference(state, source, ref, rng);
            if (::testing::Test::HasFatalFailure()) return;
            maxItems = std::max(maxItems, live.size());
            maxRows = std::max(maxRows, size_t(state.visibleRowCount()));
        }
        EXPECT_GT(maxItems, 400u) << "the trees grow large";
        EXPECT_GT(maxRows, 100u) << "and show nested rows";
    }
}

} // namespace
} // namespace qv
