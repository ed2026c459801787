#pragma once
// What the X11 end-to-end tests share: a window's pixels read back with
// XGetImage, a failed run's picture kept as a PNG under the build tree, and
// the close request a window manager sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/image/png_encode.h"

// Xlib last (after GoogleTest): its macros clash with other names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kmo_test::x11 {

// The window's pixels as RGBA rows, from the top.
struct Screenshot {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // 0xRRGGBB; 0xFFFFFFFF outside the picture.
    uint32_t rgb(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// False when the window is not viewable or cannot be read.
inline bool takeScreenshot(Display* d, Window w, Screenshot& out) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XImage* shot = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!shot) return false;
    auto channel = [](unsigned long p, unsigned long mask) {
        return uint8_t((p & mask) >> __builtin_ctzl(mask));
    };
    out.width = a.width;
    out.height = a.height;
    out.rgba.assign(size_t(a.width) * size_t(a.height) * 4, 255);
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            uint8_t* o = &out.rgba[(size_t(y) * size_t(a.width) + size_t(x)) * 4];
            o[0] = channel(p, shot->red_mask);
            o[1] = channel(p, shot->green_mask);
            o[2] = channel(p, shot->blue_mask);
        }
    XDestroyImage(shot);
    return true;
}

// Keeps the picture as <dir>/<name>.png; says where, or why not.
inline std::string keepScreenshot(const Screenshot& shot, const std::string& dir, const char* name) {
    if (shot.rgba.empty()) return "no screenshot was taken";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string path = dir + "/" + name + ".png";
    if (!qv::writePngFile(path.c_str(), shot.rgba.data(), shot.width, shot.height, qv::kPngFastMode))
        return "the screenshot could not be written to " + path;
    return "screenshot kept as " + path;
}

inline void closeLikeAWindowManager(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

} // namespace kmo_test::x11
