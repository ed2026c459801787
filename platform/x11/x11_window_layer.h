#pragma once
// The window layer on an X display: one X connection owned by the window
// thread, a loop that waits on the connection, a wake-up eventfd and the
// nearest timer, native windows with EWMH hints, and the translation of X
// input into platform events.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cursor_file.h"
#include "platform/detached_platform.h"
#include "platform/window_layer.h"
#include "platform/window_timers.h"
#include "platform/x11/x11_connection_loss.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_services.h"

struct _XDisplay;
union _XEvent;

namespace qv::platform::x11 {

// X resource ids (Window, Cursor, Atom) without the Xlib header.
using XId = unsigned long;

// Screen pixels of a length given at dpi, for a screen of screenDpi, and
// back (rounded to nearest).
int32_t toScreenPixels(int32_t length, int32_t dpi, int32_t screenDpi);
int32_t fromScreenPixels(int32_t pixels, int32_t dpi, int32_t screenDpi);
// The screen DPI from an Xft.dpi resource value; 96 when absent or bad.
int32_t dpiFromResource(const char* value);

// The X error handler's own connections: their errors are handled (not
// fatal); where the handler is chained to a host's, errors of any other
// connection go to the host's handler.
void registerOwnDisplay(_XDisplay* display);
void unregisterOwnDisplay(_XDisplay* display);
bool isOwnDisplay(_XDisplay* display);
// The screen DPI (Xft.dpi) of a display asked afresh over a short
// connection; 0 when the display cannot be opened (null: $DISPLAY).
int32_t queryScreenDpi(const char* displayName);
// Gives the handler installed before a chained one back, when ours is
// still installed; false when it was not (or nothing was chained).
bool restoreHostErrorHandler();

struct X11Window {
    uint16_t index = 0xFFFF;
    uint32_t flags = 0;
    int32_t dpi = 96;                            // the window's DPI: the screen's
    int32_t width = 0, height = 0, x = 0, y = 0; // screen pixels
    bool mapped = false, enabled = true, fullscreen = false, topMost = false;
    // Activated before the server mapped it: activated once it has.
    bool activateOnMap = false;
    int32_t mode = 0;
    XId owner = 0;
    int32_t savedX = 0, savedY = 0, savedW = 0, savedH = 0; // placement before full screen
    SizingHook hook = nullptr;
    void* hookData = nullptr;
    bool leaveArmed = false;
    bool focused = false; // the keyboard focus is in the window (or a window inside it)
    bool relative = false;
    int32_t virtualX = 0, virtualY = 0;
    // In relative mode: where the latest move handled left the pointer, the
    // request serial of the mode's start (older moves are in the position
    // it started from) and of the re-centring not yet seen to take effect.
    // Once it has, the first move off the centre counts from the centre or
    // from where the pointer was before it (beforeX, beforeY), whichever
    // is nearer.
    int32_t rawX = 0, rawY = 0;
    unsigned long relativeFrom = 0, centring = 0;
    bool centringPending = false, centred = false;
    int32_t beforeX = 0, beforeY = 0;
    // A custom frame: no decorations, the top band of the client area
    // resizes. A hosted child lives inside a host's window (parent).
    bool customFrame = false, hosted = false;
    XId parent = 0;
    XId colormap = 0;        // a hosted child's own
    bool gone = false;       // destroyed on the server (with its host's window)
    bool hostHidden = false; // a hosted child whose host hid a window around it
    uint64_t frameWord = 0;
    uint32_t frameKind = 0;
    // The size asked for when the screen's DPI changed, until the server
    // has it (0: none).
    int32_t dpiWidth = 0, dpiHeight = 0;
    XId cursor = 0;           // the cursor the UI asked for
    int32_t edgeHit = 0;      // the frame band under the pointer (FrameHit)
    uint8_t claimed[32] = {}; // keys a hosted child keeps, by X key code
};

class X11WindowLayer : public WindowLayerI {
public:
    X11WindowLayer();
    ~X11WindowLayer() override;

    // Opens the display (null: $DISPLAY). On failure answers false with a
    // one-line reason.
    // chainErrorHandler: a host's process, whose handler keeps the errors
    // of the host's connections (restoreHostErrorHandler gives it back).
    bool open(const char* displayName, std::string& error, bool chainErrorHandler = false);
    _XDisplay* display() const { return display_; }
    // The name the display was opened by, for the UI thread's own
    // connection (the renderer's).
    const std::string& displayName() const { return displayName_; }
    // The screen DPI (Xft.dpi) the layer's windows are at: the one of the
    // opening, and then each the desktop sets (the root's resources change).
    int32_t screenDpi() const { return screenDpi_; }
    // The screen DPI the root's resources give now (one round trip).
    int32_t currentScreenDpi();
    void setPlatform(DetachedPlatform* platform) { platform_ = platform; }

    // A loop driven by someone else (a host's run loop): the connection's
    // descriptor and the wake-up descriptor that posted messages make
    // readable; the X events already received, and one posted message at
    // a time (false when none), without waiting.
    // -1 once the connection is lost.
    int connectionFd() const;
    int wakeFd() const { return wakeFd_; }
    void handlePendingEvents();
    // The X server went away (any thread): the layer makes no more requests
    // on the connection; its own loop asks the main window to close once
    // (not in a host's process, where the host removes the editor) and
    // then serves posted messages and timers alone.
    bool connectionLost() const { return connection_.lost(); }
    // The server closed its end of the connection (it went), whether this
    // side has read that yet or not; reads nothing.
    bool serverHungUp() const;
    bool takePendingMessage(WindowMessage& out);
    // Timers handed to the driver of the loop: called with the period for
    // a start and 0 for a stop; none set: the layer's own loop runs them.
    using TimerSink = std::function<void(NativeWindow window, uint32_t id, uint32_t milliseconds)>;
    void setTimerSink(TimerSink sink);
    // Size changes asked of the X server so far (setClientSize).
    int32_t resizeCalls() const { return resizeCalls_.load(); }
    // The size of a window of another connection (a host's); false when
    // it cannot be told (the window is gone).
    bool foreignWindowSize(NativeWindow window, int32_t& width, int32_t& height);
    // Whether a window of this layer still exists on the server (a hosted
    // child is destroyed with its host's window); any thread.
    bool windowOnServer(NativeWindow window);
    // Whether the layer has the window and has not seen it destroyed with
    // its host's window (no round trip); any thread.
    bool windowLive(NativeWindow window);

    // Handles the X events that arrive within timeoutMs (window thread);
    // answers the number handled.
    int32_t pumpEvents(int32_t timeoutMs);
    // The relative pointer mode of a window: moves are reported as a
    // virtual position that starts where the pointer is; the pointer goes
    // to the client centre, and back there whenever it strays near the
    // window's or the screen's edge (the moves back report nothing).
    void setRelativeMode(NativeWindow window, bool on) override;
    // A copy of a window's record; false for an unknown window.
    bool windowRecord(NativeWindow window, X11Window& out);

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
    // Asks the server (a round trip): a host may have sized the window
    // itself, and its last ConfigureNotify may not have been read yet.
    bool hasClientSize(NativeWindow window, int32_t width, int32_t height) override;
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
    bool pointerPosition(NativeWindow window, int32_t& x, int32_t& y) override;
    void pointerTotals(float& wheelX, float& wheelY, int32_t& modifiers) override;
    // Also before each press: a host's move reaches its hosted children.
    void refreshHostedPositions() override;
    void setCursor(NativeWindow window, int32_t kind, uint64_t customHandle, bool visible) override;
    void beginPointerDrag(NativeWindow window, int32_t kind, int32_t offsetX, int32_t offsetY,
                          int32_t minWidth = 0, int32_t minHeight = 0) override;
    // Release tokens of GL surfaces (UI thread): hold one before making a
    // surface for the window, release it once the surface is destroyed.
    // The window is destroyed only after the release, or after a few
    // seconds without one (with a line on standard error).
    void holdSurface(NativeWindow window);
    void releaseSurface(NativeWindow window);
    bool surfaceHeld(NativeWindow window);
    void awaitSurfaceRelease(NativeWindow window) override;
    // Opens the input method on the window thread.
    void firstFramePresented() override;
    // The running pointer drag: kDragNone, kDragResize, kDragMove, or a
    // frame drag (kDragFrame + the FrameHit of the band).
    static constexpr int32_t kDragFrame = 2;
    int32_t pointerDrag() const { return dragKind_; }
    // Whether XInput2 delivers the pointer (smooth scrolling) and touches.
    bool hasInput2() const { return xiOpcode_ >= 0; }
    bool hasTouch() const { return xiTouch_; }
    // One decoded XInput2 device event (an XIDeviceEvent of type evtype);
    // the loop hands them here, tests may too.
    void handleDeviceEvent(int evtype, const void* deviceEvent);
    // The scroll axes of an input device, which the loop otherwise asks
    // the server for when the device first moves.
    void setScrollAxes(int32_t device, const ScrollValuators& axes);

    // Services.
    uint32_t keyToCharacter(int32_t platformKey) override;
    std::string readClipboardText() override;
    std::string readClipboardTextUpTo(size_t maxBytes) override;
    bool writeClipboardText(const std::string& utf8) override;
    std::vector<MonitorRecord> monitors() override;
    int32_t messageBox(NativeWindow owner, const MessageBoxRequest& request) override;
    bool hasFileDialogPortal() override;
    int32_t fileDialog(NativeWindow owner, const FileDialogOptions& options,
                       std::vector<std::string>& paths) override;
    bool startDrag(const std::vector<std::string>& paths) override;
    bool clipboardHasImage() override;
    bool readClipboardImage(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) override;
    // Clipboard, monitors, dialogs, drag and drop, input method, gestures.
    X11Services& services() { return services_; }

    // The cursor of a kind (cached): its built-in image, else the theme's
    // cursors along the kind chain, else the core font's.
    XId cursorForKind(int32_t kind);
    // A cursor from the bytes of a cursor file, made like an icon: the
    // largest image with the hot spot at its centre (the built-in cursors);
    // 0 when the file cannot be read. The caller frees it (freeCursor). Any
    // thread.
    XId createCursorFromMemory(const uint8_t* data, size_t size);
    // The same from a file path.
    XId loadCursorFromFile(const std::string& path);
    // Custom cursors: the image nearest XcursorGetDefaultSize, with its own
    // hot spot.
    uint64_t cursorFromFileBytes(const uint8_t* data, size_t size) override;
    void freeCursor(uint64_t cursor) override;

private:
    using Clock = std::chrono::steady_clock;

    // A cursor of the image, with its hot spot or centred.
    XId cursorOfImage(const CursorImage& image, bool centred);

    X11Window* find(XId w);
    XId atom(const char* name);
    void handleEvent(_XEvent& ev);
    void handleKey(_XEvent& ev, bool down);
    void pointerMotion(X11Window& w, XId window, int32_t x, int32_t y, int32_t rootX, int32_t rootY,
                       unsigned long serial);
    void relativeMotion(X11Window& w, XId window, int32_t x, int32_t y, int32_t rootX, int32_t rootY,
                        unsigned long serial);
    void recentre(X11Window& w, XId window);
    void pointerButton(X11Window& w, XId window, int32_t x, int32_t y, unsigned button, bool down);
    bool followDrag(XId window, int32_t x, int32_t y, int32_t rootX, int32_t rootY);
    void endDrag();
    void showFrameCursor(X11Window& w, XId window, int32_t hit);
    bool forwardKey(_XEvent& ev, X11Window& w, bool down, bool repeat);
    void selectInput2(XId window);
    void handleInput2(_XEvent& ev);
    bool applyScroll(const void* deviceEvent);
    void applyDecorations(XId window, bool decorated);
    bool lostWhileOpening(std::string& error);
    void askServer();
    void chooseVisuals();
    void handleConfigure(_XEvent& ev, X11Window& w);
    // A hosted child hears of its host's windows being hidden and shown
    // through their structure events.
    void watchHostAncestors(XId window);
    void followHostVisibility();
    // Whether the pointer is inside the window (of that record).
    bool pointerInside(const X11Window& w, unsigned long window);
    // The root's resources changed: a new Xft.dpi moves the windows to it.
    void followScreenDpi();
    void handleFocus(_XEvent& ev, X11Window& w, bool in);
    // The window's state as its manager keeps it (_NET_WM_STATE, WM_STATE):
    // maximised or minimised by the user as well as by a request.
    // A window painted or under the pointer counts as visible.
    void noteActivity(const X11Window& w);
    // True when the mode changed (and was reported).
    bool readManagedState(X11Window& w, XId window);
    // Sets the window mode; a change is reported. True when it changed.
    bool changeMode(X11Window& w, int32_t mode);
    void postSizeMove(X11Window& w);
    // Adds or removes one state, or two at once (alsoState) in one request.
    void setNetState(XId window, const char* state, bool on, const char* alsoState = nullptr);
    void applyNormalHints(XId window, X11Window& w, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH);
    bool windowManagerPresent();
    int32_t modifiers() const;
    void resyncModifiers();
    // Posts the release of every key held down by the layer's count that the
    // server's key table has up (every held key with `all`), as a release
    // in that window.
    void releaseKeysUpMeanwhile(unsigned long window, bool all);
    // The keyboard's focus is PointerRoot: keys go to the window under the
    // pointer.
    bool focusFollowsPointer();
    // The platform that receives the events: the one set, else the process's.
    DetachedPlatform* platform() const;
    // Hands the UI's focused text area to the input method of the window a
    // key goes to, when it differs from what that method last got.
    void updateTextArea(unsigned long window);
    EventQueue* queue();

    // Reports the loss once: the main window's close request, as the
    // window manager's close button makes it (window thread).
    void reportConnectionLoss();

    _XDisplay* display_ = nullptr;
    ConnectionWatch connection_;
    bool lossReported_ = false;
    bool hosted_ = false; // opened in a host's process (chained handlers)
    int screen_ = 0;
    XId root_ = 0;
    std::atomic<int32_t> screenDpi_{96};
    int wakeFd_ = -1;
    DetachedPlatform* platform_ = nullptr;
    mutable std::mutex mutex_;
    std::deque<WindowMessage> queue_;
    WindowTimers timers_;
    TimerSink timerSink_;
    std::atomic<int32_t> resizeCalls_{0};
    bool quit_ = false;
    int32_t quitCode_ = 0;
    std::map<XId, X11Window> windows_;
    XId capture_ = 0, focus_ = 0;
    int32_t modifiers_ = 0;
    bool keyDown_[256] = {};
    float wheelX_ = 0, wheelY_ = 0;
    XId cursors_[36] = {};
    XId hiddenCursor_ = 0;
    XId wmDelete_ = 0, wmProtocols_ = 0;
    int xiOpcode_ = -1;
    bool xiTouch_ = false;
    std::map<int32_t, ScrollValuators> scroll_; // by source device
    int32_t dragKind_ = kDragNone;
    XId dragWindow_ = 0;
    int32_t dragDx_ = 0, dragDy_ = 0;
    // The least client size a resize drag keeps to.
    int32_t dragMinW_ = 1, dragMinH_ = 1;
    int32_t dragRootX_ = 0, dragRootY_ = 0;
    int32_t dragX_ = 0, dragY_ = 0, dragW_ = 0, dragH_ = 0; // placement when a frame drag began
    std::string displayName_;
    void* argbVisual_ = nullptr; // Visual* of depth 32, for translucent windows
    XId argbColormap_ = 0;
    std::mutex surfaceMutex_;
    std::condition_variable surfaceReleased_;
    std::map<XId, int32_t> surfaces_; // tokens held per window
    X11Services services_;
    unsigned long textAreaWindow_ = 0;
    bool textAreaEnabled_ = false;
    int32_t textArea_[4] = {};
};

} // namespace qv::platform::x11
