// Stacks, separators and backdrops.
#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "render/draw_list.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"
#include "ui/properties/property_base.h"
#include "ui/widgets/small_widgets.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

using SmallWidgetsTest = AnimatedWidgetsTest;

TEST_F(SmallWidgetsTest, StackPrefersFiftyDesignPixelsEmptyAndCoversItsChildren) {
    QVStack stack;
    stack.scale = 1.5f;
    PreferredSize size;
    stack.calculateContentPreferredSize(size, AvailableSize{});
    EXPECT_EQ(size.prefWidth, 75);
    EXPECT_EQ(size.prefHeight, 75);
    EXPECT_EQ(size.maxWidth, 10000);
    EXPECT_EQ(size.minWidth, 0);

    auto* s = place<QVStack>(panel, {0, 0, 10, 10});
    auto* a = place(s, {1, 1, 2, 2});
    auto* b = place(s, {3, 3, 2, 2});
    s->setRect({0, 0, 120, 80});
    EXPECT_EQ(a->getRect(), (jx::Rect{0, 0, 120, 80}));
    EXPECT_EQ(b->getRect(), (jx::Rect{0, 0, 120, 80}));
    // A stack fills a plain parent as that parent grows.
    auto* holder = place(panel, {0, 0, 120, 80});
    panel->removeChild(s, 0);
    holder->insertChild(s, 0, nullptr, 0);
    holder->setRect({0, 0, 300, 200});
    EXPECT_EQ(s->getRect(), (jx::Rect{0, 0, 300, 200}));
}

TEST_F(SmallWidgetsTest, SeparatorFollowsItsParentsAxisUntilToldNot) {
    QVBoxLayout column(QVBoxLayout::kAxisY);
    auto* sep = new QVSeparator;
    column.insertChild(sep, 0, nullptr, 0);
    EXPECT_TRUE(sep->hasClass(QVID("y")));
    EXPECT_FALSE(sep->hasClass(QVID("x")));
    EXPECT_EQ(sep->getAxis(), 1);
    sep->setFollowParentAxis(false);
    EXPECT_EQ(sep->getAxis(), 0);
    sep->setAxis(0);
    EXPECT_TRUE(sep->hasClass(QVID("x")));
    EXPECT_FALSE(sep->hasClass(QVID("y")));
    column.deleteAllChildren();
    QVSeparator lone;
    EXPECT_TRUE(lone.hasClass(QVID("x"))) << "classed before it has a parent";
    EXPECT_TRUE(lone.flags & QVWidget::kIgnoreInput) << "the pointer goes to what lies under it";
}

// A separator item of a source is a separator across its row on its own
// vertical axis, whatever the row's axis; the next separator item reuses it.
TEST_F(SmallWidgetsTest, ASeparatorItemIsASeparatorOnItsOwnAxis) {
    StringItemSource items;
    items.addString(jx::ImmutableString("Open"), true);
    items.addString(jx::ImmutableString("-"), true);
    const ItemIndex sep = items.childAt(1, items.rootIndex());
    int32_t extra = 5;
    EXPECT_EQ(items.createItemWidget(sep, 1, nullptr, nullptr, extra), nullptr) << "column 0 only";
    QVBoxLayout row(QVBoxLayout::kAxisX);
    QVWidget* cell = items.createItemWidget(sep, 0, nullptr, nullptr, extra);
    EXPECT_EQ(extra, 0);
    auto* separator = jx::typedObjectCast<QVSeparator>(cell);
    ASSERT_NE(separator, nullptr);
    row.insertChild(separator, 0, nullptr, 0);
    EXPECT_EQ(separator->getAxis(), 1);
    EXPECT_TRUE(separator->hasClass(QVID("y")));
    EXPECT_EQ(separator->getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityRight);
    EXPECT_EQ(items.createItemWidget(sep, 0, separator, nullptr, extra), separator) << "reused";
    row.deleteAllChildren();
}

TEST_F(SmallWidgetsTest, BackdropCoversItsParentAndFadesInAndOut) {
    auto* window = place(panel, {0, 0, 800, 600});
    auto* backdrop = new QVBackdrop;
    window->insertChild(backdrop, 0, nullptr, 0);
    EXPECT_EQ(backdrop->getRect(), (jx::Rect{0, 0, 800, 600}));
    window->setRect({0, 0, 1000, 700});
    EXPECT_EQ(backdrop->getRect(), (jx::Rect{0, 0, 1000, 700})) << "it still covers a grown window";
    ASSERT_TRUE(backdrop->animateShow());
    frames(0.1, 1);
    EXPECT_NEAR(backdrop->opacity, 0.5f, 0.01f) << "smooth step is half way at half time";
    frames(0.1, 1);
    EXPECT_EQ(backdrop->opacity, 1.0f);
    WidgetSafePtrT<QVWidget> alive(backdrop);
    ASSERT_TRUE(backdrop->animateHide());
    frames(0.1, 1);
    EXPECT_TRUE(alive);
    frames(0.15, 3);
    EXPECT_FALSE(alive) << "deleted after its closing fade";
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(SmallWidgetsTest, SpinnerTurnsBySpeedAndStopsWhereItIs) {
    QVProgressSpinner spinner;
    spinner.setSpeed(2);
    spinner.setValue(1);
    EXPECT_EQ(spinner.getValue(), 1);
    spinner.advance(10.0);
    EXPECT_EQ(spinner.getAngle(), 0.0f) << "the first step only starts the clock";
    spinner.advance(10.5);
    // 2 x 0.75 turns a second: three quarters of a turn in half a second.
    EXPECT_NEAR(spinner.getAngle(), 0.75 * 6.283185307179586, 1e-4);
    spinner.setValue(0);
    spinner.advance(11.0);
    EXPECT_NEAR(spinner.getAngle(), 0.75 * 6.283185307179586, 1e-4) << "stopped at its last angle";

    spinner.setValue(1);
    clock.now = 1.0;
    DrawList list;
    PaintProps props;
    spinner.setRect({0, 0, 20, 20});
    spinner.paintRoot(list, props);
    clock.now = 1.5;
    spinner.paintRoot(list, props);
    EXPECT_NEAR(spinner.getAngle(), 3.14159265, 1e-4) << "painting turns it (1.5 turns, modulo one)";
}

TEST_F(SmallWidgetsTest, SpinnerReadsItsSpeedUnclamped) {
    auto* spinner = jx::typedObjectCast<QVProgressSpinner>(load("QVProgressSpinner\n\tspeed 20\n"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->getSpeed(), 20.0f);
    EXPECT_EQ(spinner->getProperties(), progressSpinnerPropertyTable());
    EXPECT_EQ(progressSpinnerPropertyTable()->category(), PropertyTable::kCategoryOnOff);
}

// The mover drags its target (its parent unless told) and keeps the grab
// point inside the target's parent; disabled, it moves nothing.
TEST_F(StandardWidgetsTest, MoverDragsItsTargetInsideTheParent) {
    auto* target = place<QVWidget>(panel, {100, 100, 200, 100});
    auto* mover = place<QVMover>(target, {0, 0, 200, 20});
    EXPECT_EQ(mover->getTarget(), target);
    EXPECT_FALSE(mover->movesPlatformWindow());
    press(110, 110);
    move(160, 130);
    EXPECT_EQ(target->getRect(), (jx::Rect{150, 120, 200, 100}));
    move(2000, -500);
    EXPECT_EQ(target->getRect().x, 800 - 10) << "the grab point stays inside";
    EXPECT_EQ(target->getRect().y, -10);
    release(2000, -500);

    target->setRect({100, 100, 200, 100});
    auto* other = place<QVWidget>(panel, {0, 300, 50, 50});
    mover->setTarget(other);
    mover->setEnabled(false);
    const jx::Rect kept = target->getRect();
    const jx::Rect at = mover->getRectInRoot();
    ctx().clock += 1.0;
    press(at.x + 5, at.y + 5);
    move(at.x + 45, at.y + 5);
    release(at.x + 45, at.y + 5);
    EXPECT_EQ(other->getRect(), (jx::Rect{0, 300, 50, 50}));
    EXPECT_EQ(target->getRect(), kept);
    mover->setEnabled(true);
    ctx().clock += 1.0; // not a double click
    press(at.x + 5, at.y + 5);
    move(at.x + 45, at.y + 25);
    release(at.x + 45, at.y + 25);
    EXPECT_EQ(other->getRect(), (jx::Rect{40, 320, 50, 50}));
}

} // namespace
} // namespace qv::test
