/*
 * Pointer events and capture loss all go through setPressed, which drops repeats, so the handler
 * sees strictly alternating presses and releases. The active state bit combines that pressed state
 * with the owner's held flag.
 */
#include "audio_ui/hardware_key.h"

#include "ui/core/pointer_state.h"
#include "ui/widgets/button.h"

namespace qv {

QVID QVHardwareKey::getCssTypeId(QVID& out) {
    out = QVID("QVHardwareKey");
    return out;
}

jx::ImmutableString& QVHardwareKey::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVHardwareKey");
    return out;
}

void QVHardwareKey::setHeld(bool held) {
    held_ = held;
    updateActiveState();
}

void QVHardwareKey::updateActiveState() {
    const bool active = pressed_ || held_;
    // Releasing a key that is still held changes nothing visible, so it skips the repaint.
    if (((widgetState & QVButton::kStateActive) != 0) == active) return;
    setStateBits(QVButton::kStateActive, active);
    invalidate();
}

bool QVHardwareKey::setPressed(bool pressed, uint32_t modifiers) {
    if (uint8_t(pressed) == pressed_) return false;
    // State is stored before the handler runs, so isPressed() already gives the new value there.
    pressed_ = pressed;
    updateActiveState();
    if (handler_) handler_(context_, this, pressed, modifiers);
    return true;
}

bool QVHardwareKey::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    const uint32_t mods = uint32_t(e.modifiers);
    if ((e.type == kEventMouseDown && (e.button == 1 || e.touch)) || e.type == kEventTouchDown)
        return setPressed(true, mods);
    if ((e.type == kEventMouseUp && e.button == 1) || e.type == kEventTouchUp) return setPressed(false, mods);
    const bool drag = (e.type == kEventMouseMove && getCapturedWidget() == this) || e.type == kEventTouchMove;
    // Sliding off releases the key; sliding back does not press it again, since that takes a new
    // down event.
    if (!drag || !pressed_ || hitTest({e.x, e.y}, e.touch != 0)) return false;
    return setPressed(false, mods);
}

void QVHardwareKey::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // No event is available here, so the release reports no modifiers.
    if (!captured && pressed_) setPressed(false, 0);
}

} // namespace qv
