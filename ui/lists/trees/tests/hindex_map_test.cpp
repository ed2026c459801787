#include "ui/lists/trees/hindex_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/lists/trees/tests/test_tree_source.h"

namespace qv {
namespace {

using testing::TestTreeSource;

struct Mark {
    int32_t value = 0;
};

// A map driven by its source's notifications, as a view drives it.
class MapViewer : public ItemSourceViewer {
public:
    explicit MapViewer(HIndexMapT<Mark>& map) : map_(map) {}
    void onSourceDeleted() override { map_.clear(); }
    void beforeSourceChange() override {}
    void afterSourceChange() override { map_.resetForSource(source()); }
    void beginReset() override {}
    void endReset() override { map_.resetForSource(source()); }
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex& p, const ItemRangeList& r) override { map_.prepareInsert(p, r); }
    void endInsert(const ItemIndex&, const ItemRangeList&) override { map_.endInsert(); }
    void beginRemove(const ItemIndex& p, const ItemRangeList& r) override { map_.prepareRemove(p, r); }
    void endRemove(const ItemIndex&, const ItemRangeList&) override { map_.endRemove(); }
    void beginReorder(std::span<const ItemRef> parents) override { map_.prepareReorder(parents); }
    void endReorder(std::span<const ItemRef>) override { map_.endReorder(); }

private:
    HIndexMapT<Mark>& map_;
};

class CountingMap : public HIndexMapT<Mark> {
public:
    int added = 0, detaching = 0, removed = 0;
    void onNodeAdded(Node) override { ++added; }
    void onNodeDetaching(Node) override { ++detaching; }
    void onNodeRemoved(Node) override { ++removed; }
    using HIndexMapT::index;
    using HIndexMapT::tree;
};

struct MapFixture : ::testing::Test {
    TestTreeSource source;
    CountingMap map;
    MapViewer viewer{map};
    void SetUp() override {
        source.fill(source.root(), 6);
        for (auto& k : source.root()->kids) source.fill(k.get(), 5);
        viewer.setSource(&source);
    }
    ItemIndex top(int32_t row) { return source.childAt(row, source.rootIndex()); }
    ItemIndex child(int32_t topRow, int32_t row) { return source.childAt(row, top(topRow)); }
    std::vector<int32_t> childRows(const ItemIndex& parent) {
        std::vector<int32_t> rows;
        for (auto c = map.findNode(parent).firstChild(); c; c = c.nextSibling())
            rows.push_back(c.data().item.row);
        return rows;
    }
};

TEST_F(MapFixture, LookupsAndCreation) {
    EXPECT_TRUE(map.findNode(ItemIndex{}).isNull());
    EXPECT_TRUE(map.findNode({1, &source, -1, 0}).isNull());
    EXPECT_TRUE(map.findNode({1, nullptr, 3, 0}).isNull());
    EXPECT_EQ(map.findNode(source.rootIndex()), map.rootNode()) << "the root stands for the source's root";

    const ItemIndex grandchild = child(2, 3);
    const auto g = map.nodeForItem(grandchild);
    ASSERT_FALSE(g.isNull());
    const auto c = map.findNode(top(2));
    ASSERT_FALSE(c.isNull()) << "the missing ancestor was created";
    EXPECT_EQ(g.parent(), c);
    EXPECT_EQ(c.parent(), map.rootNode());
    EXPECT_EQ(map.added, 2);
    EXPECT_EQ(map.nodeForItem(grandchild), g) << "found, not created again";
    EXPECT_EQ(map.added, 2);

    // A child appended with a smaller row clears the parent's sorted flag.
    map.nodeForItem(top(4));
    EXPECT_TRUE(map.rootNode().data().childrenSorted);
    map.nodeForItem(top(1));
    EXPECT_FALSE(map.rootNode().data().childrenSorted);
    map.sortChildren(map.rootNode());
    EXPECT_EQ(childRows(source.rootIndex()), (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(MapFixture, InsertionShiftsTheNodesAfterThePosition) {
    for (int r : {0, 1, 3}) map.nodeForItem(top(r));
    const ItemIndex deep = child(3, 2);
    map.nodeForItem(deep);
    source.insert(source.rootIndex(), ItemRangeList{{1, 2}});
    EXPECT_EQ(childRows(source.rootIndex()), (std::vector<int32_t>{0, 3, 5}));
    for (int r : {0, 3, 5}) EXPECT_FALSE(map.findNode(top(r)).isNull()) << r;
    EXPECT_TRUE(map.findNode(top(1)).isNull());
    EXPECT_FALSE(map.findNode(child(5, 2)).isNull())
        << "a grandchild keeps its key: its parent's row is not in it";
    // Child indexes keep their own rows; the grandchild's index is unchanged.
    EXPECT_EQ(map.findNode(child(5, 2)).data().item, deep);
}

TEST_F(MapFixture, RemovalFreesTheRemovedSubtreeAndShiftsTheRest) {
    for (int r : {0, 2, 4}) map.nodeForItem(top(r));
    map.nodeForItem(child(2, 1));
    map.nodeForItem(child(4, 0));
    const uint32_t before = map.nodeCount();
    source.remove(source.rootIndex(), ItemRangeList{{1, 2}});
    EXPECT_EQ(map.nodeCount(), before - 2) << "row 2 and its child are freed";
    EXPECT_EQ(childRows(source.rootIndex()), (std::vector<int32_t>{0, 2}));
    EXPECT_FALSE(map.findNode(top(2)).isNull()) << "row 4 moved to row 2";
    EXPECT_EQ(map.findNode(top(2)).firstChild().data().item, child(2, 0));
    EXPECT_EQ(map.index.count(), map.nodeCount()) << "one key per node";
}

TEST_F(MapFixture, ReorderRekeysOnlyMovedItems) {
    for (int r : {0, 1, 2}) map.nodeForItem(top(r));
    const ItemIndex first = top(0);
    source.reorder(source.rootIndex(), {1, 0, 2, 3, 4, 5});
    const auto n = map.findNode(top(1));
    ASSERT_FALSE(n.isNull());
    EXPECT_EQ(n.data().item.itemKey, first.itemKey) << "the old row 0 now at row 1 kept its node";
    EXPECT_EQ(map.findNode(top(2)).data().item, top(2)) << "unmoved";
    EXPECT_FALSE(map.rootNode().data().childrenSorted);
    EXPECT_EQ(map.index.count(), map.nodeCount());

    // Whole-tree reorder of a nested level.
    const ItemIndex c0 = child(2, 0);
    map.nodeForItem(c0);
    source.reorder(top(2), {4, 3, 2, 1, 0}, true);
    EXPECT_EQ(map.findNode(child(2, 4)).data().item.itemKey, c0.itemKey);
}

TEST_F(MapFixture, ClearAndReset) {
    map.nodeForItem(child(1, 1));
    map.nodeForItem(child(3, 1));
    map.clear();
    EXPECT_EQ(map.nodeCount(), 1u);
    EXPECT_EQ(map.index.count(), 0u);
    EXPECT_EQ(map.removed, 4);
    map.resetForSource(&source);
    EXPECT_EQ(map.findNode(source.rootIndex()), map.rootNode());
    EXPECT_EQ(map.rootNode().handle, 0);
}

// A view's state map starts with a block of 256 records (the root's and
// 255 more) and doubles past it; records never move.
TEST(HIndexMapBlocks, AFreshMapHolds256RecordsAndTheNextNodeDoublesThem) {
    TestTreeSource source;
    source.fill(source.root(), 300);
    CountingMap map;
    map.resetForSource(&source);
    EXPECT_EQ(map.tree.allocator.capacity(), 256u);
    EXPECT_EQ(map.tree.nodeData.size(), 256u);
    const ItemIndex root = source.rootIndex();
    for (int32_t r = 0; r < 255; ++r) ASSERT_FALSE(map.nodeForItem(source.childAt(r, root)).isNull());
    EXPECT_EQ(map.nodeCount(), 256u);
    EXPECT_EQ(map.tree.allocator.capacity(), 256u);
    auto* first = &map.findNode(source.childAt(0, root)).data();
    ASSERT_FALSE(map.nodeForItem(source.childAt(255, root)).isNull());
    EXPECT_EQ(map.tree.allocator.capacity(), 512u);
    EXPECT_EQ(map.tree.nodeData.size(), 512u);
    EXPECT_EQ(&map.findNode(source.childAt(0, root)).data(), first);
    EXPECT_EQ(first->item.row, 0);
}

TEST(HIndexMapLimit, TheLastHandleCreatesNothing) {
    TestTreeSource source;
    source.fill(source.root(), 70000);
    auto map = std::make_unique<CountingMap>();
    map->resetForSource(&source);
    const ItemIndex root = source.rootIndex();
    for (int32_t r = 0; r < 65534; ++r) ASSERT_FALSE(map->nodeForItem(source.childAt(r, root)).isNull()) << r;
    EXPECT_EQ(map->nodeCount(), 65535u);
    EXPECT_TRUE(map->nodeForItem(source.childAt(65534, root)).isNull()) << "no handle is left";
    EXPECT_TRUE(map->findNode(source.childAt(65534, root)).isNull());
    EXPECT_EQ(map->nodeCount(), 65535u);
    EXPECT_EQ(map->index.count(), 65535u);
    EXPECT_EQ(map->rootNode().childCount(), 65534);
    EXPECT_EQ(map->rootNode().lastChild().data().item.row, 65533) << "nothing was linked past the end";
    EXPECT_FALSE(map->findNode(source.childAt(100, root)).isNull());
}

} // namespace
} // namespace qv
