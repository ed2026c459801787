/*
 * Checks the drop preview apart from pointer handling: the rectangle a drop would fill, the cross
 * of slot buttons and the drop itself. The tests set the target and the hovered button by hand,
 * where a drag would set them from the pointer. The order matters: a target must be set before the
 * cross is shown, and a hovered button before the indicator or the drop.
 */
#include "docking/dock_preview.h"
#include "docking/tests/dock_fixture.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

using DockPreviewTest = DockTest;

// The odd size exposes the rounding. A quarter of 401 is 100, and the outer right strip starts
// three quarters in, at 100 + 300 = 400. Halves give 200 and 201, the far side taking the spare
// pixel. The middle ignores `outer`.
TEST(DockRegionRect, QuartersOutsideHalvesBesideAllInTheMiddle) {
    const jx::Rect t{100, 50, 401, 301};
    struct Case {
        int32_t side;
        bool outer;
        jx::Rect expected;
    };
    const Case cases[] = {
        {kDockLeft, true, {100, 50, 100, 301}},    {kDockRight, true, {400, 50, 100, 301}},
        {kDockTop, true, {100, 50, 401, 75}},      {kDockBottom, true, {100, 275, 401, 75}},
        {kDockLeft, false, {100, 50, 200, 301}},   {kDockRight, false, {300, 50, 201, 301}},
        {kDockTop, false, {100, 50, 401, 150}},    {kDockBottom, false, {100, 200, 401, 151}},
        {kDockMiddle, false, {100, 50, 401, 301}}, {kDockMiddle, true, {100, 50, 401, 301}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dockRegionRect(t, c.side, c.outer), c.expected) << c.side << c.outer;
}

TEST_F(DockPreviewTest, TheCrossHoldsFiveButtonsInThreeRows) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    QVDockWindow* b = floating("B");
    QVDockSlotButtonContainer cross(b, a);
    const char* ids[] = {"dock_button_left", "dock_button_top", "dock_button_right", "dock_button_bottom",
                         "dock_button_middle"};
    // These are bits, listed in button order: top is 4 and comes before right, which is 2. An
    // index therefore cannot be turned into a side by shifting.
    const uint32_t sides[] = {1, 4, 2, 8, 16};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cross.buttons[i].id, QVID(ids[i]));
        EXPECT_EQ(cross.buttons[i].side, sides[i]);
        EXPECT_EQ(cross.buttons[i].target.get(), a);
        EXPECT_EQ(cross.buttons[i].outer, 0);
    }
    QVWidget* rows = cross.getContentRoot();
    // The top and bottom rows keep their button as the second child, after a cell without one,
    // which puts it in line with the middle button.
    ASSERT_EQ(rows->childCount(), 3);
    EXPECT_EQ(rows->getChildAt(0)->getChildAt(1), &cross.buttons[1]);
    EXPECT_EQ(rows->getChildAt(1)->getChildAt(0), &cross.buttons[0]);
    EXPECT_EQ(rows->getChildAt(1)->getChildAt(1), &cross.buttons[4]);
    EXPECT_EQ(rows->getChildAt(1)->getChildAt(2), &cross.buttons[2]);
    EXPECT_EQ(rows->getChildAt(2)->getChildAt(1), &cross.buttons[3]);
    EXPECT_EQ(cross.getRowSpacing(), 5);
    // 16 is the middle's bit alone, so the other four are hidden.
    cross.applyMask(16);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cross.buttons[i].getVisibility(), QVWidget::kInvisible) << ids[i];
    EXPECT_EQ(cross.buttons[4].getVisibility(), QVWidget::kVisible);
    // 5 times 1.5 is 7.5, which is rounded up to 8.
    cross.setScale(1.5f, true);
    EXPECT_EQ(cross.getRowSpacing(), 8) << "spacing follows the scale";
}

TEST_F(DockPreviewTest, CrossIndicatorAndDropOnTheHoveredButton) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    root()->layoutWindowTree();
    QVDockWindow* b = floating("B");
    b->dropTarget.set(a);
    // 31 is 1 + 2 + 4 + 8 + 16, all five buttons.
    b->showSlotButtons(31);
    auto* cross = jx::typedObjectCast<QVDockSlotButtonContainer>(b->slotButtons.get());
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->parent, root());
    const jx::Rect t = a->getRectInRoot();
    const jx::Rect c = cross->getRect();
    EXPECT_EQ(c.x, t.x + t.width / 2 - c.width / 2) << "centred on the target";
    EXPECT_EQ(c.y, t.y + t.height / 2 - c.height / 2);
    // The indicator takes its side from the hovered button; index 2 is the right one, so it covers
    // A's right half.
    b->hoveredSlotButton.set(&cross->buttons[2]);
    b->showRegionIndicator(true);
    auto* indicator = jx::typedObjectCast<QVDockRegionIndicator>(b->regionIndicator.get());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getRect(), dockRegionRect(t, kDockRight, false));
    frames(0.1, 1);
    EXPECT_LT(indicator->opacity, 1.0f) << "fading in";
    frames(0.3, 3);
    EXPECT_FLOAT_EQ(indicator->opacity, 1.0f);
    // The indicator outlives the drop by its fade, so its end is watched through a safe pointer.
    WidgetSafePtrT<QVWidget> keptIndicator(indicator);
    ASSERT_TRUE(b->dropOnHoveredButton());
    EXPECT_EQ(b->slotButtons.get(), nullptr);
    EXPECT_EQ(contents(&container->contentLayout), "A,B");
    EXPECT_EQ(container->contentLayout.getChildIndex(b), 1) << "docked right of A";
    frames(0.4, 4);
    EXPECT_FALSE(keptIndicator) << "faded out and deleted";
}

TEST_F(DockPreviewTest, ReleasingOverASideButtonDocksAtTheSide) {
    QVDockWindow* a = floating("A");
    // The side buttons exist only after this call; without it there would be no button to hover.
    container->showSideButtons();
    a->hoveredSlotButton.set(container->getSideButton(0));
    // No cross and no drop target are needed: the side button itself says where the window goes.
    ASSERT_TRUE(a->dropOnHoveredButton());
    EXPECT_EQ(mainTree(), "x[sx[A],C]");
    frames(1.0, 4);
}

} // namespace
} // namespace qv::test
