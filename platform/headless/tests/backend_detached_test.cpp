/*
 * These tests drive the detached back end with a fake framework that records each core call as a
 * text line. The first group needs no running program: it checks pure translations (flags, scale,
 * monitors, keys) and feeds events straight into a platform's queue, on the test's own thread. The
 * program tests run a whole headless platform through Harness: the body is the UI thread, which
 * calls start, then frame until it answers false, then stop, while injected input runs on the
 * window thread. Values found in a body are copied to the test's locals and compared after run
 * returns. Between the threads the tests wait on queue counts, log lines or bounded numbers of
 * frames.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/tests/cursor_file_builder.h"
#include "test_framework.h"

namespace {

using namespace qv;
using namespace qv::platform;
using kmo_test::FakeContext;
using kmo_test::FakeFramework;
using kmo_test::Harness;

// Tracing is read once per process; these tests run with it on.
const int kTraceOn = (setenv("QV2_MENU_TRACE", "", 1), 0);

// UI thread: frames until cond holds (false after many frames).
template <typename Cond> bool frameUntil(BackendDetached& b, Cond cond) {
    // The condition is tested before each frame, so none runs when it holds already. A frame that
    // answers false means the program is ending, and the wait gives up at once.
    for (int i = 0; i < 200 && !cond(); ++i)
        if (!b.frame()) return false;
    // This counts the effect of the 200th frame too. It also means the condition is evaluated once
    // more after it first held, so one with side effects must still hold on that repeated call.
    return cond();
}

// UI thread: closes the main window and runs frames to the end; stop's result.
int32_t closeAndStop(Harness& h, BackendDetached& b) {
    // The request only starts the closing: the window thread destroys window 0 and the frames
    // below take in the events that follow. Other windows should be destroyed by the caller first,
    // as the loop ends only when frame answers false.
    h.platform.requestDestroyWindow(0);
    while (b.frame()) {
    }
    return b.stop();
}

TEST(BackendDetached, CapabilitiesBecomeCoreFeatureFlags) {
    // Capability bits change places rather than being copied: 0x8010 comes out as 0x5000, and
    // 0x2000 alone has no counterpart and gives 0. Mixed input must lose just the unmapped bits.
    EXPECT_EQ(coreFeatureFlags(0x4FFF), 0x3FFDu);
    EXPECT_EQ(coreFeatureFlags(0), 0u);
    EXPECT_EQ(coreFeatureFlags(0x2000), 0u);
    EXPECT_EQ(coreFeatureFlags(0x8010), 0x5000u);
    FakeFramework fw;
    BackendDetached b("qv", nullptr, &fw);
    b.start(1, nullptr, detached::StartOptions{});
    // Without a platform the back end still reports a full set of flags, the same value as for
    // capabilities 0x4FFF above, so a framework can be set up before there is any window.
    EXPECT_EQ(fw.featureFlags, 0x3FFDu);
    EXPECT_EQ(fw.backendName, "Detached");
    EXPECT_EQ(b.showNativeMenu(nullptr, nullptr), 0);
    EXPECT_EQ(b.rendererFeatures(), 2u);
    EXPECT_FALSE(b.startFileDrag({}));
    EXPECT_EQ(b.stop(), 0);
}

// A window belongs to the monitor it overlaps most, else to the nearest
// one: not simply to the one under its origin, nor to the primary.
TEST(BackendDetached, AWindowsMonitorIsTheOneItOverlapsMostElseTheNearest) {
    // The layout is a 1920 x 1080 monitor at the origin, a 1280 x 1024 one to its right (x 1920 to
    // 3200) and a 1920 x 1080 one below it (y 1080 to 2160). Nothing lies at the lower right,
    // which gives the distance cases a gap to fall into.
    MonitorRecord left, right, below;
    left.handle = 1;
    left.width = 1920;
    left.height = 1080;
    left.primary = true;
    right.handle = 2;
    right.x = 1920;
    right.width = 1280;
    right.height = 1024;
    below.handle = 3;
    below.y = 1080;
    below.width = 1920;
    below.height = 1080;
    const std::vector<MonitorRecord> monitors{left, right, below};
    struct Case {
        const char* what;
        int32_t x, y, width, height;
        uint64_t monitor;
    };
    // Worked from the numbers: a window at x 1800, 800 wide, has 120 columns on the left monitor
    // and 680 on the right, so it is 2; at x 1500 the split is 420 to 380, so it is 1. The window
    // at 2100,1500 overlaps none and is 180 from the lower monitor's right edge but 476 below the
    // right monitor, so it is 3. An empty window has no overlap area at all and is placed by
    // distance, here 0 to monitor 2.
    const Case cases[] = {
        {"inside the primary", 100, 100, 800, 600, 1},
        {"origin on the primary, mostly on the right", 1800, 100, 800, 600, 2},
        {"straddling the primary and the right one, more on the primary", 1500, 100, 800, 600, 1},
        {"straddling the primary and the one below, mostly below", 200, 900, 400, 600, 3},
        {"off every monitor, to the far right", 4000, 200, 300, 200, 2},
        {"off every monitor, nearer the one below than the right one", 2100, 1500, 300, 200, 3},
        {"above every monitor", 2000, -900, 300, 200, 2},
        {"an empty window on the right one", 2000, 50, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const MonitorRecord* m = monitorNearestRect(monitors, c.x, c.y, c.width, c.height);
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_EQ(m->handle, c.monitor) << c.what;
    }
    // An empty list is the one input with no nearest monitor, so callers have to expect null.
    EXPECT_EQ(monitorNearestRect({}, 0, 0, 10, 10), nullptr);
}

TEST(BackendDetached, PlatformCallbacksAnswerFromTheWindowLayer) {
    HeadlessWindowLayer layer;
    PlatformCallbacks c = platformCallbacks(&layer);
    // Framework key codes for the letters lie 9 above the platform's, and the callback takes the 9
    // off before it asks the layer: 69 becomes 60, and 94 below becomes 85. Code 0 means no key
    // and must give 0 rather than go through the subtraction.
    EXPECT_EQ(c.keyToCharacter(69), uint32_t('a')); // framework KeyA is platform 60
    EXPECT_EQ(c.keyToCharacter(94), uint32_t('z'));
    EXPECT_EQ(c.keyToCharacter(10), 0u); // Esc gives no character
    EXPECT_EQ(c.keyToCharacter(0), 0u);
    EXPECT_TRUE(c.writeClipboardText("gr\xC3\xBC\xC3\x9F"));
    EXPECT_EQ(c.readClipboardText().sv(), "gr\xC3\xBC\xC3\x9F");
    EXPECT_FALSE(c.clipboardHasImage());
    // Callbacks built without a layer can still be called: reads answer empty and writes report
    // failure, so the framework needs no check of its own.
    PlatformCallbacks none = platformCallbacks(nullptr);
    EXPECT_TRUE(none.readClipboardText().empty());
    EXPECT_FALSE(none.writeClipboardText("x"));
}

// Whether file dialogs reach a desktop chooser is the window layer's
// answer: the headless layer has none until a test says so, and a back
// end without a platform has none either.
TEST(BackendDetached, TheFileDialogPortalIsTheWindowLayersAnswer) {
    FakeFramework fw;
    HeadlessWindowLayer layer;
    DetachedPlatform platform(&layer);
    BackendDetached b("qv", &platform, &fw);
    EXPECT_FALSE(b.hasFileDialogPortal()) << "no portal by default";
    layer.setFileDialogPortal(true);
    // The answer follows the layer's setting on each call, and before start too; a value cached
    // once in the back end would fail here and after the switch back.
    EXPECT_TRUE(b.hasFileDialogPortal());
    layer.setFileDialogPortal(false);
    EXPECT_FALSE(b.hasFileDialogPortal());
    BackendDetached alone("qv", nullptr, &fw);
    EXPECT_FALSE(alone.hasFileDialogPortal());
}

TEST(BackendDetached, InitialWindowSizeNeedsBothValuesPositive) {
    struct Case {
        int32_t w, h, outW, outH;
    } cases[] = {{0, 900, 1280, 720}, {-5, 900, 1280, 720}, {1000, 0, 1280, 720}, {1000, 900, 1000, 900}};
    // One value that is zero or negative voids the pair: with 1000 and 0 the caller's 1280 x 720
    // stays as it was, and the width is not taken alone. The getter therefore needs its arguments
    // filled with defaults beforehand.
    for (const Case& c : cases) {
        setInitialWindowSize(c.w, c.h);
        int32_t w = 1280, h = 720;
        getInitialWindowSize(w, h);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
    // The size is kept outside any object and outlives this test. Storing 0, 0 makes it unset
    // again, otherwise later tests in the process would start from 1000 x 900.
    setInitialWindowSize(0, 0);
}

TEST(BackendDetached, WithoutAUIContextEachFrameWaitsFiftyMilliseconds) {
    // The fake refuses to hand out contexts, so there is nothing to draw. The frame still answers
    // true, since lacking a context is no reason to end, and the wait keeps a loop around it from
    // spinning. The second frame shows that the wait is set anew each time.
    FakeFramework fw;
    fw.offerContexts = false;
    BackendDetached b("qv", nullptr, &fw);
    b.start(1, nullptr, detached::StartOptions{});
    EXPECT_TRUE(b.frame());
    EXPECT_EQ(b.nextWait(), 50);
    EXPECT_TRUE(b.frame());
    EXPECT_EQ(b.nextWait(), 50);
    b.stop();
}

TEST(BackendDetached, ViewportScaleToRequestDpi) {
    struct Case {
        float scale;
        int32_t dpi;
    } cases[] = {{1.0f, 96}, {1.25f, 120}, {200.0f, 12288}, {0.001f, 1},
                 {0.0f, 1},  {-3.0f, 1},   {128.0f, 12288}};
    // The result is the scale times 96, held between 1 and 12288: 1.25 gives 120, 200 would give
    // 19200 and is cut to 12288, which is also exactly 128 times 96. 0.001 would round to 0 and is
    // raised to 1, as are zero and negative scales, so a request never carries a dpi of 0.
    for (const Case& c : cases) EXPECT_EQ(dpiFromScale(c.scale), c.dpi) << c.scale;
}

TEST(BackendDetached, ViewportFlagsToRequestFlags) {
    // The mapping is a table and not a shift: 0x22 moved two places would be 0x88, but the answer
    // is 0x48. The nine low flags fill 0x7FC, and higher viewport flags such as 0x200 are dropped
    // without a trace.
    EXPECT_EQ(requestFlagsFromViewportFlags(0x22), 0x48u);
    EXPECT_EQ(requestFlagsFromViewportFlags(0x1FF), 0x7FCu);
    EXPECT_EQ(requestFlagsFromViewportFlags(0x200 | 0x10000), 0u);
    // And back through the platform's table to the same window flags.
    EXPECT_EQ(windowFlagsFromRequestFlags(requestFlagsFromViewportFlags(0x1FF)), 0x1FFu);
}

TEST(BackendDetached, FindViewportAtExcludesRightEdgeMovedAndInputless) {
    FakeFramework fw;
    BackendDetached b("qv", nullptr, &fw);
    b.start(1, nullptr, detached::StartOptions{});
    // The window covers x 100 to 299 and y 50 to 149. The edges are half open, so 299,149 hits
    // while x 300 or y 150 misses; two windows side by side then never both claim a point.
    detached::WindowStateRecord s;
    s.windowIndex = 2;
    s.x = 100;
    s.y = 50;
    s.logicalWidth = s.framebufferWidth = 200;
    s.logicalHeight = s.framebufferHeight = 100;
    s.visible = 1;
    s.nativeHandle = 0x55;
    b.onWindowCreated(2, s, 0, 0); // a window the platform made: it gets its own context
    const BackendWindowRecord& rec = b.record(2);
    ASSERT_NE(rec.viewport, nullptr);
    EXPECT_EQ(rec.ownsContext, 1);
    // The slot is the window index plus one, which leaves 0 to mean that the viewport has no
    // window. Code that goes from a slot to an index has to subtract the one again.
    EXPECT_EQ(rec.viewport->backendSlot, 3);
    rec.viewport->active = 0;
    b.onWindowState(2, s); // records the visible flag
    UIContext* ctx = rec.context;
    EXPECT_EQ(b.findViewportAt(ctx, 100, 50), rec.viewport);
    EXPECT_EQ(b.findViewportAt(ctx, 299, 149), rec.viewport);
    EXPECT_EQ(b.findViewportAt(ctx, 300, 60), nullptr);
    EXPECT_EQ(b.findViewportAt(ctx, 150, 150), nullptr);
    // The point lies inside the window, so it is the context that decides: a viewport is found
    // only for the context asked about, and null matches none.
    EXPECT_EQ(b.findViewportAt(nullptr, 150, 60), nullptr);
    // From here on the point stays inside and only the viewport's state changes. A viewport being
    // moved is passed over, and so is one flagged to take no input; the first is put back so that
    // the second is tested alone.
    rec.viewport->beingMoved = 1;
    EXPECT_EQ(b.findViewportAt(ctx, 150, 60), nullptr);
    rec.viewport->beingMoved = 0;
    rec.viewport->flags = kViewportNoInputs;
    EXPECT_EQ(b.findViewportAt(ctx, 150, 60), nullptr);
    // The window goes: its own context is released with it.
    size_t contexts = fw.contexts.size();
    // The record owns its context here, so destroying the window frees the context and the
    // viewport inside it. ctx and any viewport pointer taken earlier are invalid after this call,
    // while the record itself can still be read and holds null.
    b.onWindowDestroyed(2);
    EXPECT_EQ(fw.contexts.size(), contexts - 1);
    EXPECT_EQ(b.record(2).viewport, nullptr);
    b.stop();
}

TEST(BackendDetached, MenuTraceLineForACreatedPopup) {
    ASSERT_TRUE(isMenuTraceEnabled());
    FakeFramework fw;
    BackendDetached b("qv", nullptr, &fw);
    b.start(1, nullptr, detached::StartOptions{});
    BackendViewport* vp = fw.newViewport(fw.current, kViewportPopupWindow);
    vp->framebufferWidth = 600;
    vp->framebufferHeight = 400;
    // GoogleTest allows one stderr capture at a time, so each start needs its matching
    // GetCapturedStderr before the next.
    testing::internal::CaptureStderr();
    // The position has not been set yet, so the trace prints the viewport's initial value,
    // -2147483648 on both axes. The second call, with x, y and flags set, shows that the line is
    // built from the viewport's values at the time of the call.
    b.createViewport(vp, nullptr);
    vp->x = 10;
    vp->y = 20;
    vp->flags = 0;
    b.createViewport(vp, nullptr);
    std::string out = testing::internal::GetCapturedStderr();
    std::string expected =
        fmt::format("[menu-trace] backend create vp{} pos -2147483648,-2147483648 size 300x200 "
                    "(fb 600x400) popup 1\n[menu-trace] backend create vp{} pos 10,20 size "
                    "300x200 (fb 600x400) popup 0\n",
                    vp->id, vp->id);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(vp->backendSlot, 0); // no platform: no window
    b.stop();
}

// Feeds events straight into a platform's queue and dispatches them.
class BackendInput : public ::testing::Test {
protected:
    // The held-key table must exist before events are dispatched, as key events are entered in it.
    // The log is cleared after start so that the expected lists hold just what the test's own
    // events caused.
    void SetUp() override {
        detached::createHeldKeyTable();
        backend_.start(1, nullptr, detached::StartOptions{});
        fw_.log.clear();
        vp_ = fw_.contexts.front()->main.id;
    }
    // The order is the reverse of SetUp: the back end stops while the held-key table still exists,
    // and the table is freed last.
    void TearDown() override {
        backend_.stop();
        detached::freeHeldKeyTable();
    }
    // One dispatch call takes a run of events for a single window and may leave the rest, hence
    // the loop until the queue is empty. No window thread runs in this fixture, so nothing can be
    // added meanwhile and the count is a reliable end.
    void dispatch() {
        detached::WindowStateRecord drained;
        while (platform_.eventQueue().count() > 0)
            detached::dispatchPlatformEvents(platform_, backend_, 0, drained);
    }
    // The text arrives at run time, so fmt needs the runtime wrapper in place of its compile-time
    // check. Just one value is passed: a text may hold a single pair of braces, for the viewport
    // id.
    std::string line(const std::string& s) { return fmt::format(fmt::runtime(s), vp_); }

    // The back end is declared after the framework and the platform it points to, so it is
    // destroyed before them; keep that order.
    FakeFramework fw_;
    DetachedPlatform platform_{nullptr};
    BackendDetached backend_{"qv", &platform_, &fw_};
    int vp_ = 0;
};

TEST_F(BackendInput, KeysAndModifiersAreTranslated) {
    auto& q = platform_.eventQueue();
    // Keys and modifier bits are translated separately. Key 1 becomes 10 by the offset of 9, but
    // 88 becomes 1 and 108 becomes 109, so not every key follows the offset. Modifiers 0x18 are
    // two platform bits that become 0x3; 0x100, the lock state, yields no modifier and shows up in
    // the key states instead.
    postKeyEvent(q, 0, 1, 0x18, 1, 0, 0, 1);
    postKeyEvent(q, 0, 85, 0x1, 1, 1, 'z', 85);
    postKeyEvent(q, 0, 88, 0x80, 0, 0, 0, 88);
    postKeyEvent(q, 0, 108, 0x100, 1, 0, 0, 108);
    postKeyEvent(q, 0, 0, 0, 1, 0, 0, 0); // no key: dropped
    postKeyEvent(q, 7, 1, 0, 1, 0, 0, 1); // no viewport for window 7: dropped
    dispatch();
    EXPECT_EQ(fw_.log, (std::vector<std::string>{line("key vp{} 10 down mods 0x3 repeat 0 physical 10"),
                                                 line("key vp{} 94 down mods 0x4 repeat 1 physical 94"),
                                                 line("key vp{} 1 up mods 0x8 repeat 0 physical 1"),
                                                 line("key vp{} 109 down mods 0x0 repeat 0 physical 109")}));
    EXPECT_EQ(fw_.contexts.front()->keyStates[220], 1); // Caps Lock was on with the last key
}

TEST_F(BackendInput, FocusLossReleasesHeldKeysFirst) {
    auto& q = platform_.eventQueue();
    postKeyEvent(q, 0, 90, 0x10, 1, 0, 0, 90);   // LeftShift down with Shift
    postKeyEvent(q, 0, 60, 0x10, 1, 0, 'a', 60); // KeyA down
    postKeyEvent(q, 0, 61, 0, 1, 0, 'b', 61);
    postKeyEvent(q, 0, 61, 0, 0, 0, 'b', 61); // KeyB released again
    postFocusChangedEvent(q, 0, 0);
    postFocusChangedEvent(q, 0, 1);
    dispatch();
    // Entries 0 to 3 are the four key events as sent, and the rest starts with the releases made
    // up for the focus loss. The assertion stops the test before the indexing below could run past
    // a shorter log.
    ASSERT_EQ(fw_.log.size(), 8u);
    // Only keys still down are released, so KeyB is absent. KeyA comes before LeftShift although
    // Shift was pressed first, and both carry Shift (0x2) although the last key event had no
    // modifiers. The releases precede the focus line, so the core still sees them for the window
    // that had the keys; without them it would go on treating both as held.
    EXPECT_EQ(fw_.log[4], line("key vp{} 69 up mods 0x2 repeat 0 physical 0"));
    EXPECT_EQ(fw_.log[5], line("key vp{} 5 up mods 0x2 repeat 0 physical 0"));
    EXPECT_EQ(fw_.log[6], line("focus vp{} 0"));
    EXPECT_EQ(fw_.log[7], line("focus vp{} 1")); // a gain synthesises nothing
}

TEST_F(BackendInput, TheDesktopColourSchemeReachesTheCoreForNoWindow) {
    auto& q = platform_.eventQueue();
    // A scheme event belongs to no window, so its log line has no viewport id. The focus event
    // between the two checks that such events keep their place among window events.
    q.pushEvent(new detached::ColorSchemeEvent(2));
    postFocusChangedEvent(q, 0, 1);
    q.pushEvent(new detached::ColorSchemeEvent(1));
    dispatch();
    EXPECT_EQ(fw_.log, (std::vector<std::string>{"scheme 2", line("focus vp{} 1"), "scheme 1"}));
}

TEST_F(BackendInput, CharactersOutsideTheTextRangeAreDropped) {
    auto& q = platform_.eventQueue();
    // The three inputs are a control character, U+E000 from the private use area and U+00E9. Only
    // the last is text; the others would otherwise be inserted into an edit field as stray
    // characters.
    const uint8_t bell[] = {0x07}, priv[] = {0xEE, 0x80, 0x80}, eacute[] = {0xC3, 0xA9};
    postCharEvent(q, 0, 1, bell, 0, 0);
    postCharEvent(q, 0, 3, priv, 0, 0);
    postCharEvent(q, 0, 2, eacute, 0x4, 0);
    // The five bytes are a, the two bytes of U+00E9 and the first two of a three-byte sequence.
    // The cut-off sequence is dropped and no replacement character appears, while the complete
    // characters before it each arrive as a char event.
    postTextInputEvent(q, 0, "a\xC3\xA9\xE2\x82", 5);
    dispatch();
    EXPECT_EQ(fw_.log,
              (std::vector<std::string>{line("char vp{} 0xe9 mods 0x1"), line("char vp{} 0x61 mods 0x0"),
                                        line("char vp{} 0xe9 mods 0x0")}));
}

TEST_F(BackendInput, WheelTotalsBecomeDeltasAndButtonsAreNormalised) {
    auto& q = platform_.eventQueue();
    // Events carry the wheel's running total, so the back end has to remember the last one. The
    // total goes from 0 to 120 in the second event, which gives a wheel line of -120 (the sign is
    // turned) ahead of its move; the third still says 120, so the difference is 0 and only the
    // move is passed on.
    postMouseMoveEvent(q, 0, 5, 6, 0, 0, 0);
    postMouseMoveEvent(q, 0, 5, 6, 0, 120, 0);
    postMouseMoveEvent(q, 0, 7, 8, 0, 120, 0);
    // Buttons 0 and 4 both reach the core as 1, and 3 stays 3. A press and its release therefore
    // pair up even when the platform named the button differently, as in these first two events.
    postMouseButtonEvent(q, 0, 1, 2, 0, 120, 0, 1, 0);
    postMouseButtonEvent(q, 0, 1, 2, 0, 120, 4, 0, 0);
    postMouseButtonEvent(q, 0, 1, 2, 0, 120, 3, 1, 0);
    postTouchEvent(q, 0, 3, 9, 9, 42, 0);
    dispatch();
    EXPECT_EQ(fw_.log,
              (std::vector<std::string>{line("move vp{} 5,6"), line("wheel vp{} 0 -120"),
                                        line("move vp{} 5,6"), line("move vp{} 7,8"),
                                        line("button vp{} 1,2 1 down"), line("button vp{} 1,2 1 up"),
                                        line("button vp{} 1,2 3 down"), line("touch-cancel vp{} 42")}));
}

TEST_F(BackendInput, DragAndTouchPadEventsReachTheCoreInOrder) {
    auto& q = platform_.eventQueue();
    // The third argument is the stage: 0 begins, 1 moves, 2 leaves and 3 drops. The core gets the
    // number of paths at the beginning (2 here) and the paths themselves with the drop; leaving
    // passes no position on.
    postDragDropEvent(q, 0, 0, 3, 4, {"/a", "/b"});
    postDragDropEvent(q, 0, 1, 5, 6, {});
    // The keys held come along as the framework's bits: left Ctrl is 0x1.
    postDragDropEvent(q, 0, 1, 6, 6, {}, detached::kModLeftCtrl);
    postDragDropEvent(q, 0, 2, 0, 0, {});
    postDragDropEvent(q, 0, 3, 7, 8, {"/c"});
    // The subtype decides which fields count: 1 is a pan that uses the steps and 4 is a pinch that
    // uses the zoom. Modifier 0x20 arrives as 0x2, the same bit that 0x10 gives in the key tests.
    detached::TouchPadEvent pan(0);
    pan.subtype = 1;
    pan.stepX = -2;
    pan.stepY = 9;
    pan.modifiers = 0x20;
    postTouchPadEvent(q, 0, pan);
    detached::TouchPadEvent zoom(0);
    zoom.subtype = 4;
    zoom.zoom = 1.5f;
    postTouchPadEvent(q, 0, zoom);
    dispatch();
    EXPECT_EQ(fw_.log, (std::vector<std::string>{line("drag-begin vp{} 2 3,4"), line("drag-over vp{} 5,6"),
                                                 line("drag-over vp{} 6,6 mods 0x1"), line("drag-leave vp{}"),
                                                 line("drop vp{} /c"), line("pan vp{} -2,9 mods 0x2"),
                                                 line("pinch vp{} 1.5")}));
}

// --- Over a running platform ---------------------------------------------

TEST(BackendDetachedProgram, TwoWindowsEventsTakeTwoFramesAndResizesPresentAtOnce) {
    Harness h;
    FakeFramework fw;
    std::vector<std::string> firstFrame, secondFrame, presentLog;
    // The starting values all fail the checks after run, so a body that ended early cannot pass
    // unnoticed.
    int32_t waitAfterResize = -1;
    double secondFrameSeconds = 10;
    int32_t stopped = -1;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        b.start(argc, argv, o);
        BackendViewport* popup = fw.newViewport(fw.current, kViewportPopupWindow);
        testing::internal::CaptureStderr();
        b.createViewport(popup, nullptr);
        EXPECT_TRUE(frameUntil(b, [&] { return popup->nativeHandle != 0; }));
        testing::internal::GetCapturedStderr();
        // Slot to window index, as the platform's events name windows by index. The slot is only
        // valid here because the wait above saw the native window created.
        uint16_t w = static_cast<uint16_t>(popup->backendSlot - 1);
        int mainVp = fw.contexts.front()->main.id;

        // A run of window 0's events, then one of the popup's.
        int64_t before = h.platform.eventQueue().count();
        // The posts run on the window thread. The popup's event ends the run of window 0's events,
        // so the first frame must stop after two and leave the third queued.
        h.layer.inject([&](DetachedPlatform& p) {
            postFocusChangedEvent(p.eventQueue(), 0, 1);
            postMouseMoveEvent(p.eventQueue(), 0, 1, 1, 0, 0, 0);
            postFocusChangedEvent(p.eventQueue(), w, 1);
        });
        // All three events have to be in the queue before the frame starts; otherwise how they
        // split over the two frames would depend on the threads' timing.
        h.waitQueued(before + 3);
        fw.log.clear();
        b.frame();
        firstFrame = fw.log;
        fw.log.clear();
        auto t0 = std::chrono::steady_clock::now();
        // This frame must find the leftover event and return without sleeping for new input. The
        // limit below is a generous second, so a slow machine does not fail it but a real wait
        // does.
        b.frame();
        secondFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        secondFrame = fw.log;
        EXPECT_EQ(firstFrame.size(), 2u);
        EXPECT_EQ(secondFrame, std::vector<std::string>{fmt::format("focus vp{} 1", popup->id)});
        if (!firstFrame.empty()) {
            EXPECT_EQ(firstFrame[0], fmt::format("focus vp{} 1", mainVp));
        }

        // The user resizes the main window: the next wait is 0 and the
        // viewport is presented with the new size in the same frame.
        before = h.platform.eventQueue().count();
        h.layer.userResize(0, 1000, 500);
        h.waitQueued(before + 1);
        fw.renderLog.clear();
        b.frame();
        // A wait of 0 makes the following frame run at once, so drawing keeps up while the user
        // drags the window's edge.
        waitAfterResize = b.nextWait();
        presentLog = fw.renderLog;

        b.destroyViewport(popup);
        stopped = closeAndStop(h, b);
        return stopped;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_LT(secondFrameSeconds, 1.0);
    EXPECT_EQ(waitAfterResize, 0);
    // The body's variable of the same name is out of reach here, so the id the fake gives its
    // first viewport is written out.
    int mainVp = 1;
    EXPECT_EQ(presentLog, (std::vector<std::string>{fmt::format("setWindowSize vp{} 1000x500", mainVp),
                                                    fmt::format("draw vp{}", mainVp),
                                                    fmt::format("present vp{}", mainVp), "endFrame"}));
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

// A window destroyed and another created right after it: the new one keeps
// its record and no stray context appears. The windows carry user data, so
// the window thread waits for the release notice each time.
TEST(BackendDetachedProgram, DestroyFollowedByCreateKeepsBothWindowsRight) {
    Harness h;
    FakeFramework fw;
    int dummy = 0;
    fw.contextUserData = &dummy;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        b.start(argc, argv, o);
        testing::internal::CaptureStderr();
        for (int round = 0; round < 5; ++round) {
            BackendViewport* first = fw.newViewport(fw.current, 0);
            // Slot and native handle come at different times: createViewport assigns the slot at
            // once, while the handle is filled in by a later frame, when the window thread's
            // answer arrives. That is why the handle is waited for and the slot is not.
            b.createViewport(first, nullptr);
            EXPECT_TRUE(frameUntil(b, [&] { return first->nativeHandle != 0; }));
            uint16_t firstIndex = static_cast<uint16_t>(first->backendSlot - 1);
            // This returns before the window thread has finished, so the first window's destroy
            // event arrives when the second viewport already has its record.
            b.destroyViewport(first);
            BackendViewport* second = fw.newViewport(fw.current, 0);
            b.createViewport(second, nullptr);
            EXPECT_NE(second->backendSlot, 0);
            uint16_t secondIndex = static_cast<uint16_t>(second->backendSlot - 1);
            // The late destroy event names the first index. Were that index given out again at
            // once, the event would clear the second window's record.
            EXPECT_NE(secondIndex, firstIndex);
            EXPECT_TRUE(frameUntil(b, [&] { return second->nativeHandle != 0; }));
            // A few more frames let the old window's destroy event arrive.
            h.platform.requestUpdate();
            b.frame();
            EXPECT_EQ(b.record(secondIndex).viewport, second);
            EXPECT_NE(second->nativeHandle, 0u);
            // A created window that matches no viewport is given a context of its own, so a count
            // above 1 would mean that a window had lost its viewport.
            EXPECT_EQ(fw.contexts.size(), 1u);
            b.destroyViewport(second);
        }
        testing::internal::GetCapturedStderr();
        return closeAndStop(h, b);
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

} // namespace

namespace {

// The whole road: platform and UI thread start, the back end opens a second
// window for a viewport, a click on it reaches the core for that viewport,
// both windows close and the program ends with the UI thread's result.
// The framework keeps the monitors the platform listed at start, and the
// list the platform answers after it reported a change.
TEST(BackendDetachedProgram, TheMonitorListIsKeptAndFollowsAChange) {
    Harness h;
    FakeFramework fw;
    std::vector<MonitorRecord> atStart, afterChange;
    const MonitorRecord* viewportMonitor = nullptr;
    MonitorRecord wide, side;
    wide.handle = 7;
    wide.width = wide.workWidth = 2560;
    wide.height = 1440;
    wide.workHeight = 1400;
    wide.primary = true;
    side.handle = 8;
    side.x = side.workX = 2560;
    side.width = side.workWidth = 1280;
    side.height = side.workHeight = 1024;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        detached::createHeldKeyTable();
        int32_t result;
        {
            // The inner scope destroys the back end before the held-key table is freed below.
            BackendDetached b("qv", &h.platform, &fw);
            b.start(argc, argv, o);
            // This is a copy, since the framework's own list is replaced as soon as the change
            // event is handled.
            atStart = fw.monitors();
            // The list has to change before the event is posted: the event carries no monitors and
            // only makes the back end ask the layer again.
            h.layer.setMonitors({wide, side});
            h.layer.inject([](DetachedPlatform& p) {
                postSimpleEvent(p.eventQueue(), 0, detached::kMonitorChangedEvent);
            });
            EXPECT_TRUE(frameUntil(b, [&] { return fw.monitors().size() == 2; }));
            afterChange = *b.monitorList();
            viewportMonitor = b.getViewportMonitor(&fw.current->main);
            // The viewport's monitor is added as a third entry, so the size check after the run
            // also proves that the answer was not null.
            if (viewportMonitor) afterChange.push_back(*viewportMonitor);
            result = closeAndStop(h, b);
        }
        detached::freeHeldKeyTable();
        return result;
    };
    EXPECT_EQ(h.run(), 0);
    ASSERT_EQ(atStart.size(), 1u) << "the headless layer's monitor";
    EXPECT_EQ(atStart[0].width, 1920);
    EXPECT_EQ(atStart[0].workHeight, 1040);
    EXPECT_TRUE(atStart[0].primary);
    ASSERT_EQ(afterChange.size(), 3u) << "both monitors, then the viewport's";
    EXPECT_EQ(afterChange[0].handle, 7u);
    EXPECT_EQ(afterChange[1].handle, 8u);
    EXPECT_EQ(afterChange[1].x, 2560);
    // Either monitor will do, because the test does not fix where the main window stands; what
    // matters is that the answer comes from the new list.
    EXPECT_TRUE(afterChange[2].handle == 7u || afterChange[2].handle == 8u);
}

TEST(BackendDetachedProgram, HeadlessProgramRunsAndShutsDownCleanly) {
    Harness h;
    FakeFramework fw;
    int userData = 0;
    fw.contextUserData = &userData;
    std::vector<std::string> inputLog;
    int popupId = 0;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        detached::createHeldKeyTable();
        int32_t result;
        {
            BackendDetached b("qv", &h.platform, &fw);
            testing::internal::CaptureStderr();
            b.start(argc, argv, o);
            BackendViewport* popup = fw.newViewport(fw.current, 0);
            // The id is kept because the popup does not survive the body, while the expected lines
            // are put together after it.
            popupId = popup->id;
            b.createViewport(popup, nullptr);
            EXPECT_TRUE(frameUntil(b, [&] { return popup->nativeHandle != 0; }));
            uint16_t w = static_cast<uint16_t>(popup->backendSlot - 1);
            fw.log.clear();
            h.layer.inject([w](DetachedPlatform& p) {
                postMouseButtonEvent(p.eventQueue(), w, 12, 34, 0, 0, 1, 1, 0);
                postMouseButtonEvent(p.eventQueue(), w, 12, 34, 0, 0, 1, 0, 0);
            });
            // Press and release may be taken in by one frame or by two, so the wait is for the
            // number of lines and not for a frame.
            EXPECT_TRUE(frameUntil(b, [&] { return fw.log.size() >= 2; }));
            inputLog = fw.log;
            // The framework's clipboard reaches the layer's while the back end runs.
            ClipboardBackendI* clipboard = clipboardBackendSlot();
            EXPECT_NE(clipboard, nullptr);
            // A plain check is needed after the expectation: GoogleTest's ASSERT macros return
            // without a value and cannot be used in a lambda that returns one.
            if (clipboard) {
                EXPECT_TRUE(clipboard->setText("copied"));
                EXPECT_EQ(h.layer.readClipboardText(), "copied");
                jx::ImmutableString back;
                EXPECT_TRUE(clipboard->getText(back));
                EXPECT_EQ(back.sv(), "copied");
            }
            b.destroyViewport(popup);
            h.platform.requestDestroyWindow(0);
            while (b.frame()) {
            }
            result = b.stop();
            testing::internal::GetCapturedStderr();
        }
        detached::freeHeldKeyTable();
        return result;
    };
    char arg0[] = "kmo";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(h.run(1, argv, &userData), 0);
    EXPECT_EQ(inputLog, (std::vector<std::string>{fmt::format("button vp{} 12,34 1 down", popupId),
                                                  fmt::format("button vp{} 12,34 1 up", popupId)}));
    EXPECT_EQ(h.layer.windowCount(), 0u);
    EXPECT_TRUE(fw.contexts.empty());
    // The slot is shared by the process. A stopped back end has to take itself out, or the
    // framework would go on calling an object that no longer exists.
    EXPECT_EQ(clipboardBackendSlot(), nullptr);
}

} // namespace

namespace {

// Waits until the layer's log has at least n lines; answers all lines.
std::vector<std::string> waitLog(HeadlessWindowLayer& layer, std::vector<std::string>& acc, size_t n) {
    // The limit n counts what acc held before the call as well, so callers pass running totals.
    // After 5000 tries of at least a millisecond each it returns with whatever came and reports
    // nothing; the caller's comparison has to notice a missing line.
    for (int i = 0; i < 5000 && acc.size() < n; ++i) {
        for (std::string& l : layer.takeLog()) acc.push_back(std::move(l));
        if (acc.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return acc;
}

// Waits until a line of the layer's log starts with the prefix: the lines
// up to that one go to before, those after it to after.
void waitForLine(HeadlessWindowLayer& layer, const std::string& prefix, std::vector<std::string>& before,
                 std::vector<std::string>& after) {
    for (int i = 0; i < 5000; ++i) {
        std::vector<std::string> lines = layer.takeLog();
        for (size_t k = 0; k < lines.size(); ++k) {
            // Comparing from position 0 is valid for a line shorter than the prefix; it is simply
            // unequal.
            if (lines[k].compare(0, prefix.size(), prefix) != 0) continue;
            // The matching line itself goes to before. The rest of the batch was already taken
            // from the layer and would be lost if it were not handed over in after.
            before.insert(before.end(), lines.begin(), lines.begin() + std::ptrdiff_t(k + 1));
            after.insert(after.end(), lines.begin() + std::ptrdiff_t(k + 1), lines.end());
            return;
        }
        before.insert(before.end(), lines.begin(), lines.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(BackendDetachedProgram, WindowModesAndModalShowPostTheirRequestsInOrder) {
    Harness h;
    FakeFramework fw;
    std::vector<std::string> log;
    uint16_t w = 0;
    bool mainDisabledWhileModal = false;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        testing::internal::CaptureStderr();
        b.start(argc, argv, o);
        BackendViewport* vp = fw.newViewport(fw.current, kViewportModal);
        b.createViewport(vp, nullptr);
        EXPECT_TRUE(frameUntil(b, [&] { return vp->nativeHandle != 0; }));
        w = static_cast<uint16_t>(vp->backendSlot - 1);
        // Everything up to the window's first show (the main window's
        // lines may come before or among the modal's own).
        std::vector<std::string> ignored;
        // The space after the index keeps window 1 from matching a line for window 10. Lines after
        // the match go into log, which therefore starts with what the calls below cause.
        waitForLine(h.layer, fmt::format("show {} ", w), ignored, log);
        b.setWindowMode(vp, 3);
        b.setWindowMode(vp, 3); // already full screen: nothing
        b.setWindowMode(vp, 0);
        b.showViewport(vp, true);
        // Four lines are due by now: full screen on, full screen off, show 6 from the return to
        // mode 0, and show 1 from showViewport. The repeated mode 3 adds none.
        waitLog(h.layer, log, 4);
        // The modal request follows the show request.
        for (int i = 0; i < 5000 && !mainDisabledWhileModal; ++i) {
            HeadlessWindow mainWindow;
            h.layer.window(h.layer.windowOfIndex(0), mainWindow);
            // Being disabled is read from a copy of the main window's record, polled because the
            // window thread works through the requests in its own time.
            mainDisabledWhileModal = !mainWindow.enabled;
            if (!mainDisabledWhileModal) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Hidden only after the loop, so that the main window was looked at while the modal was
        // still shown.
        b.showViewport(vp, false);
        waitLog(h.layer, log, 5);
        b.destroyViewport(vp);
        int32_t r = closeAndStop(h, b);
        testing::internal::GetCapturedStderr();
        return r;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{fmt::format("fullscreen {} 1", w),
                                             fmt::format("fullscreen {} 0", w), fmt::format("show {} 6", w),
                                             fmt::format("show {} 1", w), fmt::format("show {} 0", w)}));
    EXPECT_TRUE(mainDisabledWhileModal);
}

} // namespace

namespace {

// Each frame hands the window layer which windows claim the keyboard (those
// whose viewport holds the focused widget) and the text-input area.
TEST(BackendDetachedProgram, FramesHandOverKeyCaptureAndTheTextInputArea) {
    Harness h;
    FakeFramework fw;
    bool popupFocused[2] = {}, mainFocused[2] = {};
    DetachedPlatform::ImeArea area;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        testing::internal::CaptureStderr();
        b.start(argc, argv, o);
        BackendViewport* popup = fw.newViewport(fw.current, 0);
        b.createViewport(popup, nullptr);
        EXPECT_TRUE(frameUntil(b, [&] { return popup->nativeHandle != 0; }));
        uint16_t w = static_cast<uint16_t>(popup->backendSlot - 1);
        fw.focusedWidgetIn = {popup};
        CoreFrameState& core = fw.frameState();
        core.imeEnabled = true;
        core.imeX = 10;
        core.imeY = 20;
        core.imeWidth = 30;
        core.imeHeight = 14;
        // The update request wakes the frame, which could otherwise wait for input; no events are
        // sent in this test.
        h.platform.requestUpdate();
        b.frame();
        popupFocused[0] = h.platform.keyCapture(w);
        mainFocused[0] = h.platform.keyCapture(0);
        area = h.platform.imeArea();
        // Moving the focus has to take the claim from the popup as well as give it to the main
        // window, so both are read after each frame.
        fw.focusedWidgetIn = {&fw.contexts.front()->main};
        h.platform.requestUpdate();
        b.frame();
        popupFocused[1] = h.platform.keyCapture(w);
        mainFocused[1] = h.platform.keyCapture(0);
        b.destroyViewport(popup);
        int32_t r = closeAndStop(h, b);
        testing::internal::GetCapturedStderr();
        return r;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(popupFocused[0]);
    EXPECT_FALSE(mainFocused[0]);
    EXPECT_FALSE(popupFocused[1]);
    EXPECT_TRUE(mainFocused[1]);
    EXPECT_TRUE(area.enabled);
    EXPECT_EQ(area.x, 10);
    EXPECT_EQ(area.y, 20);
    EXPECT_EQ(area.width, 30);
    EXPECT_EQ(area.height, 14);
}

// The frame state is the process's core: after another context's editor
// went while it held the pointer lock, its viewport (gone since) is still
// named as the lock's and the cursor's for a frame. The back end looks for
// it among its own windows without reading it.
TEST(BackendDetachedProgram, ALockAndACursorOfAViewportThatIsNotItsOwnAreNotRead) {
    Harness h;
    FakeFramework fw;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        b.start(argc, argv, o);
        auto gone = std::make_unique<BackendViewport>();
        // Slot 1 would be window 0, this back end's main window. Trusting the slot would thus both
        // read a freed object and take it for the main window.
        gone->backendSlot = 1; // the slot it had in its own back end
        BackendViewport* named = gone.get();
        // From here named is only an address. Comparing it with the back end's own viewports finds
        // no match; following it would be a read of freed memory, which a memory checker reports.
        gone.reset();
        CoreFrameState& core = fw.frameState();
        core.pointerLockViewport = named;
        core.cursorViewport = named;
        h.platform.requestUpdate();
        b.frame();
        core.pointerLockViewport = nullptr;
        core.cursorViewport = nullptr;
        h.platform.requestUpdate();
        b.frame();
        int32_t r = closeAndStop(h, b);
        return r;
    };
    EXPECT_EQ(h.run(), 0);
}

// The main window goes while a window of another context is open: the back
// end's main window and its process-wide copy move to the window of the
// current context's active viewport, and to none once that one goes too.
TEST(BackendDetachedProgram, MainWindowIndexMovesWithItsCopy) {
    Harness h;
    FakeFramework fw;
    // In each pair the first value is the back end's own and the second the process-wide copy; the
    // two must agree at every stage.
    uint16_t atStart[2] = {}, moved[2] = {}, none[2] = {};
    uint16_t popupIndex = 0;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        // A value that no window here has, so the 0 read after start proves that start wrote the
        // copy.
        detached::setMainWindowIndex(0x1234);
        BackendDetached b("qv", &h.platform, &fw);
        testing::internal::CaptureStderr();
        b.start(argc, argv, o);
        atStart[0] = b.mainWindowIndex();
        atStart[1] = detached::mainWindowIndex();
        fw.releaseKeepsAnotherCurrent = true;
        FakeContext* first = fw.current;
        fw.allocateUIContext(nullptr);
        BackendViewport* popup = &fw.contexts.back()->main;
        // Allocating a context makes it the current one, so the first is put back before the
        // window is created. The popup then belongs to a context that is not current, as the case
        // requires.
        fw.current = first;
        b.createViewport(popup, nullptr);
        EXPECT_TRUE(frameUntil(b, [&] { return popup->nativeHandle != 0; }));
        popupIndex = static_cast<uint16_t>(popup->backendSlot - 1);
        h.platform.requestDestroyWindow(0);
        // Index 0 is the main window that is closing, so any other value shows that the move has
        // happened; which window it moved to is checked after the run.
        EXPECT_TRUE(frameUntil(b, [&] { return b.mainWindowIndex() != 0; }));
        moved[0] = b.mainWindowIndex();
        moved[1] = detached::mainWindowIndex();
        b.destroyViewport(popup);
        // No window is left now, and the frames run on until the end, by which time both values
        // must have become kNoWindow.
        while (b.frame()) {
        }
        none[0] = b.mainWindowIndex();
        none[1] = detached::mainWindowIndex();
        int32_t r = b.stop();
        testing::internal::GetCapturedStderr();
        return r;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(atStart[0], 0);
    EXPECT_EQ(atStart[1], 0);
    EXPECT_EQ(moved[0], popupIndex);
    EXPECT_EQ(moved[1], popupIndex);
    EXPECT_EQ(none[0], kNoWindow);
    EXPECT_EQ(none[1], kNoWindow);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

} // namespace

// Custom cursors from cursor-file bytes or a path keep the chosen image's
// hot spot at the layer's size; the core's custom cursor becomes the
// window's, and a cursor freed while shown gives way to the kind first.
TEST(BackendDetachedProgram, CustomCursorsAreMadeShownAndFreed) {
    Harness h;
    FakeFramework fw;
    std::vector<std::string> shown;
    uint64_t first = 0;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        BackendDetached b("qv", &h.platform, &fw);
        b.start(argc, argv, o);
        const std::vector<uint8_t> file = test::pencilCursorFile();
        struct Case {
            int32_t layerSize, size, hotX, hotY;
        } const cases[] = {{32, 32, 2, 30}, {64, 64, 4, 60}};
        std::vector<uint64_t> made;
        for (const Case& c : cases) {
            // The size applies when a cursor is made, so it is set before createCursor. The hot
            // spot has to fit the image chosen: 2,30 at 32 pixels and 4,60 at 64.
            h.layer.setCursorSize(c.layerSize);
            const uint64_t handle = b.createCursor(file.data(), file.size());
            HeadlessCursor rec;
            EXPECT_TRUE(h.layer.cursor(handle, rec)) << c.layerSize;
            EXPECT_EQ(rec.size, c.size);
            EXPECT_EQ(rec.hotX, c.hotX);
            EXPECT_EQ(rec.hotY, c.hotY);
            made.push_back(handle);
        }
        EXPECT_NE(made[0], made[1]);
        first = made[0];
        EXPECT_EQ(b.createCursor(file.data(), 10), 0u) << "not a whole cursor file";
        EXPECT_EQ(b.loadCursorFile("/nonexistent/draw.cur"), 0u);
        char name[] = "/tmp/kmo_cursor_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
        close(fd);
        const uint64_t fromPath = b.loadCursorFile(name);
        // The file is removed as soon as the call returns, so the cursor must not depend on it any
        // longer.
        std::remove(name);
        HeadlessCursor rec;
        EXPECT_TRUE(h.layer.cursor(fromPath, rec));
        // The layer still has the 64 pixels of the last case, hence 60 and not 30.
        EXPECT_EQ(rec.hotY, 60) << "the path's file read at the layer's size";
        b.freeCursor(fromPath);
        BackendDetached alone("qv", nullptr, &fw);
        EXPECT_EQ(alone.createCursor(file.data(), file.size()), 0u) << "no platform: refused";

        // The core's custom cursor reaches the main window, then goes.
        CoreFrameState& state = fw.frameState();
        state.requestedWait = 5; // frames go on without input
        state.cursorViewport = &fw.contexts.front()->main;
        state.cursorKind = 3;
        state.customCursor = made[0];
        // Gathers the cursor lines over as many frames as it takes until the newest equals last.
        // Other log lines are taken out and dropped, and shown grows over all the calls so that
        // the order can be checked at the end.
        auto collect = [&](const std::string& last) {
            return frameUntil(b, [&] {
                for (std::string& l : h.layer.takeLog())
                    if (l.rfind("cursor ", 0) == 0) shown.push_back(l);
                return !shown.empty() && shown.back() == last;
            });
        };
        // A custom cursor replaces the kind: the request goes out with kind 0 although the core
        // asked for 3.
        EXPECT_TRUE(collect(fmt::format("cursor 0 kind 0 custom {} visible 1", made[0])))
            << testing::PrintToString(shown);
        // The core lets go of the cursor first and only then is it freed. The window must be given
        // kind 3 before the layer frees the handle, or it would show a cursor that no longer
        // exists.
        state.customCursor = 0;
        b.freeCursor(made[0]);
        EXPECT_TRUE(collect(fmt::format("cursor freed {}", made[0])));
        b.freeCursor(made[1]);
        EXPECT_TRUE(collect(fmt::format("cursor freed {}", made[1])));
        EXPECT_EQ(h.layer.cursorCount(), 0u);
        return closeAndStop(h, b);
    };
    EXPECT_EQ(h.run(), 0);
    // The window left the custom cursor before it was freed.
    const auto back = std::find(shown.begin(), shown.end(), "cursor 0 kind 3 custom 0 visible 1");
    const auto freed = std::find(shown.begin(), shown.end(), fmt::format("cursor freed {}", first));
    // A line that was not found yields end, so this fails too when the change back to kind 3 is
    // missing. The next check is still needed: if only the freed line were missing, this
    // comparison would pass.
    EXPECT_LT(back, freed);
    EXPECT_NE(freed, shown.end());
}
