// The tab container's chevron as a menu button, the text areas' context
// menu maker and the generic menu opener.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "ui/menus/tab_overflow_menu.h"
#include "ui/text/text_area_menu.h"
#include "ui/widgets/tab_container.h"

namespace qv::test {
namespace {

class TabOverflowTest : public MenuTest {};

TEST_F(TabOverflowTest, TheChevronListsEveryPageAndChoosingOneShowsIt) {
    // The container is 400 wide, a width the tabs must exceed for the chevron to appear.
    auto* c = place<QVTabContainer>(panel, {0, 0, 400, 300});
    auto* chevron = jx::typedObjectCast<QVTabOverflowButton>(&c->overflowButton);
    ASSERT_NE(chevron, nullptr) << "the installed maker makes a menu button";
    EXPECT_EQ(chevron->id, QVID("tab_overflow_menu"));
    EXPECT_TRUE(chevron->hasClass(QVID("tab-overflow")));
    c->setTabOverflow(QVTabContainer::kOverflowDropdown);
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    c->setMaxTabWidth(0);
    c->setMinTabWidth(0);
    const char* titles[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta"};
    for (const char* t : titles) c->addPage(new QVWidget, jx::ImmutableString(t));
    // Page 5 is Zeta. It is hidden to prove that the menu still has a row for it, which keeps row
    // numbers equal to page indices.
    c->getPage(5)->setVisibility(QVWidget::kGone);
    LayoutParams lp;
    // Even if the hidden page had no tab, seven tabs of 100 would need 700 of the 400 units
    // available.
    lp.minWidth = lp.prefWidth = lp.maxWidth = 100;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    // The loop ends when getTabButton() returns null past the last tab.
    for (int32_t i = 0; QVButton* t = c->getTabButton(i); ++i) t->setLayoutParams(lp);
    c->setCurrentIndex(0, true);
    layout();
    layout();
    ASSERT_EQ(c->overflowButton.getVisibility(), QVWidget::kVisible);
    const jx::Rect r = c->overflowButton.getRectInRoot();
    clickAt({r.x + r.width / 2, r.y + r.height / 2});
    QVMenuWindow* m = chevron->findOpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRowCount(), 8) << "hidden pages included";
    layout();
    // The third item.
    clickAt(rowCentre(m, 2));
    EXPECT_EQ(c->getCurrentPage(), c->getPage(2));
    EXPECT_EQ(c->getStripScrollTarget(), c->getScrollOffsetToShow(c->getTabButton(2)));
    runUntil(0.01);
    EXPECT_EQ(chevron->findOpenMenu(), nullptr);
}

TEST_F(TabOverflowTest, TextAreasOpenTheirContextMenuThroughTheMaker) {
    ASSERT_NE(textAreaMenuMakers().make, nullptr);
    QVWidget* owner = place(panel, {100, 100, 200, 100});
    // The maker returns an interface, so the test later fetches the real window through topMenu()
    // to inspect its rows.
    TextAreaMenuWindowI* menu = textAreaMenuMakers().make(owner, QVID("popupmenu"));
    ASSERT_NE(menu, nullptr);
    std::vector<TextAreaMenuItem> entries;
    entries.push_back({jx::ImmutableString("Copy"), QVID("copy"), 0, false});
    // An entry without label or id, its last field true, still takes a row, which is why three
    // rows are expected.
    entries.push_back({jx::ImmutableString(), QVID(), 0, true});
    entries.push_back(
        {jx::ImmutableString("Select All"), QVID("selectall"), TextAreaMenuItem::kDisabled, false});
    menu->open({10, 10}, entries);
    QVMenuWindow* m = topMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRowCount(), 3);
    // The point is relative to the owner, whose left edge is at 100, so 10 becomes 110.
    EXPECT_EQ(m->getRect().x, 110) << "at the point of the owner";
    layout();
    std::vector<uint32_t> menuIds;
    owner->addEventHandler(
        [&menuIds](QVWidget*, const WidgetEvent& e) {
            // This records the id of the sending menu, while the fixture's clicks hold the id of
            // the chosen item. The two checks below need both.
            if (e.type == kEventClick) menuIds.push_back(e.target->id.value);
            return false;
        },
        this);
    clickAt(rowCentre(m, 0));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("copy").value);
    ASSERT_EQ(menuIds.size(), 1u);
    EXPECT_EQ(menuIds[0], QVID("popupmenu").value) << "the Click comes from the menu of that id";
    // The handler refers to the local menuIds, so it must be gone before the test body ends.
    owner->removeEventHandlers(this);
    runUntil(0.01);
    EXPECT_EQ(topMenu(), nullptr);
}

TEST_F(TabOverflowTest, TheOpenerShowsAtAPointOrBelowTheTarget) {
    QVWidget* target = place(panel, {300, 200, 60, 20});
    MenuItemSource items;
    items.appendItem(new MenuItem(jx::ImmutableString("Set to Default"), QVID("default"), 0));
    // With the flag false the point is ignored and the menu goes under the target: top 200 plus
    // height 20 gives 220.
    ASSERT_TRUE(openMenuFor(target, QVID("param"), &items, false, {}));
    QVMenuWindow* m = topMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRect().y, 220);
    EXPECT_EQ(m->id, QVID("param"));
    {
        // The scope covers the close alone, so that no closing animation of the first menu is left
        // when topMenu() is asked for the second.
        InstantAnimationScope instant;
        m->close();
    }
    // With the flag true the given point is used as it stands and the target's position plays no
    // part.
    ASSERT_TRUE(openMenuFor(target, QVID("param"), &items, true, {500, 300}));
    m = topMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRect().x, 500);
    EXPECT_EQ(m->getRect().y, 300);
    // A null target is refused with false.
    EXPECT_FALSE(openMenuFor(nullptr, QVID("param"), &items, false, {}));
}

} // namespace
} // namespace qv::test
