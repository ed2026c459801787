/*
 * Device-dependent half of the routing template in the header: it sorts key events from others,
 * moves the focus to the view with a reason that tells arrow keys from gamepad ones, and resends
 * events as copies, so the caller's event keeps its own target.
 */
#include "ui/lists/view_key_routing.h"

namespace qv::view_keys {

namespace {

constexpr int32_t kFocusReasonArrow = 148, kFocusReasonGamepad = 84, kFocusReasonOther = 4;

bool isPadArrow(int32_t k) {
    return k == key::kGamepadUp || k == key::kGamepadDown || k == key::kGamepadLeft ||
           k == key::kGamepadRight;
}

bool isArrow(int32_t k) {
    return k == key::kUp || k == key::kDown || k == key::kLeft || k == key::kRight;
}

} // namespace

bool isKeyEvent(uint32_t type) {
    return type == kEventKeyDown || type == kEventKeyUp || type == kEventKeyPressed;
}

bool takeArrowToView(QVWidget& view, const WidgetEvent& event) {
    // Key-up and key-pressed events fail here, so the widget in the row keeps those, even for
    // arrows.
    if (event.type != kEventKeyDown || !(isArrow(event.key) || isPadArrow(event.key))) return false;
    QVWidget::setFocusVisible(false);
    QVWidget::setFocusedWidget(&view, isArrow(event.key) ? kFocusReasonArrow : kFocusReasonGamepad);
    return true;
}

void resendToView(QVWidget& view, const WidgetEvent& event) {
    WidgetEvent copy = event;
    copy.target = &view;
    QVWidget::invokeEvent(&view, copy);
}

void refocusView(QVWidget& view) {
    QVWidget::setFocusedWidget(&view, kFocusReasonOther);
}

} // namespace qv::view_keys
