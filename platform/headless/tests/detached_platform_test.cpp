/*
 * Runs the detached platform against a headless window layer and checks what comes out as events,
 * window state and log lines. A test body plays the UI thread's program: it makes requests that
 * return before the window thread has carried them out, then takes events to learn that they were.
 * The event helpers answer a window's destroy event with a release notice, since the window thread
 * waits for it before the index is free again. Values are mostly collected in captured variables
 * and checked after the run has ended. A body usually finishes by destroying its windows, window 0
 * included, and draining events up to the quit event.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "test_framework.h"

namespace {

using namespace qv::platform;
using kmo_test::Harness;

// UI thread: takes events until the quit event, returning every window's
// release notice as the back end does. Answers the kinds seen.
std::vector<uint32_t> drainUntilQuit(DetachedPlatform& p) {
    std::vector<uint32_t> kinds;
    for (;;) {
        detached::Event* e = p.takeEvent(kNoWindow, 10000);
        // A null event means nothing came within ten seconds. The loop then ends without a quit
        // event in the list, so a caller that checks the last kind fails instead of hanging.
        if (!e) break;
        kinds.push_back(e->kind);
        // Copied because the event is deleted before the kind is compared with the quit event
        // below.
        uint32_t kind = e->kind;
        if (kind == detached::kWindowDestroyEvent) p.postReleaseNotice(e->window, nullptr);
        delete e;
        if (kind == detached::kQuitEvent) break;
    }
    return kinds;
}

// Takes events until one of the kind for the window was seen.
void takeUntil(DetachedPlatform& p, uint32_t kind, uint16_t window) {
    for (;;) {
        detached::Event* e = p.takeEvent(kNoWindow, 10000);
        ASSERT_NE(e, nullptr);
        bool found = e->kind == kind && e->window == window;
        if (e->kind == detached::kWindowDestroyEvent) p.postReleaseNotice(e->window, nullptr);
        delete e;
        if (found) return;
    }
}

// messageBox blocks its caller while the box is held, so it runs on a second thread and the test
// thread watches and closes it. The request and the answer are shared by reference, which holds
// because both threads are joined before the test ends.
TEST(HeadlessLayer, AHeldMessageBoxStaysOpenUntilClosedThenAnswersItsScript) {
    HeadlessWindowLayer layer;
    layer.scriptMessageBox(3);
    layer.holdMessageBoxes(true);
    MessageBoxRequest r;
    r.text = "Keep?";
    r.detail = "below";
    // Minus one is neither the scripted answer 3 nor the unscripted answer 1, so reading it back
    // shows that messageBox has not returned yet.
    std::atomic<int32_t> answer{-1};
    std::thread box([&] { answer = layer.messageBox(0, r); });
    // Waits at most about a second (500 turns of 2 ms) for the other thread to open its box. If it
    // never does, the count checked next is 0 and the test fails there.
    for (int i = 0; i < 500 && layer.openMessageBoxes() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(layer.openMessageBoxes(), 1);
    EXPECT_EQ(answer.load(), -1) << "still on screen";
    EXPECT_EQ(layer.lastMessageBox().detail, "below");
    layer.closeHeldMessageBox();
    box.join();
    EXPECT_EQ(answer.load(), 3);
    EXPECT_EQ(layer.openMessageBoxes(), 0);
    // A quit closes a held box too.
    std::thread quitting([&] { answer = layer.messageBox(0, r); });
    for (int i = 0; i < 500 && layer.openMessageBoxes() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Holding is still switched on, so it takes the quit to let the second box return. The single
    // scripted answer was used up by the first box.
    layer.postQuit(0);
    quitting.join();
    EXPECT_EQ(answer.load(), 1) << "unscripted: the first button";
}

TEST(DetachedPlatform, LaunchDefaultsBeforeStart) {
    HeadlessWindowLayer layer;
    DetachedPlatform p(&layer);
    const detached::StartOptions& o = p.startOptions();
    EXPECT_EQ(o.logicalWidth, 1280);
    EXPECT_EQ(o.logicalHeight, 720);
    EXPECT_EQ(o.framebufferWidth, 1280);
    EXPECT_EQ(o.framebufferHeight, 720);
    EXPECT_EQ(o.dpi, 96u);
    EXPECT_EQ(p.getMainWindow(), 0u);
    // Without a main window requests do nothing.
    EXPECT_EQ(p.requestCreateWindow(0, 0, 10, 10, 96, -1, nullptr, 0, ""), kNoWindow);
    // The refused request must not leave an index reserved behind it.
    EXPECT_EQ(p.usedIndices(), 0);
}

// The run is given a count of 0 and a null argument array, yet the body must see a count of 1 and
// an argv[0] that is an empty string. The start values -1 and "unset" differ from both, so a body
// that never ran is noticed.
TEST(DetachedPlatform, NoArgumentsGiveOneEmptyArgumentAndTheWindowSize) {
    Harness h;
    int seenArgc = -1;
    std::string arg0 = "unset";
    detached::StartOptions seen;
    h.body = [&](int argc, char** argv, const detached::StartOptions& o) {
        seenArgc = argc;
        arg0 = argv && argv[0] ? argv[0] : "null";
        seen = o;
        // Window 0 is the sole window here, so its destruction brings the quit event that the
        // drain waits for.
        h.platform.requestDestroyWindow(0);
        drainUntilQuit(h.platform);
        return 7;
    };
    // The value returned by the body comes back as the result of the whole run.
    EXPECT_EQ(h.run(0, nullptr), 7);
    EXPECT_EQ(seenArgc, 1);
    EXPECT_EQ(arg0, "");
    EXPECT_EQ(seen.logicalWidth, 1280);
    EXPECT_EQ(seen.framebufferHeight, 720);
    EXPECT_NE(seen.nativeHandle, 0u);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

// When the main window cannot be made, start answers 0, and the index meant for that window must
// be free again.
TEST(DetachedPlatform, FailedMainWindowStartsNoUIThread) {
    HeadlessWindowLayer layer;
    DetachedPlatform p(&layer);
    layer.failNextCreates(1);
    EXPECT_EQ(p.start(0, 0, nullptr, 640, 480, nullptr), 0u);
    EXPECT_FALSE(p.uiThreadStarted());
    EXPECT_EQ(p.usedIndices(), 0);
}

// The main window takes index 0, which leaves 31 of the 32 places: indices 1 to 31. The next
// request has to be refused at once through its return value, without an event to wait for.
TEST(DetachedPlatform, PoolHoldsThirtyTwoWindowsAndRefusesMore) {
    Harness h;
    std::vector<uint16_t> indices;
    uint16_t refused = 0;
    size_t windowsAfter = 0;
    h.body = [&](int, char**, const detached::StartOptions&) {
        for (int i = 0; i < 31; ++i)
            indices.push_back(h.platform.requestCreateWindow(10, 10, 50, 40, 96, -1, nullptr, 0, ""));
        refused = h.platform.requestCreateWindow(10, 10, 50, 40, 96, -1, nullptr, 0, "");
        // An index is handed out before its window exists, so the layer's windows are counted
        // after the create events have come. The list is in request order, which takeUntil needs
        // because it drops the events of other windows on its way.
        for (uint16_t i : indices) takeUntil(h.platform, detached::kWindowCreateEvent, i);
        windowsAfter = h.layer.windowCount();
        h.platform.requestDestroyWindow(0);
        // Destroying window 0 would pass the main role to one of the 31 others and the program
        // would go on. The quit ends the run without destroying them one by one.
        h.layer.postQuit(0);
        return 0;
    };
    h.run();
    ASSERT_EQ(indices.size(), 31u);
    std::vector<uint16_t> sorted = indices;
    // The order in which free indices are handed out is not part of the check. After sorting, the
    // lowest and highest of the 31 show the range in use.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 1);
    EXPECT_EQ(sorted.back(), 31);
    EXPECT_EQ(refused, kNoWindow);
    EXPECT_EQ(windowsAfter, 32u);
}

// Windows 1 and 2 are destroyed first, so window 3 is the one candidate left when window 0 goes.
// That makes the new main window predictable without relying on how a successor is picked.
TEST(DetachedPlatform, DestroyingTheMainWindowMovesTheRoleToAnotherLiveWindow) {
    Harness h;
    NativeWindow mainAfter = 0, window3 = 0;
    // Starts as true, the opposite of what is expected, so the check depends on the value read in
    // the body.
    bool quitAfterFirst = true;
    std::vector<uint32_t> tail;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        for (int i = 0; i < 3; ++i) p.requestCreateWindow(0, 0, 100, 100, 96, -1, nullptr, 0, "");
        // Waiting for the last of the three also takes the create events of windows 1 and 2 out of
        // the queue.
        takeUntil(p, detached::kWindowCreateEvent, 3);
        p.requestDestroyWindow(1);
        p.requestDestroyWindow(2);
        takeUntil(p, detached::kWindowDestroyEvent, 2);
        window3 = h.layer.windowOfIndex(3);
        p.requestDestroyWindow(0);
        // Read before another event is taken: the role is expected to have moved by the time the
        // destroy request returns, not when the destroy event arrives.
        mainAfter = p.getMainWindow();
        takeUntil(p, detached::kWindowDestroyEvent, 0);
        // Window 0 is gone and the program goes on: a request still works.
        p.requestUpdate();
        // The update event still carries window 0, although that window is gone and window 3 now
        // has the main role.
        takeUntil(p, detached::kUpdateEvent, 0);
        quitAfterFirst = p.quitRequested();
        p.requestDestroyWindow(3);
        tail = drainUntilQuit(p);
        return 0;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_NE(window3, 0u);
    EXPECT_EQ(mainAfter, window3);
    EXPECT_FALSE(quitAfterFirst);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), detached::kQuitEvent);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

TEST(DetachedPlatform, RequestsReachTheirWindowsAndDeadSlotsPostNothing) {
    Harness h;
    HeadlessWindow w{};
    std::vector<std::string> log;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        // These request bits are checked further down as window flags: 0x4 arrives as
        // kWindowNoDecoration and 0x40 as kWindowPopup.
        uint16_t i = p.requestCreateWindow(5, 6, 70, 80, 96, -1, nullptr, 0x4 | 0x40, "first");
        takeUntil(p, detached::kWindowCreateEvent, i);
        p.requestSetTitle(i, "renamed");
        p.requestSetPosition(i, -20, 30);
        p.requestSetSize(i, 800, 600);
        // The second request replaces the first, so the layer ends with half opacity: 0.5 of 255
        // is 127.5, stored as 127.
        p.requestOpacity(i, 2.0f);
        p.requestOpacity(i, 0.5f);
        // The negative minimum width must arrive as 0, while 10 and 500 pass unchanged as minimum
        // and maximum height. The two flags come out as input transparent and not activatable.
        p.requestSetLimits(i, -3, 10, 0, 500, true, false, -1);
        // A file dialog for a slot without a window posts nothing.
        FileDialogOptions o;
        o.kind = 2;
        // Index 9 was never handed out. The check at the end counts one "filedialog kind 2" line
        // in the log, which belongs to the request for window i; a second would mean this one got
        // through.
        p.requestFileDialog(9, o);
        // The answer is set before the request because the dialog may run on the window thread as
        // soon as it is asked for.
        h.layer.scriptFileDialog(1, {"/tmp/a.bin"});
        p.requestFileDialog(i, o, 41);
        detached::Event* e = nullptr;
        do {
            // Frees the event of the previous turn, and does nothing on the first turn, when the
            // pointer is null. The dialog event itself leaves the loop undeleted so that its
            // fields can be read.
            delete e;
            e = p.takeEvent(kNoWindow, 10000);
        } while (e && e->kind != detached::kFileDialogEvent);
        if (e) {
            auto* f = static_cast<detached::FileDialogEvent*>(e);
            EXPECT_EQ(f->window, i);
            EXPECT_EQ(f->result, 1);
            EXPECT_EQ(f->dialogKind, 2);
            EXPECT_EQ(f->requestId, 41) << "the asker's id comes back with the answer";
            EXPECT_EQ(f->paths, std::vector<std::string>{"/tmp/a.bin"});
        }
        delete e;
        // The dialog was requested after the title, position, size, opacity and limits, so its
        // answer shows that those were handled too. The state has to be copied now, before the
        // window is destroyed.
        h.layer.window(h.layer.windowOfIndex(i), w);
        log = h.layer.takeLog();
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    EXPECT_EQ(w.title, "renamed");
    EXPECT_EQ(w.x, -20);
    EXPECT_EQ(w.y, 30);
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.opacity, 127);
    EXPECT_EQ(w.minW, 0);
    EXPECT_EQ(w.minH, 10);
    EXPECT_EQ(w.maxH, 500);
    EXPECT_TRUE(w.inputTransparent);
    EXPECT_FALSE(w.activatable);
    EXPECT_EQ(w.flags, uint32_t(kWindowNoDecoration | kWindowPopup));
    EXPECT_EQ(std::count(log.begin(), log.end(), "filedialog kind 2"), 1);
}

TEST(DetachedPlatform, AMessageBoxAnswerCarriesItsRequestsTicket) {
    Harness h;
    std::vector<std::pair<int32_t, uint64_t>> answers;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        h.layer.scriptMessageBox(4);
        MessageBoxRequest r;
        r.text = "Keep?";
        r.ticket = 77;
        EXPECT_TRUE(p.requestMessageBox(0, r));
        detached::Event* e = nullptr;
        do {
            delete e;
            e = p.takeEvent(kNoWindow, 10000);
        } while (e && e->kind != detached::kMessageBoxClosedEvent);
        // On a timeout the list of answers stays empty and the comparison after the run fails,
        // without a null event being read.
        if (e) {
            auto* m = static_cast<detached::MessageBoxClosedEvent*>(e);
            answers.emplace_back(m->button, m->ticket);
        }
        delete e;
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    EXPECT_EQ(answers, (std::vector<std::pair<int32_t, uint64_t>>{{4, 77}}));
}

// Answers false for a window the layer does not know as well as for a disabled one. Callers
// therefore wait for the window's create event before they read anything into a false.
bool enabledOf(HeadlessWindowLayer& layer, uint16_t index) {
    HeadlessWindow w;
    return layer.window(layer.windowOfIndex(index), w) && w.enabled;
}

// Waits (up to a few seconds) until the window's enabled state is as wanted.
bool waitEnabled(HeadlessWindowLayer& layer, uint16_t index, bool wanted) {
    for (int i = 0; i < 5000; ++i) {
        if (enabledOf(layer, index) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A modal window disables the others while it is open and enables them again when it goes, but it
// must leave alone a window that was disabled beforehand. Window 0 and the owner cover the first
// rule, and the window called other covers the second.
TEST(DetachedPlatform, ModalCreateDisablesTheOtherWindowsUntilItGoes) {
    Harness h;
    bool mainDisabled = false, ownerDisabled = false, mainBack = false, ownerBack = false, otherStill = false;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        uint16_t owner = p.requestCreateWindow(0, 0, 100, 100, 96, -1, nullptr, 0, "");
        uint16_t other = p.requestCreateWindow(0, 0, 100, 100, 96, -1, nullptr, 0, "");
        takeUntil(p, detached::kWindowCreateEvent, other);
        // Disabled on the window thread and queued ahead of the modal's create request, so the
        // modal already finds this window disabled. Enabling every window at the end, without
        // regard to its earlier state, would make otherStill false.
        h.layer.inject(
            [&, other](DetachedPlatform& pp) { pp.layer()->setEnabled(pp.slot(other).window, false); });
        uint16_t modal = p.requestCreateWindow(0, 0, 50, 50, 96, int16_t(owner), nullptr, 0x80, "");
        takeUntil(p, detached::kWindowCreateEvent, modal);
        mainDisabled = waitEnabled(h.layer, 0, false);
        ownerDisabled = waitEnabled(h.layer, owner, false);
        // Requests are still handled inside the modal loop.
        p.requestSetTitle(owner, "inside");
        // The modal's own destroy request has to be served from inside the modal loop too;
        // otherwise the wait for its destroy event would time out.
        p.requestDestroyWindow(modal);
        takeUntil(p, detached::kWindowDestroyEvent, modal);
        mainBack = waitEnabled(h.layer, 0, true);
        ownerBack = waitEnabled(h.layer, owner, true);
        otherStill = !enabledOf(h.layer, other);
        p.requestDestroyWindow(owner);
        p.requestDestroyWindow(other);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(mainBack);
    EXPECT_TRUE(ownerBack);
    EXPECT_TRUE(otherStill);
    EXPECT_EQ(h.layer.windowCount(), 0u);
}

// The callbacks get a native handle and must find the window index for it; a handle that belongs
// to no window posts nothing. The expected pairs are phase and number of paths: enter 0 with two,
// over 1 and leave 2 with none, drop 3 with one.
TEST(DetachedPlatform, DropTargetCallbacksPostForKnownWindowsOnly) {
    Harness h;
    std::vector<std::pair<int32_t, size_t>> phases;
    int32_t x = 0, y = 0;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        h.layer.inject([](DetachedPlatform& pp) {
            NativeWindow w = pp.slot(0).window;
            // The negative x checks that the sign survives packing: the first event must report
            // -3, 40.
            onDropTargetEnter(&pp, w, {"/a", "/b"}, qv::packPoint(-3, 40));
            onDropTargetOver(&pp, 0xDEAD, 0); // unknown window
            onDropTargetOver(&pp, w, qv::packPoint(1, 2));
            onDropTargetLeave(&pp, w);
            onDropTargetDrop(&pp, w, {"/c"}, qv::packPoint(5, 6));
            onManipulationPan(&pp, 0xFFFF, 1, 1, 0); // no window
        });
        // Stops after four drag events. Had the unknown handle posted as well, the phases would
        // read 0, 1, 1, 2 and the comparison would fail.
        while (phases.size() < 4) {
            detached::Event* e = p.takeEvent(kNoWindow, 10000);
            if (!e) break;
            if (e->kind == detached::kDragDropEvent) {
                auto* d = static_cast<detached::DragDropEvent*>(e);
                if (phases.empty()) {
                    x = d->x;
                    y = d->y;
                }
                phases.emplace_back(d->phase, d->paths.size());
            }
            delete e;
        }
        // The pan for the handle without a window is the last injected call, so an event from it
        // is looked for as a leftover in the queue.
        EXPECT_EQ(p.eventQueue().count(), 0);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    EXPECT_EQ(phases, (std::vector<std::pair<int32_t, size_t>>{{0, 2}, {1, 0}, {2, 0}, {3, 1}}));
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 40);
}

TEST(DetachedPlatform, ProgramEntryAnswersTheUIThreadsResult) {
    HeadlessWindowLayer layer;
    auto entry = [](DetachedPlatform* p, int, char**, const detached::StartOptions& o, void*) -> int32_t {
        p->requestDestroyWindow(0);
        drainUntilQuit(*p);
        // The entry answers 5 if the default width reached it and -1 if not, so the result tests
        // the start options as well as the way back to the caller.
        return o.logicalWidth == 1280 ? 5 : -1;
    };
    EXPECT_EQ(runPlatformProgram(&layer, 0, nullptr, nullptr, entry, nullptr), 5);
    EXPECT_EQ(platformInstance(), nullptr);
    HeadlessWindowLayer failing;
    failing.failNextCreates(1);
    testing::internal::CaptureStderr();
    // The result 1 is neither of the entry's own answers, so it comes from the failed start. The
    // text on stderr has to name the main window as the cause.
    EXPECT_EQ(runPlatformProgram(&failing, 0, nullptr, nullptr, entry, nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("main window"), std::string::npos);
}

// A thread the platform does not know of (the program's signal waiter)
// posts while programs start and end: it never reaches a deleted platform.
TEST(DetachedPlatform, PostsFromAnUnknownThreadNeverReachAnEndedProgram) {
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    // Posts without pause, so that some calls are likely to fall in the middle of a program's
    // start or end.
    std::thread poster([&] {
        while (!stop.load())
            if (postToPlatformInstance(0, detached::kRepaintEvent)) ++posted;
    });
    auto entry = [](DetachedPlatform* p, int, char**, const detached::StartOptions&, void*) -> int32_t {
        p->requestDestroyWindow(0);
        drainUntilQuit(*p);
        return 0;
    };
    for (int i = 0; i < 20; ++i) {
        // The layer lives for one turn of the loop, and so does the program on it. The poster thus
        // meets twenty starts and twenty ends, with its target gone in between.
        HeadlessWindowLayer layer;
        EXPECT_EQ(runPlatformProgram(&layer, 0, nullptr, nullptr, entry, nullptr), 0);
    }
    // The flag must be set before the join, because the poster's loop has no other way out.
    stop = true;
    poster.join();
    EXPECT_FALSE(postToPlatformInstance(0, detached::kRepaintEvent)) << "no program runs";
}

TEST(DetachedPlatform, RequestFlagsSelectWindowFlags) {
    EXPECT_EQ(windowFlagsFromRequestFlags(0x48), uint32_t(kWindowNoActivate | kWindowPopup));
    // 0x7FC has the nine bits 2 to 10 set, and they fill the nine window flag bits 0 to 8. The
    // next line shows that bits 0, 1, 11 and 12 select no window flag.
    EXPECT_EQ(windowFlagsFromRequestFlags(0x7FC), 0x1FFu);
    EXPECT_EQ(windowFlagsFromRequestFlags(0x1 | 0x2 | 0x800 | 0x1000), 0u);
}

} // namespace

namespace {

// Window thread round trip: a marker event posted behind every request so
// far; answers once the UI thread has taken it.
void syncWithWindowThread(Harness& h, uint16_t window) {
    h.layer.inject([window](DetachedPlatform& p) { postFocusChangedEvent(p.eventQueue(), window, 1); });
    takeUntil(h.platform, detached::kFocusChangedEvent, window);
}

std::vector<std::string> pointerLines(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.rfind("warp", 0) == 0 || l.rfind("cursor", 0) == 0) out.push_back(l);
    return out;
}

TEST(DetachedPlatform, TopmostAndFrameOptionFollowTheirRequests) {
    Harness h;
    HeadlessWindow on{}, off{};
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        uint16_t i = p.requestCreateWindow(5, 6, 70, 80, 96, -1, nullptr, 0, "w");
        takeUntil(p, detached::kWindowCreateEvent, i);
        NativeWindow handle = h.layer.windowOfIndex(i);
        p.requestTopmost(i, true);
        p.requestFrameOption(i, true);
        // Without this wait the copy below could still show the state from before the two
        // requests. The second wait does the same for the way back.
        syncWithWindowThread(h, i);
        h.layer.window(handle, on);
        p.requestTopmost(i, false);
        p.requestFrameOption(i, false);
        syncWithWindowThread(h, i);
        h.layer.window(handle, off);
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    EXPECT_TRUE(on.topMost);
    EXPECT_TRUE(on.frameOption);
    EXPECT_FALSE(off.topMost);
    EXPECT_FALSE(off.frameOption);
}

// An outgoing file drag starts from the window holding the capture: the
// window layer gets the paths, and the window a release of the button the
// drag took over, with the wheel totals and the modifiers held.
TEST(DetachedPlatform, AFileDragGoesToTheWindowLayerWithItsPaths) {
    Harness h;
    std::vector<std::string> log;
    // The start values of -1 cannot pass for a real release, which is expected as button 1 with
    // down 0.
    struct {
        int32_t button = -1, down = -1, modifiers = -1;
        float wheelX = 0, wheelY = 0;
    } release;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        const uint16_t i = p.requestCreateWindow(5, 6, 200, 100, 96, -1, nullptr, 0, "w");
        takeUntil(p, detached::kWindowCreateEvent, i);
        p.requestDrag({"/tmp/render.wav"}); // no capture: nothing
        // The first drag must be finished before the capture is set. If it were still queued, it
        // would find the capture and the log would hold two drag lines instead of one.
        syncWithWindowThread(h, i);
        h.layer.setCapture(h.layer.windowOfIndex(i));
        h.layer.setPointerTotals(2.0f, -3.0f, detached::kModLeftShift | detached::kModLeftCtrl);
        p.requestDrag({"/tmp/render.wav"});
        while (detached::Event* e = p.takeEvent(kNoWindow, 10000)) {
            const bool found = e->kind == detached::kMouseEvent && e->window == i;
            if (found) {
                const auto* m = static_cast<detached::MouseEvent*>(e);
                // The fields are copied out here because the event is deleted before the loop
                // ends.
                release = {m->button, m->down, m->modifiers, m->wheelX, m->wheelY};
            }
            delete e;
            if (found) break;
        }
        log = h.layer.takeLog();
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "drag 1 /tmp/render.wav"), 1);
    EXPECT_EQ(release.button, 1);
    EXPECT_EQ(release.down, 0);
    EXPECT_EQ(release.wheelX, 2.0f);
    EXPECT_EQ(release.wheelY, -3.0f);
    EXPECT_EQ(release.modifiers, detached::kModLeftShift | detached::kModLeftCtrl);
}

// A drag out of the program and a move or resize by the pointer first read
// the hosted children's positions again (a host may have moved since), also
// when the request then does nothing (no capture, a dead slot).
TEST(DetachedPlatform, DragsMovesAndResizesReadHostedPositionsFirst) {
    Harness h;
    std::vector<int32_t> counts;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        const uint16_t i = p.requestCreateWindow(5, 6, 200, 100, 96, -1, nullptr, 0, "w");
        takeUntil(p, detached::kWindowCreateEvent, i);
        // Runs one request, waits until the window thread has handled it, and notes the running
        // total of refreshes, not the increase.
        const auto step = [&](const std::function<void()>& request) {
            request();
            syncWithWindowThread(h, i);
            counts.push_back(h.layer.hostedRefreshes());
        };
        step([] {});
        step([&] { p.requestDrag({"/tmp/render.wav"}); }); // no capture
        step([&] { p.requestTopmost(i, true); });
        step([&] { p.requestBeginMove(i, 3, 4); });
        step([&] { p.requestBeginResize(i, 3, 4, 50, 40); });
        step([&] { p.requestBeginMove(20, 3, 4); }); // no window there
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    // Read as running totals: nothing gives 0, the drag without a capture 1, topmost leaves it at
    // 1, then move 2, resize 3, and the move for the empty slot 20 still counts as 4.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 1, 2, 3, 4}));
}

// Relative mouse mode: locking hides the cursor and centres the pointer;
// unlocking puts the pointer back where it was (or at a restore position
// asked for meanwhile) and shows the cursor again.
TEST(DetachedPlatform, RelativeMouseSavesAndRestoresThePointer) {
    Harness h;
    std::vector<std::string> log;
    bool relativeWhileLocked = false, relativeAfter = true;
    // Declared outside the body because the expected log lines are built from it after the run.
    uint16_t i = kNoWindow;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        i = p.requestCreateWindow(5, 6, 200, 100, 96, -1, nullptr, 0, "w");
        takeUntil(p, detached::kWindowCreateEvent, i);
        NativeWindow handle = h.layer.windowOfIndex(i);
        h.layer.warpPointer(handle, 30, 40);
        syncWithWindowThread(h, i);
        // Throws away the line logged by the warp to 30,40, so that the log compared later begins
        // with the first lock.
        h.layer.takeLog();
        p.requestMouseLock(i, true);
        p.requestMouseLock(i, true); // already locked: nothing
        syncWithWindowThread(h, i);
        relativeWhileLocked = h.layer.isRelative(handle);
        p.requestMouseLock(i, false);
        p.requestMouseLock(i, true);
        // Given while locked, this must not move the pointer at once: the log shows no warp
        // between the centre and -7,8. It replaces the saved 30,40 for the unlock that follows.
        p.requestMouseRestorePosition(i, -7, 8);
        p.requestMouseLock(i, false);
        p.requestMouseLock(i, false); // not locked: nothing
        p.requestMouseLock(9, true);  // no such window: nothing
        syncWithWindowThread(h, i);
        log = pointerLines(h.layer.takeLog());
        relativeAfter = h.layer.isRelative(handle);
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    // Two full rounds of four lines. Locking hides the cursor, then warps to 100,50, the centre of
    // the 200 x 100 window; unlocking warps back first and then shows the cursor. The three
    // requests marked as doing nothing must add no line.
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  fmt::format("cursor {} kind 0 custom 0 visible 0", i), fmt::format("warp {} 100,50", i),
                  fmt::format("warp {} 30,40", i), fmt::format("cursor {} kind 0 custom 0 visible 1", i),
                  fmt::format("cursor {} kind 0 custom 0 visible 0", i), fmt::format("warp {} 100,50", i),
                  fmt::format("warp {} -7,8", i), fmt::format("cursor {} kind 0 custom 0 visible 1", i)}));
    EXPECT_TRUE(relativeWhileLocked) << "moves are reported relative while locked";
    EXPECT_FALSE(relativeAfter);
}

// Takes events until a visibility event of window 0 or until none comes
// within the timeout; answers its visible flag, or -1.
int nextVisibility(DetachedPlatform& p, int64_t timeoutMs) {
    for (;;) {
        // The timeout counts anew for each event taken, so unrelated events can make the whole
        // wait longer than timeoutMs.
        detached::Event* e = p.takeEvent(kNoWindow, timeoutMs);
        if (!e) return -1;
        // The kind is tested before the cast, since another event has no visible flag. The value
        // -2 marks such an event and keeps the loop going, apart from -1, which means that none
        // came.
        int visible = e->kind == detached::kVisibilityEvent && e->window == 0
                          ? static_cast<detached::VisibilityEvent*>(e)->visible
                          : -2;
        delete e;
        if (visible != -2) return visible;
    }
}

// A main window hosted in another window learns of its visibility only by
// polling, and only while polling is on.
// A host's window of 400 x 300 for the main window to live in.
NativeWindow makeHostWindow(Harness& h) {
    NativeWindowParams hostParams;
    hostParams.width = 400;
    hostParams.height = 300;
    return h.layer.createWindow(hostParams);
}

// A hosted child goes while its context has a popup open: the destroy
// request that the context's release posts still reaches the popup, and
// its index is free once the release came back.
TEST(DetachedPlatform, AHostedChildsPopupGoesWithTheChild) {
    Harness h;
    h.host = makeHostWindow(h);
    int hostData = 0;
    bool popupDestroyed = false;
    // Neither this nor the 99 below is an expected result, so a body that gives up before the
    // counts are written does not pass unnoticed.
    int32_t indicesLeft = -1;
    size_t windowsLeft = 99;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        takeUntil(p, detached::kWindowCreateEvent, 0);
        const uint16_t popup = p.requestCreateWindow(5, 6, 70, 80, 96, 0, nullptr, 0x20, "");
        takeUntil(p, detached::kWindowCreateEvent, popup);
        // The handle is read while the slot is still filled, then passed by value to the window
        // thread.
        const NativeWindow child = p.slot(0).window;
        h.layer.inject([&, child](DetachedPlatform& q) {
            q.destroyChildWindow(child);
            // What the release posted, then the notices that came back.
            WindowMessage m;
            // Posted as a message rather than run in place, so that destroyChildWindow has
            // returned and the messages already queued come first. The update event goes out after
            // both counts are written and tells the UI thread that it may stop.
            m.call = [&] {
                q.awaitReleases();
                indicesLeft = q.usedIndices();
                windowsLeft = h.layer.windowCount();
                postSimpleEvent(q.eventQueue(), 0, detached::kUpdateEvent);
            };
            h.layer.postMessage(std::move(m));
        });
        // The child's context releases: it destroys its popup first.
        for (bool released = false; !released;) {
            detached::Event* e = p.takeEvent(kNoWindow, 10000);
            if (!e) return 1;
            if (e->kind == detached::kWindowDestroyEvent && e->window == 0) {
                // This order is the case under test: the popup's destroy request is made before
                // the child's release notice, so it must not be dropped once the child is gone.
                p.requestDestroyWindow(popup);
                p.postReleaseNotice(0, &hostData);
                released = true;
            }
            delete e;
        }
        for (;;) {
            detached::Event* e = p.takeEvent(kNoWindow, 10000);
            if (!e) return 1;
            const uint32_t kind = e->kind;
            if (kind == detached::kWindowDestroyEvent) {
                popupDestroyed = popupDestroyed || e->window == popup;
                // awaitReleases on the window thread depends on this notice; without it the
                // popup's index would not come free.
                p.postReleaseNotice(e->window, nullptr);
            }
            delete e;
            if (kind == detached::kUpdateEvent) break;
        }
        h.layer.inject([](DetachedPlatform& q) { q.layer()->postQuit(0); });
        return 0;
    };
    h.run(0, nullptr, &hostData);
    // Destroyed after the run, which is why windowsLeft counted one window although both platform
    // windows were gone.
    h.layer.destroyWindow(h.host);
    EXPECT_TRUE(popupDestroyed) << "the popup's destroy request was dropped";
    EXPECT_EQ(indicesLeft, 0);
    EXPECT_EQ(windowsLeft, 1u) << "only the host's window is left";
}

TEST(DetachedPlatform, VisibilityPollingReportsChangesOfAHostedWindow) {
    Harness h;
    h.host = makeHostWindow(h);
    int shownAtStart = -3, hidden = -3, afterStop = -3, plainWindow = -3;
    h.body = [&](int, char**, const detached::StartOptions&) {
        DetachedPlatform& p = h.platform;
        takeUntil(p, detached::kWindowCreateEvent, 0);
        p.requestVisibilityPolling(0, true);
        // A timeout of 0 looks at what is queued without waiting. Switching polling on for a
        // window that is already visible is no change, so -1 is expected.
        shownAtStart = nextVisibility(p, 0); // visible as before: nothing posted
        p.requestShowState(0, 0);
        hidden = nextVisibility(p, 10000);
        p.requestVisibilityPolling(0, false);
        p.requestShowState(0, 1);
        // Nothing is expected here, so a passing test sits out the full 1.5 seconds. The window
        // was shown again after polling was switched off, and that change must go unreported.
        afterStop = nextVisibility(p, 1500);
        // A window of its own is not polled.
        uint16_t i = p.requestCreateWindow(5, 6, 70, 80, 96, -1, nullptr, 0, "w");
        takeUntil(p, detached::kWindowCreateEvent, i);
        p.requestVisibilityPolling(i, true);
        p.requestShowState(i, 0);
        syncWithWindowThread(h, i);
        // Read after the wait, when the request has been handled: the slot must still say 0
        // because this window is not hosted in another.
        plainWindow = h.platform.slot(i).visibilityPolling;
        p.requestDestroyWindow(i);
        p.requestDestroyWindow(0);
        drainUntilQuit(p);
        return 0;
    };
    h.run();
    h.layer.destroyWindow(h.host);
    EXPECT_EQ(shownAtStart, -1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(afterStop, -1);
    EXPECT_EQ(plainWindow, 0);
}

} // namespace
