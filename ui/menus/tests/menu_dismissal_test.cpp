// Menu dismissal beyond presses: touches, Menu events, focus in submenus,
// the menu button's focus return, and menus in platform windows.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace qv::test {
namespace {

class MenuDismissalTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        button = place<QVMenuButton>(panel, {100, 100, 80, 24});
        fillFileItems(button->items);
        other = place(panel, {500, 300, 60, 30});
        other->flags |= QVWidget::kFocusable;
    }
    QVMenuWindow* openByKey() {
        QVWidget::setFocusedWidget(button, 0);
        tap(key::kDown);
        layout();
        return button->findOpenMenu();
    }
    QVMenuButton* button = nullptr;
    QVWidget* other = nullptr;
};

TEST_F(MenuDismissalTest, TouchesOutsideAreSwallowedAndMenuEventsElsewhereClose) {
    QVMenuWindow* m = openByKey();
    ASSERT_NE(m, nullptr);
    for (uint32_t type : {kEventTouchDown, kEventTouchMove, kEventTouchUp}) {
        WidgetEvent touch(type);
        EXPECT_TRUE(QVWidget::invokeEvent(other, touch)) << type;
    }
    EXPECT_NE(button->findOpenMenu(), nullptr);
    WidgetEvent menu(kEventMenu);
    QVWidget::invokeEvent(other, menu);
    EXPECT_EQ(button->findOpenMenu(), nullptr);
}

TEST_F(MenuDismissalTest, FocusOutsideClosesTheRootMenuButNotASubmenu) {
    QVMenuWindow* m = openByKey();
    ASSERT_NE(m, nullptr);
    tap(key::kDown); // Open is current: Recent
    tap(key::kRight);
    QVMenuWindow* sub = m->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    WidgetSafePtrT<QVWidget> subAlive(sub), rootAlive(m);
    // A submenu alone ignores focus going elsewhere; its root menu closes,
    // which takes the submenu with it.
    sub->onFocusChanged(other, true, 0);
    EXPECT_TRUE(subAlive);
    QVWidget::setFocusedWidget(other, 0);
    EXPECT_FALSE(rootAlive);
    EXPECT_FALSE(subAlive);
}

TEST_F(MenuDismissalTest, TheButtonsFocusReturnGivesFocusBackToWhereItWas) {
    QVWidget::setFocusedWidget(other, 0);
    QVMenuWindow* m = openByKey();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &m->list);
    tap(key::kEsc);
    EXPECT_EQ(button->findOpenMenu(), nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), other);
}

// A menu whose owner closes it when its current row goes, at once (no
// closing animation): the pointer takes the row away, the owner closes the
// menu from that change, and nothing of the closed menu or its list is
// touched after. The row goes as the pointer leaves it (the list's hover),
// or, made current by the program (the loaded entry of a preset menu),
// as the pointer resting on the menu's button moves by a pixel (the
// menu's pointer filter).
TEST_F(MenuDismissalTest, AMenuClosedByTheLossOfItsCurrentRowGoesCleanly) {
    const jx::Rect at = button->getRectInRoot();
    const int32_t x = at.x + at.width / 2, y = at.y + at.height / 2;
    for (const bool hovered : {true, false}) {
        SCOPED_TRACE(hovered ? "left the hovered row" : "moved on the button");
        move(x, y);
        QVMenuWindow* m = openByKey();
        ASSERT_NE(m, nullptr);
        if (hovered)
            hover(rowCentre(m, 3));
        else
            m->setCurrentRow(3, false);
        ASSERT_EQ(currentRow(m), 3) << "Quit";
        int closes = 0;
        m->addEventHandler(
            [m, &closes](QVWidget*, const WidgetEvent& e) {
                if (e.type != kEventChanged || e.target != m || m->getCurrentItem().isValid()) return false;
                ++closes;
                InstantAnimationScope instant;
                m->close();
                return true;
            },
            this);
        WidgetSafePtrT<QVWidget> alive(m);
        move(x + 1, y);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(alive) << "closed by the change";
        EXPECT_EQ(button->findOpenMenu(), nullptr);
    }
    // The program goes on: the button opens its menu again.
    QVMenuWindow* again = openByKey();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isShowing());
}

// With platform windows and a monitor larger than the main viewport.
class PlatformMenuTest : public MenuDismissalTest {
protected:
    void SetUp() override {
        MenuDismissalTest::SetUp();
        if (IsSkipped()) return;
        usePlatformWindows();
    }
    void TearDown() override {
        // Menus in viewports of their own close from there.
        vm.forEach([](Viewport& v) {
            if (!v.root) return;
            if (auto* w = jx::typedObjectCast<QVMenuWindow>(v.root->getActiveWindow())) {
                InstantAnimationScope instant;
                w->close();
            }
        });
        // The popup viewports go before the fonts their labels hold.
        std::vector<Viewport*> popups;
        vm.forEach([&](Viewport& v) {
            if (&v != main) popups.push_back(&v);
        });
        for (Viewport* v : popups) vm.destroyViewport(v);
        MenuDismissalTest::TearDown();
    }
};

TEST_F(PlatformMenuTest, AMenuThatDoesNotFitGetsAViewportAndItsSubmenuFollows) {
    button->setRect({100, 560, 80, 24});
    QVMenuWindow* m = openByKey();
    ASSERT_NE(m, nullptr) << "found through the viewports";
    Viewport* v = vm.getViewportOfWidget(m);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v, main) << "below the button on the monitor: outside the root";
    EXPECT_EQ(v->flags & 0x3Fu, 0x3Bu);
    EXPECT_EQ(vm.getOwnerViewport(v), main);
    m->layoutWindowTree();
    tap(key::kDown); // Open is current: Recent
    tap(key::kRight);
    QVMenuWindow* sub = m->getOpenSubmenu();
    ASSERT_NE(sub, nullptr);
    Viewport* sv = vm.getViewportOfWidget(sub);
    ASSERT_NE(sv, nullptr);
    EXPECT_NE(sv, v);
    EXPECT_EQ(vm.getOwnerViewport(sv), v) << "the submenu's window follows its parent's";
    EXPECT_GE(sv->x, v->x + v->width - 1) << "to the right of the parent menu";
    // The platform focus moving to another program closes the chain.
    vm.setFocusedViewport(v, true);
    vm.setFocusedViewport(v, false);
    EXPECT_EQ(button->findOpenMenu(), nullptr);
}

} // namespace
} // namespace qv::test
