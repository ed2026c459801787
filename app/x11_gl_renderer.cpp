#include "app/x11_gl_renderer.h"

#include "base/logger.h"
#include "base/startup_log.h"
#include "platform/x11/x11_surfaces.h"
#include "platform/x11/x11_window_layer.h"
#include "render/gl/renderer_gl.h"
#include "render/texture_cache.h"

#include <X11/Xlib.h>

namespace qv {

X11GLRendererMaker::X11GLRendererMaker() = default;

X11GLRendererMaker::~X11GLRendererMaker() {
    destroyRenderer();
    closeDisplay();
    if (ahead_.isJoinable()) ahead_.join();
    aheadRenderer_.reset();
    if (aheadDisplay_) {
        platform::x11::unregisterOwnDisplay(aheadDisplay_);
        XCloseDisplay(aheadDisplay_);
    }
}

void X11GLRendererMaker::openDeviceAhead(const std::string& displayName) {
    if (ahead_.isJoinable() || aheadRenderer_ || renderer_) return;
    aheadName_ = displayName;
    ahead_.start(&X11GLRendererMaker::openAhead, this, "GL device");
}

int32_t X11GLRendererMaker::openAhead(jx::Thread*, void* user) {
    auto* self = static_cast<X11GLRendererMaker*>(user);
    const std::string& name = self->aheadName_;
    self->aheadDisplay_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!self->aheadDisplay_) return 1;
    self->aheadWatch_.watch(self->aheadDisplay_);
    platform::x11::registerOwnDisplay(self->aheadDisplay_);
    auto renderer = std::make_unique<RendererGL>();
    renderer->setProgramCacheFolder(self->programCacheFolder_);
    if (!renderer->createDevice(self->aheadDisplay_)) return 1;
    jx::startupMark("GL device opened ahead (display, EGL, GL pipeline)");
    renderer->warmPresent();
    renderer->releaseThread();
    self->aheadRenderer_ = std::move(renderer);
    jx::startupMark("GL present warmed ahead");
    return 0;
}

bool X11GLRendererMaker::takeDeviceOpenedAhead(const std::string& displayName) {
    if (!ahead_.isJoinable()) return false;
    ahead_.join();
    std::unique_ptr<RendererGL> renderer = std::move(aheadRenderer_);
    _XDisplay* display = aheadDisplay_;
    aheadDisplay_ = nullptr;
    if (renderer && displayName == aheadName_ && !display_ && !failEGL_ && renderer->takeOverOnThisThread()) {
        display_ = display;
        watch_.watch(display_);
        displayName_ = displayName;
        renderer_ = std::move(renderer);
        return true;
    }
    // Not for this display (or not usable here): it goes, made current
    // here to release its objects, before its connection closes.
    renderer.reset();
    if (display) {
        platform::x11::unregisterOwnDisplay(display);
        XCloseDisplay(display);
    }
    return false;
}

void X11GLRendererMaker::closeDisplay() {
    if (!display_) return;
    // What the driver still sends fails, if at all, while ours.
    if (!watch_.lost()) XSync(display_, False);
    platform::x11::unregisterOwnDisplay(display_);
    XCloseDisplay(display_);
    display_ = nullptr;
}

RendererViewportI* X11GLRendererMaker::createRenderer(RendererI*& drawing, const void*& drawConfig) {
    drawing = nullptr;
    drawConfig = nullptr;
    if (surfaces_) {
        drawing = renderer_.get();
        drawConfig = &config_;
        return surfaces_.get();
    }
    platform::DetachedPlatform* p = platform::platformInstance();
    auto* layer = p ? dynamic_cast<platform::x11::X11WindowLayer*>(p->layer()) : nullptr;
    if (!layer) return nullptr;
    RendererViewportI* made = open(*layer);
    if (!made) {
        destroyRenderer();
        return nullptr;
    }
    drawing = renderer_.get();
    drawConfig = &config_;
    return made;
}

// The UI thread's own connection to the layer's display, the renderer on
// it and the surfaces against the layer's release tokens.
RendererViewportI* X11GLRendererMaker::open(platform::x11::X11WindowLayer& layer) {
    const std::string& name = layer.displayName();
    if (takeDeviceOpenedAhead(name)) return attachSurfaces(layer);
    if (display_ && name != displayName_) closeDisplay();
    if (!display_) {
        display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
        if (display_) watch_.watch(display_);
    }
    displayName_ = name;
    if (!display_) {
        jx::reportError("GL: the display \"%s\" cannot be opened for drawing; the window stays black\n",
                        name.c_str());
        return nullptr;
    }
    platform::x11::registerOwnDisplay(display_);
    renderer_ = std::make_unique<RendererGL>();
    renderer_->setProgramCacheFolder(programCacheFolder_);
    if (failEGL_ || !renderer_->createDevice(display_)) {
        jx::reportError("GL: EGL gives no OpenGL 3.3 context on \"%s\"; running without a renderer (the "
                        "window stays black)\n",
                        name.c_str());
        return nullptr;
    }
    return attachSurfaces(layer);
}

RendererViewportI* X11GLRendererMaker::attachSurfaces(platform::x11::X11WindowLayer& layer) {
    config_ = DrawContextConfig::processDefaults();
    renderer_->installLayerTargets(config_);
    surfaces_ = std::make_unique<platform::x11::X11SurfaceViewports>(layer, *renderer_, display_);
    return surfaces_.get();
}

void X11GLRendererMaker::destroyRenderer() {
    // Surfaces first (their tokens let the windows go), then the layer
    // targets the texture cache pointed at, the renderer and its display.
    const bool targetsInstalled = surfaces_ != nullptr;
    surfaces_.reset();
    if (targetsInstalled) getRenderGlobals().setTargetFunctions(nullptr, nullptr, nullptr);
    renderer_.reset();
    if (keepDisplay_ && display_) {
        if (!watch_.lost()) XSync(display_, False);
    } else
        closeDisplay();
}

} // namespace qv
