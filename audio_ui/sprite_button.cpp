/*
 * Draws a push or toggle button and an indicator light from a style image whose equal frames are
 * stacked top to bottom: two for the button, three for the light. Presses and releases pass
 * through onEvent to setValue, the one place where on_ changes, so a repaint and a Changed event
 * go with each change. Capture loss and touch cancel end a push the same way. Both widgets fit
 * their layout to one frame again when content rectangle, scale or style changes. Without a usable
 * image the light is drawn as plain circles.
 */
#include "audio_ui/sprite_button.h"

#include <algorithm>
#include <cmath>

#include "audio_ui/kit_style_image.h"
#include "render/draw_list.h"

namespace qv {

namespace {
constexpr uint32_t kFillFlags = 4, kRoundStroke = 25, kNormalBlend = 1, kAdditiveBlend = 2;

bool isTouchEvent(uint32_t type) {
    return type == kEventTouchDown || type == kEventTouchUp || type == kEventTouchMove ||
           type == kEventTouchCancel;
}

// Sets or clears the no-background flag and fixes the layout to one frame.
void fitFrames(QVWidget& w, int32_t frames) {
    KitStyleImage image;
    if (!kitStyleImage(w, image) || image.width <= 0 || image.height < 1) {
        w.flags &= ~QVWidget::kNoBackground;
        return;
    }
    w.flags |= QVWidget::kNoBackground;
    LayoutParams p;
    p.minWidth = p.prefWidth = p.maxWidth = image.width;
    // Integer division: an image 91 high with 3 frames gives frames of 30, and the last row
    // belongs to none.
    p.minHeight = p.prefHeight = p.maxHeight = image.height / frames;
    w.setLayoutParams(p);
}

uint8_t channel(uint32_t colour, int shift) {
    return uint8_t(colour >> shift);
}
} // namespace

// ---- sprite button ----

QVSpriteButton::QVSpriteButton() {
    flags |= kFocusable;
}

QVID QVSpriteButton::getCssTypeId(QVID& out) {
    out = QVID("QVSpriteButton");
    return out;
}

jx::ImmutableString& QVSpriteButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVSpriteButton");
    return out;
}

void QVSpriteButton::setHitInsets(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    insets_[0] = left, insets_[1] = top, insets_[2] = right, insets_[3] = bottom;
}

// Any nonzero value counts as on, so 5 after 1 changes nothing and sends nothing. on_ is stored
// before the event goes out, so a handler that calls getValue reads the new state.
void QVSpriteButton::setValue(int32_t value) {
    const uint8_t next = value != 0;
    if (next == on_) return;
    on_ = next;
    invalidate();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVSpriteButton::releasePush() {
    // Once on_ is 0 a further call does nothing, so a release followed by capture loss sends a
    // single Changed.
    if (!toggle_ && on_) setValue(0);
}

int32_t QVSpriteButton::hitTest(WidgetPoint p, bool touch) {
    const int32_t hit = QVWidget::hitTest(p, touch);
    if (!hit || (!insets_[0] && !insets_[1] && !insets_[2] && !insets_[3])) return hit;
    const DpiScale dpi = getDpi();
    const int32_t l = scaleDesignLength(dpi, insets_[0]), t = scaleDesignLength(dpi, insets_[1]);
    const int32_t r = scaleDesignLength(dpi, insets_[2]), b = scaleDesignLength(dpi, insets_[3]);
    // Left and top are inclusive, right and bottom exclusive: a width of 100 with scaled insets of
    // 10 accepts x from 10 to 89.
    const bool inside = p.x >= l && p.y >= t && p.x < rect.width - r && p.y < rect.height - b;
    return inside ? hit : 0;
}

bool QVSpriteButton::onEvent(WidgetEvent& e) {
    if (e.target != this) return false;
    // A touch arrives as its own events; the pointer copies of the primary
    // touch would press and release a second time.
    if (e.touch && !isTouchEvent(e.type) && (e.type == kEventMouseDown || e.type == kEventMouseUp))
        return true;
    // A toggle flips on the press itself, and its release leaves the value alone; a push button
    // stays on until releasePush.
    if ((e.type == kEventMouseDown && e.button == 1) || e.type == kEventTouchDown) {
        if (toggle_)
            setValue(!on_);
        else
            setValue(1);
        return true;
    }
    if ((e.type == kEventMouseUp && e.button == 1) || e.type == kEventTouchUp) {
        // The push ends before Click goes out, so a Click handler sees a push button already off.
        // A release outside the hit area still ends the push but sends no Click.
        releasePush();
        if (hitTest({e.x, e.y}, e.touch != 0)) {
            WidgetEvent click(kEventClick);
            click.x = e.x, click.y = e.y, click.button = 1, click.touch = e.touch;
            click.modifiers = e.modifiers;
            invokeEvent(this, click);
        }
        // The button sent its own Click; the core sends none after it.
        setCancelClick(true);
        return true;
    }
    if (e.type == kEventTouchCancel) {
        releasePush();
        return true;
    }
    return false;
}

void QVSpriteButton::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (!captured) releasePush();
}

void QVSpriteButton::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    KitStyleImage image;
    if (!kitStyleImage(*this, image) || image.width <= 0 || image.height < 1) return;
    const jx::Rect c = getContentRect();
    const float half = float(image.height / 2);
    painter.drawImageRegion(image.image, float(c.x), float(c.y), float(c.width), float(c.height), 0,
                            on_ ? half : 0.0f, float(image.width), half, 0xffffffff, 0);
}

void QVSpriteButton::fitToSprite() {
    fitFrames(*this, 2);
}
void QVSpriteButton::onContentRectChanged(const jx::Rect&) {
    fitToSprite();
}
void QVSpriteButton::onScaleChanged(float) {
    fitToSprite();
}
bool QVSpriteButton::onComputedStyleChanged(const css::ComputedStyle*) {
    fitToSprite();
    return false;
}

// ---- LED ----

QVLed::QVLed() {
    flags |= kIgnoreDirectInput;
}

QVID QVLed::getCssTypeId(QVID& out) {
    out = QVID("QVLed");
    return out;
}

jx::ImmutableString& QVLed::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVLed");
    return out;
}

void QVLed::setValueDouble(double v) {
    // clamp passes NaN through, and a stored NaN differs from every value, so each later call
    // would count as a change.
    if (std::isnan(v)) return;
    const double next = std::clamp(v, 0.0, 1.0);
    if (next == value_) return;
    value_ = next;
    invalidate();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVLed::setLitThreshold(float t) {
    litThreshold_ = t;
    invalidate();
}

void QVLed::setGlowGain(float g) {
    glowGain_ = g;
    invalidate();
}

void QVLed::fitToSprite() {
    fitFrames(*this, 3);
}
void QVLed::onContentRectChanged(const jx::Rect&) {
    fitToSprite();
}
void QVLed::onScaleChanged(float) {
    fitToSprite();
}
bool QVLed::onComputedStyleChanged(const css::ComputedStyle*) {
    fitToSprite();
    return false;
}

void QVLed::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    KitStyleImage image;
    if (!kitStyleImage(*this, image) || image.width <= 0 || image.height < 1) {
        paintProcedural(painter);
        return;
    }
    const jx::Rect c = getContentRect();
    const float f = float(image.height / 3), w = float(image.width);
    // The threshold itself counts as lit, and litTint colours the lit frame but not the off frame.
    const bool lit = value_ >= double(litThreshold_);
    painter.drawImageRegion(image.image, float(c.x), float(c.y), float(c.width), float(c.height), 0,
                            lit ? f : 0, w, f, lit ? litTint : 0xffffffff, 0);
    const double g = std::clamp(value_ * double(glowGain_), 0.0, 1.0);
    if (g <= 0) return;
    // The glow follows the value, not the threshold. With a gain of 1, a value of 0.2 gives an
    // alpha of 51, and a tint channel of 200 becomes 200 * 51 / 255 = 40.
    const uint32_t a = uint32_t(std::lround(g * 255.0));
    auto scaled = [&](int shift) { return uint32_t(channel(litTint, shift) * a / 255) << shift; };
    const uint32_t tint = (a << 24) | scaled(16) | scaled(8) | scaled(0);
    painter.setBlendMode(kAdditiveBlend);
    painter.drawImageRegion(image.image, float(c.x), float(c.y), float(c.width), float(c.height), 0, 2 * f, w,
                            f, tint, 0);
    // Put back so that later drawing in the same list is not additive.
    painter.setBlendMode(kNormalBlend);
}

void QVLed::paintProcedural(DrawList& painter) {
    const jx::Rect c = getContentRect();
    const float m = float(std::min(c.width, c.height));
    if (m <= 2) return;
    const float cx = float(c.x) + float(c.width) * 0.5f, cy = float(c.y) + float(c.height) * 0.5f;
    // The stroke is centred on the radius, so half the rim is taken off to keep its outer edge
    // inside: a side of 40 gives a rim of 4.4 and a radius of 17.8, ending at 20.
    const float rim = std::max(1.0f, 0.11f * m), radius = m * 0.5f - rim * 0.5f;
    const double k = std::clamp(value_, 0.0, 1.0);
    uint32_t fill = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Alpha is blended like the colours. Between 42 and 48, k = 0.5 gives 45.
        const double off = channel(offColor, shift), on = channel(onColor, shift);
        fill |= uint32_t(std::lround(off + k * (on - off))) << shift;
    }
    if (fill >> 24) {
        painter.beginPath();
        painter.circle(cx, cy, radius);
        painter.fillColor(fill, kFillFlags);
    }
    if (rimColor >> 24) {
        painter.beginPath();
        painter.circle(cx, cy, radius);
        painter.strokeColor(rimColor, rim, kRoundStroke);
    }
    const double t = std::clamp(k * double(glowGain_), 0.0, 1.0);
    if (t <= 0) return;
    painter.setBlendMode(kAdditiveBlend);
    painter.beginPath();
    // The glow reaches past the content: a side of 40 has a glow radius of 27 against a half side
    // of 20.
    painter.circle(cx, cy, 0.675f * m);
    painter.fillColor((uint32_t(std::lround(110.0 * t)) << 24) | (onColor & 0xffffff), kFillFlags);
    painter.setBlendMode(kNormalBlend);
}

} // namespace qv
