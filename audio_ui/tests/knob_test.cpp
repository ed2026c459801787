// The knob through the widget core's real pointer paths: values, resets,
// drags with and without the pointer lock, steps and snapping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_ui/knob.h"
#include "ui/core/core.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Plays the knob through posted pointer events and checks both its value and the changes it
// reports. The drags share one scale: at speed 1 the full range takes 500 pixels, Shift makes that
// 2000, and a stepped knob uses 24 pixels per step instead. The mouse lock is on by default, so
// tests of plain dragging switch it off first. Presses go through pressKnob, which moves the clock
// on, unless a test wants a double-click or sets the clock itself. The destructor accepts a null
// knob because one test deletes it.
class KnobTest : public StandardWidgetsTest {
protected:
    KnobTest() { knob = place<QVKnob>(panel, {100, 400, 40, 40}); }
    ~KnobTest() override {
        if (knob) {
            panel->removeChild(knob, 0);
            delete knob;
        }
    }
    int changes() const { return int(changesOf(knob).size()); }
    // A fresh press (never a double-click of the last one).
    void pressKnob(int32_t mods = 0) {
        ctx().clock += 1.0;
        press(120, 420, 1, mods);
    }
    QVKnob* knob = nullptr;
};

TEST_F(KnobTest, RangeSwapsAndReportsOnlyMovedValues) {
    knob->setValueDouble(0.5);
    ASSERT_EQ(changes(), 1);
    // setRange swaps the bounds in the caller's variable, so it needs a named range and not a
    // temporary.
    jx::RangeD r{1.0, 0.0};
    knob->setRange(r);
    EXPECT_EQ(r.min, 0.0) << "the caller's pair is swapped too";
    EXPECT_EQ(r.max, 1.0);
    EXPECT_EQ(knob->getRange(), (jx::RangeD{0.0, 1.0}));
    EXPECT_EQ(changes(), 1) << "the value did not move";
    // The value 0.5 no longer fits, so it is pulled down to 0.25, and that counts as a reported
    // change.
    jx::RangeD narrow{0.0, 0.25};
    knob->setRange(narrow);
    EXPECT_EQ(knob->getValueDouble(), 0.25);
    EXPECT_EQ(changes(), 2);
    knob->setValueDouble(0.25);
    knob->setValueDouble(NAN);
    EXPECT_EQ(knob->getValueDouble(), 0.25);
    EXPECT_EQ(changes(), 2) << "the same value and a NaN send nothing";
}

TEST_F(KnobTest, EmptyRangeGivesPositionZeroAndDragsSetTheMinimum) {
    knob->setMouseLock(false);
    jx::RangeD r{3.0, 3.0};
    knob->setRange(r);
    // With no span between the bounds there is no ratio to form, so the position is 0 by rule, and
    // any position maps back to the single value 3.
    EXPECT_EQ(knob->toNormalized(), 0.0);
    EXPECT_EQ(knob->fromNormalized(0.7), 3.0);
    pressKnob();
    move(120, 380);
    EXPECT_EQ(knob->getValueDouble(), 3.0);
    release(120, 380);
}

TEST_F(KnobTest, ResetGestures) {
    knob->setMouseLock(false);
    knob->resetsToDefault = true;
    knob->defaultValue = 0.25;
    knob->setValueDouble(0.75);
    // Double-click.
    pressKnob();
    release(120, 420);
    // The clock has not moved since the first press, so this is a double-click, and the value is
    // reset on the press, before the release.
    press(120, 420);
    EXPECT_EQ(knob->getValueDouble(), 0.25);
    release(120, 420);
    // Ctrl-press and release without motion.
    knob->setValueDouble(0.75);
    pressKnob(kModCtrl);
    EXPECT_EQ(knob->getValueDouble(), 0.75) << "the reset waits for the release";
    release(120, 420, 1, kModCtrl);
    EXPECT_EQ(knob->getValueDouble(), 0.25);
    // Ctrl-press, motion, release: no reset.
    knob->setValueDouble(0.5);
    pressKnob(kModCtrl);
    // One pixel of motion is enough to turn the Ctrl-press into a drag, which cancels the reset.
    move(120, 421, kModCtrl);
    release(120, 421, 1, kModCtrl);
    EXPECT_NE(knob->getValueDouble(), 0.25);
    // Resets off: a double-click changes nothing.
    knob->resetsToDefault = false;
    knob->setValueDouble(0.5);
    pressKnob();
    release(120, 420);
    press(120, 420);
    release(120, 420);
    EXPECT_EQ(knob->getValueDouble(), 0.5);
}

TEST_F(KnobTest, ContinuousDragSpeedsAndClamping) {
    knob->setMouseLock(false);
    pressKnob();
    move(120, 370);
    EXPECT_NEAR(knob->getValueDouble(), 0.1, 1e-9) << "50 pixels up over 500";
    // Fine mode applies from here on and keeps what was reached: 0.1 + 50 / 2000 = 0.125.
    move(120, 320, kModShift);
    EXPECT_NEAR(knob->getValueDouble(), 0.125, 1e-9) << "fine mode: 2000 pixels for the range";
    release(120, 320);

    knob->setValueDouble(0.0);
    // Speed 4 shortens the full range to 500 / 4 = 125 pixels, so the 220 pixels upwards below
    // overshoot the maximum.
    knob->setSpeed(4.0f);
    pressKnob();
    move(120, 200);
    EXPECT_EQ(knob->getValueDouble(), 1.0) << "stops at the maximum";
    // The overshoot is not stored: 10 pixels back give 1 - 10 / 125 = 0.92 at once.
    move(120, 210);
    EXPECT_NEAR(knob->getValueDouble(), 1.0 - 10.0 / 125.0, 1e-9) << "the first motion back counts at once";
    release(120, 210);
}

// The framework captures the pointer for any button; only the primary
// button's drag turns the knob, with the mouse lock or without.
TEST_F(KnobTest, OnlyAPrimaryButtonDragTurnsTheKnob) {
    struct Case {
        int32_t button;
        bool lock;
        double expected;
    } cases[] = {{1, false, 0.1}, {2, false, 0.0}, {3, false, 0.0},
                 {1, true, 0.1},  {2, true, 0.0},  {3, true, 0.0}};
    for (const Case& c : cases) {
        knob->setMouseLock(c.lock);
        knob->setValueDouble(0.0);
        ctx().clock += 1.0;
        press(120, 420, c.button);
        ASSERT_EQ(QVWidget::getCapturedWidget(), knob) << c.button;
        // The drag runs in 25 moves of 2 pixels, so the expected 0.1 also shows that small moves
        // add up without loss.
        for (int32_t y = 418; y >= 370; y -= 2) move(120, y);
        EXPECT_NEAR(knob->getValueDouble(), c.expected, 1e-9) << "button " << c.button << " lock " << c.lock;
        release(120, 370, c.button);
    }
}

// Under the mouse lock every move counts, the first after the press too: a
// quick flick may reach the input core as press, one move and release in
// one batch (its moves joined), and the knob turns by the whole motion.
TEST_F(KnobTest, UnderTheMouseLockAFlickTurnsTheKnobByItsWholeMotion) {
    struct Case {
        const char* what;
        int batches; // 1: all in one batch; 2: the press alone first; 0: each event alone
        std::vector<int32_t> moves;
        double value;
    };
    const Case cases[] = {
        {"press, its only move and release in one batch", 1, {370}, 0.1},
        {"press, moves and release in one batch", 1, {410, 390, 370}, 0.1},
        {"the press alone, then its move and release", 2, {370}, 0.1},
        {"each event in a batch of its own", 0, {410, 360}, 0.12},
    };
    ASSERT_TRUE(knob->getMouseLock());
    for (const Case& c : cases) {
        knob->setValueDouble(0.0);
        // The list of changes grows over all cases, so each case compares against its own starting
        // size.
        const size_t before = changesOf(knob).size();
        ctx().clock += 1.0;
        // Events are posted to the core directly, since the batches depend on when the queue is
        // drained.
        core.postPointerButton(main, 120, 420, 1, true, 0);
        if (c.batches != 1) {
            core.drainInputQueue();
            EXPECT_EQ(core.pointerLockViewport, main) << c.what << ": locked";
        }
        for (int32_t y : c.moves) {
            core.postPointerMove(main, 120, y, 0);
            if (c.batches == 0) core.drainInputQueue();
        }
        core.postPointerButton(main, 120, c.moves.back(), 1, false, 0);
        core.drainInputQueue();
        EXPECT_NEAR(knob->getValueDouble(), c.value, 1e-9) << c.what;
        EXPECT_GT(changesOf(knob).size(), before) << c.what << ": the turn is reported";
        // isLockEngaged still answers true after the release; whether the pointer is locked now is
        // told by pointerLockViewport.
        EXPECT_TRUE(knob->isLockEngaged()) << c.what;
        EXPECT_EQ(ctx().captured, nullptr) << c.what;
        EXPECT_EQ(core.pointerLockViewport, nullptr) << c.what << ": unlocked";
        ASSERT_TRUE(core.pointerRestorePending) << c.what;
        const WidgetPoint centre = knob->convertToRoot({20, 20});
        EXPECT_EQ(core.pointerRestoreX, centre.x) << c.what << ": back at the centre";
        EXPECT_EQ(core.pointerRestoreY, centre.y) << c.what;
        // The flag is cleared by hand, or the next case would pass its check on this case's
        // restore.
        core.pointerRestorePending = false;
    }
}

TEST_F(KnobTest, StepsSpanTwentyFourPixelsAndSnappingAccumulates) {
    struct Floor : QVKnob::CallbackFunction {
        // The small addition keeps a sum such as 0.9999999999 from being floored to 0 when it
        // stands for a whole step.
        double operator()(double v) override { return std::floor(v + 1e-9); }
        std::unique_ptr<CallbackFunction> clone() const override { return std::make_unique<Floor>(); }
    };
    // Five steps have four gaps, so over the range 0 to 4 each gap is 1 and takes 24 pixels. The
    // moves below stand 12, 24 and 48 pixels above the press, giving 0.5, 1 and 2 before the
    // floor.
    knob->setStepCount(5);
    EXPECT_FALSE(knob->getMouseLock()) << "a stepped knob does not lock";
    jx::RangeD r{0.0, 4.0};
    knob->setRange(r);
    knob->setCallbackFunction(std::make_unique<Floor>());
    pressKnob();
    move(120, 408);
    EXPECT_EQ(knob->getValueDouble(), 0.0) << "half a step snaps back";
    // The drag must add to the unsnapped position; starting again from the snapped 0 would lose
    // the first 12 pixels.
    move(120, 396);
    EXPECT_EQ(knob->getValueDouble(), 1.0) << "the motion built up to a whole step";
    move(120, 372, kModShift);
    EXPECT_EQ(knob->getValueDouble(), 2.0) << "Shift does not change a stepped knob's distance";
    release(120, 372);
    // A single step has no gap to move across, so a count of 1 is stored as 0, a continuous knob.
    knob->setStepCount(1);
    EXPECT_EQ(knob->getStepCount(), 0);
}

TEST_F(KnobTest, SteppingDuringADragReleasesTheLock) {
    pressKnob();
    ASSERT_EQ(core.pointerLockViewport, main);
    knob->setStepCount(4);
    EXPECT_FALSE(knob->getMouseLock());
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    release(120, 420);
    // Setting the step count left the lock off, so it is switched on again by hand; the count of 4
    // does not prevent that.
    knob->setMouseLock(true);
    pressKnob();
    ASSERT_EQ(core.pointerLockViewport, main);
    knob->setMouseLock(false);
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    release(120, 420);
}

// Mended: the core drops the capture of a widget leaving the tree without
// telling it; the knob gives its pointer lock back itself.
TEST_F(KnobTest, KnobDeletedDuringALockedDragLeavesNoLock) {
    pressKnob();
    move(120, 410);
    ASSERT_EQ(core.pointerLockViewport, main);
    panel->removeChild(knob, 0);
    delete knob;
    // Cleared so that the fixture's destructor does not remove and delete the knob a second time.
    knob = nullptr;
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    EXPECT_TRUE(core.pointerRestorePending);
    // The button is still down in the input state, and its release must be handled with the knob
    // already gone.
    release(120, 410);
}

TEST_F(KnobTest, ReadoutTextUsesTheFormatter) {
    knob->setValueDouble(0.5);
    EXPECT_EQ(knob->readoutText(), jx::ImmutableString("0.500"));
    // This formatter truncates: 0.5 x 100 is exactly 50. It must stay within the n bytes it is
    // given, which snprintf ensures.
    knob->setFormatter(
        [](void*, double v, char* b, int32_t n) { std::snprintf(b, size_t(n), "%d %%", int(v * 100)); },
        nullptr);
    EXPECT_EQ(knob->readoutText(), jx::ImmutableString("50 %"));
    EXPECT_EQ(knob->valueText(), jx::ImmutableString("0.500")) << "the value text ignores the formatter";
}

} // namespace
} // namespace qv::test
