// The segmented selector: its grid, values, arrow keys and pointer paths.
#include <gtest/gtest.h>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/selector.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Tests the selector from its grid arithmetic up to keys and pointer. With five options in three
// columns the default order fills columns first: the top row shows 0, 2, 4, the lower row 1, 3 and
// an empty cell, and the key and drag tests are built around that empty cell. Values, keys and
// pointer all end in the selected index, and changesOf() lists the Changed events that went with
// it.
const char* const kFive[] = {"A", "B", "C", "D", "E"};

class SelectorTest : public StandardWidgetsTest {
protected:
    SelectorTest() {
        selector = place<QVSelector>(panel, {100, 100, 200, 60});
        selector->setOptions(kFive, 5);
        selector->setColumns(3);
    }
    ~SelectorTest() override {
        panel->removeChild(selector, 0);
        delete selector;
    }
    // The centre of an option's cell in root coordinates.
    WidgetPoint centreOf(int32_t i) const {
        const jx::Rect c = selector->cellRect(i);
        return selector->convertToRoot({c.x + c.width / 2, c.y + c.height / 2});
    }
    int changes() const { return int(changesOf(selector).size()); }
    QVSelector* selector = nullptr;
};

TEST(SelectorGridTest, ColumnsFirstAndRowsFirst) {
    // Two rows, so an index splits by two: 3 is column 1, row 1, and 4 is column 2, row 0.
    const SelectorGrid down(5, 3, false);
    EXPECT_EQ(down.rows, 2);
    EXPECT_EQ(down.columnOf(3), 1);
    EXPECT_EQ(down.rowOf(3), 1);
    EXPECT_EQ(down.columnOf(4), 2);
    EXPECT_EQ(down.rowOf(4), 0);
    // 2 * 2 + 1 = 5, equal to the number of options: an index not below the count marks an empty
    // cell.
    EXPECT_EQ(down.indexAt(2, 1), 5) << "an empty cell";
    const SelectorGrid across(5, 3, true);
    EXPECT_EQ(across.columnOf(3), 0);
    EXPECT_EQ(across.rowOf(3), 1);
    const SelectorGrid few(2, 6, false);
    EXPECT_EQ(few.columns, 2) << "never more columns than options";
    // With no options there is still one column, so the column count is not zero and can be
    // divided by.
    EXPECT_EQ(SelectorGrid(0, 3, false).columns, 1);
}

TEST_F(SelectorTest, ValuesRoundHalfAwayFromZero) {
    selector->setValueDouble(1.5);
    EXPECT_EQ(selector->getSelectedIndex(), 2);
    selector->setValueDouble(-0.4);
    EXPECT_EQ(selector->getSelectedIndex(), 0);
    EXPECT_EQ(changes(), 2);
    selector->setValueDouble(0.0);
    EXPECT_EQ(changes(), 2) << "the current index again sends nothing";
    selector->setValueDouble(-0.6);
    EXPECT_EQ(selector->getSelectedIndex(), 0) << "-1 becomes 0 without allow-no-selection";
    selector->setAllowNoSelection(true);
    selector->setValueDouble(-0.6);
    EXPECT_EQ(selector->getSelectedIndex(), -1);
    selector->setRange({10.0, 20.0});
    EXPECT_EQ(selector->getValueDouble(), 10.0) << "no selection reads the minimum";
    // 99 - 10 = 89 is held at the last option, 4. This is the fourth event, after those for 1.5,
    // -0.4 and the second -0.6.
    selector->setValueDouble(99.0);
    EXPECT_EQ(selector->getSelectedIndex(), 4);
    selector->setOptions(kFive, 2);
    EXPECT_EQ(selector->getSelectedIndex(), 1) << "moved to the new last option";
    EXPECT_EQ(changes(), 4) << "without an event";
}

TEST_F(SelectorTest, ArrowKeysWrapAndSkipEmptyCells) {
    QVWidget::setFocusedWidget(selector, 0);
    selector->setSelectedIndex(1);
    key(key::kDown, true);
    EXPECT_EQ(selector->getSelectedIndex(), 2) << "past a column's last row: the next column's top";
    key(key::kDown, false);
    // 4 ends the top row (0, 2, 4), so Right goes to 1, the first of the lower row.
    selector->setSelectedIndex(4);
    key(key::kRight, true);
    EXPECT_EQ(selector->getSelectedIndex(), 1) << "past a row's end: the next row's start";
    key(key::kRight, false);
    selector->setSelectedIndex(3);
    key(key::kDown, true);
    EXPECT_EQ(selector->getSelectedIndex(), 4);
    // Pressed again without a release, as a held key repeats. Below 4 is the empty cell, and after
    // it the order begins again at 0; Up then walks the same way back.
    key(key::kDown, true);
    EXPECT_EQ(selector->getSelectedIndex(), 0) << "cell (2, 1) is skipped and the last wraps to the first";
    key(key::kUp, true);
    EXPECT_EQ(selector->getSelectedIndex(), 4);
    key(key::kLeft, true);
    EXPECT_EQ(selector->getSelectedIndex(), 2);
}

TEST_F(SelectorTest, PointerSelectsAndDragOutClears) {
    selector->setPointerPending(true);
    const WidgetPoint three = centreOf(3);
    press(three.x, three.y);
    EXPECT_EQ(selector->getSelectedIndex(), 3);
    ASSERT_FALSE(changesOf(selector).empty());
    EXPECT_EQ(changesOf(selector).back(), 1) << "pointer changes are marked in progress";
    const WidgetPoint four = centreOf(4);
    move(four.x, four.y);
    EXPECT_EQ(selector->getSelectedIndex(), 4);
    // y 400 is below the selector, which ends at 160, so the row is held at the last one. In
    // option 4's column that is cell 5, which has no option.
    move(four.x, 400);
    EXPECT_EQ(selector->getSelectedIndex(), 4) << "below option 4 lies the empty cell: nothing changes";
    move(three.x, 400);
    EXPECT_EQ(selector->getSelectedIndex(), 3) << "beside the grid: the nearest edge option";
    release(three.x, 400);

    selector->setAllowNoSelection(true);
    ctx().clock += 1.0;
    press(three.x, three.y);
    // Same drag as above, but with no selection allowed it clears instead of holding to the edge;
    // the value then reads the range's start.
    move(three.x, 400);
    EXPECT_EQ(selector->getSelectedIndex(), -1);
    EXPECT_EQ(selector->getValueDouble(), 0.0);
    release(three.x, 400);
    EXPECT_EQ(selector->optionAt({-50, -50}), 0) << "hit tests clamp to the grid";
}

TEST_F(SelectorTest, OnlyAPrimaryButtonDragSelects) {
    const WidgetPoint zero = centreOf(0), two = centreOf(2);
    for (const int32_t button : {1, 2, 3}) {
        // Starts on 1, which is neither the press nor the end of the drag, so a change by either
        // shows up.
        selector->setSelectedIndex(1);
        const int before = changes();
        ctx().clock += 1.0;
        press(zero.x, zero.y, button);
        // Small steps imitate a real drag; the line after lands exactly on the centre when the
        // distance is no multiple of 4.
        for (int32_t x = zero.x; x <= two.x; x += 4) move(x, zero.y);
        move(two.x, two.y);
        const int32_t expected = button == 1 ? 2 : 1;
        EXPECT_EQ(selector->getSelectedIndex(), expected) << "button " << button;
        release(two.x, two.y, button);
        EXPECT_EQ(selector->getSelectedIndex(), expected) << "button " << button;
        if (button != 1) {
            EXPECT_EQ(changes(), before) << "no Changed for button " << button;
        }
    }
}

TEST_F(SelectorTest, HoverFollowsThePointer) {
    const WidgetPoint two = centreOf(2);
    move(two.x, two.y);
    EXPECT_EQ(selector->getHoveredIndex(), 2);
    EXPECT_EQ(selector->getSelectedIndex(), -1) << "hovering alone selects nothing";
    selector->setChangeOnHover(true);
    const WidgetPoint one = centreOf(1);
    move(one.x, one.y);
    EXPECT_EQ(selector->getSelectedIndex(), 1);
    move(700, 500);
    EXPECT_EQ(selector->getHoveredIndex(), -1);
    EXPECT_EQ(selector->getSelectedIndex(), 1) << "the hover's end keeps what it chose";
    // Even where no selection is allowed: only a move the selector receives
    // outside its rectangle (a drag it holds) clears it.
    selector->setAllowNoSelection(true);
    move(one.x, one.y);
    move(700, 500);
    EXPECT_EQ(selector->getHoveredIndex(), -1);
    EXPECT_EQ(selector->getSelectedIndex(), 1);
}

TEST_F(SelectorTest, ResourceTextAndRegistration) {
    // Loading below looks widgets up by name in the process-wide registry, so the kit has to be
    // registered there first.
    registerAudioKitWidgets(processWidgetFactories());
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVSelector");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 2);
    EXPECT_EQ(e->properties, selectorPropertyTable());
    auto* s = jx::typedObjectCast<QVSelector>(load("QVSelector\n"
                                                   "\tcolumns 3\n"
                                                   "\tpointer-pending 1\n"
                                                   "\thorizontal-first 1\n"
                                                   "\trange\n\t\tmin 5\n\t\tmax 2\n"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getColumns(), 3);
    EXPECT_TRUE(s->getPointerPending());
    EXPECT_TRUE(s->getHorizontalFirst());
    EXPECT_EQ(s->getRange(), (jx::RangeD{5.0, 2.0})) << "stored as given";
    EXPECT_EQ(s->getSelectedIndex(), -1) << "no \"selected\" attribute";
}

} // namespace
} // namespace qv::test
