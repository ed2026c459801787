/*
 * Drives the input core through its post functions, which turn platform input into records in
 * inputQueue, and checks what reaches the widgets. drainInputQueue() dispatches the records;
 * processInputQueue() runs a whole frame, which also repeats held gamepad keys, refreshes the
 * cursor and takes the CPU sample. Tests of merging look at the queue before a drain and clear it
 * themselves. The core is shared by the process, so a hook, lock or record left behind could reach
 * a later test.
 */
#include <gtest/gtest.h>

#include "base/wake_up.h"
#include "input_fixture.h"

namespace qv::test {
namespace {

class CoreTest : public InputFixture {};

// A motion record is folded into the last one in the queue if that has the same kind. The wheel
// record between two moves prevents this, which leaves three records: move, wheel, move.
TEST_F(CoreTest, MotionMergesOnlyAtTheTail) {
    core.postPointerMove(main, 1, 1, 0);
    core.postPointerMove(main, 2, 3, 0);
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].x, 2);
    EXPECT_EQ(core.inputQueue[0].y, 3);
    core.postWheel(main, 2, 3, 0, 1.0f, 0);
    core.postPointerMove(main, 4, 4, 0);
    EXPECT_EQ(core.inputQueue.size(), 3u);
    core.inputQueue.clear();

    // Pan updates carry distances, so merging adds them: 3 + 1 = 4 and 4 - 2 = 2. The modifiers
    // are those of the latest update.
    core.postPanUpdate(main, 3, 4, 0);
    core.postPanUpdate(main, 1, -2, kModShift);
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].panX, 4);
    EXPECT_EQ(core.inputQueue[0].panY, 2);
    EXPECT_EQ(core.inputQueue[0].modifiers, kModShift);
    // Pinch scales are factors, so merging multiplies them, 2 × 1.5 = 3, and the point is replaced
    // by the latest one.
    core.postPinchZoom(main, 2.0f, 1, 1);
    core.postPinchZoom(main, 1.5f, 5, 6);
    ASSERT_EQ(core.inputQueue.size(), 2u);
    EXPECT_FLOAT_EQ(core.inputQueue[1].scale, 3.0f);
    EXPECT_FLOAT_EQ(core.inputQueue[1].pointX, 5.0f);
    core.inputQueue.clear();

    // Touch moves merge into the trailing run by touch id.
    core.postTouchMove(main, 1, 1, 3, 0);
    core.postTouchMove(main, 2, 2, 4, 0);
    core.postTouchMove(main, 9, 9, 3, 0);
    ASSERT_EQ(core.inputQueue.size(), 2u);
    EXPECT_EQ(core.inputQueue[0].x, 9);
    core.inputQueue.clear();
    // The button record ends the run of touch moves. The second move of touch 3 must not merge
    // across it, or the touch would seem to have moved before the press, so all four records stay.
    core.postTouchMove(main, 1, 1, 3, 0);
    core.postPointerButton(main, 1, 1, 1, true, 0);
    core.postTouchMove(main, 2, 2, 4, 0);
    core.postTouchMove(main, 9, 9, 3, 0);
    EXPECT_EQ(core.inputQueue.size(), 4u);
    core.inputQueue.clear();
}

TEST_F(CoreTest, PositionsAreRelativeToTheRoot) {
    root()->setRect({10, 20, 780, 560});
    // The root's corner is subtracted when the record is posted, not when it is dispatched: 15 -
    // 10 = 5 and 25 - 20 = 5.
    core.postPointerMove(main, 15, 25, 0);
    EXPECT_EQ(core.inputQueue[0].x, 5);
    EXPECT_EQ(core.inputQueue[0].y, 5);
    core.inputQueue.clear();
}

// Posts a key from inside its first mouse-down and logs the order in which key and mouse-up
// arrive. The post flag is cleared before the post, because the post is dispatched at once and
// enters this method again before it returns.
class PostingWidget : public RecordingWidget {
public:
    bool onEvent(WidgetEvent& e) override {
        RecordingWidget::onEvent(e);
        if (e.type == kEventMouseDown && post) {
            post = false;
            core->postKey(viewport, key::kA, false, 0, true, 0, 'a', key::kA);
        }
        if (e.type == kEventKeyDown) order->push_back("key");
        if (e.type == kEventMouseUp) order->push_back("up");
        return false;
    }
    Core* core = nullptr;
    Viewport* viewport = nullptr;
    bool post = true;
    std::vector<std::string>* order = nullptr;
};

TEST_F(CoreTest, APostDuringTheDrainIsDispatchedAtOnce) {
    std::vector<std::string> order;
    auto* w = place<PostingWidget>(root(), {0, 0, 100, 100});
    w->core = &core;
    w->viewport = main;
    w->order = &order;
    w->flags |= QVWidget::kFocusable;
    core.postPointerButton(main, 10, 10, 1, true, 0);
    core.postPointerButton(main, 10, 10, 1, false, 0);
    core.drainInputQueue();
    // The mouse-up was already queued when the key was posted, yet the key comes first: during a
    // drain a post is dispatched on the spot and not appended. Once the drain ends, queueing is
    // true again.
    EXPECT_EQ(order, (std::vector<std::string>{"key", "up"}));
    EXPECT_TRUE(core.inputQueue.empty());
    EXPECT_TRUE(core.queueing);
}

TEST_F(CoreTest, RecordsOfDeadViewportsAreDroppedButViewportlessOnesAreNot) {
    Viewport* other = vm.allocateViewport();
    setFrame(other, 0, 0, 100, 100);
    auto* w = place<RecordingWidget>(other->root, {0, 0, 100, 100});
    (void)w;
    core.postPointerButton(other, 10, 10, 1, true, 0);
    // A record whose viewport went away without being removed from the queue.
    InputRecord stale;
    stale.kind = Core::kPointerMove;
    stale.viewport = other;
    int dialogCalls = 0;
    ctx().pendingFileDialog = [&](int32_t id, uint8_t outcome,
                                  const std::vector<jx::ImmutableString>& paths) {
        ++dialogCalls;
        EXPECT_EQ(id, 7);
        EXPECT_EQ(outcome, 1);
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(paths[1].sv(), "/tmp/b");
    };
    ctx().pendingFileDialogId = 7;
    int frames = 0;
    jx::Slot<> frameSlot([&] { ++frames; });
    ctx().platformFrame.connect(frameSlot);
    std::vector<uint8_t> schemes;
    ctx().colorSchemeChanged = [&](uint8_t scheme) { schemes.push_back(scheme); };
    vm.destroyViewport(other);
    EXPECT_TRUE(core.inputQueue.empty()); // removed with the viewport
    // destroyViewport() has already taken out the queued press, so the stale record is pushed by
    // hand afterwards. Its pointer no longer refers to a live viewport and may only be compared,
    // not followed.
    core.inputQueue.push_back(stale);
    // The id has to equal pendingFileDialogId, which is 7, so the handler runs once although two
    // results are posted.
    core.postFileDialogResult(8, 1, {}); // another request's answer: dropped
    core.postFileDialogResult(7, 1, {jx::ImmutableString("/tmp/a"), jx::ImmutableString("/tmp/b")});
    core.postPlatformFrame();
    core.postColorScheme(2);
    core.postColorScheme(1);
    core.drainInputQueue();
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(frames, 1);
    // Scheme records carry no viewport; each one reaches the context in order.
    EXPECT_EQ(schemes, (std::vector<uint8_t>{2, 1}));
    // The handler holds a reference to the local vector, so it is removed before that vector goes
    // out of scope.
    ctx().colorSchemeChanged = nullptr;
    EXPECT_TRUE(core.pendingPaths.empty());
}

// A viewport that goes while it holds the pointer lock and the cursor
// leaves neither on it (the core is the process's, and a later context
// reads them); one that goes while another holds them leaves them be.
TEST_F(CoreTest, AViewportThatGoesTakesThePointerLockAndTheCursorWithIt) {
    Viewport* held = vm.allocateViewport();
    setFrame(held, 0, 0, 100, 100);
    core.setPointerLockViewport(held, true);
    core.cursorViewport = held;
    vm.destroyViewport(held);
    EXPECT_EQ(core.pointerLockViewport, nullptr);
    EXPECT_EQ(core.cursorViewport, nullptr);
    Viewport* other = vm.allocateViewport();
    setFrame(other, 0, 0, 100, 100);
    core.setPointerLockViewport(main, true);
    core.cursorViewport = main;
    vm.destroyViewport(other);
    EXPECT_EQ(core.pointerLockViewport, main);
    EXPECT_EQ(core.cursorViewport, main);
    // main still holds the lock after the checks, so it is given back before the test ends.
    core.setPointerLockViewport(main, false);
}

// Takes shortcuts or lets them pass, as the flag says, and reports other events as unhandled, so a
// test can compare both paths of a key.
class KeyWidget : public RecordingWidget {
public:
    bool onEvent(WidgetEvent& e) override {
        RecordingWidget::onEvent(e);
        return e.type == kEventShortcut && takeShortcuts;
    }
    bool takeShortcuts = true;
};

TEST_F(CoreTest, AViewportDestroyedDuringTheDrainLosesOnlyItsOwnRecords) {
    Viewport* popup = vm.allocateViewport();
    setFrame(popup, 0, 0, 100, 100);
    auto* inPopup = place<RecordingWidget>(popup->root, {0, 0, 100, 100});
    (void)inPopup;
    auto* w = place<KeyWidget>(root(), {0, 0, 100, 100});
    w->flags |= QVWidget::kFocusable;
    w->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            if (e.type == kEventClick) vm.destroyViewport(popup);
            return false;
        },
        nullptr);
    // The queue holds a popup move, press, release, a second popup move, key down and key up. The
    // release makes the click that destroys the popup in the middle of the drain. The second popup
    // move must then be dropped, while the main viewport's two key records behind it still arrive.
    core.postPointerMove(popup, 5, 5, 0);
    core.postPointerButton(main, 10, 10, 1, true, 0);
    core.postPointerButton(main, 10, 10, 1, false, 0);
    core.postPointerMove(popup, 6, 6, 0);
    core.postKey(main, key::kA, false, 0, true, 0, 'a', key::kA);
    core.postKey(main, key::kA, false, 0, false, 0, 'a', key::kA);
    core.drainInputQueue();
    EXPECT_FALSE(vm.isLive(popup));
    EXPECT_EQ(w->count(kEventClick), 1);
    EXPECT_EQ(w->count(kEventKeyDown), 1);
    EXPECT_EQ(w->count(kEventKeyUp), 1);
}

TEST_F(CoreTest, KeyPathCharactersModifiersAndShortcuts) {
    auto* w = place<KeyWidget>(root(), {0, 0, 10, 10});
    w->flags |= QVWidget::kFocusable;
    ASSERT_TRUE(QVWidget::setFocusedWidget(w, 0));
    // Control characters are carried as 0.
    key(key::kA + 1, true, 0, 8);
    ASSERT_NE(w->last(kEventKeyDown), nullptr);
    EXPECT_EQ(w->last(kEventKeyDown)->character, 0);
    key(key::kA + 1, false);
    core.postKey(main, key::kA + 2, false, 0, true, 0, 127, 0);
    core.drainInputQueue();
    EXPECT_EQ(w->last(kEventKeyDown)->character, 0);
    key(key::kA + 2, false);

    // Left Shift released while Right Shift is held keeps the Shift bit.
    key(key::kLeftShift, true);
    key(key::kRightShift, true, kModShift);
    key(key::kLeftShift, false, kModShift);
    EXPECT_EQ(core.modifiers & kModShift, kModShift);
    // This record still carries kModShift, yet the bit is dropped because neither Shift key is
    // held any more. The held keys decide, not the modifiers posted with the release.
    key(key::kRightShift, false, kModShift);
    EXPECT_EQ(core.modifiers & kModShift, 0);

    // A handled shortcut keeps the key from KeyDown; an unhandled one does not.
    w->events.clear();
    key(key::kA + ('s' - 'a'), true, kModCtrl);
    ASSERT_NE(w->last(kEventShortcut), nullptr);
    EXPECT_EQ(w->last(kEventShortcut)->refId, QVID("save").value);
    EXPECT_EQ(w->count(kEventKeyDown), 0);
    // The release is sent before the log is cleared, so the counts below start with the second
    // press.
    key(key::kA + ('s' - 'a'), false, kModCtrl);
    w->takeShortcuts = false;
    w->events.clear();
    key(key::kA + ('s' - 'a'), true, kModCtrl);
    EXPECT_EQ(w->count(kEventShortcut), 1);
    EXPECT_EQ(w->count(kEventKeyDown), 1);
    key(key::kA + ('s' - 'a'), false, kModCtrl);
    EXPECT_EQ(w->count(kEventKeyPressed), 1);
}

TEST_F(CoreTest, ReleasingHeldKeysSendsTheirReleases) {
    auto* w = place<KeyWidget>(root(), {0, 0, 10, 10});
    w->flags |= QVWidget::kFocusable;
    ASSERT_TRUE(QVWidget::setFocusedWidget(w, 0));
    core.postKey(main, key::kA, false, 0, true, 5, 'a', 42);
    // This call names only the viewport, so the code point 5, character 'a' and scan key 42 have
    // to be remembered from the press and sent again with the key-up.
    core.postReleaseHeldKeys(main);
    core.drainInputQueue();
    const WidgetEvent* up = w->last(kEventKeyUp);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->key, key::kA);
    EXPECT_EQ(up->character, 'a');
    EXPECT_EQ(up->scanKey, 42);
    EXPECT_EQ(up->codePoint, 5);
    EXPECT_FALSE(ctx().keyStates[key::kA].isPressed());
}

TEST_F(CoreTest, GamepadKeysRepeatWhileHeld) {
    auto* w = place<KeyWidget>(root(), {0, 0, 10, 10});
    w->flags |= QVWidget::kFocusable;
    ASSERT_TRUE(QVWidget::setFocusedWidget(w, 0));
    key(key::kGamepadLast, true);
    ctx().clock = 0.2; // before the start delay of 0.25 s
    core.processInputQueue();
    EXPECT_EQ(w->count(kEventKeyDown), 1);
    ctx().clock = 0.26;
    core.processInputQueue(); // the repeat is posted by this frame, dispatched by the next
    core.processInputQueue();
    ASSERT_EQ(w->count(kEventKeyDown), 2);
    EXPECT_EQ(w->last(kEventKeyDown)->repeat, 1);
    // Only 0.06 s have passed since the first repeat, and another one is due: the delay of 0.25 s
    // applies before the first repeat only.
    ctx().clock = 0.32;
    core.processInputQueue();
    core.processInputQueue();
    EXPECT_EQ(w->count(kEventKeyDown), 3);
    key(key::kGamepadLast, false);
    // The clock jumps far past the next repeat time, so a key still taken as held would raise the
    // count above 3.
    ctx().clock = 1.0;
    core.processInputQueue();
    core.processInputQueue();
    EXPECT_EQ(w->count(kEventKeyDown), 3);
}

TEST_F(CoreTest, DriverKeysMapThroughTheHostCallback) {
    auto* w = place<KeyWidget>(root(), {0, 0, 10, 10});
    w->flags |= QVWidget::kFocusable;
    ASSERT_TRUE(QVWidget::setFocusedWidget(w, 0));
    // A layout where the key of code 70 types 'z'.
    core.hostKeyCallback = [](uint32_t k) -> uint32_t { return k == 70 ? 'z' : (k == 94 ? 'y' : 0); };
    core.postKeyFromDriver(main, 70, false, 0, true);
    ASSERT_EQ(core.inputQueue.size(), 1u);
    EXPECT_EQ(core.inputQueue[0].key, 70);
    EXPECT_EQ(core.inputQueue[0].character, 'z');
    EXPECT_EQ(core.inputQueue[0].scanKey, 70);
    EXPECT_EQ(core.inputQueue[0].raw, 0);
    core.inputQueue.clear();
    core.postKeyFromDriver(main, 12, false, 0, true); // no character: the key stays
    EXPECT_EQ(core.inputQueue[0].key, 12);
    core.inputQueue.clear();
    core.hostKeyCallback = nullptr;
    core.postKeyFromDriver(main, 70, false, 0, true);
    EXPECT_EQ(core.inputQueue[0].key, 70);
    EXPECT_EQ(core.inputQueue[0].character, 0);
    core.inputQueue.clear();
}

// Time returned by fakeCpu() in nanoseconds, so 1000000 is one millisecond. It is a global because
// fakeCpu() takes no arguments, and it keeps its value between tests, which is why they set it to
// 0 first.
int64_t gFakeCpu = 0;
int64_t fakeCpu() {
    return gFakeCpu;
}

TEST_F(CoreTest, APostKeepsTheUIThreadAwake) {
    // A record posted during a frame (the GUI driver's, in the per-frame
    // signal) is handled in the next one: that frame must not sleep.
    beginWakeFrame();
    EXPECT_FALSE(wakePendingFlag());
    core.postPointerMove(main, 1, 2, 0);
    EXPECT_TRUE(wakePendingFlag());
    beginWakeFrame();
    core.postChar(main, 'a', 0, 0);
    // A frame would sleep for these 50 if nothing had been posted; endWakeFrame() cuts the value
    // to 0 because of the character above.
    int32_t timeout = 50;
    endWakeFrame(timeout);
    EXPECT_EQ(timeout, 0);
    resetWakeFlags();
    core.inputQueue.clear();
}

TEST_F(CoreTest, FrameStatisticsSumTheRenderersFigures) {
    core.cpuClock = fakeCpu;
    gFakeCpu = 0;
    RendererFrameFigures f;
    f.counters[8] = 10, f.counters[15] = 4, f.counters[16] = 1;
    // Counters 8, 15 and 16 are running totals. This sample gives the base of 10, 4 and 1, which
    // the reset keeps, so the first frame counts 11 - 10 = 1 rebuild.
    core.takeFrameSample(&f);
    core.resetFrameStats();
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        gFakeCpu += 1000000;
        f.counters[8] += frame; // running: rebuilds 1, 2, 3
        f.counters[15] += 2, f.counters[16] += 1;
        // These counters are figures of one frame and are added as they stand: draws 10 + 20 + 30
        // = 60 with a maximum of 30, triangles 100 + 200 + 300 = 600. Counter 12 is set in frame 2
        // only, hence one stale frame with 5 lists.
        f.counters[6] = 10 * frame, f.counters[7] = 100 * frame;
        f.counters[3] = frame, f.counters[5] = 0, f.counters[9] = 0;
        f.counters[12] = frame == 2 ? 5 : 0;
        f.counters[0] = 1000 + frame;
        f.lists = frame;
        // The waits run 19, 18, 17, so the last value and the minimum are both 17.
        f.waitMs = 20 - int32_t(frame);
        core.takeFrameSample(&f);
    }
    const InputFrameStats& s = core.frameStats;
    EXPECT_EQ(s.frames, 3u);
    EXPECT_EQ(s.rebuildsTotal, 6u);
    EXPECT_EQ(s.rebuildsMax, 3u);
    EXPECT_EQ(s.asyncJobsTotal, 6u);
    EXPECT_EQ(s.asyncBuildsTotal, 3u);
    EXPECT_EQ(s.drawsTotal, 60u);
    EXPECT_EQ(s.drawsMax, 30u);
    EXPECT_EQ(s.trianglesTotal, 600u);
    EXPECT_EQ(s.uploadTotal, 6u);
    EXPECT_EQ(s.uploadMax, 3u);
    EXPECT_EQ(s.staleFrames, 1u);
    EXPECT_EQ(s.staleListsTotal, 5u);
    EXPECT_EQ(s.listsTotal, 6u);
    EXPECT_EQ(s.listsMax, 3u);
    EXPECT_EQ(s.cmdlistBytes, 1003u) << "memory figures are the last frame's";
    EXPECT_EQ(s.waitMs, 17);
    EXPECT_EQ(s.minWaitMs, 17);
    EXPECT_EQ(s.totalCpu, 3000000);
}

// An update that drew nothing presented nothing: the renderer's figures
// are still the last drawn frame's and are not counted again.
TEST_F(CoreTest, FrameStatisticsCountTheRenderersFiguresOfDrawnFramesOnly) {
    core.cpuClock = fakeCpu;
    gFakeCpu = 0;
    core.resetFrameStats();
    RendererFrameFigures f;
    f.counters[6] = 8, f.counters[7] = 500, f.counters[3] = 40, f.counters[12] = 1;
    // Two of the five updates have lists. The counters keep their values in between, so adding
    // them without a look at lists would give 40 draws in place of 8 × 2 = 16.
    const uint32_t lists[] = {1, 0, 0, 1, 0};
    for (uint32_t n : lists) {
        f.lists = n;
        core.takeFrameSample(&f);
    }
    const InputFrameStats& s = core.frameStats;
    EXPECT_EQ(s.frames, 5u);
    EXPECT_EQ(s.drawsTotal, 16u);
    EXPECT_EQ(s.trianglesTotal, 1000u);
    EXPECT_EQ(s.uploadTotal, 80u);
    EXPECT_EQ(s.staleFrames, 2u);
    EXPECT_EQ(s.listsTotal, 2u);
}

TEST_F(CoreTest, FrameStatisticsCountFramesAboveTheBuckets) {
    core.cpuClock = fakeCpu;
    gFakeCpu = 0;
    core.resetFrameStats();
    // The limits are exclusive: 3, 9 and 17 ms are over 2 ms, but the frame of exactly 2 ms is
    // not. Two frames are over 8 ms and one is over 16 ms.
    const int64_t frames[] = {1000000, 3000000, 9000000, 17000000, 2000000};
    for (int64_t f : frames) {
        gFakeCpu += f;
        core.processInputQueue();
    }
    // The developer tools' own share is left out.
    gFakeCpu += 10000000;
    // Of the 10 ms this frame used, 9 are excluded, so it counts as 1 ms and passes none of the
    // limits.
    core.excludedCpu = 9000000;
    core.processInputQueue();
    const InputFrameStats& s = core.frameStats;
    EXPECT_EQ(s.frames, 6u);
    EXPECT_EQ(s.over2ms, 3u);
    EXPECT_EQ(s.over8ms, 2u);
    EXPECT_EQ(s.over16ms, 1u);
    EXPECT_EQ(s.maxCpu, 17000000);
    EXPECT_EQ(s.totalCpu, 1000000 + 3000000 + 9000000 + 17000000 + 2000000 + 1000000);
}

TEST_F(CoreTest, FrameKeepsTheCursorAndQuitState) {
    class Pointer : public QVWidget {
    public:
        CursorInfo getCursor() override { return {5, nullptr}; }
    };
    place<Pointer>(root(), {0, 0, 100, 100});
    move(10, 10);
    core.processInputQueue();
    EXPECT_EQ(core.cursorKind, 5);
    EXPECT_EQ(core.cursorViewport, main);
    EXPECT_FALSE(core.allQuit);
    // The next frame counts this context as quitting and sets allQuit. It also puts the cursor
    // back to 0, although the pointer is still over the widget that reports 5.
    ctx().quitRequested = true;
    core.processInputQueue();
    EXPECT_TRUE(core.allQuit);
    EXPECT_EQ(core.quitContexts, 1u);
    EXPECT_EQ(core.cursorKind, 0);
}

// A press shows the cursor of the widget it captured before the frame runs.
TEST_F(CoreTest, APointerButtonRefreshesTheCursor) {
    class Pointer : public QVWidget {
    public:
        CursorInfo getCursor() override { return {7, nullptr}; }
    };
    place<Pointer>(root(), {0, 0, 50, 50});
    core.cursorKind = 0;
    press(10, 10);
    EXPECT_EQ(core.cursorKind, 7);
    EXPECT_EQ(core.cursorViewport, main);
    release(10, 10);
    // No widget here reports 9, so finding 0 after the press at (80, 80), outside the 50 by 50
    // widget, shows that the press itself refreshed the cursor.
    core.cursorKind = 9;
    press(80, 80);
    EXPECT_EQ(core.cursorKind, 0);
    EXPECT_EQ(core.cursorViewport, main);
}

// Records which viewport-root input reached the touch and drag hooks.
class HookServices : public WidgetServices {
public:
    bool touchInput(QVWidget* r, const InputRecord& record) override {
        kinds.push_back(record.kind);
        lastRoot = r;
        return true;
    }
    int32_t outsideDrag(QVWidget*, const InputRecord& record,
                        const std::vector<jx::ImmutableString>& paths) override {
        kinds.push_back(record.kind);
        pathCount += paths.size();
        return 1;
    }
    std::vector<uint32_t> kinds;
    QVWidget* lastRoot = nullptr;
    size_t pathCount = 0;
};

TEST_F(CoreTest, TouchAndOutsideDragRecordsReachTheirHooks) {
    HookServices hooks;
    ctx().services = &hooks;
    core.postTouchDown(main, 1, 1, 3, 0);
    core.postTouchMove(main, 2, 2, 3, 0);
    core.postTouchUp(main, 2, 2, 3, 0);
    core.postTouchCancel(main, 4);
    core.postPanBegin(main, 1, 1, 0);
    core.postPanUpdate(main, 1, 1, 0);
    core.postPanEnd(main);
    core.postPinchBegin(main, 1, 1);
    core.postPinchZoom(main, 2, 0, 0);
    core.postPinchEnd(main);
    core.postFlingStop(main, 1, 1);
    core.postDragEnter(main, {jx::ImmutableString("/a")}, 5, 5, 0);
    core.postDragOver(main, 6, 6, 0);
    core.postDragLeave(main);
    core.postFileDrop(main, {jx::ImmutableString("/a"), jx::ImmutableString("/b")}, 5, 5);
    core.drainInputQueue();
    // Each post gives one record, in posting order, since neighbours differ in kind and cannot
    // merge. The list is not sorted because a touch move is kind 10 and a touch up is kind 9.
    EXPECT_EQ(hooks.kinds, (std::vector<uint32_t>{8, 10, 9, 12, 13, 14, 15, 16, 17, 18, 19, 30, 31, 32, 33}));
    EXPECT_EQ(hooks.lastRoot, root());
    // The enter brings one path and the drop two. The value returned by outsideDrag() ends up in
    // dropEffect.
    EXPECT_EQ(hooks.pathCount, 3u);
    EXPECT_EQ(core.dropEffect, 1);
    EXPECT_TRUE(ctx().inputArrived);
    // services points to a local object, so it is cleared before that object is destroyed.
    ctx().services = nullptr;
}

class ComposingWidget : public QVWidget {
public:
    bool acceptsTextInput() const override { return true; }
    // Logs the replaced and the new text with a bar between them, so an empty old part shows as a
    // leading bar.
    void onTextComposition(const jx::ImmutableString& o, const jx::ImmutableString& n) override {
        calls.push_back(std::string(o.sv()) + "|" + std::string(n.sv()));
    }
    std::vector<std::string> calls;
};

TEST_F(CoreTest, CompositionTextSendsTheChangedSuffixes) {
    auto* w = place<ComposingWidget>(root(), {0, 0, 10, 10});
    w->flags |= QVWidget::kFocusable;
    ASSERT_TRUE(QVWidget::setFocusedWidget(w, 0));
    // Only what follows the common prefix is sent, and a repeated text sends nothing. In the last
    // step the two accented letters share their first UTF-8 byte, c3, but the prefix has to stop
    // before it: a split there would hand the widget half a character.
    core.deliverTextInput(main, jx::ImmutableString("ka"));
    core.deliverTextInput(main, jx::ImmutableString("ka"));
    core.deliverTextInput(main, jx::ImmutableString("k\xc3\xa4"));
    core.deliverTextInput(main, jx::ImmutableString("k\xc3\xa5x"));
    EXPECT_EQ(w->calls, (std::vector<std::string>{"|ka", "a|\xc3\xa4", "\xc3\xa4|\xc3\xa5x"}));
    EXPECT_TRUE(core.viewportWantsKeyboard(main));
}

TEST_F(CoreTest, MouseLeaveClearsTheHoverOfItsViewport) {
    auto* w = place<RecordingWidget>(root(), {0, 0, 100, 100});
    move(10, 10);
    EXPECT_EQ(QVWidget::getHoveredWidget(), w);
    // A leave carries no position. It has to clear both the hovered widget and the context's input
    // viewport, which the move before it had set.
    core.postMouseLeave(main);
    core.drainInputQueue();
    EXPECT_EQ(QVWidget::getHoveredWidget(), nullptr);
    EXPECT_EQ(ctx().inputViewport, nullptr);
}

} // namespace
} // namespace qv::test
