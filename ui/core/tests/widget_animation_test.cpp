/*
 * These tests drive widget animations with a hand-moved clock, so results depend on the chosen
 * times and not on real time. An animation goes to the manager through startAnimation, and each
 * update() applies the state for the current clock value to the widget. Target records the stop
 * events and integer values that come back. Later tests cover the link to widget lifetime: a
 * closing animation vetoes deletion, and the widget goes in a later processDeferredDeletes pass.
 */
#include <gtest/gtest.h>

#include "test_widgets.h"
#include "ui/core/widget_animation.h"

using namespace qv;
using namespace qv::test;

namespace {

// Counts the AnimationStop events it receives.
struct Target : QVWidget {
    int stops = 0, aborted = 0;
    int32_t value = 0;
    bool closing = false;
    // The type check must come first, because the cast to WidgetEventAnimationStop is unchecked
    // and only valid for that event. Other events are reported as not handled.
    bool onEvent(WidgetEvent& e) override {
        if (e.type != kEventAnimationStop) return false;
        ++stops;
        if (static_cast<WidgetEventAnimationStop&>(e).aborted) ++aborted;
        return true;
    }
    void setValue(int32_t v) override { value = v; }
    int32_t getValue() const override { return value; }
    // Nothing is started here. The flag only lets a test claim that a closing animation has begun,
    // which the dying hook turns into a veto.
    bool animateHide() override { return closing; }
};

class WidgetAnimationTest : public WidgetTest {
protected:
    double clock = 0;
    // The manager keeps the address of clock, so clock is declared above it. Moving clock has no
    // effect on widgets until update() runs.
    AnimationManager manager{&clock};
    // Steps an animation through its whole duration in equal parts: 1.0 with 4 frames moves the
    // clock by 0.25 before each update. frames must be above zero. Callers hand over a fresh
    // object and do not use the pointer after it has ended.
    void run(AnimationObject* a, double duration, int frames) {
        manager.startAnimation(a, 0, duration);
        for (int i = 1; i <= frames; ++i) {
            clock += duration / frames;
            manager.update();
        }
    }
};

} // namespace

TEST_F(WidgetAnimationTest, EveryEndSendsExactlyOneStopEvent) {
    Target w;
    run(new WidgetAnimationOpacity(&w, 0.001f, 1.0f, false), 1.0, 4);
    EXPECT_EQ(w.stops, 1);
    EXPECT_EQ(w.opacity, 1.0f);
    auto* a = new WidgetAnimationOpacity(&w, 1.0f, 0.5f, false);
    manager.startAnimation(a, 0, 1.0);
    // No update() has run yet, so this also covers stopping before the first frame. It still sends
    // a stop event, marked as aborted, which brings the totals to 2 stops and 1 aborted.
    WidgetAnimations::finishAnimationsOf(&w);
    EXPECT_EQ(w.stops, 2);
    EXPECT_EQ(w.aborted, 1);
    EXPECT_EQ(WidgetAnimations::liveCount(), 0);
    // Deleting the widget aborts what still runs on it first.
    auto* doomed = new Target;
    manager.startAnimation(new WidgetAnimationOpacity(doomed, 1.0f, 0.0f, false), 0, 1.0);
    delete doomed;
    EXPECT_EQ(WidgetAnimations::liveCount(), 0);
    EXPECT_FALSE(manager.hasRunning());
}

TEST_F(WidgetAnimationTest, ValueDeltaOnAnIntegerWidgetAddsTheWholeDelta) {
    Target w;
    w.value = 5;
    // Forty frames of 0.25 each: each step alone truncates to nothing.
    run(new WidgetAnimationValueDelta(&w, 10.0), 1.0, 40);
    EXPECT_EQ(w.value, 15);
    // Other changes during the animation are kept.
    auto* a = new WidgetAnimationValueDelta(&w, 10.0);
    manager.startAnimation(a, 0, 1.0);
    clock += 0.5;
    manager.update();
    // The animation must add to the current value rather than write start plus progress. From 15,
    // the full delta of 10 and this outside 100 give 125; an absolute write would lose the 100.
    w.value += 100;
    clock += 0.5;
    manager.update();
    EXPECT_EQ(w.value, 125);
}

TEST_F(WidgetAnimationTest, SlidesTakeTheirRectangleAtTheFirstFrame) {
    Target w;
    w.setRect({10, 20, 30, 40});
    // The rectangle passed in acts as an offset: y goes from 20 to 20 + 40 = 60, and the zero
    // width and height leave the size at 30 by 40.
    run(WidgetAnimationRect::rectTo(&w, {0, 40, 0, 0}, WidgetAnimationRect::kSlideOut), 1.0, 2);
    EXPECT_EQ(w.rect, (jx::Rect{10, 60, 30, 40}));
    // A slide-in runs the other way, from the offset position back to the widget's own. With y at
    // 60 it starts near 100 and ends at 60. The tolerance of 1 below allows for the small step
    // already taken.
    auto* in = WidgetAnimationRect::rectTo(&w, {0, 40, 0, 0}, WidgetAnimationRect::kSlideIn);
    manager.startAnimation(in, 0, 1.0);
    clock += 0.0001;
    manager.update();
    EXPECT_NEAR(w.rect.y, 100, 1);
    clock += 1.0;
    manager.update();
    EXPECT_EQ(w.rect.y, 60);
    // An empty rectangle aborts the slide.
    Target empty;
    run(WidgetAnimationRect::rectTo(&empty, {0, 40, 0, 0}, WidgetAnimationRect::kSlideOut), 1.0, 1);
    EXPECT_EQ(empty.rect, jx::Rect{});
    EXPECT_EQ(empty.aborted, 1);
}

TEST_F(WidgetAnimationTest, TransformScaleIsClampedAtZero) {
    Target w;
    RenderTransform from, to;
    // The target lies below zero, so late in the run an unclamped scale would be negative. The
    // check expects exactly 0.
    to.scale = -1.0f;
    auto* a = new WidgetAnimationRenderTransform(&w, from, to, true);
    manager.startAnimation(a, 0, 1.0);
    clock += 0.75;
    manager.update();
    ASSERT_NE(w.getRenderTransform(), nullptr);
    EXPECT_EQ(w.getRenderTransform()->scale, 0.0f);
    clock += 0.5;
    manager.update();
    EXPECT_EQ(w.getVisibility(), QVWidget::kGone);
}

TEST_F(WidgetAnimationTest, ClosingAnimationDelaysDeletionUntilTheNextPass) {
    QVWidget parent;
    auto* w = new Target;
    parent.insertChild(w, 0, nullptr, 0);
    WidgetSafePtrT<QVWidget> alive(w);
    w->closing = true;
    uint8_t veto = 0;
    // Calling the hook directly tests the veto by itself, without removeAndDelete. It rises from 0
    // to 1 because animateHide returns true.
    WidgetAnimations::dyingHook(w, &veto);
    EXPECT_EQ(veto, 1);
    // A completed closing fade queues the widget; an aborted one does not.
    run(new WidgetAnimationOpacity(w, 1.0f, 0.001f, true), 1.0, 2);
    EXPECT_TRUE(alive);
    WidgetAnimations::processDeferredDeletes();
    EXPECT_FALSE(alive);
    EXPECT_EQ(parent.childCount(), 0);

    auto* kept = new Target;
    parent.insertChild(kept, 0, nullptr, 0);
    WidgetSafePtrT<QVWidget> keptAlive(kept);
    manager.startAnimation(new WidgetAnimationOpacity(kept, 1.0f, 0.001f, true), 0, 1.0);
    WidgetAnimations::finishAnimationsOf(kept);
    WidgetAnimations::processDeferredDeletes();
    EXPECT_TRUE(keptAlive);
    // With no animation left on the widget, this leads to removal but not deletion: after the pass
    // it has no parent and the test still owns it, hence the delete.
    WidgetAnimations::removeAfterAnimations(kept);
    WidgetAnimations::processDeferredDeletes();
    EXPECT_EQ(kept->parent, nullptr);
    delete kept;
}

TEST_F(WidgetAnimationTest, CallbackSeesStartProgressAndEnd) {
    Target w;
    std::vector<double> seen;
    run(new WidgetAnimationCallback(&w, [&](WidgetAnimationCallback*, double p) { seen.push_back(p); }), 1.0,
        2);
    // Two frames plus the start give at least three calls. The lower bound leaves room for an
    // extra call at the end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_EQ(WidgetAnimations::findAnimation(&w), nullptr);
}

TEST_F(WidgetAnimationTest, TheContextRoutesRealDeletionsAndInsertionsToTheHooks) {
    QVWidget parent;
    struct Opening : Target {
        int shows = 0;
        // The comma expression counts the call and returns false, so no opening animation is
        // reported.
        bool animateShow() override { return ++shows, false; }
    };
    auto* closing = new Opening;
    parent.insertChild(closing, 0, nullptr, 0);
    EXPECT_EQ(closing->shows, 1) << "an insertion may start the opening animation";
    WidgetSafePtrT<QVWidget> alive(closing);
    closing->closing = true;
    closing->removeAndDelete();
    ASSERT_TRUE(alive) << "a closing animation vetoes the deletion";
    EXPECT_EQ(closing->parent, &parent);

    auto* plain = new Target;
    parent.insertChild(plain, 0, nullptr, 0);
    WidgetSafePtrT<QVWidget> plainAlive(plain);
    plain->removeAndDelete();
    EXPECT_FALSE(plainAlive);
    // The vetoed widget is the one child left, since only plain was really deleted.
    EXPECT_EQ(parent.childCount(), 1);
}
