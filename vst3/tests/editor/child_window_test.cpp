// The child windows in the host's windows: the platform's life across
// editors and objects, window slots, terminate with the editor open, and
// repeated openings leaving no thread and no handler behind.
#include "editor/editor_fixture.h"

namespace {

using namespace mini_host;

bool gFailCreate = false;

// A window layer whose windows cannot be made while told so.
class FailingLayer final : public qv::platform::x11::X11WindowLayer {
public:
    qv::platform::NativeWindow createWindow(const qv::platform::NativeWindowParams& p) override {
        return gFailCreate ? 0 : X11WindowLayer::createWindow(p);
    }
};

std::unique_ptr<qv::platform::x11::X11WindowLayer> makeFailingLayer() {
    return std::make_unique<FailingLayer>();
}

TEST_F(EditorTest, ThePlatformLivesWhileAnEditorOrAnObjectNeedsIt) {
    Instance a, b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    Window wa = host.makeWindow(400, 130), wb = host.makeWindow(400, 130);
    Frame fa(host.display, wa, &loop), fb(host.display, wb, &loop);
    IPlugView* va = makeView(a, &fa);
    IPlugView* vb = makeView(b, &fb);
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    ASSERT_EQ(attach(va, wa), kResultOk);
    qv::platform::DetachedPlatform* first = qva::hostPlatform();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->uiThreadStarted());
    ASSERT_EQ(attach(vb, wb), kResultOk);
    EXPECT_EQ(qva::hostPlatform(), first) << "the second editor reuses the platform";
    EXPECT_EQ(qva::openHostWindowCount(), 2);
    va->removed();
    EXPECT_EQ(qva::hostPlatform(), first);
    vb->removed();
    EXPECT_EQ(qva::hostPlatform(), first) << "the objects are still initialised";
    a.component()->terminate();
    EXPECT_EQ(qva::hostPlatform(), first);
    b.component()->terminate();
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    va->release();
    vb->release();
}

TEST_F(EditorTest, TerminateWithTheEditorOpenClosesItFirst) {
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(700, 225);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    loop.run(150);
    EXPECT_EQ(i.component()->terminate(), kResultOk);
    EXPECT_TRUE(host.children(w).empty());
    EXPECT_FALSE(x11(view)->isAttached());
    EXPECT_FALSE(x11(view)->timerRunning());
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    EXPECT_EQ(loop.liveTimers(), 0u);
    // What the host does next does no harm.
    EXPECT_EQ(view->removed(), kResultOk);
    loop.run(50);
    view->release();
}

TEST_F(EditorTest, FailedWindowsGiveTheirSlotsBack) {
    qva::setHostLayerMaker(&makeFailingLayer);
    Instance a, b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    Window wa = host.makeWindow(300, 100), wb = host.makeWindow(300, 100);
    Frame fa(host.display, wa, &loop), fb(host.display, wb, &loop);
    IPlugView* va = makeView(a, &fa);
    IPlugView* vb = makeView(b, &fb);
    ASSERT_EQ(attach(va, wa), kResultOk);
    gFailCreate = true;
    for (int k = 0; k < 40; ++k) ASSERT_EQ(attach(vb, wb), kResultFalse) << k;
    gFailCreate = false;
    EXPECT_EQ(qva::hostPlatform()->usedIndices(), 1);
    EXPECT_FALSE(x11(vb)->timerRunning());
    EXPECT_EQ(attach(vb, wb), kResultOk);
    vb->removed();
    va->removed();
    vb->release();
    va->release();
    qva::setHostLayerMaker(nullptr);
}

TEST_F(EditorTest, AFirstWindowThatFailsLeavesNoPlatform) {
    qva::setHostLayerMaker(&makeFailingLayer);
    Instance i;
    ASSERT_TRUE(i.start());
    Window w = host.makeWindow(300, 100);
    Frame frame(host.display, w, &loop);
    IPlugView* view = makeView(i, &frame);
    gFailCreate = true;
    EXPECT_EQ(attach(view, w), kResultFalse);
    gFailCreate = false;
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    EXPECT_EQ(loop.liveHandlers(), 0u);
    EXPECT_EQ(attach(view, w), kResultOk);
    view->removed();
    view->release();
    qva::setHostLayerMaker(nullptr);
}

TEST_F(EditorTest, ThirtyTwoEditorsFillEverySlot) {
    std::vector<std::unique_ptr<Instance>> objects;
    std::vector<std::unique_ptr<Frame>> frames;
    std::vector<IPlugView*> views;
    for (int k = 0; k <= 32; ++k) {
        objects.push_back(std::make_unique<Instance>());
        ASSERT_TRUE(objects.back()->start());
        Window w = host.makeWindow(64, 24);
        frames.push_back(std::make_unique<Frame>(host.display, w, &loop));
        views.push_back(makeView(*objects.back(), frames.back().get()));
        EXPECT_EQ(attach(views.back(), w), k < 32 ? kResultOk : kResultFalse) << k;
    }
    for (IPlugView* v : views) {
        v->removed();
        v->release();
    }
    objects.clear();
}

// One editor session, opened and closed.
void openAndClose(EditorTest& t, Instance& i, Window w, Frame& frame, RunLoop& loop) {
    IPlugView* view = i.controller()->createView("editor");
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(w), kPlatformTypeX11EmbedWindowID), kResultOk);
    loop.run(40);
    view->removed();
    view->release();
    (void)t;
}

TEST_F(EditorTest, OpeningAndClosingTwentyTimesLeavesNothingBehind) {
    Window w = host.makeWindow(500, 160);
    Frame frame(host.display, w, &loop);
    // The GL driver's own threads come with the first editor and stay for
    // the process, as the driver's display does: counted from after it.
    {
        Instance i;
        ASSERT_TRUE(i.start());
        openAndClose(*this, i, w, frame, loop);
    }
    const int threads = threadCount();
    {
        Instance i;
        ASSERT_TRUE(i.start());
        for (int k = 0; k < 20; ++k) {
            IPlugView* view = makeView(i, &frame);
            ASSERT_EQ(attach(view, w), kResultOk) << k;
            loop.run(40);
            view->removed();
            view->release();
        }
    }
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    for (int k = 0; k < 20; ++k) {
        Instance i;
        ASSERT_TRUE(i.start());
        IPlugView* view = makeView(i, &frame);
        ASSERT_EQ(attach(view, w), kResultOk) << k;
        loop.run(40);
        view->removed();
        view->release();
        i.component()->terminate();
        EXPECT_EQ(qva::hostPlatform(), nullptr) << k;
    }
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(currentErrorHandler(), &hostErrorHandler);
}

TEST_F(EditorTest, ModuleExitWithAnEditorOpenStopsEverything) {
    Window w = host.makeWindow(500, 160);
    Frame frame(host.display, w, &loop);
    {
        Instance first; // the GL driver's threads stay for the process
        ASSERT_TRUE(first.start());
        openAndClose(*this, first, w, frame, loop);
    }
    const int threads = threadCount();
    auto* i = new Instance;
    ASSERT_TRUE(i->start());
    IPlugView* view = makeView(*i, &frame);
    ASSERT_EQ(attach(view, w), kResultOk);
    loop.run(50);
    // The host unloads without removed or terminate.
    qva::shutdownHostWindows();
    EXPECT_EQ(qva::hostPlatform(), nullptr);
    EXPECT_EQ(threadCount(), threads);
    EXPECT_TRUE(host.children(w).empty());
    // The objects are gone with the library in a real host; here they are
    // released, which must not touch the stopped platform.
    view->release();
    delete i;
}

} // namespace
