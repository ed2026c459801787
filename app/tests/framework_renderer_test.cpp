// The framework side of the detached back end takes its renderer from the
// installed maker: the back end presents with the maker's viewport side,
// the drawing context is made with its renderer and configuration, and the
// maker destroys both when the back end stops.
#include <gtest/gtest.h>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/ui_context.h"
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
    framework.setCommandLine(0, nullptr);
    qv::UIContext* context = framework.allocateUIContext(nullptr);
    ASSERT_NE(context, nullptr);
    framework.setCurrentUIContext(context);
    framework.initialize(static_cast<qv::BackendI*>(&backend), nullptr);
    framework.attachUIContext(context);
    qv::Viewport* v = context->viewports().getActiveViewport();
    ASSERT_NE(v, nullptr);
    v->backendSlot = 1;
    v->width = v->framebufferWidth = 320;
    v->height = v->framebufferHeight = 240;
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

    framework.detachUIContext(context);
    framework.releaseUIContext(context);
    framework.shutdown();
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

// A framework that asks the platform to close the main window after its
// first frame and records its shutdown.
class ClosingFramework final : public qv::FrameworkBackend {
public:
    using qv::FrameworkBackend::FrameworkBackend;
    void processInputQueue() override {
        qv::FrameworkBackend::processInputQueue();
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
};

// Without a renderer (headless, or no EGL) the run still ends in order: the
// UI contexts are detached and released and the environment shuts down.
TEST(FrameworkRun, AHeadlessRunWithoutARendererStopsInOrder) {
    ClosingFramework framework(qv::ProcessEnv::instance());
    qv::setBackendFramework(&framework);
    qv::platform::HeadlessWindowLayer layer;
    const int32_t result = qv::platform::runPlatformProgram(&layer, 0, nullptr, nullptr);
    qv::setBackendFramework(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_GE(framework.frames, 2);
    EXPECT_EQ(framework.shutdowns, 1);
    EXPECT_EQ(framework.contextsAtShutdown, 0u);
    EXPECT_TRUE(framework.uiContexts().empty());
}

} // namespace
