// Change tracking of the row engine: records per container, applying
// insertions and removals to the realised run, the store's limit and the
// changes that record nothing.
#include <gtest/gtest.h>

#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

class TreeChangesTest : public TreeEngineTest {
protected:
    // 30 top-level items, the viewport showing rows 2..9 exactly.
    void realiseRunTwoToNine() {
        src.fill(src.root(), 30);
        view->setRect({0, 0, 300, 160});
        attach();
        scrollTo(40);
        ASSERT_EQ(view->rowContainer.firstIndex, 2);
        ASSERT_EQ(view->rowContainer.lastIndex, 9);
    }
};

TEST_F(TreeChangesTest, InsertionInsideTheRunShiftsRowsAndTheNextPassFillsTheGap) {
    realiseRunTwoToNine();
    QVVirtualTreeRow* fifth = rowOf(item({5}));
    src.insert(view->rootItem(), {{5, 3}});
    EXPECT_EQ(view->engine.trackers.liveCount(), 1);
    view->engine.applyChanges();
    QVTreeViewContainer& c = view->rowContainer;
    EXPECT_EQ(c.firstIndex, 2);
    EXPECT_EQ(c.lastIndex, 12);
    EXPECT_TRUE(c.sparse);
    EXPECT_EQ(fifth->item, item({8}));
    for (int32_t i : {2, 3, 4, 8, 9, 10, 11, 12}) EXPECT_NE(c.rowAtIndex(i), nullptr) << i;
    for (int32_t i : {5, 6, 7}) EXPECT_EQ(c.rowAtIndex(i), nullptr) << i;
    EXPECT_EQ(view->engine.trackers.liveCount(), 0);
    settle();
    for (int32_t i = 5; i <= 7; ++i) EXPECT_NE(c.rowAtIndex(i), nullptr) << i;
    EXPECT_FALSE(c.sparse);
}

TEST_F(TreeChangesTest, RemovingTheWholeRunEmptiesIt) {
    realiseRunTwoToNine();
    src.remove(view->rootItem(), {{0, 12}});
    view->engine.applyChanges();
    EXPECT_EQ(view->rowContainer.childCount(), 0);
    EXPECT_EQ(view->rowContainer.firstIndex, -1);
    EXPECT_EQ(view->rowContainer.lastIndex, -1);
    settle();
    ASSERT_NE(view->rowContainer.firstChild(), nullptr);
}

TEST_F(TreeChangesTest, ChangedItemsAreRefreshedInPlace) {
    realiseRunTwoToNine();
    QVVirtualTreeRow* r = rowOf(item({4}));
    src.root()->kids[4]->value = 40;
    src.notifyChanged(view->rootItem(), {{4, 4}});
    settle();
    EXPECT_EQ(rowOf(item({4})), r);
    EXPECT_EQ(r->rect.height, 40);
    EXPECT_EQ(viewportY(rowOf(item({5}))), viewportY(r) + 40);
}

// Refreshing many changed rows costs the view one layout request, not one
// per row; under a nested parent too.
TEST_F(TreeChangesTest, RefreshingChangedRowsPassesOneLayoutRequestUp) {
    src.fill(src.root(), 30);
    src.fill(src.root()->kids[1].get(), 6);
    view->setRect({0, 0, 300, 400});
    attach();
    rowOf(item({1}))->setExpanded(true, false);
    settle();
    for (const ItemIndex& parent : {view->rootItem(), item({1})}) {
        const int32_t first = parent == view->rootItem() ? 2 : 0;
        for (int32_t i = first; i < 6; ++i) src.nodeOf(src.childAt(i, parent))->value = 25;
        src.notifyChanged(parent, {{first, 5}});
        view->layoutRequests = 0;
        view->engine.applyChanges();
        EXPECT_EQ(view->layoutRequests, 1) << parent.row;
        settle();
        for (int32_t i = first; i < 6; ++i) {
            QVVirtualTreeRow* r = rowOf(src.childAt(i, parent));
            ASSERT_NE(r, nullptr) << parent.row << " " << i;
            EXPECT_EQ(r->rect.height, 25) << parent.row << " " << i;
        }
    }
}

TEST_F(TreeChangesTest, StoreHoldsAtMost1023RecordsAndTheNextChangeResets) {
    RowRangeTrackerStore store;
    for (int32_t i = 0; i < RowRangeTrackerStore::kMaxRecords; ++i)
        ASSERT_NE(store.allocate(nullptr), RowRangeTrackerStore::kNone);
    EXPECT_EQ(store.allocate(nullptr), RowRangeTrackerStore::kNone);
    store.free(5);
    EXPECT_EQ(store.allocate(nullptr), 5);
    store.detachAll();
    EXPECT_EQ(store.liveCount(), 0);

    src.fill(src.root(), 10);
    attach();
    for (int32_t i = 0; i < RowRangeTrackerStore::kMaxRecords; ++i) view->engine.trackers.allocate(nullptr);
    src.notifyChanged(view->rootItem(), {{1, 1}});
    EXPECT_TRUE(view->engine.resetPending);
    EXPECT_EQ(view->engine.trackers.liveCount(), 0);
    settle();
    EXPECT_FALSE(view->engine.resetPending);
    EXPECT_NE(rowOf(item({0})), nullptr);
}

TEST_F(TreeChangesTest, ChangeUnderACollapsedParentRecordsNothingButSchedulesAPass) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 2);
    attach();
    src.insert(item({1}), {{0, 1}});
    EXPECT_EQ(view->engine.trackers.liveCount(), 0);
    EXPECT_TRUE(view->engine.passPending());
    EXPECT_GT(view->rowContainer.pendingLayoutLevel(), 0);
}

TEST_F(TreeChangesTest, FlatViewIgnoresChangesBelowTheRootsChildren) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 2);
    view->setTree(false);
    attach();
    src.insert(item({1}), {{0, 1}});
    src.notifyChanged(item({1}), {{0, 0}});
    EXPECT_FALSE(view->engine.passPending());
    EXPECT_EQ(view->engine.trackers.liveCount(), 0);
    src.insert(view->rootItem(), {{0, 1}});
    EXPECT_EQ(view->engine.trackers.liveCount(), 1);
}

TEST_F(TreeChangesTest, ResetRebuildsFromTheTop) {
    src.fill(src.root(), 100);
    attach();
    scrollTo(500);
    src.resetAll(40);
    settle();
    EXPECT_EQ(scroll().y, 0);
    EXPECT_EQ(shownRows().front()->item, item({0}));
}

} // namespace
} // namespace qv::test
