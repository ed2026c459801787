/*
 * Turns pointer drags and wheel movement into whole detents and shows the result on a knob graphic
 * that wraps round. onEvent sorts the input; the drag and wheel methods collect fractions in
 * separate remainders and pass whole steps to advance, which moves the position and tells the step
 * handler. The push switch runs alongside through setPushed, from a press with the modifiers until
 * release or loss of capture.
 */
#include "audio_ui/encoder.h"

#include <algorithm>
#include <cmath>

#include "ui/core/pointer_state.h"
#include "ui/widgets/button.h"

namespace qv {

QVEncoder::QVEncoder() {
    setProcedural(true);
    setDragTooltip(false);
    applyRange({0.0, 1.0});
    // Going through the setter also sets the angles and the shown value for the default count.
    setDetentsPerTurn(detentsPerTurn_);
}

QVID QVEncoder::getCssTypeId(QVID& out) {
    out = QVID("QVEncoder");
    return out;
}

jx::ImmutableString& QVEncoder::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVEncoder");
    return out;
}

void QVEncoder::setDetentsPerTurn(int32_t value) {
    // At least 2 detents, since showPosition divides by n - 1. For 24 the second angle is 23 x 360
    // / 24 = 345, so one more 15-degree step would complete the circle.
    detentsPerTurn_ = std::max(value, 2);
    setAngles(-90.0f, float(detentsPerTurn_ - 1) * 360.0f / float(detentsPerTurn_));
    showPosition();
}

void QVEncoder::showPosition() {
    const int64_t n = detentsPerTurn_;
    // The remainder of a negative position is negative in C++, hence the second step: -1 with 24
    // detents gives 23, shown as 23 / 23 = 1.
    const int64_t shown = ((position_ % n) + n) % n;
    setNormalizedValue(double(shown) / double(n - 1));
}

void QVEncoder::advance(int32_t detents) {
    position_ += detents;
    showPosition();
    if (detents != 0 && stepHandler_) stepHandler_(stepContext_, this, detents);
}

void QVEncoder::setPushed(bool pushed) {
    // Release and capture loss can both arrive for one press; the second stops here, so the
    // handler hears of each change once.
    if (uint8_t(pushed) == pushed_) return;
    pushed_ = pushed;
    setStateBits(QVButton::kStateActive, pushed);
    invalidate();
    if (pushHandler_) pushHandler_(pushContext_, this, pushed);
}

bool QVEncoder::onEncoderDrag(WidgetEvent& e) {
    engagePointerLock(e);
    const WidgetPoint moved = InputEvent::getPointerDelta(e);
    InputEvent::rebasePointerDelta(e);
    // Movement right or up counts as positive. With 6 pixels per detent, 14 pixels give 2 detents
    // and leave 2 for the next event; Ctrl makes a detent four times as long.
    dragRemainder_ += double(moved.x - moved.y);
    const float design = float((e.modifiers & kModCtrl ? 4.0 : 1.0) * dipsPerDetent_);
    const double d = double(getDpi().scaleLengthF(design)) / std::max(double(getSpeed()), 0.0001);
    const double k = std::trunc(dragRemainder_ / d);
    if (k != 0) {
        dragRemainder_ -= k * d;
        advance(int32_t(k));
    }
    return true;
}

bool QVEncoder::onEncoderWheel(const WidgetEvent& e) {
    if (e.wheelY == 0) return false;
    wheelRemainder_ += double(e.wheelY);
    const double k = std::trunc(wheelRemainder_);
    if (k != 0) {
        wheelRemainder_ -= k;
        advance(int32_t(k));
    }
    return true;
}

bool QVEncoder::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    const bool captured = getCapturedWidget() == this;
    if ((e.type == kEventMouseDown && (e.button == 1 || e.touch)) || e.type == kEventTouchDown) {
        dragRemainder_ = 0;
        // All the push modifiers must be held; a mask of 0 turns pushing by pointer off.
        if (pushModifiers_ != 0 && (e.modifiers & pushModifiers_) == pushModifiers_) setPushed(true);
        return true;
    }
    if ((e.type == kEventMouseUp && e.button == 1) || e.type == kEventTouchUp) {
        setPushed(false);
        return true;
    }
    // Mouse moves that stem from touch are swallowed, as touch moves already turn the encoder.
    if (e.type == kEventMouseMove && e.touch && captured) return true;
    if ((e.type == kEventMouseMove && e.button == 1 && captured) ||
        (e.type == kEventTouchMove && InputEvent::getPointerRecord(this, e)))
        return onEncoderDrag(e);
    if (e.type == kEventWheel) return onEncoderWheel(e);
    return false;
}

void QVEncoder::onCaptureChanged(bool captured) {
    QVKnob::onCaptureChanged(captured);
    if (!captured) setPushed(false);
}

} // namespace qv
