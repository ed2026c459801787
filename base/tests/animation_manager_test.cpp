#include "base/animation_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ui_config.h"

namespace {

using qv::AnimationManager;
using qv::AnimationObject;

struct Events {
    std::vector<std::string> log;
    std::vector<double> progress;
    int deleted = 0;
};

class Probe : public AnimationObject {
public:
    explicit Probe(Events& e) : e_(e) {}
    ~Probe() override { ++e_.deleted; }
    void onAnimationStart() override { e_.log.push_back("start"); }
    void onAnimationUpdate(double p) override {
        e_.progress.push_back(p);
        if (onUpdate) onUpdate(this);
    }
    void onAnimationStop(bool aborted) override { e_.log.push_back(aborted ? "abort" : "finish"); }
    std::function<void(Probe*)> onUpdate;

private:
    Events& e_;
};

constexpr int kLinear = 0;

struct Clock {
    double t = 0.0;
    AnimationManager m{&t};
};

TEST(AnimationManager, ProgressFollowsTheClockAndAFinishedAnimationIsNotifiedAndDeleted) {
    Events e;
    Clock c;
    c.m.startAnimation(new Probe(e), kLinear, 1.0);
    for (double t : {0.25, 0.5, 1.5}) {
        c.t = t;
        c.m.update();
    }
    EXPECT_EQ(e.progress, (std::vector<double>{0.25, 0.5, 1.0}));
    EXPECT_EQ(e.log, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(e.deleted, 1);
    EXPECT_FALSE(c.m.hasRunning());
}

TEST(AnimationManager, StartModesAndCurves) {
    struct Case {
        int32_t mode;
        double delay;
        int32_t curve;
        double firstUpdateAt; // clock at the first update
        double expected;      // progress at t = firstUpdateAt + 0.25 with duration 1
    };
    const Case cases[] = {
        {AnimationManager::kStartNow, 0.0, kLinear, 2.0, 1.0},            // long frame: progress jumps
        {AnimationManager::kStartOnFirstUpdate, 0.0, kLinear, 2.0, 0.25}, // starts at its first update
        {AnimationManager::kStartAfterDelay, 0.5, kLinear, 0.25, 0.0},    // still inside the delay
        {AnimationManager::kStartNow, 0.0, 200, 0.0, 0.25},               // unknown curve: linear
    };
    for (const Case& k : cases) {
        Events e;
        Clock c;
        auto* p = new Probe(e);
        c.m.startAnimation(p, k.curve, 1.0, k.mode, k.delay);
        c.t = k.firstUpdateAt;
        c.m.update();
        c.t = k.firstUpdateAt + 0.25;
        c.m.update();
        ASSERT_FALSE(e.progress.empty());
        EXPECT_DOUBLE_EQ(e.progress.back(), k.expected) << "mode " << k.mode << " curve " << k.curve;
    }
}

TEST(AnimationManager, InstantScopesAndZeroDurationsFinishAtTheNextFrame) {
    Events e;
    Clock c;
    c.m.beginInstant();
    c.m.startAnimation(new Probe(e), kLinear, 5.0);
    c.m.endInstant();
    c.m.startAnimation(new Probe(e), kLinear, -1.0); // negative counts as 0
    c.m.update();
    EXPECT_EQ(e.progress, (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(e.deleted, 2);
}

TEST(AnimationManager, RestartingNotifiesAnAbortOnceAndRunsWithTheNewTiming) {
    Events e;
    Clock c;
    auto* p = new Probe(e);
    c.m.startAnimation(p, kLinear, 1.0);
    c.t = 0.5;
    c.m.update();
    c.m.startAnimation(p, kLinear, 1.0); // from t = 0.5
    EXPECT_EQ(e.log, (std::vector<std::string>{"start", "abort", "start"}));
    c.t = 1.0;
    c.m.update();
    EXPECT_DOUBLE_EQ(e.progress.back(), 0.5);
    EXPECT_EQ(c.m.runningCount(), 1);
    // A restart from inside its own update keeps it running.
    p->onUpdate = [&](Probe* self) {
        self->onUpdate = nullptr;
        c.m.startAnimation(self, kLinear, 1.0);
    };
    c.t = 3.0;
    c.m.update();
    EXPECT_EQ(e.deleted, 0);
    EXPECT_EQ(c.m.runningCount(), 1);
}

TEST(AnimationManager, AbortFromInsideTheUpdateDefersTheDeletion) {
    Events e;
    Clock c;
    auto* p = new Probe(e);
    bool aliveAfterAbort = false;
    p->onUpdate = [&](Probe* self) {
        c.m.abort(self, true);
        aliveAfterAbort = e.deleted == 0;
    };
    c.m.startAnimation(p, kLinear, 1.0);
    c.t = 0.1;
    c.m.update();
    EXPECT_TRUE(aliveAfterAbort);
    EXPECT_EQ(e.deleted, 1);
    EXPECT_EQ(e.log, (std::vector<std::string>{"start", "abort"}));
}

TEST(AnimationManager, AbortAnywhereFindsTheManagerAndStopCallbacksAndListenersHearTheStop) {
    Events e;
    Clock a, b;
    auto* p = new Probe(e);
    std::vector<std::string> heard;
    p->setStopCallback(
        [&](AnimationObject*, bool aborted) { heard.push_back(aborted ? "cb-abort" : "cb-finish"); });
    struct Listener : qv::AnimationListener {
        std::vector<std::string>* heard;
        void onAnimationStop(AnimationObject*, bool aborted) override {
            heard->push_back(aborted ? "l-abort" : "l-finish");
        }
    } listener;
    listener.heard = &heard;
    p->addListener(&listener);
    b.m.startAnimation(p, kLinear, 1.0);
    AnimationManager::abortAnywhere(p);
    EXPECT_EQ(heard, (std::vector<std::string>{"cb-abort", "l-abort"}));
    EXPECT_EQ(e.deleted, 1);
    EXPECT_FALSE(b.m.hasRunning());
    // One that runs nowhere is deleted at once.
    AnimationManager::abortAnywhere(new Probe(e));
    EXPECT_EQ(e.deleted, 2);
}

// Two contexts on one thread: aborting through the other context's manager
// still stops the animation where it runs before it goes.
TEST(AnimationManager, AbortThroughAnotherManagerStopsItWhereItRuns) {
    Events e;
    Clock a, b;
    auto* p = new Probe(e);
    b.m.startAnimation(p, kLinear, 1.0);
    a.m.abort(p, true);
    EXPECT_EQ(e.log, (std::vector<std::string>{"start", "abort"}));
    EXPECT_EQ(e.deleted, 1);
    EXPECT_FALSE(b.m.hasRunning());
    // Without delete it stays, stopped.
    auto* q = new Probe(e);
    b.m.startAnimation(q, kLinear, 1.0);
    a.m.abort(q, false);
    EXPECT_FALSE(q->isRunning());
    EXPECT_EQ(e.deleted, 1);
    delete q;
}

// Frames are due now while an animation moves; resting ones ask only for
// their end, the nearest first, and a start makes an animation move again.
TEST(AnimationManager, RestingAnimationsAskForAFrameOnlyAtTheirEnd) {
    Events e;
    Clock c;
    EXPECT_EQ(c.m.nextUpdateTime(), AnimationManager::kNever);
    auto* moving = new Probe(e);
    auto* longer = new Probe(e);
    c.m.startAnimation(moving, kLinear, 2.0);
    c.m.startAnimation(longer, kLinear, 6.0);
    longer->setResting(true);
    c.t = 0.5;
    EXPECT_EQ(c.m.nextUpdateTime(), 0.5) << "one still moves";
    moving->setResting(true);
    EXPECT_EQ(c.m.nextUpdateTime(), 2.0) << "the nearest end";
    c.t = 2.5;
    EXPECT_EQ(c.m.nextUpdateTime(), 2.5) << "an end that has passed is due now";
    c.m.update();
    EXPECT_EQ(e.log.back(), "finish");
    EXPECT_EQ(c.m.nextUpdateTime(), 6.0);
    // Restarted, it moves again; one waiting for its first update has no end yet.
    c.m.startAnimation(longer, kLinear, 1.0);
    EXPECT_FALSE(longer->isResting());
    EXPECT_EQ(c.m.nextUpdateTime(), 2.5);
    c.m.startAnimation(longer, kLinear, 1.0, AnimationManager::kStartOnFirstUpdate);
    longer->setResting(true);
    EXPECT_EQ(c.m.nextUpdateTime(), 2.5);
}

// An animation in its start delay shows its start from its first update
// on and moves nothing until its start: after that update it asks for a
// frame only then. Updates in between (frames drawn for something else)
// keep its progress at 0; a restart asks for its first update again.
TEST(AnimationManager, ADelayedAnimationAsksForAFrameAtItsStart) {
    Events e;
    Clock c;
    auto* delayed = new Probe(e);
    c.m.startAnimationDelayed(delayed, kLinear, 1.0, 0.5);
    EXPECT_EQ(c.m.nextUpdateTime(), 0.0) << "its first update shows its start";
    c.m.update();
    EXPECT_EQ(c.m.nextUpdateTime(), 0.5);
    c.t = 0.3;
    EXPECT_EQ(c.m.nextUpdateTime(), 0.5);
    c.m.update();
    EXPECT_EQ(e.progress, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(c.m.nextUpdateTime(), 0.5);
    auto* moving = new Probe(e);
    c.m.startAnimation(moving, kLinear, 2.0);
    EXPECT_EQ(c.m.nextUpdateTime(), 0.3) << "another one moves";
    c.m.abort(moving, true);
    c.t = 0.5;
    EXPECT_EQ(c.m.nextUpdateTime(), 0.5) << "its start is due";
    c.m.update();
    c.t = 0.75;
    EXPECT_EQ(c.m.nextUpdateTime(), 0.75) << "it moves";
    c.m.startAnimationDelayed(delayed, kLinear, 1.0, 0.5);
    EXPECT_EQ(c.m.nextUpdateTime(), 0.75) << "restarted, it shows its start again";
    c.m.update();
    EXPECT_EQ(c.m.nextUpdateTime(), 1.25);
}

// The callback depth is above 0 inside the start and stop callbacks of
// every kind (the animation's own, its stop callback, listeners), and 0
// during updates and outside.
TEST(AnimationManager, CallbackDepthCountsStartAndStopCallbacksOnly) {
    Clock c;
    std::vector<std::string> seen;
    class Recorder : public AnimationObject {
    public:
        Recorder(AnimationManager& m, std::vector<std::string>& s) : m_(m), s_(s) {}
        void onAnimationStart() override { note("start"); }
        void onAnimationUpdate(double) override { note("update"); }
        void onAnimationStop(bool aborted) override { note(aborted ? "abort" : "finish"); }
        void note(const char* what) {
            s_.push_back(std::string(what) + " " + std::to_string(m_.callbackDepth()));
        }

    private:
        AnimationManager& m_;
        std::vector<std::string>& s_;
    };
    struct Listener : qv::AnimationListener {
        Listener(AnimationManager& m, std::vector<std::string>& s) : m_(m), s_(s) {}
        void onAnimationStart(AnimationObject*) override { s_.push_back("listener start " + depth()); }
        void onAnimationStop(AnimationObject*, bool) override { s_.push_back("listener stop " + depth()); }
        std::string depth() const { return std::to_string(m_.callbackDepth()); }
        AnimationManager& m_;
        std::vector<std::string>& s_;
    } listener(c.m, seen);
    auto* a = new Recorder(c.m, seen);
    a->addListener(&listener);
    a->setStopCallback([&](AnimationObject*, bool) { seen.push_back("callback " + listener.depth()); });
    c.m.startAnimation(a, kLinear, 1.0);
    c.t = 0.5;
    c.m.update();
    c.m.startAnimation(a, kLinear, 1.0); // a restart stops it first
    c.t = 2.0;
    c.m.update();
    EXPECT_EQ(c.m.callbackDepth(), 0);
    const std::vector<std::string> expected = {
        "start 1", "listener start 1", "update 0", "abort 1",  "callback 1", "listener stop 1",
        "start 1", "listener start 1", "update 0", "finish 1", "callback 1", "listener stop 1",
    };
    EXPECT_EQ(seen, expected);
    auto* b = new Recorder(c.m, seen);
    seen.clear();
    c.m.startAnimation(b, kLinear, 1.0);
    c.m.abort(b, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"start 1", "abort 1"}));
}

TEST(UIConfig, DefaultsOfTheTunables) {
    qv::UIConfig c;
    EXPECT_EQ(c.animationDurationScale, 1.0);
    EXPECT_EQ(c.doubleClickTime, 0.4);
    EXPECT_EQ(c.tooltipShowDelay, 1.0);
    EXPECT_EQ(c.borderHitSize[0], 10);
    EXPECT_EQ(c.borderHitSize[1], 40);
    EXPECT_EQ(c.dragThreshold[1], 20);
    EXPECT_EQ(c.animEasingMaximize, 25u);
    EXPECT_EQ(c.gamepadRepeatStartDelay, 0.25);
    EXPECT_EQ(c.overlayScrollbarFadeDelayMs, 1500);
    EXPECT_EQ(c.tooltipMargin[1], 25);
    EXPECT_EQ(c.cacheDrawLists, 1);
    EXPECT_EQ(c.popupViewportMode, 1);
}

} // namespace
