// Program entry and the callbacks through which the window layer's drop
// target and touch-pad handler reach the event queue.
#include <cstdio>

#include "platform/backend_detached.h"
#include "platform/detached_platform.h"

namespace qv::platform {

int32_t runPlatformProgram(WindowLayerI* layer, int argc, char** argv, void* userData, UIThreadEntry entry,
                           void* entryUser) {
    auto* platform = new DetachedPlatform(layer);
    setPlatformInstance(platform);
    if (entry) platform->setUIThreadEntry(entry, entryUser);
    int32_t width = 1280, height = 720;
    getInitialWindowSize(width, height);
    int32_t result = 1;
    if (platform->start(0, argc, argv, width, height, userData))
        result = platform->runMessageLoop();
    else
        std::fputs("The main window could not be created.\n", stderr);
    setPlatformInstance(nullptr);
    delete platform;
    return result;
}

namespace {

void postDrop(DetachedPlatform* platform, NativeWindow window, int32_t phase, uint64_t point,
              std::vector<std::string> paths) {
    if (!platform) return;
    uint16_t index = platform->findWindowByHandle(window);
    if (index == kNoWindow) return;
    postDragDropEvent(platform->eventQueue(), index, phase, static_cast<int32_t>(point & 0xFFFFFFFFu),
                      static_cast<int32_t>(point >> 32), std::move(paths));
}

void postPad(DetachedPlatform* platform, uint16_t window, const detached::TouchPadEvent& data) {
    if (platform) postTouchPadEvent(platform->eventQueue(), window, data);
}

} // namespace

void onDropTargetEnter(DetachedPlatform* platform, NativeWindow window, const std::vector<std::string>& paths,
                       uint64_t point) {
    postDrop(platform, window, 0, point, paths);
}

void onDropTargetOver(DetachedPlatform* platform, NativeWindow window, uint64_t point) {
    postDrop(platform, window, 1, point, {});
}

void onDropTargetLeave(DetachedPlatform* platform, NativeWindow window) {
    postDrop(platform, window, 2, 0, {});
}

void onDropTargetDrop(DetachedPlatform* platform, NativeWindow window, const std::vector<std::string>& paths,
                      uint64_t point) {
    postDrop(platform, window, 3, point, paths);
}

void postMenuClosedEvent(DetachedPlatform& platform, int32_t choice) {
    auto* e = new detached::MenuClosedEvent(0);
    e->choice = choice;
    platform.pushLocked(e);
}

void onManipulationBegin(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y,
                         int32_t modifiers) {
    detached::TouchPadEvent e(window);
    e.subtype = 0;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    postPad(platform, window, e);
}

void onManipulationPan(DetachedPlatform* platform, uint16_t window, int32_t stepX, int32_t stepY,
                       int32_t modifiers) {
    detached::TouchPadEvent e(window);
    e.subtype = 1;
    e.stepX = stepX;
    e.stepY = stepY;
    e.modifiers = modifiers;
    postPad(platform, window, e);
}

void onManipulationPanEnd(DetachedPlatform* platform, uint16_t window) {
    detached::TouchPadEvent e(window);
    e.subtype = 2;
    postPad(platform, window, e);
}

void onManipulationZoomBegin(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y) {
    detached::TouchPadEvent e(window);
    e.subtype = 3;
    e.x = x;
    e.y = y;
    postPad(platform, window, e);
}

void onManipulationZoom(DetachedPlatform* platform, uint16_t window, float zoom, float zoom2, float zoom3) {
    detached::TouchPadEvent e(window);
    e.subtype = 4;
    e.zoom = zoom;
    e.zoom2 = zoom2;
    e.zoom3 = zoom3;
    postPad(platform, window, e);
}

void onManipulationZoomEnd(DetachedPlatform* platform, uint16_t window) {
    detached::TouchPadEvent e(window);
    e.subtype = 5;
    postPad(platform, window, e);
}

void onManipulationFinished(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y) {
    detached::TouchPadEvent e(window);
    e.subtype = 6;
    e.x = x;
    e.y = y;
    postPad(platform, window, e);
}

} // namespace qv::platform
