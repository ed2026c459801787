#include "base/ui_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_env.h"
#include "base/run_loop.h"
#include "process_test_support.h"

namespace {

using kmo_test::callLog;
using qv::Core;
using qv::FrameWidget;
using qv::UIContext;

class LoggingRoot : public FrameWidget {
public:
    void resolveStyle() override { callLog().push_back("resolveStyle"); }
    void setScale(float, bool) override { callLog().push_back("setScale"); }
    void layoutWindowTree() override { callLog().push_back("layout"); }
    void paintRoot(uint16_t) override {
        callLog().push_back("paint");
        ++paints;
    }
    qv::CursorRecord resolveCursor() override { return {7, 1, 2}; }
    int paints = 0;
};

class Handler : public qv::MessageHandler {
public:
    explicit Handler(qv::MessageQueue* q) : qv::MessageHandler(q) {}
    void onMessageReceived(qv::Message&) override { callLog().push_back("message"); }
};

class LoggingAnimation : public qv::AnimationObject {
public:
    void onAnimationUpdate(double) override { callLog().push_back("animation"); }
};

// An environment with one attached context whose first viewport shows a root.
struct Frame {
    Frame() {
        context = e.env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        viewport = context->viewports().getActiveViewport();
        viewport->root = &root;
        viewport->visible = true;
        context->attach();
    }
    ~Frame() {
        context->detach();
        qv::setCurrentUIContext(nullptr);
    }
    // One frame of the input core; answers the wake timeout it leaves.
    int32_t run() {
        qv::processInputQueue(e.env);
        return e.env.core().wakeTimeout;
    }
    // Frames until nothing more is painted.
    void settle() {
        for (int i = 0; i < 10; ++i) run();
    }

    kmo_test::InitializedEnv e;
    LoggingRoot root;
    UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
};

size_t at(const std::vector<std::string>& log, const std::string& entry) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == entry) return i;
    return log.size();
}

TEST(UIContextFrame, UpdateRunsItsStepsInOrder) {
    Frame f;
    f.settle();
    Handler handler(&f.context->messageQueue());
    handler.postMessage(::QVID("m"));
    qv::async::RunLoop::current().post([] { callLog().push_back("runloop"); });
    f.context->animations().startAnimation(new LoggingAnimation(), 0, 1.0);
    jx::Slot<> perFrame([] { callLog().push_back("perFrame"); });
    f.context->perFrame.connect(perFrame);
    jx::Slot<uint16_t, qv::Viewport*> afterPaint(
        [](uint16_t, qv::Viewport*) { callLog().push_back("afterPaint"); });
    f.context->afterPaint.connect(afterPaint);
    f.context->invalidateAllViewports();
    callLog().clear();
    f.run();
    const char* order[] = {"setScale",     "app.onFrame", "runloop", "message", "animation",
                           "resolveStyle", "perFrame",    "layout",  "paint",   "afterPaint"};
    const auto& log = callLog();
    for (const char* step : order) EXPECT_LT(at(log, step), log.size()) << step;
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(at(log, order[i - 1]), at(log, order[i])) << order[i - 1] << " before " << order[i];
    EXPECT_EQ(f.e.env.core().wakeTimeout, 0); // the animation still runs
}

TEST(UIContextFrame, AnIdleContextLeavesTheWakeTimeoutAndTheFrameNumber) {
    Frame f;
    f.settle();
    uint64_t frame = f.context->frameNumber();
    int paints = f.root.paints;
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);
    EXPECT_EQ(f.context->frameNumber(), frame);
    EXPECT_EQ(f.root.paints, paints);
}

TEST(UIContextFrame, WakeTimeoutFollowsMessagesTimersRepeatsAndAnimations) {
    Frame f;
    f.settle();
    Handler handler(&f.context->messageQueue());
    handler.postMessageDelayed(::QVID("later"), nullptr, 0.25);
    f.run(); // the post itself asked for a wake-up
    EXPECT_EQ(f.run(), 250);
    f.e.backend.now = 0.1;
    EXPECT_EQ(f.run(), 150);
    f.e.backend.now = 0.3;
    f.run(); // delivered
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);

    f.context->armGamepadRepeat(2, f.e.backend.now); // due in 0.25 s
    EXPECT_EQ(f.run(), 250);
    f.context->disarmGamepadRepeat(2);

    f.context->animations().startAnimation(new LoggingAnimation(), 0, 1.0);
    EXPECT_EQ(f.run(), 0);
    for (int i = 0; i < 70; ++i) f.run();
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);
}

TEST(UIContextFrame, AnimationClockRunsAtTheDurationScale) {
    Frame f;
    f.context->config().animationDurationScale = 2.0;
    double before = f.context->animationTime();
    f.run();
    EXPECT_NEAR(f.context->animationTime() - before, 1.0 / 30.0, 1e-12);
    EXPECT_NEAR(f.context->animationDeltaTime(), 1.0 / 30.0, 1e-12);
}

TEST(UIContextFrame, AnInvalidatedViewportIsPaintedForTheRepaintFrameCount) {
    Frame f;
    f.e.env.core().repaintFrames = 3;
    f.settle();
    int paints = f.root.paints;
    f.context->invalidateAllViewports();
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(f.run(), 0);
    f.run();
    f.run();
    f.run();
    EXPECT_EQ(f.root.paints - paints, 3);
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);
}

TEST(UIContextFrame, HiddenFocusMovesToTheNearestShownAncestorAndHoverIsCleared) {
    Frame f;
    FrameWidget panel, group, field;
    panel.parent = &f.root;
    group.parent = &panel;
    field.parent = &group;
    f.context->focused = &field;
    f.context->hovered = &field;
    group.flags |= FrameWidget::kHiddenBits;
    f.run();
    EXPECT_EQ(f.context->focused, &panel);
    EXPECT_EQ(f.context->hovered, nullptr);

    // A chain hidden up to the root: focus is cleared.
    f.context->focused = &field;
    f.root.flags |= 0x8000;
    f.run();
    EXPECT_EQ(f.context->focused, nullptr);
    f.root.flags = 0;
}

TEST(UIContextFrame, CursorComesFromTheFirstWidgetThatTakesThePointer) {
    Frame f;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, qv::CursorRecord());
    EXPECT_EQ(f.e.env.core().cursorViewport, f.viewport);
    FrameWidget child;
    child.parent = &f.root;
    child.flags = FrameWidget::kNoPointer; // skipped: the root answers
    f.context->hovered = &child;
    f.context->pointerViewport = 0xFFFF;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, (qv::CursorRecord{7, 1, 2}));
    f.context->hovered = nullptr;
}

TEST(UIContextFrame, GamepadRepeatsFireInDueOrderAndRearmAheadOfEqualDueTimes) {
    Frame f;
    f.context->config().gamepadRepeatInterval = 0.5;
    f.context->armGamepadRepeat(4, 0.0);
    f.context->armGamepadRepeat(1, 0.0); // same due time: linked ahead of 4
    EXPECT_EQ(f.context->gamepadRepeatHead(), 1);
    f.e.backend.now = 0.3;
    f.context->clearQueuedKeys();
    f.run();
    ASSERT_EQ(f.context->queuedKeys().size(), 2u);
    EXPECT_EQ(f.context->queuedKeys()[0].key, 95 + 1); // list order
    EXPECT_EQ(f.context->queuedKeys()[1].key, 95 + 4);
    // Both re-armed at 0.8; the one re-armed last goes first.
    EXPECT_EQ(f.context->gamepadRepeatHead(), 4);
    EXPECT_DOUBLE_EQ(f.context->gamepadRepeat(1).due, 0.8);
    EXPECT_EQ(f.context->gamepadRepeat(4).next, 1);
    f.context->disarmGamepadRepeat(1);
    f.context->disarmGamepadRepeat(4);
    EXPECT_EQ(f.context->gamepadRepeatHead(), UIContext::kNoEntry);
}

TEST(UIContext, CreationKeepsTheCurrentContextAndSizesTheFirstViewport) {
    kmo_test::InitializedEnv e;
    qv::setCurrentUIContext(nullptr);
    EXPECT_EQ(qv::animationManagerIfAny(), nullptr);
    UIContext* first = e.env.allocateUIContextSlot();
    EXPECT_EQ(qv::currentUIContext(), first);
    UIContext* second = e.env.allocateUIContextSlot();
    EXPECT_EQ(qv::currentUIContext(), first);
    qv::Viewport* v = second->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 1200);
    EXPECT_EQ(v->height, 680);
    EXPECT_EQ(v->platformWidth, 1200);
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 96);
    v->scale = 200;
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 0x3000);
    v->scale = 0.001f;
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 1);
    EXPECT_EQ(&qv::animationManager(), &first->animations());
    // Each context holds a reference on the default style context.
    EXPECT_EQ(e.env.defaultStyleContext()->refCount(), 3);
}

TEST(UIContext, CloseRequestOfTheActiveViewportAsksTheApplication) {
    Frame f;
    auto* app = static_cast<kmo_test::RecordingApp*>(f.context->application());
    ASSERT_NE(app, nullptr);
    app->vetoClose = 1;
    f.e.env.requestCloseOrQuit();
    EXPECT_FALSE(f.viewport->closing);
    app->vetoClose = 0;
    f.e.env.requestCloseOrQuit();
    EXPECT_TRUE(f.viewport->closing);
    f.run(); // closing viewports are destroyed by the clock step
    EXPECT_EQ(f.context->viewports().getActiveViewport(), nullptr);
    f.e.env.requestCloseOrQuit(); // no active viewport: quit
    EXPECT_TRUE(f.context->quitRequested());
    EXPECT_GE(f.e.backend.wakes, 1);
}

} // namespace
