#include "audio_ui/volume_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/draw_list.h"
#include "ui/core/pointer_state.h"
#include "ui/core/widget_event.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

constexpr uint32_t kPlainFill = 0, kButtStroke = 0;

} // namespace

float faderPosition(float g) {
    return g > -12 ? 0.75f + g / 48 : 0.625f + g / 96;
}

float faderGain(float p) {
    const float u = p * 72 - 60;
    return u > -24 ? 12 - (12 - u) / 1.5f : -12 - (-24 - u) / 0.75f;
}

// ---- volume slider ----

float QVVolumeSlider::travel() const {
    return std::max(1.0f, float(getContentRect().height) - design(32));
}

jx::RectF QVVolumeSlider::thumbRect() const {
    const jx::Rect c = getContentRect();
    return {float(c.x + c.width) - design(16), float(c.y) + travel() * (1 - faderPosition(value_)),
            design(16), design(32)};
}

float QVVolumeSlider::tickY(float gain) const {
    return float(getContentRect().y) + design(16) + travel() * (1 - faderPosition(gain));
}

void QVVolumeSlider::setGain(float g) {
    invalidate();
    if (g == value_) return;
    value_ = g;
    if (callback_) callback_(g);
}

bool QVVolumeSlider::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    const jx::RectF t = thumbRect();
    const float px = float(e.x), py = float(e.y);
    const bool onThumb = px >= t.x && px <= t.x + t.width && py >= t.y && py <= t.y + t.height;
    switch (e.type) {
    case kEventMouseDown:
        pressCount_ = e.count;
        if (!onThumb) return false;
        dragging_ = true;
        dragOffset_ = py - t.y;
        return true;
    case kEventMouseUp:
        if (!dragging_) return false;
        dragging_ = false;
        return true;
    case kEventMouseMove: {
        if (!dragging_) return false;
        const float p = std::clamp(1 - (py - dragOffset_ - float(getContentRect().y)) / travel(), 0.0f, 1.0f);
        setGain(faderGain(p));
        return true;
    }
    case kEventClick:
        // The press that ended in this click carries the click count.
        if (!onThumb || std::max(e.count, pressCount_) % 2 != 0) return false;
        value_ = 0;
        invalidate();
        if (callback_) callback_(0);
        return true;
    default:
        return false;
    }
}

void QVVolumeSlider::calculatePreferredSize(PreferredSize& out, AvailableSize) {
    out = PreferredSize();
    out.prefWidth = int32_t(std::lround(design(12) + design(32)));
    out.prefHeight = int32_t(std::lround(design(32) + design(140)));
    out.maxWidth = out.maxHeight = 10000;
}

void QVVolumeSlider::refreshColours(const PaintProps& props) {
    const uint32_t t = props.textColor;
    Colours& c = colours_;
    c.majorTick = getStyleLengthById(QVID("--volume-slider-major-tick"), withAlpha(t, 0x80));
    c.track = getStyleLengthById(QVID("--volume-slider-track"), withAlpha(t, 0x80));
    c.minorTick = getStyleLengthById(QVID("--volume-slider-minor-tick"), withAlpha(t, 0x4D));
    c.label = getStyleLengthById(QVID("--volume-slider-label"), withAlpha(t, 0xCC));
    c.body = getStyleLengthById(QVID("--volume-slider-thumb-body"), t);
    c.shadow = getStyleLengthById(QVID("--volume-slider-thumb-shadow"), 0x33000000u);
    c.highlight = getStyleLengthById(QVID("--volume-slider-thumb-highlight"), 0x1AFFFFFFu);
    c.border = getStyleLengthById(QVID("--volume-slider-thumb-border"), 0xB3000000u);
    c.grip = getStyleLengthById(QVID("--volume-slider-grip-line"), 0xFF000000u);
}

void QVVolumeSlider::paintScale(DrawList& d) const {
    const jx::Rect c = getContentRect();
    const float trackX = float(c.x + c.width) - design(9);
    for (int32_t gain = -60; gain <= 12; gain += 2) {
        const bool major = gain % 6 == 0;
        const float length = design(major ? 8 : 4);
        const float right = trackX - design(2) - 2, left = right - length, y = tickY(float(gain));
        d.fillRect(left, y, length, 1, major ? colours_.majorTick : colours_.minorTick);
        if (!major) continue;
        char text[16];
        if (gain == -60)
            std::snprintf(text, sizeof text, "-\xE2\x88\x9E");
        else
            std::snprintf(text, sizeof text, "%d", gain);
        drawKitText(d, font_.get(), colours_.label, kTextRight | kTextTop | 1, left - design(2),
                    y - labelSize_ / 2, text);
    }
}

void QVVolumeSlider::paintThumb(DrawList& d) const {
    const jx::RectF t = thumbRect();
    d.beginPath();
    d.roundedRect(t.x, t.y + 2, t.width, t.height, 2);
    d.fillColor(colours_.shadow, kPlainFill);
    for (uint32_t fill : {colours_.body, colours_.highlight}) {
        d.beginPath();
        d.roundedRect(t.x, t.y, t.width, t.height, 2);
        d.fillColor(fill, kPlainFill);
    }
    d.beginPath();
    d.roundedRect(t.x, t.y, t.width, t.height, 2);
    d.strokeColor(colours_.border, 1, kButtStroke);
    d.fillRect(t.x + 3, t.y + t.height / 2, t.width - 6, 1, colours_.grip);
}

void QVVolumeSlider::onPaint(DrawList& d, PaintProps& props) {
    if (!font_) font_ = currentKitFont(*this);
    if (cache_.refresh(*this, props)) refreshColours(props);
    const jx::Rect c = getContentRect();
    d.save();
    d.fillRect(float(c.x + c.width) - design(9), float(c.y) + design(16), design(2),
               float(c.height) - design(32), colours_.track);
    paintScale(d);
    paintThumb(d);
    d.restore();
}

// ---- knob control ----

void QVKnobControl::setRange(float minimum, float maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    applyValue(value_);
}

void QVKnobControl::applyValue(float v) {
    v = std::clamp(v, minimum_, maximum_);
    const float range = maximum_ - minimum_;
    angle_ = range > 0 ? -140 + 280 * (v - minimum_) / range : -140;
    if (v == value_) return;
    value_ = v;
    if (callback_) callback_(v);
}

void QVKnobControl::setValueDouble(double x) {
    if (std::isnan(x)) return;
    const float v = float(std::clamp(x, double(minimum_), double(maximum_)));
    if (v == value_) return;
    applyValue(v);
    invalidate();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVKnobControl::onResized(WidgetSize) {
    const jx::Rect c = getContentRect();
    x_ = float(c.x), y_ = float(c.y);
    radius_ = float(std::min(c.width, c.height)) / 2;
}

bool QVKnobControl::drag(WidgetEvent& e) {
    const float range = maximum_ - minimum_;
    if (!(range > 0)) return true;
    const float pixels = getDpi().scaleLengthF(e.modifiers & kModCtrl ? 2000.0f : 500.0f);
    const float dy = float(InputEvent::getPointerDelta(e).y);
    const float f = (value_ - minimum_) / range - dy / pixels;
    const float before = value_;
    setValueDouble(double(minimum_ + std::clamp(f, 0.0f, 1.0f) * range));
    if (f < 0 || f > 1 || value_ != before) InputEvent::rebasePointerDelta(e);
    return true;
}

bool QVKnobControl::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    if ((e.type == kEventMouseDown && (e.button == 1 || e.touch)) || e.type == kEventTouchDown) return true;
    const bool captured = getCapturedWidget() == this;
    if ((e.type == kEventMouseMove && (e.button == 1 || e.touch) && captured) || e.type == kEventTouchMove)
        return drag(e);
    return false;
}

void QVKnobControl::refreshColours(const PaintProps& props) {
    const uint32_t t = props.textColor;
    arc_ = getStyleLengthById(QVID("--knob-control-arc"), t);
    pointer_ = getStyleLengthById(QVID("--knob-control-pointer"), t);
    track_ = getStyleLengthById(QVID("--knob-control-track"), withAlpha(t, 0xB3));
    rim_ = getStyleLengthById(QVID("--knob-control-rim"), withAlpha(t, 0x80));
    inactiveArc_ = getStyleLengthById(QVID("--knob-control-inactive-arc"), inactiveArc_);
}

void QVKnobControl::onPaint(DrawList& d, PaintProps& props) {
    if (cache_.refresh(*this, props)) refreshColours(props);
    const float cx = x_ + radius_, cy = y_ + radius_, rad = float(M_PI / 180.0);
    d.save();
    d.beginPath();
    d.arc(cx, cy, radius_ - 1.5f, -230 * rad, 50 * rad, 1);
    d.strokeColor(track_, 3, kButtStroke);
    d.beginPath();
    d.arc(cx, cy, radius_ - 1.5f, (bipolar_ ? -90 : -230) * rad, (angle_ - 90) * rad,
          bipolar_ && angle_ < 0 ? 0 : 1);
    d.strokeColor(active_ ? arc_ : inactiveArc_, 3, kButtStroke);
    d.beginPath();
    d.circle(cx, cy, radius_ - 4);
    d.strokeColor(rim_, 2, kButtStroke);
    d.save();
    d.translate(cx, cy);
    d.rotate(angle_ * rad);
    d.translate(-cx, -cy);
    d.beginPath();
    d.roundedRect(std::trunc(cx - 1), std::trunc(y_ + 7), 2, 8, 1);
    d.fillColor(pointer_, kPlainFill);
    d.restore();
    d.restore();
}

} // namespace qv
