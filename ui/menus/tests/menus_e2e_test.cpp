// Menus end to end: a menu bar read from resource text, styled (or not),
// laid out and painted, then driven through the input core and the manual
// clock as a user would: keys, submenus, press-drag-release, the hand-over
// between the bar's buttons, hover delays, dismissal and the tab chevron.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "render/draw_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/menus/tab_overflow_menu.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/tab_container.h"

namespace qv::test {
namespace {

// Tab depth gives the nesting. The rows of the File menu are numbered from zero and the separator,
// the item whose text is a single dash, takes a number too: Open 0, separator 1, Recent 2, Quit 3.
// The tests address rows by these numbers, so an item added or moved here shifts the arguments of
// rowCentre().
const char* const kBarText = "QVMenuBar\n"
                             "\tQVMenuButton\n\t\ttext File\n\t\tid File\n\t\titems\n"
                             "\t\t\titem\n\t\t\t\ttext Open\n\t\t\t\tid Open\n\t\t\t\tshortcut Ctrl+O\n"
                             "\t\t\titem\n\t\t\t\ttext -\n"
                             "\t\t\titem\n\t\t\t\ttext Recent\n\t\t\t\tid Recent\n\t\t\t\tsubmenu\n"
                             "\t\t\t\t\titem\n\t\t\t\t\t\ttext a.txt\n\t\t\t\t\t\tid a.txt\n"
                             "\t\t\t\t\titem\n\t\t\t\t\t\ttext b.txt\n\t\t\t\t\t\tid b.txt\n"
                             "\t\t\titem\n\t\t\t\ttext Quit\n\t\t\t\tid Quit\n"
                             "\tQVMenuButton\n\t\ttext Edit\n\t\tid Edit\n\t\titems\n"
                             "\t\t\titem\n\t\t\t\ttext Undo\n\t\t\t\tid Undo\n"
                             "\t\t\titem\n\t\t\t\ttext Redo\n\t\t\t\tid Redo\n";

// The parameter says whether a style sheet is loaded, so the tests run once with padding from the
// sheet and once without. Positions therefore come from centre() and rowCentre() rather than fixed
// numbers, which could not suit both layouts.
class MenusEndToEnd : public MenuTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A skip in the base SetUp() returns from that function alone, so without this check the
        // code below would go on with a fixture that was never finished.
        if (IsSkipped()) return;
        // The panel gets its own context and sheet before the bar is loaded, so the first settle()
        // already works with the padding.
        if (GetParam()) {
            panel->flags2 |= QVWidget::kOwnStyleContext;
            holder.ensureOwnContext(*panel);
            ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                                "QVMenuButton { padding: 4px 8px } "
                                                "QVMenuWindow { padding: 3px } .menu-list { padding: 2px }",
                                                1));
        }
        bar = jx::typedObjectCast<QVMenuBar>(load(kBarText));
        ASSERT_NE(bar, nullptr);
        bar->setRect({0, 0, 800, 30});
        settle();
        file = jx::typedObjectCast<QVMenuButton>(bar->getChildAt(0));
        edit = jx::typedObjectCast<QVMenuButton>(bar->getChildAt(1));
        ASSERT_TRUE(file && edit);
        // Returning false lets the event travel on. The address of the vector doubles as the tag
        // by which TearDown() finds the handler again.
        bar->parent->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventClick && fromMenu(e)) barParentClicks.push_back(e.refId);
                return false;
            },
            &barParentClicks);
        // A choice in a menu of File, or in its submenu, should be heard here and again at the
        // bar's parent, so one click fills both vectors.
        file->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventClick && fromMenu(e)) fileClicks.push_back(e.refId);
                return false;
            },
            &fileClicks);
    }
    // This runs even when an assertion in SetUp() failed halfway, hence the null checks on the
    // bar, the button and the context. The handlers go before the base fixture is torn down, and
    // the holder lets go of the panel after it.
    void TearDown() override {
        if (bar && bar->parent) bar->parent->removeEventHandlers(&barParentClicks);
        if (file) file->removeEventHandlers(&fileClicks);
        MenuTest::TearDown();
        if (GetParam() && holder.context) holder.detach(*panel);
    }
    // The menus' Clicks, not the button's own.
    static bool fromMenu(const WidgetEvent& e) {
        return jx::typedObjectCast<QVMenuWindow>(e.target) != nullptr;
    }
    // The point is in root coordinates, which is what move(), press() and release() are given
    // throughout.
    WidgetPoint centre(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Leaves the mouse button down: a caller either releases over the button, which keeps the menu
    // open, or drags into the menu and releases there. The result is null if the press opened
    // nothing, so callers assert on it first.
    QVMenuWindow* pressFile() {
        const WidgetPoint p = centre(file);
        move(p.x, p.y);
        press(p.x, p.y);
        settle();
        return file->findOpenMenu();
    }

    css::StyleContextHolder holder;
    QVMenuBar* bar = nullptr;
    QVMenuButton *file = nullptr, *edit = nullptr;
    std::vector<uint32_t> barParentClicks, fileClicks;
};

TEST_P(MenusEndToEnd, KeysChooseFromTheSubmenuAndTheClickTravelsToTheBarsParent) {
    QVMenuWindow* m = pressFile();
    ASSERT_NE(m, nullptr);
    const WidgetPoint p = centre(file);
    release(p.x, p.y);
    // The button's value follows its menu: 1 while the menu is open, back to 0 once it has closed,
    // as checked at the end.
    EXPECT_EQ(file->getValue(), 1);
    EXPECT_GE(m->getRect().width, file->getRect().width);
    // The menu may begin up to one unit above the bottom edge of the button.
    EXPECT_GE(m->getRect().y, file->getRectInRoot().y + file->getRect().height - 1) << "below the button";
    // The key taps that follow depend on this focus, since they name no widget.
    EXPECT_EQ(QVWidget::getFocusedWidget(), &m->list);
    // No row is current after opening with the pointer, so the first Down lands on row 0 and the
    // second passes row 1 to reach row 2.
    tap(key::kDown);
    EXPECT_EQ(m->getCurrentItemId(), QVID("Open"));
    tap(key::kDown);
    EXPECT_EQ(m->getCurrentItemId(), QVID("Recent")) << "the separator is skipped";
    tap(key::kRight);
    QVMenuWindow* sub = m->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    settle();
    // A submenu opened by key starts with its first row current, without a Down.
    EXPECT_EQ(sub->getCurrentItemId(), QVID("a.txt"));
    std::vector<uint32_t> subClicks;
    sub->addEventHandler(
        [&subClicks, sub](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventClick && e.target == sub) subClicks.push_back(e.refId);
            return false;
        },
        &subClicks);
    // Moves from a.txt to b.txt, and Enter then chooses it. The one choice must arrive exactly
    // once at the submenu, the File button and the bar's parent, with the same id at all three.
    tap(key::kDown);
    tap(key::kEnter);
    ASSERT_EQ(subClicks.size(), 1u);
    EXPECT_EQ(subClicks[0], QVID("b.txt").value);
    ASSERT_EQ(fileClicks.size(), 1u);
    EXPECT_EQ(fileClicks[0], QVID("b.txt").value);
    ASSERT_EQ(barParentClicks.size(), 1u);
    EXPECT_EQ(barParentClicks[0], QVID("b.txt").value);
    runUntil(0.01);
    EXPECT_EQ(menuCount(), 0);
    EXPECT_EQ(file->getValue(), 0);
    settle();
}

TEST_P(MenusEndToEnd, PressAndReleaseOverQuitActivatesIt) {
    QVMenuWindow* m = pressFile();
    ASSERT_NE(m, nullptr);
    // Row 3 is Quit because the separator counts as row 1.
    const WidgetPoint q = rowCentre(m, 3);
    // The button is still held from pressFile(), so these moves are a drag from the bar into the
    // menu, and the release alone makes the choice.
    move(q.x, q.y - 2);
    move(q.x, q.y);
    release(q.x, q.y);
    ASSERT_EQ(barParentClicks.size(), 1u);
    EXPECT_EQ(barParentClicks[0], QVID("Quit").value);
    runUntil(0.01);
    EXPECT_EQ(menuCount(), 0);
}

TEST_P(MenusEndToEnd, RightHandsOverToEditAndThePointerBackToFile) {
    QVMenuWindow* m = pressFile();
    ASSERT_NE(m, nullptr);
    release(centre(file).x, centre(file).y);
    tap(key::kDown);
    // The current row is Open, which has no submenu, so Right passes on to the next button of the
    // bar. On Recent the same key opens the submenu instead.
    tap(key::kRight);
    EXPECT_EQ(file->findOpenMenu(), nullptr);
    ASSERT_NE(edit->findOpenMenu(), nullptr);
    settle();
    const WidgetPoint f = centre(file);
    // No press follows: while one menu of the bar is open, moving the pointer over another button
    // is enough to switch.
    move(f.x + 1, f.y);
    move(f.x, f.y);
    EXPECT_NE(file->findOpenMenu(), nullptr);
    EXPECT_EQ(edit->findOpenMenu(), nullptr);
}

TEST_P(MenusEndToEnd, HoverDelaysOpenAndCloseTheSubmenu) {
    QVMenuWindow* m = pressFile();
    ASSERT_NE(m, nullptr);
    release(centre(file).x, centre(file).y);
    hover(rowCentre(m, 2));
    // The checks on either side bracket the opening delay: still closed at 0.29, open by 0.31.
    runUntil(0.29);
    EXPECT_EQ(m->getOpenSubmenu(), nullptr);
    runUntil(0.31);
    ASSERT_NE(m->getOpenSubmenu(), nullptr);
    settle();
    hover(rowCentre(m, 3));
    // runUntil() takes a point on the clock, not a duration, so the start of 0.31 is added. The
    // submenu survives until 0.47 and is gone by 0.49, which puts the closing delay between 0.16
    // and 0.18.
    runUntil(0.31 + 0.16);
    EXPECT_NE(m->getOpenSubmenu(), nullptr);
    runUntil(0.31 + 0.18);
    EXPECT_EQ(m->getOpenSubmenu(), nullptr);
}

TEST_P(MenusEndToEnd, EscAndAPressOutsideCloseAWheelDoesNot) {
    QVMenuWindow* m = pressFile();
    ASSERT_NE(m, nullptr);
    release(centre(file).x, centre(file).y);
    tap(key::kEsc);
    EXPECT_EQ(menuCount(), 0);
    ASSERT_NE(pressFile(), nullptr);
    release(centre(file).x, centre(file).y);
    // The wheel event is only queued here and takes effect when the queue is drained. The point
    // 600, 500 lies away from the menu, the same place where the press below does close it.
    core.postWheel(main, 600, 500, 0, -1, 0);
    core.drainInputQueue();
    EXPECT_EQ(menuCount(), 1);
    move(600, 500);
    press(600, 500);
    release(600, 500);
    EXPECT_EQ(menuCount(), 0);
    EXPECT_EQ(file->getValue(), 0);
}

TEST_P(MenusEndToEnd, TheTabChevronMenuMakesTheThirdPageCurrent) {
    auto* c = jx::typedObjectCast<QVTabContainer>(load("QVTabContainer\n\ttab-overflow dropdown\n"));
    ASSERT_NE(c, nullptr);
    c->setRect({0, 100, 300, 200});
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    c->setMaxTabWidth(0);
    c->setMinTabWidth(0);
    for (const char* t : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"})
        c->addPage(new QVWidget, jx::ImmutableString(t));
    LayoutParams lp;
    // Eight tabs of 90 need 720 units in a container 300 wide, so the strip must overflow and show
    // the chevron.
    lp.minWidth = lp.prefWidth = lp.maxWidth = 90;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    for (int32_t i = 0; QVButton* t = c->getTabButton(i); ++i) t->setLayoutParams(lp);
    // Starting on the last page makes the later choice of the third a real change of page and of
    // scroll position.
    c->setCurrentIndex(7, true);
    settle();
    settle();
    ASSERT_EQ(c->overflowButton.getVisibility(), QVWidget::kVisible);
    auto* chevron = jx::typedObjectCast<QVTabOverflowButton>(&c->overflowButton);
    ASSERT_NE(chevron, nullptr);
    clickAt(centre(chevron));
    QVMenuWindow* m = chevron->findOpenMenu();
    ASSERT_NE(m, nullptr);
    settle();
    clickAt(rowCentre(m, 2));
    EXPECT_EQ(c->getCurrentPage(), c->getPage(2));
    // Comparing the target rather than the current offset keeps the check independent of any
    // scrolling still under way.
    EXPECT_EQ(c->getStripScrollTarget(), c->getScrollOffsetToShow(c->getTabButton(2)));
    runUntil(0.01);
    EXPECT_EQ(menuCount(), 0);
}

// testing::Bool() yields false and true, and the lambda turns them into the test name suffixes
// NoStyle and Styled.
INSTANTIATE_TEST_SUITE_P(StyledAndNot, MenusEndToEnd, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                             return i.param ? "Styled" : "NoStyle";
                         });

} // namespace
} // namespace qv::test
