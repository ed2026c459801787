// The editor view in the mini host's window: platform type, sizes, the
// tick on the host's run loop, resize requests and the view's life.
#include <atomic>
#include <cmath>
#include <memory>

#include "base/run_loop.h"
#include "editor_shell/scale_container.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
// Xlib last: its macros clash with the framework's names.
// clang-format off
#include "editor/editor_fixture.h"
// clang-format on

namespace {

using namespace mini_host;

TEST_F(EditorTest, PlatformTypeIsComparedByteForByte) {
    Instance i;
    ASSERT_TRUE(i.start());
    IPlugView* view = makeView(i, nullptr);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* type;
        tresult expected;
    } cases[] = {{"X11EmbedWindowID", kResultTrue},
                 {"x11embedwindowid", kResultFalse},
                 {"HWND", kResultFalse},
                 {"X11EmbedWindowID ", kResultFalse}};
    for (const Case& c : cases) EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.expected) << c.type;
    EXPECT_EQ(i.controller()->createView("Editor"), nullptr);
    IPlugView* second = makeView(i, nullptr);
    EXPECT_NE(second, view);
    EXPECT_EQ(attach(view, 0), kResultFalse);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(1), "HWND"), kResultFalse);
    second->release();
    view->release();
}

// The mini host's screen is 1280 x 1024: the default size (1400 x 449 at
// 96 dpi, 2100 x 674 at 144) does not fit it, and a view starts at the
// largest size of the editor's shape that does.
TEST_F(EditorTest, AViewStartsWithinTheScreenUntilTheHostSizesIt) {
    Instance i;
    ASSERT_TRUE(i.start());
    IPlugView* view = makeView(i, nullptr);
    ViewRect r;
    for (int dpi : {144, 96}) {
        host.setDpi(dpi);
        ASSERT_EQ(view->getSize(&r), kResultOk);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 1280) << dpi;
        EXPECT_EQ(r.bottom, 411) << dpi;
    }
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    // Before attached the host's size changes nothing.
    ViewRect small{0, 0, 1000, 320};
    EXPECT_EQ(view->onSize(&small), kResultOk);
    view->getSize(&r);
    EXPECT_EQ(r.right, 1280);

    Window parent = host.makeWindow(1280, 411);
    ASSERT_EQ(attach(view, parent), kResultOk);
    EXPECT_EQ(view->onSize(&small), kResultOk);
    view->getSize(&r);
    EXPECT_EQ(r.right, 1000);
    EXPECT_EQ(r.bottom, 320);
    view->removed();
    view->release();
    // A new view of the same object starts at the size the last one ended
    // with, by the editor's size rule (its shape gives 321 for 1000).
    IPlugView* again = makeView(i, nullptr);
    again->getSize(&r);
    EXPECT_EQ(r.right, 1000);
    EXPECT_EQ(r.bottom, 321);
    again->release();
}

// A desktop may change Xft.dpi while editors are open: a new view's first
// size follows the DPI of now, not the one the running platform opened at,
// and stays within the screen.
TEST_F(EditorTest, SizeFollowsADpiChangedWhileThePlatformRuns) {
    Instance running, fresh;
    ASSERT_TRUE(running.start());
    ASSERT_TRUE(fresh.start());
    fresh.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    fresh.plugin().setEditorSize(900, 289, 1.0f);
    host.setDpi(96);
    Window w = host.makeWindow(700, 225);
    IPlugView* open = makeView(running, nullptr);
    ASSERT_EQ(attach(open, w), kResultOk);
    ASSERT_NE(qva::hostPlatform(), nullptr);
    struct Case {
        int dpi, width, height;
    } cases[] = {{144, 1280, 411}, {96, 900, 289}, {192, 1280, 411}};
    for (const Case& c : cases) {
        host.setDpi(c.dpi);
        IPlugView* view = makeView(fresh, nullptr);
        ViewRect r;
        ASSERT_EQ(view->getSize(&r), kResultOk);
        EXPECT_EQ(r.right, c.width) << c.dpi;
        EXPECT_EQ(r.bottom, c.height) << c.dpi;
        view->release();
    }
    host.setDpi(96);
    open->removed();
    open->release();
}

// A host that sizes its window only after attached (its window a sliver
// then, as a host's embedding widget is before its first layout): the view
// opens at the size getSize answered before attached, not at the rule's
// smallest, and a getSize while it is attached (a host showing its window
// again) answers the size the view has, also after the host resized it.
TEST_F(EditorTest, AViewOpensAtTheSizeGetSizeAnsweredAndKeepsItWhenShownAgain) {
    Instance i;
    ASSERT_TRUE(i.start());
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    host.setDpi(96);
    Window w = host.makeWindow(392, 1);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ViewRect before;
    ASSERT_EQ(view->getSize(&before), kResultOk);
    ASSERT_EQ(attach(view, w), kResultOk);
    ASSERT_TRUE(loop.runUntil([&] { return !frame.resizes.empty(); })) << "the view asked for no size";
    EXPECT_EQ(frame.resizes[0].getWidth(), before.getWidth());
    EXPECT_EQ(frame.resizes[0].getHeight(), before.getHeight());
    EXPECT_TRUE(host.waitForSize(w, before.getWidth(), before.getHeight()));
    loop.run(100);
    EXPECT_EQ(frame.resizes.size(), 1u) << "the view asked again";
    XUnmapWindow(host.display, w);
    XMapWindow(host.display, w);
    XSync(host.display, False);
    ViewRect again;
    ASSERT_EQ(view->getSize(&again), kResultOk);
    EXPECT_EQ(again.getWidth(), before.getWidth());
    EXPECT_EQ(again.getHeight(), before.getHeight());
    ViewRect larger{0, 0, 1125, 361};
    XResizeWindow(host.display, w, 1125, 361);
    XSync(host.display, False);
    ASSERT_EQ(view->onSize(&larger), kResultOk);
    ASSERT_EQ(view->getSize(&again), kResultOk);
    EXPECT_EQ(again.getWidth(), 1125);
    EXPECT_EQ(again.getHeight(), 361);
    view->removed();
    view->release();
}

// Each size the host gives is answered by the size rule: the next tick asks
// the host for the width it offered (within the rule's limits) and the
// height of the editor's shape, once; a host that keeps its own size is
// not asked again at every tick.
TEST_F(EditorTest, ASizeTheHostGivesIsAnsweredByTheSizeRule) {
    Instance i;
    ASSERT_TRUE(i.start());
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    Window w = host.makeWindow(900, 289);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    auto* v = x11(view);
    struct Case {
        int32_t offeredW, offeredH, askedW, askedH; // asked 0: nothing asked
    } cases[] = {{1035, 500, 1035, 332},
                 {900, 323, 900, 289},
                 {700, 250, 900, 289},
                 {1200, 385, 0, 0},
                 {5000, 2000, 3999, 1284}};
    for (const Case& c : cases) {
        frame.resizes.clear();
        ViewRect offered{0, 0, c.offeredW, c.offeredH};
        frame.refuse = true; // the host keeps its size
        view->onSize(&offered);
        v->tick();
        if (c.askedW == 0) {
            EXPECT_TRUE(frame.resizes.empty()) << c.offeredW << " x " << c.offeredH;
            continue;
        }
        ASSERT_EQ(frame.resizes.size(), 1u) << c.offeredW << " x " << c.offeredH;
        EXPECT_EQ(frame.resizes[0].getWidth(), c.askedW) << c.offeredW << " x " << c.offeredH;
        EXPECT_EQ(frame.resizes[0].getHeight(), c.askedH) << c.offeredW << " x " << c.offeredH;
        // The host gives its size again: no second request.
        view->onSize(&offered);
        v->tick();
        EXPECT_EQ(frame.resizes.size(), 1u) << c.offeredW << " x " << c.offeredH;
    }
    // A host that follows: the answer becomes the view's size.
    frame.refuse = false;
    frame.resizes.clear();
    ViewRect offered{0, 0, 1035, 500};
    view->onSize(&offered);
    v->tick();
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(v->width(), 1035);
    EXPECT_EQ(v->height(), 332);
    v->tick();
    EXPECT_EQ(frame.resizes.size(), 1u);
    view->removed();
    view->release();
}

TEST_F(EditorTest, SizeConstraintKeepsTheEditorsAspect) {
    Instance i;
    ASSERT_TRUE(i.start());
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    IPlugView* view = makeView(i, nullptr);
    EXPECT_EQ(view->canResize(), kResultTrue);
    struct Case {
        int32_t w, h, wantW, wantH;
    } cases[] = {{1000, 1000, 1000, 321}, {500, 200, 900, 289}, {5000, 2000, 3999, 1284}};
    for (const Case& c : cases) {
        ViewRect r{10, 20, 10 + c.w, 20 + c.h};
        ASSERT_EQ(view->checkSizeConstraint(&r), kResultOk);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.getWidth(), c.wantW) << c.w << " x " << c.h;
        EXPECT_EQ(r.getHeight(), c.wantH) << c.w << " x " << c.h;
    }
    host.setDpi(144);
    ViewRect tiny{0, 0, 10, 10};
    view->checkSizeConstraint(&tiny);
    EXPECT_EQ(tiny.right, 1352);
    EXPECT_EQ(tiny.bottom, 434);
    host.setDpi(96);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
    view->release();
}

TEST_F(EditorTest, TheTickRunsOnlyWhileAttached) {
    Instance a, b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    Window wa = host.makeWindow(700, 225), wb = host.makeWindow(700, 225);
    Frame fa(host.display, wa, &loop), fb(host.display, wb, &loop);
    IPlugView* va = makeView(a, &fa);
    IPlugView* vb = makeView(b, &fb);
    EXPECT_EQ(loop.timerRegistrations, 0);
    ASSERT_EQ(attach(va, wa), kResultOk);
    ASSERT_EQ(attach(vb, wb), kResultOk);
    EXPECT_TRUE(x11(va)->timerRunning());
    EXPECT_TRUE(x11(vb)->timerRunning());
    // The child fills the host's window.
    EXPECT_EQ(va->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(x11(va)->width(), 700);
    EXPECT_EQ(host.children(wa).size(), 1u);
    const std::vector<Linux::ITimerHandler*> timers = loop.liveTimerHandlers();
    loop.run(200);
    int ticking = 0;
    for (Linux::ITimerHandler* t : timers) ticking += loop.ticksOf(t) > 0 ? 1 : 0;
    EXPECT_GE(ticking, 2);
    va->removed();
    EXPECT_FALSE(x11(va)->timerRunning());
    EXPECT_EQ(va->removed(), kResultOk); // twice is harmless
    EXPECT_TRUE(host.children(wa).empty());
    vb->removed();
    va->release();
    vb->release();
    a.component()->terminate();
    b.component()->terminate();
    EXPECT_EQ(loop.liveTimers(), 0u);
    EXPECT_EQ(loop.liveHandlers(), 0u);
}

// A host that holds its own lock around its calls and takes it again in
// restartComponent: with an editor open, a program the host selects is told
// to it at the view's next tick on the host's run loop, outside its call.
TEST_F(EditorTest, AnOpenEditorsTickTellsTheHostWhatItsCallChanged) {
    Instance i;
    ASSERT_TRUE(i.start()); // a context without a run loop
    HostLock lock;
    LockingHandler handler(lock);
    handler.controller = i.controller();
    IEditController* c = i.controller();
    lock.around([&] { return c->setComponentHandler(&handler); });
    Window w = host.makeWindow(700, 225);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    EXPECT_EQ(lock.around([&] { return c->setParamNormalized(qva::kProgramParamId, 2.0 / 15.0); }),
              kResultOk);
    lock.around([&] { return c->getParamNormalized(qva::kProgramParamId); });
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_TRUE(loop.runUntil([&] { return !handler.calls.empty(); }));
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].kind, 'r');
    EXPECT_EQ(handler.calls[0].value, double(kParamValuesChanged));
    EXPECT_DOUBLE_EQ(handler.rereadValue(qva::kProgramParamId), 2.0 / 15.0);
    loop.run(100);
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(lock.deadlocks(), 0);
    view->removed();
    view->release();
    c->setComponentHandler(nullptr);
}

TEST_F(EditorTest, ResizeRequestsBecomeResizeViewOutsideTwoPixels) {
    Instance i;
    ASSERT_TRUE(i.start());
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    Window w = host.makeWindow(1000, 321);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    auto* v = x11(view);
    // 1000 x 321 is what the rule gives already (within 2 pixels).
    i.runtime().requestEditorResize();
    v->tick();
    EXPECT_TRUE(frame.resizes.empty());
    // A size off the rule: the host is asked for the constrained size.
    ViewRect off{0, 0, 1000, 500};
    view->onSize(&off);
    i.runtime().requestEditorResize();
    frame.refuse = true;
    v->tick();
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].getHeight(), 321);
    EXPECT_EQ(v->height(), 500) << "a refused resize keeps the size";
    frame.refuse = false;
    i.runtime().requestEditorResize();
    v->tick();
    ASSERT_EQ(frame.resizes.size(), 2u);
    EXPECT_EQ(v->width(), 1000);
    EXPECT_EQ(v->height(), 321);
    int hw = 0, hh = 0;
    host.size(w, hw, hh);
    EXPECT_EQ(hh, 321);
    view->removed();
    view->release();
}

TEST_F(EditorTest, HostDrivenResizeSizesTheChildWindow) {
    Instance i;
    ASSERT_TRUE(i.start());
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    Window w = host.makeWindow(1400, 449);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    ViewRect r{0, 0, 1000, 1000};
    view->checkSizeConstraint(&r);
    XResizeWindow(host.display, w, unsigned(r.getWidth()), unsigned(r.getHeight()));
    XSync(host.display, False);
    view->onSize(&r);
    std::vector<Window> kids = host.children(w);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_TRUE(host.waitForSize(kids[0], 1000, 321));
    ViewRect got;
    view->getSize(&got);
    EXPECT_EQ(got.getHeight(), 321);
    // The same size again asks the X server for nothing.
    const int32_t calls = qva::hostWindowLayer()->resizeCalls();
    view->onSize(&r);
    EXPECT_EQ(qva::hostWindowLayer()->resizeCalls(), calls);
    // An empty size is recorded as it is; the X window keeps 1 x 1.
    ViewRect empty{0, 0, 0, 0};
    view->onSize(&empty);
    EXPECT_EQ(x11(view)->width(), 0);
    EXPECT_TRUE(host.waitForSize(kids[0], 1, 1));
    view->getSize(&got);
    EXPECT_EQ(got.getWidth(), 1000) << "the editor size keeps the last real size";
    view->removed();
    view->release();
}

TEST_F(EditorTest, ReleasingAnAttachedViewClosesItsWindow) {
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(700, 225);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    EXPECT_EQ(loop.liveTimers(), 1u);
    view->release();
    EXPECT_TRUE(host.children(w).empty());
    EXPECT_EQ(loop.liveTimers(), 0u);
    EXPECT_EQ(i.plugin().editorWindow(), 0u);
}

TEST_F(EditorTest, AFrameWithoutRunLoopShowsTheEditorWithoutTicks) {
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(700, 225);
    Frame frame(host.display, w, nullptr);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    EXPECT_TRUE(qva::hostWindowsOnOwnThread());
    EXPECT_FALSE(x11(view)->timerRunning());
    std::vector<Window> kids = host.children(w);
    ASSERT_EQ(kids.size(), 1u);
    // The window side runs on its own thread: the child gets mapped.
    XWindowAttributes a{};
    for (const auto deadline = std::chrono::steady_clock::now() + qv::platform::x11::xtest::kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        XGetWindowAttributes(host.display, kids[0], &a);
        if (a.map_state == IsViewable) break;
        usleep(20000);
    }
    EXPECT_EQ(a.map_state, IsViewable);
    ViewRect r{0, 0, 600, 200};
    view->onSize(&r);
    EXPECT_TRUE(host.waitForSize(kids[0], 600, 200));
    view->removed();
    view->release();
}

TEST_F(EditorTest, AHostWindowDestroyedBeforeRemovedClosesCleanly) {
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(700, 225);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    loop.run(100);
    XDestroyWindow(host.display, w);
    frame.windowGone = true;
    XSync(host.display, False);
    loop.run(100);
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
    i.component()->terminate();
    EXPECT_EQ(gHostErrors, 0);
}

// In the plug-in the editor kit's scale container is a class resource text
// makes by its name, as the audio kit's classes are.
TEST_F(EditorTest, ResourceTextInThePluginMakesTheScaleContainer) {
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(800, 300);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    struct Made {
        std::atomic<bool> done{false}, registered{false}, made{false};
    };
    auto made = std::make_shared<Made>();
    qv::async::postToUIThread([made] {
        made->registered = qv::processWidgetFactories().findFactory("QVScaleContainer") != nullptr;
        std::unique_ptr<qv::QVWidget> holder(new qv::QVWidget());
        if (qv::widgetsReader().loadResourceText(holder.get(), "QVScaleContainer\n\tid zoom\n"))
            made->made =
                jx::typedObjectCast<qv::QVScaleContainer>(holder->getWidget(QVID("zoom"))) != nullptr;
        made->done = true;
    });
    ASSERT_TRUE(loop.runUntil([&] { return made->done.load(); }));
    EXPECT_TRUE(made->registered);
    EXPECT_TRUE(made->made);
    view->removed();
    view->release();
}

} // namespace
