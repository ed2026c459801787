#pragma once
// The plug-in's window side: the editors' child windows inside the host's
// X windows. The first editor of the process makes the platform over an X
// window layer of its own connection and starts the framework UI thread;
// the platform's window side then runs on the host's UI thread, pumped by
// the first editor's run loop (the X connection's descriptor, the layer's
// wake-up descriptor and the layer's timers), or, when that editor has no
// run loop, on a window thread of the plug-in's own to which the host-thread
// operations post their work and wait. Everything here runs on the host's
// UI thread, which also alone changes the count of initialised objects.
#include <cstdint>
#include <memory>

#include "platform/window_layer.h"

namespace vst3::Linux {
class IRunLoop;
}

namespace qv::platform {
class DetachedPlatform;
namespace x11 {
class X11WindowLayer;
}
} // namespace qv::platform

namespace qva {

using qv::platform::NativeWindow;

// Opens a child window of parent with hostData as its window's host data;
// width and height in: the wanted size, out: the child's client size (the
// parent's client area when that is not empty). runLoop: the editor's
// frame's run loop (null: none). Null when no window could be made.
NativeWindow openHostChildWindow(NativeWindow parent, int32_t& width, int32_t& height, void* hostData,
                                 vst3::Linux::IRunLoop* runLoop);
// Closes the window (waiting until its UI context stopped); stops the
// platform when it was the last window and no object is initialised.
int32_t closeHostChildWindow(NativeWindow window);
// An empty size gives the X window 1 x 1.
void resizeHostChildWindow(NativeWindow window, int32_t width, int32_t height);
// Stops the framework UI thread and destroys the platform (no-op without).
void stopPlatformThread();
// Closes every window and stops the platform (the library is unloaded).
void shutdownHostWindows();
// Handles what the window side has pending (X events, posted messages)
// when it runs on the host's thread; the view's tick calls it too.
void pumpHostWindows();

// The scale of the primary screen: Xft.dpi / 96 (1.0 when no display).
float primaryMonitorScale();
// The work area of the primary monitor (the desktop's panels left out);
// false when there is no display or it lists no monitor.
bool primaryWorkArea(int32_t& width, int32_t& height);

// State, for the views and tests.
qv::platform::DetachedPlatform* hostPlatform();
int32_t openHostWindowCount();
bool hostWindowsOnOwnThread();
qv::platform::x11::X11WindowLayer* hostWindowLayer();

// Tests: the layer the next platform is made over (null: the X layer).
using HostLayerMaker = std::unique_ptr<qv::platform::x11::X11WindowLayer> (*)();
void setHostLayerMaker(HostLayerMaker maker);

} // namespace qva
