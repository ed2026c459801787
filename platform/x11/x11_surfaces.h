#pragma once
// The renderer's window surfaces on the X layer: every viewport that gets a
// surface for its X window first holds the window's release token, and lets
// it go only after the surface is destroyed, so the window thread never
// destroys an X window that still has a GL surface. A surface is made for
// a window only while the drawing connection holds the server grabbed: no
// other client (a host destroying its window, the window thread destroying
// ours) can take the window away between the check that it exists and the
// driver's surface creation, which faults on a window that is gone.
#include <map>
#include <mutex>

#include "platform/backend_framework.h"
#include "platform/x11/x11_window_layer.h"

namespace qv::platform::x11 {

class X11SurfaceViewports : public RendererViewportI {
public:
    // renderer: the GL renderer's viewport side (UI thread); drawing: the
    // X connection the renderer's EGL display was opened on.
    X11SurfaceViewports(X11WindowLayer& layer, RendererViewportI& renderer, _XDisplay* drawing)
        : layer_(layer), renderer_(renderer), drawing_(drawing) {}
    ~X11SurfaceViewports() override;

    void attachViewport(BackendViewport* viewport) override;
    void detachViewport(BackendViewport* viewport) override;
    void platformSetWindowSize(BackendViewport* viewport, uint64_t packedSize) override {
        renderer_.platformSetWindowSize(viewport, packedSize);
    }
    // Nothing is drawn or shown once the server is gone: the windows went
    // with it, and the driver's requests on the dead connection only fail.
    void drawViewport(BackendViewport* viewport, uint64_t nativeHandle) override {
        if (!layer_.connectionLost()) renderer_.drawViewport(viewport, nativeHandle);
    }
    void presentViewport(BackendViewport* viewport, uint64_t nativeHandle, bool sync) override {
        if (!layer_.connectionLost()) renderer_.presentViewport(viewport, nativeHandle, sync);
    }
    void endFrame() override { renderer_.endFrame(); }

private:
    bool holdToken(BackendViewport* viewport);
    void dropToken(BackendViewport* viewport);

    X11WindowLayer& layer_;
    RendererViewportI& renderer_;
    _XDisplay* drawing_;
    std::mutex mutex_;
    std::map<BackendViewport*, NativeWindow> held_; // the window each viewport's token is for
};

} // namespace qv::platform::x11
