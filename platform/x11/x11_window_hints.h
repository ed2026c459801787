#pragma once
// What the two window classes give a new window beyond its frame: windows
// of the main class carry the program's icon (drawn by the executable at
// the icon and small-icon sizes of the screen's DPI), windows of the popup
// class a window type, which is what the desktop's compositor reads to
// give menus and tooltips their drop shadow.
#include <cstdint>
#include <vector>

namespace qv::platform::x11 {

// Draws the program's icon side x side into argb (rows top down, one
// 0xAARRGGBB word a pixel, straight alpha); false when it cannot. The
// executable installs it before its first window; a process whose
// executable is not ours (the plug-in in a host) installs none, and its
// windows then carry no icon of ours.
using ProgramIconFn = bool (*)(uint32_t side, std::vector<uint32_t>& argb);
void setProgramIcon(ProgramIconFn draw);

// The icon sizes at a screen DPI: the small icon (16 at 96 DPI) and the
// icon (32 at 96 DPI), scaled and rounded to the nearest pixel, at least 1.
uint32_t smallIconSide(int32_t screenDpi);
uint32_t iconSide(int32_t screenDpi);

// The _NET_WM_ICON items of the program's icon at a screen DPI: for the
// small icon, then the icon, its width, height and pixels. Empty without an
// installed icon or when it draws nothing. Drawn once per DPI.
std::vector<unsigned long> programIconProperty(int32_t screenDpi);

// Whether a window of these flags is of the popup class: undecorated
// without a custom frame ("NoDecoration" with "PopupWindow" or
// "Transparency"), and not a hosted child.
bool isPopupClass(uint32_t windowFlags, bool hosted);

// The _NET_WM_WINDOW_TYPE atom name of a popup-class window: a window the
// pointer passes through is a tooltip, any other popup a popup menu; null
// for a window the manager frames (no type: a normal window).
const char* popupWindowType(uint32_t windowFlags);

// Sets the class's properties on a new window: the icon (main class) or
// the window type (popup class). display is the layer's Display*.
void applyClassHints(void* display, unsigned long window, uint32_t windowFlags, bool hosted,
                     int32_t screenDpi);

} // namespace qv::platform::x11
