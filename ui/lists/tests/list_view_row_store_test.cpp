// The list view's row store: what it records per parent item, and that its
// nodes follow their items while the source inserts and removes.
#include <gtest/gtest.h>

#include "ui/core/item_source_array_list.h"
#include "ui/lists/list_view_row_store.h"

namespace qv {
namespace {

class RowStoreTest : public ::testing::Test {
protected:
    RowStoreTest() {
        for (const char* t : {"a", "b", "c", "d", "e", "f"}) strings.addString(jx::ImmutableString(t), true);
        store.setSource(&strings);
        store.rebuildPending = false;
    }
    ItemIndex top(int32_t row) { return strings.childAt(row, strings.rootIndex()); }
    RowRangeTracker* tracker(const ItemIndex& parent) {
        const auto n = store.findNode(parent);
        return n.isNull() ? nullptr : &store.rowRecordOf(n).data.modifications;
    }

    StringItemSource strings;
    ListViewRowStore store;
};

TEST_F(RowStoreTest, ChangedRangesUnderOneParentMerge) {
    store.itemsChanged(top(1), ItemRangeList{{2, 3}});
    store.itemsChanged(top(1), ItemRangeList{{4, 4}});
    RowRangeTracker* t = tracker(top(1));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->changed.size(), 1u);
    EXPECT_EQ(t->changed[0], (ItemRangeList::Pair{2, 4}));
    EXPECT_TRUE(store.hasRecordedChanges());
}

TEST_F(RowStoreTest, AfterResetBeginsInsertionsRecordNothingButKeysStillShift) {
    // A node for item 3 exists (a change recorded under it).
    store.itemsChanged(top(3), ItemRangeList{{0, 0}});
    const ItemIndex before = top(3);
    store.beginReset();
    store.beginInsert(strings.rootIndex(), ItemRangeList{{0, 2}});
    store.endInsert();
    EXPECT_TRUE(tracker(strings.rootIndex())->inserted.empty());
    EXPECT_TRUE(store.findNode(before).isNull());
    ItemIndex shifted = before;
    shifted.row += 2;
    EXPECT_FALSE(store.findNode(shifted).isNull());
}

TEST_F(RowStoreTest, SettingTheBoundSourceAgainChangesNothing) {
    store.itemsChanged(top(0), ItemRangeList{{1, 1}});
    store.setSource(&strings);
    EXPECT_FALSE(store.rebuildPending);
    EXPECT_NE(tracker(top(0)), nullptr);
    StringItemSource other;
    store.setSource(&other);
    EXPECT_TRUE(store.rebuildPending);
    EXPECT_FALSE(store.hasRecordedChanges());
}

TEST_F(RowStoreTest, RemovingAnItemDropsTheRecordsOfItsDescendants) {
    const ItemIndex parent = top(2);
    ItemIndex child = strings.appendItem(parent, new StringItem(jx::ImmutableString("x")), true);
    ItemIndex grandChild = strings.appendItem(child, new StringItem(jx::ImmutableString("y")), true);
    store.itemsChanged(grandChild, ItemRangeList{{0, 0}});
    ASSERT_FALSE(store.findNode(child).isNull());
    const uint32_t nodesBefore = store.nodeCount();
    store.beginRemove(strings.rootIndex(), ItemRangeList{{2, 2}});
    store.endRemove();
    EXPECT_TRUE(store.findNode(parent).isNull());
    EXPECT_TRUE(store.findNode(child).isNull());
    EXPECT_TRUE(store.findNode(grandChild).isNull());
    EXPECT_EQ(store.nodeCount(), nodesBefore - 3);
    // The removal itself is recorded under the root.
    EXPECT_EQ(tracker(strings.rootIndex())->removed.size(), 1u);
}

TEST_F(RowStoreTest, WithoutASourceNothingIsRecorded) {
    ListViewRowStore bare;
    bare.itemsChanged(top(0), ItemRangeList{{0, 0}});
    bare.beginInsert(top(0), ItemRangeList{{0, 1}});
    bare.endInsert();
    EXPECT_FALSE(bare.holdsEntries());
    EXPECT_FALSE(bare.hasRecordedChanges());
}

TEST_F(RowStoreTest, ResettingTheRecordsKeepsOnlyTheRoot) {
    store.itemsChanged(top(4), ItemRangeList{{0, 0}});
    store.beginInsert(strings.rootIndex(), ItemRangeList{{1, 1}});
    store.endInsert();
    store.resetRecords();
    EXPECT_EQ(store.nodeCount(), 1u);
    EXPECT_TRUE(store.holdsEntries());
    EXPECT_FALSE(store.hasRecordedChanges());
}

} // namespace
} // namespace qv
