/*
 * Drives synthetic pointer input through the input core and checks what reaches the widgets: click
 * counts, capture, hover, drag deltas, wheel and touch tracking. A test sends presses, moves and
 * releases in root coordinates, then reads the events a recording widget collected or the static
 * capture and hover state on QVWidget. Time is the clock field of the shared context, which tests
 * advance by hand, so timing limits are checked without waiting. Steps within a test depend on the
 * capture, hover and click sequence left by earlier ones.
 */
#include <gtest/gtest.h>

#include "input_fixture.h"

namespace qv::test {
namespace {

class PointerStateTest : public InputFixture {
protected:
    // gtest builds a new fixture for each test, so the button starts with no recorded events. It
    // covers x 100 to 149 and y 100 to 129, so a root position minus 100 gives the local
    // coordinates expected below.
    PointerStateTest() { button = place<RecordingWidget>(root(), {100, 100, 50, 30}); }
    RecordingWidget* button;
};

TEST_F(PointerStateTest, DoubleClickCountsByTimeAndDistance) {
    struct Case {
        double gap;
        int32_t dx;
        int32_t second;
    };
    // These rows bracket both limits: 6 pixels still counts as a double click and 7 does not,
    // while a gap of 0.39 passes and 0.5 fails.
    const Case cases[] = {{0.3, 6, 2}, {0.3, 7, 1}, {0.5, 0, 1}, {0.39, 0, 2}};
    for (const Case& c : cases) {
        ctx().clock += 10.0; // a fresh sequence
        press(110, 110);
        release(110, 110);
        ctx().clock += c.gap;
        press(110 + c.dx, 110);
        release(110 + c.dx, 110);
        const WidgetEvent* downs[2] = {};
        int n = 0;
        // Keeps the latest two presses by alternating slots; with two recorded, downs[0] is the
        // first and downs[1] the second.
        for (auto& e : button->events)
            if (e.type == kEventMouseDown) downs[n++ % 2] = &e;
        ASSERT_EQ(n % 2, 0);
        EXPECT_EQ(downs[0]->count, 1) << c.gap << " " << c.dx;
        EXPECT_EQ(downs[1]->count, c.second) << c.gap << " " << c.dx;
        // The pointers in downs refer to elements of this list, so clearing has to follow the
        // checks. It also keeps these presses out of the next case.
        button->events.clear();
    }
}

TEST_F(PointerStateTest, PressOnAnotherRootStartsANewSequence) {
    QVWidget window;
    window.setRect({0, 0, 200, 100});
    Viewport* other = vm.allocateViewport();
    setFrame(other, 0, 0, 200, 100);
    auto* target = place<RecordingWidget>(other->root, {0, 0, 200, 100});
    press(110, 110);
    release(110, 110);
    ctx().clock += 0.1;
    // Posted events wait in the queue, so the target has nothing to check until it is drained.
    core.postPointerButton(other, 10, 10, 1, true, 0);
    core.postPointerButton(other, 10, 10, 1, false, 0);
    core.drainInputQueue();
    ASSERT_NE(target->last(kEventMouseDown), nullptr);
    EXPECT_EQ(target->last(kEventMouseDown)->count, 1);
}

TEST_F(PointerStateTest, ClickToleranceOutsideThePressedWidget) {
    struct Case {
        int32_t releaseX;
        int32_t mods;
        bool clicks;
    };
    // The button spans x 100..149; presses at x 149 release beyond its right edge.
    const Case cases[] = {{150, 0, true},
                          {151, 0, false},
                          {169, kModCtrl | kModShift, true},
                          {170, kModCtrl | kModShift, false}};
    for (const Case& c : cases) {
        press(149, 110, 1, c.mods);
        release(c.releaseX, 110, 1, c.mods);
        EXPECT_EQ(button->count(kEventMouseUp), 1) << c.releaseX;
        EXPECT_EQ(button->count(kEventClick), c.clicks ? 1 : 0) << c.releaseX;
        button->events.clear();
        ctx().clock += 10.0;
    }
}

TEST_F(PointerStateTest, ReleaseAfterCancelClickSendsNoClick) {
    press(110, 110);
    // Set while the button is down. It suppresses only the click: the mouse up is still delivered
    // and the capture still ends.
    QVWidget::setCancelClick(true); // as a long click does
    release(110, 110);
    EXPECT_EQ(button->count(kEventMouseUp), 1);
    EXPECT_EQ(button->count(kEventClick), 0);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
}

TEST_F(PointerStateTest, RightClickGivesAContextMenuOnlyWithinTheDistance) {
    press(110, 110, 3);
    release(114, 110, 3);
    ASSERT_EQ(button->count(kEventContextMenu), 1);
    EXPECT_EQ(button->last(kEventContextMenu)->x, 14);
    EXPECT_EQ(button->count(kEventClick), 0); // right button
    button->events.clear();
    press(110, 110, 3);
    // At x 120 the pointer is still inside the button, so it is the 10 pixels of travel that rule
    // out the menu, not leaving the widget.
    release(120, 110, 3);
    EXPECT_EQ(button->count(kEventContextMenu), 0);
}

TEST_F(PointerStateTest, CaptureHoverAndMotion) {
    move(110, 110);
    EXPECT_EQ(QVWidget::getHoveredWidget(), button);
    ASSERT_EQ(button->count(kEventHoverChanged), 1);
    EXPECT_EQ(button->last(kEventHoverChanged)->entered, 1);
    press(110, 110);
    EXPECT_EQ(QVWidget::getCapturedWidget(), button);
    EXPECT_EQ(button->last(kEventMouseDown)->x, 10);
    // Moving out keeps the events with the captured widget, with deltas.
    move(300, 120);
    const WidgetEvent* m = button->last(kEventMouseMove);
    ASSERT_NE(m, nullptr);
    // Local x is 300 - 100 = 200, and the delta is taken from the press: 300 - 110 = 190.
    EXPECT_EQ(m->x, 200);
    EXPECT_EQ(m->deltaX, 190);
    EXPECT_EQ(m->button, 1);
    EXPECT_EQ(QVWidget::getPressTravel().x, 190);
    release(300, 120);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
    EXPECT_EQ(button->count(kEventClick), 0);
}

TEST_F(PointerStateTest, PointerDeltaIsMeasuredFromItsReference) {
    press(110, 110);
    move(130, 115);
    // The event carries only its type. The same object gives different deltas after later moves,
    // so the positions come from the tracked pointer state.
    WidgetEvent e(kEventMouseMove);
    EXPECT_EQ(InputEvent::getPointerDelta(e), (WidgetPoint{20, 5}));
    EXPECT_TRUE(InputEvent::getPointerRecord(button, e));
    // Rebasing makes the current position (130, 115) the new reference, which also zeroes the
    // press travel. The move to 131 then measures 1 rather than 21.
    EXPECT_EQ(InputEvent::rebasePointerDelta(e), (WidgetPoint{}));
    EXPECT_EQ(QVWidget::getPressTravel(), (WidgetPoint{}));
    move(131, 115);
    EXPECT_EQ(InputEvent::getPointerDelta(e), (WidgetPoint{1, 0}));
    release(131, 115);
    // The pointer record lasts only as long as the press.
    EXPECT_FALSE(InputEvent::getPointerRecord(button, e));
}

TEST_F(PointerStateTest, TouchEmulationMovesWithoutPressDoNotHover) {
    move(110, 110, kModCtrl | kModShift);
    EXPECT_EQ(QVWidget::getHoveredWidget(), nullptr);
    move(110, 110);
    EXPECT_EQ(QVWidget::getHoveredWidget(), button);
}

TEST_F(PointerStateTest, DisabledWidgetsAreNeitherHoveredNorCaptured) {
    auto* other = place<RecordingWidget>(root(), {300, 100, 50, 30});
    move(110, 110);
    other->widgetState |= QVWidget::kStateDisabled;
    QVWidget::setHoveredWidget(other, false);
    // A refused hover leaves the earlier hovered widget in place instead of clearing it.
    EXPECT_EQ(QVWidget::getHoveredWidget(), button);
    QVWidget::setCapturedWidget(other, 1, false);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
}

TEST_F(PointerStateTest, TakingOverTheCaptureRebasesTheDragOrigin) {
    auto* other = place<RecordingWidget>(root(), {300, 100, 50, 30});
    press(120, 115);
    EXPECT_EQ(QVWidget::getDragOrigin(), (WidgetPoint{20, 15}));
    // Passing button 0 keeps the button already held, so capturedButton stays 1. The origin
    // becomes 120 - 300 = -180, while the press position in the root does not change.
    QVWidget::setCapturedWidget(other, 0, false);
    // The same press point in the new holder's coordinates.
    EXPECT_EQ(QVWidget::getDragOrigin(), (WidgetPoint{-180, 15}));
    EXPECT_EQ(QVWidget::getPressPositionInRoot(), (WidgetPoint{120, 115}));
    EXPECT_EQ(ctx().capturedButton, 1);
}

// A widget handed the pointer while the release is handled (as a popup
// closing on its chosen row gives it back to its anchor) lets it go with
// the release, on the release itself or on the click that follows.
TEST_F(PointerStateTest, CaptureHandedOverDuringTheReleaseEndsWithIt) {
    auto* anchor = place<RecordingWidget>(root(), {300, 100, 50, 30});
    auto* elsewhere = place<RecordingWidget>(root(), {500, 100, 50, 30});
    for (const uint32_t during : {uint32_t(kEventMouseUp), uint32_t(kEventClick)}) {
        // The handler is registered under this fixture as its key, so removeEventHandlers(this)
        // can drop it before the second pass adds one for the click.
        button->addEventHandler(
            [anchor, during](QVWidget* w, const WidgetEvent& e) {
                if (e.type == during && e.target == w) QVWidget::setCapturedWidget(anchor, 1, false);
                return false;
            },
            this);
        move(110, 110);
        press(110, 110);
        release(110, 110);
        button->removeEventHandlers(this);
        EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr) << during;
        anchor->events.clear();
        // A capture still held by the anchor would pull this press to it, although x 520 lies over
        // the other widget.
        move(520, 110);
        press(520, 110);
        EXPECT_EQ(elsewhere->count(kEventMouseDown), 1)
            << "the next press lands where it is made; " << during;
        EXPECT_EQ(anchor->count(kEventMouseDown), 0) << during;
        release(520, 110);
        elsewhere->events.clear();
    }
}

TEST_F(PointerStateTest, WheelGoesToTheWidgetUnderThePointer) {
    core.postWheel(main, 110, 110, 0.0f, 1.0f, 0);
    core.postWheel(main, 112, 110, 0.0f, 2.0f, 0);
    // Both wheel posts merge into one queued event that sums the amounts, 1 + 2 = 3, and takes the
    // later position, 112 - 100 = 12.
    EXPECT_EQ(core.inputQueue.size(), 1u);
    core.drainInputQueue();
    const WidgetEvent* w = button->last(kEventWheel);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->wheelY, 3.0f);
    EXPECT_EQ(w->x, 12);
    EXPECT_EQ(w->touch, 1);
}

TEST_F(PointerStateTest, TrackerTakesSixteenPointersAndIgnoresTheSeventeenth) {
    PointerTracker& t = ctx().touchPoints;
    uint16_t slots[16];
    for (int i = 0; i < 16; ++i) {
        slots[i] = t.add(uint64_t(100 + i), button);
        ASSERT_NE(slots[i], PointerTracker::kNone);
    }
    EXPECT_EQ(t.primary(), slots[0]);
    EXPECT_TRUE(button->flags & QVWidget::kTouchTarget);
    // With all sixteen slots taken, add returns kNone and records nothing, so the id cannot be
    // found afterwards. Removing one pointer makes room for it.
    EXPECT_EQ(t.add(999, button), PointerTracker::kNone);
    EXPECT_EQ(t.findById(999), PointerTracker::kNone);
    EXPECT_EQ(t.findById(105), slots[5]);
    t.remove(slots[5]);
    EXPECT_EQ(t.findById(105), PointerTracker::kNone);
    EXPECT_NE(t.add(999, button), PointerTracker::kNone);
    // Drops all the pointers held for the widget at once and clears its touch target flag.
    t.releaseWidget(button);
    EXPECT_EQ(t.used(), 0);
    EXPECT_FALSE(button->flags & QVWidget::kTouchTarget);
}

TEST_F(PointerStateTest, TapsCountWithinTheTouchLimits) {
    PointerTracker& t = ctx().touchPoints;
    EXPECT_EQ(t.countTaps({10, 10}, root()), 1);
    ctx().clock += 0.5;
    // Touch limits are wider than the mouse ones: a gap of 0.5 and 15 pixels of distance still
    // make a second tap.
    EXPECT_EQ(t.countTaps({25, 10}, root()), 2);
    ctx().clock += 1.0;
    EXPECT_EQ(t.countTaps({25, 10}, root()), 1);
    EXPECT_EQ(t.countTaps({50, 10}, root()), 1); // 25 pixels away
}

} // namespace
} // namespace qv::test
