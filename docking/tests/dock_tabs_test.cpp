#include "docking/tests/dock_fixture.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

class DockTabsTest : public DockTest {
protected:
    // A and B grouped in tabs in the content layout, which they fill.
    QVDockTabContainer* group() {
        a = floating("A");
        b = floating("B");
        a->dockIntoContainer(container);
        EXPECT_TRUE(b->dockBeside(a, kDockMiddle));
        auto* tabs = dockTabContainerOf(a);
        EXPECT_NE(tabs, nullptr);
        layoutTabs(tabs);
        return tabs;
    }
    void layoutTabs(QVDockTabContainer* tabs) {
        LayoutParams lp;
        lp.minWidth = lp.prefWidth = lp.maxWidth = 80;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
        for (int32_t i = 0; QVButton* t = tabs->getTabButton(i); ++i) t->setLayoutParams(lp);
        root()->layoutWindowTree();
    }
    WidgetPoint centreOf(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    QVDockWindow* a = nullptr;
    QVDockWindow* b = nullptr;
};

TEST_F(DockTabsTest, AddTabTitlesDocksAndSelects) {
    QVDockTabContainer* tabs = group();
    EXPECT_EQ(contents(&container->contentLayout), "tabs(A,B)");
    EXPECT_EQ(tabs->parent, &container->contentLayout);
    EXPECT_EQ(tree(tabs), "tabs(A,B)");
    EXPECT_EQ(tabs->getCurrentPage(), b);
    EXPECT_TRUE(b->isDocked());
    EXPECT_TRUE(b->hasSetting(QVBaseWindow::kDocked));
    QVButton* tab = tabs->getTabButtonOfPage(b);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(jx::typedObjectCast<QVDockTabButton>(tab));
    EXPECT_EQ(tab->getText().sv(), "B");
    b->setText(jx::ImmutableString("Renamed"));
    EXPECT_EQ(tab->getText().sv(), "Renamed");
    EXPECT_EQ(tabs->getAlign(), QVTabContainer::kAlignBottom);
}

TEST_F(DockTabsTest, DraggingATabPastTheThresholdTearsItsWindowOff) {
    QVDockTabContainer* tabs = group();
    auto* tab = static_cast<QVDockTabButton*>(tabs->getTabButtonOfPage(b));
    const WidgetPoint p = centreOf(tab);
    press(p.x, p.y);
    move(p.x + 6, p.y + 6);
    EXPECT_EQ(b->parent, &tabs->contentRoot) << "below 10 px nothing moves";
    EXPECT_EQ(tab->parent, &tabs->tabBar);
    move(p.x + 40, p.y + 60);
    EXPECT_EQ(b->parent, root()) << "the window left the group";
    EXPECT_EQ(tab->parent, root());
    EXPECT_FALSE(b->isDocked());
    EXPECT_EQ(tab->draggedWindow.get(), b);
    const jx::Rect before = b->getRect();
    move(p.x + 60, p.y + 80);
    EXPECT_EQ(b->getRect().x, before.x + 20) << "the window follows the tab";
    EXPECT_EQ(b->getRect().y, before.y + 20);
    WidgetSafePtrT<QVDockTabButton> held(tab);
    release(780, p.y + 80);
    frames(1.0, 4);
    EXPECT_FALSE(held) << "the floating tab goes at the drop";
    EXPECT_EQ(b->parent, root());
    EXPECT_FALSE(b->isDocked()) << "a dropped tab never docks";
    EXPECT_LE(b->getRect().x, root()->getContentRect().width - 20);
    EXPECT_EQ(a->parent, &container->contentLayout) << "the group of one gave its place to A";
}

// By touch a tab leaves only past 40 px; a hidden stand-in takes its place
// in the bar and closes the gap.
TEST_F(DockTabsTest, ATouchTearOffWaitsLongerAndAStandInKeepsThePlace) {
    QVDockTabContainer* tabs = group();
    QVDockWindow* c = floating("C");
    ASSERT_TRUE(c->dockBeside(b, kDockMiddle));
    ASSERT_EQ(tree(tabs), "tabs(A,B,C)");
    layoutTabs(tabs);
    auto* tab = static_cast<QVDockTabButton*>(tabs->getTabButtonOfPage(b));
    const int32_t place = tabs->tabBar.getChildIndex(tab);
    const WidgetPoint p = centreOf(tab);
    press(p.x, p.y);
    for (const int32_t travel : {30, 45}) {
        ctx().pressTravelSquared = travel * travel;
        WidgetEvent e(kEventMouseMove);
        e.touch = 1;
        e.x = tab->getRect().width / 2 + travel;
        e.y = tab->getRect().height / 2;
        QVWidget::invokeEvent(tab, e);
        EXPECT_EQ(b->parent == root(), travel > 40) << travel;
    }
    QVWidget* standIn = tabs->tabBar.getChildAt(place);
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, tab);
    EXPECT_TRUE(jx::typedObjectCast<QVDockTabButton>(standIn));
    EXPECT_EQ(standIn->getVisibility(), QVWidget::kInvisible);
    EXPECT_TRUE(standIn->flags & QVWidget::kIgnoreInput);
    release(p.x + 45, p.y);
    frames(1.0, 4);
    EXPECT_EQ(tree(tabs), "tabs(A,C)");
}

TEST_F(DockTabsTest, ClosingTheSecondLastTabLeavesTheLastPageInItsPlace) {
    QVDockTabContainer* tabs = group();
    WidgetSafePtrT<QVDockTabContainer> held(tabs);
    auto* tab = static_cast<QVDockTabButton*>(tabs->getTabButtonOfPage(b));
    WidgetEvent click(kEventClick);
    click.target = &tab->closeButton;
    EXPECT_TRUE(tab->onEvent(click));
    frames(1.0, 4);
    EXPECT_FALSE(held);
    EXPECT_EQ(a->parent, &container->contentLayout);
    EXPECT_TRUE(a->isDocked());
}

TEST_F(DockTabsTest, CloseClickOnATabOfAPlainPageChangesNothing) {
    auto* tabs = place<QVDockTabContainer>(panel, {0, 0, 300, 200});
    auto* page = new QVWidget;
    tabs->addPage(page, jx::ImmutableString("P"));
    tabs->addPage(new QVWidget, jx::ImmutableString("Q"));
    auto* tab = static_cast<QVDockTabButton*>(tabs->getTabButtonOfPage(page));
    ASSERT_NE(tab, nullptr);
    WidgetEvent click(kEventClick);
    click.target = &tab->closeButton;
    EXPECT_TRUE(tab->onEvent(click));
    EXPECT_EQ(tabs->getTabCount(), 2);
    EXPECT_EQ(page->parent, &tabs->contentRoot);
}

TEST_F(DockTabsTest, HitTestTellsTheCloseButtonFromTheTab) {
    QVDockTabContainer* tabs = group();
    auto* tab = static_cast<QVDockTabButton*>(tabs->getTabButtonOfPage(a));
    tab->closeButton.setRect({60, 4, 16, 16});
    EXPECT_EQ(tab->hitTest({65, 10}, false), QVDockTabButton::kHitClose);
    EXPECT_EQ(tab->hitTest({10, 10}, false), QVDockTabButton::kHitTab);
    EXPECT_EQ(tab->hitTest({-5, 10}, false), 0);
}

TEST_F(DockTabsTest, SizesOfTheGroup) {
    auto* tabs = place<QVDockTabContainer>(panel, {0, 0, 300, 200});
    PreferredSize size;
    tabs->calculatePreferredSize(size, AvailableSize{});
    EXPECT_EQ(size.prefWidth, 350);
    EXPECT_EQ(size.prefHeight, 350);
    EXPECT_EQ(size.minWidth, 30);
    EXPECT_EQ(size.minHeight, 30);
}

// With movable tabs the group's strip drags its tabs: along the strip they
// reorder the windows, torn off it the window floats where it was dropped
// and the group of one left gives its place to the other window.
TEST_F(DockTabsTest, MovableTabsReorderAlongTheStripAndFloatWhenTornOff) {
    QVDockTabContainer* tabs = group();
    tabs->setMovableTabs(true);
    tabs->setDetachableTabs(true);
    auto* tab = tabs->getTabButtonOfPage(a);
    WidgetPoint p = centreOf(tab);
    press(p.x, p.y);
    for (int32_t dx = 4; dx <= 100; dx += 4) move(p.x + dx, p.y);
    EXPECT_EQ(a->parent, &tabs->contentRoot) << "along the strip the window stays in the group";
    release(p.x + 100, p.y);
    frames(1.0, 4);
    EXPECT_EQ(tree(tabs), "tabs(B,A)");
    EXPECT_TRUE(a->isDocked());

    layoutTabs(tabs);
    tab = tabs->getTabButtonOfPage(b);
    p = centreOf(tab);
    press(p.x, p.y);
    for (int32_t dy = 4; dy <= 120; dy += 4) move(p.x + dy / 4, p.y - dy);
    EXPECT_EQ(b->parent, &tabs->contentRoot) << "the window leaves at the drop";
    release(p.x + 30, p.y - 120);
    EXPECT_EQ(b->parent, root());
    EXPECT_FALSE(b->isDocked());
    EXPECT_EQ(b->getRect().x, p.x + 30) << "the window floats at the drop";
    EXPECT_EQ(b->getRect().y, p.y - 120);
    runUntil(1.0);
    frames(1.0, 4);
    EXPECT_EQ(a->parent, &container->contentLayout) << "the group of one gave its place to A";
}

// A release lost outside the window ends the strip's drag in the group's
// next layout pass: the window still floats there, and the group of one
// gives its place to the other window afterwards.
TEST_F(DockTabsTest, ALostReleaseStillFloatsTheTornOffWindow) {
    QVDockTabContainer* tabs = group();
    tabs->setMovableTabs(true);
    tabs->setDetachableTabs(true);
    const WidgetPoint p = centreOf(tabs->getTabButtonOfPage(b));
    press(p.x, p.y);
    for (int32_t dy = 4; dy <= 120; dy += 4) move(p.x, p.y - dy);
    WidgetSafePtrT<QVDockTabContainer> held(tabs);
    ctx().pointerState.pressed[1] = false;
    tabs->invalidateLayout(1, true);
    root()->layoutWindowTree();
    EXPECT_EQ(b->parent, root());
    EXPECT_FALSE(b->isDocked());
    EXPECT_TRUE(held) << "the group goes only after the pass";
    runUntil(1.0);
    frames(1.0, 4);
    EXPECT_EQ(a->parent, &container->contentLayout);
}

} // namespace
} // namespace qv::test
