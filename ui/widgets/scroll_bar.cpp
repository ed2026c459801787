/*
 * Turns thumb drags, track presses, wheel turns and animated steps into one clamped value and
 * keeps the thumb placed to match it. setValue writes value_, places the thumb and then sends
 * Changed; animateToValue either calls it at once or starts an animation over the difference.
 * thumbMetrics derives the geometry from the limits, the value and the content rectangle, and both
 * the thumb's placement and the pointer handling use it, so pixels and values convert alike both
 * ways. A held track press repeats through a delayed message until the capture is lost, with
 * barFlags carrying the state between the calls.
 */
#include "ui/widgets/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "ui/core/widget_animation.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

const QVID kAxisX("axis-x");
const QVID kAxisY("axis-y");
const QVID kTrackRepeatMessage("track_repeat");

double repeatSetting(bool interval) {
    const UIConfig* config = threadUIConfig();
    if (!config) return interval ? 0.1 : 0.5;
    return interval ? config->scrollBarTrackRepeatInterval : config->scrollBarTrackRepeatDelay;
}

} // namespace

QV_CSS_TYPE_NAMED(QVScrollBar)
QV_CSS_TYPE(QVScrollBar::Thumb, "QVScrollBarThumb")

QVScrollBar::QVScrollBar() {
    const UIConfig* config = threadUIConfig();
    // With no configuration a track press pages, and the wheel, the hiding of a full thumb and
    // animation are on.
    setTrackClickMode(config ? int32_t(config->scrollBarMode) : int32_t(kPageJump));
    setWheel(config ? config->scrollBarFlagA != 0 : true);
    // Written as a bare flag, because setHideFullThumb would also lay out the thumb, which isn't a
    // child yet.
    setFlag(kHideFullThumb, config ? config->scrollBarFlagB != 0 : true);
    setAnimate(config ? config->scrollBarFlagC != 0 : true);
    // axis_ starts at 0 and setAxis returns early for the axis it already has, so the horizontal
    // classes have to be put on here.
    for (QVWidget* w : {static_cast<QVWidget*>(this), static_cast<QVWidget*>(&thumb)}) {
        w->addClass(kAxisX);
        w->removeClass(kAxisY);
    }
    insertChild(&thumb, 0, nullptr, 0);
    flags2 |= kParentBackground;
}

QVScrollBar::~QVScrollBar() {
    // A value animation's end touches the bar: end it while the bar is whole.
    WidgetAnimations::abortAnimationsOf(this, nullptr);
    // The thumb is a member and is destroyed before the base class part, so it must be unlinked
    // here or the base would be left with a pointer to a dead child.
    if (thumb.parent == this) removeChild(&thumb, 0);
}

int32_t QVScrollBar::getValue() const {
    // Rounds halves away from zero, so 2.5 reads as 3; the fraction itself stays in value_.
    return int32_t(std::lround(value_));
}

void QVScrollBar::setAxis(int32_t axis) {
    // Values other than 1 count as horizontal.
    axis = axis == 1 ? 1 : 0;
    if (axis == axis_) return;
    axis_ = axis;
    for (QVWidget* w : {static_cast<QVWidget*>(this), static_cast<QVWidget*>(&thumb)}) {
        w->removeClass(axis == 0 ? kAxisY : kAxisX);
        w->addClass(axis == 0 ? kAxisX : kAxisY);
    }
    invalidate();
    updateThumbLayout();
}

void QVScrollBar::setHideFullThumb(bool on) {
    if (on == getHideFullThumb()) return;
    setFlag(kHideFullThumb, on);
    updateThumbLayout();
}

// ---- value and limits ----

void QVScrollBar::setLimits(double minimum, double maximum, double visible) {
    // A NaN compares false with everything, so it would slip through the ordering and the equality
    // test below.
    if (std::isnan(minimum) || std::isnan(maximum) || std::isnan(visible)) return;
    maximum = std::max(minimum, maximum);
    visible = std::max(visible, 0.0);
    if (minimum == minimum_ && maximum == maximum_ && visible == visible_) return;
    minimum_ = minimum;
    maximum_ = maximum;
    visible_ = visible;
    // Pulls the value inside the new limits and sends Changed if that moves it: a value of 80
    // becomes 50 under limits of 0 to 50. When the value stays, setValue returns early, so the
    // thumb is placed again below for the new limits.
    setValue(value_, false);
    updateThumbLayout();
}

void QVScrollBar::setValue(double value, bool fromDrag) {
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, maximum_);
    // A drag pushed beyond a limit gives the same clamped value again and so sends nothing.
    if (value == value_) return;
    value_ = value;
    updateThumbLayout();
    // A drag leaves this flag set, and the thumb then sends a closing Changed when it loses the
    // capture. A change from another source clears it, so no closing event follows.
    setFlag(kChangePending, fromDrag);
    WidgetEvent changed(kEventChanged);
    changed.repeat = fromDrag ? 1 : 0;
    // Comes last: handlers see the new value and thumb, and no member is touched after a handler
    // that may delete the bar.
    invokeEvent(this, changed);
}

void QVScrollBar::animateToValue(double value, bool fromDrag) {
    if (std::isnan(value)) return;
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_) return;
    const UIConfig* config = threadUIConfig();
    const double duration = config ? config->scrollBarAnimDuration : 0.15;
    const int32_t easing = config ? int32_t(config->scrollBarAnimEasing) : int32_t(jx::Easing::EaseOutCubic);
    AnimationManager* manager = animationManagerIfAny();
    if (!manager || manager->instantDepth() > 0 || !getAnimate() || duration <= 0) {
        setValue(value, fromDrag);
        return;
    }
    // The running value animation is ended first. Its stop callback clears kValueAnimating, so the
    // flag has to be set after this, and the new difference is measured from the value as it then
    // stands.
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationValueDelta::staticTypeId());
    setFlag(kValueAnimating, true);
    auto* animation = new WidgetAnimationValueDelta(this, value - value_);
    animation->setStopCallback([this](AnimationObject*, bool) { setFlag(kValueAnimating, false); });
    manager->startAnimation(animation, easing, duration);
}

// ---- the thumb ----

QVScrollBar::Metrics QVScrollBar::thumbMetrics() const {
    Metrics m;
    const jx::Rect c = getContentRect();
    m.trackLength = axis_ == 0 ? c.width : c.height;
    PreferredSize size;
    const_cast<Thumb&>(thumb).calculateLayoutConstraints(size, AvailableSize{});
    // The thumb's own minimum is cut to the track, which keeps the thumb from growing longer than
    // the track.
    const int32_t minLength = std::clamp(axis_ == 0 ? size.minWidth : size.minHeight, 0, m.trackLength);
    const double span = maximum_ - minimum_;
    int32_t offset = 0;
    if (span > 0 && visible_ > 0) {
        // A track of 200 with limits 0 to 300 and 100 visible gives a thumb of 200 * 100 / 400 =
        // 50. The remaining 150 pixels cover the range of 300 at 0.5 pixels per unit, so the value
        // 150 puts the thumb at offset 75.
        const double share = double(m.trackLength) * visible_ / (span + visible_);
        m.thumbLength = std::max(int32_t(std::lround(share)), minLength);
        m.pixelsPerUnit = double(m.trackLength - m.thumbLength) / span;
        offset = int32_t(std::lround((value_ - minimum_) * m.pixelsPerUnit));
    } else if (span > 0) {
        // With a range but no visible amount the thumb stays at the start until the value reaches
        // the maximum. pixelsPerUnit stays 0, so neither a drag nor a jump moves the value.
        m.thumbLength = minLength;
        offset = value_ >= maximum_ ? m.trackLength - m.thumbLength : 0;
    } else {
        m.thumbLength = m.trackLength;
    }
    const int32_t cross = axis_ == 0 ? c.height : c.width;
    const int32_t maxCross = axis_ == 0 ? size.maxHeight : size.maxWidth;
    const int32_t minCross = axis_ == 0 ? size.minHeight : size.minWidth;
    // A thumb with a maximum thinner than the bar is centred across it: 8 in a bar of 14 leaves 3
    // on both sides.
    const int32_t thickness = maxCross < cross ? maxCross : std::max(cross, minCross);
    if (axis_ == 0)
        m.thumbRect = {c.x + offset, c.y + (cross - thickness) / 2, m.thumbLength, thickness};
    else
        m.thumbRect = {c.x + (cross - thickness) / 2, c.y + offset, thickness, m.thumbLength};
    return m;
}

void QVScrollBar::updateThumbLayout() {
    // Before the bar has a size there is no track to measure; onResized comes back here when it
    // changes.
    if (rect.width <= 0 || rect.height <= 0) return;
    const Metrics m = thumbMetrics();
    thumb.setRectInMargins(m.thumbRect);
    const bool full = getHideFullThumb() && m.thumbLength == m.trackLength;
    thumb.setVisibility(full ? kInvisible : kVisible);
}

void QVScrollBar::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    updateThumbLayout();
}

void QVScrollBar::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    updateThumbLayout();
}

// ---- input ----

int32_t QVScrollBar::lineSize() const {
    const UIConfig* config = threadUIConfig();
    const int32_t line = config ? config->fixedScrollLineSize : 40;
    // Goes through a whole dpi number: at scale 1.5 that is 144, and a line of 40 becomes 60
    // pixels.
    const int32_t dpi = int32_t(std::lround(double(scale) * 96.0));
    return line * dpi / 96;
}

bool QVScrollBar::onTrackPress(const WidgetEvent& event) {
    const Metrics m = thumbMetrics();
    const jx::Rect c = getContentRect();
    const int32_t p = along({event.x, event.y});
    if (getTrackClickMode() == kJumpToPosition) {
        double target = value_;
        if (m.pixelsPerUnit > 0) {
            const int32_t start = axis_ == 0 ? c.x : c.y;
            // Half the thumb is taken off so that its middle lands under the pointer. With a thumb
            // of 50 at 0.5 pixels per unit, a press 120 pixels into the track gives (120 - 25) /
            // 0.5 = 190, which is offset 95 and middle 120.
            target = minimum_ + double(p - start - m.thumbLength / 2) / m.pixelsPerUnit;
        }
        animateToValue(std::clamp(target, minimum_, maximum_), false);
        return true;
    }
    const int32_t thumbStart = axis_ == 0 ? m.thumbRect.x : m.thumbRect.y;
    WidgetSafePtrT<QVWidget> alive(this);
    // A page is the visible amount, and the clamp in animateToValue shortens the step that would
    // pass a limit. The step may send Changed at once, so the repeat is set up only if the bar
    // survived it.
    animateToValue(p < thumbStart ? value_ - visible_ : value_ + visible_, false);
    if (!alive) return true;
    setFlag(kTrackRepeat, true);
    postMessageDelayed(kTrackRepeatMessage, nullptr, repeatSetting(false));
    return true;
}

bool QVScrollBar::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventMouseDown:
        if (event.button != 1) return false;
        if (event.target == &thumb) return true;
        if (event.target != this) return false;
        return onTrackPress(event);
    case kEventMouseMove:
        if (event.target == &thumb && getCapturedWidget() == &thumb) {
            const double ppu = thumbMetrics().pixelsPerUnit;
            const int32_t moved = axis_ == 0 ? event.deltaX : event.deltaY;
            // The pixels moved are added to the fractional value, so slow drags aren't lost to
            // rounding: at 4 pixels per unit one pixel adds 0.25.
            if (ppu > 0) setValue(value_ + double(moved) / ppu, true);
        }
        return event.target == this || event.target == &thumb;
    case kEventWheel: {
        if (event.modifiers != 0 || !getWheel()) return false;
        const double before = value_;
        setValue(value_ + double(event.wheelY) * double(lineSize()), false);
        // At a limit the value doesn't move and the event is reported as not handled.
        return value_ != before;
    }
    default:
        return false;
    }
}

void QVScrollBar::onMessageReceived(Message& message) {
    if (message.id != kTrackRepeatMessage || !(barFlags & kTrackRepeat)) return;
    const int32_t p = along(getPressPosition());
    const jx::Rect t = thumb.getRect();
    const int32_t start = axis_ == 0 ? t.x : t.y;
    const int32_t end = start + (axis_ == 0 ? t.width : t.height);
    WidgetSafePtrT<QVWidget> alive(this);
    // Stepping pauses once the thumb covers the press point, with its end edge excluded, but the
    // message goes on being posted until the capture is lost.
    if (p >= end)
        animateToValue(value_ + visible_, false);
    else if (p < start)
        animateToValue(value_ - visible_, false);
    // A Changed handler may have deleted the bar: then nothing repeats.
    if (alive) postMessageDelayed(kTrackRepeatMessage, nullptr, repeatSetting(true));
}

void QVScrollBar::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (captured) return;
    // Ends the repeat both ways: the cleared flag stops a message that still arrives, and the
    // deletion drops the queued one.
    setFlag(kTrackRepeat, false);
    deleteMessage(kTrackRepeatMessage);
}

void QVScrollBar::Thumb::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    setStateBits(kStatePressed, captured);
    auto* bar = jx::typedObjectCast<QVScrollBar>(parent);
    if (captured || !bar) return;
    WidgetSafePtrT<QVWidget> alive(bar);
    // Closes a drag that changed the value with one more Changed, this time without setting the
    // in-progress byte. The flag is cleared before the event, so the handler finds no drag
    // pending.
    if (bar->barFlags & kChangePending) {
        bar->setFlag(kChangePending, false);
        WidgetEvent changed(kEventChanged);
        invokeEvent(bar, changed);
    }
    if (alive) bar->setStateBits(kStateKeyEditing, false);
}

// ---- class table and reader ----

namespace {

// This pair converts between the integer the bar stores and the enum, so that the property below
// is typed by the enum and not as a plain number.
ScrollbarTrackClickMode getTrackClick(const QVScrollBar* b) {
    return ScrollbarTrackClickMode(b->getTrackClickMode());
}
void setTrackClick(QVScrollBar* b, ScrollbarTrackClickMode mode) {
    b->setTrackClickMode(int32_t(mode));
}

#define BAR_PROPERTY(var, key, setter, getter)                                                               \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVScrollBar")

} // namespace

PropertyTable* scrollBarPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNumber);
        // The property objects are function statics, so the addresses given to the table stay
        // valid after the lambda returns.
        BAR_PROPERTY(wheel, "wheel", &QVScrollBar::setWheel, &QVScrollBar::getWheel);
        table.addProperty(&describeProperty(wheel, "Wheel", "React to mouse wheel."));
        BAR_PROPERTY(hide, "hide-full-thumb", &QVScrollBar::setHideFullThumb, &QVScrollBar::getHideFullThumb);
        table.addProperty(
            &describeProperty(hide, "Hide Full Thumb", "Hide thumb when scrollbar cannot scroll."));
        BAR_PROPERTY(animate, "animate", &QVScrollBar::setAnimate, &QVScrollBar::getAnimate);
        table.addProperty(&describeProperty(animate, "Animate", "Animate track click scrolling."));
        BAR_PROPERTY(mode, "track-click-mode", &setTrackClick, &getTrackClick);
        table.addProperty(
            &describeProperty(mode, "Track Click Mode", "Behavior when clicking on the scrollbar track."));
    });
    return &table;
}

#undef BAR_PROPERTY

PropertyTable* QVScrollBar::getProperties() {
    return scrollBarPropertyTable();
}

void QVScrollBar::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    jx::ImmutableString axis = node.readString("axis", logger);
    // A missing axis counts as horizontal, whatever was set on the bar before.
    if (axis.empty()) axis = "x";
    // Any text but "x" makes the bar vertical.
    const bool horizontal = axis.sv() == "x";
    setAxis(horizontal ? 0 : 1);
    setGravity(horizontal ? (kGravityLeft | kGravityRight) : (kGravityTop | kGravityBottom));
    // The current setting is the fallback for an absent attribute, so what the constructor took
    // from the configuration survives.
    setWheel(node.readBool("wheel", getWheel(), logger));
    setHideFullThumb(node.readBool("hide-full-thumb", getHideFullThumb(), logger));
    setAnimate(node.readBool("animate", getAnimate(), logger));
    // A name that matches no row keeps the mode.
    const jx::ImmutableString mode = node.readString("track-click-mode", logger);
    const auto& modes = EnumNames<ScrollbarTrackClickMode>::table();
    for (int32_t i = 0; i < modes.count && !mode.empty(); ++i)
        if (mode.sv() == modes.rows[i].name) setTrackClickMode(modes.rows[i].value);
    QVWidget::onInflate(info);
}

} // namespace qv
