#pragma once
// The main window of the standalone program: its state file "window.qva"
// (12 bytes: "WAVQ", version 1, the maximised byte, three zero bytes), its
// fit to the monitor, and its sizing hook.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/window_layer.h"

namespace qva {
class PluginRuntime;
}

namespace ostrel {

using WindowStateBytes = std::array<uint8_t, 12>;
WindowStateBytes encodeWindowState(bool maximised);
// False for any other size, magic or version.
bool decodeWindowState(const uint8_t* bytes, size_t size, bool& maximised);

struct WindowFit {
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    bool hasPosition = false;
};
// The editor size shrunk to 90% of the monitor's work area (its whole
// rectangle when the work area is empty), constrained by the runtime's size
// rules, and centred in it at least 32 pixels from its top; without a
// monitor only the size.
WindowFit fitMainWindow(int32_t width, int32_t height, const qv::platform::MonitorRecord* monitor,
                        const qva::PluginRuntime& runtime);

// Following the editor's size rules: true (with the size to ask for in
// requested) when the client size breaks them (allowed is the client size
// constrained) and that size was not asked for already, or the rules
// changed; a window that keeps the rules forgets the last request.
bool followWindowRequest(int32_t clientWidth, int32_t clientHeight, int32_t allowedWidth,
                         int32_t allowedHeight, bool rulesChanged, int32_t& requestedWidth,
                         int32_t& requestedHeight);

// The platform's sizing hook over the runtime (data): a resizable editor's
// size rules clamp the proposed client size.
void constrainWindowSize(void* runtime, qv::platform::NativeWindow window, int32_t* width, int32_t* height);

} // namespace ostrel
