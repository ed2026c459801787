// Which widgets place their children themselves: the layouts, the stack,
// the tab container and the list header for every child; a list row for
// its cells, but not for a child it leaves to its gravity.
#include <gtest/gtest.h>

#include <memory>

#include "list_box_fixture.h"
#include "ui/core/box_layout.h"
#include "ui/lists/list_box_base.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/tab_container.h"

namespace qv::test {
namespace {

TEST_F(ListBoxTest, LayoutsStacksTabsAndHeadersAreLayoutContainers) {
    QVWidget child;
    struct Case {
        const char* name;
        std::unique_ptr<QVWidget> widget;
        bool expected;
    };
    Case cases[] = {
        {"QVWidget", std::make_unique<QVWidget>(), false},
        {"QVBoxLayout", std::make_unique<QVBoxLayout>(), true},
        {"QVFlexBox", std::make_unique<QVFlexBox>(), true},
        {"QVGrid", std::make_unique<QVGrid>(), true},
        {"QVStack", std::make_unique<QVStack>(), true},
        {"QVTabContainer", std::make_unique<QVTabContainer>(), true},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.widget->isLayoutContainer(&child), c.expected) << c.name;
        EXPECT_EQ(c.widget->isLayoutContainer(nullptr), c.expected) << c.name;
    }
    QVListBox* lb = makeListBox();
    EXPECT_TRUE(QVListHeader(lb).isLayoutContainer(&child));
}

TEST_F(ListBoxTest, ARowIsTheLayoutContainerOfItsCellsButNotOfAChildWithANegativeValue) {
    QVListBox* lb = makeListBox();
    QVListRow* row = addRow(lb, {50, 50});
    QVWidget* cell = row->firstChild();
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(row->isLayoutContainer(cell));
    row->setChildColumnExclude(cell, true);
    EXPECT_FALSE(row->isLayoutContainer(cell)) << "placed by its gravity";
    row->setChildColumnExclude(cell, false);
    EXPECT_TRUE(row->isLayoutContainer(cell));
    cell->parentData.setInt(-1);
    EXPECT_FALSE(row->isLayoutContainer(cell));
    cell->parentData.setInt(3);
    EXPECT_TRUE(row->isLayoutContainer(cell));
    // Not its own child: the row answers for widgets it may be given.
    QVWidget stranger;
    stranger.parentData.setInt(-1);
    EXPECT_TRUE(row->isLayoutContainer(&stranger));
}

} // namespace
} // namespace qv::test
