// The row engine: rows realised only near the viewport, the deferred pool,
// the band extents, node binding, parked ancestors, measuring and the
// estimates.
#include <gtest/gtest.h>

#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

TEST_F(TreeEngineTest, EmptySourceRealisesNoRows) {
    attach();
    EXPECT_EQ(view->rowContainer.childCount(), 0);
    EXPECT_EQ(scroll().yMax, 0);
    EXPECT_EQ(scroll().y, 0);
    EXPECT_EQ(view->contentHeight, 0);
}

TEST_F(TreeEngineTest, OnlyRowsNearTheViewportAreRealisedAndTheyCoverIt) {
    src.fill(src.root(), 1000);
    attach();
    const std::vector<QVVirtualTreeRow*> rows = shownRows();
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->item.row, int32_t(i));
        EXPECT_EQ(viewportY(rows[i]), int32_t(i) * 20);
    }
    EXPECT_DOUBLE_EQ(view->averageRowHeight, 20.0);
    EXPECT_EQ(view->contentHeight, 20000);
    EXPECT_EQ(scroll().yMax, 19800);
    scrollTo(10000);
    const std::vector<QVVirtualTreeRow*> after = shownRows();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front()->item.row, 500);
    EXPECT_EQ(viewportY(after.front()), 0);
    EXPECT_EQ(viewportY(after.back()) + after.back()->rect.height, 200);
}

TEST_F(TreeEngineTest, RowReleasedAndNeededAgainWithinOnePassKeepsItsWidget) {
    src.fill(src.root(), 50);
    attach();
    view->engine.trace.enabled = true;
    // A pass that gives rows back and needs them again reclaims them.
    QVVirtualTreeRow* again = rowOf(item({0}));
    ASSERT_NE(again, nullptr);
    again->addClass(QVID("kept-state"));
    view->engine.trace.begin("update", false);
    {
        TreeRowEngine::DeferralScope scope(view->engine);
        for (QVVirtualTreeRow* r : shownRows()) view->engine.giveBackRow(r);
        EXPECT_EQ(view->rowContainer.childCount(), 0);
        view->engine.jumpToEstimate(true);
    }
    view->engine.trace.end();
    EXPECT_EQ(rowOf(item({0})), again);
    EXPECT_TRUE(again->hasClass(QVID("kept-state")));
    EXPECT_EQ(view->engine.trace.churn, 0u);
    EXPECT_TRUE(view->engine.deferredRows.empty());
}

// A children container emptied inside a pass hands its rows to the pass,
// which may take them again, and recycles them when it ends.
TEST_F(TreeEngineTest, ContainerEmptiedInsideAPassDefersItsRows) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 4);
    attach();
    rowOf(item({1}))->setExpanded(true, false);
    settle();
    QVTreeViewContainer* kids = rowOf(item({1}))->childContainer;
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->childCount(), 4);
    const size_t free = view->freeRows.size();
    {
        TreeRowEngine::DeferralScope scope(view->engine);
        kids->releaseAllRows();
        EXPECT_EQ(kids->childCount(), 0);
        EXPECT_EQ(view->engine.deferredRows.size(), 4u);
        EXPECT_EQ(view->freeRows.size(), free);
        EXPECT_EQ(rowOf(item({1, 0})), nullptr);
    }
    EXPECT_TRUE(view->engine.deferredRows.empty());
    EXPECT_EQ(view->freeRows.size(), free + 4);
}

// Laid out from the bottom, a view that grows or shrinks keeps the rows at
// its bottom edge where they were.
TEST_F(TreeEngineTest, LayoutFromBottomKeepsTheBottomOnAHeightChange) {
    src.fill(src.root(), 50);
    view->setLayoutFromBottom(true);
    attach();
    scrollTo(500);
    ASSERT_EQ(scroll().y, 500);
    const int32_t bottomRow = 700 / 20 - 1; // the row that ends at the viewport bottom
    for (const int32_t height : {300, 150}) {
        SCOPED_TRACE(height);
        view->setRect({0, 0, 300, height});
        settle();
        QVVirtualTreeRow* r = rowOf(item({bottomRow}));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(viewportY(r) + 20, height);
        EXPECT_EQ(scroll().y, 700 - height);
    }
}

TEST_F(TreeEngineTest, BandKeepsScrolledPastRowsUpToTheMaximumAndCreatesOnlyToTheMinimum) {
    src.fill(src.root(), 1000);
    view->setMinCacheExtent(100);
    view->setMaxCacheExtent(500);
    attach();
    std::vector<QVVirtualTreeRow*> rows = shownRows();
    EXPECT_EQ(viewportY(rows.back()), 280); // rows up to 100 past the bottom
    scrollTo(1000);
    scrollTo(1300);
    rows = shownRows();
    ASSERT_FALSE(rows.empty());
    const int32_t above = -viewportY(rows.front());
    EXPECT_GT(above, 100);
    EXPECT_LE(above, 400); // kept 100 + scrolled 300
    EXPECT_LT(viewportY(rows.back()), 300);
    EXPECT_GE(viewportY(rows.back()) + rows.back()->rect.height, 300);
    scrollTo(2000);
    scrollTo(2600);
    EXPECT_LE(-viewportY(shownRows().front()), 500);
}

TEST_F(TreeEngineTest, ItemFlaggedExpandedByDefaultOpensWhenFirstRealised) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 2);
    src.root()->kids[1]->flags = 0x200;
    attach();
    QVVirtualTreeRow* r = rowOf(item({1}));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->expanded);
    EXPECT_TRUE(view->treeState.isExpanded(item({1})));
    EXPECT_NE(rowOf(item({1, 1})), nullptr);
    EXPECT_EQ(viewportY(rowOf(item({2}))), 80);
}

TEST_F(TreeEngineTest, DeepItemRealisesItsUnrealisedAncestorsParked) {
    src.fill(src.root(), 2);
    src.fill(src.root()->kids[0].get(), 2);
    src.fill(src.root()->kids[0]->kids[1].get(), 2);
    src.fill(src.root()->kids[0]->kids[1]->kids[0].get(), 2);
    attach();
    view->treeState.setExpanded(item({0}), true);
    view->treeState.setExpanded(item({0, 1}), true);
    view->treeState.setExpanded(item({0, 1, 0}), true);
    view->rowContainer.releaseAllRows();
    QVVirtualTreeRow* deep =
        view->engine.ensureRowFor(view->treeState.locationOfItem(item({0, 1, 0, 1})), true);
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(deep->parked);
    int32_t ancestors = 0;
    for (QVVirtualTreeRow* a = deep->parentRow(); a; a = a->parentRow()) {
        EXPECT_TRUE(a->parked);
        ++ancestors;
    }
    EXPECT_EQ(ancestors, 3);
    EXPECT_EQ(view->rowContainer.childCount(), 1);
    EXPECT_EQ(deep->ownerContainer()->childCount(), 1);
}

TEST_F(TreeEngineTest, EstimatesWithoutAnimationsAreVisibleIndices) {
    src.fill(src.root(), 5);
    src.fill(src.root()->kids[2].get(), 4);
    attach();
    view->treeState.setExpanded(item({2}), true);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowPosition(item({3})), 7.0);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowPosition(item({2, 1})), 4.0);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowCount(), 9.0);
    EXPECT_EQ(view->engine.lastItem(), item({4}));
    EXPECT_EQ(view->engine.childAtVisibleIndex(view->rootItem(), 5), item({2}));
    // Item 2's subtree holds the visible indices 2 to 6.
    EXPECT_EQ(view->engine.subtreeEndIndex(item({2})), 6);
    EXPECT_EQ(view->engine.subtreeEndIndex(item({1})), 1);
    EXPECT_EQ(view->engine.subtreeEndIndex(item({2, 3})), 6);
    EXPECT_EQ(view->engine.childAtSubtreeEnd(view->rootItem(), 5), item({2}));
    EXPECT_EQ(view->engine.childAtSubtreeEnd(view->rootItem(), 6), item({2}));
    EXPECT_EQ(view->engine.childAtSubtreeEnd(view->rootItem(), 7), item({3}));
}

TEST_F(TreeEngineTest, BandOfOneRowMeasuresThatRowWithoutItsChildren) {
    src.fill(src.root(), 1);
    src.fill(src.root()->kids[0].get(), 3);
    src.root()->kids[0]->value = 30;
    view->setRect({0, 0, 300, 30});
    attach();
    view->treeState.setExpanded(item({0}), true);
    view->noteStructureChange();
    settle();
    const LaidOutBand b = view->engine.measureBand();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.firstRow, b.lastRow);
    EXPECT_DOUBLE_EQ(b.rowsInBand, 1.0);
    EXPECT_DOUBLE_EQ(b.measuredRowHeight, 30.0);
}

// Rows of 30, 20 and 40 pixels in turn; item 1 open with two rows of 20.
// Viewport y: 0 [0] 30 [1] 50 [1,0] 70 [1,1] 90 [2] 130 [3] 160 [4] 180
// [5] 220.
class TreeBandTest : public TreeEngineTest {
protected:
    void build(int32_t topLevel) {
        src.fill(src.root(), topLevel);
        for (int32_t i = 0; i < topLevel; ++i)
            src.root()->kids[size_t(i)]->value = 30 - (i % 3) * 10 + (i % 3 == 2) * 30;
        src.fill(src.root()->kids[1].get(), 2);
        attach();
        rowOf(item({1}))->setExpanded(true, false);
        settle();
    }
    ItemIndex itemOf(QVVirtualTreeRow* r) { return r ? r->item : ItemIndex{}; }
    ItemIndex at(const std::vector<int32_t>& path) {
        if (path.empty()) return {};
        qv::testing::TestTreeSource::Node* n = src.root();
        for (int32_t r : path) n = n->kids[size_t(r)].get();
        return src.indexOf(n);
    }
};

TEST_F(TreeBandTest, SearchesByPositionFollowTheDisplayOrder) {
    build(10);
    QVVirtualTreeRow* first = rowOf(item({0}));
    QVVirtualTreeRow* last = rowOf(item({5}));
    ASSERT_TRUE(first && last);
    ASSERT_EQ(view->rowContainer.lastIndex, 5);
    ASSERT_EQ(viewportY(last), 180);
    const struct {
        int32_t y;
        std::vector<int32_t> down, up;
    } cases[] = {
        {-5, {0}, {5}},       {29, {0}, {0}},       {30, {1}, {0}},    {50, {1, 0}, {1}},
        {55, {1, 0}, {1, 0}}, {75, {1, 1}, {1, 1}}, {90, {2}, {1, 1}}, {91, {2}, {2}},
        {180, {5}, {4}},      {200, {5}, {5}},      {220, {}, {5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemOf(view->findRowDownFrom(first, c.y)), at(c.down)) << c.y;
        EXPECT_EQ(itemOf(view->findRowUpFrom(last, c.y)), at(c.up)) << c.y;
    }
    // From a row inside the subtree; from no row.
    EXPECT_EQ(itemOf(view->findRowDownFrom(rowOf(item({1, 1})), 135)), item({3}));
    EXPECT_EQ(itemOf(view->findRowUpFrom(rowOf(item({1, 1})), 35)), item({1}));
    EXPECT_EQ(view->findRowDownFrom(nullptr, 0), nullptr);
    EXPECT_EQ(itemOf(view->findRowUpFrom(nullptr, 0)), item({5}));
}

// No realised row reaches into the viewport: the band is measured on the
// realised rows wherever they lie. Below the viewport with the first item
// among them, the gap above that item moves the band down onto them;
// far above without the last item, the band has no visible rows and the
// pass rebuilds from the estimate.
TEST_F(TreeBandTest, RealisedRowsAwayFromTheViewportStillMeasureTheBand) {
    build(300);
    ASSERT_EQ(view->rowContainer.lastIndex, 5);
    const int32_t offset = view->engine.layoutOffset();
    view->engine.layoutOffset() = offset + 500;
    LaidOutBand b = view->engine.measureBand();
    EXPECT_EQ(itemOf(b.firstRow), item({0}));
    EXPECT_EQ(itemOf(b.lastRow), item({5}));
    EXPECT_TRUE(b.firstItemRealised);
    EXPECT_EQ(b.firstVisibleRow, b.firstRow);
    EXPECT_EQ(b.lastVisibleRow, b.lastRow);
    // Eight rows, the last cut by half at the band's bottom.
    EXPECT_DOUBLE_EQ(b.rowsInBand, 7.5);
    EXPECT_DOUBLE_EQ(b.measuredRowHeight, 200.0 / 7.5);

    view->engine.layoutOffset() = offset - 5000;
    b = view->engine.measureBand();
    EXPECT_EQ(itemOf(b.firstRow), item({0}));
    EXPECT_EQ(itemOf(b.lastRow), item({5}));
    EXPECT_TRUE(b.empty());
    EXPECT_DOUBLE_EQ(b.measuredRowHeight, 0.0);
    view->engine.layoutOffset() = offset;

    // A jump far past the realised rows rebuilds them around the new
    // position, covering the viewport.
    scrollTo(4000);
    const std::vector<QVVirtualTreeRow*> rows = shownRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(viewportY(rows.front()), 0);
    EXPECT_GE(viewportY(rows.back()) + rows.back()->rect.height, 200);
    EXPECT_GT(rows.front()->item.row, 5);
}

// All rows realised and far above the viewport: the gap below the last
// item moves the band up onto them, wider than the cache extent, so the
// first row at its top is searched again in the grown viewport.
TEST_F(TreeBandTest, TheLastItemFarAboveTheViewportMovesTheBandOntoTheRows) {
    build(5); // 180 pixels of rows in a 200 high viewport
    ASSERT_EQ(view->engine.lastItem(), item({4}));
    const int32_t offset = view->engine.layoutOffset();
    view->engine.layoutOffset() = offset - 1000;
    const LaidOutBand b = view->engine.measureBand();
    EXPECT_TRUE(b.lastItemRealised);
    EXPECT_EQ(itemOf(b.firstVisibleRow), item({0}));
    EXPECT_EQ(itemOf(b.lastVisibleRow), item({4}));
    EXPECT_DOUBLE_EQ(b.rowsInBand, 7.0);
    EXPECT_DOUBLE_EQ(b.measuredRowHeight, 180.0 / 7);
    view->engine.layoutOffset() = offset;
}

// A cell that grows without a word from the source: its row's container
// hears the relayout and the engine places the rows after it again.
TEST_F(TreeEngineTest, ACellThatGrowsPushesTheFollowingRowsDown) {
    src.fill(src.root(), 6);
    attach();
    QVVirtualTreeRow* second = rowOf(item({1}));
    QVVirtualTreeRow* third = rowOf(item({2}));
    ASSERT_TRUE(second && third);
    const int32_t before = viewportY(third);
    QVWidget* cell = second->innerRow.firstChild();
    while (cell == &second->expander) cell = cell->nextSibling();
    ASSERT_NE(cell, nullptr);
    cell->setLayoutParams(fixedSize(100, 45));
    settle();
    EXPECT_FALSE(view->engine.passPending()) << "the pass that placed the rows asks for no other";
    EXPECT_EQ(second->getRect().height, 45);
    EXPECT_EQ(viewportY(third), before + 25);
    EXPECT_EQ(viewportY(rowOf(item({3}))), viewportY(third) + 20);
}

// Rows a pass realises take their selected looks from one snapshot of the
// selection, kept true across parents and after rows move under it.
TEST_F(TreeEngineTest, RowsOfAPassTakeTheirSelectedLooksFromOneSnapshot) {
    src.fill(src.root(), 1000);
    src.fill(src.root()->kids[1].get(), 5);
    attach();
    rowOf(item({1}))->setExpanded(true, false);
    settle();
    SelectionRangeSet ranges;
    const ItemIndex top = view->rootItem();
    ranges.append(SelectionRange::fromRows(top, 3, 4));
    ranges.append(SelectionRange::fromRows(item({1}), 2, 2));
    ranges.append(SelectionRange::fromRows(top, 500, 500));
    ranges.append(SelectionRange::fromRows(top, 502, 504));
    view->selection.selectRangeTo(ranges, SelectActionReplace, SelectReason::Unknown, false);
    view->selection.commitSelection();
    settle();
    auto looksMatch = [&] {
        int32_t rows = 0, selected = 0;
        for (QVVirtualTreeRow* r = view->rowContainer.rowAt(0); r; r = r->nextRowInOrder(true)) {
            const bool on = r->innerRow.widgetState & QVTreeView::kStateSelected;
            EXPECT_EQ(on, view->selection.isItemSelected(r->item)) << r->item.row;
            ++rows;
            selected += on;
        }
        EXPECT_GT(rows, 0);
        return selected;
    };
    EXPECT_EQ(looksMatch(), 3);
    view->engine.trace.enabled = true;
    const uint32_t fetches = view->engine.selectionFetches;
    scrollTo(10000);
    EXPECT_GE(view->engine.trace.rowsCreated, 10u);
    EXPECT_GE(view->engine.selectionFetches - fetches, 1u) << "new rows read the pass's snapshot";
    EXPECT_LE(view->engine.selectionFetches - fetches, 2u) << "once per pass, not once per row";
    EXPECT_EQ(looksMatch(), 4);
    // Two rows arrive above: the selection moves down with its items, and
    // the rows realised afterwards follow it (the open child row among them).
    src.insert(top, {{0, 2}});
    settle();
    scrollTo(0);
    EXPECT_GE(looksMatch(), 1);
    EXPECT_TRUE(view->selection.isItemSelected(item({3, 2})));
}

// A selection or current item that changes while source changes wait for
// the next pass reaches the rows that pass keeps.
TEST_F(TreeEngineTest, ASelectionChangedBeforeThePassShowsOnTheKeptRows) {
    src.fill(src.root(), 20);
    attach();
    src.insert(view->rootItem(), {{8, 1}});
    ASSERT_TRUE(view->engine.changesPending);
    view->selection.setCurrentItem(item({2}), SelectActionReplace, SelectReason::Key, false);
    settle();
    for (QVVirtualTreeRow* r = view->rowContainer.rowAt(0); r; r = r->nextRowInOrder(true)) {
        const bool on = r->innerRow.widgetState & QVTreeView::kStateSelected;
        EXPECT_EQ(on, view->selection.isItemSelected(r->item)) << r->item.row;
    }
    QVVirtualTreeRow* two = rowOf(item({2}));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(view->currentRow.get(), two);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Every row container's child array holds its rows in sibling order, with
// its mirroring on, however the rows came and went.
::testing::AssertionResult arraysMirrorTheRows(QVTreeViewContainer& c) {
    if (!QVWidgetArrayBased::mirrorOf(&c)) return ::testing::AssertionFailure() << "the mirroring is off";
    int32_t i = 0;
    for (QVWidget* w = c.firstChild(); w; w = w->nextSibling(), ++i) {
        if (c.getChildAt(i) != w || c.indexOfChild(w) != i)
            return ::testing::AssertionFailure() << "the array differs from the rows at " << i;
        auto* row = jx::typedObjectCast<QVVirtualTreeRow>(w);
        if (row && row->childContainer) {
            ::testing::AssertionResult inner = arraysMirrorTheRows(*row->childContainer);
            if (!inner) return inner;
        }
    }
    if (c.getChildAt(i) != nullptr)
        return ::testing::AssertionFailure() << "the array holds more than the rows";
    return ::testing::AssertionSuccess();
}

TEST_F(TreeEngineTest, RowContainersKeepTheirChildArraysWhileRowsAreRecycled) {
    view->setCacheExtent(20);
    src.fill(src.root(), 300);
    for (int32_t i : {2, 12, 150}) src.fill(src.root()->kids[size_t(i)].get(), 40);
    attach();
    for (int32_t i : {2, 12, 150}) view->treeState.setExpanded(item({i}), true);
    settle();
    // Scrolling by less than a viewport gives rows back at the edges.
    for (int64_t y = 0; y <= 1500; y += 130) {
        scrollTo(y);
        ASSERT_TRUE(arraysMirrorTheRows(view->rowContainer)) << "down at " << y;
    }
    for (int64_t y = 1500; y >= 0; y -= 170) {
        scrollTo(y);
        ASSERT_TRUE(arraysMirrorTheRows(view->rowContainer)) << "up at " << y;
    }
    scrollTo(1000000);
    EXPECT_TRUE(arraysMirrorTheRows(view->rowContainer)) << "at the end";
    view->rowContainer.releaseAllRows();
    EXPECT_TRUE(arraysMirrorTheRows(view->rowContainer)) << "all given back";
    EXPECT_EQ(view->rowContainer.getChildAt(0), nullptr);
}

} // namespace
} // namespace qv::test
