#include "ui/widgets/switch.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "ui/core/widget_animation.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {
constexpr double kSlideSeconds = 0.2;
} // namespace

QVSwitch::QVSwitch() {
    flags |= kFocusable | kClickOnCommitKey;
    fill.addClass(QVID("fill"));
    fill.flags |= kIgnoreInput;
    thumb.addClass(QVID("thumb"));
    insertChild(&fill, 1, lastChild(), 0);
    insertChild(&thumb, 1, lastChild(), 0);
}

QVSwitch::~QVSwitch() {
    WidgetAnimations::abortAnimationsOf(&thumb, nullptr);
    for (QVWidget* part : {static_cast<QVWidget*>(&thumb), &fill})
        if (part->parent == this) removeChild(part, 0);
}

QV_CSS_TYPE_NAMED(QVSwitch)

int32_t QVSwitch::getValue() const {
    return (widgetState & QVButton::kStateActive) ? 1 : 0;
}

void QVSwitch::setValue(int32_t value) {
    const bool on = value != 0;
    if (int32_t(on) == getValue()) return;
    setStateBits(QVButton::kStateActive, on);
    invalidate();
    updateThumbPosition(true);
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVSwitch::updateThumbPosition(bool animate) {
    const float target = getValue() ? 1.0f : 0.0f;
    AnimationManager* manager = animationManagerIfAny();
    if (!animate || position == target || !manager || manager->instantDepth() > 0) {
        position = target;
        placeParts();
        return;
    }
    WidgetAnimations::abortAnimationsOf(&thumb, nullptr);
    const float start = position;
    auto* slide =
        new WidgetAnimationCallback(&thumb, [this, start, target](WidgetAnimationCallback*, double p) {
            position = start + (target - start) * float(p);
            placeParts();
        });
    manager->startAnimation(slide, int32_t(jx::Easing::EaseOutCubic), kSlideSeconds);
}

void QVSwitch::placeParts() {
    const jx::Rect content = getContentRect();
    PreferredSize size;
    thumb.calculateLayoutConstraints(size, AvailableSize{});
    const int32_t w = size.prefWidth, h = size.prefHeight;
    const int32_t x = content.x + int32_t(std::lround(float(content.width - w) * position));
    const int32_t y = content.y + (content.height - h) / 2;
    thumb.setRectInMargins({x, y, w, h});
    fill.setRect({content.x, content.y, x + w / 2 - content.x, content.height});
}

void QVSwitch::onInflate(const ResourceNode* info) {
    InstantAnimationScope instant;
    QVWidget::onInflate(info);
}

void QVSwitch::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    position = getValue() ? 1.0f : 0.0f;
    placeParts();
}

bool QVSwitch::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventClick:
        if (!dragged) setValue(getValue() ? 0 : 1);
        return true;
    case kEventMouseDown:
        if (event.button != 1) return false;
        dragged = false;
        return true;
    case kEventMouseMove: {
        if (event.target != &thumb || getCapturedWidget() != &thumb) return false;
        PreferredSize size;
        thumb.calculateLayoutConstraints(size, AvailableSize{});
        const int32_t travel = getContentRect().width - size.prefWidth;
        if (travel > 0) {
            if (getPressTravel().x > 0) dragged = true;
            position = std::clamp(position + float(event.deltaX) / float(travel), 0.0f, 1.0f);
            placeParts();
        }
        return true;
    }
    default:
        return false;
    }
}

void QVSwitch::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (!captured) dragged = false;
}

void QVSwitch::Thumb::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    auto* owner = jx::typedObjectCast<QVSwitch>(parent);
    if (captured || !owner || !owner->dragged) return;
    const bool past = owner->position >= 0.5f;
    if (int32_t(past) == owner->getValue())
        owner->updateThumbPosition(true);
    else
        owner->setValue(past ? 1 : 0);
    owner->dragged = false;
}

void QVSwitch::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculatePreferredSize(out, available);
    fixToPreferredSize(out);
}

} // namespace qv
