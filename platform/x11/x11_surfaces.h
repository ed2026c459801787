#pragma once
// The renderer's window surfaces on the X layer: every viewport that gets a
// surface for its X window first holds the window's release token, and lets
// it go only after the surface is destroyed, so the window thread never
// destroys an X window that still has a GL surface.
#include <map>
#include <mutex>

#include "platform/backend_framework.h"
#include "platform/x11/x11_window_layer.h"

namespace qv::platform::x11 {

class X11SurfaceViewports : public RendererViewportI {
public:
    // renderer: the GL renderer's viewport side (UI thread).
    X11SurfaceViewports(X11WindowLayer& layer, RendererViewportI& renderer)
        : layer_(layer), renderer_(renderer) {}
    ~X11SurfaceViewports() override;

    void attachViewport(BackendViewport* viewport) override;
    void detachViewport(BackendViewport* viewport) override;
    void platformSetWindowSize(BackendViewport* viewport, uint64_t packedSize) override {
        renderer_.platformSetWindowSize(viewport, packedSize);
    }
    void drawViewport(BackendViewport* viewport, uint64_t nativeHandle) override {
        renderer_.drawViewport(viewport, nativeHandle);
    }
    void presentViewport(BackendViewport* viewport, uint64_t nativeHandle, bool sync) override {
        renderer_.presentViewport(viewport, nativeHandle, sync);
    }
    void endFrame() override { renderer_.endFrame(); }

private:
    X11WindowLayer& layer_;
    RendererViewportI& renderer_;
    std::mutex mutex_;
    std::map<BackendViewport*, NativeWindow> held_; // the window each viewport's token is for
};

} // namespace qv::platform::x11
