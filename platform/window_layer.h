#pragma once
// What the platform object needs of the windowing system, on the window
// thread: a message loop, native windows, the pointer and the desktop
// services. The X11 layer and the headless layer implement it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::platform {

using NativeWindow = uint64_t; // 0: none

// Window style bits the platform gives a native window.
enum WindowFlags : uint32_t {
    kWindowNoDecoration = 0x1,
    kWindowNoActivate = 0x2,
    kWindowNoInputs = 0x4,
    kWindowNoTaskBarIcon = 0x8,
    kWindowTopMost = 0x10,
    kWindowPopup = 0x20,
    kWindowTransparency = 0x40,
    kWindowModal = 0x80,
    kWindowChild = 0x100,
};

// The loop's timer tick: target the window, wParam the timer id.
constexpr uint32_t kTimerMessage = 0x0113;

// One message of the window loop: a request code with its two values, or a
// call (when set) that the loop runs in place of the platform's handler.
struct WindowMessage {
    NativeWindow target = 0;
    uint32_t code = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::function<void()> call;
};

struct NativeWindowParams {
    uint16_t index = 0xFFFF;
    int32_t x = 0, y = 0, width = 0, height = 0; // -5555: system default
    int32_t dpi = 96;
    uint32_t windowFlags = 0;
    NativeWindow parent = 0;
};

struct NativeWindowInfo {
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t x = 0, y = 0; // screen position of the client area
    int32_t dpi = 96;
    bool visible = false;
    int32_t mode = 0; // 0 normal, 1 minimized, 2 maximized, 3 full screen
    uint64_t frameWord = 0;
    uint32_t frameKind = 0;
};

struct MonitorRecord {
    uint64_t handle = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    int32_t dpi = 96;
    bool primary = false;
};

// The monitor a window rectangle belongs to, as the desktop places it: the
// one it overlaps most, else the one nearest to it; null for an empty list.
const MonitorRecord* monitorNearestRect(const std::vector<MonitorRecord>& monitors, int32_t x, int32_t y,
                                        int32_t width, int32_t height);

struct FileDialogOptions;
struct MessageBoxRequest {
    // The detail is informative text shown below the message (none when empty).
    std::string title, text, detail;
    int32_t kind = 0, icon = 0, defaultButton = 0;
    // Handed back with the box's answer so it reaches the request that
    // asked (0: the oldest pending request takes it).
    uint64_t ticket = 0;
};

using SizingHook = void (*)(void* data, NativeWindow window, int32_t* width, int32_t* height);

class WindowLayerI {
public:
    virtual ~WindowLayerI() = default;

    // Loop. postMessage may be called from any thread; the rest only on the
    // window thread. getMessage waits for the next message and answers
    // false once a quit was posted (its code in quitCode).
    virtual bool postMessage(WindowMessage message) = 0;
    virtual bool getMessage(WindowMessage& out) = 0;
    virtual void postQuit(int32_t code) = 0;
    virtual int32_t quitCode() const = 0;
    virtual void setTimer(NativeWindow window, uint32_t id, uint32_t milliseconds) = 0;
    virtual void killTimer(NativeWindow window, uint32_t id) = 0;

    // Native windows.
    virtual NativeWindow createWindow(const NativeWindowParams& params) = 0;
    virtual void destroyWindow(NativeWindow window) = 0;
    virtual bool isWindow(NativeWindow window) = 0;
    virtual bool queryWindow(NativeWindow window, NativeWindowInfo& out) = 0;
    virtual void setTitle(NativeWindow window, const std::string& utf8) = 0;
    virtual void setClientPosition(NativeWindow window, int32_t x, int32_t y) = 0;
    virtual void setClientSize(NativeWindow window, int32_t width, int32_t height) = 0;
    // Whether setClientSize (window, width, height) would leave the window
    // as it is now. A layer whose windows can be sized by another program
    // (a host's embedding window) asks the window system; by default the
    // size the layer last reported counts.
    virtual bool hasClientSize(NativeWindow window, int32_t width, int32_t height) {
        NativeWindowInfo info;
        return queryWindow(window, info) && info.clientWidth == width && info.clientHeight == height;
    }
    // 0 hide, 1 show normal, 2 show without activating, 3 minimize,
    // 4 minimize without activating, 5 maximize, 6 restore.
    virtual void showState(NativeWindow window, int32_t state) = 0;
    virtual bool setFullscreen(NativeWindow window, bool on) = 0;
    virtual void setTopMost(NativeWindow window, bool on) = 0;
    virtual void raise(NativeWindow window) = 0;
    virtual void setOpacity(NativeWindow window, uint8_t alpha) = 0;
    virtual void setInputTransparent(NativeWindow window, bool on) = 0;
    virtual void setActivatable(NativeWindow window, bool on) = 0;
    virtual void setLimits(NativeWindow window, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) = 0;
    virtual void setOwner(NativeWindow window, NativeWindow owner) = 0;
    virtual NativeWindow owner(NativeWindow window) = 0;
    virtual void setEnabled(NativeWindow window, bool on) = 0;
    virtual bool isEnabled(NativeWindow window) = 0;
    virtual void setFrameOption(NativeWindow window, bool on) = 0;
    virtual void setSizingHook(NativeWindow window, SizingHook hook, void* data) = 0;
    virtual NativeWindow activeWindow() = 0;
    virtual void activate(NativeWindow window) = 0;

    // Pointer.
    virtual void setCapture(NativeWindow window) = 0;
    virtual void releaseCapture() = 0;
    virtual NativeWindow captureWindow() = 0;
    virtual void warpPointer(NativeWindow window, int32_t x, int32_t y) = 0;
    // Relative pointer mode: while on, moves over the window are reported
    // as a virtual position that starts where the pointer was; the pointer
    // goes to the window's centre, and back before it meets an edge (going
    // there reports nothing), so a drag never stops at the screen's edge.
    virtual void setRelativeMode(NativeWindow window, bool on) = 0;
    virtual bool pointerPosition(NativeWindow window, int32_t& x, int32_t& y) = 0;
    // The wheel totals and the held modifiers that the layer's pointer
    // events carry (window thread).
    virtual void pointerTotals(float& wheelX, float& wheelY, int32_t& modifiers) {
        wheelX = wheelY = 0;
        modifiers = 0;
    }
    // Hosted children hear nothing when their host moves: each reads its
    // screen position again and reports a change (window thread).
    virtual void refreshHostedPositions() {}
    virtual void setCursor(NativeWindow window, int32_t kind, uint64_t customHandle, bool visible) = 0;
    // A custom cursor from the bytes of a cursor file, for setCursor: the
    // file's image nearest the layer's cursor size, with that image's own hot
    // spot. 0 when the bytes are no cursor the layer can show (and for a
    // layer without cursors). The caller owns the handle and gives it back
    // with freeCursor. Any thread.
    virtual uint64_t cursorFromFileBytes(const uint8_t* /*data*/, size_t /*size*/) { return 0; }
    // The same for the cursor file at a path on disk.
    virtual uint64_t cursorFromFilePath(const std::string& path);
    virtual void freeCursor(uint64_t /*handle*/) {}
    // A move or resize of the window that follows the pointer while the
    // window has the capture, until a button is released or the capture
    // ends. Move: the window's client origin goes to the pointer minus the
    // offset. Resize: the client size becomes the offset plus the pointer's
    // client position, at least the minimum (and 1 x 1). A new drag
    // replaces a running one.
    enum PointerDrag : int32_t { kDragNone = 0, kDragResize = 1, kDragMove = 2 };
    virtual void beginPointerDrag(NativeWindow /*window*/, int32_t /*kind*/, int32_t /*offsetX*/,
                                  int32_t /*offsetY*/, int32_t /*minWidth*/ = 0, int32_t /*minHeight*/ = 0) {}
    // Waits until the UI thread no longer draws into the window (its GL
    // surface is gone); called with no lock held before the window is
    // destroyed.
    virtual void awaitSurfaceRelease(NativeWindow /*window*/) {}
    // Any thread, once after the first frame was presented: services no
    // frame needs (an input method) start now rather than delay it.
    virtual void firstFramePresented() {}

    // Services. The clipboard, the monitors and the keyboard layout are
    // asked from the UI thread as well: implementations make them safe to
    // call from any thread.
    // The lower-case character a platform key gives on the current layout; 0 for none.
    virtual uint32_t keyToCharacter(int32_t /*platformKey*/) { return 0; }
    virtual bool clipboardHasImage() { return false; }
    // RGBA pixels, rows top to bottom; false when the clipboard holds no image.
    virtual bool readClipboardImage(std::vector<uint8_t>& /*rgba*/, int32_t& /*width*/, int32_t& /*height*/) {
        return false;
    }
    virtual std::string readClipboardText() = 0;
    // The clipboard's text when it is at most maxBytes long, else empty; a
    // layer that can stops a transfer from another program at the bound.
    virtual std::string readClipboardTextUpTo(size_t maxBytes) {
        std::string text = readClipboardText();
        if (text.size() > maxBytes) return {};
        return text;
    }
    virtual bool writeClipboardText(const std::string& utf8) = 0;
    virtual std::vector<MonitorRecord> monitors() = 0;
    virtual int32_t messageBox(NativeWindow owner, const MessageBoxRequest& request) = 0;
    // Whether fileDialog reaches a desktop file chooser; without one the
    // framework shows its own dialog. Safe to call from any thread.
    virtual bool hasFileDialogPortal() { return false; }
    // Runs a file dialog; answers the result code (1 accepted) and fills the paths.
    virtual int32_t fileDialog(NativeWindow owner, const FileDialogOptions& options,
                               std::vector<std::string>& paths) = 0;
    virtual bool startDrag(const std::vector<std::string>& paths) = 0;
};

} // namespace qv::platform
