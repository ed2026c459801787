#pragma once
// The share of the thread's UI context that the widget core owns: the
// creation scope, the hover, capture and focus roles, the live widget
// count, the chain upkeep requests, the tree signals and the global value
// table. Services of later layers (focus navigation, pointer tracking,
// tooltips, kinetic scrolling, animations, layers) are reached through
// WidgetServices; without one each of them does nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/font_description.h"
#include "base/function.h"
#include "base/immutable_string.h"
#include "base/slot.h"
#include "base/ui_config.h"
#include "platform/window_layer.h"
#include "ui/core/core.h"
#include "ui/core/pointer_state.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"
#include "ui/core/widget_value.h"

namespace qv {

class QVWidget;
class WidgetAnimationManager;
class TextSelectArea;
class KineticScrollPool;
class StyleContext;
class FontRegistry;
struct WidgetEvent;
struct Viewport;
class ViewportManager;
class WindowCloser;
struct Core;
struct InputRecord;
struct TouchDragState;
struct TouchDragStateDeleter {
    void operator()(TouchDragState* state) const;
};

// The focus navigator's memory: the rectangle (root coordinates) that the
// last directional move focused and its direction (0 none).
struct FocusNavigator {
    jx::Rect lastRect;
    int32_t direction = 0;

    // Moves focus from `from` for a key: a direction, or Tab order; true when focus moved.
    static bool navigateByKey(QVWidget* from, int32_t key, int32_t modifiers);
    // Directions: 1 left, 2 up, 3 right, 4 down.
    static bool searchDirection(QVWidget* container, QVWidget* from, int32_t direction, QVWidget* root,
                                const jx::Rect* reference, int32_t reason);
    // The score of a candidate rectangle against the reference, both oriented
    // so that the move goes toward larger x.
    static int64_t measure(const jx::Rect& reference, const jx::Rect& candidate, int64_t* primaryDistance,
                           double* primaryRatio, double* crossRatio);
};

// Tab-order navigation from a widget; true when focus moved.
bool moveFocusSequential(QVWidget* from, bool forward, int32_t reason);
// The focus direction of a key with these modifiers (0 none).
int32_t focusDirectionForKey(int32_t key, int32_t modifiers);

// Per key code: modifiers (low byte), pressed (bits 8..11) and repeat
// (bits 12..15), and the values stored at the press. The entry of
// key::kCapsLockState holds 1 in its low byte while Caps Lock is on.
struct KeyState {
    uint16_t word = 0;
    int32_t raw = 0;
    int32_t character = 0;
    int32_t scanKey = 0;
    bool isPressed() const { return (word & 0x0F00) != 0; }
};

// Services the widget core calls out to. The base answers as a context
// without the service: nothing to forget, nothing to release.
// Where a tree is shown in a platform window: the viewport's origin in
// screen pixels and its logical and platform widths.
struct ViewportMapping {
    int32_t originX = 0, originY = 0;
    int32_t logicalWidth = 0, platformWidth = 0;

    // Platform pixels to logical pixels and back; only the widths give the factor.
    WidgetPoint scalePoint(WidgetPoint p) const;
    WidgetPoint unscalePoint(WidgetPoint p) const;
};

class WidgetServices {
public:
    virtual ~WidgetServices() = default;
    // Moves the focus on from `from` in Tab order.
    virtual bool moveFocusSequential(QVWidget* from, bool forward, int32_t reason) {
        return qv::moveFocusSequential(from, forward, reason);
    }
    // The kinetic scroll pool releases the widget's scroller.
    virtual void releaseKineticScroller(QVWidget* widget);
    // Every animation that targets the widget is aborted and deleted.
    virtual void finishAnimationsOf(QVWidget* widget);
    // The layer pool takes a cached layer back.
    virtual void releaseLayer(uint16_t /*handle*/) {}
    // The platform window that shows a root's tree; false when viewports
    // are not platform windows or the tree has no viewport.
    virtual bool viewportMapping(const QVWidget* /*root*/, ViewportMapping& /*out*/) { return false; }
    // The effective DPI of the viewport that shows a root's tree (its scale
    // times its zoom), 0 when it has none.
    virtual int32_t viewportDpi(const QVWidget* /*root*/) { return 0; }
    // The stacking order of the viewport that shows a root's tree, -1 when it has none.
    virtual int32_t viewportOrder(const QVWidget* /*root*/) { return -1; }
    // The window closer forgets a viewport whose record is released.
    virtual void forgetViewport(Viewport* /*viewport*/) {}
    // The tooltip manager closes its tooltip and cancels a pending show.
    virtual void closeTooltip() {}
    // Touch, touch-pad pan and pinch records of a viewport's root; false when
    // not handled. The base runs the widget core's touch handling.
    virtual bool touchInput(QVWidget* root, const InputRecord& record);
    // Drags from outside the program (enter, over, leave, drop); answers the
    // drop effect. The base carries them on a drag handler widget.
    virtual int32_t outsideDrag(QVWidget* root, const InputRecord& record,
                                const std::vector<jx::ImmutableString>& paths);
    // Kinetic scrolling (the base goes through the context's kinetic scroll
    // pool): a press ends a drag; a lost capture flings it; drag-to-scroll.
    virtual void endKineticDrag(QVWidget* widget);
    virtual void flingKineticDrag(QVWidget* widget);
    virtual void dragToScroll(QVWidget* widget, int32_t dx, int32_t dy, WidgetPoint travel);
    // Touch scrolling and touch-pad gestures, on the kinetic scroller's side.
    // Whether the widget's scroller is flinging.
    virtual bool isKineticFlinging(QVWidget* widget);
    // Drag-to-scroll by a movement; mode 0 pointer, 1 touch, 2 immediate
    // (touch-pad pans). True when it scrolled.
    virtual bool scrollByDrag(QVWidget* widget, int32_t dx, int32_t dy, WidgetPoint travel, int32_t mode);
    // The widget's kinetic scroll stops where it is (settling).
    virtual void stopKineticScroll(QVWidget* widget);
    // A touch-pad drag begins on the scrollable ancestor of the widget that
    // allows it; answers that container, or null.
    virtual QVWidget* beginTouchPadDrag(QVWidget* widget);
    // The container's scroller flings with a factor; false without a scroller.
    virtual bool flingKinetic(QVWidget* container, double factor);
    // The container's scroller begins a pinch at a point of its scroll
    // target; false without one.
    virtual bool beginKineticPinch(QVWidget* container, WidgetPoint at);
    // The scroller applies a pinch: the scale, its ratios per axis, the
    // centre now and where the pinch started; false without a scroller.
    virtual bool applyKineticPinch(QVWidget* container, double scale, double ratioX, double ratioY,
                                   WidgetPoint centre, WidgetPoint start);
    // The long-click timer (the base runs the context's own timer).
    virtual void startLongClick(QVWidget* widget);
    virtual void cancelLongClick(QVWidget* widget);
    // Scrolls the ancestors so that the widget becomes visible.
    virtual void scrollIntoView(QVWidget* widget);
    // The platform message box for the viewport of a widget. The answer (a
    // platform::MessageBoxAnswer number, 0 when closed without a button)
    // comes through `result` later; a platform that cannot show one calls it
    // at once with 0. The base has no platform box.
    virtual void showMessageBox(QVWidget* /*widget*/, const platform::MessageBoxRequest& /*request*/,
                                jx::Function<void(int32_t)> result) {
        if (result) result(0);
    }
    // A custom cursor (for CursorInfo::cursor) from the cursor file at a
    // virtual-file-system path, or from the path on disk when the file
    // systems hold no data there; the chosen image keeps its hot spot. Null
    // when there is no back end or it refuses the file. The handle lives
    // until freeCursor. The base has none.
    virtual const void* loadCursorFile(const char* /*path*/) { return nullptr; }
    // Gives a loaded cursor back to the back end, once no widget answers it
    // any more; a cursor still shown is replaced by its kind first.
    virtual void freeCursor(const void* /*cursor*/) {}
    // Whom the loaded cursors belong to: a cursor loaded while one value was
    // answered is no cursor once another is (a UI context of a later run,
    // with a back end and display connection of its own). The base answers 0.
    virtual uint64_t cursorOwner() const { return 0; }
};

class WidgetContext {
public:
    enum : uint8_t {
        kHoverChainRequest = 0x20,
        kFocusChainRequest = 0x40,
        kCaptureChainRequest = 0x80,
    };

    WidgetContext();
    ~WidgetContext();
    WidgetContext(const WidgetContext&) = delete;
    WidgetContext& operator=(const WidgetContext&) = delete;

    // The calling thread's context, or null.
    static WidgetContext* current();
    static void setCurrent(WidgetContext* context);

    // Creation scope read by every widget constructor.
    jx::FontDescription scopeFont;
    float scopeScale = 1.0f;

    QVWidget* focused = nullptr;
    QVWidget* hovered = nullptr;
    QVWidget* captured = nullptr;
    uint8_t capturedButton = 0;
    uint32_t liveWidgets = 0;
    // Input flags: bit 0 capture from touch, bit 1 focus visible, bit 2
    // cancel click, 0x20/0x40/0x80 the chain upkeep requests.
    uint8_t inputFlags = 0;
    uint8_t announcing = 0;

    jx::SlotList<QVWidget*> widgetDeleted;
    jx::SlotList<QVWidget*, uint8_t*> widgetDying;
    jx::SlotList<QVWidget*, QVWidget*, QVWidget*, int32_t> childInserting;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childAdded;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childRemoving;
    jx::SlotList<QVWidget*, QVWidget*, int32_t> childRemoved;
    // This context's widget animations and the widgets waiting for theirs
    // to end; its hooks on widgetDying and childAdded let a closing
    // animation veto a deletion and an insertion start an opening one.
    WidgetAnimationManager& widgetAnimations() { return *widgetAnimations_; }

    std::vector<WidgetSafePtrT<QVWidget>> previousCaptureChain;
    std::vector<WidgetSafePtrT<QVWidget>> previousFocusChain;
    std::vector<WidgetSafePtrT<QVWidget>> previousHoverChain;

    WidgetValueTable globalWidgetValues;

    // Widgets whose deletion was asked for during their layout pass.
    std::vector<WidgetSafePtrT<QVWidget>> deferredDeletes;

    // ---- records of the text widgets ----
    // The open text select areas: an area pushes itself when its layout
    // starts and pops when it ends; the last one is the innermost.
    std::vector<TextSelectArea*> textSelectSources;
    // Search terms that list rows publish while their children lay out and
    // paint; the generation changes whenever the publisher changes the text.
    struct TextEntry {
        jx::ImmutableString text;
        uint32_t generation = 0;
    };
    std::vector<TextEntry> textEntryStack;
    // The text areas' shared scratch and context-menu record, made by the
    // text library on first use and destroyed with the context.
    std::unique_ptr<void, void (*)(void*)> textAreaMenuState{nullptr, nullptr};
    // The log views' shared context-menu items, made by the developer
    // tools on first use and destroyed with the context.
    std::unique_ptr<void, void (*)(void*)> logContextMenuState{nullptr, nullptr};
    // Deletes the widgets kept in deferredDeletes (each through removeAndDelete).
    void processDeferredDeletes();
    // The widget core's share of the frame when the input core drives it
    // alone: hover and focus upkeep, the re-hover under a still pointer, the
    // cursor of the pointer target and the sweep of closed viewports. A UI
    // context runs the same steps in its own frame order.
    void frameUpdate();
    // Hover leaves a widget that is no longer shown (unless the pointer is captured).
    void upkeepHover();
    // Focus leaves a widget that is no longer shown for the nearest shown
    // ancestor chain, or is cleared.
    void upkeepFocus();
    // When no pointer input came this frame and nothing holds the pointer,
    // hovers the widget now under the last pointer position: hover follows
    // widgets that moved under a still pointer. Runs after layout.
    void rehoverUnderStillPointer();
    // The cursor of the pointer target; false when no widget takes the pointer.
    bool pointerCursor(CursorRecord& cursor);
    // The cursor of the pointer target (the captured, else the hovered
    // widget, or the nearest ancestor that could be hit) into the core's
    // cursor fields; after every pointer button and in the frame update.
    void findPointerTarget();
    // Lets go of the pointer capture (a drop ended the drag).
    void releaseCapture();
    // The first widget from the captured (else hovered) widget up that could be hit.
    QVWidget* pointerTargetShown() const;

    // ---- pointer state ----
    WidgetPoint dragOrigin;
    WidgetPoint localPointerPosition;
    WidgetPoint pressPositionInRoot;
    WidgetPoint pointerPositionInRoot;
    WidgetPoint deltaReference;
    WidgetPoint pressTravel;
    int32_t pressTravelSquared = 0;
    // Second flags byte: bit 0 commit key released (initially set), bit 1 pressed by pointer.
    enum : uint8_t { kCommitReleased = 0x1, kPressedByPointer = 0x2 };
    uint8_t inputFlags2 = kCommitReleased;
    PointerState pointerState;
    PointerTracker touchPoints;
    // The widget that may be activated by the current press, and the active activating widget.
    WidgetSafePtrT<QVWidget> activationCandidate;
    WidgetSafePtrT<QVWidget> activeActivating;
    // The activation links of the activating widgets, oldest first.
    jx::LinkList activationList;
    // The UI context's window closer (closes a viewport's windows one by
    // one on a platform close request); none without a UI context.
    WindowCloser* windowCloser = nullptr;

    // ---- focus ----
    int32_t focusLockCount = 0;
    int32_t nestingCount = 0;
    FocusNavigator focusNavigator;
    KeyState keyStates[key::kCount + 1];
    // Whether Caps Lock was on at the last key event of this context.
    bool capsLockOn() const { return (keyStates[key::kCapsLockState].word & 0xFF) != 0; }
    WidgetSafePtrT<QVWidget> keyWidgets[110];
    struct GamepadRepeat {
        int32_t key;
        double due;
    };
    // Ordered by due time.
    std::vector<GamepadRepeat> gamepadRepeats;
    void scheduleGamepadRepeat(int32_t key, double due);
    void cancelGamepadRepeat(int32_t key);
    // A gamepad button went down or up (not on a repeat): its repeats start
    // gamepadRepeatStartDelay after the press and end with the release. A
    // UI context that keeps the repeats itself installs the keeper; without
    // one this context's own schedule keeps them.
    void gamepadButtonChanged(int32_t key, bool pressed);
    jx::Function<void(int32_t, bool)> gamepadRepeatKeeper;

    // ---- window registry signals ----
    jx::SlotList<QVWidget*, const WidgetEvent&, bool&> eventHook;
    jx::SlotList<QVWidget*, bool&> hoverVeto;
    jx::SlotList<QVWidget*, bool, int32_t> focusSignal;
    jx::SlotList<Viewport*, bool> viewportVisibility;
    jx::SlotList<> platformFrame;
    // The owner's signal of every frame it produces (the UI context's);
    // frameSignalList() falls back to platformFrame without one.
    jx::SlotList<>* frameSignal = nullptr;
    jx::SlotList<>& frameSignalList() { return frameSignal ? *frameSignal : platformFrame; }
    // The viewport holding the platform focus changed (new, previous; the
    // new one is null when the program's windows lost it).
    jx::SlotList<Viewport*, Viewport*> activeViewportChanged;
    // A viewport was raised above the others.
    jx::SlotList<Viewport*> viewportRaised;

    // ---- context of the input ----
    UIConfig config;
    // The animation clock in seconds. Each frame of the Core copies it from
    // clockSource when one is set (the UI context's animation time); tests
    // set it by hand.
    double clock = 0.0;
    const double* clockSource = nullptr;
    // The length of the current frame in seconds (the UI context's frame
    // delta when one is joined); without a source a frame is 1/60 s.
    const double* frameDeltaSource = nullptr;
    double frameDelta() const { return frameDeltaSource ? *frameDeltaSource : 1.0 / 60.0; }
    Core* core = nullptr;
    ViewportManager* viewports = nullptr;
    // The viewport that last received pointer input, and whether input came this frame.
    Viewport* inputViewport = nullptr;
    bool inputArrived = false;
    bool quitRequested = false;
    bool repaintRequested = false;
    int32_t forcedFrames = 0;
    // The previous input-method composition text.
    jx::ImmutableString compositionText;
    // The pending file dialog's callback (request id, outcome, paths).
    jx::Function<void(int32_t, uint8_t, const std::vector<jx::ImmutableString>&)> pendingFileDialog;
    // The request id the pending file dialog's answer carries.
    int32_t pendingFileDialogId = 0;
    // The close request of a viewport; without one the viewport manager closes it.
    jx::Function<bool(Viewport*)> closeRequestVeto;
    // The desktop's colour scheme changed (the input core's kind 28).
    jx::Function<void(uint8_t)> colorSchemeChanged;

    // Touch gestures, the long-click timer and the drag records of this
    // context, made on first use.
    std::unique_ptr<TouchDragState, TouchDragStateDeleter> touchDrag;
    TouchDragState& touchDragState();

    // Set when the context is joined to a UI context: its style context
    // (the default of roots without one) and the process's font registry.
    StyleContext* styleContext = nullptr;
    FontRegistry* fontRegistry = nullptr;

    // The UI context's kinetic scroll pool; without one (or without
    // scroller records in it) every scrolling request moves at once.
    KineticScrollPool* kineticScrollPool = nullptr;

    WidgetServices* services = nullptr;
    WidgetServices& service() { return services ? *services : noServices_; }

private:
    WidgetServices noServices_;
    // Last, so that it goes first, while the signals it hooks still live.
    std::unique_ptr<WidgetAnimationManager> widgetAnimations_;
};

// Raises the calling thread's context's nesting count for a scope (while a
// popup or dialog is built and placed).
class UIContextNestingGuard {
public:
    UIContextNestingGuard() : context_(WidgetContext::current()) { enter(context_); }
    ~UIContextNestingGuard() { leave(context_); }
    UIContextNestingGuard(const UIContextNestingGuard&) = delete;
    UIContextNestingGuard& operator=(const UIContextNestingGuard&) = delete;
    static void enter(WidgetContext* context) {
        if (context) ++context->nestingCount;
    }
    static void leave(WidgetContext* context) {
        if (context) --context->nestingCount;
    }

private:
    WidgetContext* context_;
};

// Makes a context current for the lifetime of the scope.
class ScopedWidgetContext {
public:
    ScopedWidgetContext() : previous_(WidgetContext::current()) { WidgetContext::setCurrent(&context); }
    ~ScopedWidgetContext() { WidgetContext::setCurrent(previous_); }
    WidgetContext context;

private:
    WidgetContext* previous_;
};

} // namespace qv
