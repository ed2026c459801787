// The colour picker's parts: pointer input, painting and preferred sizes,
// and the picker that keeps them and its hex field in step.
#include "ui/editors/color_picker.h"

#include <algorithm>
#include <cmath>

#include "base/node_tree.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {

// One step of an 8-bit channel; applyGreyRule treats anything smaller as zero.
constexpr float kByteStep = 1.0f / 255.0f;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

float ratio(float v) {
    // std::clamp would let NaN through, so it is mapped to 0 first.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void sendChanged(QVWidget* from, uint8_t inProgress) {
    WidgetEvent changed(kEventChanged);
    // The event's repeat field carries the drag state: nonzero while the user is still dragging, 0
    // for a settled value. QVColorPicker::onEvent reads it back from there.
    changed.repeat = inProgress;
    QVWidget::invokeEvent(from, changed);
}

// Pointer events a strip or the square takes; whether the event is one.
bool isDragEvent(QVWidget* w, const WidgetEvent& e, bool withClick) {
    if (e.type == kEventMouseDown) return true;
    // Moves count only while this widget holds the capture, so hovering never changes a value.
    if (e.type == kEventMouseMove) return QVWidget::getCapturedWidget() == w;
    return withClick && e.type == kEventClick;
}

// The preferred size raised to at least w x h design pixels, the maxima to 10000.
void atLeast(QVWidget& w, PreferredSize& out, AvailableSize available, int32_t width, int32_t height) {
    // The qualified call skips the virtual override; the overrides call this helper, so a virtual
    // call would recurse without end.
    w.QVWidget::calculateContentPreferredSize(out, available);
    out.prefWidth = std::max(out.prefWidth, w.getDpi().scaleLength(width));
    out.prefHeight = std::max(out.prefHeight, w.getDpi().scaleLength(height));
    out.maxWidth = std::max(out.maxWidth, kUnlimitedSize);
    out.maxHeight = std::max(out.maxHeight, kUnlimitedSize);
}

// The two white arrows on a strip at height y: each r + 1 wide and 2r
// tall, standing on its vertical side just outside the strip's left and
// right edges and pointing into it.
void paintStripMarker(DrawList& p, const jx::Rect& r, float y, float scale) {
    // The size is 10 design pixels at most and shrinks with a narrow strip: at scale 1 a strip 24
    // wide gives trunc(8.4 + 1) = 9.
    const float rad = std::min(10.0f * scale, std::trunc(0.35f * float(r.width) + scale));
    const float left = float(r.x) - 1.0f, right = float(r.x + r.width) + 1.0f;
    const jx::Vec2F a[3] = {{left, y - rad}, {left + rad + 1.0f, y}, {left, y + rad}};
    const jx::Vec2F b[3] = {{right, y - rad}, {right - rad - 1.0f, y}, {right, y + rad}};
    for (const jx::Vec2F* t : {a, b}) {
        p.beginPath();
        p.polygon(t, 3);
        p.fillColor(kWhite, 0);
        p.strokeColor(kBlack, scale, 0);
    }
}

} // namespace

ColorHSVA toColorHSVA(jx::Color c) {
    const jx::HueColor hsv = jx::colorToHsv(c);
    // The value component travels in the field named l.
    return ColorHSVA{hsv.h, hsv.s, hsv.l, hsv.a};
}

jx::Color fromColorHSVA(const ColorHSVA& c) {
    return jx::colorFromHsv(jx::HueColor(c.h, c.s, c.v, c.a));
}

// Grey has no hue of its own and black has no saturation either, so those components are kept from
// the current colour. With hue 0.6 and saturation 0.8 selected, black gives 0.6, 0.8, 0 and a mid
// grey gives 0.6, 0, 0.5 or so; the markers do not jump to red.
ColorHSVA applyGreyRule(jx::Color c, const ColorHSVA& current) {
    ColorHSVA next = toColorHSVA(c);
    if (next.v >= kByteStep && next.s >= kByteStep) return next;
    next.h = current.h;
    if (next.v < kByteStep) next.s = current.s;
    return next;
}

void paintCheckerboard(DrawList& p, const jx::Rect& r, float sidePixels) {
    p.fillRect(float(r.x), float(r.y), float(r.width), float(r.height), kWhite);
    // At least one pixel, because a side of 0 would keep the loops below from ever reaching the
    // edge.
    const int32_t side = std::max(1, int32_t(std::lround(sidePixels)));
    for (int32_t row = 0; row * side < r.height; ++row) {
        const int32_t h = std::min(side, r.height - row * side);
        // Odd rows start one cell further right, which makes the alternating pattern. Cells at the
        // right and bottom edges are cut to the rectangle.
        for (int32_t col = row & 1; col * side < r.width; col += 2) {
            const int32_t w = std::min(side, r.width - col * side);
            p.fillRect(float(r.x + col * side), float(r.y + row * side), float(w), float(h), 0xFFD3D3D3u);
        }
    }
}

// ---- hue strip --------------------------------------------------------------------------------

QVID QVColorHueSlider::getCssTypeId(QVID& out) {
    out = QVID("QVColorHueSlider");
    return out;
}

jx::ImmutableString& QVColorHueSlider::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorHueSlider");
    return out;
}

// With force set, the event goes out even for an equal hue, so that a change of the dragging flag
// alone still reaches listeners.
void QVColorHueSlider::setHue(float h, bool force) {
    if (!force && h == hue) return;
    hue = h;
    invalidate();
    sendChanged(this, dragging);
}

bool QVColorHueSlider::onEvent(WidgetEvent& e) {
    if (!isDragEvent(this, e, true)) return QVWidget::onEvent(e);
    const jx::Rect r = getContentRect();
    // An empty strip has no position to read, and the division below needs a nonzero height.
    if (r.width <= 0 || r.height <= 0) return false;
    const uint8_t was = dragging;
    // A click ends the drag. Because the flag then differs from before, the call below is forced
    // and reports the final hue with a repeat of 0, even if the hue did not move.
    dragging = e.type == kEventClick ? 0 : 1;
    // With the strip at y 10 and 200 high, a pointer at y 60 gives (60 - 10) / 200 = 0.25.
    // Positions beyond the ends while captured stick at 0 or 1.
    setHue(ratio(float(e.y - r.y) / float(r.height)), was != dragging);
    return e.type != kEventClick;
}

void QVColorHueSlider::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // Ends a drag that lost its capture without a click. If a click already cleared the flag, no
    // second final event is sent.
    if (captured || !dragging) return;
    dragging = 0;
    sendChanged(this, 0);
}

void QVColorHueSlider::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    atLeast(*this, out, available, 20, 200);
}

void QVColorHueSlider::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return;
    // The first and last entries are equal, since hue 0 and hue 1 are the same colour; each pair
    // of neighbours forms one band.
    static constexpr uint32_t kBands[7] = {0xFF0000FFu, 0xFF00FFFFu, 0xFF00FF00u, 0xFFFFFF00u,
                                           0xFFFF0000u, 0xFFFF00FFu, 0xFF0000FFu};
    // The rounded rectangle drawn here is the clip shape that trims the colour bands.
    p.beginClipShape(0);
    p.beginPath();
    p.roundedRect(float(r.x), float(r.y), float(r.width), float(r.height), 20.0f);
    p.fillColor(kWhite, 0);
    p.applyClipShape();
    const float band = float(r.height) / 6.0f;
    for (int k = 0; k < 6; ++k)
        p.fillRectCornerColors(float(r.x), float(r.y) + band * float(k), float(r.width), band, kBands[k],
                               kBands[k], kBands[k + 1], kBands[k + 1]);
    // The clip must end before the marker is painted, because its arrows stand outside the strip's
    // edges.
    p.endClipShape();
    // Inverse of the mapping in onEvent, rounded to a whole pixel: hue 0.25 on a strip 200 high
    // lies 50 below its top.
    paintStripMarker(p, r, std::trunc(float(r.y) + float(r.height) * hue + 0.5f), scale);
}

// ---- opacity strip ----------------------------------------------------------------------------

QVID QVColorOpacitySlider::getCssTypeId(QVID& out) {
    out = QVID("QVColorOpacitySlider");
    return out;
}

jx::ImmutableString& QVColorOpacitySlider::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorOpacitySlider");
    return out;
}

void QVColorOpacitySlider::setAlpha(float a, bool force) {
    if (!force && a == colour.a) return;
    colour.a = a;
    invalidate();
    sendChanged(this, dragging);
}

// The picker passes its whole colour here because the gradient shows it. A new hue, saturation or
// value only repaints; listeners hear of alpha changes alone.
void QVColorOpacitySlider::setColorHSVA(const ColorHSVA& c) {
    if (c == colour) return;
    const bool alphaChanged = c.a != colour.a;
    colour = c;
    invalidate();
    if (alphaChanged) sendChanged(this, dragging);
}

bool QVColorOpacitySlider::onEvent(WidgetEvent& e) {
    // Clicks are left to the base class, so a drag on this strip ends in onCaptureChanged.
    if (!isDragEvent(this, e, false)) return QVWidget::onEvent(e);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return true;
    const uint8_t was = dragging;
    dragging = 1;
    // The strip is upside down compared with the hue: the top is opaque, and a pointer a quarter
    // of the way down gives alpha 0.75.
    setAlpha(1.0f - ratio(float(e.y - r.y) / float(r.height)), was != dragging);
    return true;
}

void QVColorOpacitySlider::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (captured || !dragging) return;
    dragging = 0;
    sendChanged(this, 0);
}

void QVColorOpacitySlider::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    atLeast(*this, out, available, 20, 200);
}

void QVColorOpacitySlider::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return;
    // The squares show through wherever the gradient painted over them is translucent.
    paintCheckerboard(p, r, 4.0f * scale);
    ColorHSVA opaque = colour;
    // The gradient shows the whole alpha range, so its start must not depend on the alpha now
    // selected. It fades to the same colour at alpha 0.
    opaque.a = 1;
    const jx::Color c = fromColorHSVA(opaque);
    const PaintHandle paint = p.linearGradient(float(r.x), float(r.y), float(r.x + r.width),
                                               float(r.y + r.height), c.packed(), c.withAlpha(0).packed());
    p.beginPath();
    p.rect(float(r.x), float(r.y), float(r.width), float(r.height));
    p.fillPaint(paint, 0);
    paintStripMarker(p, r, std::trunc(float(r.y) + float(r.height) * (1.0f - colour.a) + 0.5f), scale);
}

// ---- saturation/value square ------------------------------------------------------------------

QVID QVColorSaturationValueSelector::getCssTypeId(QVID& out) {
    out = QVID("QVColorSaturationValueSelector");
    return out;
}

jx::ImmutableString& QVColorSaturationValueSelector::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorSaturationValueSelector");
    return out;
}

// A change in any component counts here, including a hue that the picker passes in, since the hue
// sets the square's background.
void QVColorSaturationValueSelector::setColorHSVA(const ColorHSVA& c, bool force) {
    if (!force && c == colour) return;
    colour = c;
    invalidate();
    sendChanged(this, dragging);
}

bool QVColorSaturationValueSelector::onEvent(WidgetEvent& e) {
    if (!isDragEvent(this, e, true)) return QVWidget::onEvent(e);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const uint8_t was = dragging;
    dragging = e.type == kEventClick ? 0 : 1;
    // Starts from the current colour so that hue and alpha survive; the pointer sets only the
    // other two. In a 200 by 200 square, a pointer 50 right and 50 down gives saturation 0.25 and
    // value 0.75.
    ColorHSVA next = colour;
    next.s = ratio(float(e.x - r.x) / float(r.width));
    next.v = 1.0f - ratio(float(e.y - r.y) / float(r.height));
    // Forced when the drag starts or ends, so the changed flag is reported even if the colour is
    // equal.
    setColorHSVA(next, was != dragging);
    return e.type != kEventClick;
}

void QVColorSaturationValueSelector::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // As in the strips, this sends the closing event only if the drag is still open.
    if (captured || !dragging) return;
    dragging = 0;
    sendChanged(this, 0);
}

void QVColorSaturationValueSelector::calculateContentPreferredSize(PreferredSize& out,
                                                                   AvailableSize available) {
    atLeast(*this, out, available, 200, 200);
}

void QVColorSaturationValueSelector::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return;
    const uint32_t pure = fromColorHSVA(ColorHSVA{colour.h, 1, 1, 1}).packed();
    const float x = float(r.x), y = float(r.y), w = float(r.width), h = float(r.height);
    // Two layers build the square: white to the pure hue from left to right, then transparent to
    // black from top to bottom. Together they show saturation across and value upwards.
    p.fillRectCornerColors(x, y, w, h, kWhite, pure, pure, kWhite);
    p.fillRectCornerColors(x, y, w, h, 0, 0, kBlack, kBlack);
    const float cx = std::clamp(std::trunc(x + w * colour.s + 0.5f), x + 2.0f, x + w - 2.0f);
    const float cy = std::clamp(std::trunc(y + h * (1.0f - colour.v) + 0.5f), y + 2.0f, y + h - 2.0f);
    // The ring is larger while the square holds the pointer capture.
    const float radius = (getCapturedWidget() == this ? 10.0f : 7.5f) * scale;
    const float line = 1.5f * scale;
    ColorHSVA opaque = colour;
    // The ring is filled without transparency, so it shows the chosen colour and not the
    // background under it.
    opaque.a = 1;
    p.beginPath();
    p.circle(cx, cy, radius);
    p.fillColor(fromColorHSVA(opaque).packed(), 0);
    p.beginPath();
    // The black ring goes first and the white one covers its inner part. At scale 1 and radius
    // 7.5, black spans 7.125 to 9.375 and white 6.75 to 8.25, leaving a dark rim outside.
    p.circle(cx, cy, radius + line / 2.0f);
    p.strokeColor(kBlack, 1.5f * line, 0);
    p.beginPath();
    p.circle(cx, cy, radius);
    p.strokeColor(kWhite, line, 0);
}

// ---- the picker -------------------------------------------------------------------------------

QVColorPicker::QVColorPicker() {
    outer.setGravity(kAllSides);
    outer.setDistribution(QVBoxLayout::kDistributeGravity);
    outer.setCrossAxisSize(QVBoxLayout::kCrossAvailable);
    inner.setGravity(kAllSides);
    inner.setDistribution(QVBoxLayout::kDistributeGravity);
    inner.setCrossAxisSize(QVBoxLayout::kCrossAvailable);
    svSelector.setGravity(kAllSides);
    hueSlider.setGravity(kGravityTop | kGravityBottom);
    opacitySlider.setGravity(kGravityTop | kGravityBottom);
    inner.insertChild(&svSelector, 0, nullptr, 0);
    inner.insertChild(&hueSlider, 0, nullptr, 0);
    inner.insertChild(&opacitySlider, 0, nullptr, 0);
    hexField.setGravity(kGravityLeft | kGravityRight);
    // Hidden until setShowHex turns it on, which also brings its contents up to date.
    hexField.setVisibility(kGone);
    outer.insertChild(&inner, 0, nullptr, 0);
    outer.insertChild(&hexField, 0, nullptr, 0);
    insertChild(&outer, 0, nullptr, 0);
    // The picker places the outer box itself, here and on each change of the content rectangle.
    outer.setRect(getContentRect());
    // Called by hand to set the box spacings for the scale the widget starts with.
    onScaleChanged(scale);
    syncParts();
}

QVColorPicker::~QVColorPicker() {
    // The parts are members, so they are taken out of the tree while all of them still exist. The
    // three controls and the hex field leave before the inner box, and the outer box goes last. A
    // part without a parent is skipped.
    for (QVWidget* w : {static_cast<QVWidget*>(&svSelector), static_cast<QVWidget*>(&hueSlider),
                        static_cast<QVWidget*>(&opacitySlider), static_cast<QVWidget*>(&hexField),
                        static_cast<QVWidget*>(&inner)})
        if (w->parent) w->parent->removeChild(w, 0);
    if (outer.parent) removeChild(&outer, 0);
}

QVID QVColorPicker::getCssTypeId(QVID& out) {
    out = QVID("QVColorPicker");
    return out;
}

jx::ImmutableString& QVColorPicker::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVColorPicker");
    return out;
}

void QVColorPicker::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    outer.setRect(getContentRect());
}

void QVColorPicker::onScaleChanged(float oldScale) {
    QVWidget::onScaleChanged(oldScale);
    outer.setSpacing(getDpi().scaleLength(6));
    inner.setSpacing(getDpi().scaleLength(10));
}

void QVColorPicker::setColor(jx::Color c) {
    // Compares as a plain colour, so setting the one already shown does not replace the finer HSVA
    // values with a converted copy.
    if (getColor() == c) return;
    setColorHSVA(applyGreyRule(c, colour), false);
}

// Common path for colour changes from code and from the parts. The new colour is stored and passed
// on to the parts before the event goes out, so a listener finds them in step.
void QVColorPicker::setColorHSVA(ColorHSVA c, bool force) {
    // Done before the comparison, so a colour that differs only in alpha is no change while
    // opacity is hidden.
    if (!showOpacity) c.a = 1;
    const bool changed = force || !(c == colour);
    colour = c;
    syncParts();
    if (changed) sendChanged(this, inProgress);
}

// colour must hold the new value before this runs: a part that changes sends its own event, and
// onEvent builds the next colour from colour. No call is forced, so a part that already has the
// value stays silent, which ends the round trip.
void QVColorPicker::syncParts() {
    WidgetBatchScope batch(this);
    svSelector.setColorHSVA(colour, false);
    hueSlider.setHue(colour.h, false);
    opacitySlider.setColorHSVA(colour);
    // A hidden hex field is left stale; setShowHex fills it when it appears.
    if (showHex) hexField.setColor(getColor());
}

void QVColorPicker::setShowOpacity(bool on) {
    if (uint8_t(on) == showOpacity) return;
    showOpacity = on;
    opacitySlider.setVisibility(on ? kVisible : kGone);
    if (showHex) hexField.setShowAlpha(on);
    if (on) return;
    ColorHSVA opaque = colour;
    opaque.a = 1;
    // Hiding the opacity strip makes the colour opaque and always sends an event, even if alpha
    // was already 1.
    setColorHSVA(opaque, true);
}

void QVColorPicker::setShowHex(bool on) {
    if (uint8_t(on) == showHex) return;
    showHex = on;
    hexField.setVisibility(on ? kVisible : kGone);
    if (!on) return;
    WidgetBatchScope batch(this);
    // These settings may have changed while the field was hidden, so all of them are passed on
    // again.
    hexField.setShowAlpha(showOpacity);
    hexField.setUppercase(hexUppercase);
    hexField.setColor(getColor());
}

void QVColorPicker::setHexUppercase(bool on) {
    hexUppercase = on;
    hexField.setUppercase(on);
}

bool QVColorPicker::onEvent(WidgetEvent& e) {
    if (e.type != kEventChanged) return QVWidget::onEvent(e);
    ColorHSVA next = colour;
    if (e.target == &svSelector) {
        // The hue comes from the picker's own colour; only the other components are read from the
        // square.
        next = ColorHSVA{colour.h, svSelector.colour.s, svSelector.colour.v, svSelector.colour.a};
    } else if (e.target == &hueSlider) {
        next.h = hueSlider.hue;
    } else if (e.target == &opacitySlider) {
        next.a = opacitySlider.colour.a;
    } else if (e.target == &hexField) {
        // A grey or black typed as hex keeps the current hue, as in setColor.
        next = applyGreyRule(hexField.getColor(), colour);
    } else {
        // Changed events from any other target, including the picker's own, go to the base class
        // and do not alter the colour.
        return QVWidget::onEvent(e);
    }
    // The end of a drag often repeats the last colour. If the last move sent hue 0.25 with repeat
    // 1 and the release sends 0.25 with repeat 0, the colours match, but the differing flag forces
    // the final event.
    const bool progressChanged = inProgress != e.repeat;
    // Stored before the call below, which puts this flag into the event it sends.
    inProgress = e.repeat;
    setColorHSVA(next, progressChanged);
    return true;
}

void QVColorPicker::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode* node = info->node;
    jx::Logger& logger = *info->logger;
    // Read before the colour, because setColorHSVA drops the alpha while opacity is hidden. The
    // current settings serve as defaults.
    setShowOpacity(node->readBool("show-opacity", showOpacity, logger));
    setShowHex(node->readBool("show-hex", showHex, logger));
    setHexUppercase(node->readBool("hex-uppercase", hexUppercase, logger));
    const jx::ImmutableString text = node->readString("color", logger);
    // A missing or empty attribute keeps the current colour.
    if (!text.empty()) setColor(jx::Color::parseHex(text));
    QVWidget::onInflate(info);
}

} // namespace qv
