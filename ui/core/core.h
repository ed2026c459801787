#pragma once
// The input core: the platform input queue and dispatcher at the head of
// the process environment. The frame step of the UI contexts reads and
// writes the fields below.
//
// The wake timeout says how long the UI thread may sleep after the current
// frame. It is raised to kNoWakeTimeout before the UI contexts are updated,
// lowered by them, and read by the back end as the longest wait.
#include <cstdint>

#include "base/immutable_string.h"

namespace qv {

struct Viewport;

// What the back end shows as the pointer's cursor (as QVWidget::resolveCursor answers it).
struct CursorRecord {
    int32_t shape = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    friend bool operator==(const CursorRecord&, const CursorRecord&) = default;
};

// Filled in by the back end at start.
struct PlatformDescription {
    enum : uint32_t {
        kKeepNativeData = 1u << 0,
        kFileDrops = 0x40u,
        kPlatformViewports = 0x800u,
        kFileDialogs = 1u << 31,
    };
    const char* backendName = "";
    const char* backendShortName = "";
    const char* rendererName = "";
    uint32_t features = 0;
    // Host clipboard hooks; both null unless a host application installs them.
    void (*getClipboardText)(jx::ImmutableString& out) = nullptr;
    void (*setClipboardText)(jx::StringView text) = nullptr;
};

struct Core {
    static constexpr int32_t kNoWakeTimeout = 2147483647;

    PlatformDescription platform;
    // How many consecutive frames a changed viewport is still painted.
    uint16_t repaintFrames = 1;
    // Milliseconds.
    int32_t wakeTimeout = kNoWakeTimeout;
    bool continuousRepaint = false;
    // The viewport whose pointer is locked for a relative drag, or null.
    Viewport* pointerLockViewport = nullptr;
    CursorRecord cursor;
    Viewport* cursorViewport = nullptr;
    // Features the renderer was asked for and supports.
    uint32_t rendererFeatures = 0;

    // Keeps the requested features that the renderer supports.
    void queryRendererFeatures(uint32_t requested, uint32_t supported) {
        rendererFeatures = requested & supported;
    }
    // Resets the record to its defaults (shutdown).
    void reset() { *this = Core(); }
};

} // namespace qv
