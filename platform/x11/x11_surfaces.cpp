#include "platform/x11/x11_surfaces.h"

namespace qv::platform::x11 {

X11SurfaceViewports::~X11SurfaceViewports() {
    // Tokens of viewports never detached would hold their windows back.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [viewport, window] : held_) layer_.releaseSurface(window);
    held_.clear();
}

void X11SurfaceViewports::attachViewport(BackendViewport* viewport) {
    if (!viewport) return;
    // A hosted child goes with its host's window, whenever the host likes:
    // no surface is made for a window that is gone (the driver would
    // fault on it); the viewport then stays without one.
    if (viewport->nativeHandle && !viewport->rendererRecord && !layer_.windowOnServer(viewport->nativeHandle))
        return;
    if (viewport->nativeHandle && !viewport->rendererRecord) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!held_.count(viewport)) {
            layer_.holdSurface(viewport->nativeHandle);
            held_[viewport] = viewport->nativeHandle;
        }
    }
    renderer_.attachViewport(viewport);
}

void X11SurfaceViewports::detachViewport(BackendViewport* viewport) {
    if (!viewport) return;
    renderer_.detachViewport(viewport);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(viewport);
    if (it == held_.end()) return;
    layer_.releaseSurface(it->second);
    held_.erase(it);
}

} // namespace qv::platform::x11
