// The virtual list's input: keyboard and gamepad moves with wrap-around,
// modifier selection, activation keys, select-all, home and end, clicks by
// click mode and the drag start over selected rows.
#include <gtest/gtest.h>

#include <vector>

#include "list_view_virtual_fixture.h"
#include "ui/core/item_flags.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"

namespace qv::test {
namespace {

// Sends key, shortcut and pointer events to a view of 20 rows and checks the current item, the
// selected rows and the activations they cause. Most key tests call the view's handleKey directly,
// so the returned bool shows whether the key was used and focus plays no part. Click tests post
// presses and releases at points inside a cell. A handler on the view collects clicks with their
// counts and counts drag starts, and each test gets a new view from SetUp.
struct Activation {
    ItemIndex item;
    int32_t count;
};

class VirtualListInput : public VirtualListTest {
protected:
    void SetUp() override {
        makeView(20);
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                // Leaves out events aimed at the rows or their cells, so the counts cover only
                // what the view itself reports.
                if (w != view || e.target != view) return false;
                if (e.type == kEventClick) clicks.push_back({e.item, e.count});
                if (e.type == kEventCustom && e.refId == QVID("drag_start").value) ++drags;
                return false;
            },
            this);
    }
    void TearDown() override { view->removeEventHandlers(this); }
    bool send(uint32_t type, int32_t k, int32_t mods = 0, bool repeat = false) {
        WidgetEvent e(type);
        e.target = view;
        e.key = k;
        e.modifiers = mods;
        e.repeat = repeat;
        return view->handleKey(e);
    }
    bool down(int32_t k, int32_t mods = 0) { return send(kEventKeyDown, k, mods); }
    bool shortcut(const char* id) {
        WidgetEvent e(kEventShortcut);
        e.target = view;
        e.refId = QVID(id).value;
        return view->handleKey(e);
    }
    // The current item is not the same as the selection: with Ctrl it moves while the selected
    // rows stay as they are.
    int32_t current() { return view->selection.currentItem().index().row; }
    std::vector<int32_t> selectedRows() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < 20; ++i)
            if (view->selection.isItemSelected(item(i))) out.push_back(i);
        return out;
    }
    // Only for realised rows, because the row widget is used without a null test. The cell is the
    // row's first child.
    QVWidget* cellOf(int32_t row) { return view->rowContainer.rowWidgetAt(row)->firstChild(); }

    std::vector<Activation> clicks;
    int drags = 0;
};

TEST_F(VirtualListInput, DownAtTheEndWrapsOnlyWhenCyclingIsOn) {
    const struct {
        int32_t key;
        bool keyCycle, gamepadCycle, consume;
        int32_t expected;
        bool handled;
    } cases[] = {
        {key::kDown, false, false, true, 19, true},       {key::kDown, false, false, false, 19, false},
        {key::kDown, true, false, true, 0, true},         {key::kGamepadDown, true, false, false, 19, false},
        {key::kGamepadDown, false, true, false, 0, true}, {key::kUp, true, false, true, 19, true},
    };
    // Each key family obeys its own cycle flag: the gamepad key stays at 19 when only keyCycle is
    // on. Where no wrap happens, consume decides the result, so Down at row 19 stays there in the
    // first two cases but is handled only in the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key * 100 + c.keyCycle * 10 + c.gamepadCycle);
        view->setKeyCycle(c.keyCycle);
        view->setGamepadCycle(c.gamepadCycle);
        view->setConsumeArrows(c.consume);
        // Up starts from the first row and the Down keys from the last, so every case begins at
        // the edge where a wrap would happen.
        view->setValue(c.key == key::kUp ? 0 : 19);
        EXPECT_EQ(down(c.key), c.handled);
        EXPECT_EQ(current(), c.expected);
    }
}

// An arrow pressed on a widget inside a row only takes the keyboard to the
// view; a key aimed at the view moves the current item, and other keys on
// a row's widget are that widget's.
TEST_F(VirtualListInput, AnArrowOnARowsWidgetTakesTheKeyboardFirst) {
    for (const int32_t k : {int32_t(key::kDown), int32_t(key::kGamepadDown)}) {
        SCOPED_TRACE(k);
        // The first pass ends on row 1, so the current item is put back to 0 before the gamepad
        // key is tried.
        view->selection.setCurrentItem(item(0), SelectActionReplace, SelectReason::Key, false);
        QVWidget::setFocusedWidget(nullptr, 0);
        QVWidget* cell = cellOf(3);
        WidgetEvent letter(kEventKeyDown);
        letter.target = cell;
        letter.key = 'a';
        QVWidget::invokeEvent(cell, letter);
        // The letter leaves the focus empty, so the focus seen after the arrow was taken by the
        // arrow alone.
        EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
        WidgetEvent onCell(kEventKeyDown);
        onCell.target = cell;
        onCell.key = k;
        EXPECT_TRUE(QVWidget::invokeEvent(cell, onCell));
        EXPECT_EQ(QVWidget::getFocusedWidget(), view);
        // The first arrow is used up by moving the focus. Only the second, aimed at the view,
        // moves the current item from 0 to 1.
        EXPECT_EQ(current(), 0);
        WidgetEvent onView(kEventKeyDown);
        onView.target = view;
        onView.key = k;
        EXPECT_TRUE(QVWidget::invokeEvent(view, onView));
        EXPECT_EQ(current(), 1);
    }
}

TEST_F(VirtualListInput, MovesSkipItemsThatCannotBeNavigated) {
    strings.setItemFlags(item(3), kItemSeparator, true);
    strings.setItemFlags(item(4), kItemDisabled, true);
    view->setValue(2);
    EXPECT_TRUE(down(key::kDown));
    // Down from 2 passes the separator at 3 and the disabled item at 4. Up passes the same two and
    // returns to 2.
    EXPECT_EQ(current(), 5);
    EXPECT_TRUE(down(key::kUp));
    EXPECT_EQ(current(), 2);
}

TEST_F(VirtualListInput, CtrlMovesTheCurrentItemAndShiftExtendsFromTheAnchor) {
    view->setValue(2);
    EXPECT_TRUE(down(key::kDown, kModCtrl));
    EXPECT_EQ(current(), 3);
    // Ctrl moved the current item to 3, but row 2 remains the only selected row.
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{2});
    // Starts a new selection with its anchor at 5. Row 2 drops out, and two shifted moves then
    // give 5, 6 and 7.
    view->setValue(5);
    EXPECT_TRUE(down(key::kDown, kModShift));
    EXPECT_TRUE(down(key::kDown, kModShift));
    EXPECT_EQ(selectedRows(), (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(VirtualListInput, SpaceActivatesOnKeyPressedEnterOnKeyDownAndRepeatsDoNot) {
    view->setValue(4);
    EXPECT_FALSE(send(kEventKeyDown, key::kSpace));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(send(kEventKeyPressed, key::kSpace));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, item(4));
    // Activation by key reports count 2, while a single pointer press reports 1.
    EXPECT_EQ(clicks[0].count, 2);
    EXPECT_TRUE(send(kEventKeyPressed, key::kGamepadCommit));
    EXPECT_TRUE(send(kEventKeyDown, key::kEnter));
    EXPECT_FALSE(send(kEventKeyPressed, key::kEnter)) << "Enter acts on KeyDown only";
    EXPECT_TRUE(send(kEventKeyDown, key::kEnter, 0, true)) << "a repeat is swallowed";
    // The three clicks are Space, the gamepad commit key and the first Enter. The repeated Enter
    // is handled but adds none.
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(VirtualListInput, SelectAllByMode) {
    view->setSelectMode(ItemSelectMode::Single);
    EXPECT_TRUE(shortcut("selectall"));
    // Single mode can hold one item only, so select-all picks the first row, and only while
    // nothing is selected.
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{0});
    EXPECT_FALSE(shortcut("selectall")) << "with a selection it is not handled";
    view->setSelectMode(ItemSelectMode::Multi);
    EXPECT_TRUE(shortcut("selectall"));
    EXPECT_EQ(selectedRows().size(), 20u);
    EXPECT_FALSE(shortcut("copy"));
    view->setSelectMode(ItemSelectMode::NoInteract);
    EXPECT_FALSE(shortcut("selectall"));
}

TEST_F(VirtualListInput, HomeAndEndSelectAndScrollToTheEnds) {
    view->setValue(7);
    EXPECT_TRUE(down(22));
    layout();
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{19});
    EXPECT_EQ(view->getScrollInfo().y, view->getScrollInfo().yMax);
    EXPECT_TRUE(down(21));
    layout();
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{0});
    EXPECT_EQ(view->getScrollInfo().y, 0);
    // From here the key still scrolls, but the selection stays on row 0, where the key before it
    // put it.
    view->setSelectOnPageNav(false);
    EXPECT_TRUE(down(22));
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{0}) << "only the scroll without select-on-pagenav";
}

// PageUp and PageDown scroll by the row container's height through the
// widget core's delta scroll: animated while scrollers run, else at once.
TEST_F(VirtualListInput, PageKeysScrollByAViewAnimatedWhenScrollersRun) {
    KineticScrollPool pool;
    const int32_t h = view->rowContainer.getContentRect().height;
    ASSERT_GT(h, 0);
    // With less than a page left to scroll, PageDown would stop early and the expected position h
    // would be wrong.
    ASSERT_GE(view->getScrollInfo().yMax, h);
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        ctx().kineticScrollPool = animated ? &pool : nullptr;
        // PageDown goes from 0 to h and PageUp back again, so the second pass also starts at the
        // top.
        for (const int32_t k : {key::kPgDn, key::kPgUp}) {
            const int64_t from = view->getScrollInfo().y;
            EXPECT_TRUE(down(k));
            if (animated) {
                EXPECT_EQ(view->getScrollInfo().y, from) << "animated, not a jump";
                EXPECT_NE(QVWidget::getScrollPoolEntry(view), nullptr);
                // Steps the animation by a sixtieth of a second until the pool drops the view's
                // entry. The limit of 600 steps, ten seconds of animation, ends the loop if it
                // never settles.
                for (int32_t i = 0; i < 600 && QVWidget::getScrollPoolEntry(view); ++i) {
                    pool.update(1.0 / 60.0);
                    layout();
                }
            }
            layout();
            EXPECT_EQ(view->getScrollInfo().y, k == key::kPgDn ? h : 0);
        }
    }
    pool.releaseAll();
    // The pool is a local of this test, so the context must not keep its address after the test
    // returns.
    ctx().kineticScrollPool = nullptr;
}

// The source's activation query hears the item, the row that shows it, the
// view as its viewer and the input's modifiers.
class ActivationRecorder : public StringItemSource {
public:
    bool activateItem(ItemIndex index, QVWidget* r, ItemSourceViewer* v, int32_t m) override {
        item = index;
        row = r;
        viewer = v;
        modifiers = m;
        ++calls;
        return false;
    }
    ItemIndex item;
    QVWidget* row = nullptr;
    ItemSourceViewer* viewer = nullptr;
    // Modifiers start at -1, so a query that never came cannot be taken for one without modifiers.
    int32_t modifiers = -1, calls = 0;
};

TEST_F(VirtualListInput, TheActivationQueryHearsTheRowTheViewerAndTheModifiers) {
    ActivationRecorder rec;
    for (int32_t i = 0; i < 5; ++i) rec.addString(jx::ImmutableString("Row " + std::to_string(i)), true);
    view->setSourceAndRoot(&rec, rec.rootIndex(), &cells);
    layout();
    // In this mode the release activates, so the press and release below must add up to exactly
    // one query.
    view->setClickMode(ListClickMode::Click);
    QVVirtualListRow* row = view->rowContainer.rowWidgetAt(2);
    ASSERT_NE(row, nullptr);
    const WidgetPoint p = QVWidget::convertBetween(row->firstChild(), {5, 5}, root());
    ctx().clock += 1.0;
    press(p.x, p.y, 1, kModCtrl);
    release(p.x, p.y, 1, kModCtrl);
    ASSERT_EQ(rec.calls, 1);
    // The expected index comes from rec itself, because the fixture's item() does not refer to
    // this source.
    EXPECT_EQ(rec.item, rec.childAt(2, rec.rootIndex()));
    EXPECT_EQ(rec.row, row);
    EXPECT_EQ(rec.viewer, static_cast<ItemSourceViewer*>(view));
    EXPECT_EQ(rec.modifiers, int32_t(kModCtrl));
    // The source is a local and the view outlives it, so the view has to let go of it before the
    // test ends.
    view->setSourceAndRoot(nullptr, ItemIndex{}, nullptr);
}

TEST_F(VirtualListInput, ClickModesDecideWhenAPressActivates) {
    // "content-down": a press on a cell activates on the press; the click does nothing.
    const WidgetPoint p = QVWidget::convertBetween(cellOf(1), {5, 5}, root());
    press(p.x, p.y);
    // The view starts in content-down mode, so the click is already there before the button is
    // released.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, item(1));
    EXPECT_EQ(clicks[0].count, 1);
    release(p.x, p.y);
    EXPECT_EQ(clicks.size(), 1u) << "the following click does nothing";
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{1});
    // "click": select and activate on the release.
    clicks.clear();
    view->setClickMode(ListClickMode::Click);
    const WidgetPoint q = QVWidget::convertBetween(cellOf(3), {5, 5}, root());
    press(q.x, q.y);
    // In click mode the press alone reports nothing. The activation comes with the release.
    EXPECT_TRUE(clicks.empty());
    release(q.x, q.y);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, item(3));
    EXPECT_EQ(selectedRows(), std::vector<int32_t>{3});
}

TEST_F(VirtualListInput, ADragStartsOnlyWithTheButtonHeldOverASelectedRow) {
    // Selects row 2, because a drag starts only over a selected row.
    view->setValue(2);
    QVVirtualListRow* row = view->rowContainer.rowWidgetAt(2);
    WidgetEvent move(kEventMouseMove);
    move.target = row;
    // Gives the row the pointer capture without posting a press. It is released at the end so that
    // it does not outlast the test.
    QVWidget::setCapturedWidget(row, 1, false);
    WidgetContext* ctx = WidgetContext::current();
    ASSERT_NE(ctx, nullptr);
    // The travel is a squared distance. 100 is well over the mouse limit of 36, so only the
    // missing button holds the drag back.
    ctx->pressTravelSquared = 100;
    ctx->pointerState.setPressed(1, false);
    view->handlePointer(move);
    EXPECT_EQ(drags, 0) << "a mouse move without the button";
    ctx->pointerState.setPressed(1, true);
    // The mouse limit is 6 x 6: 35 is just short of it and 36 is enough.
    ctx->pressTravelSquared = 35;
    view->handlePointer(move);
    EXPECT_EQ(drags, 0) << "below the mouse threshold";
    ctx->pressTravelSquared = 36;
    view->handlePointer(move);
    EXPECT_EQ(drags, 1);
    // A touch drag needs 20 x 20, with or without a button.
    ctx->pointerState.setPressed(1, false);
    move.touch = 1;
    ctx->pressTravelSquared = 399;
    view->handlePointer(move);
    EXPECT_EQ(drags, 1);
    ctx->pressTravelSquared = 400;
    view->handlePointer(move);
    EXPECT_EQ(drags, 2);
    // Over a row that is not selected nothing starts.
    move.target = view->rowContainer.rowWidgetAt(3);
    // The travel is still 400 and the event still a touch, so the unselected row 3 is the only
    // reason no drag starts.
    view->handlePointer(move);
    EXPECT_EQ(drags, 2);
    QVWidget::releaseCaptureIfHeld(row);
}

} // namespace
} // namespace qv::test
