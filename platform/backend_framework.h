#pragma once
// What the detached back end needs of the framework above it: UI contexts
// with their viewports, the input core's queue and frame state, and the
// renderer that presents the viewports. The widget core implements
// BackendFrameworkI; every operation defaults to doing nothing (or to the
// empty answer), so a framework implements what it offers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/immutable_string.h"
#include "platform/window_layer.h"

namespace qv {

class UIContext;

// Viewport flags.
enum ViewportFlags : uint32_t {
    kViewportNoDecoration = 0x1,
    kViewportNoActivate = 0x2,
    kViewportNoInputs = 0x4,
    kViewportNoTaskBarIcon = 0x8,
    kViewportTopMost = 0x10,
    kViewportPopupWindow = 0x20,
    kViewportTransparency = 0x40,
    kViewportModal = 0x80,
    kViewportChildWindow = 0x100,
};

// The fields of a framework viewport that the back end reads and writes.
struct BackendViewport {
    UIContext* context = nullptr;
    uint16_t id = 0;
    uint32_t flags = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t framebufferWidth = 0, framebufferHeight = 0;
    float scale = 1.0f;
    uint16_t backendSlot = 0; // 1..32, 0: no window
    uint64_t nativeHandle = 0;
    uint8_t platformWindow = 0;
    uint64_t frameWord = 0;
    int32_t frameKind = 0;
    uint8_t ownsWindow = 0;
    uint8_t active = 0;
    uint8_t needsPresentation = 0;
    // Set by the back end when the window's pixels were lost (an expose);
    // the renderer presents the whole frame and clears it.
    uint8_t windowLostPixels = 0;
    uint8_t beingMoved = 0, beingResized = 0;
    uint8_t wantsVisibilityTracking = 0;
    bool hasRoot = false;
    // What the renderer reads and keeps: the clear colour (red in the low
    // byte, alpha in the high byte), the viewport's layer in its context's
    // layer pool (0xFFFF: none), and the renderer's own per-window record.
    uint32_t clearColor = 0xFF000000;
    uint16_t layer = 0xFFFF;
    void* rendererRecord = nullptr;
};

struct ViewportOptions {
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    uint8_t acceptsActivation = 1;
    uint8_t clickThrough = 0;
    BackendViewport* owner = nullptr;
    const char* title = nullptr;
    float opacity = -1.0f;
};

class RendererViewportI {
public:
    virtual ~RendererViewportI() = default;
    virtual void attachViewport(BackendViewport*) {}
    virtual void detachViewport(BackendViewport*) {}
    // The swap chain of the viewport's window takes the packed size
    // (width low, height high 32 bits).
    virtual void platformSetWindowSize(BackendViewport*, uint64_t /*packedSize*/) {}
    virtual void drawViewport(BackendViewport*, uint64_t /*nativeHandle*/) {}
    virtual void presentViewport(BackendViewport*, uint64_t /*nativeHandle*/, bool /*sync*/) {}
    virtual void endFrame() {}
};

// What the core may ask of the platform directly: the keyboard layout and
// the clipboard.
struct PlatformCallbacks {
    std::function<uint32_t(int32_t frameworkKey)> keyToCharacter;
    std::function<jx::ImmutableString()> readClipboardText;
    std::function<bool(const char* text)> writeClipboardText;
    std::function<bool()> clipboardHasImage;
    std::function<bool(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)> readClipboardImage;
};

// The input core's answers after its frame.
struct CoreFrameState {
    int32_t cursorKind = 0;
    uint64_t customCursor = 0;
    BackendViewport* cursorViewport = nullptr;
    BackendViewport* pointerLockViewport = nullptr;
    bool restorePending = false;
    int32_t restoreX = 0, restoreY = 0;
    int32_t requestedWait = 0x7FFFFFFF;
    uint8_t presentSync = 1;
    bool imeEnabled = false;
    int32_t imeX = 0, imeY = 0, imeWidth = 0, imeHeight = 0;
};

// A context's key-state table as bytes: entry i starts at i * entrySize.
// The back end writes the first two bytes of entry kCapsLockKeyState: the
// Caps Lock toggle (1 on, 0 off) and 0.
struct KeyStateBytes {
    uint8_t* table = nullptr;
    size_t entrySize = 0;
};
constexpr int32_t kCapsLockKeyState = 110;

class BackendFrameworkI {
public:
    virtual ~BackendFrameworkI() = default;

    // Process environment.
    virtual void setCommandLine(int /*argc*/, char** /*argv*/) {}
    virtual void setBackendInfo(const char* /*name*/, uint16_t /*word*/, uint32_t /*featureFlags*/) {}
    virtual void setRendererName(const char* /*name*/) {}
    virtual void setPlatformCallbacks(const PlatformCallbacks&) {}
    virtual void initialize(void* /*backend*/, RendererViewportI* /*renderer*/) {}
    virtual void shutdown() {}
    // The renderer the back end owns from start to stop; null: none.
    virtual RendererViewportI* createRenderer() { return nullptr; }
    virtual void destroyRenderer(RendererViewportI*) {}

    // UI contexts.
    virtual UIContext* allocateUIContext(void* /*userData*/) { return nullptr; }
    virtual void releaseUIContext(UIContext*) {}
    virtual void setCurrentUIContext(UIContext*) {}
    virtual UIContext* currentUIContext() { return nullptr; }
    virtual std::vector<UIContext*> uiContexts() { return {}; }
    virtual void attachUIContext(UIContext*) {}
    virtual void detachUIContext(UIContext*) {}
    virtual void* backendUserData(UIContext*) { return nullptr; }
    // The context's key-state table; null table: the context keeps none.
    virtual KeyStateBytes keyStates(UIContext*) { return {}; }

    // Viewports of a context.
    virtual BackendViewport* activeViewport(UIContext*) { return nullptr; }
    // In id order.
    virtual std::vector<BackendViewport*> viewports(UIContext*) { return {}; }
    virtual void invalidateViewport(BackendViewport*) {}
    virtual BackendViewport* focusedViewport() { return nullptr; }
    virtual bool viewportHasFocusedWidget(BackendViewport*) { return false; }
    virtual void updateRootWindowFlags(BackendViewport*) {}

    // Core frame.
    virtual void processInputQueue() {}
    // UI contexts finished since the last call (the count is cleared).
    virtual std::vector<UIContext*> takeFinishedContexts() { return {}; }
    virtual bool allContextsFinished() { return false; }
    virtual CoreFrameState& frameState() { return frameState_; }
    virtual void clearRestorePending() { frameState().restorePending = false; }
    // The platform's monitor list (the primary first), kept for monitors().
    virtual void setMonitors(const std::vector<platform::MonitorRecord>& list) { monitors_ = list; }
    virtual const std::vector<platform::MonitorRecord>& monitors() { return monitors_; }
    virtual void postEventKind27() {}

    // Input.
    virtual void postKey(BackendViewport*, int32_t /*key*/, bool /*repeat*/, int32_t /*mods*/,
                         bool /*pressed*/, int32_t /*reserved*/, int32_t /*character*/,
                         int32_t /*physical*/) {}
    virtual void postChar(BackendViewport*, uint32_t /*codePoint*/, bool /*repeat*/, int32_t /*mods*/) {}
    virtual void deliverTextInput(BackendViewport*, const jx::ImmutableString&) {}
    virtual void postWheel(BackendViewport*, uint64_t /*packedPos*/, float /*dx*/, float /*dy*/,
                           int32_t /*mods*/) {}
    virtual void postPointerMove(BackendViewport*, uint64_t /*packedPos*/, int32_t /*mods*/) {}
    virtual void postPointerButton(BackendViewport*, uint64_t /*packedPos*/, int32_t /*button*/,
                                   bool /*pressed*/, int32_t /*mods*/) {}
    virtual void postMouseLeave(BackendViewport*) {}
    virtual void postCloseRequest(BackendViewport*) {}
    virtual void postTouch(BackendViewport*, int32_t /*phase*/, uint64_t /*packedPos*/, int32_t /*id*/,
                           int32_t /*mods*/) {}
    virtual void postTouchCancel(BackendViewport*, int32_t /*id*/) {}
    virtual void postFileDialogResult(int32_t /*requestId*/, bool /*accepted*/,
                                      const std::vector<jx::ImmutableString>& /*paths*/) {}
    // The platform window of a viewport went away (the viewport may live on).
    virtual void viewportWindowGone(BackendViewport*) {}
    virtual void deliverPlatformNotice(int32_t /*result*/) {}
    // A message box's answer: to the request holding `ticket`, dropped when
    // that request is gone; ticket 0 goes as a platform notice.
    virtual void deliverMessageBoxAnswer(int32_t result, uint64_t ticket) {
        if (ticket == 0) deliverPlatformNotice(result);
    }
    virtual void finishNativeMenu(int32_t /*choice*/) {}
    virtual void postFocusChanged(BackendViewport*, bool) {}
    virtual void postEventKind22(BackendViewport*, bool /*visible*/) {}
    virtual void postEventKind21(BackendViewport*, int32_t /*mode*/) {}
    virtual void postEventKind23(BackendViewport*) {}
    // The desktop's colour scheme changed (0 none, 1 light, 2 dark).
    virtual void postColorScheme(uint8_t /*scheme*/) {}
    // The last argument: the framework's modifier bits held.
    virtual void postDragBegin(BackendViewport*, const std::vector<jx::ImmutableString>&, uint64_t, int32_t) {
    }
    virtual void postDragOver(BackendViewport*, uint64_t, int32_t) {}
    virtual void postDragLeave(BackendViewport*) {}
    virtual void postDragDrop(BackendViewport*, const std::vector<jx::ImmutableString>&, uint64_t) {}
    virtual void postPanBegin(BackendViewport*, uint64_t, int32_t) {}
    virtual void postPanUpdate(BackendViewport*, uint64_t, int32_t) {}
    virtual void postPanEnd(BackendViewport*) {}
    virtual void postPinchBegin(BackendViewport*, uint64_t) {}
    virtual void postPinchZoom(BackendViewport*, float, float, float) {}
    virtual void postPinchEnd(BackendViewport*) {}
    virtual void postGestureKind19(BackendViewport*, uint64_t) {}

private:
    CoreFrameState frameState_;
    std::vector<platform::MonitorRecord> monitors_;
};

// x in the low, y in the high 32 bits.
inline uint64_t packPoint(int32_t x, int32_t y) {
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

} // namespace qv
