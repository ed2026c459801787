// The list box base: spacings, sizing classes, column descriptions, the
// divider hit zone and column resizing by pointer, cell placement on the
// columns, separators, the column limit for resource text and the context
// highlight.
#include <gtest/gtest.h>

#include "list_box_fixture.h"
#include "ui/core/item_source_array_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/lists/proxy_source.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

TEST_F(ListBoxTest, FreshListBoxLaysOutOneEmptyColumnAndFollowsTheSkin) {
    QVListBox* lb = makeListBox();
    layout();
    ASSERT_EQ(lb->columnCount(), 1);
    EXPECT_EQ(lb->columns()[0].x, 0);
    EXPECT_EQ(lb->columns()[0].width, 0);
    EXPECT_EQ(lb->firstVisibleColumn, 0);
    EXPECT_EQ(lb->reportedColumnSpacing(), kUnsetLength);
    EXPECT_EQ(lb->reportedRowSpacing(), kUnsetLength);
    EXPECT_EQ(lb->getColumnSpacing(), 5);
    EXPECT_EQ(lb->getRowSpacing(), 5);
    EXPECT_EQ(lb->rowLayout.getEffectiveSpacing(), 5);
}

TEST_F(ListBoxTest, ExplicitSpacingsWinOverTheSkinUntilUnset) {
    QVListBox* lb = makeListBox();
    addRow(lb, {50, 50});
    layout();
    lb->setColumnSpacing(9);
    layout();
    EXPECT_EQ(lb->columns()[1].x, 59);
    lb->onComputedStyleChanged(nullptr);
    EXPECT_EQ(lb->getColumnSpacing(), 9) << "a style change never overrides an explicit spacing";
    const uint16_t generation = lb->layoutGeneration;
    lb->setColumnSpacing(kUnsetLength);
    EXPECT_EQ(lb->getColumnSpacing(), 5) << "the skin gap is back at once";
    EXPECT_EQ(lb->reportedColumnSpacing(), kUnsetLength);
    layout();
    EXPECT_NE(lb->layoutGeneration, generation);
    EXPECT_EQ(lb->columns()[1].x, 55);

    lb->setRowSpacing(3);
    EXPECT_EQ(lb->rowLayout.getEffectiveSpacing(), 3);
    EXPECT_EQ(lb->reportedRowSpacing(), 3);
    lb->setRowSpacing(kUnsetLength);
    EXPECT_EQ(lb->rowLayout.getEffectiveSpacing(), 5) << "the skin row gap is back at once";
    EXPECT_EQ(lb->reportedRowSpacing(), kUnsetLength);
}

TEST_F(ListBoxTest, SizingClassChangesResetWeightsAndFormChangesKeepThem) {
    struct Case {
        ColumnSizing from, to;
        double weight; // of a column that carried 0.7
    } cases[] = {
        {ColumnSizing::HeaderFixed, ColumnSizing::FullFixed, 0.7},
        {ColumnSizing::FullFixed, ColumnSizing::HeaderFixed, 0.7},
        {ColumnSizing::HeaderAdaptive, ColumnSizing::FullAdaptive, 0.7},
        {ColumnSizing::FullFixed, ColumnSizing::FullAdaptive, 1.0},
        {ColumnSizing::HeaderAdaptive, ColumnSizing::HeaderFixed, 0.0},
        {ColumnSizing::FullAdaptive, ColumnSizing::Off, 0.0},
        {ColumnSizing::Off, ColumnSizing::HeaderAdaptive, 1.0},
    };
    for (const Case& c : cases) {
        QVListBox lb;
        lb.setColumnSizing(c.from);
        const ColumnInfo three[3];
        lb.setColumns(three);
        for (ListColumn& col : lb.columns()) col.sizeOrWeight = 0.7;
        lb.setColumnSizing(c.to);
        for (const ListColumn& col : lb.columns())
            EXPECT_DOUBLE_EQ(col.sizeOrWeight, c.weight) << int(c.from) << " -> " << int(c.to);
    }
}

TEST_F(ListBoxTest, SetColumnsRenamesTheFirstColumnsAndKeepsTheRest) {
    QVListBox lb;
    ColumnInfo three[3];
    three[0].name = jx::ImmutableString("a"), three[1].name = jx::ImmutableString("b");
    three[2].name = jx::ImmutableString("c");
    lb.setColumns(three);
    lb.columns()[2].prefWidth = 40;
    ColumnInfo one[1];
    one[0].name = jx::ImmutableString("z");
    one[0].setHidden(true);
    lb.setColumns(one);
    ASSERT_EQ(lb.columnCount(), 3);
    EXPECT_EQ(lb.columns()[0].name.sv(), "z");
    EXPECT_TRUE(lb.columns()[0].isHidden());
    EXPECT_EQ(lb.columns()[1].name.sv(), "b");
    EXPECT_EQ(lb.columns()[2].prefWidth, 40);
}

// Three columns of 100 with a gap of 5: right edges at 100, 205 and 310.
class DividerTest : public ListBoxTest {
protected:
    DividerTest() {
        lb = makeListBox(400, 200);
        lb->setColumnSizing(ColumnSizing::FullFixed);
        lb->setColumnSpacing(5);
        row = addRow(lb, {100, 100, 100});
        addRow(lb, {100, 100, 100});
        layout();
    }
    QVListBox* lb = nullptr;
    QVListRow* row = nullptr;
};

TEST_F(DividerTest, TheGrabZoneDependsOnThePointerKind) {
    ASSERT_EQ(lb->columns()[1].x, 105);
    struct Case {
        int32_t x, kind, column;
    } cases[] = {
        {97, 0, -1}, {98, 0, 0},  {100, 0, 0},  {107, 0, 0},  {108, 0, -1}, {203, 0, 1}, {82, 1, -1},
        {83, 1, 0},  {122, 1, 0}, {123, 1, -1}, {312, 0, -1}, {330, 1, -1}, // after the last column: never
    };
    for (const Case& c : cases)
        EXPECT_EQ(lb->columnDividerAt({c.x, 10}, c.kind), c.column) << c.x << " " << c.kind;
    EXPECT_EQ(lb->hitTest({100, 10}, false), 2) << "the list box claims the pointer over a divider";
    EXPECT_EQ(lb->hitTest({50, 10}, false), 1);
    lb->setColumnSizing(ColumnSizing::Off);
    EXPECT_EQ(lb->columnDividerAt({100, 10}, 0), -1);
}

TEST_F(DividerTest, HeaderOnlySizingGrabsInTheShownHeaderOnly) {
    lb->setColumnSizing(ColumnSizing::HeaderFixed);
    EXPECT_EQ(lb->columnDividerAt({100, 10}, 0), -1) << "header hidden";
    lb->setShowHeader(true);
    lb->header.setLayoutParams(fixedSize(kUnsetLength, 20));
    layout();
    const int32_t h = lb->header.getRect().height;
    ASSERT_GT(h, 0);
    EXPECT_EQ(lb->columnDividerAt({100, h / 2}, 0), 0);
    EXPECT_EQ(lb->columnDividerAt({100, h + 10}, 0), -1) << "over the rows";
}

TEST_F(DividerTest, NoDividerIsGrabbedOverANestedList) {
    auto* nested = new QVListBox;
    nested->setLayoutParams(fixedSize(100, 60));
    nested->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityTop); // a cell that does not stretch
    auto* inner = new QVListRow;
    auto* innerCell = new QVWidget;
    innerCell->setLayoutParams(fixedSize(100, 60));
    inner->insertChild(innerCell, 0, nullptr, 0);
    nested->getContentRoot()->insertChild(inner, 0, nullptr, 0);
    QVListRow* outer = addRow(lb, {});
    outer->insertChild(nested, 0, nullptr, 0);
    layout();
    const int32_t y = outer->getRect().y + 30;
    ASSERT_EQ(inner->listBox, nested);
    ASSERT_EQ(lb->columns()[0].width, 100);
    EXPECT_EQ(lb->columnDividerAt({99, y}, 0), -1) << "over the nested list's row";
    EXPECT_EQ(lb->columnDividerAt({99, 10}, 0), 0) << "over an own row";
}

TEST_F(DividerTest, TheCursorShowsColumnResizingOverADivider) {
    move(101, 10);
    QVWidget::updateHoveredChain(true);
    EXPECT_EQ(lb->getCursor().kind, 31);
    move(50, 10);
    QVWidget::updateHoveredChain(true);
    EXPECT_NE(lb->getCursor().kind, 31);
}

TEST_F(DividerTest, AFixedDragSetsOneWidthAndStopsAtTheMinimum) {
    press(101, 10);
    EXPECT_TRUE(lb->resizing);
    EXPECT_EQ(lb->getCursor().kind, 31);
    move(131, 10);
    layout();
    EXPECT_EQ(lb->columns()[0].width, 130);
    EXPECT_EQ(lb->columns()[1].x, 135) << "the neighbour moves";
    EXPECT_EQ(lb->columns()[1].width, 100);
    move(-200, 10);
    layout();
    EXPECT_EQ(lb->columns()[0].width, 1) << "max(minimum, 1)";
    release(-200, 10);
    EXPECT_FALSE(lb->resizing);
    EXPECT_EQ(lb->resizeColumn, -1);
}

TEST_F(DividerTest, AHiddenColumnsDividerIsFoundButNotDragged) {
    lb->columns()[1].setHidden(true);
    lb->invalidateColumns();
    EXPECT_EQ(lb->columnDividerAt({206, 10}, 0), 1) << "the hidden column keeps its place";
    press(206, 10);
    EXPECT_FALSE(lb->resizing);
    move(250, 10);
    release(250, 10);
    layout();
    EXPECT_EQ(lb->columns()[1].width, 100);
}

TEST_F(ListBoxTest, AnAdaptiveDragMovesWeightBetweenNeighbours) {
    QVListBox* lb = makeListBox(200, 200);
    lb->setColumnSizing(ColumnSizing::FullAdaptive);
    lb->setColumnSpacing(0);
    addRow(lb, {100, 100});
    layout();
    ASSERT_EQ(lb->columns()[0].width, 100);
    ASSERT_DOUBLE_EQ(lb->columns()[0].sizeOrWeight, 1.0);
    press(100, 10);
    move(120, 10);
    release(120, 10);
    EXPECT_NEAR(lb->columns()[0].sizeOrWeight, 1.2, 1e-9);
    EXPECT_NEAR(lb->columns()[1].sizeOrWeight, 0.8, 1e-9);
    layout();
    EXPECT_EQ(lb->columns()[0].width, 120);
    EXPECT_EQ(lb->columns()[1].width, 80);
}

TEST_F(DividerTest, CellsFollowSpansExclusionAndHiddenColumns) {
    QVListRow* spans = addRow(lb, {10, 10, 10, 10});
    spans->setChildColumnSpan(cell(spans, 1), 0);
    cell(spans, 2)->setRect({1, 2, 3, 4});
    cell(spans, 3)->setRect({1, 2, 3, 4});
    QVListRow* excluded = addRow(lb, {10, 10});
    excluded->setChildColumnExclude(cell(excluded, 0), true);
    cell(excluded, 0)->setRect({7, 0, 7, 7});
    layout();
    EXPECT_EQ(cell(spans, 1)->getRect().x, 105);
    EXPECT_EQ(cell(spans, 1)->getRect().width, 205) << "span 0 takes every remaining column";
    EXPECT_EQ(cell(spans, 2)->getRect(), (jx::Rect{1, 2, 3, 4}))
        << "cells past the last column are untouched";
    EXPECT_EQ(cell(spans, 3)->getRect(), (jx::Rect{1, 2, 3, 4}));
    EXPECT_EQ(cell(excluded, 0)->getRect().x, 7) << "an excluded cell is not placed";
    EXPECT_EQ(cell(excluded, 1)->getRect().x, 0) << "and consumes no column";
    EXPECT_EQ(QVListBoxBase::columnIndexOfWidget(row, cell(row, 2)), 2);

    cell(row, 2)->setVisibility(QVWidget::kInvisible);
    lb->columns()[2].setHidden(true);
    lb->invalidateColumns();
    layout();
    EXPECT_EQ(cell(row, 2)->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(cell(row, 1)->getVisibility(), QVWidget::kVisible);
    lb->columns()[2].setHidden(false);
    lb->invalidateColumns();
    layout();
    EXPECT_EQ(cell(row, 2)->getVisibility(), QVWidget::kInvisible) << "its own state comes back";
}

TEST_F(DividerTest, SeparatorsAreCentredInTheGapsAndNeedARule) {
    RecordingList rec;
    lb->paintColumnSeparators(rec.list, row, 5, 0, 0xFF000000u, 0);
    int32_t none = 0;
    uint32_t rule = 0;
    QVListBoxBase::styleColumnRule(lb, none, rule);
    EXPECT_EQ(none, 0u) << "no style: no rule";
    EXPECT_TRUE(rec.rects().empty());
    lb->paintColumnSeparators(rec.list, row, 5, 1, 0xFF112233u, 0);
    const auto rects = rec.rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, 102.0f);
    EXPECT_EQ(rects[1].x, 207.0f);
    EXPECT_EQ(rects[0].h, float(row->getRect().height));
}

TEST_F(ListBoxTest, AHugeSpanFromResourceTextGrowsNoColumnPastTheLimit) {
    auto* lb = jx::typedObjectCast<QVListBox>(
        load("QVListBox\n\tQVListRow\n\t\tQVWidget\n\t\t\tcolumn-span 1000000000\n\t\tQVWidget\n"
             "\t\tQVWidget\n\t\t\tcolumn-span -1\n\t\tQVWidget\n"));
    ASSERT_NE(lb, nullptr);
    lb->setRect({0, 0, 300, 200});
    layout();
    EXPECT_LE(lb->columnCount(), kMaxGrownColumns);
    EXPECT_TRUE(lb->columnVector.overflowLogged());
}

TEST_F(ListBoxTest, TheContextHighlightPublishesTheFilterOrTheOwnText) {
    auto& entries = WidgetContext::current()->textEntryStack;
    StringItemSource input;
    input.appendItem(input.rootIndex(), new StringItem(jx::ImmutableString("apple")), false);
    ProxySourceFilterSort proxy;
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("ap"));
    ContextHighlightTerm h;
    ASSERT_TRUE(pushContextHighlight(h, &proxy));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.back().text.sv(), "ap");
    EXPECT_EQ(entries.back().generation, 1u);
    popContextHighlight(true);
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(pushContextHighlight(h, &proxy));
    EXPECT_EQ(entries.back().generation, 1u) << "an unchanged term keeps its generation";
    popContextHighlight(true);
    EXPECT_TRUE(h.setText(jx::ImmutableString("pl")));
    EXPECT_FALSE(h.setText(jx::ImmutableString("pl")));
    ASSERT_TRUE(pushContextHighlight(h, &proxy));
    EXPECT_EQ(entries.back().text.sv(), "pl") << "the own text wins";
    EXPECT_EQ(entries.back().generation, 2u);
    popContextHighlight(true);
    h.setText(jx::ImmutableString());
    EXPECT_FALSE(pushContextHighlight(h, &input)) << "a plain source has no filter";
    EXPECT_TRUE(h.term.empty());
    popContextHighlight(false);
    EXPECT_TRUE(entries.empty());
}

} // namespace
} // namespace qv::test
