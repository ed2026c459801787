#include "app/ui_context.h"

#include <gtest/gtest.h>

#include "base/text_id.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/css/transitions.h"

#include <string>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "base/run_loop.h"
#include "process_test_support.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_animation.h"

namespace {

using kmo_test::callLog;
using qv::Core;
using qv::QVWidget;
using qv::UIContext;

// A widget in the active viewport's tree that logs the frame steps that reach it.
class Probe : public QVWidget {
public:
    bool resolveStyle(const qv::css::ComputedStyle* inherited, const jx::FontDescription* font,
                      const qv::TextValues* text) override {
        callLog().push_back("resolveStyle");
        return QVWidget::resolveStyle(inherited, font, text);
    }
    bool setScale(float scale, bool force) override {
        callLog().push_back("setScale");
        return QVWidget::setScale(scale, force);
    }
    void layoutChildren(qv::LayoutPassContext& context, bool force, bool underTransform) override {
        callLog().push_back("layout");
        QVWidget::layoutChildren(context, force, underTransform);
    }
    void onPaint(qv::DrawList& list, qv::PaintProps& props) override {
        callLog().push_back("paint");
        ++paints;
        QVWidget::onPaint(list, props);
    }
    qv::CursorInfo getCursor() override { return {7, cursor}; }
    int paints = 0;
    const void* cursor = nullptr;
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

// An environment with one attached context whose first viewport shows a
// probe widget in its root.
struct Frame {
    // host: published in the host slot while the context attaches.
    explicit Frame(qv::HostInterface* host = nullptr) {
        qv::hostInterfaceSlots()[0] = host;
        context = e.env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        viewport = context->viewports().getActiveViewport();
        viewport->visible = true;
        probe = new Probe();
        root()->getContentRoot()->insertChild(probe, 0, nullptr, 0);
        probe->setRect({10, 10, 100, 40});
        context->attach();
        qv::hostInterfaceSlots()[0] = nullptr;
    }
    ~Frame() {
        context->detach();
        qv::setCurrentUIContext(nullptr);
    }
    QVWidget* root() { return viewport->root; }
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
    UIContext* context = nullptr;
    qv::Viewport* viewport = nullptr;
    Probe* probe = nullptr;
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
    f.probe->invalidateStyle();
    f.probe->invalidateLayout(1, true);
    f.viewport->contentScale = 1.5f; // a new scale reaches the trees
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
    int paints = f.probe->paints;
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);
    EXPECT_EQ(f.context->frameNumber(), frame);
    EXPECT_EQ(f.probe->paints, paints);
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

// Less than a millisecond before a message or a gamepad repeat is due the
// UI thread still sleeps a millisecond: a wait of 0 would find nothing due
// and come again and again until it is.
TEST(UIContextFrame, TheWakeTimeoutIsRoundedUpToTheNextWholeMillisecond) {
    Frame f;
    f.settle();
    Handler handler(&f.context->messageQueue());
    handler.postMessageDelayed(::QVID("later"), nullptr, 0.25);
    f.run();
    struct Case {
        double now;
        int32_t timeout;
    };
    for (const Case c : {Case{0.2496, 1}, Case{0.249, 1}, Case{0.2489, 2}, Case{0.0501, 200}}) {
        f.e.backend.now = c.now;
        EXPECT_EQ(f.run(), c.timeout) << "at " << c.now;
    }
    f.e.backend.now = 0.25;
    f.run(); // delivered
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);

    f.context->armGamepadRepeat(2, f.e.backend.now); // due at 0.5
    f.e.backend.now = 0.4997;
    EXPECT_EQ(f.run(), 1);
    f.context->disarmGamepadRepeat(2);
}

TEST(UIContextFrame, AnimationClockRunsAtTheDurationScale) {
    Frame f;
    f.context->config().animationDurationScale = 2.0;
    double before = f.context->animationTime();
    f.run();
    EXPECT_NEAR(f.context->animationTime() - before, 1.0 / 30.0, 1e-12);
    EXPECT_NEAR(f.context->animationDeltaTime(), 1.0 / 30.0, 1e-12);
}

// A scroller that always flings and keeps the frame delta of each step.
class DeltaScroller : public qv::KineticScroller {
public:
    int32_t state() const override { return kFlinging; }
    void beginDrag() override {}
    bool dragBy(qv::WidgetPoint, int32_t) override { return false; }
    void fling(double) override {}
    void endDrag() override {}
    void stop() override {}
    void animateScrollBy(int32_t, int32_t, bool, double, double) override {}
    void animateScrollTo(int32_t, int32_t) override {}
    void revealWidget(QVWidget*, int32_t, int32_t, double) override {}
    void zoomByWheel(float, float, qv::WidgetPoint) override {}
    void beginPinch(qv::WidgetPoint) override {}
    bool pinchZoom(double, double, double, qv::WidgetPoint) override { return false; }
    void step() override { steps().push_back(frameDelta()); }
    static std::vector<double>& steps() {
        static std::vector<double> s;
        return s;
    }

protected:
    void reset() override {}
};

TEST(UIContextFrame, KineticScrollersStepOverTheFrameDelta) {
    Frame f;
    qv::KineticScrollPool& pool = f.context->kineticScrollers();
    ASSERT_TRUE(pool.installScrollers([] { return std::make_unique<DeltaScroller>(); }));
    ASSERT_NE(pool.acquire(f.probe), nullptr);
    DeltaScroller::steps().clear();
    f.context->config().animationDurationScale = 2.0;
    f.run();
    ASSERT_FALSE(DeltaScroller::steps().empty());
    EXPECT_NEAR(DeltaScroller::steps().back(), f.context->animationDeltaTime(), 1e-12);
    EXPECT_NEAR(DeltaScroller::steps().back(), 1.0 / 30.0, 1e-12);
    pool.releaseAll();
}

TEST(UIContextFrame, AnInvalidatedViewportIsPaintedForTheRepaintFrameCount) {
    Frame f;
    f.e.env.core().repaintFrames = 3;
    f.settle();
    int paints = f.probe->paints;
    f.context->invalidateAllViewports();
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(f.run(), 0);
    f.run();
    f.run();
    f.run();
    EXPECT_EQ(f.probe->paints - paints, 3);
    EXPECT_EQ(f.run(), Core::kNoWakeTimeout);
}

TEST(UIContextFrame, HoverAndFocusLeaveHiddenWidgetsBeforeStylesAreResolved) {
    Frame f;
    f.settle();
    qv::QVWidget::setHoveredWidget(f.probe, false);
    qv::QVWidget::setFocusedWidget(f.probe, 1);
    ASSERT_EQ(f.context->widgets().hovered, f.probe);
    f.probe->setVisibility(qv::QVWidget::kInvisible);
    f.run();
    EXPECT_NE(f.context->widgets().hovered, f.probe);
    EXPECT_NE(f.context->widgets().focused, f.probe);
}

TEST(UIContextFrame, AStillPointerHoversTheWidgetThatLayoutMovedUnderIt) {
    Frame f;
    f.settle();
    // The pointer rests at (200, 30), beside the probe.
    f.e.env.core().postPointerMove(f.viewport, 200, 30, 0);
    f.run();
    EXPECT_NE(f.context->widgets().hovered, f.probe);
    // The probe moves under the still pointer: hovered in the frame of the move.
    f.probe->setRect({150, 10, 100, 40});
    f.run();
    EXPECT_EQ(f.context->widgets().hovered, f.probe);
    // With the pointer captured the hover stays where it is.
    qv::QVWidget::setCapturedWidget(f.root(), 1, false);
    f.probe->setRect({10, 10, 100, 40});
    f.run();
    EXPECT_EQ(f.context->widgets().hovered, f.probe);
    qv::QVWidget::setCapturedWidget(nullptr, 1, false);
}

TEST(UIContextFrame, CursorComesFromThePointerTarget) {
    Frame f;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, qv::CursorRecord());
    EXPECT_EQ(f.e.env.core().cursorViewport, f.viewport);
    f.e.env.core().postPointerMove(f.viewport, 20, 20, 0);
    f.run();
    EXPECT_EQ(f.context->widgets().hovered, f.probe);
    EXPECT_EQ(f.e.env.core().cursor.shape, 7);
    EXPECT_EQ(f.e.env.core().cursorViewport, f.viewport);
}

// Two contexts (two windows, or an editor and a popup context) both write
// their cursor in their update; the back end gets the one of the context
// the pointer went to last, whichever context updates last.
TEST(UIContextFrame, OnlyTheActiveContextsCursorReachesTheBackEnd) {
    class OtherCursor : public QVWidget {
    public:
        qv::CursorInfo getCursor() override { return {3, nullptr}; }
    };
    Frame f;
    UIContext* second = f.e.env.allocateUIContextSlot();
    ASSERT_NE(second, nullptr);
    qv::setCurrentUIContext(second);
    qv::Viewport* other = second->viewports().getActiveViewport();
    other->visible = true;
    auto* widget = new OtherCursor();
    other->root->getContentRoot()->insertChild(widget, 0, nullptr, 0);
    widget->setRect({10, 10, 100, 40});
    second->attach();
    ASSERT_EQ(f.e.env.uiContextAt(1), second) << "the second context updates last";
    qv::Core& core = f.e.env.core();
    struct Step {
        qv::Viewport* pointerIn;
        int32_t shape;
        qv::Viewport* viewport;
    };
    for (const Step& step :
         {Step{f.viewport, 7, f.viewport}, Step{other, 3, other}, Step{f.viewport, 7, f.viewport}}) {
        core.postPointerMove(step.pointerIn, 20, 20, 0);
        f.run();
        EXPECT_EQ(core.cursor.shape, step.shape);
        EXPECT_EQ(core.cursorViewport, step.viewport);
    }
    // A context that asks to quit shows no cursor.
    f.context->requestQuit();
    f.run();
    EXPECT_EQ(core.cursor, qv::CursorRecord());
    second->detach();
    f.e.env.releaseUIContext(second);
    qv::setCurrentUIContext(f.context);
}

// A custom cursor the pointer target answers travels with its kind to the
// back end's frame state; without one the slot stays empty.
TEST(UIContextFrame, TheTargetsCustomCursorReachesTheBackEndsFrameState) {
    Frame f;
    qv::FrameworkBackend framework(f.e.env);
    int handle = 0;
    f.probe->cursor = &handle;
    f.e.env.core().postPointerMove(f.viewport, 20, 20, 0);
    framework.processInputQueue();
    EXPECT_EQ(f.e.env.core().cursor.handle, &handle);
    EXPECT_EQ(framework.frameState().cursorKind, 7);
    EXPECT_EQ(framework.frameState().customCursor, uint64_t(reinterpret_cast<uintptr_t>(&handle)));
    f.probe->cursor = nullptr;
    framework.processInputQueue();
    EXPECT_EQ(framework.frameState().cursorKind, 7);
    EXPECT_EQ(framework.frameState().customCursor, 0u) << "the kind is shown";
}

// A text field whose input-method area is given by the test.
class TextProbe : public QVWidget {
public:
    bool acceptsTextInput() const override { return true; }
    jx::Rect getTextInputRect() override { return area; }
    jx::Rect area;
};

// The frame's end reaches the back end: the focused field's input-method
// area clipped to its viewport, forced frames that keep the loop awake and
// the count of contexts that asked to quit.
TEST(UIContextFrame, TheFrameEndGivesTheInputAreaForcedFramesAndQuits) {
    Frame f;
    qv::FrameworkBackend framework(f.e.env);
    f.settle();
    auto* field = new TextProbe();
    f.root()->getContentRoot()->insertChild(field, 0, nullptr, 0);
    field->setRect({0, 0, 50, 20});
    qv::WidgetContext& widgets = f.context->widgets();
    widgets.focused = field;
    struct Case {
        jx::Rect area;
        int32_t x, y, width, height;
    };
    const int32_t w = f.viewport->frameWidth, h = f.viewport->frameHeight;
    for (const Case& c :
         {Case{{30, 40, 100, 20}, 30, 40, 100, 20}, Case{{-10, -5, 40, 20}, 0, 0, 30, 15},
          Case{{w - 20, h - 8, 100, 20}, w - 20, h - 8, 20, 8}, Case{{w + 5, 10, 10, 10}, w + 5, 10, 0, 0}}) {
        field->area = c.area;
        framework.processInputQueue();
        const qv::CoreFrameState& state = framework.frameState();
        EXPECT_TRUE(state.imeEnabled);
        EXPECT_EQ(state.imeX, c.x);
        EXPECT_EQ(state.imeY, c.y);
        EXPECT_EQ(state.imeWidth, c.width);
        EXPECT_EQ(state.imeHeight, c.height);
    }
    widgets.focused = nullptr;
    framework.processInputQueue();
    EXPECT_FALSE(framework.frameState().imeEnabled);

    Core& core = f.e.env.core();
    f.settle();
    ASSERT_NE(f.run(), 0);
    core.forcedFrames = 2;
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(core.forcedFrames, 0);
    EXPECT_NE(f.run(), 0);

    EXPECT_EQ(core.quitContexts, 0u);
    EXPECT_FALSE(core.allQuit);
    f.context->requestQuit();
    f.run();
    EXPECT_EQ(core.quitContexts, 1u);
    EXPECT_TRUE(core.allQuit);
}

TEST(UIContextFrame, GamepadRepeatsFireInDueOrderAndRearmAheadOfEqualDueTimes) {
    Frame f;
    f.context->config().gamepadRepeatInterval = 0.5;
    f.context->armGamepadRepeat(4, 0.0);
    f.context->armGamepadRepeat(1, 0.0); // same due time: linked ahead of 4
    EXPECT_EQ(f.context->gamepadRepeatHead(), 1);
    f.e.backend.now = 0.3;
    std::vector<qv::InputRecord>& queue = f.e.env.core().inputQueue;
    queue.clear();
    f.context->advanceTime(0); // the clock step queues the repeats for the input core
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].key, 95 + 1); // list order
    EXPECT_EQ(queue[1].key, 95 + 4);
    EXPECT_EQ(queue[0].repeat, 1);
    EXPECT_EQ(queue[0].viewport, f.viewport);
    queue.clear();
    // Both re-armed at 0.8; the one re-armed last goes first.
    EXPECT_EQ(f.context->gamepadRepeatHead(), 4);
    EXPECT_DOUBLE_EQ(f.context->gamepadRepeat(1).due, 0.8);
    EXPECT_EQ(f.context->gamepadRepeat(4).next, 1);
    f.context->disarmGamepadRepeat(1);
    f.context->disarmGamepadRepeat(4);
    EXPECT_EQ(f.context->gamepadRepeatHead(), UIContext::kNoEntry);
}

// A gamepad button that the input core sees go down arms this context's
// repeat, which the clock step fires and the wake time follows; its release
// disarms it.
TEST(UIContextFrame, AGamepadPressRepeatsOnTheContextsListUntilItsRelease) {
    Frame f;
    f.settle();
    Core& core = f.e.env.core();
    const double pressed = f.e.backend.now;
    core.postKey(f.viewport, 95 + 2, false, 0, true, 0, 0, 0);
    f.run();
    ASSERT_EQ(f.context->gamepadRepeatHead(), 2);
    EXPECT_DOUBLE_EQ(f.context->gamepadRepeat(2).due, pressed + 0.25);
    int32_t timeout = 0;
    for (int i = 0; i < 10 && timeout == 0; ++i) timeout = f.run();
    EXPECT_EQ(timeout, 250) << "the sleep ends when the first repeat is due";

    f.e.backend.now = pressed + 0.3;
    std::vector<qv::InputRecord>& queue = core.inputQueue;
    queue.clear();
    f.context->advanceTime(0);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].key, 95 + 2);
    EXPECT_EQ(queue[0].repeat, 1);
    EXPECT_DOUBLE_EQ(f.context->gamepadRepeat(2).due, pressed + 0.3 + 0.05);
    f.run(); // the repeat itself arms nothing new

    core.postKey(f.viewport, 95 + 2, false, 0, false, 0, 0, 0);
    f.run();
    EXPECT_EQ(f.context->gamepadRepeatHead(), UIContext::kNoEntry);
}

// Counts the gamepad key presses that reach it while it has focus.
class KeyProbe : public QVWidget {
public:
    KeyProbe() { flags |= kFocusable; }
    bool onEvent(qv::WidgetEvent& e) override {
        if (e.type == qv::kEventKeyDown) ++(e.repeat ? repeats : presses);
        if (e.type == qv::kEventKeyUp) ++releases;
        return true;
    }
    int presses = 0, repeats = 0, releases = 0;
};

// The frame dispatches its queued input before the clock steps and the
// repeats fire: a release that waits in the queue when its repeat falls due
// disarms the repeat, and no repeated press follows the release.
TEST(UIContextFrame, QueuedInputGoesBeforeTheClockStepAndItsRepeats) {
    Frame f;
    auto* keys = new KeyProbe;
    f.root()->getContentRoot()->insertChild(keys, 0, nullptr, 0);
    keys->setRect({0, 60, 50, 20});
    f.settle();
    ASSERT_TRUE(QVWidget::setFocusedWidget(keys, 0));
    Core& core = f.e.env.core();
    const double pressed = f.e.backend.now;
    core.postKey(f.viewport, 95 + 2, false, 0, true, 0, 0, 0);
    f.run();
    ASSERT_EQ(f.context->gamepadRepeatHead(), 2);
    EXPECT_EQ(keys->presses, 1);
    f.e.backend.now = pressed + 0.3; // the repeat is due
    core.postKey(f.viewport, 95 + 2, false, 0, false, 0, 0, 0);
    f.run();
    EXPECT_EQ(keys->releases, 1);
    EXPECT_EQ(f.context->gamepadRepeatHead(), UIContext::kNoEntry);
    f.run();
    EXPECT_EQ(keys->repeats, 0);
    EXPECT_TRUE(core.inputQueue.empty());
    // A repeat that falls due with nothing queued is posted by the clock step
    // and reaches the widget in the next frame.
    core.postKey(f.viewport, 95 + 2, false, 0, true, 0, 0, 0);
    f.run();
    f.e.backend.now += 0.3;
    f.run();
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].repeat, 1);
    EXPECT_EQ(keys->repeats, 0);
    f.run();
    EXPECT_EQ(keys->repeats, 1);
    core.postKey(f.viewport, 95 + 2, false, 0, false, 0, 0, 0);
    f.run();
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
    EXPECT_EQ(v->frameWidth, 1200);
    EXPECT_EQ(v->frameHeight, 680);
    EXPECT_EQ(v->width, 1200);
    ASSERT_NE(v->root, nullptr);
    EXPECT_EQ(v->root->getRect().width, 1200);
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 96);
    v->zoom = 200;
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 0x3000);
    v->zoom = 0.001f;
    EXPECT_EQ(qv::Viewport::effectiveDpi(*v), 1);
    // The join: each context's widget context works on its own viewports and pool.
    EXPECT_EQ(second->widgets().viewports, &second->viewports());
    EXPECT_EQ(second->widgets().kineticScrollPool, &second->kineticScrollers());
    EXPECT_EQ(second->widgets().styleContext, e.env.defaultStyleContext());
    EXPECT_EQ(&qv::animationManager(), &first->animations());
    // Each context holds a reference on the default style context.
    EXPECT_EQ(e.env.defaultStyleContext()->refCount(), 3);
}

TEST(UIContext, CloseRequestOfTheActiveViewportAsksTheApplicationInTheNextFrame) {
    Frame f;
    auto* app = static_cast<kmo_test::RecordingApp*>(f.context->application());
    ASSERT_NE(app, nullptr);
    app->vetoClose = 1;
    const int wakes = f.e.backend.wakes;
    f.e.env.requestCloseOrQuit();
    // A request: queued, with the loop woken, and handled by the next frame.
    EXPECT_GT(f.e.backend.wakes, wakes);
    EXPECT_FALSE(f.e.env.core().inputQueue.empty());
    f.run();
    EXPECT_FALSE(f.context->quitRequested());
    EXPECT_TRUE(f.context->windowCloser().isIdle());
    app->vetoClose = 0;
    f.e.env.requestCloseOrQuit();
    EXPECT_FALSE(f.context->quitRequested()) << "nothing closes before the frame";
    // The window closer closes the windows one by one; with none left in
    // the main viewport it asks for the end of the program.
    f.run();
    EXPECT_TRUE(f.context->quitRequested());
    EXPECT_TRUE(f.context->windowCloser().isIdle());
    f.e.env.requestQuit();
    EXPECT_GE(f.e.backend.wakes, 1);
}

} // namespace

namespace {

class RecordingHost : public qv::HostInterface {
public:
    bool showFileDialog(qv::BackendViewport*, qv::HostFileDialogRequest& r) override {
        title = std::string(r.title.sv());
        return accept;
    }
    bool openOwnViewport(qv::BackendViewport*, const void*) override { return accept; }
    bool acceptFileDrop(const std::vector<jx::ImmutableString>& files, void*, uint32_t) override {
        dropped = files.size();
        return accept;
    }
    const void* readResource(jx::StringView name) override {
        return name == jx::StringView("logo") ? this : nullptr;
    }
    const void* readResourceAt(jx::StringView a, jx::StringView b) override {
        parts = std::string(a.sv()) + "/" + std::string(b.sv());
        return this;
    }
    bool accept = true;
    std::string title, parts;
    size_t dropped = 0;
};

TEST(UIContextHost, ServicesRefuseWithoutAHostOrTheFeature) {
    Frame f;
    qv::HostFileDialogRequest dialog;
    dialog.title = "Open";
    const void* data = nullptr;
    EXPECT_FALSE(f.context->showFileDialog(dialog));
    EXPECT_FALSE(f.context->readResourceFile("logo", data));
    EXPECT_FALSE(f.context->dropFiles({jx::ImmutableString("a")}, nullptr, 0));
    std::vector<uint64_t> answers;
    f.context->showInOwnViewport(nullptr, f.probe,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a); });
    EXPECT_EQ(answers, (std::vector<uint64_t>{0})); // without the feature: called at once
}

TEST(UIContextHost, ServicesUseTheHostTheContextAttachedTo) {
    RecordingHost host;
    Frame f(&host);
    qv::HostFileDialogRequest dialog;
    dialog.title = "Open";
    const void* data = nullptr;
    std::vector<uint64_t> answers;
    EXPECT_FALSE(f.context->showFileDialog(dialog)); // the back end offers no file dialogs
    f.e.env.core().platform.features = qv::PlatformDescription::kFileDialogs |
                                       qv::PlatformDescription::kFileDrops |
                                       qv::PlatformDescription::kPlatformViewports;
    EXPECT_TRUE(f.context->showFileDialog(dialog));
    EXPECT_EQ(host.title, "Open");
    EXPECT_TRUE(f.context->readResourceFile("logo", data));
    EXPECT_TRUE(f.context->readResourceFile("pack|icon", data));
    EXPECT_EQ(host.parts, "pack/icon");
    EXPECT_TRUE(f.context->dropFiles({jx::ImmutableString("a"), jx::ImmutableString("b")}, f.probe, 0));
    EXPECT_EQ(host.dropped, 2u);
    // An accepted viewport request waits for the platform's answer.
    f.context->showInOwnViewport(nullptr, f.probe,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a); });
    EXPECT_TRUE(answers.empty());
    f.context->takePendingPopup(9, 0, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.back(), 9u);
    host.accept = false;
    f.context->showInOwnViewport(nullptr, f.probe,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a + 100); });
    EXPECT_EQ(answers.back(), 100u); // refused: called with 0
    f.e.env.core().platform.features = 0;
    f.context->detach();
    EXPECT_EQ(f.context->host(), nullptr);
    f.context->attach();
}

TEST(UIContextFrame, TheThemeFontSizeReachesTheLengthBasisWithAtMostFourAttempts) {
    Frame f;
    qv::StyleContext* style = f.context->styleContext();
    ASSERT_NE(style, nullptr);
    jx::FontDescription font;
    font.setSizeQuarters(64); // 16 px
    style->theme.defaultFont = font.word;
    f.context->syncStyleGeneration(f.root(), nullptr);
    f.run();
    EXPECT_EQ(style->lengthBasis.baseFontSize, 16.0f);
    // A size that will not stay is set again four times in a row, then left alone.
    int attempts = 1;
    for (int i = 0; i < 8; ++i) {
        style->lengthBasis.baseFontSize = 14;
        style->theme.defaultFont = font.word; // a merge resets the theme; the owner copies it again
        f.context->syncStyleGeneration(f.root(), nullptr);
        f.run();
        if (style->lengthBasis.baseFontSize == 16.0f) ++attempts;
    }
    EXPECT_EQ(attempts, 4);
    style->theme.defaultFont = 0;
}

TEST(UIContextFrame, ColourSchemeAndCompactionReachEveryRegisteredContext) {
    qv::css::installStyleEngine();
    Frame f;
    auto* c = static_cast<qv::css::EngineStyleContext*>(f.e.env.createOwnedStyleContext());
    c->addRef();
    std::string text = ".a{} @media (prefers-color-scheme: dark) { :root { --tone: #fff } }";
    ASSERT_TRUE(qv::css::loadStyleSheetText(c, text, 1));
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(c, QVID("--tone").value, 0), 0u);
    uint32_t g = c->generation;
    f.run();
    f.root()->flags &= ~QVWidget::kStyleDirty;
    EXPECT_TRUE(f.context->setAllStyleContextsColorScheme(2));
    EXPECT_TRUE(f.root()->flags & QVWidget::kStyleDirty);
    EXPECT_EQ(c->generation, g + 2);
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(c, QVID("--tone").value, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(f.context->setAllStyleContextsColorScheme(2));
    // The desktop's scheme arrives as an input record of the core.
    f.e.env.core().postColorScheme(1);
    f.run();
    EXPECT_EQ(c->media.colorScheme, 1);
    EXPECT_EQ(qv::StyleContext::lookupVariableColor(c, QVID("--tone").value, 0), 0u);
    // A store at its threshold is compacted by the next frame of the process.
    c->styleNodeCount = 45000;
    g = c->generation;
    ++f.e.env.processFrameCounter();
    f.run();
    EXPECT_EQ(c->generation, g + 2);
    c->styleNodeCount = 0;
    // The last reference queues the context; the frame destroys it.
    const size_t count = f.e.env.styleContexts().size();
    c->release();
    EXPECT_EQ(f.e.env.styleContexts().size(), count);
    f.run();
    EXPECT_EQ(f.e.env.styleContexts().size(), count - 1);
    f.context->setAllStyleContextsColorScheme(0);
    qv::StyleContext::factory = nullptr;
}

TEST(UIContextFrame, ColourSchemeRestylesTheViewportsOfEveryUIContext) {
    qv::css::installStyleEngine();
    Frame f;
    auto* c = static_cast<qv::css::EngineStyleContext*>(f.e.env.createOwnedStyleContext());
    c->addRef();
    UIContext* second = f.e.env.allocateUIContextSlot();
    QVWidget* secondRoot = second->viewports().getActiveViewport()->root;
    second->attach();
    qv::setCurrentUIContext(f.context);
    f.run();
    // The first context switches the shared style contexts; the second
    // finds nothing left to switch and must still restyle its own tree.
    for (int scheme : {2, 1}) {
        f.root()->flags &= ~QVWidget::kStyleDirty;
        secondRoot->flags &= ~QVWidget::kStyleDirty;
        second->viewports().getActiveViewport()->needsRepaint = false;
        EXPECT_TRUE(f.context->setAllStyleContextsColorScheme(uint8_t(scheme)));
        EXPECT_FALSE(second->setAllStyleContextsColorScheme(uint8_t(scheme)));
        EXPECT_EQ(c->media.colorScheme, scheme);
        EXPECT_TRUE(f.root()->flags & QVWidget::kStyleDirty);
        EXPECT_TRUE(secondRoot->flags & QVWidget::kStyleDirty) << scheme;
        EXPECT_TRUE(second->viewports().getActiveViewport()->needsRepaint);
    }
    // The same scheme again restyles neither.
    secondRoot->flags &= ~QVWidget::kStyleDirty;
    EXPECT_FALSE(second->setAllStyleContextsColorScheme(1));
    EXPECT_FALSE(secondRoot->flags & QVWidget::kStyleDirty);
    f.context->setAllStyleContextsColorScheme(0);
    second->detach();
    qv::setCurrentUIContext(f.context);
    c->release();
    f.run();
    qv::StyleContext::factory = nullptr;
}

} // namespace

namespace {

TEST(UIContext, EachWidgetAnimatesOnItsViewportsContext) {
    kmo_test::InitializedEnv e;
    UIContext* first = e.env.allocateUIContextSlot();
    UIContext* second = e.env.allocateUIContextSlot();
    qv::setCurrentUIContext(first);
    auto* inFirst = new QVWidget;
    auto* inSecond = new QVWidget;
    first->viewports().getActiveViewport()->root->getContentRoot()->insertChild(inFirst, 0, nullptr, 0);
    second->viewports().getActiveViewport()->root->getContentRoot()->insertChild(inSecond, 0, nullptr, 0);
    QVWidget loose;
    EXPECT_EQ(qv::viewportAnimationManager(inFirst), &first->animations());
    EXPECT_EQ(qv::viewportAnimationManager(inSecond), &second->animations());
    EXPECT_EQ(qv::viewportAnimationManager(&loose), nullptr);
    EXPECT_EQ(qv::viewportAnimationManager(nullptr), nullptr);
    // Through the CSS animations' source: a widget shown nowhere runs on the thread's.
    qv::css::widgetAnimationManagerSource = &qv::viewportAnimationManager;
    EXPECT_EQ(qv::css::animationManagerForWidget(inSecond), &second->animations());
    EXPECT_EQ(qv::css::animationManagerForWidget(&loose), &first->animations());
    qv::setCurrentUIContext(second);
    EXPECT_EQ(qv::css::animationManagerForWidget(inFirst), &first->animations());
    qv::css::widgetAnimationManagerSource = nullptr;
    qv::setCurrentUIContext(nullptr);
}

} // namespace

namespace {

// Two editors of one process on one UI thread, as the plug-in runs them:
// each context with a row under its own pointer.
struct TwoEditors {
    TwoEditors() {
        for (int i = 0; i < 2; ++i) {
            UIContext* c = contexts[i] = e.env.allocateUIContextSlot();
            qv::setCurrentUIContext(c);
            qv::Viewport* v = viewports[i] = c->viewports().getActiveViewport();
            v->visible = true;
            rows[i] = new QVWidget;
            v->root->getContentRoot()->insertChild(rows[i], 0, nullptr, 0);
            rows[i]->setRect({10, 10, 100, 40});
            c->attach();
        }
    }
    ~TwoEditors() {
        for (UIContext* c : contexts) {
            qv::setCurrentUIContext(c);
            c->detach();
        }
        qv::setCurrentUIContext(nullptr);
    }
    void run() { qv::processInputQueue(e.env); }
    void hoverBoth() {
        for (qv::Viewport* v : viewports) e.env.core().postPointerMove(v, 20, 20, 0);
        run();
    }

    kmo_test::InitializedEnv e;
    UIContext* contexts[2] = {};
    qv::Viewport* viewports[2] = {};
    QVWidget* rows[2] = {};
};

struct StopCounter : qv::AnimationListener {
    void onAnimationStop(qv::AnimationObject*, bool aborted) override { stops += aborted ? 100 : 1; }
    int stops = 0;
};

TEST(UIContextWidgetAnimations, EachContextDeletesOnlyWhatItQueuedInItsOwnFrame) {
    TwoEditors t;
    t.hoverBoth();
    ASSERT_EQ(t.contexts[0]->widgets().hovered, t.rows[0]);
    ASSERT_EQ(t.contexts[1]->widgets().hovered, t.rows[1]);
    // The second editor's row ends its closing animation in its layout
    // pass; the first editor's frame comes first in the next process frame.
    qv::setCurrentUIContext(t.contexts[1]);
    qv::WidgetAnimations::deleteAfterAnimations(t.rows[1]);
    EXPECT_EQ(&qv::WidgetAnimationManager::current(), &t.contexts[1]->widgets().widgetAnimations());
    qv::setCurrentUIContext(t.contexts[0]);
    t.contexts[0]->update(t.e.env.processFrame(), false);
    // Not the first context's to delete: the row lives, still hovered.
    EXPECT_EQ(t.contexts[1]->widgets().hovered, t.rows[1]);
    EXPECT_EQ(t.contexts[0]->widgets().hovered, t.rows[0]);
    // The second editor's own frame deletes it, forgetting its hover.
    qv::WidgetSafePtrT<QVWidget> row(t.rows[1]);
    const QVWidget* gone = t.rows[1];
    t.run();
    EXPECT_FALSE(row);
    EXPECT_NE(t.contexts[1]->widgets().hovered, gone);
    EXPECT_EQ(t.contexts[0]->widgets().hovered, t.rows[0]);
    // Both keep drawing with their pointers where they were.
    t.hoverBoth();
    EXPECT_EQ(t.contexts[0]->widgets().hovered, t.rows[0]);
}

TEST(UIContextWidgetAnimations, AWidgetGoingUnderAnotherContextStopsItsRunningAnimationOnce) {
    TwoEditors t;
    t.run();
    qv::setCurrentUIContext(t.contexts[1]);
    auto* fade = new qv::WidgetAnimationOpacity(t.rows[1], 1.0f, 0.001f, true);
    StopCounter counter;
    fade->addListener(&counter);
    t.contexts[1]->animations().startAnimation(fade, 0, 10.0);
    EXPECT_EQ(qv::WidgetAnimations::findAnimation(t.rows[1]), fade);
    // The first editor's code deletes the second's row (a shared model
    // dropped it) while the first context is current.
    qv::setCurrentUIContext(t.contexts[0]);
    EXPECT_EQ(qv::WidgetAnimations::findAnimation(t.rows[1]), nullptr);
    t.rows[1]->removeAndDelete();
    EXPECT_EQ(counter.stops, 100);
    EXPECT_FALSE(t.contexts[1]->animations().hasRunning());
    qv::setCurrentUIContext(t.contexts[1]);
    EXPECT_EQ(qv::WidgetAnimations::liveCount(), 0);
    t.run();
}

} // namespace
