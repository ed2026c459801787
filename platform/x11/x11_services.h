#pragma once
// The desktop services of the X window layer in one place: the clipboard
// (its own thread and connection), the monitors, message boxes, drag and
// drop, file dialogs, input-method text and touch-pad gestures. The layer
// owns one, opens it after its display, lets it look at every X event
// first (filterEvent) and tells it about the windows it creates.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/file_dialog_request.h"
#include "platform/window_layer.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_settings_portal.h"

struct _XDisplay;
union _XEvent;

namespace qv::platform {
class DetachedPlatform;
}

namespace qv::platform::x11 {

class X11Gestures;
class X11InputMethod;
class X11MessageBox;
class XdndSource;
class XdndTarget;

class X11Services {
public:
    X11Services();
    ~X11Services();
    X11Services(const X11Services&) = delete;
    X11Services& operator=(const X11Services&) = delete;

    // After the layer opened display (window thread). platform gives the
    // platform that receives events (may answer null).
    void open(WindowLayerI* layer, _XDisplay* display, int32_t screenDpi,
              std::function<DetachedPlatform*()> platform);
    // Before the layer closes its display.
    void close();
    // Window thread, once the first frame is on the screen: the input
    // method, which no frame needs before (a key opens it sooner).
    void openInputMethod();

    // Window thread: the screen's DPI (Xft.dpi) changed; the monitors carry
    // it and are listed again.
    void screenDpiChanged(int32_t dpi);
    // Window thread: the first look at every event; true when it was ours.
    bool filterEvent(_XEvent& ev);
    // A window the layer created (with its window flags) or destroys.
    void windowCreated(unsigned long window, uint32_t windowFlags);
    void windowDestroyed(unsigned long window);

    // Any thread.
    // A text past maxBytes (or the clipboard's own limit) reads as empty.
    std::string readClipboardText(size_t maxBytes = X11Clipboard::kMaxTextBytes);
    bool writeClipboardText(const std::string& utf8);
    bool clipboardHasImage();
    ClipboardImage readClipboardBitmap();
    bool readClipboardImage(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);
    std::vector<MonitorRecord> monitors();
    void setTextArea(unsigned long window, bool enabled, int32_t x, int32_t y, int32_t width, int32_t height);

    // Window thread; each runs a nested loop that keeps the platform going.
    int32_t messageBox(NativeWindow owner, const MessageBoxRequest& request);
    int32_t fileDialog(NativeWindow owner, const FileDialogOptions& options, std::vector<std::string>& paths);
    // A drag of files out of window (the captured one); false when none starts.
    bool startDrag(NativeWindow window, const std::vector<std::string>& paths);

    X11InputMethod* inputMethod() { return inputMethod_.get(); }
    X11Monitors& monitorList() { return monitors_; }
    X11Clipboard& clipboard() { return clipboard_; }
    X11SettingsPortal& settingsPortal() { return settings_; }

private:
    // Runs the window loop until done(); false when a quit came meanwhile
    // (it is posted again for the outer loop).
    bool runNested(const std::function<bool()>& done,
                   const std::function<void(const WindowMessage&)>& tick = {});
    void wakeLoop();
    DetachedPlatform* platform() const { return platform_ ? platform_() : nullptr; }
    // The platform's window index of one of the layer's windows.
    uint16_t windowIndex(unsigned long window);

    WindowLayerI* layer_ = nullptr;
    _XDisplay* display_ = nullptr;
    int32_t dpi_ = 96;
    std::function<DetachedPlatform*()> platform_;
    X11Clipboard clipboard_;
    X11Monitors monitors_;
    X11SettingsPortal settings_;
    std::unique_ptr<X11MessageBox> messageBox_;
    std::unique_ptr<XdndTarget> dropTarget_;
    std::unique_ptr<XdndSource> dragSource_;
    std::unique_ptr<X11InputMethod> inputMethod_;
    std::unique_ptr<X11Gestures> gestures_;
};

} // namespace qv::platform::x11
