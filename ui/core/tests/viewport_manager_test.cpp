#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/animation_manager.h"
#include "base/message_queue.h"
#include "base/tests/test_backend.h"
#include "input_fixture.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

// The trace switch is read once per process, so it is set before any test runs.
const bool kTraceSwitch = (setenv("QV2_MENU_TRACE", "1", 1), true);

class ViewportManagerTest : public InputFixture {
protected:
    // A window of that size opened in its own viewport, owned by `owner`.
    Viewport* open(jx::Rect r, Viewport* owner = nullptr, uint32_t flags = 0) {
        auto* w = new QVBaseWindow();
        w->setRect(r);
        if (owner) owner->root->insertChild(w, 0, nullptr, 0);
        return vm.createViewportForWindow(w, flags, owner, nullptr);
    }
};

TEST_F(ViewportManagerTest, PoolRefusesTheSixtyFifthAndReusesAFreedId) {
    std::vector<Viewport*> made{main};
    while (Viewport* v = vm.allocateViewport()) made.push_back(v);
    EXPECT_EQ(made.size(), 64u);
    EXPECT_EQ(vm.usedCount(), 65u);
    // Full: a window gets no viewport and stays where it was.
    QVBaseWindow window;
    EXPECT_EQ(vm.createViewportForWindow(&window, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(window.parent, nullptr);
    EXPECT_EQ(backend.count("create vp0"), 0);
    const uint16_t freed = made[10]->id;
    vm.destroyViewport(made[10]);
    Viewport* again = vm.allocateViewport();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, freed);
}

TEST_F(ViewportManagerTest, StayOnTopSortsAboveAndListsLast) {
    Viewport* a = vm.allocateViewport();
    Viewport* b = vm.allocateViewport();
    a->zStamp = 5;
    b->zStamp = 7;
    vm.setViewportOption(a, true);
    EXPECT_TRUE(vm.stacksAbove(a->id, b->id));
    EXPECT_TRUE(vm.stacksAbove(a->id, ViewportManager::kNone));
    EXPECT_FALSE(vm.stacksAbove(ViewportManager::kNone, a->id));
    vm.restack(a->id);
    vm.restack(b->id);
    uint16_t ids[64];
    const int32_t n = vm.listInZOrder(ids, false);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(ids[n - 2], b->id);
    EXPECT_EQ(ids[n - 1], a->id);
    vm.setViewportOption(a, true); // unchanged: nothing happens
}

TEST_F(ViewportManagerTest, AnOwnedPopupWinsThePointLookup) {
    Viewport* popup = open({50, 50, 200, 100}, main);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(vm.getOwnerViewport(popup), main);
    // The owner is raised later and so has the higher stamp; the popup still wins.
    vm.bringToFront(main);
    EXPECT_GT(main->zStamp, popup->zStamp);
    const WidgetPoint inside{popup->x + 10, popup->y + 10};
    EXPECT_EQ(vm.findViewportAtPoint(inside), popup);
    EXPECT_EQ(vm.viewportAtScreenPoint(inside), popup);
    EXPECT_EQ(vm.findViewportAtPoint({main->x + 700, main->y + 500}), main);
    popup->flags |= Viewport::kNoPointLookup;
    EXPECT_EQ(vm.findViewportAtPoint(inside), main);
}

TEST_F(ViewportManagerTest, APopupIsPlacedFromItsParentAndTracedBeforeShow) {
    ASSERT_TRUE(kTraceSwitch && isMenuTraceEnabled());
    testing::internal::CaptureStderr();
    Viewport* popup = open({50, 60, 200, 100}, main);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->x, 150);
    EXPECT_EQ(popup->y, 110);
    EXPECT_EQ(popup->frameWidth, 200);
    const std::string line = "[menu-trace] viewport vp" + std::to_string(popup->id) +
                             " settled before show: 150,110 200x100 (fb 200x100)\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // Created, titled and shown, in that order.
    const std::string id = " vp" + std::to_string(popup->id);
    std::vector<std::string> mine;
    for (auto& c : backend.calls)
        if (c.size() > id.size() && c.compare(c.size() - id.size(), id.size(), id) == 0) mine.push_back(c);
    ASSERT_GE(mine.size(), 3u);
    EXPECT_EQ(mine.front(), "create" + id);
    EXPECT_EQ(mine.back(), "show" + id);
    EXPECT_EQ(popup->root->getActiveWindow()->viewportId, popup->id);
    EXPECT_TRUE(popup->root->getActiveWindow()->hasSetting(QVBaseWindow::kHostedByRoot));
}

TEST_F(ViewportManagerTest, DestroyingAnOwnerClosesItsPopupsAtTheNextSweep) {
    Viewport* owner = open({0, 0, 300, 200}, main);
    Viewport* p1 = open({10, 10, 50, 50}, owner);
    Viewport* p2 = open({20, 20, 50, 50}, owner);
    ASSERT_TRUE(owner && p1 && p2);
    const int32_t s1 = p1->zStamp, s2 = p2->zStamp;
    const uint16_t id1 = p1->id, id2 = p2->id;
    vm.destroyViewport(owner);
    EXPECT_EQ(backend.count("destroy vp" + std::to_string(id1)), 1);
    EXPECT_EQ(backend.count("destroy vp" + std::to_string(id2)), 1);
    // Moved under the owner's own owner with new stamps in their old order, marked for the sweep.
    EXPECT_EQ(vm.getOwnerViewport(p1), main);
    EXPECT_EQ(vm.getOwnerViewport(p2), main);
    EXPECT_GT(p1->zStamp, s1);
    EXPECT_GT(p2->zStamp, s2);
    EXPECT_EQ(p1->zStamp < p2->zStamp, s1 < s2);
    EXPECT_TRUE(p1->closeRequested && p2->closeRequested);
    EXPECT_TRUE(vm.isLive(p1));
    vm.destroyRequested();
    EXPECT_FALSE(vm.isLive(p1));
    EXPECT_FALSE(vm.isLive(p2));
    // Their platform windows are not destroyed twice.
    EXPECT_EQ(backend.count("destroy vp" + std::to_string(id1)), 1);
    EXPECT_EQ(vm.usedCount(), 2u);
}

TEST_F(ViewportManagerTest, TheActiveViewportAsksToQuitInsteadOfClosing) {
    vm.markForClose(main);
    EXPECT_FALSE(main->closeRequested);
    EXPECT_TRUE(ctx().quitRequested);
    ctx().quitRequested = false;
    vm.destroyViewport(main);
    EXPECT_TRUE(vm.isLive(main));
    EXPECT_TRUE(ctx().quitRequested);
}

TEST_F(ViewportManagerTest, RemovingTheOnlyWindowClosesItsViewport) {
    Viewport* v = open({0, 0, 100, 100}, main);
    ASSERT_NE(v, nullptr);
    QVBaseWindow* w = v->root->getActiveWindow();
    v->root->removeChild(w, 0);
    delete w;
    EXPECT_TRUE(v->closeRequested);
    EXPECT_EQ(v->root->getContentRoot(), &v->root->panel);
    ctx().frameUpdate();
    EXPECT_FALSE(vm.isLive(v));
}

TEST_F(ViewportManagerTest, PlatformServicesGoToTheBackEnd) {
    Viewport* v = open({0, 0, 100, 100}, main);
    ASSERT_NE(v, nullptr);
    vm.toggleMaximize(v);
    EXPECT_EQ(vm.getPlatformWindowState(v), 2);
    vm.toggleMaximize(v);
    EXPECT_EQ(vm.getPlatformWindowState(v), 0);
    vm.setPlatformWindowTitle(v, "Settings");
    vm.setPlatformWindowOpacity(v, 0.5f);
    vm.movePlatformWindow(v, {5, 6}, {70, 80});
    const RecordingBackend::Slot& s = backend.slots[v->backendSlot];
    EXPECT_EQ(s.title, "Settings");
    EXPECT_FLOAT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(s.width, 70);
    vm.setViewportOption(v, true);
    EXPECT_TRUE(s.topMost);
    vm.notifyMoveFinished(v);
    EXPECT_EQ(backend.count("endPointerMove vp" + std::to_string(v->id)), 1);
    // Without a back end nothing happens.
    vm.setBackend(nullptr);
    EXPECT_EQ(vm.getPlatformWindowState(v), 0);
    EXPECT_EQ(vm.viewportAtScreenPoint({v->x, v->y}), nullptr);
    vm.setBackend(&backend);
}

TEST_F(ViewportManagerTest, ScreenRectIsTheWorkAreaInRootCoordinates) {
    EXPECT_EQ(vm.getScreenRectFor(main), jx::Rect());
    platform::MonitorRecord m;
    m.workX = 0, m.workY = 0, m.workWidth = 1000, m.workHeight = 700;
    backend.monitors.push_back(m);
    main->root->setRect({10, 20, 780, 560});
    EXPECT_EQ(vm.getScreenRectFor(main), (jx::Rect{-10, -20, 1000, 700}));
    main->frameWidth = 1600; // frame at twice the platform size
    EXPECT_EQ(vm.getScreenRectFor(main), (jx::Rect{-10, -20, 2000, 1400}));
}

// A window with a minimum size of its own.
struct MinimumWindow : QVBaseWindow {
    WidgetSize minimum;
    bool ownMinimumSize(WidgetSize& out) const override {
        out = minimum;
        return true;
    }
};

// A resize by the platform keeps to the minimum, in platform pixels: the
// root's layout minimum, or the hosted window's own; 0 x 0 without a root.
TEST_F(ViewportManagerTest, APlatformResizeHandsTheMinimumInPlatformPixels) {
    main->frameWidth = 1600; // frame at twice the platform size
    main->frameHeight = 1200;
    root()->setRect({0, 0, 1600, 1200});
    ctx().pointerPositionInRoot = {1500, 1100};
    PreferredSize p;
    root()->calculateLayoutConstraints(p, AvailableSize{30000, 30000});
    vm.beginPlatformResize(main);
    EXPECT_TRUE(main->resizing);
    EXPECT_EQ(backend.count("beginResize vp" + std::to_string(main->id)), 1);
    EXPECT_EQ(backend.lastResizeMinimum, main->unscalePoint({p.minWidth, p.minHeight}));
    EXPECT_EQ(backend.lastResizeGrab, (WidgetPoint{50, 50}));
    vm.endPlatformResize(main);

    auto* w = place<MinimumWindow>(root(), {0, 0, 1600, 1200});
    w->minimum = {300, 201};
    root()->setActiveWindow(w);
    vm.beginPlatformResize(main);
    EXPECT_EQ(backend.lastResizeMinimum, (WidgetPoint{150, 101}));
    vm.endPlatformResize(main);
    root()->setActiveWindow(nullptr);

    Viewport* bare = vm.allocateViewport();
    ASSERT_NE(bare, nullptr);
    QVViewportRoot* kept = bare->root;
    bare->root = nullptr;
    vm.beginPlatformResize(bare);
    EXPECT_TRUE(bare->resizing);
    EXPECT_EQ(backend.lastResizeMinimum, (WidgetPoint{0, 0}));
    bare->root = kept;
    vm.endPlatformResize(bare);
}

TEST_F(ViewportManagerTest, RootResizeKeepsWindowsReachable) {
    root()->setRect({0, 0, 800, 600});
    auto* far = place<QVBaseWindow>(root(), {700, 550, 50, 40});
    auto* left = place<QVBaseWindow>(root(), {-90, 10, 100, 40});
    auto* docked = place<QVBaseWindow>(root(), {700, 550, 50, 40});
    docked->setSetting(QVBaseWindow::kDocked, true);
    auto* centred = place<QVBaseWindow>(root(), {0, 0, 100, 50});
    centred->setSetting(QVBaseWindow::kCentred, true);
    root()->setRect({0, 0, 400, 300});
    EXPECT_EQ(far->getRect().x, 380);
    EXPECT_EQ(far->getRect().y, 280);
    EXPECT_EQ(left->getRect().x, -80);
    EXPECT_EQ(docked->getRect().x, 700);
    EXPECT_EQ(centred->getRect().x, 150);
    EXPECT_EQ(centred->getRect().y, 125);
}

TEST_F(ViewportManagerTest, AFullSizeWindowCoversTheOnesBelow) {
    root()->setRect({0, 0, 400, 300});
    auto* below = place<QVBaseWindow>(root(), {10, 10, 100, 100});
    auto* cover = place<QVBaseWindow>(root(), {0, 0, 400, 300});
    auto* partial = place<QVBaseWindow>(root(), {300, 200, 200, 200}); // reaches past the root
    EXPECT_EQ(root()->coveringWindow(), cover);
    below->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant);
    cover->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant);
    partial->flags &= ~(QVWidget::kDirty | QVWidget::kDirtyDescendant);
    below->flags |= QVWidget::kDirty; // hidden under the cover
    EXPECT_FALSE(root()->needsRepaintFromCover());
    partial->flags |= QVWidget::kDirtyDescendant;
    EXPECT_TRUE(root()->needsRepaintFromCover());
}

TEST_F(ViewportManagerTest, CentringIgnoresTheRootOffset) {
    // Insets put the root at (30, 40) inside the frame; the window still sits in the middle of the root.
    root()->setRect({30, 40, 800, 600});
    auto* centred = place<QVBaseWindow>(root(), {0, 0, 100, 50});
    centred->setSetting(QVBaseWindow::kCentred, true);
    root()->setRect({30, 40, 400, 300});
    EXPECT_EQ(centred->getRect().x, 150);
    EXPECT_EQ(centred->getRect().y, 125);
}

TEST_F(ViewportManagerTest, FocusOfAViewportComesBackWhenItRegainsPlatformFocus) {
    auto* field = place<QVWidget>(root(), {0, 0, 10, 10});
    field->flags |= QVWidget::kFocusable;
    core.postFocusChanged(main, true);
    core.drainInputQueue();
    EXPECT_EQ(vm.focusedViewport(), main);
    EXPECT_TRUE(QVWidget::setFocusedWidget(field, 0));
    core.postFocusChanged(main, false);
    core.drainInputQueue();
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
    EXPECT_EQ(root()->lastFocusedWidget.get(), field);
    core.postFocusChanged(main, true);
    core.drainInputQueue();
    EXPECT_EQ(QVWidget::getFocusedWidget(), field);
}

// A press in a viewport brings the user back to it, though the platform
// told nothing of its focus (a host's window around an embedded one).
TEST_F(ViewportManagerTest, APressInAnAwayViewportBringsItBack) {
    core.postFocusChanged(main, false);
    core.drainInputQueue();
    ASSERT_TRUE(main->focusAway);
    core.postPointerButton(main, 10, 10, 1, true, 0);
    core.postPointerButton(main, 10, 10, 1, false, 0);
    core.drainInputQueue();
    EXPECT_FALSE(main->focusAway);
}

// A viewport is away from its loss of platform focus (one that never had
// it too: a server without a window manager gives the focus by pointer and
// announces nothing until a window is given the focus) until it regains it,
// also when the focus went to another window of ours; a record reused for
// a new window starts at home.
TEST_F(ViewportManagerTest, AViewportIsAwayFromLosingPlatformFocusUntilItRegainsIt) {
    Viewport* other = open({0, 0, 300, 200}, main);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(main->focusAway) << "at start";
    core.postFocusChanged(main, false);
    core.drainInputQueue();
    EXPECT_TRUE(main->focusAway) << "a focus-out without a focus-in before it";
    core.postFocusChanged(main, true);
    core.drainInputQueue();
    EXPECT_FALSE(main->focusAway);
    core.postFocusChanged(main, true); // again: out and in at once
    core.drainInputQueue();
    EXPECT_FALSE(main->focusAway);
    core.postFocusChanged(other, true);
    core.drainInputQueue();
    EXPECT_TRUE(main->focusAway) << "the focus went to another window of ours";
    EXPECT_FALSE(other->focusAway);
    core.postFocusChanged(other, false);
    core.postFocusChanged(main, true);
    core.drainInputQueue();
    EXPECT_TRUE(other->focusAway);
    EXPECT_FALSE(main->focusAway);
    const uint16_t id = other->id;
    vm.destroyViewport(other);
    Viewport* reused = vm.allocateViewport();
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->id, id);
    EXPECT_FALSE(reused->focusAway);
}

TEST_F(ViewportManagerTest, DoubleClickOnAMoverTogglesMaximise) {
    Viewport* v = open({0, 0, 300, 200}, main);
    ASSERT_NE(v, nullptr);
    QVBaseWindow* w = v->root->getActiveWindow();
    auto* mover = new QVMover();
    w->insertChild(mover, 0, nullptr, 0);
    mover->setRect({0, 0, 300, 20});
    for (int i = 0; i < 2; ++i) {
        core.postPointerButton(v, 10, 5, 1, true, 0);
        core.postPointerButton(v, 10, 5, 1, false, 0);
        core.drainInputQueue();
    }
    EXPECT_EQ(vm.getPlatformWindowState(v), 2);
}

TEST_F(ViewportManagerTest, DraggingAWindowMovesThePlatformWindowBeyondTheThreshold) {
    Viewport* v = open({0, 0, 300, 200}, main);
    ASSERT_NE(v, nullptr);
    QVBaseWindow* w = v->root->getActiveWindow();
    w->setSetting(QVBaseWindow::kDragMovesPlatformWindow, true);
    auto* body = new QVWidget();
    w->insertChild(body, 0, nullptr, 0);
    body->setRect({0, 0, 300, 200});
    core.postPointerButton(v, 50, 50, 1, true, 0);
    core.postPointerMove(v, 53, 50, 0);
    core.drainInputQueue();
    EXPECT_FALSE(v->moving);
    core.postPointerMove(v, 57, 50, 0);
    core.drainInputQueue();
    EXPECT_TRUE(v->moving);
    EXPECT_EQ(backend.count("beginMove vp" + std::to_string(v->id)), 1);
    core.postPointerButton(v, 57, 50, 1, false, 0);
    core.drainInputQueue();
    EXPECT_FALSE(v->moving);
}

// A window torn off while its content holds the pointer: the platform
// window moves with the pointer at the same point of the window.
// Starts a one-second fade-in whenever it is inserted somewhere.
class FadingWindow : public QVBaseWindow {
public:
    void onAddedToParent(InvokeInfo info) override {
        QVBaseWindow::onAddedToParent(info);
        animationManager().startAnimation(new WidgetAnimationOpacity(this, 0.001f, 1.0f, false), 0, 1.0);
    }
};

// Notes whether the viewport was shown when its message came.
class ShowProbe : public MessageHandler {
public:
    ShowProbe(RecordingBackend& b) : MessageHandler(currentMessageQueue()), backend(b) {}
    void onMessageReceived(Message&) override {
        delivered = true;
        shownBefore = backend.count("show vp" + std::to_string(expectedId)) > 0;
    }
    RecordingBackend& backend;
    uint16_t expectedId = 0;
    bool delivered = false, shownBefore = false;
};

TEST_F(ViewportManagerTest, ANewViewportSettlesAnimationsAndMessagesBeforeShow) {
    double clock = 0;
    AnimationManager manager(&clock);
    MessageQueue queue;
    setCurrentAnimationManager(&manager);
    setCurrentMessageQueue(&queue);
    auto* running = place<QVBaseWindow>(main->root, {10, 10, 100, 80});
    animationManager().startAnimation(new WidgetAnimationOpacity(running, 0.001f, 1.0f, false), 0, 1.0);
    ASSERT_NE(WidgetAnimations::findAnimation(running), nullptr);
    ShowProbe probe(backend);
    probe.postMessage(QVID("probe"));
    Viewport* a = vm.createViewportForWindow(running, 0, main, nullptr);
    ASSERT_NE(a, nullptr);
    // A window's running animations end before it moves into its viewport.
    EXPECT_EQ(WidgetAnimations::findAnimation(running), nullptr);
    EXPECT_TRUE(probe.delivered);
    EXPECT_FALSE(probe.shownBefore);
    // One started while the window is hosted finishes at once.
    auto* fading = new FadingWindow();
    fading->setRect({0, 0, 120, 90});
    Viewport* b = vm.createViewportForWindow(fading, 0, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(WidgetAnimations::findAnimation(fading), nullptr);
    EXPECT_FLOAT_EQ(fading->opacity, 1.0f);
    EXPECT_EQ(manager.instantDepth(), 0);
    setCurrentMessageQueue(nullptr);
    setCurrentAnimationManager(nullptr);
}

// A fling that notes each of its frames and whether the viewport was shown by then.
class ProbeScroller : public KineticScroller {
public:
    explicit ProbeScroller(RecordingBackend& b) : backend(b) {}
    int32_t state() const override { return kFlinging; }
    void beginDrag() override {}
    bool dragBy(WidgetPoint, int32_t) override { return false; }
    void fling(double) override {}
    void endDrag() override {}
    void stop() override {}
    void animateScrollBy(int32_t, int32_t, bool, double, double) override {}
    void animateScrollTo(int32_t, int32_t) override {}
    void revealWidget(QVWidget*, int32_t, int32_t, double) override {}
    void zoomByWheel(float, float, WidgetPoint) override {}
    void beginPinch(WidgetPoint) override {}
    bool pinchZoom(double, double, double, WidgetPoint) override { return false; }
    void step() override {
        ++steps;
        for (const std::string& call : backend.calls)
            if (call.rfind("show ", 0) == 0) ++stepsAfterShow;
    }
    void reset() override {}
    RecordingBackend& backend;
    int32_t steps = 0, stepsAfterShow = 0;
};

TEST_F(ViewportManagerTest, ANewViewportStepsFlingsBeforeShow) {
    KineticScrollPool pool;
    pool.installScrollers([this] { return std::make_unique<ProbeScroller>(backend); });
    ctx().kineticScrollPool = &pool;
    auto* list = place<QVWidget>(main->root, {0, 0, 50, 50});
    auto* fling = static_cast<ProbeScroller*>(pool.acquire(list));
    ASSERT_NE(fling, nullptr);
    auto* w = new QVBaseWindow();
    w->setRect({0, 0, 120, 90});
    Viewport* v = vm.createViewportForWindow(w, 0, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(backend.count("show vp" + std::to_string(v->id)), 1);
    EXPECT_EQ(fling->steps, 1);
    EXPECT_EQ(fling->stepsAfterShow, 0);
    pool.releaseAll();
    ctx().kineticScrollPool = nullptr;
}

// A window of its own at the monitor's scale 1.5: its platform window is
// asked for at that scale's DPI, in the monitor's pixels, which are the
// frame's.
TEST_F(ViewportManagerTest, AWindowOfItsOwnIsAskedForInTheMonitorsPixels) {
    main->monitorScale = 1.5f;
    auto* w = new QVBaseWindow();
    w->setRect({0, 0, 600, 300});
    Viewport* v = vm.createViewportForWindow(w, 0, nullptr, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->monitorScale, 1.5f);
    EXPECT_EQ(v->frameWidth, 600);
    EXPECT_EQ(v->frameHeight, 300);
    EXPECT_EQ(v->width, 600);
    EXPECT_EQ(v->height, 300);
    EXPECT_EQ(dpiFromScale(v->scale), 144);
    main->monitorScale = 1.0f;
}

TEST_F(ViewportManagerTest, MarkingForCloseWakesTheUIThread) {
    kmo_test::BoundBackend bound;
    Viewport* popup = open({10, 10, 50, 50}, main);
    ASSERT_NE(popup, nullptr);
    struct Case {
        Viewport* viewport;
        bool quits;
    };
    for (const Case& c : {Case{popup, false}, Case{main, true}}) {
        resetWakeFlags();
        const int before = bound.backend.wakes.load();
        vm.markForClose(c.viewport);
        EXPECT_EQ(bound.backend.wakes.load(), before + 1) << "viewport " << c.viewport->id;
        EXPECT_TRUE(wakePendingFlag());
        EXPECT_EQ(ctx().quitRequested, c.quits);
        EXPECT_EQ(c.viewport->closeRequested, !c.quits);
    }
    ctx().quitRequested = false;
    resetWakeFlags();
}

TEST_F(ViewportManagerTest, ATornOffWindowKeepsItsGrabPoint) {
    auto* w = place<QVBaseWindow>(root(), {100, 60, 200, 150});
    auto* body = place<RecordingWidget>(w, {0, 0, 200, 150});
    press(130, 70);
    move(134, 75);
    ASSERT_EQ(QVWidget::getCapturedWidget(), body);
    Viewport* v = vm.createViewportForWindow(w, 3, main, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->moving);
    EXPECT_EQ(backend.count("beginMove vp" + std::to_string(v->id)), 1);
    EXPECT_EQ(backend.lastMoveGrab.x, 34);
    EXPECT_EQ(backend.lastMoveGrab.y, 15);
    // The press now lies in the new root; the grabbed widget sees the same point.
    EXPECT_EQ(QVWidget::getDragOrigin().x, 30);
    EXPECT_EQ(QVWidget::getDragOrigin().y, 10);
    EXPECT_EQ(ctx().pressPositionInRoot.x, 30);
    EXPECT_EQ(ctx().pressPositionInRoot.y, 10);
    release(134, 75);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Notes, for every child a parent gains, whether animations were instant.
struct InstantProbe {
    QVWidget* parent = nullptr; // null: any parent
    std::vector<std::pair<QVWidget*, bool>> added;
    jx::Slot<QVWidget*, QVWidget*, int32_t> slot{[this](QVWidget* p, QVWidget* child, int32_t) {
        if (!parent || p == parent) added.emplace_back(child, animationManager().instantDepth() > 0);
    }};
};

TEST_F(ViewportManagerTest, ANewRootTakesItsPanelWithInstantAnimations) {
    double clock = 0;
    AnimationManager manager(&clock);
    setCurrentAnimationManager(&manager);
    InstantProbe probe;
    ctx().childAdded.connect(probe.slot);
    Viewport* v = vm.allocateViewport();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(probe.added.size(), 1u);
    EXPECT_EQ(probe.added[0].first, &v->root->panel);
    EXPECT_TRUE(probe.added[0].second);
    EXPECT_EQ(manager.instantDepth(), 0);
    probe.slot.disconnect();
    setCurrentAnimationManager(nullptr);
}

// When a hosted window leaves its root, the windows it owns in viewports of
// their own come into the active root, and the windows those own come
// first, restacked there (below a stay-on-top window), all of them moved
// with instant animations.
TEST_F(ViewportManagerTest, AnOwnersRemovalBringsItsOwnedWindowsIntoTheActiveRoot) {
    double clock = 0;
    AnimationManager manager(&clock);
    setCurrentAnimationManager(&manager);
    auto* onTop = place<QVBaseWindow>(main->root, {0, 0, 50, 50});
    onTop->setSetting(QVBaseWindow::kStayOnTop, true);
    Viewport* vw = open({0, 0, 200, 100}, main);
    Viewport* vo = open({0, 0, 150, 80}, main);
    Viewport* vp = open({0, 0, 100, 60}, main);
    ASSERT_TRUE(vw && vo && vp);
    QVBaseWindow* owner = vw->root->getActiveWindow();
    QVBaseWindow* owned = vo->root->getActiveWindow();
    QVBaseWindow* ownedOfOwned = vp->root->getActiveWindow();
    owned->setOwnerWindow(owner);
    ownedOfOwned->setOwnerWindow(owned);
    InstantProbe probe;
    probe.parent = main->root;
    ctx().childAdded.connect(probe.slot);

    vw->root->removeChild(owner, 0);
    std::vector<QVWidget*> arrivals;
    for (const auto& [child, instant] : probe.added) {
        EXPECT_TRUE(instant);
        if (std::find(arrivals.begin(), arrivals.end(), child) == arrivals.end()) arrivals.push_back(child);
    }
    // The owned windows' own come first (restacking may insert them again).
    EXPECT_EQ(arrivals, (std::vector<QVWidget*>{ownedOfOwned, owned}));
    EXPECT_EQ(owned->parent, main->root);
    EXPECT_EQ(ownedOfOwned->parent, main->root);
    EXPECT_EQ(main->root->lastChild(), onTop) << "both restacked below the stay-on-top window";
    probe.slot.disconnect();
    delete owner;
    setCurrentAnimationManager(nullptr);
}

} // namespace
} // namespace qv::test
