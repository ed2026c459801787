#pragma once
// The UI context's pointer record and its pointer tracker: up to 16 tracked
// pointers (touch points, or the mouse emulating touch) with their captures.
#include <cstdint>

#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;

struct PointerState {
    // Latest pointer position relative to the root.
    int32_t x = 0, y = 0;
    double wheelX = 0, wheelY = 0;
    // The last left press and the running click count.
    double leftPressTime = -1.0e9;
    WidgetPoint leftPressPosition;
    // Cleared by the widget base when the root is destroyed.
    const QVWidget* leftPressRoot = nullptr;
    int32_t clickCount = 0;
    // The last right press.
    WidgetPoint rightPressPosition;
    const QVWidget* rightPressRoot = nullptr;
    // Buttons 1..5.
    bool pressed[6] = {};
    int32_t pressedCount = 0;

    void setPressed(int32_t button, bool on) {
        if (button < 1 || button > 5 || pressed[button] == on) return;
        pressed[button] = on;
        pressedCount += on ? 1 : -1;
    }
    void clearPressed() {
        for (bool& p : pressed) p = false;
        pressedCount = 0;
    }
};

class PointerTracker {
public:
    static constexpr uint16_t kSlots = 16;
    static constexpr uint16_t kNone = 0xFFFF;

    struct Slot {
        QVWidget* widget = nullptr;
        WidgetPoint captureLocal;
        WidgetPoint local;
        WidgetPoint pressRoot;
        WidgetPoint root;
        WidgetPoint travel;
        WidgetPoint deltaReference;
        uint64_t id = 0xFFFF;
        bool firstTracker = false;
        bool panStarted = false;
        uint16_t slot = 0;
    };

    PointerTracker();
    // The new slot, or kNone when all 16 are in use.
    uint16_t add(uint64_t pointerId, QVWidget* widget);
    void remove(uint16_t slot);
    void releaseWidget(QVWidget* widget);
    uint16_t findById(uint64_t pointerId) const;
    void setCapture(uint16_t slot, QVWidget* widget);
    int32_t countTaps(WidgetPoint position, QVWidget* root);

    uint16_t used() const { return used_; }
    uint16_t primary() const { return primary_; }
    // The widget base forgets a destroyed root.
    void forgetRoot(const QVWidget* root) {
        if (lastTapRoot_ == root) lastTapRoot_ = nullptr;
    }
    Slot* slot(uint16_t index) {
        return index < kSlots && position_[index] < used_ ? &slots_[index] : nullptr;
    }

private:
    Slot slots_[kSlots];
    uint16_t dense_[kSlots];
    uint16_t position_[kSlots];
    uint16_t used_ = 0;
    uint16_t primary_ = kNone;
    double lastTapTime_ = -1.0e9;
    WidgetPoint lastTapPosition_;
    const QVWidget* lastTapRoot_ = nullptr;
    int32_t tapCount_ = 0;
};

// The tracked record of a slot, or null when it is not in use.
PointerTracker::Slot* touchPointById(PointerTracker& set, uint16_t slot);

struct WidgetEvent;

// Pointer movement as a widget measures it during a drag: for touch events
// from the event's tracked point, otherwise from the context's pointer fields.
struct InputEvent {
    static WidgetPoint getPointerDelta(const WidgetEvent& event);
    // Starts measuring again from the current position; touch events answer
    // that position, others 0 (and clear the press travel).
    static WidgetPoint rebasePointerDelta(const WidgetEvent& event);
    // Whether the widget holds the pointer the event comes from.
    static bool getPointerRecord(const QVWidget* widget, const WidgetEvent& event);
};

} // namespace qv
