#include "platform/x11/x11_surfaces.h"

#include <X11/Xlib.h>

namespace qv::platform::x11 {

X11SurfaceViewports::~X11SurfaceViewports() {
    // Tokens of viewports never detached would hold their windows back.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [viewport, window] : held_) layer_.releaseSurface(window);
    held_.clear();
}

bool X11SurfaceViewports::holdToken(BackendViewport* viewport) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.count(viewport)) return false;
    layer_.holdSurface(viewport->nativeHandle);
    held_[viewport] = viewport->nativeHandle;
    return true;
}

void X11SurfaceViewports::dropToken(BackendViewport* viewport) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(viewport);
    if (it == held_.end()) return;
    layer_.releaseSurface(it->second);
    held_.erase(it);
}

void X11SurfaceViewports::attachViewport(BackendViewport* viewport) {
    // A lost server gets no more requests (the surface's would wait on it,
    // and the driver's surface on a server gone under it can crash): one
    // that hung up counts as lost before this side has read its end.
    if (!viewport || layer_.connectionLost() || layer_.serverHungUp()) return;
    if (!viewport->nativeHandle || viewport->rendererRecord) {
        renderer_.attachViewport(viewport);
        return;
    }
    // The token first: from here on the window thread waits for the
    // surface before it destroys the window.
    const bool tokenNew = holdToken(viewport);
    // The layer's own record is asked before the grab: the window thread
    // may hold the layer's lock while it waits on the server.
    const bool known = layer_.windowLive(viewport->nativeHandle);
    bool onServer = known && !drawing_ && layer_.windowOnServer(viewport->nativeHandle);
    if (known && drawing_) {
        // A hosted child goes with its host's window, whenever the host
        // likes. Under the grab the server runs no other client's request,
        // so the window checked here is still there when the driver makes
        // its surface.
        XGrabServer(drawing_);
        XWindowAttributes attrs;
        onServer = XGetWindowAttributes(drawing_, Window(viewport->nativeHandle), &attrs) != 0;
    }
    // No surface for a window that is gone: the viewport stays without one.
    if (onServer) renderer_.attachViewport(viewport);
    if (known && drawing_) {
        XUngrabServer(drawing_);
        XFlush(drawing_);
    }
    if (!onServer && tokenNew) dropToken(viewport);
}

void X11SurfaceViewports::detachViewport(BackendViewport* viewport) {
    if (!viewport) return;
    renderer_.detachViewport(viewport);
    dropToken(viewport);
}

} // namespace qv::platform::x11
