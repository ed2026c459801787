// The list view's synchronisation with its source: recorded insertions,
// removals and changes applied to the built rows, lazy levels, resets,
// expandNewRows, the selected states and the fallback to a full rebuild.
#include <gtest/gtest.h>

#include "list_view_fixture.h"

namespace qv::test {
namespace {

class ListViewSync : public ListViewTest {
protected:
    // Top-level A, B, C.
    void abc(bool tree = false) {
        add("A");
        add("B");
        add("C");
        makeView(tree);
    }
    std::vector<std::string> texts(QVSubtreeLayout* of = nullptr) {
        std::vector<std::string> out;
        for (QVSubtreeLayout* r : rows(of)) out.push_back(r->item.isValid() ? textOf(r->item) : "<empty>");
        return out;
    }
};

TEST_F(ListViewSync, InsertedRowsAreCreatedFilledAndLaterRowsReindexed) {
    abc();
    WidgetSafePtrT<QVSubtreeLayout> b(rowAt(1)), c(rowAt(2));
    insertAt({}, 1, {"n1", "n2"});
    // Nothing changes before the next layout.
    EXPECT_EQ(rows().size(), 3u);
    layout();
    EXPECT_EQ(texts(), (std::vector<std::string>{"A", "n1", "n2", "B", "C"}));
    EXPECT_EQ(rowAt(1)->item, item(1));
    EXPECT_EQ(rowAt(2)->item, item(2));
    EXPECT_FALSE(rowAt(1)->isPlaceholder);
    ASSERT_TRUE(b && c);
    EXPECT_EQ(rowAt(3), b.get());
    EXPECT_EQ(rowAt(4), c.get());
    EXPECT_EQ(b->item.row, 3);
    EXPECT_EQ(c->item.row, 4);
}

TEST_F(ListViewSync, RemovalsAndAnInsertionInOneBatch) {
    abc();
    WidgetSafePtrT<QVSubtreeLayout> a(rowAt(0)), b(rowAt(1)), c(rowAt(2));
    strings.removeItem(item(0), false);
    strings.removeItem(item(0), false);
    insertAt({}, 0, {"top"});
    layout();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(texts(), (std::vector<std::string>{"top", "C"}));
    EXPECT_EQ(rowAt(1), c.get());
    EXPECT_EQ(c->item.row, 1);
}

TEST_F(ListViewSync, ChangedItemsRefreshTheirRows) {
    abc();
    WidgetSafePtrT<QVSubtreeLayout> b(rowAt(1));
    strings.setItemFlags(item(1), 0x20, true);
    strings.notifyChanged(strings.rootIndex(), ItemRangeList{{1, 1}});
    layout();
    ASSERT_TRUE(b);
    EXPECT_EQ(rowAt(1), b.get());
    EXPECT_TRUE(b->row.widgetState & QVWidget::kStateDisabled);
    EXPECT_EQ(b->itemFlags & 0x20u, 0x20u);
}

TEST_F(ListViewSync, ChangesUnderACollapsedUnbuiltItemCauseNoRowWork) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    QVSubtreeLayout* r = rowAt(0);
    ASSERT_FALSE(r->childrenBuilt);
    add("A2", a, 0, false);
    add("A3", a, 0, false);
    layout();
    EXPECT_EQ(r->childrenLayout.childCount(), 0);
    r->setExpanded(true, false);
    layout();
    EXPECT_EQ(texts(r), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_F(ListViewSync, InsertionsUnderAnExpandedItemReachItsChildRows) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    rowAt(0)->setExpanded(true, false);
    layout();
    insertAt(a, 0, {"A0"});
    layout();
    EXPECT_EQ(texts(rowAt(0)), (std::vector<std::string>{"A0", "A1"}));
    EXPECT_EQ(rowAt(0, rowAt(0))->level(), 1);
}

TEST_F(ListViewSync, AResetDeletesAllRowsAndRebuildsTheTopLevel) {
    const ItemIndex a = add("A");
    add("A1", a);
    add("B");
    makeView(true);
    WidgetSafePtrT<QVSubtreeLayout> old(rowAt(0));
    strings.beginReset();
    EXPECT_FALSE(old);
    EXPECT_EQ(view->rowLayout.childCount(), 0);
    strings.endReset();
    // The tree state keeps A expanded across the rebuild.
    view->treeState.setExpanded(item(0), true);
    layout();
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_TRUE(rowAt(0)->expanded);
    EXPECT_EQ(texts(rowAt(0)), (std::vector<std::string>{"A1"}));
}

TEST_F(ListViewSync, WithExpandNewRowsInsertedRowsAppearFullyExpanded) {
    add("A");
    makeView(true);
    view->expandNewRows = true;
    strings.beginInsert(strings.rootIndex(), ItemRangeList{{1, 1}});
    const ItemIndex n =
        strings.appendItem(strings.rootIndex(), new StringItem(jx::ImmutableString("N")), true);
    const ItemIndex n1 = strings.appendItem(n, new StringItem(jx::ImmutableString("N1")), true);
    strings.appendItem(n1, new StringItem(jx::ImmutableString("N11")), true);
    strings.endInsert();
    layout();
    QVSubtreeLayout* r = rowAt(1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->expanded);
    ASSERT_NE(rowAt(0, r), nullptr);
    EXPECT_TRUE(rowAt(0, r)->expanded);
    EXPECT_EQ(texts(rowAt(0, r)), (std::vector<std::string>{"N11"}));
}

TEST_F(ListViewSync, ASelectionChangeAloneUpdatesSelectedStatesAtTheNextSync) {
    abc();
    WidgetSafePtrT<QVSubtreeLayout> b(rowAt(1));
    view->selection.setCurrentItem(item(1), SelectActionReplace, SelectReason::Unknown, false);
    EXPECT_FALSE(b->row.widgetState & QVListView::kStateSelected);
    layout();
    ASSERT_TRUE(b);
    EXPECT_EQ(rowAt(1), b.get());
    EXPECT_TRUE(b->row.widgetState & QVListView::kStateSelected);
    EXPECT_FALSE(rowAt(0)->row.widgetState & QVListView::kStateSelected);
}

TEST_F(ListViewSync, AStoreNodeWithoutItsRowFallsBackToAFullRebuild) {
    abc();
    WidgetSafePtrT<QVSubtreeLayout> a(rowAt(0));
    // A source whose notification does not match its rows: the view is
    // told of a change under an item row it never had.
    ItemIndex ghost = item(2);
    ghost.row = 7;
    view->itemsChanged(ghost, ItemRangeList{{0, 0}});
    view->itemsChanged(strings.rootIndex(), ItemRangeList{{0, 0}});
    layout();
    EXPECT_TRUE(view->missingRowLogged);
    EXPECT_FALSE(a);
    EXPECT_EQ(texts(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(view->rowStore.rebuildPending);
    EXPECT_FALSE(view->rowStore.hasRecordedChanges());
}

TEST_F(ListViewSync, RowOfItemBuildsThePathOnlyWhenAsked) {
    const ItemIndex a = add("A");
    const ItemIndex a1 = add("A1", a);
    makeView(true);
    EXPECT_EQ(view->rowOfItem(a1, false), nullptr);
    QVSubtreeLayout* r = view->rowOfItem(a1, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->item, a1);
    EXPECT_TRUE(rowAt(0)->childrenBuilt);
    EXPECT_FALSE(rowAt(0)->expanded);
    EXPECT_EQ(view->itemOfWidget(r->firstCell.itemWidget()), a1);
}

} // namespace
} // namespace qv::test
