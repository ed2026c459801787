// Touch points through the Core's queue, touch-pad pans, the gesture
// decoder's pinch and the long-click timer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "input_fixture.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/touch_input.h"
#include "ui/core/widget_context.h"

namespace qv::test {
namespace {

// Kinetic scrolling as the tests script it.
struct ScriptedScroller : WidgetServices {
    bool flinging = false;
    int released = 0;
    int pinchBegins = 0;
    std::vector<double> pinchScales;
    // Touch-pad drags: the container, whether it scrolls, and what it heard.
    QVWidget* container = nullptr;
    bool scrolls = true;
    std::vector<WidgetPoint> dragDeltas;
    std::vector<double> flings;
    int stops = 0;
    // With a container set, a pan drags it; with the default null, the pan tests end in wheel
    // notches instead.
    QVWidget* beginTouchPadDrag(QVWidget*) override { return container; }
    bool scrollByDrag(QVWidget*, int32_t dx, int32_t dy, WidgetPoint, int32_t mode) override {
        // Only steps of mode 2 are recorded. The answer is the same for other modes, so a test
        // that counts dragDeltas sees no other kind of step.
        if (mode == 2) dragDeltas.push_back({dx, dy});
        return scrolls;
    }
    bool flingKinetic(QVWidget*, double factor) override {
        flings.push_back(factor);
        return true;
    }
    std::vector<QVWidget*> dragEnds;
    void flingKineticDrag(QVWidget* w) override {
        dragEnds.push_back(w);
        // The call is noted and then passed on to the base class, so the ordinary end of a drag
        // still runs and the pooled scroller can get its fling. The double adds a record here and
        // replaces nothing.
        WidgetServices::flingKineticDrag(w);
    }
    std::vector<QVWidget*> stopped;
    void stopKineticScroll(QVWidget* w) override {
        ++stops;
        stopped.push_back(w);
    }
    bool isKineticFlinging(QVWidget*) override { return flinging; }
    void releaseKineticScroller(QVWidget*) override { ++released; }
    bool beginKineticPinch(QVWidget*, WidgetPoint) override {
        ++pinchBegins;
        return true;
    }
    bool applyKineticPinch(QVWidget*, double scale, double, double, WidgetPoint, WidgetPoint) override {
        pinchScales.push_back(scale);
        return true;
    }
};

// A pooled scroller whose state the test sets; it counts its flings.
class StateScroller : public KineticScroller {
public:
    int32_t state() const override { return state_; }
    void beginDrag() override { state_ = kDragging; }
    bool dragBy(WidgetPoint, int32_t) override { return true; }
    void fling(double factor) override {
        flings.push_back(factor);
        // No motion is simulated: a fling is over as soon as it is recorded, and the factor in
        // flings is the only trace of it.
        state_ = kIdle;
    }
    void endDrag() override { state_ = kIdle; }
    void stop() override { state_ = kIdle; }
    void animateScrollBy(int32_t, int32_t, bool, double, double) override { state_ = kAnimating; }
    void animateScrollTo(int32_t, int32_t) override { state_ = kAnimating; }
    void revealWidget(QVWidget*, int32_t, int32_t, double) override {}
    void zoomByWheel(float, float, WidgetPoint) override {}
    void beginPinch(WidgetPoint) override {}
    bool pinchZoom(double, double, double, WidgetPoint) override { return true; }
    void step() override {}
    // Puts the scroller into a state without the call that would lead there. Tests need this
    // because ScriptedScroller answers the drag and pinch calls itself and does not move the
    // pooled scroller.
    void setState(int32_t s) { state_ = s; }
    std::vector<double> flings;

protected:
    void reset() override {
        state_ = kIdle;
        flings.clear();
    }

private:
    int32_t state_ = kIdle;
};

class TouchTest : public InputFixture {
protected:
    // The context gets plain pointers to members of this fixture, and the factory makes
    // StateScroller objects, on which the cast in pooled() depends.
    TouchTest() {
        setCurrentMessageQueue(&queue);
        ctx().services = &scroller;
        pool.installScrollers([] { return std::make_unique<StateScroller>(); });
        ctx().kineticScrollPool = &pool;
    }
    // The context belongs to the base fixture and outlives the queue, the scroller and the pool,
    // so the pointers to them must be cleared here. The touch drag state holds the long-click
    // timer, a user of messages, and therefore goes while the queue still exists.
    ~TouchTest() override {
        pool.releaseAll();
        ctx().kineticScrollPool = nullptr;
        ctx().touchDrag.reset();
        ctx().services = nullptr;
        setCurrentMessageQueue(nullptr);
    }
    // Posting only queues the touch; the drain delivers it before the helper returns, so a test
    // can check the effects on its next line. The same holds for up() and moveTo().
    void down(int32_t x, int32_t y, int32_t id) {
        core.postTouchDown(main, x, y, id, 0);
        core.drainInputQueue();
    }
    void up(int32_t x, int32_t y, int32_t id) {
        core.postTouchUp(main, x, y, id, 0);
        core.drainInputQueue();
    }
    void moveTo(int32_t x, int32_t y, int32_t id) {
        core.postTouchMove(main, x, y, id, 0);
        core.drainInputQueue();
    }
    // Leaves out hover changes and mouse moves, so that the expected sequences need not name them.
    // The order of the remaining events is kept.
    std::vector<uint32_t> types(const RecordingWidget* w) {
        std::vector<uint32_t> out;
        for (const auto& e : w->events)
            if (e.type != kEventHoverChanged && e.type != kEventMouseMove) out.push_back(e.type);
        return out;
    }

    StateScroller* pooled(QVWidget* container) {
        // The cast is unchecked and holds because the constructor installs a factory for this
        // type. The result can be null, for which callers that use it further test.
        return static_cast<StateScroller*>(QVWidget::getKineticScroller(container));
    }

    MessageQueue queue;
    ScriptedScroller scroller;
    KineticScrollPool pool;
};

TEST_F(TouchTest, PrimaryFingerDrivesThePointerPathAndASecondFingerOnlyTheTouchPath) {
    auto* a = place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* b = place<RecordingWidget>(root(), {200, 10, 100, 100});
    down(50, 50, 7);
    down(250, 50, 8);
    up(252, 52, 8);
    up(50, 50, 7);
    // The pointer events enclose the touch events: the mouse press comes before the touch press,
    // the mouse release after the touch release, and the click last. The second finger gets its
    // click with no mouse event around it.
    EXPECT_EQ(types(a), (std::vector<uint32_t>{kEventMouseDown, kEventTouchDown, kEventTouchUp, kEventMouseUp,
                                               kEventClick}));
    EXPECT_EQ(types(b), (std::vector<uint32_t>{kEventTouchDown, kEventTouchUp, kEventClick}));
    EXPECT_EQ(b->last(kEventTouchDown)->touch, 1);
    EXPECT_EQ(b->last(kEventClick)->touch, 1);
    EXPECT_EQ(ctx().touchPoints.used(), 0);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
}

TEST_F(TouchTest, SecondFingerThatPannedOrLeftTheClickDistanceDoesNotClick) {
    place<RecordingWidget>(root(), {10, 10, 100, 100});
    auto* b = place<RecordingWidget>(root(), {200, 10, 100, 100});
    // This finger stays down for the whole test, so that the later ones on the other widget count
    // as second fingers.
    down(50, 50, 1);
    // Released outside the widget and beyond 20 pixels of the press.
    down(250, 50, 2);
    // The widget spans x from 200 to 300. The release at 350 is outside it and 100 pixels from the
    // press at 250, so both conditions for a click fail.
    up(350, 50, 2);
    EXPECT_EQ(b->count(kEventClick), 0);
    // Released outside the widget but within 20 pixels: still a click.
    down(290, 50, 3);
    // The release at 305 is 5 pixels past the edge but only 15 from the press at 290, which is
    // within the 20 allowed.
    up(305, 50, 3);
    EXPECT_EQ(b->count(kEventClick), 1);
}

TEST_F(TouchTest, TapOnAFlingingListStopsTheFlingWithoutAClick) {
    auto* list = place<RecordingWidget>(root(), {10, 10, 300, 300});
    // The list is marked by hand because no pooled scroller is acquired for it; whether it flings
    // is answered by the scripted service.
    list->flags2 |= QVWidget::kHasKineticScroller;
    scroller.flinging = true;
    down(50, 50, 1);
    up(50, 50, 1);
    EXPECT_EQ(scroller.released, 1);
    // The mouse release still arrives after the fling is stopped. Just the click is withheld.
    EXPECT_EQ(list->count(kEventMouseUp), 1);
    EXPECT_EQ(list->count(kEventClick), 0);
    // Once the list rests, a tap clicks again.
    scroller.flinging = false;
    down(50, 50, 2);
    up(50, 50, 2);
    EXPECT_EQ(list->count(kEventClick), 1);
}

TEST_F(TouchTest, ReusedIdCancelsTheOldPointAndCancelReleasesTheCapture) {
    auto* a = place<RecordingWidget>(root(), {10, 10, 100, 100});
    down(50, 50, 4);
    EXPECT_EQ(QVWidget::getCapturedWidget(), a);
    // A second press with id 4 and no release between them: the old point is cancelled and a new
    // one takes its place, which gives one cancel, two presses and still one point in use.
    down(60, 60, 4);
    EXPECT_EQ(a->count(kEventTouchCancel), 1);
    EXPECT_EQ(a->count(kEventTouchDown), 2);
    EXPECT_EQ(ctx().touchPoints.used(), 1);
    core.postTouchCancel(main, 4);
    core.drainInputQueue();
    EXPECT_EQ(a->count(kEventTouchCancel), 2);
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
    EXPECT_EQ(ctx().touchPoints.used(), 0);
    // Unknown ids are ignored.
    up(50, 50, 99);
    moveTo(50, 50, 99);
    // Id 4 ended by cancels and id 99 never went down, so no release may have reached the widget
    // in the whole test.
    EXPECT_EQ(a->count(kEventTouchUp), 0);
}

TEST_F(TouchTest, TouchMoveCarriesTheDeltaSinceThePreviousPosition) {
    auto* a = place<RecordingWidget>(root(), {10, 10, 200, 200});
    down(50, 50, 1);
    moveTo(60, 45, 1);
    const WidgetEvent* m = a->last(kEventTouchMove);
    ASSERT_NE(m, nullptr);
    // The delta is in root pixels, 60 - 50 = 10 and 45 - 50 = -5. The position is relative to the
    // widget at (10, 10), so it becomes 60 - 10 = 50 and 45 - 10 = 35.
    EXPECT_EQ(m->deltaX, 10);
    EXPECT_EQ(m->deltaY, -5);
    EXPECT_EQ(m->x, 50);
    EXPECT_EQ(m->y, 35);
    const PointerTracker::Slot* s = ctx().touchPoints.slot(uint16_t(m->refId));
    ASSERT_NE(s, nullptr);
    // Travel adds up distances without their sign, so the step of -5 counts as 5.
    EXPECT_EQ(s->travel, (WidgetPoint{10, 5}));
}

class LongClickTest : public TouchTest {
protected:
    // Delivers the pending long-click message as the queue would at its due time.
    bool fire() {
        LongClickTimer& timer = ctx().touchDragState().longClick;
        // Without a pending message the result is false, so the tests also use this to show that
        // the timer was cancelled. The message goes straight to the timer, so no test has to wait,
        // and its due time is checked on each call.
        Message* m = timer.findMessage(LongClickTimer::messageId());
        if (!m) return false;
        EXPECT_DOUBLE_EQ(m->due, 0.8);
        timer.onMessageReceived(*m);
        return true;
    }
};

// Ignores LongClick and opens a menu on ContextMenu.
class MenuButton : public RecordingWidget {
public:
    bool onEvent(WidgetEvent& e) override {
        RecordingWidget::onEvent(e);
        // This replaces the answer of the base class: the long click is recorded but reported as
        // unhandled, which lets the context menu follow.
        return e.type == kEventContextMenu;
    }
};

TEST_F(LongClickTest, HeldPressGivesLongClickThenContextMenuAndNoClick) {
    auto* button = place<MenuButton>(root(), {10, 10, 100, 40});
    down(50, 30, 1);
    ASSERT_TRUE(fire());
    EXPECT_EQ(button->count(kEventLongClick), 1);
    EXPECT_EQ(button->count(kEventContextMenu), 1);
    EXPECT_EQ(button->last(kEventLongClick)->touch, 1);
    up(50, 30, 1);
    // The menu was handled, so the release of the same press must not click as well.
    EXPECT_EQ(button->count(kEventClick), 0);
    EXPECT_EQ(ctx().touchDragState().longClick.findMessage(LongClickTimer::messageId()), nullptr);
}

TEST_F(LongClickTest, UnhandledLongClickAndMenuLeaveTheClick) {
    auto* button = place<RecordingWidget>(root(), {10, 10, 100, 40});
    down(50, 30, 1);
    ASSERT_TRUE(fire());
    EXPECT_EQ(button->count(kEventContextMenu), 1);
    up(50, 30, 1);
    EXPECT_EQ(button->count(kEventClick), 1);
}

TEST_F(LongClickTest, HandledLongClickSkipsTheContextMenu) {
    auto* button = place<RecordingWidget>(root(), {10, 10, 100, 40});
    // Every event is now answered as handled, so the long click counts as taken and no menu event
    // follows it.
    button->answer = true;
    down(50, 30, 1);
    ASSERT_TRUE(fire());
    EXPECT_EQ(button->count(kEventLongClick), 1);
    EXPECT_EQ(button->count(kEventContextMenu), 0);
}

TEST_F(LongClickTest, ReleaseOrLostCaptureCancelsTheTimer) {
    place<RecordingWidget>(root(), {10, 10, 100, 40});
    down(50, 30, 1);
    up(50, 30, 1);
    EXPECT_FALSE(fire());
    down(50, 30, 2);
    // The finger is still down here; losing the capture alone must cancel the timer.
    QVWidget::setCapturedWidget(nullptr, 1, false);
    EXPECT_FALSE(fire());
}

TEST_F(LongClickTest, WidgetDeletedBeforeTheDelayGetsNothing) {
    auto* button = place<RecordingWidget>(root(), {10, 10, 100, 40});
    down(50, 30, 1);
    // The pointer to the button is dead from here on, so the checks look at the timer only.
    button->removeAndDelete();
    LongClickTimer& timer = ctx().touchDragState().longClick;
    EXPECT_EQ(timer.watched(), nullptr);
    // The message may be pending or gone, and both are accepted. If it is pending, its delivery
    // has to cope with a timer that watches nothing, as does the release after it.
    if (Message* m = timer.findMessage(LongClickTimer::messageId())) timer.onMessageReceived(*m);
    up(50, 30, 1);
}

// ---- touch-pad pans ----

TEST_F(TouchTest, PanOverContentThatCannotScrollGivesTwelveNotchesPerViewportWidth) {
    auto* a = place<RecordingWidget>(root(), {0, 0, 800, 600});
    core.postPanBegin(main, 100, 100, 0);
    core.postPanUpdate(main, -200, 150, 0);
    core.drainInputQueue();
    const WidgetEvent* w = a->last(kEventWheel);
    ASSERT_NE(w, nullptr);
    // Notches have the opposite sign to the pan: -200 across a width of 800 gives 200 * 12 / 800 =
    // 3, and 150 down a height of 600 gives -3.
    EXPECT_FLOAT_EQ(w->wheelX, 200.0f * 12 / 800);
    EXPECT_FLOAT_EQ(w->wheelY, -150.0f * 12 / 600);
    EXPECT_EQ(w->x, 100);
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kWheelPan);
}

TEST_F(TouchTest, PanOnAViewportWithoutAWidthGivesNoNotches) {
    auto* a = place<RecordingWidget>(root(), {0, 0, 800, 600});
    // The notch formula divides by the viewport's size, so a size of zero or below must give no
    // wheel event at all. The count runs over both rounds, so the second check covers the first
    // too.
    for (int32_t width : {0, -5555}) {
        main->width = width;
        main->height = width;
        core.postPanBegin(main, 100, 100, 0);
        core.postPanUpdate(main, -200, 150, 0);
        core.drainInputQueue();
        EXPECT_EQ(a->count(kEventWheel), 0) << width;
    }
}

TEST_F(TouchTest, PanBeginReleasesTheCaptureAndSetsCancelClick) {
    auto* a = place<RecordingWidget>(root(), {0, 0, 800, 600});
    press(50, 50);
    ASSERT_EQ(QVWidget::getCapturedWidget(), a);
    core.postPanBegin(main, 100, 100, 0);
    core.drainInputQueue();
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
    EXPECT_TRUE(QVWidget::getCancelClick());
    EXPECT_EQ(ctx().pointerState.pressedCount, 0);
    // A pan update in the wrong state is ignored.
    core.postFlingStop(main, 100, 100);
    core.postPanUpdate(main, -200, 0, 0);
    core.drainInputQueue();
    EXPECT_EQ(a->count(kEventWheel), 0);
}

TEST_F(TouchTest, PanOverScrollableContentDragsItAndFlingsAtTheEnd) {
    auto* list = place<RecordingWidget>(root(), {0, 0, 800, 600});
    scroller.container = list;
    core.postPanBegin(main, 100, 100, 0);
    core.postPanUpdate(main, -30, 10, 0);
    core.drainInputQueue();
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kDragging);
    ASSERT_EQ(scroller.dragDeltas.size(), 1u);
    // The deltas reach the container as pixels, not turned into notches.
    EXPECT_EQ(scroller.dragDeltas[0], (WidgetPoint{-30, 10}));
    EXPECT_EQ(list->count(kEventWheel), 0);
    // The container's scroller is dragging: the end flings it with 0.8.
    StateScroller* k = pooled(list);
    ASSERT_NE(k, nullptr);
    // The scripted service accepted the drag without touching this scroller, so its state, and the
    // flag on the list below, are set by hand to what a real drag would leave.
    k->setState(KineticScroller::kDragging);
    list->flags |= QVWidget::kKineticDrag;
    core.postPanEnd(main);
    core.drainInputQueue();
    EXPECT_EQ(scroller.dragEnds, (std::vector<QVWidget*>{list}));
    EXPECT_EQ(k->flings, (std::vector<double>{0.8}));
    // The fling went through the end of the drag to the pooled scroller, not through flingKinetic,
    // which would have left its factor here.
    EXPECT_TRUE(scroller.flings.empty());
    EXPECT_FALSE(list->flags & QVWidget::kKineticDrag);
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kNone);
    EXPECT_FALSE(QVWidget::getCancelClick());
    // A scroller that no longer drags (something else animates it) is left alone.
    core.postPanBegin(main, 100, 100, 0);
    core.postPanUpdate(main, -10, 0, 0);
    core.drainInputQueue();
    k = pooled(list);
    // The 0.8 of the first pan has to go first, or the check for an empty list would fail on it.
    k->flings.clear();
    k->setState(KineticScroller::kAnimating);
    core.postPanEnd(main);
    core.drainInputQueue();
    EXPECT_TRUE(k->flings.empty());
    EXPECT_EQ(k->state(), KineticScroller::kAnimating);
    EXPECT_TRUE(scroller.flings.empty());
    // At its end the content no longer scrolls: the pan goes on as wheel notches.
    scroller.scrolls = false;
    core.postPanBegin(main, 100, 100, 0);
    core.postPanUpdate(main, -80, 0, 0);
    core.drainInputQueue();
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kWheelPan);
    ASSERT_NE(list->last(kEventWheel), nullptr);
    // The container is still found, but it refuses the step, so the same update turns the pan into
    // a wheel pan: 80 * 12 / 800 = 1.2 notches.
    EXPECT_FLOAT_EQ(list->last(kEventWheel)->wheelX, 80.0f * 12 / 800);
}

// Zooms between 0.5 and 4.
class Zoomable : public RecordingWidget {
public:
    ZoomInfo getZoomInfo() override {
        ZoomInfo z;
        z.xMin = z.yMin = 0.5;
        z.xMax = z.yMax = 4;
        return z;
    }
};

TEST_F(TouchTest, TouchPadPinchZoomsTheNearestZoomableAncestor) {
    auto* zoomable = place<Zoomable>(root(), {0, 0, 800, 600});
    place<RecordingWidget>(zoomable, {10, 10, 200, 200});
    core.postPinchBegin(main, 50, 50);
    core.drainInputQueue();
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kPinching);
    // The point (50, 50) lies on the plain child, which does not zoom, so the search goes up to
    // its parent. The hover moves to that parent as well.
    EXPECT_EQ(ctx().touchDragState().gesture.target.get(), zoomable);
    EXPECT_EQ(QVWidget::getHoveredWidget(), zoomable);
    core.postPinchZoom(main, 1.5f, 60, 60);
    core.drainInputQueue();
    // The scale is posted as a float and compared as a double; 1.5 has an exact value in both, so
    // plain equality works.
    EXPECT_EQ(scroller.pinchScales, (std::vector<double>{1.5}));
    EXPECT_TRUE(QVWidget::getCancelClick());
    core.postPinchEnd(main);
    core.drainInputQueue();
    EXPECT_EQ(scroller.flings, (std::vector<double>{1.4}));
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kNone);
    // A zoom outside a pinch is ignored.
    core.postPinchZoom(main, 2.0f, 60, 60);
    core.drainInputQueue();
    EXPECT_EQ(scroller.pinchScales.size(), 1u);
}

// ---- the gesture decoder ----

class ZoomBox : public RecordingWidget {
public:
    ZoomBox() { decoder.setTarget(this); }
    bool onEvent(WidgetEvent& e) override {
        RecordingWidget::onEvent(e);
        // The event is recorded first, then the decoder's answer decides whether it was handled,
        // not the answer of the base class.
        return decoder.onEvent(e);
    }
    TouchGestureDecoder decoder;
};

TEST_F(TouchTest, PinchBelowTheHundredPixelFloorDoesNotZoom) {
    auto* box = place<ZoomBox>(root(), {0, 0, 600, 400});
    std::vector<double> zooms;
    // The callbacks refer to locals of this test while the box lives on in the fixture, so both
    // fingers are lifted before the body ends.
    box->decoder.onZoom = [&](double s, WidgetPoint, WidgetPoint) { zooms.push_back(s); };
    int starts = 0, ends = 0;
    box->decoder.onGestureStart = [&](WidgetPoint) { ++starts; };
    box->decoder.onGestureEnd = [&] { ++ends; };
    down(200, 200, 1);
    down(250, 200, 2);
    EXPECT_EQ(box->decoder.state(), TouchGestureDecoder::kPinching);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(scroller.pinchBegins, 1);
    moveTo(255, 200, 2);
    moveTo(195, 200, 1);
    ASSERT_FALSE(zooms.empty());
    // The fingers are 50 pixels apart at the start, then 55 and 60. Each axis counts as at least
    // 100, so the ratio stays exactly 1.
    for (double s : zooms) EXPECT_DOUBLE_EQ(s, 1.0);
    // Beyond the floor the separation counts.
    moveTo(400, 200, 2);
    // The x distance is now 400 - 195 = 205, while y is still 0 and counts as 100. The start
    // counts as 100 by 100, so the scale is about 228.1 / 141.4 = 1.61.
    EXPECT_NEAR(zooms.back(), std::sqrt(205.0 * 205 + 100 * 100) / std::sqrt(100.0 * 100 + 100 * 100), 1e-9);
    // Each zoom reported to the callback goes with one call to the scroll service.
    EXPECT_EQ(scroller.pinchScales.size(), zooms.size());
    up(400, 200, 2);
    EXPECT_EQ(box->decoder.state(), TouchGestureDecoder::kOneFingerLeft);
    EXPECT_EQ(ends, 1);
    up(195, 200, 1);
    EXPECT_EQ(box->decoder.state(), TouchGestureDecoder::kIdle);
    EXPECT_EQ(box->decoder.activePoints(), 0);
}

// The pinch a decoder begins first settles a scroller that moves another
// container above it; its own container's scroller is not stopped.
TEST_F(TouchTest, DecoderPinchSettlesTheScrollerOfAnotherContainer) {
    auto* outer = place<RecordingWidget>(root(), {0, 0, 800, 600});
    auto* box = place<ZoomBox>(outer, {0, 0, 600, 400});
    down(200, 200, 1);
    // The outer container moves (something else started its scroller).
    StateScroller* k = pooled(outer);
    ASSERT_NE(k, nullptr);
    // The state is set between the two presses, so that the outer container is already moving when
    // the second finger begins the pinch.
    k->setState(KineticScroller::kAnimating);
    EXPECT_TRUE(scroller.stopped.empty()) << "one finger is no pinch";
    down(350, 200, 2);
    EXPECT_EQ(box->decoder.state(), TouchGestureDecoder::kPinching);
    EXPECT_EQ(scroller.stopped, (std::vector<QVWidget*>{outer}));
    EXPECT_EQ(scroller.pinchBegins, 1);
    up(350, 200, 2);
    up(200, 200, 1);
    // With the box's own scroller running nothing else is stopped.
    scroller.stopped.clear();
    // Gives back the outer container's scroller, so that the box's own is the one left running in
    // the second half.
    pool.releaseAll();
    down(200, 200, 3);
    pooled(box)->setState(KineticScroller::kAnimating);
    down(350, 200, 4);
    EXPECT_TRUE(scroller.stopped.empty());
    up(350, 200, 4);
    up(200, 200, 3);
}

TEST_F(TouchTest, DecoderTakesThePointsOfItsChildren) {
    auto* box = place<ZoomBox>(root(), {0, 0, 600, 400});
    auto* child = place<RecordingWidget>(box, {0, 0, 300, 300});
    down(100, 100, 1);
    down(200, 100, 2);
    EXPECT_EQ(box->decoder.activePoints(), 2);
    // Both points now report to the container.
    moveTo(150, 120, 2);
    // Both fingers landed on the child, which covers them, yet the move goes straight to the box:
    // the child sees none, and the box sees it once.
    EXPECT_EQ(child->count(kEventTouchMove), 0);
    EXPECT_EQ(box->count(kEventTouchMove), 1);
}

} // namespace
} // namespace qv::test
