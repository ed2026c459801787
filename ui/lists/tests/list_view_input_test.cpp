// The list view's input: header sorting, the key table, moves in display
// order with cycling, the modifier mapping of keys and clicks, select-all,
// activation by key, separator targeting and moves after a selection made
// in code.
#include <gtest/gtest.h>

#include "list_view_fixture.h"

namespace qv::test {
namespace {

// Accepts each sort request without reordering anything, and records the order and column for the
// test to compare.
class SortableStrings : public StringItemSource {
public:
    bool isSortable() override { return true; }
    bool sortByColumn(int32_t order, int32_t column) override {
        calls.push_back({order, column});
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

// `take` is the answer to an activation: true means that the source dealt with it itself, false
// leaves it to the view.
class TakingStrings : public StringItemSource {
public:
    bool activateItem(ItemIndex, QVWidget*, ItemSourceViewer*, int32_t) override { return take; }
    bool take = true;
};

class ListViewInput : public ListViewTest {
protected:
    // The items are added before the view exists, so its first layout already builds their rows.
    void numbered(int32_t n, bool tree = false) {
        for (int32_t i = 0; i < n; ++i) add("Item " + std::to_string(i));
        makeView(tree);
    }
    // The row is counted within the item's parent, so in a tree the first child and the first
    // top-level item both give 0. Without a current item the result is -1.
    int32_t currentRow() { return current().isValid() ? current().row : -1; }
};

// Three clicks on the same button give order 1 on column 0, order 2 on column 0, then column -1,
// which means unsorted. The header's sortColumn has to follow the column passed to the source.
TEST_F(ListViewInput, HeaderClicksSortAscendingDescendingThenUnsorted) {
    SortableStrings src;
    src.addString(jx::ImmutableString("x"), true);
    makeView();
    view->setSourceAndDelegate(&src, &cells, true);
    view->setShowHeader(true);
    layout();
    QVColumnButton* button = nullptr;
    // The header may hold other widgets, so the loop stops at the first child that really is a
    // column button.
    for (QVWidget* c = view->header.firstChild(); c && !button; c = c->nextSibling())
        button = jx::typedObjectCast<QVColumnButton>(c);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->id, QVID("HeaderButton"));
    const std::pair<int32_t, int32_t> expected[] = {{1, 0}, {2, 0}, {1, -1}};
    for (const auto& e : expected) {
        // The safe pointer turns null when its widget is deleted. The click itself only marks the
        // rows for rebuilding; the old row goes away in the layout that follows, which is why the
        // pointer is checked after it.
        WidgetSafePtrT<QVSubtreeLayout> row(rowAt(0));
        pointer(button, kEventClick);
        EXPECT_TRUE(view->rowStore.rebuildPending);
        layout();
        EXPECT_FALSE(row);
        ASSERT_FALSE(src.calls.empty());
        EXPECT_EQ(src.calls.back(), e);
        EXPECT_EQ(view->header.sortColumn, e.second);
    }
    // `src` is destroyed when the test body ends, before the fixture deletes the view, so the view
    // has to be moved back to the member source first.
    view->setSourceAndDelegate(&strings, &cells, true);
}

// With nothing selected the call falls back to the first row and returns true. Once row 2 is
// selected it returns false and leaves that selection as it was.
TEST_F(ListViewInput, SelectAllWithoutMultiselect) {
    numbered(3);
    EXPECT_TRUE(view->selectAll(SelectReason::Key));
    EXPECT_EQ(currentRow(), 0);
    EXPECT_TRUE(selected(item(0)));
    view->setValue(2);
    EXPECT_FALSE(view->selectAll(SelectReason::Key));
    EXPECT_TRUE(selected(item(2)));
    EXPECT_FALSE(selected(item(0)));
}

// The command arrives as a shortcut event named by its refId, not as a key code, so the event is
// built by hand instead of through key().
TEST_F(ListViewInput, SelectAllShortcutWithMultiselectSelectsEveryRow) {
    numbered(4);
    view->setMultiselect(true);
    WidgetEvent e(kEventShortcut);
    e.target = view;
    e.refId = QVID("selectall").value;
    EXPECT_TRUE(QVWidget::invokeEvent(view, e));
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(selected(item(i))) << i;
}

// The "-" item at row 0 is a separator, so the first Down lands on row 1.
TEST_F(ListViewInput, DownWithoutACurrentItem) {
    add("-");
    add("first");
    add("second");
    makeView();
    EXPECT_TRUE(key(key::kDown));
    EXPECT_EQ(currentRow(), 1);
    // No selectable row and consume-arrows off: not handled.
    view->setSourceAndDelegate(nullptr, nullptr, true);
    // This source holds nothing but a separator, so Down has no row to go to. The key's result
    // then depends on consume-arrows alone: false when it is off, true when it is on.
    StringItemSource none;
    auto* sep = new StringItem(jx::ImmutableString("-"));
    none.appendItem(none.rootIndex(), sep, true);
    view->setSourceAndDelegate(&none, &cells, true);
    view->setConsumeArrows(false);
    layout();
    EXPECT_FALSE(key(key::kDown));
    view->setConsumeArrows(true);
    EXPECT_TRUE(key(key::kDown));
    view->setSourceAndDelegate(&strings, &cells, true);
}

// Each case starts on the last of three rows, so Down either wraps to 0 or stays on 2. The mixed
// cases show that the keyboard setting has no effect on the gamepad key, nor the gamepad setting
// on the keyboard.
TEST_F(ListViewInput, CyclingByKeyboardAndGamepad) {
    struct Case {
        bool keyCycle, padCycle;
        int32_t code;
        int32_t expected;
    };
    const Case cases[] = {
        {true, false, key::kDown, 0},        {false, false, key::kDown, 2},
        {false, true, key::kDown, 2},        {false, true, key::kGamepadDown, 0},
        {true, false, key::kGamepadDown, 2},
    };
    numbered(3);
    for (const Case& c : cases) {
        view->setKeyCycle(c.keyCycle);
        view->setGamepadCycle(c.padCycle);
        view->setValue(2);
        layout();
        key(c.code);
        EXPECT_EQ(currentRow(), c.expected) << c.keyCycle << c.padCycle << " " << c.code;
    }
    // With cycling and consume-arrows both off, Down on the last row changes nothing and is
    // reported as not handled.
    view->setKeyCycle(false);
    view->setConsumeArrows(false);
    view->setValue(2);
    EXPECT_FALSE(key(key::kDown));
}

// Starting from row 1, Ctrl+Down makes row 2 current with {1} still selected. Ctrl+Shift+Down then
// makes row 3 current and selects {1, 3}, so row 2 is passed over without being selected. The
// later steps reset the start with setValue(1).
TEST_F(ListViewInput, ModifiersOfArrowKeys) {
    numbered(5);
    view->setMultiselect(true);
    view->setValue(1);
    layout();
    // Ctrl moves the current item and leaves the selection.
    key(key::kDown, kModCtrl);
    EXPECT_EQ(currentRow(), 2);
    EXPECT_TRUE(selected(item(1)));
    EXPECT_FALSE(selected(item(2)));
    // Ctrl+Shift adds the target item.
    key(key::kDown, kModCtrl | kModShift);
    EXPECT_EQ(currentRow(), 3);
    EXPECT_TRUE(selected(item(1)));
    EXPECT_TRUE(selected(item(3)));
    EXPECT_FALSE(selected(item(2)));
    // Shift extends from the anchor.
    view->setValue(1);
    layout();
    // The anchor stays on row 1 while the current item moves to 2 and then 3, which gives the
    // range 1 to 3.
    key(key::kDown, kModShift);
    key(key::kDown, kModShift);
    EXPECT_EQ(currentRow(), 3);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_TRUE(selected(item(i))) << i;
    EXPECT_FALSE(selected(item(0)));
    // Without multiselect Shift is ignored.
    view->setMultiselect(false);
    view->setValue(1);
    layout();
    key(key::kDown, kModShift);
    EXPECT_EQ(currentRow(), 2);
    EXPECT_TRUE(selected(item(2)));
    EXPECT_FALSE(selected(item(1)));
}

// Without multiselect the Ctrl press acts as a plain one and replaces row 0 by row 1. With it, the
// first Ctrl press on row 0 adds the row to the selection and the second takes it out again.
TEST_F(ListViewInput, CtrlClickTogglesOnlyWithMultiselect) {
    numbered(3);
    pressRow(rowAt(0));
    pressRow(rowAt(1), 1, kModCtrl);
    EXPECT_FALSE(selected(item(0)));
    EXPECT_TRUE(selected(item(1)));
    view->setMultiselect(true);
    pressRow(rowAt(0), 1, kModCtrl);
    EXPECT_TRUE(selected(item(0)));
    EXPECT_TRUE(selected(item(1)));
    pressRow(rowAt(0), 1, kModCtrl);
    EXPECT_FALSE(selected(item(0)));
}

// A point on a separator resolves to a neighbouring row that can be selected. Near the bottom edge
// of the first separator the search goes down, past the second separator, to row 3; near its top
// edge it goes up to row 0.
TEST_F(ListViewInput, PointerTargetingSkipsSeparators) {
    add("A");
    add("-");
    add("-");
    add("B");
    makeView();
    QVSubtreeLayout* sep = rowAt(1);
    // getWidgetAt() is given points in the view's coordinates, so the separator's box is converted
    // to those first.
    const jx::Rect box = sep->convertRectToAncestor({0, 0, sep->rect.width, sep->rect.height}, view, false);
    EXPECT_EQ(view->getWidgetAt(10, box.y + box.height - 2, true), rowAt(3));
    EXPECT_EQ(view->getWidgetAt(10, box.y + 1, true), rowAt(0));
}

// The target is the cell's widget and not the view, which is what tells the list that the key
// belongs to something inside the row. key() always targets the view and could not show this.
TEST_F(ListViewInput, KeysTypedIntoAWidgetInsideARowAreNotTaken) {
    numbered(3);
    view->setValue(0);
    layout();
    WidgetEvent e(kEventKeyDown);
    e.target = rowAt(0)->firstCell.itemWidget();
    e.key = key::kDown;
    QVWidget::invokeEvent(e.target, e);
    EXPECT_EQ(currentRow(), 0);
}

// Space toggles a row that has children and is not handled on a leaf. Enter on the leaf sends a
// click with count 2, the same event that a double click gives.
TEST_F(ListViewInput, ActivationKeysInTreeMode) {
    const ItemIndex a = add("A");
    add("A1", a);
    add("leaf");
    makeView(true);
    view->setValue(0);
    layout();
    EXPECT_TRUE(key(key::kSpace));
    EXPECT_TRUE(rowAt(0)->expanded);
    EXPECT_TRUE(key(key::kSpace));
    EXPECT_FALSE(rowAt(0)->expanded);
    view->setValue(1);
    layout();
    // Emptying the record makes the count below cover the Enter key alone.
    events.clear();
    EXPECT_TRUE(key(key::kEnter));
    EXPECT_EQ(countEvents(kEventClick, 2), 1);
    EXPECT_FALSE(key(key::kSpace));
    // An auto-repeated Return is handled and does nothing.
    events.clear();
    EXPECT_TRUE(key(key::kEnter, 0, kEventKeyDown, true));
    EXPECT_EQ(countEvents(kEventClick), 0);
}

// The first Right opens A and the second enters its first child. Left goes back the same way: from
// the child to A, then A is collapsed.
TEST_F(ListViewInput, LeftAndRightWalkTheTree) {
    const ItemIndex a = add("A");
    add("A1", a);
    add("B");
    makeView(true);
    view->setValue(0);
    layout();
    EXPECT_TRUE(key(key::kRight));
    EXPECT_TRUE(rowAt(0)->expanded);
    // The layout lets the opened level get its rows before the next key moves into it.
    layout();
    EXPECT_TRUE(key(key::kRight));
    EXPECT_EQ(current(), item(0, a));
    EXPECT_TRUE(key(key::kLeft));
    EXPECT_EQ(current(), a);
    EXPECT_TRUE(key(key::kLeft));
    EXPECT_FALSE(rowAt(0)->expanded);
    // Outside tree mode Left is not handled when consume-arrows is off.
    view->setTree(false);
    view->setConsumeArrows(false);
    layout();
    view->setValue(0);
    EXPECT_FALSE(key(key::kLeft));
}

// A move has to start from the current item even when no key or click set it: from row 3 Down
// gives 4, and from row 2 Up gives 1.
TEST_F(ListViewInput, MovesStartFromASelectionMadeInCode) {
    numbered(6);
    view->setValue(3);
    EXPECT_TRUE(key(key::kDown));
    EXPECT_EQ(currentRow(), 4);
    EXPECT_TRUE(selected(item(4)));
    view->selectItemById(QVID());
    const ItemIndex target = item(2);
    // This goes straight to the selection object, past the view's own setters, so the view cannot
    // rely on having seen the change through them.
    view->selection.setCurrentItem(target, SelectActionReplace, SelectReason::Unknown, false);
    EXPECT_TRUE(key(key::kUp));
    EXPECT_EQ(currentRow(), 1);
}

// B is built by hand because add() has no parameter for an id. It is at row 1, so Up ends on row
// 0.
TEST_F(ListViewInput, SelectItemByIdThenUp) {
    add("A");
    auto* b = new StringItem(jx::ImmutableString("B"));
    b->id = QVID("item-b");
    strings.appendItem(strings.rootIndex(), b, true);
    add("C");
    makeView();
    view->selectItemById(QVID("item-b"));
    EXPECT_EQ(currentRow(), 1);
    EXPECT_TRUE(key(key::kUp));
    EXPECT_EQ(currentRow(), 0);
    EXPECT_TRUE(selected(item(0)));
}

// Forty rows in a view 100 high leave plenty to scroll below and nothing above. A key is reported
// as handled only if it scrolls, and the key-up of the same key is not handled.
TEST_F(ListViewInput, HomeAndEndScrollOnlyWhenThereIsSomewhereToGo) {
    for (int32_t i = 0; i < 40; ++i) add("Item " + std::to_string(i));
    makeView(false, 300, 100);
    view->setValue(0);
    layout();
    EXPECT_FALSE(key(21)) << "already at the top";
    EXPECT_TRUE(key(22));
    EXPECT_FALSE(key(22, 0, kEventKeyUp));
}

// The plain key-down is refused and sends nothing; only the separate key-pressed event activates
// the row, with a single click event of count 2.
TEST_F(ListViewInput, GamepadAActivatesOnKeyPressedOnly) {
    numbered(2);
    view->setValue(1);
    layout();
    events.clear();
    EXPECT_FALSE(key(key::kGamepadCommit));
    EXPECT_EQ(countEvents(kEventClick), 0);
    EXPECT_TRUE(key(key::kGamepadCommit, 0, kEventKeyPressed));
    EXPECT_EQ(countEvents(kEventClick, 2), 1);
}

// Taking the hover away also clears the current item, so with this setting the current row lasts
// no longer than the hover.
TEST_F(ListViewInput, SelectOnHoverMakesTheHoveredRowCurrent) {
    numbered(3);
    view->setSelectOnHover(true);
    view->setHoverRow(&rowAt(2)->row, false);
    EXPECT_EQ(currentRow(), 2);
    EXPECT_TRUE(rowAt(2)->row.widgetState & QVWidget::kStateHovered);
    view->setHoverRow(nullptr, false);
    EXPECT_FALSE(current().isValid());
    EXPECT_FALSE(rowAt(2)->row.widgetState & QVWidget::kStateHovered);
}

// A press held and moved over other rows: the hover follows the pointer
// with select-on-hover, and stays on the pressed row without it.
TEST_F(ListViewInput, HoverDuringAPressFollowsThePointerOnlyWithSelectOnHover) {
    numbered(6);
    // Gives a point 20 from the row's left edge and halfway down it, in root coordinates, which is
    // what the pointer helpers take.
    auto centre = [this](int32_t i) {
        QVListRow& r = rowAt(i)->row;
        return QVWidget::convertBetween(&r, {20, r.rect.height / 2}, root());
    };
    for (const bool onHover : {false, true}) {
        SCOPED_TRACE(onHover ? "select-on-hover" : "plain");
        view->setSelectOnHover(onHover);
        const WidgetPoint a = centre(0), b = centre(3);
        ctx().clock += 1.0;
        move(a.x, a.y);
        press(a.x, a.y);
        ASSERT_EQ(view->hoveredRow.get(), &rowAt(0)->row);
        // The press must have captured the pointer, otherwise the moves below would be ordinary
        // hovering and not a drag.
        ASSERT_NE(QVWidget::getCapturedWidget(), nullptr);
        // Eight equal steps pass over the rows in between; at step 8 the offset is the full
        // distance, so the last move ends exactly on row 3.
        for (int32_t step = 1; step <= 8; ++step) move(a.x, a.y + (b.y - a.y) * step / 8);
        EXPECT_EQ(view->hoveredRow.get(), onHover ? &rowAt(3)->row : &rowAt(0)->row);
        release(b.x, b.y);
        // Clears the hover so that the second pass does not start with the first one's row.
        view->setHoverRow(nullptr, false);
    }
}

// Only a Click of the primary button selects; a key's emulated click
// (button 0) does not.
TEST_F(ListViewInput, AClickSelectsWithThePrimaryButtonOnly) {
    numbered(4);
    // Button 1 comes last because it is the one that selects: nothing here clears the selection,
    // so the buttons after it would find row 2 already selected.
    for (const int32_t button : {0, 2, 1}) {
        SCOPED_TRACE(button);
        WidgetEvent e(kEventClick);
        e.target = &rowAt(2)->row;
        e.count = 1;
        e.button = button;
        QVWidget::invokeEvent(e.target, e);
        EXPECT_EQ(selected(item(2)), button == 1);
    }
}

// The item of the other source is its first, a row number that exists in this view's source too,
// so the refusal has to compare sources and not rows. Afterwards the view's own items show the
// action values at work: 2 selects row 1, 1 adds row 2 beside it, and 3 takes row 2 out.
TEST_F(ListViewInput, SelectionOperationsRefuseItemsOfAnotherSource) {
    numbered(3);
    StringItemSource other;
    const ItemIndex foreign = other.addString(jx::ImmutableString("x"), true);
    view->selectItemInLevel(foreign, SelectReason::Unknown, 2);
    EXPECT_FALSE(current().isValid());
    view->selectItemInLevel(item(1), SelectReason::Unknown, 2);
    EXPECT_EQ(currentRow(), 1);
    view->setMultiselect(true);
    view->selectItemInLevel(item(2), SelectReason::Unknown, 1);
    EXPECT_TRUE(selected(item(1)));
    EXPECT_TRUE(selected(item(2)));
    view->selectItemInLevel(item(2), SelectReason::Unknown, 3);
    EXPECT_FALSE(selected(item(2)));
}

// Outside tree mode the call leaves A closed although it has a child. In tree mode A1 is checked
// twice, by its row widget and by the stored tree state.
TEST_F(ListViewInput, ExpandAllOpensEveryLevelInTreeModeOnly) {
    const ItemIndex a = add("A");
    const ItemIndex a1 = add("A1", a);
    add("A11", a1);
    makeView();
    view->expandAll(false);
    EXPECT_FALSE(rowAt(0)->expanded);
    view->setTree(true);
    layout();
    view->expandAll(false);
    layout();
    ASSERT_TRUE(rowAt(0)->expanded);
    // rowAt() gives null for a missing row, so this has to stop the test before the next line
    // dereferences it.
    ASSERT_NE(rowAt(0, rowAt(0)), nullptr);
    EXPECT_TRUE(rowAt(0, rowAt(0))->expanded);
    EXPECT_TRUE(view->treeState.isExpanded(a1));
}

// The handler is told in all three calls, with true for an activation and false for a click.
// Whether the source takes the item decides only if the view sends its own click event.
TEST_F(ListViewInput, ActivationTellsTheHandlerAndSendsAClickUnlessTheSourceTakesIt) {
    TakingStrings src;
    src.addString(jx::ImmutableString("a"), true);
    makeView();
    view->setSourceAndDelegate(&src, &cells, true);
    layout();
    std::vector<std::pair<ItemIndex, bool>> calls;
    view->setItemHandler([&](QVListView* v, ItemIndex i, bool activation) {
        EXPECT_EQ(v, view);
        calls.push_back({i, activation});
    });
    const ItemIndex a = src.childAt(0, src.rootIndex());
    view->notifyItemActivated(rowAt(0), 0);
    view->notifyItemClicked(rowAt(0), 0);
    EXPECT_EQ(countEvents(kEventClick), 0) << "the source took both";
    // Now the source declines, so this activation is the one that sends the click, with count 2
    // and the item attached.
    src.take = false;
    view->notifyItemActivated(rowAt(0), 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::pair<ItemIndex, bool>{a, true}));
    EXPECT_EQ(calls[1], (std::pair<ItemIndex, bool>{a, false}));
    EXPECT_EQ(countEvents(kEventClick, 2), 1);
    EXPECT_EQ(events.back().item, a);
    // The handler refers to the local `calls`, and the view outlives the test body, so the handler
    // is removed before that vector goes away.
    view->setItemHandler(nullptr);
    view->setSourceAndDelegate(&strings, &cells, true);
}

// The row is opened before the two settings change, so they have to reach nested layouts that
// already exist and not just ones built later.
TEST_F(ListViewInput, RowSpacingAndPaintSpacesReachNestedRowLayouts) {
    const ItemIndex a = add("A");
    add("A1", a);
    makeView(true);
    rowAt(0)->setExpanded(true, false);
    layout();
    view->setRowSpacing(4);
    view->setPaintRowSpaces(true);
    QVSubtreeLayout* child = rowAt(0, rowAt(0));
    ASSERT_NE(child, nullptr);
    // Covers two levels: the view's row layout, the top row itself, the layout of its children and
    // the child row. The casts give the list a single element type.
    for (QVListBoxLayout* l : {&view->rowLayout, static_cast<QVListBoxLayout*>(rowAt(0)),
                               &rowAt(0)->childrenLayout, static_cast<QVListBoxLayout*>(child)}) {
        EXPECT_EQ(l->getSpacing(), 4);
        EXPECT_TRUE(l->getPaintSpaces());
    }
}

} // namespace
} // namespace qv::test
