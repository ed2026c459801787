#pragma once
// The back end that the framework UI thread runs: turns viewports into
// platform windows, platform events into the input core's input, and the
// core's frame into presented viewports and the wait before the next frame.
#include <chrono>
#include <cstdint>

#include "base/backend_interface.h"
#include "platform/backend_framework.h"
#include "platform/detached_app.h"
#include "platform/layer_clipboard.h"

namespace qv {

constexpr uint32_t kPlatformCapabilities = 0x4FFF;
// The core's feature flags for a capability mask.
uint32_t coreFeatureFlags(uint32_t capabilities);

// Viewport scale to the DPI of a window request.
int32_t dpiFromScale(float scale);
// Viewport flags to window request flags.
uint32_t requestFlagsFromViewportFlags(uint32_t viewportFlags);

// Whether QV2_MENU_TRACE exists in the environment (read once).
bool isMenuTraceEnabled();

// The standalone program's main window size; values not positive are kept
// as 0. get overwrites both outputs only when both stored values are positive.
void setInitialWindowSize(int32_t width, int32_t height);
void getInitialWindowSize(int32_t& width, int32_t& height);

// The services that the framework asks of the platform beside BackendI's.
class BackendViewportI {
public:
    virtual ~BackendViewportI() = default;
    virtual void createViewport(BackendViewport* viewport, BackendViewport* parent) = 0;
    virtual void destroyViewport(BackendViewport* viewport) = 0;
    virtual void showViewport(BackendViewport* viewport, bool show) = 0;
    virtual void setViewportPosition(BackendViewport* viewport, int32_t x, int32_t y) = 0;
    virtual void setViewportSize(BackendViewport* viewport, int32_t width, int32_t height) = 0;
    virtual void setViewportRect(BackendViewport* viewport, int32_t x, int32_t y, int32_t width,
                                 int32_t height) = 0;
    virtual void raiseViewport(BackendViewport* viewport) = 0;
    virtual bool isViewportFocused(BackendViewport* viewport) = 0;
    virtual void setViewportTitle(BackendViewport* viewport, const char* text) = 0;
    virtual void setViewportOpacity(BackendViewport* viewport, float alpha) = 0;
    virtual const platform::MonitorRecord* getViewportMonitor(BackendViewport* viewport) = 0;
    virtual int32_t getWindowMode(BackendViewport* viewport) = 0;
    virtual void setWindowMode(BackendViewport* viewport, int32_t mode) = 0;
    virtual BackendViewport* findViewportAt(UIContext* context, int32_t x, int32_t y) = 0;
    virtual bool beginWindowMove(BackendViewport* viewport, int32_t grabX, int32_t grabY) = 0;
    // The resize keeps the window at least minWidth x minHeight (platform
    // pixels).
    virtual bool beginWindowResize(BackendViewport* viewport, int32_t minWidth, int32_t minHeight,
                                   int32_t grabX, int32_t grabY) = 0;
    virtual void setViewportOptions(BackendViewport* viewport, const ViewportOptions& options) = 0;
    virtual void setViewportTopMost(BackendViewport* viewport, bool on) = 0;
    virtual void setViewportFrameOption(BackendViewport* viewport, uint32_t option) = 0;
    virtual void setViewportMessageHook(BackendViewport* viewport, void* data, platform::SizingHook hook) = 0;
    // Asks the platform for a message box over the viewport's window; its
    // answer arrives later as a platform notice. False: refused, no answer
    // follows.
    virtual bool showMessageBox(BackendViewport* /*viewport*/,
                                const platform::MessageBoxRequest& /*request*/) {
        return false;
    }
    // Asks the platform for a file dialog over the viewport's window; its
    // answer arrives later as a file-dialog result carrying requestId. False:
    // refused (also for a viewport without a window), no answer follows.
    virtual bool showFileDialog(BackendViewport* /*viewport*/, const platform::FileDialogOptions& /*options*/,
                                int32_t /*requestId*/) {
        return false;
    }
    // Whether showFileDialog reaches a desktop file chooser (else the
    // framework shows its own dialog).
    virtual bool hasFileDialogPortal() { return true; }
    // The monitors the platform reported last (the primary first); null
    // when this back end knows none.
    virtual const std::vector<platform::MonitorRecord>* monitorList() { return nullptr; }
    // Sent after a pointer-driven move of the window ended.
    virtual void endPointerMove(BackendViewport* /*viewport*/) {}
    // Custom cursors for the core's cursor slot: a handle made from the bytes
    // of a cursor file, or from the file at a path on disk, keeping the
    // chosen image's hot spot; 0 when refused. The caller owns the handle
    // and gives it back with freeCursor once no window shows it.
    virtual uint64_t createCursor(const uint8_t* /*data*/, size_t /*size*/) { return 0; }
    virtual uint64_t loadCursorFile(const char* /*utf8Path*/) { return 0; }
    virtual void freeCursor(uint64_t /*handle*/) {}
    // The work area of the viewport's monitor (x, y, width, height); this
    // back end reports an empty one.
    virtual void getWorkArea(BackendViewport* /*viewport*/, int32_t out[4]) {
        out[0] = out[1] = out[2] = out[3] = 0;
    }
};

struct BackendWindowRecord {
    detached::WindowStateRecord state;
    BackendViewport* viewport = nullptr;
    UIContext* context = nullptr;
    uint8_t ownsContext = 0;
    int32_t presentedWidth = 0, presentedHeight = 0;
    uint16_t index = 0xFFFF;
    int32_t dpi = 96;
};

class BackendDetached : public detached::AppI, public BackendI, public BackendViewportI {
public:
    BackendDetached(const char* appName, platform::DetachedPlatform* platform, BackendFrameworkI* framework);
    ~BackendDetached() override;

    // detached::AppI.
    bool start(int argc, char** argv, const detached::StartOptions& options) override;
    int32_t stop() override;
    bool frame() override;

    void onKey(uint16_t, int32_t, int32_t, bool, bool, int32_t, int32_t, int32_t) override;
    void onChar(uint16_t, uint8_t, const uint8_t*, int32_t, bool) override;
    void onTextInput(uint16_t, const char*, size_t) override;
    void onMarkedText(uint16_t, const char*, size_t) override;
    void onMouseMove(uint16_t, int32_t, int32_t, float, float, int32_t) override;
    void onMouseButton(uint16_t, int32_t, int32_t, int32_t, bool, int32_t) override;
    void onMouseWheel(uint16_t, int32_t, int32_t, float, float, int32_t) override;
    void onMouseLeave(uint16_t) override;
    void onCloseRequest(uint16_t) override;
    void onRepaint(uint16_t) override;
    void onTouch(uint16_t, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    void onFileDialogResult(uint16_t, int32_t, int32_t, const std::vector<std::string>&) override;
    void onMessageBoxClosed(int32_t result, uint64_t ticket) override;
    void onMenuClosed(int32_t) override;
    void onFocusChanged(uint16_t, bool) override;
    void onVisibilityChanged(uint16_t, bool) override;
    void onColorSchemeChanged(uint8_t scheme) override;
    void onDragEnter(uint16_t, const std::vector<std::string>&, int32_t, int32_t, int32_t) override;
    void onDragOver(uint16_t, int32_t, int32_t, int32_t) override;
    void onDragLeave(uint16_t) override;
    void onDrop(uint16_t, const std::vector<std::string>&, int32_t, int32_t) override;
    void onPanBegin(uint16_t, int32_t, int32_t, int32_t) override;
    void onPanUpdate(uint16_t, int32_t, int32_t, int32_t) override;
    void onPanEnd(uint16_t) override;
    void onPinchBegin(uint16_t, int32_t, int32_t) override;
    void onPinchZoom(uint16_t, float, float, float) override;
    void onPinchEnd(uint16_t) override;
    void onGestureFinished(uint16_t, int32_t, int32_t) override;
    void onWindowState(uint16_t, const detached::WindowStateRecord&) override;
    void onWindowCreated(uint16_t, const detached::WindowStateRecord&, uint64_t, uint32_t) override;
    void onWindowDestroyed(uint16_t) override;
    void onMonitorsChanged() override;

    // BackendI.
    void wake() override { requestWake(); }
    double clock() override { return elapsedSeconds(); }
    void writeText(const char* text) override { writeOutput(text); }
    uint32_t features() override { return rendererFeatures(); }
    // The window layer's character for a framework key on the current layout.
    uint32_t keyToCharacter(uint32_t keyCode) override;

    void requestWake();
    bool hasFileDialogPortal() override;
    bool showFileDialog(BackendViewport* viewport, const platform::FileDialogOptions& options,
                        int32_t requestId) override;
    bool showMessageBox(BackendViewport* viewport, const platform::MessageBoxRequest& request) override;
    uint64_t createCursor(const uint8_t* data, size_t size) override;
    uint64_t loadCursorFile(const char* utf8Path) override;
    void freeCursor(uint64_t handle) override;
    int32_t showNativeMenu(BackendViewport* viewport, const void* menu);
    bool startFileDrag(const std::vector<jx::ImmutableString>& paths);
    double elapsedSeconds() const;
    void writeOutput(const char* text);
    void setVisibilityTracking(BackendViewport* viewport, bool on);
    uint32_t rendererFeatures() const { return 2; }
    BackendViewportI* viewportInterface() { return this; }

    // BackendViewportI.
    void createViewport(BackendViewport* viewport, BackendViewport* parent) override;
    void destroyViewport(BackendViewport* viewport) override;
    void showViewport(BackendViewport* viewport, bool show) override;
    void setViewportPosition(BackendViewport* viewport, int32_t x, int32_t y) override;
    void setViewportSize(BackendViewport* viewport, int32_t width, int32_t height) override;
    void setViewportRect(BackendViewport* viewport, int32_t x, int32_t y, int32_t width,
                         int32_t height) override;
    void raiseViewport(BackendViewport* viewport) override;
    bool isViewportFocused(BackendViewport* viewport) override;
    void setViewportTitle(BackendViewport* viewport, const char* text) override;
    void setViewportOpacity(BackendViewport* viewport, float alpha) override;
    const platform::MonitorRecord* getViewportMonitor(BackendViewport* viewport) override;
    const std::vector<platform::MonitorRecord>* monitorList() override;
    int32_t getWindowMode(BackendViewport* viewport) override;
    void setWindowMode(BackendViewport* viewport, int32_t mode) override;
    BackendViewport* findViewportAt(UIContext* context, int32_t x, int32_t y) override;
    bool beginWindowMove(BackendViewport* viewport, int32_t grabX, int32_t grabY) override;
    bool beginWindowResize(BackendViewport* viewport, int32_t minWidth, int32_t minHeight, int32_t grabX,
                           int32_t grabY) override;
    void setViewportOptions(BackendViewport* viewport, const ViewportOptions& options) override;
    void setViewportTopMost(BackendViewport* viewport, bool on) override;
    void setViewportFrameOption(BackendViewport* viewport, uint32_t option) override;
    void setViewportMessageHook(BackendViewport* viewport, void* data, platform::SizingHook hook) override;

    // State, for tests and the window layer.
    const BackendWindowRecord& record(uint16_t index) const { return records_[index]; }
    uint16_t mainWindowIndex() const { return mainWindow_; }
    int32_t nextWait() const { return nextWait_; }
    bool quitPending() const { return quitPending_ != 0; }
    RendererViewportI* renderer() const { return renderer_; }

private:
    void resetRecord(uint16_t index);
    BackendViewport* viewportOf(uint16_t window);
    uint16_t windowOf(BackendViewport* viewport);
    bool pollPlatform();
    void presentViewports();
    void refreshMonitors();
    void makeCurrent(UIContext* context);

    platform::DetachedPlatform* platform_;
    BackendFrameworkI* framework_;
    BackendWindowRecord records_[platform::kMaxWindows];
    uint16_t mainWindow_ = 0xFFFF;
    bool started_ = false;
    RendererViewportI* renderer_ = nullptr;
    int32_t cursorKind_ = 0;
    uint64_t customCursor_ = 0;
    BackendViewport* cursorViewport_ = nullptr;
    BackendViewport* lockViewport_ = nullptr;
    float lastWheelX_ = 0, lastWheelY_ = 0;
    int32_t lastPointerX_ = 0, lastPointerY_ = 0;
    int32_t nextWait_ = 0;
    uint8_t quitPending_ = 0, presentSync_ = 1, monitorsChanged_ = 0;
    // The window layer was told of the first present (it opens services then).
    bool firstPresentDone_ = false;
    std::chrono::steady_clock::time_point constructed_;
    platform::LayerClipboard clipboard_;
};

// The callbacks the core gets at start, answered by the window layer.
PlatformCallbacks platformCallbacks(platform::WindowLayerI* layer);

// The UI thread's body over the platform: the held-key table, then a
// BackendDetached with the framework set by setBackendFramework (none:
// frames only wait for the quit event).
void setBackendFramework(BackendFrameworkI* framework);
int32_t runWithDetachedBackend(platform::DetachedPlatform* platform, int argc, char** argv,
                               const detached::StartOptions& options);

} // namespace qv
