/*
 * Turns the window's saved state and the dialog folder into bytes and back, and works out which
 * size and place the main window may have. The decoders check everything before they give a
 * result, so a damaged file reads as absent. The first fit and the later sizing hook both go
 * through the runtime's size rules at the window's scale, so they agree on the limits. The
 * functions keep no state of their own; what must last between calls belongs to the caller.
 */
#include "standalone/window_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/plugin_runtime.h"

namespace ostrel {

std::string decodeDialogFolder(const uint8_t* bytes, size_t size) {
    // The size is tested before the first and last bytes are read; two bytes, "/" and the newline,
    // are the shortest valid file.
    if (!bytes || size < 2 || size > kDialogFolderMostBytes || bytes[0] != '/' || bytes[size - 1] != '\n')
        return {};
    // Leaves out the final newline, so a newline found below is one inside the path.
    const std::string path(reinterpret_cast<const char*>(bytes), size - 1);
    // The length 3 keeps the NUL in the set of characters searched for.
    if (path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) return {};
    return path;
}

std::string encodeDialogFolder(const std::string& folder) {
    const std::string line = folder + "\n";
    const auto* b = reinterpret_cast<const uint8_t*>(line.data());
    // The decoder serves as the rule for writing too: "relative" decodes to "", which differs from
    // the folder, so nothing is written for it.
    return decodeDialogFolder(b, line.size()) == folder ? line : std::string();
}

WindowStateBytes encodeWindowState(bool maximised) {
    // Zeroed first, which supplies the version's upper bytes and the padding.
    WindowStateBytes b{};
    std::memcpy(b.data(), "WAVQ", 4);
    b[4] = 1;
    b[8] = maximised ? 1 : 0;
    return b;
}

bool decodeWindowState(const uint8_t* b, size_t size, bool& maximised) {
    if (!b || size != 12 || std::memcmp(b, "WAVQ", 4) != 0) return false;
    // Put together byte by byte, so the result does not depend on the machine's byte order.
    const uint32_t version =
        uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    if (version != 1) return false;
    maximised = b[8] != 0;
    return true;
}

int32_t scaledLength(int32_t length, float scale) {
    // A zero, negative or NaN scale counts as 1.
    const float s = scale > 0.0f ? scale : 1.0f;
    return length == 0 ? 0 : static_cast<int32_t>(std::trunc(s * static_cast<float>(length) + 0.5f));
}

WindowFit fitMainWindow(int32_t w, int32_t h, const qv::platform::MonitorRecord* monitor,
                        const qva::PluginRuntime& runtime, float scale) {
    WindowFit fit;
    w = scaledLength(w, scale);
    h = scaledLength(h, scale);
    int32_t rx = 0, ry = 0, rw = 0, rh = 0;
    if (monitor) {
        // The position and size come from the same rectangle, never a mix of the two.
        const bool work = monitor->workWidth > 0 && monitor->workHeight > 0;
        rx = work ? monitor->workX : monitor->x;
        ry = work ? monitor->workY : monitor->y;
        rw = work ? monitor->workWidth : monitor->width;
        rh = work ? monitor->workHeight : monitor->height;
    }
    if (rw > 0 && rh > 0 && w > 0 && h > 0) {
        // Never above 1, so the editor is only shrunk. The 32 pixels match the least distance from
        // the top used below. A height under 36 makes the last term negative, and the lower bound
        // of 1 then keeps the sides positive.
        const float s = std::min({1.0f, 0.9f * float(rw) / float(w), (0.9f * float(rh) - 32.0f) / float(h)});
        if (s < 1.0f) {
            w = std::max(1, int32_t(float(w) * s));
            h = std::max(1, int32_t(float(h) * s));
        }
    }
    if (w <= 0 || h <= 0) return fit;
    const qva::PluginDescriptor* d = runtime.descriptor();
    // Runs after the shrinking, so the editor's minimum can win over the monitor; the position is
    // therefore computed from the final size and its offsets are kept from going negative.
    if (d && d->editorResizable) runtime.constrainEditorSize(w, h, scale);
    fit.width = w;
    fit.height = h;
    if (rw > 0 && rh > 0) {
        fit.x = rx + std::max(0, (rw - w) / 2);
        fit.y = ry + std::max(32, (rh - h) / 2);
        fit.hasPosition = true;
    }
    return fit;
}

void constrainWindowSize(void* sizing, qv::platform::NativeWindow, int32_t* width, int32_t* height) {
    const auto* z = static_cast<const WindowSizing*>(sizing);
    const qva::PluginRuntime* r = z ? z->runtime : nullptr;
    // Without usable data or a resizable editor the proposed size passes unchanged.
    if (!r || !width || !height || !r->descriptor() || !r->descriptor()->editorResizable) return;
    // Relaxed order is enough, as no other data is published through the scale.
    r->constrainEditorSize(*width, *height, z->scale.load(std::memory_order_relaxed));
}

bool followWindowRequest(int32_t clientWidth, int32_t clientHeight, int32_t allowedWidth,
                         int32_t allowedHeight, bool rulesChanged, int32_t& requestedWidth,
                         int32_t& requestedHeight) {
    if (allowedWidth == clientWidth && allowedHeight == clientHeight) {
        // 0 x 0 stands for no request, so breaking the rules again later asks again.
        requestedWidth = requestedHeight = 0;
        return false;
    }
    // Keeps a window that did not take the size from being asked for it on each call.
    if (!rulesChanged && allowedWidth == requestedWidth && allowedHeight == requestedHeight) return false;
    requestedWidth = allowedWidth;
    requestedHeight = allowedHeight;
    return true;
}

} // namespace ostrel
