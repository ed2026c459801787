// The framework side of the detached back end takes its renderer from the
// installed maker: the back end presents with the maker's viewport side,
// the drawing context is made with its renderer and configuration, and the
// maker destroys both when the back end stops.
#include <gtest/gtest.h>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/ui_context.h"
#include "base/developer_overlays.h"
#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "render/draw_context.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"

namespace {

class NullRenderer final : public qv::RendererI {
public:
    void* createTexture(const qv::TextureEntry&, const void*) override { return nullptr; }
    void deleteTexture(void*) override {}
    bool updateTexture(const qv::TextureEntry&, int32_t, int32_t, int32_t, int32_t, uint32_t,
                       const void*) override {
        return false;
    }
    int32_t maxTextureSize() override { return 4096; }
    void renderFrame(qv::DrawContext&) override {}
    void releaseFrameBuffers(qv::DrawContext&) override {}
    void* createCachedGeometry(const qv::MeshRequest&, uint32_t, qv::MeshPiece*) override { return nullptr; }
    void releaseCachedGeometry(void*) override {}
};

class CountingMaker final : public qv::RendererMakerI {
public:
    qv::RendererViewportI* createRenderer(qv::RendererI*& drawing, const void*& drawConfig) override {
        ++made;
        if (!gives) return nullptr;
        drawing = &renderer;
        drawConfig = &config;
        return &viewports;
    }
    void destroyRenderer() override { ++destroyed; }

    bool gives = true;
    int made = 0, destroyed = 0;
    qv::RendererViewportI viewports;
    NullRenderer renderer;
    qv::DrawContextConfig config = qv::DrawContextConfig::processDefaults();
};

class FrameworkRenderer : public ::testing::Test {
protected:
    void TearDown() override { framework.setRendererMaker(nullptr); }
    // A UI context attached to the started back end, its window 320 x 240.
    qv::UIContext* startContext() {
        framework.setCommandLine(0, nullptr);
        qv::UIContext* context = framework.allocateUIContext(nullptr);
        if (!context) return nullptr;
        framework.setCurrentUIContext(context);
        framework.initialize(static_cast<qv::BackendI*>(&backend), nullptr);
        framework.attachUIContext(context);
        if (qv::Viewport* v = context->viewports().getActiveViewport()) {
            v->backendSlot = 1;
            v->width = v->framebufferWidth = 320;
            v->height = v->framebufferHeight = 240;
        }
        return context;
    }
    void stopContext(qv::UIContext* context) {
        framework.detachUIContext(context);
        framework.releaseUIContext(context);
        framework.shutdown();
    }

    qv::ProcessEnv& env = qv::ProcessEnv::instance();
    qv::FrameworkBackend framework{env};
    qv::BackendDetached backend{"qv", nullptr, &framework};
};

TEST_F(FrameworkRenderer, TheMakersRendererServesTheRunAndIsDestroyedOnce) {
    EXPECT_EQ(framework.createRenderer(), nullptr) << "no maker: no renderer";

    CountingMaker maker;
    framework.setRendererMaker(&maker);
    qv::RendererViewportI* r = framework.createRenderer();
    EXPECT_EQ(r, &maker.viewports);
    EXPECT_EQ(framework.createRenderer(), r) << "one renderer per run";
    EXPECT_EQ(maker.made, 1);
    framework.initialize(static_cast<qv::BackendI*>(&backend), r);
    EXPECT_EQ(env.renderer(), &maker.renderer);
    EXPECT_EQ(env.rendererConfig().drawContextConfig, &maker.config);
    framework.shutdown();
    framework.destroyRenderer(nullptr);
    EXPECT_EQ(maker.destroyed, 0) << "not the maker's renderer";
    framework.destroyRenderer(r);
    framework.destroyRenderer(r);
    EXPECT_EQ(maker.destroyed, 1);
}

TEST_F(FrameworkRenderer, AMakerThatGivesNoneLeavesTheRunWithoutARenderer) {
    CountingMaker maker;
    maker.gives = false;
    framework.setRendererMaker(&maker);
    EXPECT_EQ(framework.createRenderer(), nullptr);
    // A renderer the back end got elsewhere is no drawing renderer.
    qv::RendererViewportI other;
    framework.initialize(static_cast<qv::BackendI*>(&backend), &other);
    EXPECT_EQ(env.renderer(), nullptr);
    EXPECT_EQ(env.rendererConfig().drawContextConfig, nullptr);
    framework.shutdown();
    framework.destroyRenderer(&other);
    EXPECT_EQ(maker.destroyed, 0);
}

// The back end's frame around the framework's: a window's reported pixel
// size becomes the viewport's frame, and a viewport is presented after the
// frames that painted it, not after the ones that did not.
TEST_F(FrameworkRenderer, TheRootFollowsTheWindowAndOnlyPaintedViewportsArePresented) {
    qv::UIContext* context = startContext();
    ASSERT_NE(context, nullptr);
    qv::Viewport* v = context->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    framework.processInputQueue();
    EXPECT_EQ(v->root->getRect().width, 320);
    EXPECT_EQ(v->root->getRect().height, 240);
    EXPECT_EQ(v->needsPresentation, 1);
    EXPECT_TRUE(v->hasRoot);
    // Once settled, frames paint nothing and present nothing.
    for (int i = 0; i < 8; ++i) framework.processInputQueue();
    v->needsPresentation = 0;
    framework.processInputQueue();
    EXPECT_EQ(v->needsPresentation, 0);
    // The window grows: repainted at the new size and presented.
    v->width = v->framebufferWidth = 400;
    framework.processInputQueue();
    EXPECT_EQ(v->root->getRect().width, 400);
    EXPECT_EQ(v->needsPresentation, 1);

    stopContext(context);
}

// The vertical-sync flag reaches the frame state that the back end hands
// to the renderer's present with the next frame.
TEST_F(FrameworkRenderer, TheFrameStateCarriesTheVerticalSyncFlag) {
    framework.setCommandLine(0, nullptr);
    framework.initialize(static_cast<qv::BackendI*>(&backend), nullptr);
    qv::Core& core = env.core();
    EXPECT_TRUE(core.verticalSync) << "on by default";
    framework.processInputQueue();
    EXPECT_EQ(framework.frameState().presentSync, 1);
    core.verticalSync = false;
    framework.processInputQueue();
    EXPECT_EQ(framework.frameState().presentSync, 0);
    core.verticalSync = true;
    framework.processInputQueue();
    EXPECT_EQ(framework.frameState().presentSync, 1);
    framework.shutdown();
}

int gCounterPaints = 0;
int32_t gCounterCorner = -1;
void recordFrameCounter(qv::DrawList&, qv::Viewport&, int32_t corner, int32_t, int32_t,
                        const qv::FrameCounterFigures&) {
    ++gCounterPaints;
    gCounterCorner = corner;
}

// The frame counter follows its tunables from the next repaint: switched on
// in a settled window that is then repainted, it is drawn in the configured
// corner.
TEST_F(FrameworkRenderer, TheFrameCounterAppearsWithTheNextFrame) {
    const qv::DeveloperOverlays saved = qv::developerOverlays();
    qv::DeveloperOverlays hooks = saved;
    hooks.paintFrameCounter = &recordFrameCounter;
    qv::installDeveloperOverlays(hooks);
    qv::UIContext* context = startContext();
    ASSERT_NE(context, nullptr);
    qv::Viewport* v = context->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 8; ++i) framework.processInputQueue();
    EXPECT_EQ(gCounterPaints, 0) << "off by default";
    // As the Config page sets it: the tunables, then every viewport repainted.
    context->config().showFrameRate = 1;
    context->config().frameRatePosition = 3;
    context->viewports().invalidateAll();
    framework.processInputQueue();
    EXPECT_GE(gCounterPaints, 1);
    EXPECT_EQ(gCounterCorner, 3);
    stopContext(context);
    qv::installDeveloperOverlays(saved);
}

// A framework that asks the platform to close the main window after its
// first frame and records its shutdown.
class ClosingFramework final : public qv::FrameworkBackend {
public:
    using qv::FrameworkBackend::FrameworkBackend;
    void processInputQueue() override {
        qv::FrameworkBackend::processInputQueue();
        monitorsSeen = qv::ProcessEnv::instance().core().monitors;
        if (frames++ == 1)
            // Through the window thread: it is the event queue's one producer.
            qv::platform::postToPlatformInstance(0, detached::kCloseEvent);
    }
    void shutdown() override {
        contextsAtShutdown = uiContexts().size();
        ++shutdowns;
        qv::FrameworkBackend::shutdown();
    }
    int frames = 0, shutdowns = 0;
    size_t contextsAtShutdown = 99;
    // The input core's monitor list at the last frame.
    std::vector<qv::platform::MonitorRecord> monitorsSeen;
};

// A program over the headless layer with the framework installed; its result.
int32_t runHeadless(ClosingFramework& framework) {
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    const int32_t result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
    qv::setBackendFramework(nullptr);
    return result;
}

// Without a renderer (headless, or no EGL) the run still ends in order: the
// UI contexts are detached and released and the environment shuts down.
TEST(FrameworkRun, AHeadlessRunWithoutARendererStopsInOrder) {
    ClosingFramework framework(qv::ProcessEnv::instance());
    const int32_t result = runHeadless(framework);
    EXPECT_EQ(result, 0);
    EXPECT_GE(framework.frames, 2);
    EXPECT_EQ(framework.shutdowns, 1);
    EXPECT_EQ(framework.contextsAtShutdown, 0u);
    EXPECT_TRUE(framework.uiContexts().empty());
}

// The platform's monitors are the process environment's while the run
// lasts, where the viewports' users read them.
TEST(FrameworkRun, TheRunKeepsThePlatformsMonitorsInTheInputCore) {
    ClosingFramework framework(qv::ProcessEnv::instance());
    const int32_t result = runHeadless(framework);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(framework.monitorsSeen.size(), 1u);
    EXPECT_EQ(framework.monitorsSeen[0].width, 1920);
    EXPECT_EQ(framework.monitorsSeen[0].workHeight, 1040);
    EXPECT_TRUE(framework.monitorsSeen[0].primary);
    EXPECT_TRUE(qv::ProcessEnv::instance().core().monitors.empty()) << "a stopped run keeps no monitors";
}

} // namespace
