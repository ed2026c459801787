// The menu window: its list, keys, the choice and its Click, submenus and
// their delays, width fitting and the trace lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "menu_fixture.h"

namespace qv::test {
namespace {

class MenuWindowTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        anchor = place(panel, {100, 100, 80, 24});
        anchor->flags |= QVWidget::kFocusable;
        fillFileItems(items);
    }
    QVMenuWindow* open(int32_t initialRow = -1, QVWidget* at = nullptr) {
        auto* m = new QVMenuWindow(at ? at : anchor, QVID("file"), 0);
        MenuShowRequest r;
        r.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
        r.source = &items;
        r.root = items.rootIndex();
        r.initialRow = initialRow;
        EXPECT_TRUE(m->showMenu(r));
        layout();
        return m;
    }
    QVWidget* anchor = nullptr;
    MenuItemSource items;
};

TEST_F(MenuWindowTest, ClassChainAndListOptions) {
    QVMenuWindow* m = open();
    const char* names[8] = {};
    QVMenuWindow::fillTypeNameChain(names);
    const char* expected[] = {"TypedObject",  "QVWidget",      "QVResourceWidget", "QVBaseActivatingWidget",
                              "QVBaseWindow", "QVPopupWindow", "QVMenuWindow"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(names[i], expected[i]);
    jx::ImmutableString css;
    EXPECT_EQ(m->getCssTypeName(css).sv(), "QVMenuWindow");
    EXPECT_EQ(m->firstChild(), &m->list);
    EXPECT_TRUE(m->list.hasClass(QVID("menu-list")));
    EXPECT_EQ(m->list.getScrollAxisX().scrollbar, ScrollbarMode::Off);
    EXPECT_EQ(m->list.getScrollAxisX().adaptContent, AdaptContent::All);
    EXPECT_EQ(m->list.getScrollAxisX().adaptToContent, AdaptToContent::All);
    EXPECT_EQ(m->list.getScrollAxisY().scrollbar, ScrollbarMode::Auto);
    EXPECT_EQ(m->list.getScrollAxisY().adaptContent, AdaptContent::None);
    EXPECT_EQ(m->list.getScrollAxisY().adaptToContent, AdaptToContent::All);
    EXPECT_TRUE(m->list.getSelectOnHover());
    EXPECT_TRUE(m->list.getKeyCycle());
    EXPECT_TRUE(m->list.getStickToTop());
    EXPECT_EQ(m->list.getSelectMode(), ItemSelectMode::Single);
    EXPECT_TRUE(m->flags & QVWidget::kIgnoreDirectInput);
    // Placed below the anchor, at least as wide, the list focused.
    EXPECT_EQ(m->getRect().y, 124);
    EXPECT_GE(m->getRect().width, 80);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &m->list);
    EXPECT_EQ(m->getRowCount(), 4);
}

TEST_F(MenuWindowTest, KeysSkipTheSeparatorOpenTheSubmenuAndChoose) {
    QVMenuWindow* m = open();
    tap(key::kDown);
    EXPECT_EQ(currentRow(m), 0);
    tap(key::kDown);
    EXPECT_EQ(currentRow(m), 2) << "the separator is skipped";
    EXPECT_EQ(menuCount(), 1) << "a key-driven move onto a submenu row schedules nothing";
    runUntil(1.0);
    EXPECT_EQ(menuCount(), 1);
    tap(key::kRight);
    QVMenuWindow* sub = m->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    layout();
    EXPECT_EQ(currentRow(sub), 0) << "a.txt";
    EXPECT_EQ(m->list.getSelectMode(), ItemSelectMode::SingleNoDeselect) << "the parent row stays marked";
    EXPECT_EQ(sub->getRect().x, m->getRect().x + m->getRect().width - 1) << "to the right, one pixel over";
    EXPECT_EQ(rowWidget(sub, 0)->getRectInRoot().y, rowWidget(m, 2)->getRectInRoot().y)
        << "its first row lined up with the anchor row";
    tap(key::kDown);
    tap(key::kEnter);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("b.txt").value);
    runUntil(1.1);
    EXPECT_EQ(menuCount(), 0) << "the chain closes on the next pump";
}

TEST_F(MenuWindowTest, LeftClosesASubmenuAndAltTheMenu) {
    QVMenuWindow* m = open(2);
    tap(key::kRight);
    ASSERT_NE(m->getOpenSubmenu(), nullptr);
    QVMenuWindow* sub = m->getOpenSubmenu();
    EXPECT_EQ(QVWidget::getFocusedWidget(), &sub->list);
    tap(key::kLeft);
    EXPECT_EQ(menuCount(), 1);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &m->list) << "focus back to the parent's list";
    WidgetSafePtrT<QVWidget> alive(m);
    tap(key::kLeftAlt);
    EXPECT_FALSE(alive);
}

TEST_F(MenuWindowTest, EnterWithCtrlIsNotHandledAndEscCloses) {
    QVMenuWindow* m = open(0);
    tap(key::kEnter, kModCtrl);
    EXPECT_TRUE(clicks.empty());
    WidgetSafePtrT<QVWidget> alive(m);
    tap(key::kEsc);
    EXPECT_FALSE(alive);
}

TEST_F(MenuWindowTest, HoverOpensTheSubmenuAfterItsDelayAndAPlainRowClosesIt) {
    QVMenuWindow* m = open();
    hover(rowCentre(m, 2));
    EXPECT_EQ(currentRow(m), 2);
    runUntil(0.29);
    EXPECT_EQ(m->getOpenSubmenu(), nullptr);
    runUntil(0.31);
    ASSERT_NE(m->getOpenSubmenu(), nullptr);
    layout();
    hover(rowCentre(m, 3));
    runUntil(0.31 + 0.16);
    EXPECT_NE(m->getOpenSubmenu(), nullptr);
    // Back onto the submenu's own row within the delay: it stays.
    hover(rowCentre(m, 2));
    runUntil(0.31 + 0.40);
    EXPECT_NE(m->getOpenSubmenu(), nullptr);
    hover(rowCentre(m, 3));
    runUntil(0.71 + 0.18);
    EXPECT_EQ(m->getOpenSubmenu(), nullptr);
    EXPECT_EQ(menuCount(), 1);
}

TEST_F(MenuWindowTest, AnItemWithAnActionRunsItAndSendsNoClick) {
    int runs = 0;
    MenuItemSource own;
    auto* act = new MenuItem(jx::ImmutableString("Act"), QVID("act"), 0);
    act->action = [&runs] { ++runs; };
    own.appendItem(act);
    own.appendItem(new MenuItem(jx::ImmutableString("Plain"), QVID("plain"), 0));
    auto* m = new QVMenuWindow(anchor, QVID("own"), 0);
    MenuShowRequest r;
    r.source = &own;
    r.root = own.rootIndex();
    m->showMenu(r);
    layout();
    clickAt(rowCentre(m, 0));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clicks.empty());
    runUntil(0.01);
    EXPECT_EQ(menuCount(), 0);
}

TEST_F(MenuWindowTest, AThirdLevelChoiceClosesAllMenusAndTheClickTravelsUp) {
    MenuItemSource deep;
    const ItemIndex a = deep.appendItem(new MenuItem(jx::ImmutableString("One"), QVID("one"), 0));
    const ItemIndex b = deep.appendItem(a, new MenuItem(jx::ImmutableString("Two"), QVID("two"), 0), false);
    deep.appendItem(b, new MenuItem(jx::ImmutableString("Three"), QVID("three"), 0), false);
    auto* m = new QVMenuWindow(anchor, QVID("deep"), 0);
    MenuShowRequest r;
    r.source = &deep;
    r.root = deep.rootIndex();
    r.initialRow = 0;
    m->showMenu(r);
    layout();
    std::vector<QVWidget*> seen;
    anchor->addEventHandler(
        [&seen](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventClick) seen.push_back(e.target);
            return false;
        },
        this);
    tap(key::kRight);
    layout();
    tap(key::kRight);
    layout();
    ASSERT_EQ(menuCount(), 3);
    QVMenuWindow* third = m->getOpenSubmenu()->getOpenSubmenu();
    ASSERT_NE(third, nullptr);
    clickAt(rowCentre(third, 0));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("three").value);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], third) << "the Click comes from the third menu";
    EXPECT_EQ(menuCount(), 3);
    runUntil(0.01);
    EXPECT_EQ(menuCount(), 0);
    anchor->removeEventHandlers(this);
}

TEST_F(MenuWindowTest, ShortcutsCloseUnlessKept) {
    QVMenuWindow* m = open();
    m->setKeepShortcuts(true);
    WidgetEvent s(kEventShortcut);
    s.refId = QVID("copy").value;
    EXPECT_FALSE(m->onEvent(s));
    m->setKeepShortcuts(false);
    WidgetSafePtrT<QVWidget> alive(m);
    EXPECT_TRUE(m->onEvent(s));
    EXPECT_FALSE(alive);
}

TEST_F(MenuWindowTest, GrowingRowsWidenTheMenuButNeverNarrowIt) {
    QVMenuWindow* m = open();
    const int32_t w0 = m->getRect().width;
    EXPECT_GT(m->getWidestWidth(), 0) << "fitted with the default maximum width of 0";
    items.appendItem(new MenuItem(jx::ImmutableString("A much longer entry than any before it"), QVID(), 0));
    layout();
    layout();
    const int32_t w1 = m->getRect().width;
    EXPECT_GT(w1, w0);
    items.removeItem(items.childAt(4, items.rootIndex()), false);
    layout();
    layout();
    EXPECT_EQ(m->getRect().width, w1) << "never narrows while open";
}

// With animations running: a menu that widens while open glides to its new
// rectangle, and so does a submenu re-placed while its rows stay put; a
// submenu whose first row moved jumps, so that it lines up with its anchor
// row at once.
TEST_F(MenuWindowTest, AKeptPlacementGlidesUnlessTheSubmenuRowMoved) {
    double now = 0;
    AnimationManager manager{&now};
    struct Current {
        explicit Current(AnimationManager* m) { setCurrentAnimationManager(m); }
        ~Current() { setCurrentAnimationManager(nullptr); }
    } current(&manager);
    const auto gliding = [](QVWidget* w) {
        return WidgetAnimations::findAnimation(w, WidgetAnimationRect::staticTypeId()) != nullptr;
    };
    QVMenuWindow* m = open(2);
    const int32_t w0 = m->getRect().width;
    items.appendItem(new MenuItem(jx::ImmutableString("A much longer entry than any before it"), QVID(), 0));
    layout();
    EXPECT_TRUE(gliding(m)) << "the widened menu is re-placed with its rectangle kept moving";
    for (int frame = 1; frame <= 3; ++frame) {
        now = frame;
        manager.update();
        layout();
    }
    EXPECT_GT(m->getRect().width, w0);
    tap(key::kRight);
    QVMenuWindow* sub = m->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    layout();
    EXPECT_FALSE(gliding(sub)) << "a submenu opens in place";
    sub->updatePlacement(true);
    EXPECT_TRUE(gliding(sub)) << "rows where they were";
    now = 4;
    manager.update();
    QVWidget* first = rowWidget(sub, 0);
    ASSERT_NE(first, nullptr);
    jx::Rect r = first->getRect();
    r.y += 7;
    first->setRect(r);
    const int32_t offset = first->convertToAncestor({0, 0}, sub).y;
    sub->updatePlacement(true);
    EXPECT_FALSE(gliding(sub)) << "the first row moved";
    EXPECT_EQ(sub->getPlacement().crossOffset, -offset);
}

// A menu taller than the room below its anchor: an arrow over the bottom
// of its rows and none over the top; resting the pointer on the arrow
// scrolls, step by step, to the last row, which then shows whole, and an
// arrow over the top takes its place; a press on that one scrolls back a
// page and leaves the menu open.
TEST_F(MenuWindowTest, ATallMenuScrollsByTheArrowUnderThePointer) {
    for (int i = 0; i < 24; ++i)
        items.appendItem(
            new MenuItem(jx::ImmutableString(("Entry " + std::to_string(i)).c_str()), QVID(), 0));
    QVMenuWindow* m = open();
    layout();
    QVMenuScrollArrow* up = m->scrollArrow(-1);
    QVMenuScrollArrow* down = m->scrollArrow(1);
    const ScrollInfo start = m->list.getScrollInfo();
    ASSERT_GT(start.yMax, start.yMin) << "taller than its room";
    EXPECT_EQ(up->getVisibility(), QVWidget::kGone);
    ASSERT_EQ(down->getVisibility(), QVWidget::kVisible);
    const jx::Rect menu = m->getRectInRoot(), d = down->getRectInRoot();
    EXPECT_EQ(d.y + d.height, menu.y + m->getContentRect().y + m->getContentRect().height);
    hover({d.x + d.width / 2, d.y + d.height / 2});
    double t = clock.now;
    int steps = 0;
    int64_t last = start.y;
    for (; steps < 1000 && down->getVisibility() == QVWidget::kVisible; ++steps) {
        runUntil(t += QVMenuWindow::kScrollStepSeconds);
        layout();
        const int64_t y = m->list.getScrollInfo().y;
        ASSERT_GE(y, last) << "only down";
        last = y;
    }
    const ScrollInfo end = m->list.getScrollInfo();
    EXPECT_EQ(end.y, end.yMax);
    EXPECT_GT(steps, 2) << "in steps, not at once";
    EXPECT_EQ(down->getVisibility(), QVWidget::kGone);
    ASSERT_EQ(up->getVisibility(), QVWidget::kVisible);
    const int32_t lastRow = m->getRowCount() - 1;
    QVWidget* row = rowWidget(m, lastRow);
    ASSERT_NE(row, nullptr);
    const jx::Rect r = row->getRectInRoot();
    EXPECT_LE(r.y + r.height, menu.y + menu.height) << "the last row whole";
    const jx::Rect u = up->getRectInRoot();
    hover({u.x + u.width / 2, u.y + u.height / 2});
    press(u.x + u.width / 2, u.y + u.height / 2);
    release(u.x + u.width / 2, u.y + u.height / 2);
    layout();
    const int64_t page = std::max<int64_t>(end.yMin, end.y - m->list.getRect().height / 2);
    EXPECT_LT(m->list.getScrollInfo().y, end.y) << "up";
    EXPECT_LE(m->list.getScrollInfo().y, page) << "by a page";
    EXPECT_EQ(topMenu(), m) << "still open";
    EXPECT_TRUE(clicks.empty());
}

// A menu that makes a row current and scrolls to it while it is still
// being placed, as the strip's preset menu opens at the loaded preset.
class OpeningMenu : public QVMenuWindow {
public:
    OpeningMenu(QVWidget* anchor, int32_t row) : QVMenuWindow(anchor, QVID("file"), 0), row_(row) {}
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override {
        QVMenuWindow::layoutChildren(context, force, underTransform);
        if (!isShowing() && !done_) {
            done_ = true;
            setCurrentRow(row_, true);
        }
    }

private:
    int32_t row_;
    bool done_ = false;
};

// The row it scrolled to while being placed shows at the menu's final
// size: at the top without scrolling when it fits there, else whole and
// clear of the arrow; a menu that fits shows no arrow. Once the player
// rests on the arrow, the list scrolls away from that row to the end.
TEST_F(MenuWindowTest, TheRowScrolledToWhilePlacedShowsAtTheFinalSize) {
    for (int i = 0; i < 24; ++i)
        items.appendItem(
            new MenuItem(jx::ImmutableString(("Entry " + std::to_string(i)).c_str()), QVID(), 0));
    struct Case {
        int32_t entries, row;
        bool atTop;
    } cases[] = {{24, 22, false}, {24, 3, true}, {4, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " of " + std::to_string(c.entries));
        while (items.childCount(items.rootIndex()) > c.entries)
            items.removeItem(items.lastChild(items.rootIndex()), false);
        auto* m = new OpeningMenu(anchor, c.row);
        MenuShowRequest r;
        r.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
        r.source = &items;
        r.root = items.rootIndex();
        ASSERT_TRUE(m->showMenu(r));
        layout();
        layout();
        const ScrollInfo s = m->list.getScrollInfo();
        EXPECT_EQ(m->getCurrentItem().row, c.row);
        if (c.atTop) {
            EXPECT_EQ(s.y, s.yMin) << "opened at its top";
        }
        QVWidget* row = rowWidget(m, c.row);
        ASSERT_NE(row, nullptr);
        const jx::Rect rr = row->getRectInRoot(), list = m->list.getRectInRoot();
        EXPECT_GE(rr.y, list.y) << "whole";
        EXPECT_LE(rr.y + rr.height, list.y + list.height);
        QVMenuScrollArrow* up = m->scrollArrow(-1);
        QVMenuScrollArrow* down = m->scrollArrow(1);
        EXPECT_EQ(up->getVisibility() == QVWidget::kVisible, s.y > s.yMin);
        EXPECT_EQ(down->getVisibility() == QVWidget::kVisible, s.y < s.yMax);
        for (QVMenuScrollArrow* a : {up, down})
            if (a->getVisibility() == QVWidget::kVisible) {
                const jx::Rect ar = a->getRectInRoot();
                EXPECT_TRUE(rr.y >= ar.y + ar.height || rr.y + rr.height <= ar.y) << "clear of the arrow";
            }
        if (c.entries <= 4) {
            EXPECT_EQ(s.yMax, s.yMin) << "a menu that fits";
            EXPECT_EQ(up->getVisibility(), QVWidget::kGone);
            EXPECT_EQ(down->getVisibility(), QVWidget::kGone);
        } else if (c.atTop) {
            ASSERT_EQ(down->getVisibility(), QVWidget::kVisible);
            const jx::Rect d = down->getRectInRoot();
            hover({d.x + d.width / 2, d.y + d.height / 2});
            double t = clock.now;
            for (int steps = 0; steps < 1000 && down->getVisibility() == QVWidget::kVisible; ++steps) {
                runUntil(t += QVMenuWindow::kScrollStepSeconds);
                layout();
            }
            EXPECT_EQ(m->list.getScrollInfo().y, m->list.getScrollInfo().yMax)
                << "the arrow scrolled to the end";
        }
        InstantAnimationScope instant;
        m->close();
        layout();
    }
}

// Opened from an anchor near the bottom edge, a menu asked to open below
// does not fit there and opens above, whole: no arrows, nothing to scroll.
TEST_F(MenuWindowTest, NearTheBottomEdgeAMenuOpensAboveWhereItFits) {
    QVWidget* low = place(panel, {100, 560, 80, 24});
    QVMenuWindow* m = open(-1, low);
    const jx::Rect r = m->getRectInRoot();
    EXPECT_LE(r.y + r.height, 560) << "above the anchor";
    EXPECT_GE(r.y, 0);
    const ScrollInfo s = m->list.getScrollInfo();
    EXPECT_EQ(s.yMax, s.yMin) << "all its rows shown";
    EXPECT_EQ(m->scrollArrow(-1)->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(m->scrollArrow(1)->getVisibility(), QVWidget::kGone);
}

TEST_F(MenuWindowTest, PadKeysActivateAndClose) {
    QVMenuWindow* m = open(0);
    tap(key::kGamepadCommit);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("Open").value);
    runUntil(0.01);
    m = open(0);
    WidgetSafePtrT<QVWidget> alive(m);
    tap(key::kGamepadCommit + 1);
    EXPECT_FALSE(alive);
}

TEST_F(MenuWindowTest, TraceLinesWithTheVariableSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QV2_MENU_TRACE", "1", 1);
            QVMenuWindow* m = open(0);
            tap(key::kEnter);
            (void)m;
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "menu 0x[0-9a-f]+ fit width 0 -> [0-9]+ \\(rect .*menu 0x[0-9a-f]+ ITEM CLICKED");
}

} // namespace
} // namespace qv::test
