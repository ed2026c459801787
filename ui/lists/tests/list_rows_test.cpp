// List rows and the row layout: binding to the list box, nested layouts,
// the column total as preferred width, insets, hits in the row gaps and
// relayouts; the header's buttons, gaps, sort indicator, keys and input.
#include <gtest/gtest.h>

#include "list_box_fixture.h"

namespace qv::test {
namespace {

// The columns take the widest cell of each position, 70 and 60, so the second column starts at 70
// + 5 = 75 in both rows. The total is 135, although the rows need only 115 and 95 on their own.
TEST_F(ListBoxTest, RowsBindToTheListBoxAndFollowItsColumns) {
    QVListBox* lb = makeListBox();
    QVListRow* a = addRow(lb, {50, 60});
    QVListRow* b = addRow(lb, {70, 20});
    EXPECT_EQ(a->listBox, lb);
    layout();
    EXPECT_EQ(cell(b, 1)->getRect().x, cell(a, 1)->getRect().x) << "cells sit on the columns";
    EXPECT_EQ(cell(a, 1)->getRect().x, 75);
    PreferredSize ps;
    lb->rowLayout.calculateLayoutConstraints(ps, AvailableSize{});
    EXPECT_EQ(ps.prefWidth, 70 + 5 + 60) << "the column total, not the widest row";

    // Removal clears the row's link to the list box and leaves the row to the caller, hence the
    // delete at the end.
    lb->getContentRoot()->removeChild(b, 0);
    EXPECT_EQ(b->listBox, nullptr);
    b->setRect({0, 0, 300, 20});
    cell(b, 1)->setGravity(QVWidget::kGravityRight | QVWidget::kGravityTop);
    cell(b, 1)->setRect({0, 0, 20, 20});
    // The width must differ from the first call to move the cell. With right gravity it keeps its
    // distance to the right edge, so 10 extra pixels shift it from 0 to 10.
    b->setRect({0, 0, 310, 20});
    EXPECT_EQ(cell(b, 1)->getRect().x, 10) << "unbound, it lays out by gravity";
    delete b;
}

// Inserting a nested layout does not bind it; the layout pass finds the surrounding list box, and
// the nested layout then passes it on to its rows. That is why the link is null before layout()
// and set after it.
TEST_F(ListBoxTest, ALayoutNestedInARowAdoptsTheListBoxAroundIt) {
    QVListBox* lb = makeListBox();
    addRow(lb, {80, 40});
    QVListRow* host = addRow(lb, {});
    auto* nested = new QVListBoxLayout;
    host->insertChild(nested, 0, nullptr, 0);
    auto* inner = new QVListRow;
    for (int32_t w : {30, 30}) {
        auto* c = new QVWidget;
        c->setLayoutParams(fixedSize(w, 20));
        inner->insertChild(c, 0, nullptr, 0);
    }
    nested->insertChild(inner, 0, nullptr, 0);
    EXPECT_EQ(nested->listBox, nullptr);
    layout();
    EXPECT_EQ(nested->listBox, lb);
    EXPECT_EQ(lb->boundLayouts, nested);
    // The inner row was inserted before its layout knew a list box, so binding must also reach
    // rows that are already there.
    EXPECT_EQ(inner->listBox, lb);
    // The cell and the columns live in different parents, so they are compared in root
    // coordinates.
    EXPECT_EQ(cell(inner, 1)->getRectInRoot().x, lb->columns()[1].x + lb->getRectInRoot().x)
        << "nested rows follow the same columns";
    // No list box may stay in the active list once the layout pass has ended.
    EXPECT_TRUE(activeListBoxes().empty());
}

TEST_F(ListBoxTest, TheFirstAndLastCellsKeepTheRowsPaddingAndIndent) {
    QVListBox* lb = makeListBox(300, 200);
    QVListRow* row = addRow(lb, {50, 50});
    row->setPadding(4, 0, 6, 0);
    row->indent = 3;
    // Left and right gravity together stretch the cell, which makes its right edge show where the
    // row's padding begins.
    cell(row, 1)->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop);
    // The indent is written straight to the field, so the layout is invalidated by hand.
    row->invalidateLayout(3, true);
    layout();
    // Left padding 4 plus indent 3 gives 7; the indent does not count on the right, where just the
    // padding of 6 remains.
    EXPECT_EQ(cell(row, 0)->getRect().x, 7);
    const jx::Rect last = cell(row, 1)->getRect();
    EXPECT_EQ(last.x + last.width, row->getRect().width - 6);
}

// Row a covers 0 to 20 and row b starts at 20 + 6 = 26. Each row claims half the gap, 3 pixels: y
// 22 still hits a, while y 23 misses a and hits b as its local -3. The halves meet without
// overlapping, so a point in the gap has exactly one row.
TEST_F(ListBoxTest, TheRowGapsBelongToTheRowLayoutAndTheRows) {
    QVListBox* lb = makeListBox();
    lb->setRowSpacing(6);
    QVListRow* a = addRow(lb, {50});
    QVListRow* b = addRow(lb, {50});
    layout();
    ASSERT_EQ(b->getRect().y, 26);
    EXPECT_EQ(lb->rowLayout.hitTest({10, 23}, false), 1);
    EXPECT_EQ(lb->rowLayout.hitTest({10, -3}, false), 1) << "half a gap beyond its edge";
    EXPECT_EQ(lb->rowLayout.hitTest({10, -4}, false), 0);
    EXPECT_NE(a->hitTest({10, 22}, false), 0) << "a row reaches half into the gap below";
    EXPECT_EQ(a->hitTest({10, 23}, false), 0);
    EXPECT_NE(b->hitTest({10, -3}, false), 0) << "and half into the gap above";
    // The cell itself ends at y 20, so this hit passes through the row's extended area to the cell
    // beside it.
    EXPECT_EQ(lb->rowLayout.getWidgetAt(10, 22, true), cell(a, 0)) << "no dead zone between rows";
}

TEST_F(ListBoxTest, ChangingColumnExcludeRelaysTheRowOutOnce) {
    QVListBox* lb = makeListBox();
    QVListRow* row = addRow(lb, {50, 50});
    layout();
    // The counter is compared with this snapshot, so the test does not depend on how many
    // placements the first layout took.
    const uint32_t placed = row->placements;
    row->setChildColumnExclude(cell(row, 0), false);
    layout();
    EXPECT_EQ(row->placements, placed) << "setting the current value does nothing";
    row->setChildColumnExclude(cell(row, 0), true);
    layout();
    EXPECT_EQ(row->placements, placed + 1);
    // The excluded cell uses up no column, so the next one moves into column 0.
    EXPECT_EQ(cell(row, 1)->getRect().x, 0);
}

// ---- the header ----

class HeaderTest : public ListBoxTest {
protected:
    // Gives three columns of 100 pixels with gaps of 10, at x 0, 110 and 220, under a header 20
    // pixels high. layout() comes last because the tests look up the header's buttons straight
    // away.
    HeaderTest() {
        lb = makeListBox(400, 200);
        ColumnInfo three[3];
        const char* names[] = {"Name", "Size", "Date"};
        for (int i = 0; i < 3; ++i) three[i].name = jx::ImmutableString(names[i]);
        lb->setColumns(three);
        lb->setColumnSpacing(10);
        lb->setShowHeader(true);
        lb->header.setLayoutParams(fixedSize(kUnsetLength, 20));
        addRow(lb, {100, 100, 100});
        layout();
    }
    QVColumnButton* button(int32_t i) {
        return jx::typedObjectCast<QVColumnButton>(lb->header.getChildAt(i));
    }
    // Hands the key directly to the header, whatever has the focus. This differs from key() in the
    // focus test below, where the key starts at the focused button.
    bool keyDown(int32_t k) {
        WidgetEvent e(kEventKeyDown);
        e.key = k;
        e.target = &lb->header;
        return lb->header.onEvent(e);
    }
    QVListBox* lb = nullptr;
};

TEST_F(HeaderTest, OneButtonPerColumnTitledWithItsName) {
    ASSERT_EQ(lb->header.childCount(), 3);
    EXPECT_EQ(button(0)->getText().sv(), "Name");
    EXPECT_EQ(button(2)->getText().sv(), "Date");
    EXPECT_EQ(button(1)->id, QVID("HeaderButton"));
    EXPECT_EQ(QVListBoxBase::columnIndexOfWidget(&lb->header, button(1)), 1);
    // Clearing removes the buttons at once, but new buttons are looked up only after layout().
    lb->clearColumns();
    EXPECT_EQ(lb->header.childCount(), 0) << "clearing deletes the buttons";
    ColumnInfo two[2];
    two[0].name = jx::ImmutableString("Title");
    two[1].name = jx::ImmutableString("Artist");
    lb->setColumns(two);
    layout();
    ASSERT_EQ(lb->header.childCount(), 2);
    EXPECT_EQ(button(0)->getText().sv(), "Title");
    EXPECT_EQ(button(1)->getText().sv(), "Artist");
    lb->columns().pop_back();
    // Changing the vector directly tells nobody, so the columns are invalidated by hand before the
    // layout that drops the surplus button.
    lb->invalidateColumns();
    layout();
    EXPECT_EQ(lb->header.childCount(), 1) << "a removed column deletes its button";
}

TEST_F(HeaderTest, ButtonsReachIntoTheColumnGapsUpToTheHeaderGap) {
    // The style defaults are shared by all widgets. They are restored before the first assertion,
    // so a failing ASSERT cannot leave the 4 behind for other tests.
    const int32_t saved = QVWidget::builtInStyleDefaults().spacing;
    QVWidget::builtInStyleDefaults().spacing = 4;
    lb->header.onComputedStyleChanged(nullptr);
    layout();
    QVWidget::builtInStyleDefaults().spacing = saved;
    ASSERT_EQ(lb->columns()[1].x, 110);
    // Of the column gap of 10, the header gap keeps 4 and the remaining 6 is split between the
    // neighbours: button 0 ends at 100 + 3 = 103 and button 1 starts at 110 - 3 = 107.
    const jx::Rect b0 = button(0)->getRect(), b1 = button(1)->getRect(), b2 = button(2)->getRect();
    EXPECT_EQ(b0.x, 0);
    EXPECT_EQ(b0.x + b0.width, 103) << "3 pixels into the gap";
    EXPECT_EQ(b1.x, 107);
    EXPECT_EQ(b1.x - (b0.x + b0.width), 4) << "neighbours are the header gap apart";
    EXPECT_EQ(b2.x - (b1.x + b1.width), 4);
}

TEST_F(HeaderTest, TheSortIndicatorShowsOnOneButton) {
    const QVID up("up"), down("down");
    // The arguments are column and direction: 1 shows the "up" class and 2 the "down" class. A
    // change of direction must swap the classes, not add one to the other.
    lb->header.setSortIndicator(1, 1);
    EXPECT_EQ(button(1)->sortArrow.getVisibility(), QVWidget::kVisible);
    EXPECT_TRUE(button(1)->sortArrow.hasClass(up));
    EXPECT_TRUE(button(1)->sortArrow.hasClass(QVID("sort-arrow")));
    lb->header.setSortIndicator(1, 2);
    EXPECT_TRUE(button(1)->sortArrow.hasClass(down));
    EXPECT_FALSE(button(1)->sortArrow.hasClass(up));
    lb->header.setSortIndicator(-1, 1);
    EXPECT_EQ(button(1)->sortArrow.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(lb->header.sortColumn, -1);
    lb->header.setSortIndicator(2, 1);
    lb->header.setSortIndicator(2, 0);
    EXPECT_EQ(button(2)->sortArrow.getVisibility(), QVWidget::kGone) << "direction 0 clears";
    EXPECT_EQ(lb->header.sortColumn, -1);
    // Clearing with direction 0 resets the column but keeps the last direction, so sortColumn is
    // the field that tells whether an indicator is shown.
    EXPECT_EQ(lb->header.sortDirection, 1);
}

// Key 18 moves right and 17 moves left. The ends are not symmetric: Right wraps from the last
// button to the first, while Left stops at the first.
TEST_F(HeaderTest, LeftAndRightMoveFocusBetweenTheButtons) {
    EXPECT_TRUE(keyDown(18));
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(0)) << "no focus: Right takes the first";
    EXPECT_TRUE(QVWidget::getFocusVisible());
    // Focus is dropped so that Left is also tried without a starting button.
    QVWidget::setFocusedWidget(nullptr, 0);
    keyDown(17);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(2)) << "no focus: Left takes the last";
    keyDown(18);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(0)) << "Right on the last wraps";
    keyDown(17);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(0)) << "Left on the first stays";
    key(18, true);
    key(18, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(1)) << "a key from the focused button reaches the header";
    // Button 1 has the focus at this point, yet button 0 remains the Tab stop: the arrow keys move
    // the focus without moving the stop.
    EXPECT_FALSE(button(0)->flags2 & QVWidget::kSkipInNavigation) << "only the first is a Tab stop";
    EXPECT_TRUE(button(1)->flags2 & QVWidget::kSkipInNavigation);
    EXPECT_TRUE(button(2)->flags2 & QVWidget::kSkipInNavigation);
}

TEST_F(HeaderTest, ThePointerWhileCapturedIsSwallowedAndTheWheelPasses) {
    WidgetEvent down(kEventMouseDown);
    down.target = &lb->header;
    EXPECT_FALSE(lb->header.onEvent(down));
    QVWidget::setCapturedWidget(&lb->header, 1, false);
    EXPECT_TRUE(lb->header.onEvent(down));
    // The capture is released before the wheel part, so that the wheel is tested without it.
    QVWidget::setCapturedWidget(nullptr, 0, false);
    WidgetEvent wheel(kEventWheel);
    wheel.wheelY = 1;
    EXPECT_FALSE(lb->header.onEvent(wheel));
    // Together with the first row this makes 21 rows of 20 pixels, at least 420 in a list 200
    // high. Without a scroll range the final check could not succeed, hence the assertion on yMax.
    for (int i = 0; i < 20; ++i) addRow(lb, {100, 100, 100});
    layout();
    ASSERT_GT(lb->getScrollInfo().yMax, 0);
    // The point (50, 10) lies inside the 20 pixel header. The event goes through the input queue,
    // so it shows the wheel travelling on from the header to the list, which calling onEvent
    // directly would not.
    core.postWheel(main, 50, 10, 0, 1, 0);
    core.drainInputQueue();
    EXPECT_GT(lb->getScrollInfo().y, 0) << "a wheel over the header scrolls the list";
}

} // namespace
} // namespace qv::test
