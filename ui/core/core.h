#pragma once
// The input core: the platform input queue and dispatcher at the head of
// the process environment. The frame step of the UI contexts reads and
// writes the fields below.
//
// The wake timeout says how long the UI thread may sleep after the current
// frame. It is raised to kNoWakeTimeout before the UI contexts are updated,
// lowered by them, and read by the back end as the longest wait.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/immutable_string.h"
#include "platform/window_layer.h"

namespace qv {

struct Viewport;
class QVViewportRoot;
class QVWidget;

// What the back end shows as the pointer's cursor (as QVWidget::resolveCursor answers it).
struct CursorRecord {
    int32_t shape = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    // A custom cursor the widget answers (a loaded cursor file); it takes
    // the place of the shape. Null: the shape is shown.
    const void* handle = nullptr;
    friend bool operator==(const CursorRecord&, const CursorRecord&) = default;
};

// Filled in by the back end at start.
struct PlatformDescription {
    enum : uint32_t {
        kKeepNativeData = 1u << 0,
        kFileDrops = 0x40u,
        kPlatformViewports = 0x800u,
        kFileDialogs = 1u << 31,
    };
    const char* backendName = "";
    const char* backendShortName = "";
    const char* rendererName = "";
    uint32_t features = 0;
    // Host clipboard hooks; both null unless a host application installs them.
    void (*getClipboardText)(jx::ImmutableString& out) = nullptr;
    void (*setClipboardText)(jx::StringView text) = nullptr;
};

class WidgetContext;

// One queued notification of the platform or the automation driver.
// Positions are relative to the viewport's root; fields a kind does not use are 0.
struct InputRecord {
    uint32_t kind = 0;
    Viewport* viewport = nullptr;
    int32_t x = 0, y = 0;
    int32_t button = 0;
    int32_t modifiers = 0;
    uint8_t pressed = 0;
    uint8_t repeat = 0;
    float dx = 0, dy = 0;
    int32_t key = 0, raw = 0, character = 0, scanKey = 0;
    int32_t touchId = 0;
    int32_t state = 0;
    int32_t panX = 0, panY = 0;
    float scale = 1.0f, pointX = 0, pointY = 0;
    int32_t requestId = 0;
    uint32_t pathFirst = 0, pathCount = 0;
};

// What the program reports of the frame just ended: the renderer's
// published counters, how many draw lists the UI contexts painted and the
// UI thread's wait time-out after it (ms).
struct RendererFrameFigures {
    uint32_t counters[19] = {};
    uint32_t lists = 0;
    int32_t waitMs = 2147483647;
    // What the renderer drew again of the viewports: pixels, rectangles,
    // whether one was drawn whole, and the rectangles' bounds (x, y, w, h).
    uint32_t damagedPixels = 0, damageRects = 0;
    bool wholeFrame = false;
    int32_t damageBounds[4] = {};
};

// Frame statistics: CPU time per frame less the developer tools' share, the
// renderer's work per frame (sums and maxima), its memory at the last frame
// and the UI thread's wait time-out.
struct InputFrameStats {
    uint64_t frames = 0;
    int64_t totalCpu = 0, maxCpu = 0;
    uint64_t over2ms = 0, over8ms = 0, over16ms = 0;
    // The developer tools' own time (the excluded CPU of each frame).
    int64_t driverTotal = 0;
    uint64_t listsTotal = 0, listsMax = 0;
    uint64_t rebuildsTotal = 0, rebuildsMax = 0;
    uint64_t asyncJobsTotal = 0, asyncBuildsTotal = 0;
    uint64_t staleFrames = 0, staleListsTotal = 0;
    uint64_t trianglesTotal = 0, trianglesMax = 0;
    uint64_t drawsTotal = 0, drawsMax = 0;
    uint64_t uploadTotal = 0, uploadMax = 0;
    // Damage of the drawn frames: pixels drawn again (sum and largest),
    // frames drawn whole, frames that drew anything, and the bounds of
    // every damaged rectangle.
    uint64_t damagedPixelsTotal = 0, damagedPixelsMax = 0, wholeFrames = 0, damagedFrames = 0;
    int32_t damageBounds[4] = {};
    // Renderer memory at the last frame.
    uint64_t residentBytes = 0, cachedMeshBytes = 0, cmdlistBytes = 0, cmdlistUsed = 0;
    uint64_t frameBytes = 0, cacheTableBytes = 0, scratchBytes = 0;
    // The wait time-out of the last frame and the smallest one (ms).
    int32_t waitMs = 0;
    int32_t minWaitMs = 2147483647;
    int64_t lastSample = 0;
    bool sampled = false;
};

struct Core {
    static constexpr int32_t kNoWakeTimeout = 2147483647;
    // Bits of the flag word.
    enum : uint32_t {
        kFlagRendererFeatures = 0x1,
        kFlagBackendLookup = 0x2,
        kFlagPointLookup = 0x4,
        kFlagMoverDrag = 0x8,
    };
    enum : uint32_t {
        kPointerButton = 0,
        kWheel = 1,
        kPointerMove = 2,
        kMouseLeave = 3,
        kViewportDeactivated = 4,
        kKey = 5,
        kChar = 6,
        kReleaseHeldKeys = 7,
        kTouchDown = 8,
        kTouchUp = 9,
        kTouchMove = 10,
        kViewportLeave = 11,
        kTouchCancel = 12,
        kPanBegin = 13,
        kPanUpdate = 14,
        kPanEnd = 15,
        kPinchBegin = 16,
        kPinchZoom = 17,
        kPinchEnd = 18,
        kFlingStop = 19,
        kFocusChanged = 20,
        kWindowState = 21,
        kVisibilityChanged = 22,
        kWindowMoved = 23,
        kCloseRequest = 25,
        kPlatformFrame = 27,
        kColorScheme = 28,
        kFileDialogResult = 29,
        kDragEnter = 30,
        kDragOver = 31,
        kDragLeave = 32,
        kFileDrop = 33,
    };

    PlatformDescription platform;
    // How many consecutive frames a changed viewport is still painted.
    uint16_t repaintFrames = 1;
    // Milliseconds.
    int32_t wakeTimeout = kNoWakeTimeout;
    bool continuousRepaint = false;
    // Presents wait for the display's vertical blank (swap interval 1, else 0).
    bool verticalSync = true;
    // The viewport whose pointer is locked for a relative drag, or null.
    Viewport* pointerLockViewport = nullptr;
    // Where the pointer goes back to (root coordinates) when the lock ends.
    bool pointerRestorePending = false;
    int32_t pointerRestoreX = 0, pointerRestoreY = 0;
    CursorRecord cursor;
    Viewport* cursorViewport = nullptr;
    // The platform's monitors, the primary first (empty until the back end
    // listed them); refilled whenever the platform reports a change.
    std::vector<platform::MonitorRecord> monitors;
    // Features the renderer was asked for and supports.
    uint32_t rendererFeatures = 0;
    uint32_t flagWord = kFlagRendererFeatures | kFlagPointLookup | kFlagMoverDrag;

    // ---- the input queue ----
    std::vector<InputRecord> inputQueue;
    bool queueing = true;
    std::vector<jx::ImmutableString> pendingPaths;
    int32_t lastFileDialogRequestId = 0;
    int32_t lastPointerX = 0, lastPointerY = 0;
    int32_t modifiers = 0;
    uint16_t activeContext = 0xFFFF;
    int32_t dropEffect = 0;
    std::function<uint32_t(uint32_t)> hostKeyCallback;
    int32_t nextWaitMs = kNoWakeTimeout;
    int32_t forcedFrames = 0;
    uint32_t quitContexts = 0;
    bool allQuit = false;
    int32_t cursorKind = 0;
    const void* cursorData = nullptr;
    bool textInputRectValid = false;
    int32_t textInputRect[4] = {0, 0, 0, 0};
    uint64_t frameCounter = 0;
    InputFrameStats frameStats;
    // The renderer's running counters at the last sample (rebuilds,
    // asynchronous jobs, adopted builds): their growth is a frame's share.
    uint32_t lastRendererRunning[3] = {};
    bool rendererSampled = false;
    // CPU time the developer tools spent in the current frame.
    int64_t excludedCpu = 0;
    // The UI contexts the Core dispatches to and updates, in order.
    std::vector<WidgetContext*> contexts;
    // The CPU clock of the frame statistics (nanoseconds); tests replace it.
    int64_t (*cpuClock)() = nullptr;

    // Keeps the requested features that the renderer supports; a requested
    // one that is missing clears kFlagRendererFeatures. Answers the missing bits.
    uint32_t queryRendererFeatures(uint32_t requested, uint32_t supported) {
        rendererFeatures = requested & supported;
        const uint32_t missing = requested & ~supported;
        if (missing) flagWord &= ~uint32_t(kFlagRendererFeatures);
        return missing;
    }

    // ---- post operations (core.cpp) ----
    void postPointerButton(Viewport* v, int32_t x, int32_t y, int32_t button, bool pressed,
                           int32_t modifiers);
    void postWheel(Viewport* v, int32_t x, int32_t y, float dx, float dy, int32_t modifiers);
    void postPointerMove(Viewport* v, int32_t x, int32_t y, int32_t modifiers);
    void postMouseLeave(Viewport* v);
    void postViewportDeactivated(Viewport* v);
    void postKey(Viewport* v, int32_t key, bool repeat, int32_t modifiers, bool pressed, int32_t raw,
                 int32_t character, int32_t scanKey);
    void postKeyFromDriver(Viewport* v, int32_t key, bool repeat, int32_t modifiers, bool pressed);
    void postChar(Viewport* v, int32_t codePoint, uint8_t flag, int32_t modifiers);
    void postReleaseHeldKeys(Viewport* v);
    void postTouchDown(Viewport* v, int32_t x, int32_t y, int32_t touchId, int32_t modifiers);
    void postTouchUp(Viewport* v, int32_t x, int32_t y, int32_t touchId, int32_t modifiers);
    void postTouchMove(Viewport* v, int32_t x, int32_t y, int32_t touchId, int32_t modifiers);
    void postViewportLeave(Viewport* v);
    void postTouchCancel(Viewport* v, int32_t touchId);
    void postPanBegin(Viewport* v, int32_t x, int32_t y, int32_t modifiers);
    void postPanUpdate(Viewport* v, int32_t dx, int32_t dy, int32_t modifiers);
    void postPanEnd(Viewport* v);
    void postPinchBegin(Viewport* v, int32_t x, int32_t y);
    void postPinchZoom(Viewport* v, float scale, float px, float py);
    void postPinchEnd(Viewport* v);
    void postFlingStop(Viewport* v, int32_t x, int32_t y);
    void postFocusChanged(Viewport* v, bool gained);
    void postWindowState(Viewport* v, int32_t state);
    void postVisibilityChanged(Viewport* v, bool visible);
    void postWindowMoved(Viewport* v);
    void postCloseRequest(Viewport* v);
    void postPlatformFrame();
    // The desktop's colour scheme (0 none, 1 light, 2 dark): every widget
    // context's colorSchemeChanged hook gets it in the next frame.
    void postColorScheme(uint8_t scheme);
    // An answer reaches the widget context whose pending file dialog has its
    // request id; any other answer is dropped.
    void postFileDialogResult(int32_t requestId, uint8_t outcome,
                              const std::vector<jx::ImmutableString>& paths);
    // A request id no other file dialog of the process carries (never 0).
    int32_t newFileDialogRequestId();
    void postDragEnter(Viewport* v, const std::vector<jx::ImmutableString>& paths, int32_t x, int32_t y,
                       int32_t modifiers);
    void postDragOver(Viewport* v, int32_t x, int32_t y, int32_t modifiers);
    void postDragLeave(Viewport* v);
    void postFileDrop(Viewport* v, const std::vector<jx::ImmutableString>& paths, int32_t x, int32_t y);

    // ---- the frame ----
    void processInputQueue();
    // The end of a frame, after every UI context's update (quits: how many
    // of them asked to quit): the quit counts, the forced and continuous
    // frames in nextWaitMs, and the focused text field's input rectangle.
    // Whoever runs the contexts' updates calls it.
    void finishContextFrames(uint32_t quits);
    void drainInputQueue();
    void dispatchInputEvent(const InputRecord& record);
    void removeViewportEvents(Viewport* v);
    QVWidget* getKeyboardTarget(Viewport* v);
    bool viewportWantsKeyboard(Viewport* v);
    uint32_t getHostKeyCallback(uint32_t key) const { return hostKeyCallback ? hostKeyCallback(key) : 0; }
    void setPointerLockViewport(Viewport* v, bool locked);
    // Moves the pointer back to a root position when the current lock ends.
    void requestPointerRestore(int32_t x, int32_t y) {
        pointerRestorePending = true;
        pointerRestoreX = x;
        pointerRestoreY = y;
    }
    void deliverTextInput(Viewport* v, const jx::ImmutableString& text);
    // The frame statistics' sample, once per frame before the queue is
    // drained: the CPU time since the last sample less the excluded time,
    // and the renderer's figures of the frame when given.
    void takeFrameSample(const RendererFrameFigures* figures = nullptr);
    // A snapshot, everything cleared, the snapshot as the new baseline.
    void resetFrameStats();
    void resetOnShutdown();

private:
    void updateTextInputRect();
    // The drain's walk: the record being dispatched, and whether removing a
    // viewport's records took that record out of the queue.
    bool draining_ = false;
    bool currentRemoved_ = false;
    size_t drainIndex_ = 0;
    void post(InputRecord record);
    void sampleRenderer(const RendererFrameFigures& figures, bool count);
    // The per-frame renderer counters of an update that drew a list.
    void addDrawnFrame(const uint32_t* counters);
    void addFrameDamage(const RendererFrameFigures& figures);
    void dispatchKey(WidgetContext* ctx, const InputRecord& r);
    void recordInputContext(WidgetContext* ctx, Viewport* v);
    // The steps of dispatchInputEvent. inputTarget: the context a record
    // goes to, or null when it goes nowhere (a viewport that is gone, a
    // dialog answer nobody waits for).
    WidgetContext* inputTarget(const InputRecord& r);
    void pointerPressed(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r,
                        bool ctrlShift);
    void pointerReleased(WidgetContext* ctx, QVViewportRoot* root, const InputRecord& r, bool ctrlShift);
    // The pointer leaving a viewport, or the viewport deactivated or left.
    void pointerLeft(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r);
    // A viewport out of sight hears no release: the press held in it ends
    // as a cancel (no click, no drop, no pointer moved back), and the
    // buttons count as up.
    void cancelPresses(WidgetContext* ctx, Viewport* v, QVViewportRoot* root);
    void dispatchCharacter(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r);
    void releaseHeldKeys(WidgetContext* ctx, QVViewportRoot* root);
    // Focus, window state, visibility, moves and close requests.
    void dispatchWindowChange(WidgetContext* ctx, Viewport* v, QVViewportRoot* root, const InputRecord& r);
    // The paths a record names in pendingPaths.
    std::vector<jx::ImmutableString> recordPaths(const InputRecord& r) const;
    void answerFileDialog(WidgetContext* ctx, const InputRecord& r);
    void dispatchOutsideDrag(WidgetContext* ctx, QVViewportRoot* root, const InputRecord& r);
};

} // namespace qv
