#pragma once
// The viewports of a UI context: a fixed pool of 65 slots (slot 0 is the
// root of the owner tree, so at most 64 viewports), an owner tree with a
// stacking order, a QVViewportRoot per viewport, and the platform windows
// behind them through the back end's viewport services.
#include <cstdint>

#include "base/rect.h"
#include "platform/backend_detached.h"
#include "platform/backend_framework.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class QVViewportRoot;
class WidgetContext;
struct Core;

constexpr int32_t kUnsetPosition = -5555;

// One viewport. The back end reads the BackendViewport part (platform
// position and size, frame size, id, slot, clear colour and layer); the
// rest is the widget core's.
struct Viewport : public BackendViewport {
    enum : uint32_t {
        kNotifyMoveFinished = 0x1,
        kNoPointLookup = 0x4,
        kStayOnTop = 0x10,
    };

    int32_t lookupKey = 0;
    WidgetContext* widgetContext = nullptr;
    int32_t frameWidth = kUnsetPosition, frameHeight = kUnsetPosition;
    float monitorScale = 1.0f, contentScale = 1.0f;
    uint32_t repaintTime = 0;
    int32_t zStamp = -1;
    QVViewportRoot* root = nullptr;
    int16_t insets[4] = {0, 0, 0, 0}; // left, top, right, bottom
    uint8_t stateBits = 0;
    uint8_t options = 0;
    bool platformCreated = false;
    bool needsRepaint = false;
    uint8_t repaintBits = 0;
    bool moving = false;
    bool resizing = false;
    bool closing = false;
    bool closeRequested = false;
    bool visible = true;
    // The window draws its own frame (setViewportCustomFrame).
    bool customFrame = false;
    // The platform window lost the keyboard focus and has not had it back:
    // the player is in another window. Set when the viewport loses its
    // input state, cleared when it regains platform focus; until then
    // nothing should take the focus that the return gives back.
    bool focusAway = false;
    // The UI context's frame step: the zoom on top of the monitor scale,
    // whether the last frame painted the viewport, how many frames it has
    // been painted since it last changed, and the frame number of that paint.
    // needsRepaint is the step's dirty flag.
    float zoom = 1.0f;
    bool painted = false;
    uint32_t settledFrames = 0;
    uint64_t lastPaintFrame = 0;

    Viewport();
    // monitor scale x content scale x zoom, clamped to 1/128..128, times 96,
    // rounded half away from zero and limited to 1..0x3000.
    static uint16_t effectiveDpi(const Viewport& viewport);
    // The root's rectangle: the frame size less the insets.
    jx::Rect clientRect() const;
    // Back to the state after construction; the id stays.
    void reset(WidgetContext* context);
    // Logical (frame) pixels to platform pixels and back; the widths give the factor.
    WidgetPoint unscalePoint(WidgetPoint p) const;
    WidgetPoint scalePoint(WidgetPoint p) const;
    // Copies the fields the back end reads into its part.
    BackendViewport* forBackend();
};

class ViewportManager {
public:
    static constexpr uint16_t kCapacity = 65;
    static constexpr uint16_t kNone = 0xFFFF;

    explicit ViewportManager(WidgetContext* context = nullptr);
    ~ViewportManager();
    ViewportManager(const ViewportManager&) = delete;
    ViewportManager& operator=(const ViewportManager&) = delete;

    void bindContext(WidgetContext* context);
    WidgetContext* context() const { return context_; }
    // The back end's viewport services; null: no platform windows.
    void setBackend(BackendViewportI* backend) { backend_ = backend; }
    BackendViewportI* backend() const { return backend_; }

    // ---- records and pool ----
    Viewport* allocateViewport();
    Viewport* getViewportById(uint16_t id);
    bool isLive(const Viewport* viewport) const;
    Viewport* getActiveViewport() { return activeId_ == kNone ? nullptr : getViewportById(activeId_); }
    QVViewportRoot* getActiveRoot();
    void setActiveViewport(uint16_t id);
    uint16_t activeId() const { return activeId_; }
    Viewport* getOwnerViewport(Viewport* viewport);
    Viewport* getViewportOfWidget(const QVWidget* widget);
    Viewport* findViewportByWindow(int32_t key);
    Viewport* findMovingViewport();
    // Pre-order ids (owner before owned, siblings in stacking order); answers the count.
    int32_t listInZOrder(uint16_t* out, bool includeStayOnTopInPlace);
    uint16_t usedCount() const { return used_; }
    template <class F> void forEach(F&& f) {
        for (uint16_t i = 1; i < used_; ++i) f(records_[dense_[i]]);
    }

    // ---- creation and destruction ----
    Viewport* createViewportForWindow(QVWidget* window, uint32_t flags, Viewport* owner,
                                      const jx::Rect* rect);
    void markForClose(Viewport* viewport);
    void destroyViewport(Viewport* viewport);
    void destroyLinkedViewports(Viewport* viewport);
    void unlinkViewport(Viewport* viewport);
    void releaseViewportRecord(Viewport* viewport);
    void destroyAll();
    // The context's sweep: destroys every viewport with closeRequested.
    void destroyRequested();

    // ---- stacking and focus ----
    void bringToFront(Viewport* viewport);
    void restack(uint16_t id);
    bool stacksAbove(uint16_t a, uint16_t b) const;
    void setFocusedViewport(Viewport* viewport, bool gained);
    Viewport* focusedViewport() const { return focusedViewport_; }
    Viewport* announcedFocusedViewport = nullptr;

    // ---- repaint ----
    void invalidateViewport(Viewport* viewport);
    void invalidateAll();

    // ---- point lookup ----
    Viewport* viewportAtScreenPoint(WidgetPoint point);
    Viewport* findViewportAtPoint(WidgetPoint point);
    jx::Rect getScreenRectFor(Viewport* viewport);

    // ---- platform window services ----
    int32_t getPlatformWindowState(Viewport* viewport);
    // Whether the viewport's platform window has the program's own frame
    // (frame options 1 and 2: no decorations, the caption drawn by the
    // program), so that client-drawn caption buttons are wanted.
    bool hasCustomFrame(const Viewport* viewport) const {
        return viewport && backend_ && (viewport->options == 1 || viewport->options == 2);
    }
    void setPlatformWindowState(Viewport* viewport, int32_t state);
    void toggleMaximize(Viewport* viewport);
    WidgetPoint getPlatformWindowPosition(Viewport* viewport);
    WidgetSize getPlatformWindowSize(Viewport* viewport);
    void setPlatformWindowPosition(Viewport* viewport, WidgetPoint p);
    void setPlatformWindowSize(Viewport* viewport, WidgetSize s);
    void movePlatformWindow(Viewport* viewport, WidgetPoint p, WidgetSize s);
    void setPlatformWindowTitle(Viewport* viewport, const jx::ImmutableString& text);
    void setPlatformWindowOpacity(Viewport* viewport, float opacity);
    // The placement record of a window opened on the viewport: size limits,
    // activation, click-through, owner viewport, title and opacity (a title
    // of null and an opacity below 0 leave those unchanged).
    void applyPlatformPlacement(Viewport* viewport, const ViewportOptions& placement);
    // A request for the viewport's platform window (its size limits; the
    // other fields at their defaults) handed to the back end.
    void forwardToBackend(Viewport* viewport, const ViewportOptions& request);
    void setPlatformMessageHook(Viewport* viewport, void* userData, platform::SizingHook hook);
    void setViewportOption(Viewport* viewport, bool on);
    const platform::MonitorRecord* getMonitorForWindow(Viewport* viewport);
    void notifyMoveFinished(Viewport* viewport);
    void requestViewportClose(Viewport* viewport);
    // Viewports go into platform windows of their own while the context's
    // "Enable viewports" tunable is on and a back end serves them.
    bool isPlatformWindowed() const {
        return platformWindowOption && backend_ != nullptr && viewportsEnabled();
    }
    // The tunable of the bound widget context's UIConfig, else of the
    // calling thread's (the UI context that is current); off without either.
    bool viewportsEnabled() const;
    bool hasBackend() const { return backend_ != nullptr; }
    bool canUsePlatformWindows() const { return !noPlatformWindows && backend_ != nullptr; }

    // ---- pointer-driven move and resize ----
    void beginPlatformMove(Viewport* viewport, WidgetPoint pointerOffset);
    void endPlatformMove(Viewport* viewport);
    void beginPlatformResize(Viewport* viewport);
    void endPlatformResize(Viewport* viewport);

    bool noPlatformWindows = false;
    // A rig's switch on top of the tunable; the programs leave it on.
    bool platformWindowOption = true;
    int32_t zCounter = 0;

private:
    struct Link {
        uint16_t parent = kNone, firstChild = kNone, lastChild = kNone, next = kNone, prev = kNone;
        uint16_t childCount = 0;
    };
    uint16_t takeSlot();
    void freeSlot(uint16_t id);
    // Raises the viewport above its siblings, its owners first.
    void raiseChain(Viewport* viewport);
    void linkFirst(uint16_t id, uint16_t parent);
    void linkLast(uint16_t id, uint16_t parent);
    void unlinkSlot(uint16_t id);
    bool isDescendant(uint16_t id, uint16_t ancestor) const;
    void walk(uint16_t id, uint16_t* out, int32_t& n) const;
    void loseInputState(Viewport* viewport);
    void sizeRoot(Viewport* viewport);

    uint16_t used_ = 0;
    uint16_t dense_[kCapacity];
    uint16_t position_[kCapacity];
    Link links_[kCapacity];
    Viewport records_[kCapacity];
    WidgetContext* context_ = nullptr;
    BackendViewportI* backend_ = nullptr;
    uint16_t activeId_ = kNone;
    Viewport* focusedViewport_ = nullptr;
};

// Asks for a viewport's window to draw its own frame. The flag is stored;
// the windows this framework runs in give hosted children no frame of
// their own, so nothing else happens.
inline void setViewportCustomFrame(Core& /*core*/, Viewport* viewport, bool flag) {
    if (viewport && viewport->customFrame != flag) viewport->customFrame = flag;
}

} // namespace qv
