#include "ui/widgets/small_widgets.h"

#include <cmath>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "ui/core/widget_animation.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {
constexpr double kFadeSeconds = 0.2;
constexpr int32_t kEmptyStackSize = 50;
constexpr int32_t kLargeMaximum = 10000;

void fade(QVWidget* widget, float from, float to, bool deleteAfter) {
    auto* a = new WidgetAnimationOpacity(widget, from, to, deleteAfter);
    animationManager().startAnimation(a, int32_t(jx::Easing::SmoothStep), kFadeSeconds);
}
} // namespace

QV_CSS_TYPE_NAMED(QVBox)

// ---- QVStack ----

void QVStack::placeChildren() {
    const jx::Rect content = getContentRect();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->setRectInMargins(content);
}

void QVStack::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (layoutPending_) {
        placeChildren();
        layoutPending_ = false;
    }
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVStack::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    layoutPending_ = true;
    placeChildren();
    layoutPending_ = false;
}

int32_t QVStack::onLayoutInvalidated(int32_t level) {
    if (level > 1) layoutPending_ = true;
    return QVWidget::onLayoutInvalidated(level);
}

void QVStack::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    if (firstChild()) return QVWidget::calculateContentPreferredSize(out, available);
    const double scaled = std::round(double(kEmptyStackSize) * double(getDpi().to) / double(getDpi().from));
    const int32_t size = int32_t(std::clamp(scaled, -2147483648.0, 2147483647.0));
    out = PreferredSize{0, size, kLargeMaximum, 0, size, kLargeMaximum, 0};
}

// ---- QVSeparator ----

QV_CSS_TYPE_NAMED(QVSeparator)

int32_t QVSeparator::getAxis() const {
    if ((axisFlags_ & 2) && parent) return parent->getAxis();
    return axisFlags_ & 1;
}

void QVSeparator::setAxis(int32_t axis) {
    axisFlags_ = uint8_t((axisFlags_ & ~1u) | (axis & 1));
    updateAxisClass();
}

void QVSeparator::onAddedToParent(InvokeInfo info) {
    QVWidget::onAddedToParent(info);
    updateAxisClass();
}

void QVSeparator::setFollowParentAxis(bool follow) {
    const int32_t before = getAxis();
    axisFlags_ = uint8_t(follow ? (axisFlags_ | 2) : (axisFlags_ & ~2u));
    if (getAxis() != before) invalidateLayout(3, true);
}

void QVSeparator::updateAxisClass() {
    const bool vertical = getAxis() == 1;
    removeClass(QVID(vertical ? "x" : "y"));
    addClass(QVID(vertical ? "y" : "x"));
}

// ---- QVBackdrop ----

QV_CSS_TYPE_NAMED(QVBackdrop)

void QVBackdrop::onAddedToParent(InvokeInfo info) {
    QVWidget::onAddedToParent(info);
    if (parent) setRect({0, 0, parent->getRect().width, parent->getRect().height});
}

bool QVBackdrop::animateShow() {
    fade(this, 0.001f, 1.0f, false);
    return true;
}

bool QVBackdrop::animateHide() {
    fade(this, 1.0f, 0.001f, true);
    return true;
}

} // namespace qv
