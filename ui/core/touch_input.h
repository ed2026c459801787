#pragma once
// Touch points, touch-pad pans and pinches, the two-finger gesture decoder
// and the long-click timer. The viewport root's touch records arrive here
// from the Core's dispatcher (WidgetServices::touchInput); the first touch
// point also drives the ordinary pointer path, so widgets written for the
// mouse work with touch.
#include <cstdint>
#include <memory>

#include "base/function.h"
#include "base/message_queue.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
struct WidgetEvent;
struct InputRecord;
class WidgetContext;

// A held press becomes a long click after the configured delay, one timer per UI context.
class LongClickTimer : public MessageHandler {
public:
    explicit LongClickTimer(MessageQueue* queue) : MessageHandler(queue) {}
    ~LongClickTimer() override = default;

    static QVID messageId() { return QVID("LongClickTimer"); }

    void start(QVWidget* widget, bool touch);
    void cancel();
    void onMessageReceived(Message& message) override;

    QVWidget* watched() const { return widget_.get(); }
    bool touch() const { return touch_ != 0; }

private:
    WidgetSafePtrT<QVWidget> widget_;
    uint8_t touch_ = 0;
};

// The touch-pad gesture in progress.
struct TouchGesture {
    enum : int32_t { kNone = 0, kDragging = 1, kPinching = 2, kWheelPan = 3 };
    int32_t state = kNone;
    WidgetSafePtrT<QVWidget> target;
    // Root coordinates; for a pinch also in the target's coordinates.
    WidgetPoint start;
    WidgetPoint startInTarget;
};

struct LayoutGapDragState;
struct LayoutGapDragStateDeleter {
    void operator()(LayoutGapDragState* state) const;
};

// Per UI context: the gesture, the long-click timer, the handler of a drag
// that comes from outside the program and the gap drag of box layouts.
struct TouchDragState {
    TouchGesture gesture;
    LongClickTimer longClick{currentMessageQueue()};
    WidgetSafePtrT<QVWidget> outsideDragHandler;
    // The widget whose outgoing platform drag runs (until the left release).
    WidgetSafePtrT<QVWidget> outgoingDragSource;
    std::unique_ptr<LayoutGapDragState, LayoutGapDragStateDeleter> gapDrag;
};

// The root touch operations; positions are in the root's coordinates.
bool handleTouchDown(QVWidget* root, WidgetPoint position, int32_t touchId, int32_t modifiers);
bool handleTouchMove(QVWidget* root, WidgetPoint position, int32_t touchId, int32_t modifiers);
bool handleTouchUp(QVWidget* root, WidgetPoint position, int32_t touchId, int32_t modifiers);
bool handleTouchCancel(QVWidget* root, int32_t touchId);

// Touch-pad gestures. The pan's wheel notches are measured against the
// viewport's pixel size (viewportWidth, viewportHeight).
bool handlePanBegin(QVWidget* root, WidgetPoint position, int32_t modifiers);
bool handlePanUpdate(QVWidget* root, int32_t dx, int32_t dy, int32_t modifiers, int32_t viewportWidth,
                     int32_t viewportHeight);
bool handlePanEnd(QVWidget* root);
bool handlePinchBegin(QVWidget* root, WidgetPoint position);
bool handlePinchZoom(QVWidget* root, float scale, WidgetPoint point);
bool handlePinchEnd(QVWidget* root);
void handleFlingStop(QVWidget* root, WidgetPoint position);

// One record of the Core's queue (touch kinds, pan, pinch, fling stop).
bool dispatchTouchRecord(QVWidget* root, const InputRecord& record);

// LongClick, then ContextMenu when unhandled, for a widget that still holds the capture.
void fireLongClick(QVWidget* widget, bool touch);

// Two-finger zoom and pan on a scroll container, for widgets that embed it
// and feed it their touch events.
class TouchGestureDecoder {
public:
    enum : int32_t { kIdle = 0, kPinching = 1, kOneFingerLeft = 2 };
    static constexpr uint8_t kMaxPoints = 4;

    virtual ~TouchGestureDecoder() = default;
    virtual void setTarget(QVWidget* container);
    virtual bool onEvent(const WidgetEvent& event);

    // (scale, new centre, movement of the centre)
    jx::Function<void(double, WidgetPoint, WidgetPoint)> onZoom;
    jx::Function<void(WidgetPoint)> onGestureStart;
    jx::Function<void()> onGestureEnd;

    int32_t state() const { return state_; }
    uint8_t activePoints() const { return active_; }

private:
    struct Point {
        WidgetPoint root;
        uint16_t slot = 0xFFFF;
    };
    Point* recordFor(uint32_t slot);
    void pinchUpdate();
    WidgetPoint centreOf(WidgetPoint a, WidgetPoint b) const;

    uint8_t active_ = 0;
    Point points_[kMaxPoints];
    WidgetSafePtrT<QVWidget> container_;
    int32_t state_ = kIdle;
};

} // namespace qv
