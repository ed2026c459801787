// A styled menu's width: a border and a margin around the window must not
// feed back into its fitted width, frame after frame or while the pointer
// moves over its rows; the menu is as wide as its widest row and its
// padding, and keeps that width.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "render/draw_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"

namespace qv::test {
namespace {

class MenuWidthTest : public MenuTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
        ASSERT_TRUE(
            css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), GetParam(), 1));
        items.appendItem(new MenuItem(jx::ImmutableString("Set to Default"), QVID("default"), 0));
        items.appendItem(MenuItem::createSeparator());
        items.appendItem(new MenuItem(jx::ImmutableString("Learn MIDI CC"), QVID("learn"), 0));
        anchor = place(panel, {300, 200, 40, 120});
        settle();
    }
    void TearDown() override {
        MenuTest::TearDown();
        if (holder.context) holder.detach(*panel);
    }
    css::StyleContextHolder holder;
    MenuItemSource items;
    QVWidget* anchor = nullptr;
};

TEST_P(MenuWidthTest, KeepsItsRectangleOverFramesAndPointerMotion) {
    ASSERT_TRUE(openMenuFor(anchor, QVID("param"), &items, true, {320, 260}));
    settle();
    QVMenuWindow* m = topMenu();
    ASSERT_NE(m, nullptr);
    // The rectangle is the window's padding box: the margins and borders
    // lie around it.
    const jx::EdgeInset around = m->getStyleInsets();
    const jx::Rect opened = m->getRect();
    EXPECT_EQ(opened.x, 320 + around.left) << "opens at the point";
    EXPECT_EQ(opened.y, 260 + around.top);
    for (int frame = 0; frame < 20; ++frame) settle();
    EXPECT_EQ(m->getRect(), opened) << "frames alone do not widen it";
    // As wide as the widest row and the paddings, no wider.
    int32_t widest = 140;
    for (int32_t row = 0; row < m->getRowCount(); ++row)
        if (QVWidget* w = rowWidget(m, row)) {
            PreferredSize ps;
            w->calculateLayoutConstraints(ps, AvailableSize{});
            widest = std::max(widest, ps.prefWidth);
        }
    PreferredSize whole;
    m->flags &= ~QVWidget::kSizeCacheValid;
    m->calculateLayoutConstraints(whole, AvailableSize{});
    EXPECT_EQ(opened.width + around.left + around.right, whole.prefWidth);
    const int32_t paddings = m->padding[0] + m->padding[2] + m->list.padding[0] + m->list.padding[2];
    EXPECT_LE(opened.width, widest + paddings) << "widest row " << widest;
    // Across every row in 2-pixel steps.
    const WidgetPoint top = rowCentre(m, 0), bottom = rowCentre(m, m->getRowCount() - 1);
    for (int32_t y = top.y - 6; y <= bottom.y + 6; y += 2) {
        hover({top.x, y});
        settle();
        ASSERT_EQ(topMenu(), m) << "closed at y " << y;
        ASSERT_EQ(m->getRect(), opened) << "at y " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MenuWidthTest,
    testing::Values("QVMenuWindow { border: 1px solid #808080; padding: 1px }",
                    "QVMenuWindow { border: 3px solid #808080; margin: 0 5px; padding: 2px } "
                    ".menu-list { padding: 4px 0; min-width: 140px }"));

} // namespace
} // namespace qv::test
