// The pending native menu: a choice within its rows runs the row's action
// or sends a Click with the row and its id to the target; any other choice
// only empties the table.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "ui/core/item_records.h"
#include "ui/core/item_source_array_list.h"
#include "ui/menus/native_menu.h"

namespace qv::test {
namespace {

class NativeMenuTest : public MenuTest {
protected:
    void open() {
        NativeMenuTable& menu = pendingNativeMenu();
        menu.source = &rows;
        menu.rows = {act, plain};
        menu.menuId = QVID("native");
        menu.target.set(panel);
    }
    void TearDown() override {
        finishNativeMenu(-1);
        MenuTest::TearDown();
    }
    MenuItemSource rows;
    int runs = 0;
    ItemIndex act = rows.appendItem(new MenuItem(jx::ImmutableString("Act"), QVID("act"), 0));
    ItemIndex plain = rows.appendItem(new MenuItem(jx::ImmutableString("Plain"), QVID("plain"), 0));
};

TEST_F(NativeMenuTest, AChoiceRunsItsActionOrClicksTheTargetAndEveryChoiceEmptiesTheTable) {
    rows.itemOf(act)->action = [this] { ++runs; };
    struct Case {
        int32_t choice;
        int runs;
        std::vector<uint32_t> clicks;
    } cases[] = {
        {0, 1, {}},                    // the action, no Click
        {1, 0, {QVID("plain").value}}, // a Click with the row's id
        {2, 0, {}},                    // beyond the rows: dismissed
        {-1, 0, {}},                   // none chosen
    };
    for (const Case& c : cases) {
        runs = 0;
        clicks.clear();
        open();
        finishNativeMenu(c.choice);
        EXPECT_EQ(runs, c.runs) << c.choice;
        EXPECT_EQ(clicks, c.clicks) << c.choice;
        EXPECT_TRUE(pendingNativeMenu().rows.empty()) << c.choice;
        EXPECT_EQ(pendingNativeMenu().target.get(), nullptr) << c.choice;
    }
}

TEST_F(NativeMenuTest, ATargetDeletedWhileTheMenuIsOpenHearsNothing) {
    auto* target = new QVWidget();
    panel->insertChild(target, 0, nullptr, 0);
    open();
    pendingNativeMenu().target.set(target);
    target->removeAndDelete();
    finishNativeMenu(1);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(pendingNativeMenu().rows.empty());
}

} // namespace
} // namespace qv::test
