#include "ui/widgets/small_widgets.h"

#include <cmath>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "base/ui_config.h"
#include "base/wake_up.h"
#include "render/draw_list.h"
#include "ui/core/widget_animation.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {
constexpr double kFadeSeconds = 0.2;
constexpr int32_t kEmptyStackSize = 50;
constexpr int32_t kLargeMaximum = 10000;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

void fade(QVWidget* widget, float from, float to, bool deleteAfter) {
    auto* a = new WidgetAnimationOpacity(widget, from, to, deleteAfter);
    animationManager().startAnimation(a, int32_t(jx::Easing::SmoothStep), kFadeSeconds);
}
} // namespace

QV_CSS_TYPE_NAMED(QVBox)

// ---- QVStack ----

QVStack::QVStack() {
    setGravity(kAllSides);
}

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

QVSeparator::QVSeparator() {
    flags |= kIgnoreInput;
    updateAxisClass();
}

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

QVBackdrop::QVBackdrop() {
    setGravity(kAllSides);
}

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

// ---- QVProgressSpinner ----

QV_CSS_TYPE_NAMED(QVProgressSpinner)

PropertyTable* progressSpinnerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryOnOff);
        static PropertyDetailT<decltype(&QVProgressSpinner::setSpeed), decltype(&QVProgressSpinner::getSpeed)>
            speed(jx::ImmutableString("speed"), &QVProgressSpinner::setSpeed, &QVProgressSpinner::getSpeed,
                  "QVProgressSpinner");
        speed.limits().dragRange = std::make_pair(0.01f, 10.0f); // editors drag within it; nothing clamps
        table.addProperty(&describeProperty(speed, "Speed", "Speed multiplier for the spinner animation."));
    });
    return &table;
}

PropertyTable* QVProgressSpinner::getProperties() {
    return progressSpinnerPropertyTable();
}

void QVProgressSpinner::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) setSpeed(info->node->readFloat("speed", speed_, *info->logger));
    QVWidget::onInflate(info);
}

void QVProgressSpinner::setValue(int32_t value) {
    const bool on = value > 0;
    if (on == spinning_) return;
    spinning_ = on;
    lastStep_ = -1.0;
    if (on) invalidate();
}

void QVProgressSpinner::advance(double now) {
    if (!spinning_) return;
    const double delta = lastStep_ < 0 ? 0.0 : now - lastStep_;
    lastStep_ = now;
    const UIConfig* config = threadUIConfig();
    const double turns = config ? config->progressSpinnerSpeed : 0.75;
    constexpr double kTurn = 6.283185307179586;
    angle_ = float(std::fmod(double(angle_) + delta * double(speed_) * turns * kTurn, kTurn));
}

void QVProgressSpinner::paintBoxAndChildren(DrawList& painter, PaintProps& props) {
    advance(currentTime());
    if (angle_ == 0.0f) {
        QVWidget::paintBoxAndChildren(painter, props);
    } else {
        const float cx = float(rect.width) / 2, cy = float(rect.height) / 2;
        painter.save();
        painter.translate(cx, cy);
        painter.rotate(angle_);
        painter.translate(-cx, -cy);
        QVWidget::paintBoxAndChildren(painter, props);
        painter.restore();
    }
    if (spinning_) invalidate();
}

} // namespace qv
