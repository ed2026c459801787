#pragma once
// Per-context managers of the standard widgets that the UI context owns and
// drives: tooltips and kinetic scrolling (the window closer is the widget
// core's).
//
// TooltipManager decides when tooltips open, move, switch and hide. While
// its context is attached it watches the pointer events of the window
// registry; the delays run as messages it posts to itself. A widget may show
// a tooltip of its own through attachTooltip (attached mode: hover changes
// and presses leave that tooltip alone).
#include <cstdint>

#include "base/message_queue.h"
#include "base/slot.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget.h"

namespace qv {

class QVTooltip;
class WidgetContext;
struct WidgetEvent;

class TooltipManager : public MessageHandler {
public:
    // The message ids the manager posts to itself.
    static const QVID kShowMessage;
    static const QVID kHideMessage;
    static const QVID kDelayedHideMessage;

    explicit TooltipManager(MessageQueue* queue = currentMessageQueue());
    ~TooltipManager() override;

    // Starts watching a context's pointer events (the current one by
    // default). The per-frame check runs on the given signal, emitted once
    // per frame (by default the context's platform frame signal).
    void attach(WidgetContext* context = nullptr, jx::SlotList<>* frameSignal = nullptr);
    // Stops watching, closes the tooltip and drops every pending message.
    void detach();
    bool attached() const { return context_ != nullptr; }
    // The manager attached to a context, or null.
    static TooltipManager* of(const WidgetContext* context);

    // A widget shows a tooltip of its own at a pointer position (root
    // coordinates); null only closes the current one.
    void attachTooltip(QVTooltip* tooltip, WidgetPoint position);
    void closeTooltip();
    // Closes the current tooltip when its target is the widget.
    void closeTooltipOf(QVWidget* widget);
    QVTooltip* getTooltipFor(QVWidget* widget) const;
    QVTooltip* currentTooltip() const { return current_; }
    bool isAttachedMode() const { return attachedMode_ != 0; }
    // Drops a pending "show".
    void cancelShow();
    // A widget whose tooltip depends on the part of it under the pointer
    // (a toolbar it draws itself) tells that the part changed while the
    // pointer rests on it: the tooltip switches, shows or hides as when
    // the pointer moves from one widget to another.
    void tooltipChangedUnderPointer(QVWidget* widget);
    // A tooltip being destroyed lets go of the manager.
    void forget(QVTooltip* tooltip);

    void onMessageReceived(Message& message) override;
    // The per-frame check: the target is gone or no longer under the pointer.
    void onFrame();

private:
    void onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    void onPointerMove();
    // The pointer came to another tooltip widget (none: away from all).
    void pointAt(QVWidget* widget);
    QVWidget* tooltipWidgetUnderPointer() const;
    void scheduleHide();
    void showFor(QVWidget* widget);
    void reuseFor(QVWidget* widget, const jx::ImmutableString& text, WidgetPoint position);
    // Posts the hide after the show duration and starts the per-frame check.
    void keepShowing(QVTooltip* tooltip);
    // Forgets the current tooltip, records the close time and closes it.
    void release(bool dropDelayedHide);
    bool followMouse() const;
    double now() const;

    WidgetContext* context_ = nullptr;
    jx::SlotList<>* frameSignal_ = nullptr;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> eventSlot_;
    jx::Slot<> frameSlot_;
    double lastCloseTime_ = -1e9;
    double lastMoveTime_ = 0.0;
    QVTooltip* current_ = nullptr;
    WidgetSafePtrT<QVWidget> lastTooltipWidget_;
    WidgetSafePtrT<QVWidget> lastHovered_;
    uint8_t attachedMode_ = 0;
};

} // namespace qv
