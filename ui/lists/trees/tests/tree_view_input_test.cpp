// The tree view's input: presses and clicks by click mode and modifiers,
// expansion by double press, keyboard and gamepad moves, activation, the
// context menu with the row's item and the hit test past separators.
#include <gtest/gtest.h>

#include "tree_engine_fixture.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

// Drives a tree view with made-up presses, clicks and key events, then checks its current item,
// selection, expansion and the events it sent. Most tests call build() for a small tree, act
// through the press and key helpers, and read the outcome from the view or from `seen`, which a
// handler on the view fills. clickCell moves the clock on so that clicks stay single, while tests
// that want a double press use pressCell and releaseCell with the clock standing still. Row
// lookups that follow an expansion or a layout change come after settle().
struct Seen {
    uint32_t type;
    ItemIndex item;
    uint32_t id;
    int32_t count;
};

class TreeInputTest : public TreeEngineTest {
protected:
    TreeInputTest() {
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (w != view) return false;
                // Events aimed at a widget inside the view are dropped, so counts cover the view's
                // own events. The context menu is the exception because its target is the cell
                // under the pointer.
                if (e.target == view || e.type == kEventContextMenu)
                    seen.push_back({e.type, e.item, e.refId, e.count});
                return false;
            },
            this);
    }
    // The handler captures `this` and writes to `seen`. Removing it in the destructor body takes
    // it off while `seen` still exists.
    ~TreeInputTest() override { view->removeEventHandlers(this); }
    // Six top-level items; item 2 has three children.
    void build() {
        src.fill(src.root(), 6);
        // The first fill must come before this one, as it creates kids[2].
        src.fill(src.root()->kids[2].get(), 3);
        attach();
    }
    // Calls onKey directly, so neither event dispatch nor keyboard focus plays a part. The result
    // is what the view returned for the key.
    bool keyDown(int32_t k, int32_t mods = 0) {
        WidgetEvent e(kEventKeyDown);
        e.target = view;
        e.key = k;
        e.modifiers = mods;
        return view->onKey(e);
    }
    // Aims 10 below the row's top, the middle of a 20 high row: unscrolled and with nothing
    // expanded, item 3 starts at 60 and gives 70. The item must have a row at the time of the
    // call.
    int32_t rowY(const ItemIndex& i) { return viewportY(rowOf(i)) + 10; }
    // x = 50 lies on the row's cell. The tests use x = 250 on the same row for the empty space
    // beside it.
    void pressCell(const ItemIndex& i, int32_t mods = 0) { press(50, rowY(i), 1, mods); }
    void releaseCell(const ItemIndex& i, int32_t mods = 0) { release(50, rowY(i), 1, mods); }
    // A single click: later than any earlier one, so it is not a double.
    void clickCell(const ItemIndex& i, int32_t mods = 0) {
        ctx().clock += 1.0;
        pressCell(i, mods);
        releaseCell(i, mods);
    }
    int32_t count(uint32_t type, uint32_t id = 0) {
        int32_t n = 0;
        // Each match adds 1. An id of 0 matches events of the type whatever their refId.
        for (const Seen& s : seen) n += s.type == type && (!id || s.id == id);
        return n;
    }
    ItemIndex current() { return view->currentItem(); }
    bool selected(const ItemIndex& i) { return view->selection.isItemSelected(i); }

    std::vector<Seen> seen;
};

TEST_F(TreeInputTest, ContentDownSelectsOnACellPressAndOnEmptySpaceAtTheClick) {
    build();
    pressCell(item({1}));
    EXPECT_TRUE(selected(item({1})));
    EXPECT_EQ(count(kEventChanged, QVID("SelectReasonClick").value), 1);
    releaseCell(item({1}));
    // Same row height but beside the cell: the press leaves item 3 alone, and the release selects
    // it and drops item 1.
    press(250, rowY(item({3})));
    EXPECT_FALSE(selected(item({3})));
    release(250, rowY(item({3})));
    EXPECT_TRUE(selected(item({3})));
    EXPECT_FALSE(selected(item({1})));
}

TEST_F(TreeInputTest, MultiSelectionWithModifiers) {
    // No select mode is set, so this test relies on the view starting in one that allows several
    // items.
    build();
    clickCell(item({0}));
    clickCell(item({3}), kModShift);
    for (int32_t i = 0; i <= 3; ++i) EXPECT_TRUE(selected(item({i}))) << i;
    // A press on a row of the selection keeps it; the click selects only it.
    pressCell(item({1}));
    EXPECT_TRUE(selected(item({0})) && selected(item({3})));
    releaseCell(item({1}));
    EXPECT_TRUE(selected(item({1})));
    EXPECT_FALSE(selected(item({0})));
    clickCell(item({4}), kModCtrl);
    EXPECT_TRUE(selected(item({1})) && selected(item({4})));
    // Taking item 4 out of the selection still leaves the anchor on it. The next click therefore
    // adds 4 to 5 to the remaining item 1, giving 1, 4 and 5.
    clickCell(item({4}), kModCtrl);
    EXPECT_FALSE(selected(item({4})));
    clickCell(item({5}), kModCtrl | kModShift);
    // Ctrl+Shift adds the range from the anchor (4) to the kept selection.
    EXPECT_TRUE(selected(item({1})) && selected(item({4})) && selected(item({5})));
    EXPECT_FALSE(selected(item({3})));
}

TEST_F(TreeInputTest, SingleModeShiftMovesLikeDownAndCtrlMovesOnlyTheCurrentItem) {
    build();
    view->setSelectMode(ItemSelectMode::Single);
    clickCell(item({0}));
    EXPECT_TRUE(keyDown(key::kDown, kModShift));
    EXPECT_EQ(current(), item({1}));
    EXPECT_TRUE(selected(item({1})));
    EXPECT_FALSE(selected(item({0})));
    // Afterwards the current item (2) and the selected item (1) differ, so code must not take one
    // for the other.
    EXPECT_TRUE(keyDown(key::kDown, kModCtrl));
    EXPECT_EQ(current(), item({2}));
    EXPECT_FALSE(selected(item({2})));
    EXPECT_TRUE(selected(item({1})));
}

TEST_F(TreeInputTest, DoublePressTogglesABranch) {
    build();
    pressCell(item({2}));
    releaseCell(item({2}));
    // The clock has not moved since the first press, so this is the second of a pair. The branch
    // toggles on this press, before its release.
    pressCell(item({2}));
    settle();
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
    EXPECT_NE(rowOf(item({2, 0})), nullptr);
    releaseCell(item({2}));
    // Separates the next two presses from the pair above, so that they form a double press of
    // their own and collapse the branch.
    ctx().clock += 1.0;
    pressCell(item({2}));
    releaseCell(item({2}));
    pressCell(item({2}));
    settle();
    EXPECT_FALSE(view->treeState.isExpanded(item({2})));
}

TEST_F(TreeInputTest, DownAtTheEndStopsOrWraps) {
    build();
    // Each device follows its own wrap setting: with only keyCycle on, the gamepad's Down stays on
    // item 5, while the keyboard's goes to item 0.
    const struct {
        int32_t key;
        bool keyCycle, padCycle;
        int32_t expected;
    } cases[] = {
        {key::kDown, false, false, 5},
        {key::kDown, true, false, 0},
        {key::kGamepadDown, true, false, 5},
        {key::kGamepadDown, false, true, 0},
    };
    for (const auto& c : cases) {
        // Key and keyCycle are enough to tell the four cases apart, so padCycle is left out of the
        // trace number.
        SCOPED_TRACE(c.key * 10 + c.keyCycle);
        view->setKeyCycle(c.keyCycle);
        view->setGamepadCycle(c.padCycle);
        // Puts every case back on the last item, since a wrapping case ends on item 0.
        view->selection.setCurrentItem(item({5}), SelectActionReplace, SelectReason::Key, false);
        keyDown(c.key);
        EXPECT_EQ(current(), item({c.expected}));
    }
}

TEST_F(TreeInputTest, LeftAndRightFollowTheTree) {
    build();
    view->selection.setCurrentItem(item({2}), SelectActionReplace, SelectReason::Key, false);
    EXPECT_TRUE(keyDown(key::kRight));
    settle();
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
    EXPECT_TRUE(keyDown(key::kRight));
    EXPECT_EQ(current(), item({2, 0}));
    EXPECT_TRUE(keyDown(key::kLeft));
    EXPECT_EQ(current(), item({2}));
    EXPECT_TRUE(keyDown(key::kLeft));
    settle();
    EXPECT_FALSE(view->treeState.isExpanded(item({2})));
    // Item 2 is now collapsed and at the top level, with no parent row to go to, so Left moves to
    // the row before it.
    EXPECT_TRUE(keyDown(key::kLeft));
    EXPECT_EQ(current(), item({1}));
}

TEST_F(TreeInputTest, NavigationSkipsSeparatorsDisabledAndHiddenItems) {
    build();
    // The flags change after the view was attached and without a notification, so navigation has
    // to read them from the source when the key arrives. Down from 0 then passes 1, 2 and 3.
    src.root()->kids[1]->flags = 0x2;
    src.root()->kids[2]->flags = 0x20;
    src.root()->kids[3]->flags = 0x40;
    view->selection.setCurrentItem(item({0}), SelectActionReplace, SelectReason::Key, false);
    keyDown(key::kDown);
    EXPECT_EQ(current(), item({4}));
    keyDown(key::kUp);
    EXPECT_EQ(current(), item({0}));
}

TEST_F(TreeInputTest, ReturnActivatesALeafOnceAndTogglesABranch) {
    build();
    view->selection.setCurrentItem(item({4}), SelectActionReplace, SelectReason::Key, false);
    // Cleared after setCurrentItem, so that what is counted below comes from the key alone.
    seen.clear();
    EXPECT_TRUE(keyDown(key::kEnter));
    // Must be an ASSERT, as back() on an empty vector is undefined. The checks below also need the
    // click to be the last event recorded.
    ASSERT_EQ(count(kEventClick), 1);
    EXPECT_EQ(seen.back().count, 2);
    EXPECT_EQ(seen.back().item, item({4}));
    view->selection.setCurrentItem(item({2}), SelectActionReplace, SelectReason::Key, false);
    seen.clear();
    EXPECT_TRUE(keyDown(key::kEnter));
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
    EXPECT_EQ(count(kEventClick), 0);
}

TEST_F(TreeInputTest, ContextMenuOnACellCarriesTheRowsItem) {
    build();
    QVWidget* cell = rowOf(item({3}))->innerRow.lastChild();
    WidgetEvent menu(kEventContextMenu);
    // The event is sent with no item set. The one that the handler records has been filled in on
    // the way from the cell to the view.
    menu.target = cell;
    QVWidget::invokeEvent(cell, menu);
    bool found = false;
    for (const Seen& s : seen) found |= s.type == kEventContextMenu && s.item == item({3});
    EXPECT_TRUE(found);
}

TEST_F(TreeInputTest, HitOnASeparatorAnswersTheNeighbouringRow) {
    build();
    src.root()->kids[1]->flags = 0x2;
    src.notifyChanged(view->rootItem(), {{1, 1}});
    settle();
    QVVirtualTreeRow* sep = rowOf(item({1}));
    ASSERT_NE(sep, nullptr);
    sep->innerRow.setLayoutParams(fixedSize(200, 10));
    view->noteStructureChange();
    settle();
    ASSERT_EQ(sep->rect.height, 10);
    const int32_t top = viewportY(sep), h = sep->rect.height;
    // One pixel inside the top edge tests the upper half, one inside the bottom edge the lower.
    // For a separator from 20 to 30 these are y = 21, answering row 0, and y = 29, answering row
    // 2.
    QVWidget* upper = view->getWidgetAt(50, top + 1, true);
    QVWidget* lower = view->getWidgetAt(50, top + h - 1, true);
    EXPECT_EQ(view->rowOfWidget(upper), rowOf(item({0})));
    EXPECT_EQ(view->rowOfWidget(lower), rowOf(item({2})));
}

// With no row that is no separator towards the point, the hit searches the
// other way, and answers the separator when neither way has one.
TEST_F(TreeInputTest, HitOnASeparatorAtAnEndSearchesTheOtherWay) {
    struct Case {
        int32_t items, separators; // the first `separators` items are separators
        int32_t hit;               // the separator hit
        bool upperHalf;
        int32_t answer; // the row answered
    };
    const Case cases[] = {
        {3, 1, 0, true, 1},  // nothing above: the row below
        {3, 2, 1, true, 2},  // only separators above
        {2, 1, 0, false, 1}, // towards the point as before
        {3, 2, 1, false, 2}, // below first
        {1, 1, 0, true, 0},  // a separator alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.items << " items, " << c.separators << " separators, hit "
                                          << c.hit << (c.upperHalf ? " upper" : " lower"));
        // The view lets go of the source before clear() destroys the nodes it was showing.
        // attach() then starts each case on a fresh tree.
        view->setSource(nullptr);
        src.root()->kids.clear();
        src.fill(src.root(), c.items);
        for (int32_t i = 0; i < c.separators; ++i) src.root()->kids[size_t(i)]->flags = 0x2;
        attach();
        // Separator rows have no cells; they get a height to hit.
        for (int32_t i = 0; i < c.separators; ++i)
            if (QVVirtualTreeRow* r = rowOf(item({i}))) r->innerRow.setLayoutParams(fixedSize(200, 10));
        view->noteStructureChange();
        settle();
        QVVirtualTreeRow* sep = rowOf(item({c.hit}));
        ASSERT_NE(sep, nullptr);
        ASSERT_EQ(sep->rect.height, 10);
        const int32_t top = viewportY(sep), h = sep->rect.height;
        // In the second case the hit is on separator 1 in its upper half: above it is only
        // separator 0, so the search turns down and answers row 2.
        QVWidget* hit = view->getWidgetAt(50, c.upperHalf ? top + 1 : top + h - 1, true);
        EXPECT_EQ(view->rowOfWidget(hit), rowOf(item({c.answer})));
    }
}

TEST_F(TreeInputTest, AKeyTypedIntoAWidgetInsideARowIsNotNavigation) {
    build();
    view->selection.setCurrentItem(item({0}), SelectActionReplace, SelectReason::Key, false);
    QVWidget* cell = rowOf(item({3}))->innerRow.lastChild();
    WidgetEvent k(kEventKeyDown);
    k.target = cell;
    k.key = 'a';
    QVWidget::invokeEvent(cell, k);
    EXPECT_EQ(current(), item({0}));
}

// An arrow pressed on a widget inside a row only takes the keyboard to the
// view; the next one, aimed at the view, moves the current item.
TEST_F(TreeInputTest, AnArrowOnAWidgetInsideARowTakesTheKeyboardFirst) {
    build();
    for (const int32_t k : {int32_t(key::kDown), int32_t(key::kGamepadDown)}) {
        SCOPED_TRACE(k);
        view->selection.setCurrentItem(item({0}), SelectActionReplace, SelectReason::Key, false);
        // The first round ends with the view focused. Without this reset the second round's focus
        // check would pass even if the arrow did nothing.
        QVWidget::setFocusedWidget(nullptr, 0);
        QVWidget* cell = rowOf(item({3}))->innerRow.lastChild();
        WidgetEvent onCell(kEventKeyDown);
        onCell.target = cell;
        onCell.key = k;
        EXPECT_TRUE(QVWidget::invokeEvent(cell, onCell));
        EXPECT_EQ(QVWidget::getFocusedWidget(), view);
        EXPECT_EQ(current(), item({0}));
        WidgetEvent onView(kEventKeyDown);
        onView.target = view;
        onView.key = k;
        EXPECT_TRUE(QVWidget::invokeEvent(view, onView));
        EXPECT_EQ(current(), item({1}));
    }
}

TEST(TreeSelectReason, FromIdNamesTheReasonAndAnythingElseIsUnknown) {
    EXPECT_EQ(QVTreeView::selectReasonFromId(QVID("SelectReasonClick")), SelectReason::Click);
    // Pins the number as well as the name, so reordering the enum's values fails here.
    EXPECT_EQ(int32_t(QVTreeView::selectReasonFromId(QVID("SelectReasonClick"))), 2);
    EXPECT_EQ(QVTreeView::selectReasonFromId(QVID("click")), SelectReason::Unknown);
}

TEST_F(TreeInputTest, PageKeysMoveByAViewAndHomeEndGoToTheEnds) {
    // The six rows of build() would fit in the view and leave nothing to scroll.
    src.fill(src.root(), 50);
    attach();
    view->selectItem(item({0}), SelectReason::Click);
    const int32_t h = view->rowContainer.rect.height;
    // With a height of 0 the check of the scroll position against h would pass without any
    // scrolling.
    ASSERT_GT(h, 0);
    // Rows are 20 high: the last visible row of a 200 high view is 9.
    EXPECT_TRUE(keyDown(key::kPgDn));
    settle();
    // One page is 200 / 20 = 10 rows, so item 0 leads to item 10, which the scroll by h brings to
    // the top of the view.
    EXPECT_EQ(current(), item({10}));
    EXPECT_EQ(scroll().y, h);
    EXPECT_TRUE(keyDown(key::kPgUp));
    settle();
    EXPECT_EQ(scroll().y, 0);
    EXPECT_TRUE(keyDown(22)); // End
    settle();
    EXPECT_EQ(current(), item({49}));
    EXPECT_EQ(scroll().y, scroll().yMax);
    EXPECT_TRUE(keyDown(21)); // Home
    settle();
    EXPECT_EQ(current(), item({0}));
    EXPECT_EQ(scroll().y, 0);
}

} // namespace
} // namespace qv::test
