// The encoder through the widget core: detents by drag and wheel, the
// shown position, the push switch and its release on capture loss, and
// its table's rules.
#include <gtest/gtest.h>

#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/encoder.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Fixture with one encoder whose centre is at (120, 120), where presses and wheel turns land. The
// handlers get the fixture as their context pointer and record each call in steps and pushes.
class EncoderTest : public StandardWidgetsTest {
protected:
    EncoderTest() {
        enc = place<QVEncoder>(panel, {100, 100, 40, 40});
        // Plain drags run without the lock; the flick test turns it on.
        enc->setMouseLock(false);
        enc->setStepHandler(
            [](void* c, QVEncoder*, int32_t k) { static_cast<EncoderTest*>(c)->steps.push_back(k); }, this);
        enc->setPushHandler(
            [](void* c, QVEncoder*, bool p) { static_cast<EncoderTest*>(c)->pushes.push_back(p); }, this);
    }
    ~EncoderTest() override {
        // Removed first so that panel keeps no pointer to the deleted encoder.
        panel->removeChild(enc, 0);
        delete enc;
    }
    int total() const {
        // Sums the steps for checks where their split over several moves does not matter.
        int t = 0;
        for (int k : steps) t += k;
        return t;
    }
    void wheel(float dy) {
        core.postWheel(main, 120, 120, 0, dy, 0);
        core.drainInputQueue();
    }
    QVEncoder* enc = nullptr;
    std::vector<int> steps;
    std::vector<bool> pushes;
};

TEST_F(EncoderTest, CreationAndShownPosition) {
    EXPECT_TRUE(enc->getProcedural());
    EXPECT_FALSE(enc->getDragTooltip());
    EXPECT_EQ(enc->getRange(), (jx::RangeD{0.0, 1.0}));
    EXPECT_EQ(enc->getStartAngle(), -90.0f);
    // 24 detents leave 23 gaps between first and last, so the sweep is 23 * 15 = 345 degrees.
    EXPECT_FLOAT_EQ(enc->getSweepAngle(), 23.0f * 360.0f / 24.0f);
    EXPECT_EQ(enc->getValueDouble(), 0.0);
    enc->advance(-1);
    EXPECT_DOUBLE_EQ(enc->getValueDouble(), 1.0) << "position -1 shows 23/23";
    enc->advance(25);
    // -1 + 25 = 24, and 24 modulo 24 shows as 0, while getPosition stays unwrapped.
    EXPECT_EQ(enc->getPosition(), 24);
    EXPECT_DOUBLE_EQ(enc->getValueDouble(), 0.0) << "a full turn wraps";
    EXPECT_EQ(steps, (std::vector<int>{-1, 25}));
    enc->advance(0);
    EXPECT_EQ(steps.size(), 2u) << "no step handler call for 0";
}

TEST_F(EncoderTest, DragsTurnInWholeDetents) {
    press(120, 120);
    // Six pixels make a detent, so 30 pixels in steps of one give 5.
    for (int x = 121; x <= 150; ++x) move(x, 120);
    EXPECT_EQ(total(), 5);
    release(150, 120);

    steps.clear();
    press(120, 120, 1, kModCtrl);
    for (int x = 121; x <= 150; ++x) move(x, 120, kModCtrl);
    EXPECT_EQ(steps, (std::vector<int>{1})) << "24 pixels a detent with Ctrl, 6 kept";
    release(150, 120, 1, kModCtrl);

    steps.clear();
    press(120, 120);
    move(130, 110);
    // The drag starts from zero: 10 right and 10 up make 20 pixels, which is 3 detents with 2
    // kept. The next 5 make 7, one more detent with 1 kept.
    EXPECT_EQ(steps, (std::vector<int>{3}));
    move(135, 110);
    EXPECT_EQ(total(), 4) << "right and up both turn forward, 25 pixels in all, 1 kept";
    // 1 kept minus 20 is -19, which is -3 detents with -1 kept: 4 - 3 = 1.
    move(115, 110);
    EXPECT_EQ(total(), 1);
    release(115, 110);
    EXPECT_TRUE(pushes.empty()) << "no Alt: never pushed";
}

// Under the mouse lock the first move after the press counts too: a quick
// flick may reach the input core as press, one move and release together.
TEST_F(EncoderTest, UnderTheMouseLockAFlickTurnsByItsWholeMotion) {
    struct Case {
        const char* what;
        bool oneBatch; // else each event in a batch of its own
        std::vector<int32_t> moves;
    };
    const Case cases[] = {
        {"press, its only move and release in one batch", true, {150}},
        {"press, moves and release in one batch", true, {130, 140, 150}},
        {"the only move in a batch of its own", false, {150}},
    };
    enc->setMouseLock(true);
    for (const Case& c : cases) {
        steps.clear();
        ctx().clock += 1.0;
        core.postPointerButton(main, 120, 120, 1, true, 0);
        // Without this drain, press, moves and release wait in the queue and are handled together
        // below.
        if (!c.oneBatch) core.drainInputQueue();
        for (int32_t x : c.moves) {
            core.postPointerMove(main, x, 120, 0);
            if (!c.oneBatch) core.drainInputQueue();
        }
        core.postPointerButton(main, c.moves.back(), 120, 1, false, 0);
        core.drainInputQueue();
        EXPECT_EQ(total(), 5) << c.what << ": 30 pixels";
        EXPECT_EQ(core.pointerLockViewport, nullptr) << c.what << ": unlocked";
    }
}

TEST_F(EncoderTest, WheelRemainders) {
    wheel(0.5f);
    EXPECT_TRUE(steps.empty());
    wheel(0.5f);
    EXPECT_EQ(steps, (std::vector<int>{1}));
    // Cut towards zero: -2 is sent and -0.25 kept, and position 1 becomes -1.
    wheel(-2.25f);
    EXPECT_EQ(steps, (std::vector<int>{1, -2}));
    EXPECT_EQ(enc->getPosition(), -1);
}

TEST_F(EncoderTest, PushSwitch) {
    // Shift on top of Alt does not prevent the push.
    press(120, 120, 1, kModAlt | kModShift);
    EXPECT_TRUE(enc->isPushed());
    EXPECT_TRUE(enc->widgetState & QVButton::kStateActive);
    release(120, 120, 1, kModAlt);
    EXPECT_EQ(pushes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(enc->widgetState & QVButton::kStateActive);

    press(120, 120, 1, kModAlt);
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_EQ(pushes, (std::vector<bool>{true, false, true, false})) << "capture loss releases it";
    // The push has already ended, so the real release adds no second false.
    release(120, 120);
    EXPECT_EQ(pushes.size(), 4u);

    // 0 turns the switch off; it does not mean a press without modifiers, as the two presses below
    // show.
    enc->setPushModifiers(0);
    press(120, 120, 1, kModAlt);
    release(120, 120);
    press(120, 120);
    release(120, 120);
    EXPECT_EQ(pushes.size(), 4u) << "push modifiers 0: no push switch";
}

TEST_F(EncoderTest, TableRules) {
    // Values that are too small are raised to a limit: 0 becomes 0.1, and 1 detent becomes 2,
    // which sweeps 1 * 360/2 = 180 degrees.
    enc->setDipsPerDetent(0);
    EXPECT_EQ(enc->getDipsPerDetent(), 0.1);
    enc->setDetentsPerTurn(1);
    EXPECT_EQ(enc->getDetentsPerTurn(), 2);
    EXPECT_FLOAT_EQ(enc->getSweepAngle(), 180.0f);
    registerAudioKitWidgets(processWidgetFactories());
    auto* read =
        jx::typedObjectCast<QVEncoder>(load("QVEncoder\n\tdetents-per-turn 12\n\tdips-per-detent 3\n"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getDetentsPerTurn(), 12);
    EXPECT_EQ(read->getDipsPerDetent(), 3.0);
    // 12 detents leave 11 gaps of 30 degrees.
    EXPECT_FLOAT_EQ(read->getSweepAngle(), 330.0f);
}

} // namespace
} // namespace qv::test
