#pragma once
// The main window of the standalone program: its state file "window.qva"
// (12 bytes: "WAVQ", version 1, the maximised byte, three zero bytes), its
// fit to the monitor, and its sizing hook.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window_layer.h"

namespace qva {
class PluginRuntime;
}

namespace ostrel {

// The folder the last file dialog chose in, kept in "dialog-folder.txt"
// across runs: one absolute path and a newline. Decoding gives "" for
// anything else (a relative path, a NUL, a second line, over 4 KiB).
constexpr size_t kDialogFolderMostBytes = 4096;
std::string decodeDialogFolder(const uint8_t* bytes, size_t size);
std::string encodeDialogFolder(const std::string& folder);

using WindowStateBytes = std::array<uint8_t, 12>;
WindowStateBytes encodeWindowState(bool maximised);
// False for any other size, magic or version.
bool decodeWindowState(const uint8_t* bytes, size_t size, bool& maximised);

struct WindowFit {
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    bool hasPosition = false;
};
// The editor size (its pixels at scale 1) at the window's scale, shrunk to
// 90% of the monitor's work area (its whole rectangle when the work area is
// empty), constrained by the runtime's size rules at that scale, and
// centred in it at least 32 pixels from its top; without a monitor only
// the size. The window's pixels are the monitor's.
WindowFit fitMainWindow(int32_t width, int32_t height, const qv::platform::MonitorRecord* monitor,
                        const qva::PluginRuntime& runtime, float scale = 1.0f);

// A length in the editor's pixels at scale 1 in the window's pixels at
// scale (rounded as the runtime's size rules are); 0 stays 0.
int32_t scaledLength(int32_t length, float scale);

// What the sizing hook reads on the window thread: the runtime and the
// window's scale (DPI / 96), which the UI thread updates.
struct WindowSizing {
    const qva::PluginRuntime* runtime = nullptr;
    std::atomic<float> scale{1.0f};
};

// Following the editor's size rules: true (with the size to ask for in
// requested) when the client size breaks them (allowed is the client size
// constrained) and that size was not asked for already, or the rules
// changed; a window that keeps the rules forgets the last request.
bool followWindowRequest(int32_t clientWidth, int32_t clientHeight, int32_t allowedWidth,
                         int32_t allowedHeight, bool rulesChanged, int32_t& requestedWidth,
                         int32_t& requestedHeight);

// The platform's sizing hook over a WindowSizing (data): a resizable
// editor's size rules at the window's scale clamp the proposed client size.
void constrainWindowSize(void* sizing, qv::platform::NativeWindow window, int32_t* width, int32_t* height);

} // namespace ostrel
