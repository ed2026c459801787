// The sliding switch: clicks, drags, the animated snap and its instant forms.
#include <gtest/gtest.h>

#include "base/animation_manager.h"
#include "ui/widgets/switch.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

class SwitchTest : public AnimatedWidgetsTest {
protected:
    // A 100 x 20 switch at (10, 100) whose thumb prefers 16 x 16 (travel 84).
    QVSwitch* makeSwitch(int32_t width = 100) {
        auto* s = place<QVSwitch>(panel, {10, 100, width, 20});
        s->thumb.setPadding(8, 8, 8, 8);
        s->placeParts();
        return s;
    }
};

TEST_F(SwitchTest, ClickSlidesTheThumbOverAFifthOfASecond) {
    QVSwitch* s = makeSwitch();
    EXPECT_EQ(s->thumb.getRect().x, 0);
    click(40, 110);
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_TRUE(s->widgetState & 0x1000u);
    EXPECT_EQ(panel->countFrom(kEventChanged, s), 1);
    frames(0.1, 1);
    EXPECT_GT(s->position, 0.5f) << "ease-out: more than half way at half time";
    EXPECT_LT(s->position, 1.0f);
    frames(0.1, 1);
    EXPECT_EQ(s->position, 1.0f);
    EXPECT_EQ(s->thumb.getRect().x, 84);
    EXPECT_EQ(s->fill.getRect().width, 84 + 8);
}

TEST_F(SwitchTest, DragPastTheMiddleSwitchesAndShortDragSlidesBack) {
    QVSwitch* s = makeSwitch();
    press(18, 110);
    move(68, 110);
    EXPECT_NEAR(s->position, 50.0f / 84.0f, 1e-5);
    EXPECT_TRUE(s->dragged);
    release(68, 110);
    EXPECT_EQ(s->getValue(), 1) << "released past the middle";
    EXPECT_EQ(panel->countFrom(kEventChanged, s), 1) << "the drag is not also a click";
    frames(0.2, 4);
    EXPECT_EQ(s->position, 1.0f);

    press(102, 110);
    move(82, 110);
    release(82, 110);
    EXPECT_EQ(s->getValue(), 1) << "released before the middle";
    EXPECT_LT(s->position, 1.0f);
    frames(0.2, 4);
    EXPECT_EQ(s->position, 1.0f) << "slid back to its end";
    EXPECT_EQ(panel->countFrom(kEventChanged, s), 1);
}

TEST_F(SwitchTest, ReadFromTextOnItStartsOnWithoutSliding) {
    auto* s = jx::typedObjectCast<QVSwitch>(load("QVSwitch\n\tvalue 1\n"));
    ASSERT_NE(s, nullptr);
    s->thumb.setPadding(8, 8, 8, 8);
    s->setRect({10, 100, 100, 20});
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_EQ(s->position, 1.0f);
    frames(0.05, 1);
    EXPECT_EQ(s->position, 1.0f) << "its first state does not slide in";
    click(40, 110);
    frames(0.05, 1);
    EXPECT_LT(s->position, 1.0f) << "later changes slide";
}

TEST_F(SwitchTest, ResizeAndInstantScopesJumpAndNarrowSwitchesIgnoreDrags) {
    QVSwitch* s = makeSwitch();
    {
        InstantAnimationScope instant;
        s->setValue(1);
    }
    EXPECT_EQ(s->position, 1.0f);
    EXPECT_EQ(s->thumb.getRect().x, 84);
    s->setRect({10, 100, 60, 20});
    EXPECT_EQ(s->thumb.getRect().x, 44) << "a resize puts the thumb at its end at once";

    QVSwitch* narrow = makeSwitch(16);
    narrow->setRect({10, 200, 16, 20});
    press(18, 210);
    move(60, 210);
    EXPECT_EQ(narrow->position, 0.0f);
    EXPECT_FALSE(narrow->dragged);
    release(60, 210);
}

} // namespace
} // namespace qv::test
