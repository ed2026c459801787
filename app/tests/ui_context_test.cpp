#include "app/ui_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process_env.h"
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
    qv::FrameViewport* viewport = nullptr;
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
    jx::Slot<uint16_t, qv::FrameViewport*> afterPaint(
        [](uint16_t, qv::FrameViewport*) { callLog().push_back("afterPaint"); });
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

// Stands in for the widget core's context, which owns hover, focus and capture.
class RoleOwner : public qv::InputRoleOwner {
public:
    void upkeepRoles() override { callLog().push_back("upkeepRoles"); }
    bool pointerCursor(qv::CursorRecord& cursor) override {
        if (!hasTarget) return false;
        cursor = {7, 1, 2};
        return true;
    }
    void releaseCapture() override { ++releases; }
    bool hasTarget = false;
    int releases = 0;
};

TEST(UIContextFrame, RoleUpkeepRunsBeforeStylesAreResolved) {
    Frame f;
    RoleOwner owner;
    f.context->inputRoles = &owner;
    callLog().clear();
    f.run();
    const auto& log = callLog();
    EXPECT_LT(at(log, "upkeepRoles"), at(log, "resolveStyle"));
    f.context->inputRoles = nullptr;
}

TEST(UIContextFrame, CursorComesFromTheRoleOwner) {
    Frame f;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, qv::CursorRecord());
    EXPECT_EQ(f.e.env.core().frameCursorViewport, f.viewport);
    RoleOwner owner;
    f.context->inputRoles = &owner;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, qv::CursorRecord());
    owner.hasTarget = true;
    f.run();
    EXPECT_EQ(f.e.env.core().cursor, (qv::CursorRecord{7, 1, 2}));
    EXPECT_EQ(f.e.env.core().frameCursorViewport, f.viewport);
    f.context->inputRoles = nullptr;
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
    qv::FrameViewport* v = second->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->width, 1200);
    EXPECT_EQ(v->height, 680);
    EXPECT_EQ(v->platformWidth, 1200);
    EXPECT_EQ(qv::FrameViewport::effectiveDpi(*v), 96);
    v->scale = 200;
    EXPECT_EQ(qv::FrameViewport::effectiveDpi(*v), 0x3000);
    v->scale = 0.001f;
    EXPECT_EQ(qv::FrameViewport::effectiveDpi(*v), 1);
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

namespace {

class RecordingHost : public qv::HostInterface {
public:
    bool showFileDialog(qv::FrameViewport*, qv::HostFileDialogRequest& r) override {
        title = std::string(r.title.sv());
        return accept;
    }
    bool openOwnViewport(qv::FrameViewport*, const void*) override { return accept; }
    bool acceptFileDrop(const std::vector<jx::ImmutableString>& files, qv::FrameWidget*, uint32_t) override {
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

TEST(UIContextHost, ServicesRefuseWithoutAHostOrTheFeatureAndUseTheHostOtherwise) {
    Frame f;
    qv::HostFileDialogRequest dialog;
    dialog.title = "Open";
    const void* data = nullptr;
    EXPECT_FALSE(f.context->showFileDialog(dialog));
    EXPECT_FALSE(f.context->readResourceFile("logo", data));
    EXPECT_FALSE(f.context->dropFiles({jx::ImmutableString("a")}, nullptr, 0));
    std::vector<uint64_t> answers;
    f.context->showInOwnViewport(nullptr, &f.root,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a); });
    EXPECT_EQ(answers, (std::vector<uint64_t>{0})); // without the feature: called at once

    RecordingHost host;
    qv::hostInterfaceSlots()[0] = &host;
    f.context->detach();
    f.context->attach();
    qv::hostInterfaceSlots()[0] = nullptr;
    EXPECT_FALSE(f.context->showFileDialog(dialog)); // the back end offers no file dialogs
    f.e.env.core().platform.features = qv::PlatformDescription::kFileDialogs |
                                       qv::PlatformDescription::kFileDrops |
                                       qv::PlatformDescription::kPlatformViewports;
    EXPECT_TRUE(f.context->showFileDialog(dialog));
    EXPECT_EQ(host.title, "Open");
    EXPECT_TRUE(f.context->readResourceFile("logo", data));
    EXPECT_TRUE(f.context->readResourceFile("pack|icon", data));
    EXPECT_EQ(host.parts, "pack/icon");
    EXPECT_TRUE(f.context->dropFiles({jx::ImmutableString("a"), jx::ImmutableString("b")}, &f.root, 0));
    EXPECT_EQ(host.dropped, 2u);
    // An accepted viewport request waits for the platform's answer.
    f.context->showInOwnViewport(nullptr, &f.root,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a); });
    EXPECT_EQ(answers.size(), 1u);
    f.context->takePendingPopup(9, 0, 0);
    EXPECT_EQ(answers.back(), 9u);
    host.accept = false;
    f.context->showInOwnViewport(nullptr, &f.root,
                                 [&](uint64_t a, uint64_t, uint64_t) { answers.push_back(a + 100); });
    EXPECT_EQ(answers.back(), 100u); // refused: called with 0
    f.context->detach();
    EXPECT_EQ(f.context->host(), nullptr);
    f.context->attach();
    f.e.env.core().platform.features = 0;
}

TEST(UIContextFrame, TheRequestedStyleScaleIsAppliedWithAtMostFourAttempts) {
    Frame f;
    qv::StyleContext* style = f.context->styleContext();
    ASSERT_NE(style, nullptr);
    style->counter = 5;
    f.context->syncStyleGeneration(&f.root, nullptr);
    style->scaleWord = 6u << 11; // 1.5
    f.run();
    EXPECT_FLOAT_EQ(style->currentScale, 1.5f);
    EXPECT_EQ(style->variableRefreshes, 1u);
    // A scale that will not stay is retried four times, then left alone.
    for (int i = 0; i < 8; ++i) {
        style->currentScale = 1.0f;
        f.run();
    }
    EXPECT_EQ(style->variableRefreshes, 4u);
    style->scaleWord = 0;
    style->currentScale = 1.0f;
    // Compaction runs once per process frame.
    style->compactionWanted = true;
    uint32_t generation = style->generation;
    f.run();
    EXPECT_EQ(style->generation, generation + 1);
    EXPECT_TRUE(f.context->setAllStyleContextsFlag(3));
    EXPECT_FALSE(f.context->setAllStyleContextsFlag(3));
}

} // namespace
