#pragma once
// A window layer without a display: windows are records in memory, the
// loop is a message queue with timers on the thread that runs it, dialogs
// answer what a test scripted, the monitors are fixed and the clipboard is
// a string. Tests inject input as calls that run on the window thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/detached_platform.h"
#include "platform/window_layer.h"
#include "platform/window_timers.h"

namespace qv::platform {

struct HeadlessWindow {
    uint16_t index = 0xFFFF;
    int32_t x = 0, y = 0, width = 0, height = 0, dpi = 96;
    uint32_t flags = 0;
    NativeWindow parent = 0, owner = 0;
    bool visible = false, enabled = true, topMost = false, inputTransparent = false, activatable = true;
    bool fullscreen = false, frameOption = false;
    int32_t mode = 0;
    uint8_t opacity = 255;
    int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
    std::string title;
    int32_t pointerX = 0, pointerY = 0;
    bool relative = false;
};

// A custom cursor the layer made: the size of the chosen image and its hot spot.
struct HeadlessCursor {
    uint64_t handle = 0;
    int32_t size = 0;
    int32_t hotX = 0, hotY = 0;
};

class HeadlessWindowLayer : public WindowLayerI {
public:
    HeadlessWindowLayer();
    ~HeadlessWindowLayer() override;

    // Loop.
    bool postMessage(WindowMessage message) override;
    bool getMessage(WindowMessage& out) override;
    void postQuit(int32_t code) override;
    int32_t quitCode() const override;
    void setTimer(NativeWindow window, uint32_t id, uint32_t milliseconds) override;
    void killTimer(NativeWindow window, uint32_t id) override;

    // Windows.
    NativeWindow createWindow(const NativeWindowParams& params) override;
    void destroyWindow(NativeWindow window) override;
    bool isWindow(NativeWindow window) override;
    bool queryWindow(NativeWindow window, NativeWindowInfo& out) override;
    void setTitle(NativeWindow window, const std::string& utf8) override;
    void setClientPosition(NativeWindow window, int32_t x, int32_t y) override;
    void setClientSize(NativeWindow window, int32_t width, int32_t height) override;
    void showState(NativeWindow window, int32_t state) override;
    bool setFullscreen(NativeWindow window, bool on) override;
    void setTopMost(NativeWindow window, bool on) override;
    void raise(NativeWindow window) override;
    void setOpacity(NativeWindow window, uint8_t alpha) override;
    void setInputTransparent(NativeWindow window, bool on) override;
    void setActivatable(NativeWindow window, bool on) override;
    void setLimits(NativeWindow window, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) override;
    void setOwner(NativeWindow window, NativeWindow owner) override;
    NativeWindow owner(NativeWindow window) override;
    void setEnabled(NativeWindow window, bool on) override;
    bool isEnabled(NativeWindow window) override;
    void setFrameOption(NativeWindow window, bool on) override;
    void setSizingHook(NativeWindow window, SizingHook hook, void* data) override;
    NativeWindow activeWindow() override;
    void activate(NativeWindow window) override;

    // Pointer.
    void setCapture(NativeWindow window) override;
    void releaseCapture() override;
    NativeWindow captureWindow() override;
    void warpPointer(NativeWindow window, int32_t x, int32_t y) override;
    // Marks the window and puts its pointer at the centre (logged as a warp).
    void setRelativeMode(NativeWindow window, bool on) override;
    bool isRelative(NativeWindow window);
    bool pointerPosition(NativeWindow window, int32_t& x, int32_t& y) override;
    // What setPointerTotals set; 0, 0 and none by default.
    void pointerTotals(float& wheelX, float& wheelY, int32_t& modifiers) override;
    // Counted: hostedRefreshes() answers how often it ran.
    void refreshHostedPositions() override;
    int32_t hostedRefreshes();
    void setCursor(NativeWindow window, int32_t kind, uint64_t customHandle, bool visible) override;
    // Reads the file's image nearest the cursor size (setCursorSize) and
    // records the cursor until it is freed.
    uint64_t cursorFromFileBytes(const uint8_t* data, size_t size) override;
    void freeCursor(uint64_t handle) override;

    // Services.
    // A US layout for the space, digit and letter keys.
    uint32_t keyToCharacter(int32_t platformKey) override;
    std::string readClipboardText() override;
    bool writeClipboardText(const std::string& utf8) override;
    std::vector<MonitorRecord> monitors() override;
    int32_t messageBox(NativeWindow owner, const MessageBoxRequest& request) override;
    int32_t fileDialog(NativeWindow owner, const FileDialogOptions& options,
                       std::vector<std::string>& paths) override;
    // What setFileDialogPortal set; false by default.
    bool hasFileDialogPortal() override;
    bool startDrag(const std::vector<std::string>& paths) override;

    // Test side (any thread).
    // The platform that receives injected input and window changes.
    void setPlatform(DetachedPlatform* platform) { platform_ = platform; }
    // Runs fn on the window thread (as the window system's callbacks do).
    bool inject(std::function<void(DetachedPlatform&)> fn);
    // The user resizes or moves a window: the record changes and a size-move
    // event reaches the UI thread.
    bool userResize(uint16_t index, int32_t width, int32_t height);
    // A copy of a window record; false when there is no such window.
    bool window(NativeWindow handle, HeadlessWindow& out);
    NativeWindow windowOfIndex(uint16_t index);
    size_t windowCount();
    std::vector<std::string> takeLog();
    // The next file dialogs answer these (result code, paths); unscripted
    // dialogs cancel.
    void scriptFileDialog(int32_t result, std::vector<std::string> paths);
    void scriptMessageBox(int32_t button);
    // While on, a message box stays on screen (the window thread waits in
    // it) until closeHeldMessageBox, then answers its scripted button; a
    // quit closes it too.
    void holdMessageBoxes(bool on);
    void closeHeldMessageBox();
    // The boxes on screen now, and the last request a box was opened for.
    int32_t openMessageBoxes();
    MessageBoxRequest lastMessageBox();
    // Whether the layer acts as if the session had a file-chooser portal.
    void setFileDialogPortal(bool on);
    // The monitors the layer answers from now on, as after a change of the
    // screen configuration; an empty list brings back the fixed one (one
    // 1920 x 1080 primary monitor, its work area 40 pixels short at the
    // bottom). The test posts the monitor-change event itself.
    void setMonitors(std::vector<MonitorRecord> monitors);
    // The next createWindow calls fail.
    void failNextCreates(int32_t count);
    FileDialogOptions lastFileDialogOptions();
    // The size cursors are made at (32 unless set).
    void setCursorSize(int32_t pixels);
    // The record of a cursor the layer made and has not freed yet.
    bool cursor(uint64_t handle, HeadlessCursor& out);
    size_t cursorCount();
    // The wheel totals and modifiers the layer's pointer reports.
    void setPointerTotals(float wheelX, float wheelY, int32_t modifiers);

private:
    HeadlessWindow* find(NativeWindow window);
    void log(std::string line);

    using Clock = std::chrono::steady_clock;

    DetachedPlatform* platform_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<WindowMessage> queue_;
    WindowTimers timers_;
    bool quit_ = false;
    int32_t quitCode_ = 0;
    std::map<NativeWindow, HeadlessWindow> windows_;
    NativeWindow nextHandle_ = 0x1000;
    NativeWindow active_ = 0, capture_ = 0;
    float wheelX_ = 0, wheelY_ = 0;
    int32_t modifiers_ = 0;
    int32_t hostedRefreshes_ = 0;
    std::string clipboard_;
    std::deque<std::pair<int32_t, std::vector<std::string>>> dialogScript_;
    std::deque<int32_t> messageBoxScript_;
    std::condition_variable boxCv_;
    MessageBoxRequest lastMessageBox_;
    bool holdBoxes_ = false;
    int32_t openBoxes_ = 0, boxReleases_ = 0;
    FileDialogOptions lastDialog_;
    int32_t failCreates_ = 0;
    bool portal_ = false;
    std::vector<MonitorRecord> monitors_;
    std::vector<std::string> log_;
    std::map<uint64_t, HeadlessCursor> cursors_;
    uint64_t nextCursor_ = 0xC000;
    int32_t cursorSize_ = 32;
};

} // namespace qv::platform
