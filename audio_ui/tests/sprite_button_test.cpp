// The sprite button and the LED without style images: push and toggle
// presses through the widget core, hit insets, capture loss and touch
// cancel, the LED's value, the procedural LED and the resource tables.
#include <gtest/gtest.h>

#include <cstring>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/kit_style_image.h"
#include "audio_ui/sprite_button.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

class SpriteButtonTest : public StandardWidgetsTest {
protected:
    SpriteButtonTest() {
        registerAudioKitWidgets(processWidgetFactories());
        button = place<QVSpriteButton>(panel, {100, 100, 40, 40});
    }
    ~SpriteButtonTest() override {
        panel->removeChild(button, 0);
        delete button;
    }
    int clicks() const { return panel->countFrom(kEventClick, button); }
    int changes() const { return int(changesOf(button).size()); }
    QVSpriteButton* button = nullptr;
};

TEST_F(SpriteButtonTest, PushButtonIsOnWhilePressed) {
    EXPECT_TRUE(button->flags & QVWidget::kFocusable);
    EXPECT_EQ(button->getValueType(QVID()), 4u);
    press(110, 110);
    EXPECT_EQ(button->getValue(), 1);
    release(110, 110);
    EXPECT_EQ(button->getValue(), 0);
    EXPECT_EQ(clicks(), 1) << "one Click, the button's own";
    EXPECT_EQ(changes(), 2);
    press(110, 110);
    release(300, 300);
    EXPECT_EQ(button->getValue(), 0) << "released outside: off";
    EXPECT_EQ(clicks(), 1) << "and no Click";
}

TEST_F(SpriteButtonTest, ToggleFlipsOnPressAndClicksOnReleaseInside) {
    button->setToggle(true);
    press(110, 110);
    EXPECT_EQ(button->getValue(), 1);
    release(110, 110);
    EXPECT_EQ(button->getValue(), 1);
    EXPECT_EQ(clicks(), 1);
    press(110, 110);
    release(300, 300);
    EXPECT_EQ(button->getValue(), 0);
    EXPECT_EQ(clicks(), 1);
    QVWidget::setCapturedWidget(nullptr, 1, false);
    button->setValue(1);
    press(110, 110);
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_EQ(button->getValue(), 0) << "a toggle keeps its state on capture loss";
}

TEST_F(SpriteButtonTest, SetValueSendsOneChangedPerChange) {
    button->setValue(5);
    button->setValue(1);
    EXPECT_EQ(button->getValue(), 1);
    EXPECT_EQ(changes(), 1);
    button->setValue(0);
    EXPECT_EQ(changes(), 2);
}

// A push button that loses the capture, or whose touch is cancelled, must
// not go on reporting 1.
TEST_F(SpriteButtonTest, PushButtonTurnsOffWithoutReleaseAndSendsNoClick) {
    press(110, 110);
    ASSERT_EQ(button->getValue(), 1);
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_EQ(button->getValue(), 0);
    EXPECT_EQ(changes(), 2);
    release(110, 110);
    EXPECT_EQ(clicks(), 0);

    core.postTouchDown(main, 110, 110, 9, 0);
    core.drainInputQueue();
    ASSERT_EQ(button->getValue(), 1);
    core.postTouchCancel(main, 9);
    core.drainInputQueue();
    EXPECT_EQ(button->getValue(), 0);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(SpriteButtonTest, TouchPressesOnce) {
    button->setToggle(true);
    core.postTouchDown(main, 110, 110, 4, 0);
    core.drainInputQueue();
    EXPECT_EQ(button->getValue(), 1) << "the pointer copy of the touch does not flip it back";
    core.postTouchUp(main, 110, 110, 4, 0);
    core.drainInputQueue();
    EXPECT_EQ(button->getValue(), 1);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(SpriteButtonTest, HitInsetsInDevicePixels) {
    button->scale = 2.0f;
    button->setHitInsets(4, 0, 0, 0);
    EXPECT_EQ(button->hitTest({7, 20}, false), 0);
    EXPECT_NE(button->hitTest({8, 20}, false), 0);
    button->setHitInsets(0, 0, 0, 0);
    EXPECT_NE(button->hitTest({0, 20}, false), 0);
}

TEST(ScaleDesignLength, Conversions) {
    struct Case {
        uint16_t to;
        int32_t v, expected;
    } cases[] = {{192, 4, 8},           {144, 3, 5},           {144, -3, -4},
                 {192, 0, 0},           {192, -5555, -5555},   {192, 20000, 32767},
                 {192, -20000, -20000}, {1536, -5000, -32767}, {96, 7, 7}};
    for (const Case& c : cases) EXPECT_EQ(scaleDesignLength({96, c.to}, c.v), c.expected) << c.v;
}

TEST_F(SpriteButtonTest, WithoutAStyleImageTheBackgroundIsPaintedAndNothingElse) {
    button->flags |= QVWidget::kNoBackground;
    button->fitToSprite();
    EXPECT_FALSE(button->flags & QVWidget::kNoBackground);
    RecordingList rec;
    PaintProps props;
    button->onPaint(rec.list, props);
    for (uint32_t op : rec.opcodes()) EXPECT_NE(op, uint32_t(kOpRegionImageRegion));
}

TEST_F(SpriteButtonTest, LedValueClampsAndNeverHits) {
    auto* led = place<QVLed>(panel, {200, 100, 20, 20});
    EXPECT_FALSE(led->flags & QVWidget::kFocusable);
    EXPECT_EQ(led->hitTest({10, 10}, false), 0);
    led->setValueDouble(2.0);
    led->setValueDouble(1.0);
    EXPECT_EQ(led->getValueDouble(), 1.0);
    led->setValueDouble(-1.0);
    EXPECT_EQ(led->getValueDouble(), 0.0);
    EXPECT_EQ(changesOf(led).size(), 2u);
    press(210, 110);
    EXPECT_NE(QVWidget::getCapturedWidget(), led);
    release(210, 110);
    panel->removeChild(led, 0);
    delete led;
}

TEST_F(SpriteButtonTest, ProceduralLed) {
    QVLed led;
    led.rect = {0, 0, 20, 20};
    led.setValueDouble(0.5);
    RecordingList rec;
    PaintProps props;
    led.onPaint(rec.list, props);
    const auto circles = rec.floatsOf(kOpCircle, 3);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_FLOAT_EQ(circles[0][2], 10.0f - 1.1f);
    EXPECT_FLOAT_EQ(circles[2][2], 13.5f);
    const auto strokes = rec.floatsOf(kOpStrokeColor, 1);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FLOAT_EQ(strokes[0][0], 2.2f);
    const auto fills = rec.floatsOf(kOpFillColor, 2);
    ASSERT_EQ(fills.size(), 2u);
    uint32_t disc = 0, glow = 0;
    std::memcpy(&disc, &fills[0][1], 4);
    std::memcpy(&glow, &fills[1][1], 4);
    EXPECT_EQ(disc, 0xff2d6291u) << "half way from the off to the on colour";
    EXPECT_EQ(glow, 0x3730a0ffu) << "alpha round(110 * 0.5)";
    int blends = 0;
    for (uint32_t op : rec.opcodes()) blends += op == uint32_t(kOpBlendMode);
    EXPECT_EQ(blends, 2) << "additive for the glow, then back";

    led.setValueDouble(0.0);
    rec.list.clear();
    led.onPaint(rec.list, props);
    EXPECT_EQ(rec.floatsOf(kOpCircle, 3).size(), 2u) << "no glow at 0";
    led.rect = {0, 0, 2, 20};
    rec.list.clear();
    led.onPaint(rec.list, props);
    EXPECT_TRUE(rec.floatsOf(kOpCircle, 3).empty());
}

TEST_F(SpriteButtonTest, ResourceTextAndValueTypes) {
    auto* led = jx::typedObjectCast<QVLed>(load("QVLed\n\tvalue 0.5\n\tglow-gain 2\n\tlit-threshold 0.25\n"));
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->getValueDouble(), 0.5) << "the floating setter";
    EXPECT_EQ(led->getGlowGain(), 2.0f);
    EXPECT_EQ(led->getLitThreshold(), 0.25f);
    auto* sprite = jx::typedObjectCast<QVSpriteButton>(load("QVSpriteButton\n\tvalue 0.5\n\ttoggle 1\n"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getValue(), 0) << "the integer setter takes 0";
    EXPECT_TRUE(sprite->isToggle());
}

} // namespace
} // namespace qv::test
