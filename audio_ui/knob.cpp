/*
 * Turns pointer input into a clamped value and paints that value as a strip frame or a procedural
 * shape. Presses and moves arrive in onEvent, onDrag works in normalised positions, and changes
 * end in setValueDouble, which sends a Changed event back to the knob so that an open readout
 * follows. Gaining or losing the capture drives both the pointer lock and the readout, so settings
 * switched off during a drag undo their part themselves. Painting and dragging share toNormalized,
 * so a custom mapping affects both.
 */
#include "audio_ui/knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "audio_ui/kit_style_image.h"
#include "audio_ui/knob_tooltip.h"
#include "base/c_numbers.h"
#include "base/color.h"
#include "render/draw_list.h"
#include "ui/core/core.h"
#include "ui/core/pointer_state.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/button.h"
#include "ui/widgets/context_managers.h"

namespace qv {

namespace {
const QVID kKnobClass("knob");
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr uint32_t kFillFlags = 4, kRoundStroke = 25, kArcStroke = 21;

uint32_t lighten(uint32_t colour, float k) {
    return k == 0 ? colour : jx::Color::fromPacked(colour).adjustLightness(k).packed();
}
uint32_t withAlpha(uint32_t colour, float alpha) {
    return jx::Color::fromPacked(colour).withAlpha(alpha).packed();
}
} // namespace

KnobDiscGeometry knobDiscGeometry(const jx::Rect& c, double position, float startAngle, float sweepAngle) {
    KnobDiscGeometry g;
    const float side = float(std::min(c.width, c.height));
    if (side <= 2) return g;
    g.drawn = true;
    g.ringWidth = std::max(2.0f, side * 0.5f * 0.22f);
    // The ring is stroked centred on the radius, so half its width comes off: a side of 64 gives a
    // ring of 7.04 and a radius of 27.98, with the outer edge at 31.5 of 32.
    g.radius = side * 0.5f - g.ringWidth * 0.5f - 0.5f;
    // Tiny knobs run out of room: a side of 3 leaves a radius of 0, so half the side, 1.5, is used
    // instead.
    if (g.radius < 1) g.radius = side * 0.5f;
    g.cx = float(c.x) + float(c.width) * 0.5f;
    g.cy = float(c.y) + float(c.height) * 0.5f;
    // Angles are degrees that grow clockwise, as y points down. With the default 130 and 280,
    // position 0.5 is 270 degrees, straight up.
    const float a = (startAngle + sweepAngle * float(position)) * kDegrees;
    const float ca = std::cos(a) * g.radius, sa = std::sin(a) * g.radius;
    g.pointerFrom[0] = g.cx + ca * 0.18f, g.pointerFrom[1] = g.cy + sa * 0.18f;
    g.pointerTo[0] = g.cx + ca * 0.86f, g.pointerTo[1] = g.cy + sa * 0.86f;
    g.pointerWidth = std::max(2.0f, g.radius * 0.26f);
    return g;
}

KnobStripLayout knobStripLayout(int32_t iw, int32_t ih, uint16_t stripFrames, uint16_t stripColumns) {
    KnobStripLayout s;
    s.columns = stripColumns ? stripColumns : 1;
    s.frameWidth = std::max(1, iw / s.columns);
    // Without a given count the frames are taken to be square: a 64 x 6464 image in one column has
    // 101. The lower bounds of 1 here keep the later divisions away from zero.
    s.frames = stripFrames ? int32_t(stripFrames) : std::max(1, s.columns * (ih / s.frameWidth));
    // Rounded up so that a partly filled last column still fits: 19 frames in 2 columns need 10
    // rows.
    s.rows = std::max(1, (s.frames + s.columns - 1) / s.columns);
    s.frameHeight = std::max(1, ih / s.rows);
    return s;
}

jx::Rect KnobStripLayout::frameRect(double position) const {
    // Rounds to the nearest frame. With 19 frames in 10 rows, position 1 gives index 18, which is
    // column 1, row 8.
    int32_t index = int32_t(position * double(frames - 1) + 0.5);
    // A mapping callback may return a position outside 0..1, so the index is held inside the
    // strip.
    index = std::clamp(index, 0, frames - 1);
    return {(index / rows) * frameWidth, (index % rows) * frameHeight, frameWidth, frameHeight};
}

QV_CSS_TYPE_NAMED(QVKnob)

QVKnob::QVKnob() {
    addClass(kKnobClass);
}

QVKnob::~QVKnob() {
    releaseLockIfHeld();
}

// ---- the value ----

void QVKnob::setValueDouble(double v) {
    // Without this test a NaN would fall through both comparisons below and set the minimum.
    if (std::isnan(v)) return;
    const double next = v > maximum_ ? maximum_ : std::max(minimum_, v);
    // Setting the same value again, or one that clamps to it, raises no event; a handler that
    // writes the value back therefore does not loop.
    if (next == value_) return;
    value_ = next;
    invalidate();
    // The value is stored before the event goes out, so handlers already read the new one.
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVKnob::setRange(jx::RangeD& r) {
    if (r.max < r.min) std::swap(r.min, r.max);
    minimum_ = r.min;
    maximum_ = r.max;
    // Setting the value again clamps it to the new range: 0.8 under 0..0.5 becomes 0.5 and raises
    // Changed.
    setValueDouble(value_);
}

double QVKnob::toNormalized() const {
    if (toNormalizedCallback_) return toNormalizedCallback_(mappingContext_, value_);
    const double span = maximum_ - minimum_;
    // An empty range has no positions to tell apart and would divide by zero, so it reads as 0.
    // Otherwise 5 in 0..20 gives 0.25.
    return span <= 0 ? 0.0 : (value_ - minimum_) / span;
}

double QVKnob::fromNormalized(double p) const {
    if (fromNormalizedCallback_) return fromNormalizedCallback_(mappingContext_, p);
    const double span = maximum_ - minimum_;
    // p is not clamped here: 1.1 in 0..20 gives 22, which setValueDouble then limits to 20.
    return span <= 0 ? minimum_ : minimum_ + p * span;
}

void QVKnob::setValueMapping(Mapping toNormalized, Mapping fromNormalized, void* context) {
    // Both directions or neither: a drag goes from value to position and back, and one custom half
    // paired with the linear other would make the value jump. The context is kept as a bare
    // pointer and must outlive the mapping.
    const bool both = toNormalized && fromNormalized;
    toNormalizedCallback_ = both ? toNormalized : nullptr;
    fromNormalizedCallback_ = both ? fromNormalized : nullptr;
    mappingContext_ = context;
    invalidate();
}

void QVKnob::setFormatter(Formatter formatter, void* context) {
    formatter_ = formatter;
    formatterContext_ = context;
}

void QVKnob::setCallbackFunction(std::unique_ptr<CallbackFunction> function) {
    // The knob keeps a clone, and the object passed in is destroyed on return, so later changes to
    // its state cannot reach the knob. Null removes the snapping.
    callbackFunction_ = function ? function->clone() : nullptr;
}

jx::ImmutableString QVKnob::valueText() const {
    char text[64];
    jx::snprintfC(text, sizeof text, "%.3f", value_);
    return jx::ImmutableString(text);
}

jx::ImmutableString QVKnob::readoutText() const {
    char text[64];
    if (formatter_) {
        // A formatter that writes nothing yields an empty text, and the forced terminator below
        // covers one that fills the whole buffer.
        text[0] = 0;
        formatter_(formatterContext_, getValueDouble(), text, int32_t(sizeof text));
        text[sizeof text - 1] = 0;
    } else {
        jx::snprintfC(text, sizeof text, "%.3f", getValueDouble());
    }
    return jx::ImmutableString(text);
}

// ---- settings ----

void QVKnob::setStepCount(int32_t n) {
    // onDrag multiplies by the count minus one, so fewer than two steps means continuous. Choosing
    // steps also turns the mouse lock off, and going back to continuous does not turn it on again.
    stepCount_ = n < 2 ? 0 : n;
    if (stepCount_ != 0 && mouseLock_) setMouseLock(false);
}

void QVKnob::setMouseLock(bool on) {
    if (on == mouseLock_) return;
    mouseLock_ = on;
    // Losing the capture later skips the unlock once mouseLock_ is false, so a lock in use has to
    // end here.
    if (!on && holdsCapture()) setPointerLock(false);
}

void QVKnob::setDragTooltip(bool on) {
    if (on == dragTooltip_) return;
    dragTooltip_ = on;
    // For the same reason an open readout is closed now: the end of the drag no longer calls
    // showReadout.
    if (!on && holdsCapture())
        if (TooltipManager* m = TooltipManager::of(WidgetContext::current())) m->closeTooltipOf(this);
}

void QVKnob::updateTooltipText(QVKnobTooltip* readout) {
    if (!readout) return;
    readout->setText(readoutText());
    readout->updatePlacement();
}

void QVKnob::showReadout(bool captured) {
    TooltipManager* m = TooltipManager::of(WidgetContext::current());
    if (!m) return;
    if (!captured) {
        m->closeTooltipOf(this);
        return;
    }
    auto* readout = new (std::nothrow) QVKnobTooltip(this);
    if (!readout) return;
    // Filled before it is attached, so it first appears with the current value.
    updateTooltipText(readout);
    m->attachTooltip(readout, convertToRoot({0, 0}));
}

QVKnobTooltip* QVKnob::currentReadout() const {
    // The knob keeps no pointer to its readout and asks the manager each time, so a tooltip closed
    // elsewhere leaves nothing stale behind.
    TooltipManager* m = TooltipManager::of(WidgetContext::current());
    return m ? jx::typedObjectCast<QVKnobTooltip>(m->getTooltipFor(const_cast<QVKnob*>(this))) : nullptr;
}

void QVKnob::setSpeed(float s) {
    // onDrag divides by the speed, hence the lower bound above zero.
    speed_ = std::max(s, 0.0001f);
}

void QVKnob::setStripFrames(int32_t n) {
    // Clamped before narrowing, as 70000 would otherwise wrap to 4464. A count of 0 lets
    // knobStripLayout work it out from the image.
    const auto v = uint16_t(std::clamp(n, 0, 65535));
    if (v == stripFrames_) return;
    stripFrames_ = v;
    updateStripLayout();
    invalidate();
}

void QVKnob::setStripColumns(int32_t n) {
    const auto v = uint16_t(std::clamp(n, 1, 65535));
    if (v == stripColumns_) return;
    stripColumns_ = v;
    updateStripLayout();
    invalidate();
}

void QVKnob::setProcedural(bool on) {
    if (on == procedural_) return;
    procedural_ = on;
    updateStripLayout();
    invalidate();
}

void QVKnob::setProceduralStyle(const KnobStyle& style) {
    style_ = style;
    invalidate();
}

void QVKnob::setAngles(float start, float sweep) {
    startAngle_ = start;
    sweepAngle_ = sweep;
    invalidate();
}

// ---- pointer handling ----

void QVKnob::setPointerLock(bool locked) {
    WidgetContext* c = WidgetContext::current();
    // Records the request even when no context or viewport can carry it out; releaseLockIfHeld
    // goes by this flag.
    lockHeld_ = locked;
    if (!c || !c->core || !c->viewports) return;
    if (Viewport* v = c->viewports->getViewportOfWidget(this)) c->core->setPointerLockViewport(v, locked);
}

// The pointer reappears over the knob's centre when the lock ends.
void QVKnob::requestPointerAtCentre() {
    WidgetContext* c = WidgetContext::current();
    if (!c || !c->core) return;
    const WidgetPoint centre = convertToRoot({rect.width / 2, rect.height / 2});
    c->core->requestPointerRestore(centre.x, centre.y);
}

// The core drops the capture of a widget that leaves the tree without
// telling it; a knob still holding the lock gives it back itself.
void QVKnob::releaseLockIfHeld() {
    if (!lockHeld_) return;
    // The restore point is requested before the lock ends, the same order as in onCaptureChanged.
    requestPointerAtCentre();
    setPointerLock(false);
}

void QVKnob::onRemovedFromParent(InvokeInfo info) {
    releaseLockIfHeld();
    QVWidget::onRemovedFromParent(info);
}

// The lock reports moves relative to where the pointer was (the platform
// holds the hidden pointer without a jump), so the first locked move counts
// like the others: a quick flick may bring the press, its only move and the
// release in one input batch, and dropping that move would lose the flick.
bool QVKnob::engagePointerLock(const WidgetEvent& event) {
    if (lockEngaged_ || event.touch || event.type == kEventTouchMove || !mouseLock_) return false;
    lockEngaged_ = true;
    return true;
}

void QVKnob::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // A new capture starts a new drag, so its first mouse move may engage the lock again.
    if (captured) lockEngaged_ = false;
    if (mouseLock_) {
        if (!captured) requestPointerAtCentre();
        setPointerLock(captured);
    }
    if (dragTooltip_) showReadout(captured);
}

bool QVKnob::onDrag(WidgetEvent& event) {
    // Movement turns a Ctrl-press into an ordinary drag, so the release no longer resets the
    // value.
    pendingReset_ = false;
    engagePointerLock(event);
    const bool fine = stepCount_ == 0 && (event.modifiers & kModShift);
    // Design distance for the full range: 500, or 2000 with Shift for fine control. Stepped knobs
    // use 24 for each step, so 5 steps take 96, and ignore Shift.
    const float design = stepCount_ == 0 ? (fine ? 2000.0f : 500.0f) : float(stepCount_ - 1) * 24.0f;
    const double distance = double(getDpi().scaleLengthF(design)) / double(std::max(speed_, 0.0001f));
    const double dy = double(InputEvent::getPointerDelta(event).y);
    // Moving up gives a negative y and raises the value: at scale 1 and speed 1, 50 units up from
    // 0.4 gives 0.5.
    const double p = toNormalized() - dy / distance;
    // Past either end the delta is rebased as well, so turning back acts at once instead of first
    // undoing the overshoot. Mapping and snapping functions see the unclamped result and must cope
    // with a p such as 1.04.
    const bool clamped = p < 0.0 || p > 1.0;
    double next = fromNormalized(p);
    // Fine dragging bypasses the snapping to reach values in between.
    if (callbackFunction_ && !fine) next = (*callbackFunction_)(next);
    const double before = value_;
    setValueDouble(next);
    // A snapped value that did not move lets the motion build up.
    if (clamped || value_ != before) InputEvent::rebasePointerDelta(event);
    return true;
}

bool QVKnob::onEvent(WidgetEvent& event) {
    if (event.target != this) return false;
    if (event.type == kEventChanged) {
        // Covers changes from code during a drag as well as the drag itself.
        if (holdsCapture()) updateTooltipText(currentReadout());
        return false;
    }
    const bool press = (event.type == kEventMouseDown && (event.button == 1 || event.touch)) ||
                       event.type == kEventTouchDown;
    if (press) {
        // Running animations are ended first, so the press starts from a settled state.
        WidgetAnimations::finishAnimationsOf(this);
        if (!resetsToDefault) {
            pendingReset_ = false;
        } else if (event.count >= 2) {
            // The second press resets at once; clearing the flag keeps its release from resetting
            // again.
            pendingReset_ = false;
            setValueDouble(defaultValue);
        } else {
            // A Ctrl-press only arms the reset. It happens on release, provided onDrag has not
            // cleared the flag in between.
            pendingReset_ = (event.modifiers & kModCtrl) != 0;
        }
        return true;
    }
    if (event.type == kEventMouseUp && event.button == 1 && holdsCapture()) {
        if (pendingReset_) {
            pendingReset_ = false;
            setValueDouble(defaultValue);
        }
        return true;
    }
    // Only a drag with the primary button turns the knob; a move that the
    // framework synthesised from touch is left to the touch events.
    if (event.type == kEventMouseMove && holdsCapture()) {
        if (event.touch) return true;
        if (event.button == 1) return onDrag(event);
        return false;
    }
    // Touch moves are not tested for capture; a pointer record for this knob takes its place.
    if (event.type == kEventTouchMove && InputEvent::getPointerRecord(this, event)) return onDrag(event);
    return false;
}

// ---- drawing ----

float QVKnob::emphasis() const {
    if (holdsCapture()) return 0.3f;
    // Hover counts only while no widget holds the capture, so a drag that started elsewhere does
    // not light up knobs it passes over.
    return !getCapturedWidget() && getHoveredWidget() == this ? 0.15f : 0.0f;
}

void QVKnob::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    if (procedural_)
        paintProcedural(painter);
    else
        paintStrip(painter);
}

bool QVKnob::onComputedStyleChanged(const css::ComputedStyle* style) {
    const bool changed = QVWidget::onComputedStyleChanged(style);
    // The style may now name another image, or none, and with it another frame size.
    updateStripLayout();
    return changed;
}

// Every change of the scale or of the content rectangle sizes the knob to
// one frame again.
void QVKnob::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    updateStripLayout();
}

void QVKnob::onScaleChanged(float oldScale) {
    QVWidget::onScaleChanged(oldScale);
    updateStripLayout();
}

void QVKnob::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    const LayoutParams* current = getLayoutParams();
    // Measuring may come before any frame size has been set, so it is worked out here on demand.
    if (!current || current->prefWidth <= 0) updateStripLayout();
    QVWidget::calculateContentPreferredSize(out, available);
}

void QVKnob::updateStripLayout() {
    const BitmapFragment* image = getStyleImage();
    // The flag follows the image even in procedural mode, which is why it is updated before the
    // early return.
    if (image)
        flags |= kNoBackground;
    else
        flags &= ~kNoBackground;
    int32_t iw = 0, ih = 0;
    if (!styleImageSize(image, iw, ih) || procedural_) return;
    const KnobStripLayout s = knobStripLayout(iw, ih, stripFrames_, stripColumns_);
    // One frame is the knob's fixed size.
    LayoutParams frame;
    // The parameters are replaced and not merged, so in strip mode sizes set from outside give way
    // to the frame.
    frame.minWidth = frame.prefWidth = frame.maxWidth = s.frameWidth;
    frame.minHeight = frame.prefHeight = frame.maxHeight = s.frameHeight;
    const LayoutParams* current = getLayoutParams();
    // Called from layout callbacks too, so unchanged parameters are not set again.
    if (!current || !(*current == frame)) setLayoutParams(frame);
}

void QVKnob::paintStrip(DrawList& painter) {
    const BitmapFragment* image = getStyleImage();
    int32_t iw = 0, ih = 0;
    if (!styleImageSize(image, iw, ih)) return;
    const KnobStripLayout s = knobStripLayout(iw, ih, stripFrames_, stripColumns_);
    const jx::Rect c = getContentRect();
    drawStyleImageRegion(painter, image, s.frameRect(toNormalized()),
                         {float(c.x), float(c.y), float(c.width), float(c.height)}, 0xFFFFFFFFu, 0);
}

void QVKnob::paintProcedural(DrawList& painter) {
    const jx::Rect c = getContentRect();
    const double position = toNormalized();
    // Any kind other than 1 and 2 falls back to the disc look.
    if (proceduralKind != 1 && proceduralKind != 2) {
        const KnobDiscGeometry g = knobDiscGeometry(c, position, startAngle_, sweepAngle_);
        if (!g.drawn) return;
        painter.beginPath();
        painter.circle(g.cx, g.cy, g.radius);
        painter.fillColor(style_.bodyColor, kFillFlags);
        painter.beginPath();
        painter.circle(g.cx, g.cy, g.radius);
        painter.strokeColor(style_.ringColor, g.ringWidth, kRoundStroke);
        painter.beginPath();
        painter.moveTo(g.pointerFrom[0], g.pointerFrom[1]);
        painter.lineTo(g.pointerTo[0], g.pointerTo[1]);
        painter.strokeColor(style_.pointerColor, g.pointerWidth, kRoundStroke);
        return;
    }
    const float side = float(std::min(c.width, c.height));
    if (side <= 2) return;
    const float t = std::max(2.0f, side * 0.5f * style_.trackWidth);
    // Leaves room for the dot, whose radius at rest is 0.6 of the track width. A side of 64 with
    // the default 0.16 gives t = 5.12 and r = 27.93, so the dot ends at 31 of 32.
    float r = side * 0.5f - t * 0.6f - 1.0f;
    if (r < 1) r = side * 0.5f;
    const float cx = float(c.x) + float(c.width) * 0.5f, cy = float(c.y) + float(c.height) * 0.5f;
    const float a0 = startAngle_ * kDegrees, a1 = (startAngle_ + sweepAngle_) * kDegrees;
    const float av = (startAngle_ + sweepAngle_ * float(position)) * kDegrees;
    const float k = emphasis();
    const bool captured = holdsCapture();
    auto arc = [&](float to, uint32_t colour, float width) {
        painter.beginPath();
        painter.arc(cx, cy, r, a0, to, 1);
        painter.strokeColor(colour, width, kArcStroke);
    };
    // This look shows the value by the pointer alone, over a track of constant colour.
    if (proceduralKind == 2) {
        arc(a1, style_.trackColor, t);
        painter.beginPath();
        painter.moveTo(cx + std::cos(av) * r * 0.28f, cy + std::sin(av) * r * 0.28f);
        painter.lineTo(cx + std::cos(av) * r * 0.72f, cy + std::sin(av) * r * 0.72f);
        painter.strokeColor(lighten(style_.valueColor, k), std::max(2.0f, side * 0.5f * 0.15f), kRoundStroke);
        return;
    }
    arc(a1, lighten(style_.trackColor, k * 0.6f), t);
    const uint32_t value = lighten(style_.valueColor, k);
    // Near zero the arc would be a sliver, 0.14 degrees of a 280 degree sweep at the threshold;
    // the dot alone then marks the position.
    if (position > 0.0005) {
        // The wide translucent halo is drawn first so that the solid arc lies on top of it.
        if (k > 0) arc(av, withAlpha(value, captured ? 0.3f : 0.18f), (captured ? 2.3f : 1.9f) * t);
        arc(av, value, t);
    }
    // Drawn last, the dot covers the end of the arc and grows from 0.6 to 0.78 of the track width
    // during a drag.
    painter.beginPath();
    painter.circle(cx + r * std::cos(av), cy + r * std::sin(av), (captured ? 0.78f : 0.6f) * t);
    painter.fillColor(value, kFillFlags);
}

} // namespace qv
