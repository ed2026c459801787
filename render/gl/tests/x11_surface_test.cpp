// Frames drawn by the GL renderer into X windows and presented there: the
// window's pixels read back from the server match the renderer's own
// capture of the same frame, and a window's surface is destroyed while the
// X window still exists.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_surfaces.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/gl/renderer_gl.h"
#include "render/image_buffer.h"
#include "render/layer_pool.h"
#include "render/texture_cache.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xutil.h>

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

constexpr int32_t kW = 64, kH = 48;

// The UI thread's side: its own X connection, the renderer on it, a draw
// context and one viewport for an X window with a test picture.
class GLScene {
public:
    ~GLScene() { close(); }

    // Empty on success, else why not.
    std::string open(const std::string& displayName) {
        // One UI connection for the process, as the program keeps its
        // drawing connection: the driver keeps its EGL display, keyed by
        // the connection's address, for the process, and a new connection
        // at a freed one's address would meet the old connection's state.
        static Display* shared = XOpenDisplay(displayName.c_str());
        ui_ = shared;
        if (!ui_) return "cannot open the UI connection";
        renderer_ = std::make_unique<qv::RendererGL>();
        if (!renderer_->createDevice(ui_)) return "no EGL OpenGL 3.3 context on the X display";
        qv::DrawContextConfig config = qv::DrawContextConfig::processDefaults();
        renderer_->installLayerTargets(config);
        context_ = qv::DrawContext::create(nullptr, &config);
        if (!context_) return "no draw context";
        context_->setRendererCallbacks(qv::makeRendererCallbacks(renderer_.get(), nullptr, nullptr));
        qv::DrawContext::setCurrent(context_);
        pool_ = std::make_unique<qv::LayerPool>(nullptr);
        pool_->attachContext(context_);
        qv::LayerPool::setCurrent(pool_.get());
        return {};
    }

    void close() {
        if (context_) {
            qv::getRenderGlobals().releaseAll();
            pool_->releaseAll();
            qv::LayerPool::setCurrent(nullptr);
            context_->releaseAllTextures();
            qv::DrawContext::setCurrent(nullptr);
            context_->destroy();
            qv::getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
            context_ = nullptr;
        }
        pool_.reset();
        // The renderer's EGL display lives on the UI connection.
        renderer_.reset();
        if (ui_) XSync(ui_, False);
        ui_ = nullptr;
    }

    // Four coloured quarters and a white bar across the top: any flip or
    // channel swap shows.
    void paint(qv::BackendViewport& viewport, NativeWindow window) {
        viewport.nativeHandle = window;
        viewport.width = viewport.framebufferWidth = kW;
        viewport.height = viewport.framebufferHeight = kH;
        viewport.clearColor = 0xFF000000;
        viewport.layer = pool_->allocate(0);
        paintPicture(pool_->slot(viewport.layer));
    }
    qv::DrawList& list(const qv::BackendViewport& viewport) { return pool_->slot(viewport.layer); }
    void paintPicture(qv::DrawList& list) {
        list.clear();
        list.fillRect(0, 0, 32, 24, 0xFF0000FFu);   // red
        list.fillRect(32, 0, 32, 24, 0xFF00FF00u);  // green
        list.fillRect(0, 24, 32, 24, 0xFFFF0000u);  // blue
        list.fillRect(32, 24, 32, 24, 0xFF40C0E0u); // a mixed colour
        list.fillRect(4, 2, 56, 4, 0xFFFFFFFFu);
    }

    // Draws and presents the viewport, then compares the window's pixels
    // with the renderer's capture; answers the failures (empty when equal).
    std::string presentAndCompare(qv::RendererViewportI& surfaces, qv::BackendViewport& viewport) {
        NativeWindow w = viewport.nativeHandle;
        surfaces.drawViewport(&viewport, w);
        surfaces.presentViewport(&viewport, w, false);
        renderer_->functions().Finish();
        XSync(ui_, False);
        qv::ImageBuffer image;
        if (!renderer_->captureViewport(&viewport, image)) return "no capture";
        if (image.width() != kW || image.height() != kH) return "capture of the wrong size";
        const auto* captured = static_cast<const uint8_t*>(image.pixels());
        XImage* shot = XGetImage(ui_, Window(w), 0, 0, kW, kH, AllPlanes, ZPixmap);
        if (!shot) return "no screenshot";
        std::string failures;
        int mismatches = 0;
        auto channel = [&](unsigned long p, unsigned long mask) {
            return int((p & mask) >> __builtin_ctzl(mask));
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                unsigned long p = XGetPixel(shot, x, y);
                int r = channel(p, shot->red_mask), g = channel(p, shot->green_mask),
                    b = channel(p, shot->blue_mask);
                const uint8_t* c = captured + (size_t(y) * kW + x) * 4;
                if ((r != c[0] || g != c[1] || b != c[2]) && mismatches++ < 3)
                    failures += "pixel " + std::to_string(x) + "," + std::to_string(y) + ": window " +
                                std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
                                ", capture " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                                std::to_string(c[2]) + "; ";
            }
        // The frame is what was drawn, not just the same in both.
        struct Probe {
            int x, y;
            unsigned long rgb;
        } probes[] = {{10, 12, 0xFF0000},
                      {50, 12, 0x00FF00},
                      {10, 40, 0x0000FF},
                      {50, 40, 0xE0C040},
                      {20, 3, 0xFFFFFF}};
        for (const Probe& pr : probes) {
            unsigned long p = XGetPixel(shot, pr.x, pr.y);
            unsigned long rgb = (channel(p, shot->red_mask) << 16) | (channel(p, shot->green_mask) << 8) |
                                channel(p, shot->blue_mask);
            if (rgb != pr.rgb)
                failures += "probe " + std::to_string(pr.x) + "," + std::to_string(pr.y) + " wrong; ";
        }
        XDestroyImage(shot);
        if (mismatches) failures += std::to_string(mismatches) + " pixels differ";
        return failures;
    }

    Display* ui() const { return ui_; }
    qv::RendererGL& renderer() { return *renderer_; }

private:
    Display* ui_ = nullptr;
    std::unique_ptr<qv::RendererGL> renderer_;
    qv::DrawContext* context_ = nullptr;
    std::unique_ptr<qv::LayerPool> pool_;
};

// Cold, and with the present warmed first as the device's thread does
// ahead of any window: the warm-up leaves the context current without a
// surface, and the first present after it shows the same frame.
TEST_F(X11LayerTest, PresentedFrameMatchesTheRenderersCapture) {
    for (bool warmed : {false, true}) {
        SCOPED_TRACE(warmed ? "present warmed first" : "cold");
        GLScene scene;
        std::string why = scene.open(layer_.displayName());
        if (!why.empty()) {
            if (runningInCI()) FAIL() << why << ", and CI must run this test";
            GTEST_SKIP() << why << " (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
        }
        if (warmed) {
            scene.renderer().warmPresent();
            EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
            EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), EGL_NO_SURFACE);
            EXPECT_EQ(eglGetCurrentSurface(EGL_READ), EGL_NO_SURFACE);
            EXPECT_EQ(scene.renderer().functions().GetError(), GLenum(GL_NO_ERROR));
        }
        NativeWindow w = openWindow(0, kW, kH);
        qv::BackendViewport viewport;
        scene.paint(viewport, w);
        X11SurfaceViewports surfaces(layer_, scene.renderer(), scene.ui());
        surfaces.attachViewport(&viewport);
        ASSERT_NE(viewport.rendererRecord, nullptr);
        ASSERT_NE(static_cast<qv::gl::ViewportRecord*>(viewport.rendererRecord)->surface, nullptr)
            << "no window surface for the X window";
        EXPECT_TRUE(layer_.surfaceHeld(w));
        EXPECT_EQ(scene.presentAndCompare(surfaces, viewport), "");
        // The surface goes first, then the token, then the window may go.
        surfaces.detachViewport(&viewport);
        EXPECT_FALSE(layer_.surfaceHeld(w));
        layer_.destroyWindow(w);
        scene.renderer().endFrame();
    }
}

// Frames after the first present only what changed (the back buffer is
// preserved or its age known, else whole): the window still shows each
// frame as the renderer's capture has it.
TEST_F(X11LayerTest, DamagedPresentsShowEachWholeFrame) {
    GLScene scene;
    std::string why = scene.open(layer_.displayName());
    if (!why.empty()) {
        if (runningInCI()) FAIL() << why << ", and CI must run this test";
        GTEST_SKIP() << why << " (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
    }
    NativeWindow w = openWindow(0, kW, kH);
    qv::BackendViewport viewport;
    scene.paint(viewport, w);
    X11SurfaceViewports surfaces(layer_, scene.renderer(), scene.ui());
    surfaces.attachViewport(&viewport);
    ASSERT_NE(viewport.rendererRecord, nullptr);
    EXPECT_EQ(scene.presentAndCompare(surfaces, viewport), "");
    scene.renderer().endFrame();
    // A small square away from the probes, then moved, then gone.
    qv::DrawList& list = scene.list(viewport);
    const float places[] = {36, 40};
    for (float x : places) {
        SCOPED_TRACE(x);
        scene.paintPicture(list);
        list.fillRect(x, 28, 8, 8, 0xFFFFFFFFu);
        EXPECT_EQ(scene.presentAndCompare(surfaces, viewport), "");
        scene.renderer().endFrame();
        int64_t area = 0;
        for (const qv::DamageRect& r : *qv::RendererGL::lastDamage(&viewport)) area += r.area();
        EXPECT_GT(area, 0);
        EXPECT_LT(area, int64_t(kW) * kH) << "the frame was drawn whole";
    }
    scene.paintPicture(list);
    EXPECT_EQ(scene.presentAndCompare(surfaces, viewport), "");
    scene.renderer().endFrame();
    // After an expose the whole frame is shown again, changed or not.
    viewport.windowLostPixels = 1;
    EXPECT_EQ(scene.presentAndCompare(surfaces, viewport), "");
    EXPECT_EQ(viewport.windowLostPixels, 0);
    scene.renderer().endFrame();
    surfaces.detachViewport(&viewport);
    layer_.destroyWindow(w);
}

// Another client (a host) destroys the window while the surface is being
// made: started from inside the renderer's attach, its destroy may take
// effect only after the surface exists.
class AttachSpy : public qv::RendererViewportI {
public:
    AttachSpy(qv::RendererViewportI& inner, Display* ui, Display* host)
        : inner_(inner), ui_(ui), host_(host) {}
    void attachViewport(qv::BackendViewport* v) override {
        const Window w = Window(v->nativeHandle);
        destroyer_ = std::thread([this, w] {
            XDestroyWindow(host_, w);
            XSync(host_, False);
            destroyed_ = true;
        });
        // Ample time for the destroy to go through were nothing holding it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XWindowAttributes a;
        destroyedBeforeSurface = destroyed_.load();
        aliveAtSurface = XGetWindowAttributes(ui_, w, &a) != 0;
        inner_.attachViewport(v);
    }
    void detachViewport(qv::BackendViewport* v) override { inner_.detachViewport(v); }
    void drawViewport(qv::BackendViewport* v, uint64_t h) override { inner_.drawViewport(v, h); }
    void presentViewport(qv::BackendViewport* v, uint64_t h, bool s) override {
        inner_.presentViewport(v, h, s);
    }
    void join() {
        if (destroyer_.joinable()) destroyer_.join();
    }
    bool destroyedBeforeSurface = true, aliveAtSurface = false;

private:
    qv::RendererViewportI& inner_;
    Display* ui_;
    Display* host_;
    std::thread destroyer_;
    std::atomic<bool> destroyed_{false};
};

TEST_F(X11LayerTest, AWindowDestroyedByAnotherClientWaitsForItsSurface) {
    GLScene scene;
    std::string why = scene.open(layer_.displayName());
    if (!why.empty()) {
        if (runningInCI()) FAIL() << why << ", and CI must run this test";
        GTEST_SKIP() << why;
    }
    Display* host = XOpenDisplay(layer_.displayName().c_str());
    ASSERT_NE(host, nullptr);
    NativeWindow w = openWindow(0, kW, kH);
    qv::BackendViewport viewport;
    scene.paint(viewport, w);
    AttachSpy spy(scene.renderer(), scene.ui(), host);
    X11SurfaceViewports surfaces(layer_, spy, scene.ui());
    surfaces.attachViewport(&viewport);
    spy.join();
    EXPECT_FALSE(spy.destroyedBeforeSurface) << "the window went between the check and the surface";
    EXPECT_TRUE(spy.aliveAtSurface);
    ASSERT_NE(viewport.rendererRecord, nullptr);
    EXPECT_NE(static_cast<qv::gl::ViewportRecord*>(viewport.rendererRecord)->surface, nullptr);
    // The window is gone now; the surface goes without a fault, then the
    // layer's own destroy meets a window already destroyed (not fatal).
    XWindowAttributes a;
    EXPECT_EQ(XGetWindowAttributes(scene.ui(), Window(w), &a), 0);
    surfaces.detachViewport(&viewport);
    EXPECT_FALSE(layer_.surfaceHeld(w));
    layer_.destroyWindow(w);
    scene.renderer().endFrame();
    XCloseDisplay(host);
}

TEST_F(X11LayerTest, AWindowAlreadyDestroyedByAnotherClientGetsNoSurface) {
    GLScene scene;
    std::string why = scene.open(layer_.displayName());
    if (!why.empty()) {
        if (runningInCI()) FAIL() << why << ", and CI must run this test";
        GTEST_SKIP() << why;
    }
    NativeWindow w = openWindow(0, kW, kH);
    qv::BackendViewport viewport;
    scene.paint(viewport, w);
    XDestroyWindow(scene.ui(), Window(w));
    XSync(scene.ui(), False);
    X11SurfaceViewports surfaces(layer_, scene.renderer(), scene.ui());
    surfaces.attachViewport(&viewport);
    EXPECT_EQ(viewport.rendererRecord, nullptr);
    EXPECT_FALSE(layer_.surfaceHeld(w)) << "a token without a surface holds the window back";
    layer_.destroyWindow(w);
}

// A whole run: the UI thread draws the main window, then destroys it; the
// window thread waits for the surface before it destroys the X window.
struct SurfaceProbe {
    X11WindowLayer* layer = nullptr;
    std::string skip, comparison = "not run";
    bool windowAliveAtSurfaceDestroy = false, tokenHeldAtDestroyEvent = false;
};

// Looks at the X window just before the renderer destroys its surface.
class DetachSpy : public qv::RendererViewportI {
public:
    DetachSpy(qv::RendererViewportI& inner, Display* ui, SurfaceProbe& probe)
        : inner_(inner), ui_(ui), probe_(probe) {}
    void attachViewport(qv::BackendViewport* v) override { inner_.attachViewport(v); }
    void detachViewport(qv::BackendViewport* v) override {
        XWindowAttributes a;
        probe_.windowAliveAtSurfaceDestroy = XGetWindowAttributes(ui_, Window(v->nativeHandle), &a) != 0;
        inner_.detachViewport(v);
    }
    void drawViewport(qv::BackendViewport* v, uint64_t h) override { inner_.drawViewport(v, h); }
    void presentViewport(qv::BackendViewport* v, uint64_t h, bool s) override {
        inner_.presentViewport(v, h, s);
    }

private:
    qv::RendererViewportI& inner_;
    Display* ui_;
    SurfaceProbe& probe_;
};

int32_t surfaceEntry(DetachedPlatform* p, int, char**, const detached::StartOptions& o, void* user) {
    auto* probe = static_cast<SurfaceProbe*>(user);
    GLScene scene;
    probe->skip = scene.open(probe->layer->displayName());
    qv::BackendViewport viewport;
    std::unique_ptr<DetachSpy> spy;
    std::unique_ptr<X11SurfaceViewports> surfaces;
    if (probe->skip.empty()) {
        scene.paint(viewport, o.nativeHandle);
        spy = std::make_unique<DetachSpy>(scene.renderer(), scene.ui(), *probe);
        surfaces = std::make_unique<X11SurfaceViewports>(*probe->layer, *spy, scene.ui());
        surfaces->attachViewport(&viewport);
        // Presenting waits for the window to be on the screen at the
        // picture's size.
        p->requestSetSize(0, kW, kH);
        for (int i = 0; i < 200; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(scene.ui(), Window(o.nativeHandle), &a) && a.map_state == IsViewable &&
                a.width == kW && a.height == kH)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        probe->comparison = scene.presentAndCompare(*surfaces, viewport);
    }
    p->requestDestroyWindow(0);
    for (;;) {
        detached::Event* e = p->takeEvent(kNoWindow, 5000);
        if (!e) return -1;
        uint32_t kind = e->kind;
        if (kind == detached::kWindowDestroyEvent) {
            // The window thread is waiting now: the surface goes first.
            probe->tokenHeldAtDestroyEvent = probe->layer->surfaceHeld(o.nativeHandle);
            if (surfaces) surfaces->detachViewport(&viewport);
            p->postReleaseNotice(e->window, nullptr);
        }
        delete e;
        if (kind == detached::kQuitEvent) return 5;
    }
}

TEST(X11SurfaceRun, MainWindowPresentsAndLosesItsSurfaceBeforeTheWindow) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    X11WindowLayer layer;
    std::string error;
    ASSERT_TRUE(layer.open(server.display().c_str(), error)) << error;
    SurfaceProbe probe;
    probe.layer = &layer;
    EXPECT_EQ(runPlatformProgram(&layer, 0, nullptr, nullptr, surfaceEntry, &probe), 5);
    if (!probe.skip.empty()) {
        if (runningInCI()) FAIL() << probe.skip << ", and CI must run this test";
        GTEST_SKIP() << probe.skip;
    }
    EXPECT_EQ(probe.comparison, "");
    EXPECT_TRUE(probe.tokenHeldAtDestroyEvent);
    EXPECT_TRUE(probe.windowAliveAtSurfaceDestroy);
}

} // namespace

namespace {

// The driver keeps one EGL display per X connection address: the last
// device on a connection terminates it, so a later connection at the same
// address never meets the closed one's state; a device still open keeps it.
TEST(EglDisplays, TheLastDeviceOnAConnectionTerminatesItsDisplay) {
    XvfbServer& server = XvfbServer::instance();
    if (!server.running()) GTEST_SKIP() << server.reason();
    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    qv::gl::EglDevice first, second;
    if (!first.open(x, false)) {
        XCloseDisplay(x);
        if (runningInCI()) FAIL() << "no EGL OpenGL context on Xvfb, and CI must run this test";
        GTEST_SKIP() << "no EGL OpenGL context on Xvfb";
    }
    ASSERT_TRUE(second.open(x, false));
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x, nullptr);
    first.close();
    EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr) << "the second device still uses it";
    second.close();
    EXPECT_EQ(eglQueryString(display, EGL_VENDOR), nullptr);
    EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
    // A device opened again initialises it again.
    ASSERT_TRUE(first.open(x, false));
    EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr);
    first.close();
    XCloseDisplay(x);
}

} // namespace
