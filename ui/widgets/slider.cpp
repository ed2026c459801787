#include "ui/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/style/computed_style.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {
const QVID kAxisX("axis-x");
const QVID kAxisY("axis-y");
constexpr double kLinearTolerance = 1e-4;

PreferredSize preferredOf(QVWidget& w) {
    PreferredSize size;
    w.calculateLayoutConstraints(size, AvailableSize{});
    return size;
}
} // namespace

QV_CSS_TYPE_NAMED(QVSlider)

QV_CSS_TYPE(QVSlider::Range, "QVSliderRange")
QV_CSS_TYPE(QVSlider::Thumb, "QVSliderThumb")

QVSlider::QVSlider() {
    const UIConfig* config = threadUIConfig();
    setDragDirect(config ? config->sliderJumpToPress != 0 : true);
    setWheel(config ? config->sliderWheelChangesValue != 0 : true);
    flags |= kFocusable;
    flags2 |= kParentBackground;
    addClass(kAxisX);
    range.flags |= kIgnoreInput;
    insertChild(&range, 1, lastChild(), 0);
    insertChild(&thumb, 1, lastChild(), 0);
    placeParts();
}

QVSlider::~QVSlider() {
    for (QVWidget* part : {static_cast<QVWidget*>(&thumb), static_cast<QVWidget*>(&range)})
        if (part->parent == this) removeChild(part, 0);
}

// ---- the value and its curve ----

double QVSlider::zeroPoint() const {
    const double a = minimum_, b = maximum_;
    if (a * b >= 0) return a < 0 ? 1.0 : 0.0;
    const double ra = std::pow(std::fabs(a), 1.0 / power_), rb = std::pow(std::fabs(b), 1.0 / power_);
    return ra / (rb + ra);
}

double QVSlider::valueToPosition(double v) const {
    const double a = minimum_, b = maximum_;
    if (a == b) return 0.0;
    v = std::clamp(v, a, b);
    if (std::fabs(power_ - 1.0) < kLinearTolerance) return (v - a) / (b - a);
    const double z = zeroPoint();
    if (v >= 0) {
        const double low = std::max(a, 0.0);
        // A range ending at 0 leaves no span above zero: the position is z.
        const double g = b - low > 0 ? std::pow((v - low) / (b - low), 1.0 / power_) : 0.0;
        return z + g * (1.0 - z);
    }
    const double high = std::min(b, 0.0);
    return z * (1.0 - std::pow(1.0 - (v - a) / (high - a), 1.0 / power_));
}

double QVSlider::positionToValue(double t) const {
    const double a = minimum_, b = maximum_;
    t = std::clamp(t, 0.0, 1.0);
    if (std::fabs(power_ - 1.0) < kLinearTolerance) return a + t * (b - a);
    const double z = zeroPoint();
    double base, f, span;
    if (t >= z) {
        base = std::max(a, 0.0);
        f = std::fabs(z - 1.0) > 1e-6 ? (t - z) / (1.0 - z) : t;
        span = b - base;
    } else {
        base = std::min(b, 0.0);
        f = 1.0 - t / z;
        span = a - base;
    }
    return std::clamp(base + span * std::pow(f, power_), a, b);
}

void QVSlider::setValue(double value, bool inProgress) {
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_) return;
    setFlag(kChangePending, inProgress);
    value_ = value;
    placeParts();
    WidgetEvent changed(kEventChanged);
    changed.repeat = inProgress ? 1 : 0;
    invokeEvent(this, changed);
}

void QVSlider::setRange(const jx::RangeD& r) {
    if (std::isnan(r.min) || std::isnan(r.max)) return;
    const double low = std::min(r.min, r.max), high = r.max;
    if (low == minimum_ && high == maximum_) return;
    minimum_ = low;
    maximum_ = high;
    const double kept = value_;
    value_ = std::clamp(value_, minimum_, maximum_);
    placeParts();
    if (value_ != kept) {
        WidgetEvent changed(kEventChanged);
        invokeEvent(this, changed);
    }
}

void QVSlider::setPower(double power) {
    if (!std::isfinite(power) || power <= 0) return;
    power_ = power;
}

// ---- placement ----

int32_t QVSlider::thumbLength() const {
    const PreferredSize size = preferredOf(const_cast<Thumb&>(thumb));
    return axis_ == 0 ? size.prefWidth : size.prefHeight;
}

int32_t QVSlider::travel() const {
    const jx::Rect content = getContentRect();
    return (axis_ == 0 ? content.width : content.height) - thumbLength();
}

void QVSlider::placeParts() {
    if (rect.width <= 0 || rect.height <= 0) return;
    const jx::Rect c = getContentRect();
    const PreferredSize size = preferredOf(thumb);
    const int32_t tw = size.prefWidth, th = size.prefHeight;
    const int32_t offset = int32_t(std::lround(valueToPosition(value_) * double(travel())));
    const int32_t cross = trackThickness(axis_ == 0 ? c.height : c.width);
    if (axis_ == 0) {
        placeThumb({c.x + offset, c.y + (c.height - th) / 2, tw, th});
        range.setRectInMargins({c.x, c.y + (c.height - cross) / 2, offset + tw / 2, cross});
    } else {
        const int32_t ty = c.y + c.height - offset - th;
        placeThumb({c.x + (c.width - tw) / 2, ty, tw, th});
        const int32_t top = ty + th / 2;
        range.setRectInMargins({c.x + (c.width - cross) / 2, top, cross, c.y + c.height - top});
    }
}

// The range part's "pref-height" (horizontal) or "pref-width" (vertical) in
// device pixels when it is above 0 and below the content's cross size; else
// that whole cross size.
int32_t QVSlider::trackThickness(int32_t crossSize) const {
    const css::ComputedStyle* style = range.getComputedStyle();
    if (!style) return crossSize;
    const float design = axis_ == 0 ? style->prefHeight : style->prefWidth;
    if (!(design > 0.0f)) return crossSize;
    const float scaled = getDpi().scaleLengthF(design);
    const int32_t thickness = int32_t(scaled >= 0 ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f));
    return thickness > 0 && thickness < crossSize ? thickness : crossSize;
}

void QVSlider::placeThumb(const jx::Rect& inMargins) {
    // A running thumb animation ends where the thumb now belongs.
    auto* moving = static_cast<WidgetAnimationRect*>(
        WidgetAnimations::findAnimation(&thumb, WidgetAnimationRect::staticTypeId()));
    if (!moving) {
        thumb.setRectInMargins(inMargins);
        return;
    }
    const jx::Rect shown = thumb.getRect();
    thumb.setRectInMargins(inMargins);
    moving->to = thumb.getRect();
    thumb.setRect(shown);
}

void QVSlider::animateThumbFrom(const jx::Rect& old) {
    const jx::Rect placed = thumb.getRect();
    const UIConfig* config = threadUIConfig();
    const double duration = config ? config->sliderAnimDuration : 0.15;
    const int32_t easing = config ? int32_t(config->sliderAnimEasing) : int32_t(jx::Easing::EaseOutCubic);
    AnimationManager* manager = animationManagerIfAny();
    if (placed == old || !manager || manager->instantDepth() > 0 || duration <= 0) return;
    WidgetAnimations::abortAnimationsOf(&thumb, WidgetAnimationRect::staticTypeId());
    thumb.setRect(old);
    manager->startAnimation(new WidgetAnimationRect(&thumb, old, placed), easing, duration);
}

void QVSlider::onPaint(DrawList& painter, PaintProps& props) {
    placeParts();
    QVWidget::onPaint(painter, props);
}

void QVSlider::onContentRectChanged(const jx::Rect&) {
    placeParts();
}

void QVSlider::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    placeParts();
}

void QVSlider::setAxis(int32_t axis) {
    axis_ = axis == 1 ? 1 : 0;
    addClass(axis_ == 0 ? kAxisX : kAxisY);
    removeClass(axis_ == 0 ? kAxisY : kAxisX);
    invalidate();
    placeParts();
}

void QVSlider::onFocusChanged(bool focused, int32_t reason) {
    QVWidget::onFocusChanged(focused, reason);
    if (!focused) setStateBits(kStateKeyEditing, false);
}

// ---- input ----

bool QVSlider::applyWheelDelta(float dx, float dy) {
    float step = std::fabs(dx) > std::fabs(dy) ? dx : dy;
    if (axis_ == 1) step = -step;
    const double before = value_;
    setValue(positionToValue(valueToPosition(value_) + 0.01 * double(step)), false);
    return value_ != before;
}

bool QVSlider::onPress(WidgetEvent& event) {
    if (!getDragDirect() || !thumbUsable()) return false;
    const int32_t length = thumbLength(), span = travel();
    if (span <= 0) return true;
    const jx::Rect c = getContentRect();
    const int32_t along = axis_ == 0 ? event.x - c.x : c.y + c.height - event.y;
    const double position = double(along - length / 2) / double(span);
    const jx::Rect old = thumb.getRect();
    const bool touch = event.type == kEventTouchDown;
    if (touch) {
        if (WidgetContext* ctx = WidgetContext::current())
            ctx->touchPoints.setCapture(uint16_t(event.refId), &thumb);
    } else {
        setCapturedWidget(&thumb, 1, false);
    }
    setValue(positionToValue(position), true);
    animateThumbFrom(old);
    if (!touch) {
        // The drag goes on from where the thumb was grabbed.
        const WidgetPoint grab{event.x - old.x, event.y - old.y};
        setDragOrigin(grab);
        setPressPosition(grab);
    }
    return true;
}

bool QVSlider::onDrag(WidgetEvent& event) {
    const int32_t span = travel();
    if (span < 1) return true;
    // A drag takes the thumb from wherever its press animation had it.
    WidgetAnimations::finishAnimationsOf(&thumb);
    const double moved = axis_ == 0 ? double(event.deltaX) : -double(event.deltaY);
    const double speed = dragSpeed[(event.modifiers & kModCtrl) ? 1 : 0];
    setValue(positionToValue(valueToPosition(value_) + moved * speed / double(span)), true);
    return true;
}

void QVSlider::closePendingChange() {
    if (!(sliderFlags & kChangePending)) return;
    setFlag(kChangePending, false);
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

bool QVSlider::onKey(WidgetEvent& event) {
    int32_t direction = 0;
    const int32_t k = event.key;
    if (axis_ == 1) {
        if (k == key::kUp || k == key::kGamepadUp) direction = 1;
        if (k == key::kDown || k == key::kGamepadDown) direction = -1;
    } else {
        if (k == key::kRight || k == key::kGamepadRight) direction = 1;
        if (k == key::kLeft || k == key::kGamepadLeft) direction = -1;
    }
    if (direction == 0) return false;
    if (event.type == kEventKeyDown)
        setValue(positionToValue(valueToPosition(value_) + 0.01 * direction), true);
    else if (event.type == kEventKeyUp)
        closePendingChange();
    return true;
}

bool QVSlider::onEvent(WidgetEvent& event) {
    const bool isKey = event.type >= kEventKeyDown && event.type <= kEventKeyPressed;
    // While focus is always shown, Enter has no editing mode to switch and
    // every key goes to the value.
    const WidgetContext* context = WidgetContext::current();
    const bool focusAlwaysShown = context && context->config.alwaysShowFocusVisible;
    if (isKey && !focusAlwaysShown && getFocusedWidget() == this) {
        const bool editing = widgetState & kStateKeyEditing;
        if (event.isFocusNavigationKey() && !editing) return false;
        if (event.type == kEventKeyDown && event.key == key::kEnter) {
            setStateBits(kStateKeyEditing, !editing);
            setFocusVisible(editing);
            return true;
        }
    }
    // A touch point's own events drive the slider; the pointer events the
    // primary touch point also makes are left alone.
    const bool mousePress = event.type == kEventMouseDown && !event.touch && event.button == 1 &&
                            event.target == this && getCapturedWidget() == this;
    const bool touchPress = event.type == kEventTouchDown && event.target == this && event.getTouchPoint();
    if ((mousePress || touchPress) && onPress(event)) return true;
    if ((event.type == kEventMouseMove || event.type == kEventTouchMove) && event.target == &thumb &&
        thumbHoldsPointer(event) && thumbUsable())
        return onDrag(event);
    if ((event.type == kEventTouchUp || event.type == kEventTouchCancel) && event.target == &thumb) {
        closePendingChange();
        return true;
    }
    if (event.type == kEventWheel && getWheel() && applyWheelDelta(event.wheelX, event.wheelY)) return true;
    if (isKey) return onKey(event);
    return false;
}

bool QVSlider::thumbHoldsPointer(const WidgetEvent& event) const {
    if (event.type == kEventTouchMove) {
        const PointerTracker::Slot* point = event.getTouchPoint();
        return point && point->widget == &thumb;
    }
    return !event.touch && getCapturedWidget() == &thumb;
}

void QVSlider::setPointerLock(bool locked) {
    WidgetContext* c = WidgetContext::current();
    if (!c || !c->core || !c->viewports) return;
    if (Viewport* v = c->viewports->getViewportOfWidget(this)) c->core->setPointerLockViewport(v, locked);
}

void QVSlider::setMouseLock(bool on) {
    setFlag(kMouseLock, on);
    if (!on && thumbUsable() && getCapturedWidget() == &thumb) setPointerLock(false);
}

void QVSlider::onMoved(WidgetPoint oldPosition) {
    QVWidget::onMoved(oldPosition);
    if (getCapturedWidget() != &thumb) return;
    const int32_t dx = rect.x - oldPosition.x, dy = rect.y - oldPosition.y;
    const WidgetPoint origin = getDragOrigin(), press = getPressPosition();
    setDragOrigin({origin.x + dx, origin.y + dy});
    setPressPosition({press.x + dx, press.y + dy});
}

void QVSlider::Thumb::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    setStateBits(kStatePressed, captured);
    auto* slider = jx::typedObjectCast<QVSlider>(parent);
    if (!slider) return;
    if (slider->getMouseLock()) {
        WidgetContext* c = WidgetContext::current();
        if (!captured && c && c->core) {
            // The pointer reappears over the thumb's centre.
            const WidgetPoint centre = convertToRoot({rect.width / 2, rect.height / 2});
            c->core->requestPointerRestore(centre.x, centre.y);
        }
        slider->setPointerLock(captured);
    }
    if (!captured) slider->closePendingChange();
}

} // namespace qv
