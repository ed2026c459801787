#include "platform/x11/x11_window_hints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/window_layer.h"

namespace qv::platform::x11 {

namespace {

std::atomic<ProgramIconFn> g_drawIcon{nullptr};

// The drawn icons by screen DPI; every layer of the process shares them.
std::mutex g_iconMutex;
std::map<int32_t, std::vector<unsigned long>>& iconsByDpi() {
    static std::map<int32_t, std::vector<unsigned long>> icons;
    return icons;
}

uint32_t scaledSide(uint32_t side, int32_t dpi) {
    const int64_t d = std::clamp<int64_t>(dpi, 1, 9600);
    return uint32_t(std::max<int64_t>(1, (int64_t(side) * d + 48) / 96));
}

// Appends one image (width, height, pixels) of the icon; nothing when the
// drawing fails or gives another number of pixels.
void appendImage(ProgramIconFn draw, uint32_t side, std::vector<unsigned long>& out) {
    std::vector<uint32_t> argb;
    if (!draw(side, argb) || argb.size() != size_t(side) * side) return;
    out.push_back(side);
    out.push_back(side);
    out.insert(out.end(), argb.begin(), argb.end());
}

} // namespace

void setProgramIcon(ProgramIconFn draw) {
    std::lock_guard<std::mutex> lock(g_iconMutex);
    g_drawIcon.store(draw);
    iconsByDpi().clear();
}

uint32_t smallIconSide(int32_t screenDpi) {
    return scaledSide(16, screenDpi);
}

uint32_t iconSide(int32_t screenDpi) {
    return scaledSide(32, screenDpi);
}

std::vector<unsigned long> programIconProperty(int32_t screenDpi) {
    std::lock_guard<std::mutex> lock(g_iconMutex);
    const ProgramIconFn draw = g_drawIcon.load();
    if (!draw) return {};
    auto& icons = iconsByDpi();
    auto it = icons.find(screenDpi);
    if (it != icons.end()) return it->second;
    std::vector<unsigned long> items;
    appendImage(draw, smallIconSide(screenDpi), items);
    appendImage(draw, iconSide(screenDpi), items);
    icons.emplace(screenDpi, items);
    return items;
}

bool isPopupClass(uint32_t windowFlags, bool hosted) {
    return !hosted && (windowFlags & kWindowNoDecoration) &&
           (windowFlags & (kWindowPopup | kWindowTransparency));
}

const char* popupWindowType(uint32_t windowFlags) {
    if (windowFlags & kWindowNoInputs) return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    if (windowFlags & kWindowPopup) return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    return nullptr;
}

void applyClassHints(void* display, unsigned long window, uint32_t windowFlags, bool hosted,
                     int32_t screenDpi) {
    Display* d = static_cast<Display*>(display);
    if (!d || !window) return;
    if (isPopupClass(windowFlags, hosted)) {
        if (const char* type = popupWindowType(windowFlags)) {
            const Atom atom = XInternAtom(d, type, False);
            XChangeProperty(d, window, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&atom), 1);
        }
        return;
    }
    const std::vector<unsigned long> icon = programIconProperty(screenDpi);
    if (icon.empty()) return;
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), int(icon.size()));
}

} // namespace qv::platform::x11
