// The virtual list applies source changes to its realised rows in place:
// rows that stay keep their widgets and take their new indices, removed
// rows close their gap, inserted rows appear where they fall in the band,
// and the anchor (the rows on screen, the list's top or its bottom) keeps
// its place.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "list_view_virtual_fixture.h"

namespace qv::test {
namespace {

// Edits a string source while a view shows part of it, then checks the rows after a layout() call.
// Each test records row pointers and tops first, so an equal pointer afterwards proves a kept
// widget and an equal top proves it did not move on screen. The text maps are snapshots: a test
// builds a new one after the edit instead of reading the old. Most tests end in
// expectConsistent(), which compares the whole band with the source.
class VirtualListChanges : public VirtualListTest {
protected:
    // Looks the text up in the source through the row's own index, so a row whose index was not
    // updated appears under the wrong text.
    std::string textOf(QVVirtualListRow* row) {
        return std::string(strings.getItemString(row->item, 0).sv());
    }
    // Every realised row by the text it shows.
    std::map<std::string, QVVirtualListRow*> rowsByText() {
        std::map<std::string, QVVirtualListRow*> out;
        for (QVWidget* w = view->rowContainer.firstChild(); w; w = w->nextSibling()) {
            auto* row = static_cast<QVVirtualListRow*>(w);
            // Two rows with the same text would share one entry and the later one would win, so
            // the texts in a test must differ.
            out[textOf(row)] = row;
        }
        return out;
    }
    // Rows are contiguous, show the items of their rows and are stacked
    // without gaps.
    void expectConsistent() {
        // Needs at least one realised row, because the first row's top is the start from which the
        // other tops are summed.
        int32_t expectRow = view->rowContainer.firstRealisedRow, y = firstRow()->rect.y;
        for (QVWidget* w = view->rowContainer.firstChild(); w; w = w->nextSibling()) {
            auto* row = static_cast<QVVirtualListRow*>(w);
            EXPECT_EQ(row->item.row, expectRow);
            EXPECT_EQ(row->item, item(expectRow)) << "row " << expectRow;
            EXPECT_EQ(row->rect.y, y) << "row " << expectRow;
            // A gone row adds nothing, so the row after it is expected at the same y.
            y += row->getVisibility() == QVWidget::kGone ? 0 : row->rect.height;
            ++expectRow;
        }
        // The loop leaves expectRow one past the last row: a band of rows 15 to 27 ends it at 28.
        EXPECT_EQ(view->rowContainer.lastRealisedRow, expectRow - 1);
    }
    // The index is looked up at the moment of the call, so two inserts at the same row end up in
    // reverse order.
    void insertAt(int32_t row, const char* text) {
        strings.insertItemBefore(item(row), new StringItem(jx::ImmutableString(text)), false);
    }
};

TEST_F(VirtualListChanges, ARemovedRowClosesItsGapAndTheOthersKeepTheirWidgets) {
    makeView(100);
    // With rows of 20 pixels this puts Item 20 at the top of the viewport, so Items 24 to 26 lie
    // on screen at 80, 100 and 120.
    scrollTo(400);
    auto before = rowsByText();
    QVVirtualListRow* above = before.at("Item 24");
    QVVirtualListRow* below = before.at("Item 26");
    // The tops are kept as numbers because the layout after the removal moves the widgets.
    const int32_t aboveTop = topOf(above), removedTop = topOf(before.at("Item 25"));
    const int32_t made = cells.created;
    strings.removeItem(item(25), false);
    layout();
    auto after = rowsByText();
    EXPECT_EQ(after.count("Item 25"), 0u);
    EXPECT_EQ(after.at("Item 24"), above);
    EXPECT_EQ(after.at("Item 26"), below) << "the row below keeps its widget";
    EXPECT_EQ(topOf(above), aboveTop) << "the rows on screen keep their place";
    EXPECT_EQ(topOf(below), removedTop) << "and the gap is closed";
    EXPECT_EQ(below->item.row, 25);
    EXPECT_LE(cells.created - made, 1) << "at most the row filling the bottom is bound";
    expectConsistent();
}

TEST_F(VirtualListChanges, RowsInsertedInsideTheBandAppearWithoutRebindingTheRest) {
    makeView(100);
    scrollTo(400);
    auto before = rowsByText();
    QVVirtualListRow* first = firstRow();
    const int32_t firstTop = topOf(first);
    const int32_t oldTop25 = topOf(before.at("Item 25"));
    const int32_t made = cells.created;
    // "new A" goes to row 25, then "new B" takes row 25 and pushes it to 26. Item 25 ends at row
    // 27, which is 40 pixels lower.
    insertAt(25, "new A");
    insertAt(25, "new B");
    layout();
    auto after = rowsByText();
    ASSERT_EQ(after.count("new A"), 1u);
    ASSERT_EQ(after.count("new B"), 1u);
    EXPECT_EQ(topOf(after.at("new B")), oldTop25);
    EXPECT_EQ(topOf(after.at("new A")), oldTop25 + 20);
    EXPECT_EQ(after.at("Item 25"), before.at("Item 25"));
    EXPECT_EQ(topOf(after.at("Item 25")), oldTop25 + 40);
    EXPECT_EQ(after.at("Item 25")->item.row, 27);
    EXPECT_EQ(firstRow(), first);
    EXPECT_EQ(topOf(first), firstTop);
    EXPECT_EQ(cells.created - made, 2) << "only the new rows get cells";
    expectConsistent();
}

TEST_F(VirtualListChanges, RowsInsertedAboveTheBandMoveNothingOnScreen) {
    makeView(100);
    scrollTo(400);
    QVVirtualListRow* first = firstRow();
    const std::string firstText = textOf(first);
    const int32_t firstTop = topOf(first);
    // Copied before the edit, since the layout rewrites the index inside the row that is kept.
    const int32_t firstIndex = first->item.row;
    for (const char* t : {"x", "y", "z"}) insertAt(2, t);
    layout();
    EXPECT_EQ(firstRow(), first);
    EXPECT_EQ(textOf(first), firstText);
    // The three new rows add 60 pixels above the band, so an unchanged top means the scroll
    // position took up the difference.
    EXPECT_EQ(topOf(first), firstTop);
    EXPECT_EQ(first->item.row, firstIndex + 3);
    expectConsistent();
}

TEST_F(VirtualListChanges, AnchoredAtTheTopNewFirstRowsShowAndPushTheRestDown) {
    makeView(50);
    view->setStickToTop(true);
    layout();
    QVVirtualListRow* old0 = firstRow();
    ASSERT_EQ(textOf(old0), "Item 0");
    // Inserted last to first: "head 1" goes in second and so becomes row 0.
    insertAt(0, "head 2");
    insertAt(0, "head 1");
    layout();
    EXPECT_EQ(textOf(firstRow()), "head 1");
    EXPECT_EQ(topOf(firstRow()), 0);
    EXPECT_EQ(rowsByText().at("Item 0"), old0);
    EXPECT_EQ(topOf(old0), 40);
    // The position stays at 0, so the new rows are in view and Item 0 is pushed down by 2 x 20
    // pixels.
    EXPECT_EQ(view->getScrollInfo().y, 0);
    expectConsistent();
}

TEST_F(VirtualListChanges, AnchoredAtTheBottomAppendedRowsPushTheRowsOnScreenUp) {
    makeView(30);
    view->setStickToBottom(true);
    // Far past the 600 pixels of 30 rows, so the position is limited to the end of the list.
    scrollTo(100000);
    auto before = rowsByText();
    QVVirtualListRow* old29 = before.at("Item 29");
    const int32_t oldTop29 = topOf(old29);
    for (const char* t : {"tail 1", "tail 2", "tail 3"}) strings.addString(jx::ImmutableString(t));
    layout();
    EXPECT_EQ(textOf(lastRow()), "tail 3");
    EXPECT_EQ(topOf(lastRow()) + 20, 200);
    EXPECT_EQ(rowsByText().at("Item 29"), old29);
    // Three appended rows of 20 pixels move the old last row up by 60.
    EXPECT_EQ(topOf(old29), oldTop29 - 60);
    EXPECT_EQ(view->getScrollInfo().y, view->getScrollInfo().yMax);
    expectConsistent();
}

TEST_F(VirtualListChanges, RemovalsAndInsertionsTogetherLeaveEveryRowOnItsItem) {
    makeView(200);
    scrollTo(1000);
    // Mixed edits around and inside the band, applied in one pass.
    strings.removeItem(item(48), false);
    // Each edit counts rows as the edits before it left them. With Item 48 gone, row 52 holds Item
    // 53, and "in" goes before it.
    insertAt(52, "in");
    strings.removeItem(item(10), false);
    insertAt(60, "late");
    // After the four edits above, row 55 holds Item 56, so that is the item removed here. 199 rows
    // remain.
    strings.removeItem(item(55), false);
    layout();
    expectConsistent();
    const auto rows = rowsByText();
    EXPECT_EQ(rows.count("Item 48"), 0u);
    EXPECT_EQ(rows.count("Item 10"), 0u);
    // Scrolling through the whole list afterwards still binds every row right.
    for (int32_t y : {0, 500, 2000, 100000}) {
        scrollTo(y);
        expectConsistent();
    }
}

TEST_F(VirtualListChanges, AChangedRowReadsItsFlagsAndKeepsItsWidget) {
    makeView(40);
    // Both pointers are taken before the flag changes, so the later checks can tell a kept widget
    // from a rebuilt one.
    QVVirtualListRow* row3 = view->rowContainer.rowWidgetAt(3);
    QVVirtualListRow* row4 = view->rowContainer.rowWidgetAt(4);
    strings.setItemFlags(item(3), kItemHidden, true);
    layout();
    EXPECT_EQ(view->rowContainer.rowWidgetAt(3), row3);
    EXPECT_EQ(row3->getVisibility(), QVWidget::kGone);
    // Only rows 0 to 2 take height above row 4, which gives 3 x 20. Showing row 3 again brings it
    // back to 80.
    EXPECT_EQ(topOf(row4), 60) << "the hidden row takes no height";
    strings.setItemFlags(item(3), kItemHidden, false);
    layout();
    EXPECT_EQ(row3->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(topOf(row4), 80);
}

} // namespace
} // namespace qv::test
