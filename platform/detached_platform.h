#pragma once
// The platform object: owns the native windows on the window thread, the
// event queue to the framework UI thread, the release queue back, the
// window index pool and the window slots. The UI thread reaches the windows
// only through the request functions, which post request messages 1024 to
// 1049 to the main window.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread.h"
#include "platform/file_dialog_request.h"
#include "platform/platform_events.h"
#include "platform/window_layer.h"

namespace detached {

// What the back end starts with (copied from the platform's launch record).
struct StartOptions {
    int32_t logicalWidth = 1280, logicalHeight = 720;
    int32_t framebufferWidth = 1280, framebufferHeight = 720;
    uint32_t dpi = 96;
    void* userData = nullptr;
    uint64_t nativeHandle = 0;
};

} // namespace detached

namespace qv::platform {

constexpr uint16_t kNoWindow = 0xFFFF;
constexpr int32_t kMaxWindows = 32;
constexpr int32_t kDefaultPosition = -5555;
constexpr int32_t kUseDefault = static_cast<int32_t>(0x80000000u);

enum RequestCode : uint32_t {
    kRequestCreateWindow = 1024,
    kRequestDestroyWindow = 1025,
    kRequestSetTitle = 1026,
    kRequestSetPosition = 1027,
    kRequestSetSize = 1028,
    kRequestToggleFullscreen = 1029,
    kRequestMouseLock = 1030,
    kRequestMouseRestorePosition = 1031,
    kRequestCursorKind = 1032,
    kRequestCustomCursor = 1033,
    kRequestCursorVisible = 1034,
    kRequestFileDialog = 1035,
    kRequestOpacity = 1036,
    kRequestTopmost = 1037,
    kRequestRaiseWindow = 1038,
    kRequestDrag = 1039,
    kRequestBeginResize = 1040,
    kRequestBeginMove = 1041,
    kRequestUpdate = 1042,
    kRequestShowState = 1043,
    kRequestSetLimits = 1044,
    kRequestSetMessageHook = 1045,
    kRequestModal = 1046,
    kRequestMessageBox = 1047,
    kRequestVisibilityPolling = 1048,
    kRequestFrameOption = 1049,
};

// Request flags of a create request (the platform's encoding of the
// window flags).
uint32_t windowFlagsFromRequestFlags(uint32_t requestFlags);

// The heap record of the requests that carry more than two small values.
struct WindowRequest {
    int32_t x = 0, y = 0, width = 0, height = 0, dpi = 0;
    uint32_t requestFlags = 0;
    void* userData = nullptr;
    int16_t ownerIndex = -1;
    std::string text;
    FileDialogOptions fileDialog;
    int32_t fileDialogId = 0;
    MessageBoxRequest messageBox;
    std::vector<std::string> paths;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    uint8_t clickThrough = 0, activatable = 1;
    int16_t limitsOwnerIndex = -1;
    SizingHook hook = nullptr;
    void* hookData = nullptr;
};

struct WindowSlot {
    // The native window and what the platform keeps of it.
    NativeWindow window = 0;
    int32_t clientWidth = 0, clientHeight = 0, x = 0, y = 0, dpi = 96;
    bool fullscreen = false;
    uint64_t frameWord = 0;
    uint32_t frameKind = 0;
    void* userData = nullptr;
    int32_t lastWidth = 0, lastHeight = 0, lastX = 0, lastY = 0;
    uint32_t requestFlags = 0;
    uint8_t hostedChild = 0;
    uint8_t visible = 1;
    uint8_t visibilityPolling = 0;
    // Set by the destroy request; the index stays taken until the window
    // thread has the release notice and has destroyed the window.
    uint8_t destroying = 0;
    // Destroy events posted whose release notice has not come back yet, and
    // whether the index is to be freed when the last one comes.
    uint8_t releasePending = 0;
    uint8_t freeOnRelease = 0;
};

class DetachedPlatform;
// The UI thread's body: given the launch record's arguments and options.
using UIThreadEntry = int32_t (*)(DetachedPlatform* platform, int argc, char** argv,
                                  const detached::StartOptions& options, void* user);

class DetachedPlatform {
public:
    explicit DetachedPlatform(WindowLayerI* layer);
    ~DetachedPlatform();
    DetachedPlatform(const DetachedPlatform&) = delete;
    DetachedPlatform& operator=(const DetachedPlatform&) = delete;

    // The UI thread runs entry (runUIThreadApp when none is set).
    void setUIThreadEntry(UIThreadEntry entry, void* user);

    // Window thread. Creates the main window and starts the UI thread;
    // answers the main window, or 0 (no UI thread then).
    NativeWindow start(NativeWindow host, int argc, char** argv, int32_t width, int32_t height,
                       void* userData);
    int32_t runMessageLoop();
    // Hosted child windows (a plug-in's editors in a host's windows), on the
    // thread that runs the platform's window side. addChildWindow makes a
    // further window of a started platform as start makes its first one
    // for a parent; null when no index is free or the window cannot be
    // made (the index is free again then). destroyChildWindow posts the
    // window's destroy event, waits until the UI thread released it, then
    // destroys it and frees its index; an unknown window does nothing. The
    // requests the UI thread posted meanwhile (the destruction of the other
    // windows of the child's context) wait in the queue for the caller.
    NativeWindow addChildWindow(NativeWindow parent, int32_t width, int32_t height, void* userData);
    void destroyChildWindow(NativeWindow window);
    // Sizes a hosted child; no call when it has that size already.
    void resizeChildWindow(NativeWindow window, int32_t width, int32_t height);
    bool started() const { return started_; }
    // Waits for the UI thread's end (after its quit event).
    void joinUIThread() {
        if (uiThread_.isJoinable()) uiThread_.join();
    }
    // Handles one message of the loop (requests and calls).
    void dispatch(const WindowMessage& message);

    NativeWindow getMainWindow();
    uint16_t findWindowByHandle(NativeWindow window);
    int32_t getWindowState(uint16_t index);

    // Queues.
    detached::Event* takeEvent(uint16_t windowFilter, int64_t timeoutMs);
    ReleaseNotice* takeReleaseNotice(int64_t timeoutMs);
    void postReleaseNotice(uint16_t index, void* userData);
    // Pushes an event under the platform mutex.
    void pushLocked(detached::Event* event);
    void clearWindowUserData(uint16_t index, void* userData);
    void waitForRelease(uint16_t index, void* userData);
    // Takes the UI thread's release notices until every window destroyed so
    // far is released and its index free (a window without user data is
    // not waited for when it goes); at once without a UI thread.
    void awaitReleases();
    EventQueue& eventQueue() { return events_; }
    ReleaseQueue& releaseQueue() { return releases_; }

    // Window thread.
    bool createWindow(uint16_t index, NativeWindow parent, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t dpi, uint32_t requestFlags, void* userData);
    void setModalWindow(uint16_t index, bool on);
    void runModalLoop(uint16_t index, NativeWindow owner);

    // UI-side requests.
    uint16_t requestCreateWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dpi,
                                 int16_t ownerIndex, void* userData, uint32_t requestFlags, const char* text);
    void requestDestroyWindow(uint16_t index);
    void requestSetTitle(uint16_t index, const char* text);
    void requestSetPosition(uint16_t index, int32_t x, int32_t y);
    void requestSetSize(uint16_t index, int32_t width, int32_t height);
    void requestToggleFullscreen(uint16_t index);
    void requestMouseLock(uint16_t index, bool on);
    void requestMouseRestorePosition(uint16_t index, int32_t x, int32_t y);
    void requestCursorKind(uint16_t index, int32_t kind, bool visible);
    void requestCustomCursor(uint16_t index, uint64_t handle, bool visible);
    // False without a main window: no answer follows. The answer carries
    // requestId.
    bool requestFileDialog(uint16_t index, const FileDialogOptions& options, int32_t requestId = 0);
    void requestOpacity(uint16_t index, float alpha);
    void requestTopmost(uint16_t index, bool on);
    void requestRaiseWindow(uint16_t index);
    void requestDrag(const std::vector<std::string>& paths);
    // The drag keeps the window at least minWidth x minHeight.
    void requestBeginResize(uint16_t index, int32_t dx, int32_t dy, int32_t minWidth = 0,
                            int32_t minHeight = 0);
    void requestBeginMove(uint16_t index, int32_t dx, int32_t dy);
    void requestUpdate();
    void requestShowState(uint16_t index, int32_t state);
    void requestSetLimits(uint16_t index, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH,
                          bool clickThrough, bool activatable, int16_t ownerIndex);
    void requestSetMessageHook(uint16_t index, void* data, SizingHook hook);
    void requestModal(uint16_t index, bool on);
    // False without a main window: no box and no answer.
    bool requestMessageBox(uint16_t index, const MessageBoxRequest& request);
    void requestVisibilityPolling(uint16_t index, bool on);
    void requestFrameOption(uint16_t index, bool on);

    // Window thread, from the native layer.
    void setWindowVisible(uint16_t index, bool visible);
    // A window that is painted or gets pointer input is visible, whatever
    // the last visibility poll said: the UI draws it again at once.
    void noteWindowActivity(uint16_t index) {
        if (anyWindowHidden_) setWindowVisible(index, true);
    }
    // Whether the UI claims the keyboard of a window: a hosted child hands
    // the keys it does not claim to its host. Set by the UI thread, read by
    // the window thread without a lock.
    void setKeyCapture(uint16_t index, bool on) {
        if (index < kMaxWindows) keyCapture_[index].store(on ? 1 : 0, std::memory_order_relaxed);
    }
    bool keyCapture(uint16_t index) const {
        return index < kMaxWindows && keyCapture_[index].load(std::memory_order_relaxed) != 0;
    }
    // The focused text area of this frame in client pixels, where the input
    // method places its windows. Set by the UI thread once per frame.
    struct ImeArea {
        bool enabled = false;
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    void setImeArea(bool enabled, int32_t x, int32_t y, int32_t width, int32_t height) {
        std::lock_guard<std::mutex> lock(imeMutex_);
        imeArea_ = ImeArea{enabled, x, y, width, height};
    }
    ImeArea imeArea() const {
        std::lock_guard<std::mutex> lock(imeMutex_);
        return imeArea_;
    }

    // State, for the window layer and for tests.
    WindowLayerI* layer() const { return layer_; }
    const WindowSlot& slot(uint16_t index) const { return slots_[index]; }
    int32_t usedIndices();
    bool quitRequested() const { return quitRequested_; }
    int32_t argc() const { return argc_; }
    char** argv() const { return argv_; }
    const detached::StartOptions& startOptions() const { return options_; }
    bool uiThreadStarted() const { return uiThread_.isJoinable(); }

private:
    static int32_t uiThreadMain(jx::Thread* thread, void* user);
    bool post(uint32_t code, uint16_t index, intptr_t lParam);
    bool postRecord(uint32_t code, uint16_t index, WindowRequest* request);
    bool slotHasWindow(uint16_t index) const;
    // Whether a destroyed window still waits for its release notice.
    bool releasePending();
    bool slotAlive(uint16_t index);
    void resetSlot(uint16_t index);
    void freeIndex(uint16_t index);
    void resetPool();
    uint16_t takeIndex();
    void handleCreate(uint16_t index, WindowRequest* request);
    void postCreated(uint16_t index);
    void handleDestroy(uint16_t index);
    void handleMouseLock(uint16_t index, bool on);
    // The steps of dispatch: the visibility timer, requests with a record,
    // the others, and the longer requests of both.
    void pollVisibility(const WindowMessage& m);
    void serveRecordRequest(uint32_t code, uint16_t index, const WindowRequest* record);
    void serveRequest(const WindowMessage& m, uint16_t index);
    void toggleFullscreen(WindowSlot& slot);
    void answerFileDialog(uint16_t index, const WindowRequest& record);
    void startDrag(const WindowRequest& record);
    void beginPointerDrag(NativeWindow window, const WindowMessage& m);
    void showState(uint16_t index, int32_t state);
    void applyLimits(uint16_t index, const WindowRequest& record);
    void setVisibilityPolling(uint16_t index, bool on);
    void noticeTaken(const ReleaseNotice& notice);
    void postDestroyAndRelease(uint16_t index, void* userData);

    WindowLayerI* layer_;
    // Launch record.
    int32_t argc_ = 0;
    char** argv_ = nullptr;
    detached::StartOptions options_;
    static char* emptyArgv_[2];
    UIThreadEntry entry_ = nullptr;
    void* entryUser_ = nullptr;
    jx::Thread uiThread_;
    EventQueue events_;
    ReleaseQueue releases_;
    std::recursive_mutex mutex_;
    // Index pool.
    uint16_t used_ = 0;
    uint16_t capacity_ = kMaxWindows;
    uint16_t dense_[kMaxWindows];
    uint16_t position_[kMaxWindows];
    WindowSlot slots_[kMaxWindows];
    NativeWindow mainWindow_ = 0;
    // Relative mouse mode.
    NativeWindow lockedWindow_ = 0;
    int32_t savedX_ = 0, savedY_ = 0, restoreX_ = 0, restoreY_ = 0;
    bool restorePending_ = false;
    // Cursor.
    int32_t cursorKind_ = 0;
    uint64_t customCursor_ = 0;
    bool cursorWanted_ = true;
    // Modal state.
    NativeWindow modalWindow_ = 0;
    std::vector<NativeWindow> disabledWindows_;
    bool started_ = false;
    bool quitRequested_ = false;
    // Set while some window with a native window is reported not visible.
    bool anyWindowHidden_ = false;
    std::atomic<uint8_t> keyCapture_[kMaxWindows] = {};
    mutable std::mutex imeMutex_;
    ImeArea imeArea_;
};

// The process's platform object (null when none exists).
DetachedPlatform* platformInstance();
void setPlatformInstance(DetachedPlatform* platform);
// Posts a simple event to the running platform from any thread, also one
// the platform does not know of (a signal waiter): the window thread pushes
// it while its loop runs, and the instance cannot be cleared, and so not
// deleted, while the request is handed over. False without one.
bool postToPlatformInstance(uint16_t window, uint32_t kind);

// The default UI thread body: runs the detached back end.
int32_t runUIThreadApp(int argc, char** argv, const detached::StartOptions& options);

} // namespace qv::platform

namespace qv::platform {

// The program entry over a window layer: creates the platform object, opens
// the main window at 1280 x 720 (or the size set with setInitialWindowSize),
// runs the loop and answers the UI thread's result. When no main window can
// be made, one line goes to standard error and the result is 1.
int32_t runPlatformProgram(WindowLayerI* layer, int argc, char** argv, void* userData,
                           UIThreadEntry entry = nullptr, void* entryUser = nullptr);

// Drop-target callbacks (window thread): the client point is packed as x in
// the low and y in the high 32 bits. Nothing is posted for an unknown window.
void onDropTargetEnter(DetachedPlatform* platform, NativeWindow window, const std::vector<std::string>& paths,
                       uint64_t point);
void onDropTargetOver(DetachedPlatform* platform, NativeWindow window, uint64_t point);
void onDropTargetLeave(DetachedPlatform* platform, NativeWindow window);
void onDropTargetDrop(DetachedPlatform* platform, NativeWindow window, const std::vector<std::string>& paths,
                      uint64_t point);

// The result of a native menu, for window 0, pushed under the platform mutex.
// This platform offers no native menus, so nothing produces it yet.
void postMenuClosedEvent(DetachedPlatform& platform, int32_t choice);

// Touch-pad callbacks (window thread); window 0xFFFF is ignored.
void onManipulationBegin(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y,
                         int32_t modifiers);
void onManipulationPan(DetachedPlatform* platform, uint16_t window, int32_t stepX, int32_t stepY,
                       int32_t modifiers);
void onManipulationPanEnd(DetachedPlatform* platform, uint16_t window);
void onManipulationZoomBegin(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y);
void onManipulationZoom(DetachedPlatform* platform, uint16_t window, float zoom, float zoom2, float zoom3);
void onManipulationZoomEnd(DetachedPlatform* platform, uint16_t window);
void onManipulationFinished(DetachedPlatform* platform, uint16_t window, int32_t x, int32_t y);

} // namespace qv::platform
