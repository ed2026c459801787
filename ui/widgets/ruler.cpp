/*
 * Paints a scale of ticks and labels along a widget and lets a drag zoom or pan the values shown.
 * visible_ and full_ hold internal units: the plain values, or log2 based ones when a frequency or
 * MIDI note ruler is logarithmic. onPaint passes the content area to paintScale, which sends marks
 * to a RulerOutput. Drag events go to dragStep, which works in internal units and sends a changed
 * event; the setters send none. On a logarithmic ruler set the type before the ranges, since
 * setType converts nothing.
 */
#include "ui/widgets/ruler.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "base/log_scale.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/text_draw.h"
#include "ui/widgets/button.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

constexpr double kTinyValue = 1e-8;
// Bounds every tick and label loop whatever the values hold.
constexpr int32_t kMaxMarks = 100000;

const char* const kTypeNames[] = {"pixels", "time", "frequency", "midinote", "custom"};

// C++ remainders take the sign of the dividend, so -3 % 10 is -3; adding 10 gives 7, and the tick
// pattern runs unbroken through zero.
int32_t mod10(int64_t i) {
    const int64_t m = i % 10;
    return int32_t(m < 0 ? m + 10 : m);
}

// Each tenth index gets kind 2, the longest tick, the one halfway between kind 1 and the rest kind
// 0. The kind indexes the length and colour arrays of RulerTickRecord.
int32_t kindOfIndex(int64_t i) {
    const int32_t m = mod10(i);
    return m == 0 ? 2 : m == 5 ? 1 : 0;
}

uint32_t scaleAlpha(uint32_t colour, double factor) {
    const uint32_t a = uint32_t(std::lround(double(colour >> 24) * factor));
    return (colour & 0x00FFFFFFu) | (std::min<uint32_t>(a, 255) << 24);
}

// Strictly above the span: 20 gives 100, and an exact 10 gives 100 too. The span must be greater
// than 0, which paintScale makes sure of.
double powerOfTenAbove(double span) {
    return std::pow(10.0, std::floor(std::log10(span)) + 1.0);
}

// Shifts a range of fixed span to lie inside the limits (start wins).
void shiftInside(double& lo, double& hi, const jx::RangeD& limits) {
    if (hi > limits.max) {
        lo -= hi - limits.max;
        hi = limits.max;
    }
    // A range wider than the limits ends up past their upper end: 5 to 20 in 0 to 10 becomes -5 to
    // 10, then 0 to 15.
    if (lo < limits.min) {
        hi += limits.min - lo;
        lo = limits.min;
    }
}

// Draw-list output of a paint: filled ticks and text in the widget's font.
class DrawListRulerOutput : public RulerOutput {
public:
    DrawListRulerOutput(DrawList& list, Font* font, uint32_t colour) : list_(list) {
        if (font) params_.initWithFontColorFlags(font, colour, 17);
    }
    void tick(const jx::Rect& r, uint32_t colour) override { list_.fillRectInt(r, colour); }
    void label(int32_t x, int32_t y, std::string_view text) override {
        if (params_.font)
            drawText(list_, params_, float(x), float(y), jx::StringView(text.data(), text.size()));
    }

private:
    DrawList& list_;
    TextDrawParams params_;
};

} // namespace

jx::Rect RulerTickRecord::rectAt(int32_t kind, double position) const {
    const int32_t along = int32_t(std::lround(position));
    const int32_t len = length[kind];
    if (axis == 0) {
        const int32_t y = atBottom ? area.y + area.height - len - 1 : area.y;
        return {along, y, thickness, len};
    }
    const int32_t x = atBottom ? area.x + area.width - len - 1 : area.x;
    return {x, along, len, thickness};
}

// Snaps the value to a multiple of step, which must not be 0, so that rounding errors summed up in
// the label loop do not show: 61.2504 with step 0.25 gives 1:01.250. Minutes are not split into
// hours, and a value that rounds to 0 gets no minus sign.
void formatRulerTime(double value, double step, char* out, size_t size) {
    const double g = std::round(std::fabs(value) / step) * step;
    // Whole milliseconds once, so binary fractions do not lose one.
    const long long ms = std::llround(g * 1000.0);
    const long long minutes = ms / 60000, seconds = (ms / 1000) % 60, millis = ms % 1000;
    const char* sign = value < 0 && ms != 0 ? "-" : "";
    std::snprintf(out, size, "%s%lld:%02lld.%03lld", sign, minutes, seconds, millis);
}

// ---- QVRuler ----

PropertyTable* rulerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        static PropertyDetailT<decltype(&QVRuler::setDragZoom), decltype(&QVRuler::getDragZoom)> zoom(
            jx::ImmutableString("drag-zoom"), &QVRuler::setDragZoom, &QVRuler::getDragZoom, "QVRuler");
        zoom.setDefaultValue(true);
        table.addProperty(
            &describeProperty(zoom, "Drag Zoom", "Zoom the values with a drag across the ruler."));
        static PropertyDetailT<decltype(&QVRuler::setDragPan), decltype(&QVRuler::getDragPan)> pan(
            jx::ImmutableString("drag-pan"), &QVRuler::setDragPan, &QVRuler::getDragPan, "QVRuler");
        pan.setDefaultValue(true);
        table.addProperty(&describeProperty(pan, "Drag Pan", "Pan the values with a drag along the ruler."));
    });
    return &table;
}

PropertyTable* QVRuler::getProperties() {
    return rulerPropertyTable();
}

QV_CSS_TYPE_NAMED(QVRuler)

QVRuler::QVRuler() {
    addClass(QVID("window-background"));
}

double QVRuler::scale() const {
    return double(getDpi().to) / 96.0;
}

int32_t QVRuler::scaled(double designPx) const {
    return int32_t(std::lround(designPx * scale()));
}

// 440 Hz maps to 5.75 on the frequency scale and to 69 on the MIDI note scale; an octave adds 1 or
// 12, so 880 Hz gives 6.75 or 81.
double QVRuler::toInternal(double v) const {
    if (!logarithmic_) return v;
    if (type_ == RulerType::Frequency) return std::log2(std::max(v, kTinyValue) / 440.0) + 5.75;
    if (type_ == RulerType::MidiNote) return 12.0 * std::log2(std::max(v, kTinyValue) / 440.0) + 69.0;
    return v;
}

double QVRuler::fromInternal(double x) const {
    if (!logarithmic_) return x;
    if (type_ == RulerType::Frequency) return 440.0 * std::exp2(x - 5.75);
    if (type_ == RulerType::MidiNote) return 440.0 * std::exp2((x - 69.0) / 12.0);
    return x;
}

void QVRuler::storeVisible(jx::RangeD visible) {
    if (visible == visible_) return;
    visible_ = visible;
    invalidate();
}

void QVRuler::setVisibleRange(jx::RangeD visible, jx::RangeD full) {
    full_ = {toInternal(full.min), toInternal(full.max)};
    storeVisible({toInternal(visible.min), toInternal(visible.max)});
}

// Takes internal units as they are, unlike setVisibleRange. The inner std::max keeps the bounds of
// std::clamp in order, as it requires, when full is reversed. full.max is applied last and wins,
// so a minimum at full.max yields an empty range, which paintScale does not draw.
void QVRuler::setVisibleRangeClamped(jx::RangeD visible, jx::RangeD full, bool clamp) {
    if (!(full == full_)) full_ = full;
    if (clamp) {
        visible.min = std::clamp(visible.min, full.min, std::max(full.min, full.max));
        visible.max = std::min(full.max, std::max(visible.max, visible.min + kTinyValue));
    }
    storeVisible(visible);
}

void QVRuler::setLogarithmic(bool on) {
    if (on == logarithmic_) return;
    // Convert back with the old flag before it changes; setVisibleRange then converts with the new
    // one. In another order the stored numbers would be read in the wrong units.
    jx::RangeD full{fromInternal(full_.min), fromInternal(full_.max)};
    jx::RangeD visible{fromInternal(visible_.min), fromInternal(visible_.max)};
    logarithmic_ = on;
    if (on) {
        for (jx::RangeD* r : {&full, &visible}) {
            r->min = std::max(r->min, kTinyValue);
            r->max = std::max(r->max, r->min + kTinyValue);
        }
    }
    setVisibleRange(visible, full);
}

void QVRuler::setOverrideValues(uint32_t labelColour, uint32_t tickColour) {
    if (labelColour == labelOverride_ && tickColour == tickOverride_) return;
    labelOverride_ = labelColour;
    tickOverride_ = tickColour;
    invalidate();
}

void QVRuler::setType(RulerType type) {
    if (type == type_) return;
    type_ = type;
    invalidate();
}

void QVRuler::setTicksAtBottom(bool on) {
    if (on == ticksAtBottom_) return;
    ticksAtBottom_ = on;
    invalidate();
}

void QVRuler::setAxis(int32_t axis) {
    if (axis == axis_) return;
    axis_ = axis;
    invalidate();
}

void QVRuler::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode& node = *info->node;
        jx::Logger& logger = *info->logger;
        const jx::ImmutableString name = node.getString("type");
        // The array index becomes the enum value, so kTypeNames must stay in the order of
        // RulerType. An unknown name leaves the type as it is.
        for (int32_t i = 0; i < 5; ++i)
            if (name.sv() == kTypeNames[i]) setType(RulerType(i));
        setTicksAtBottom(node.readInt("ticks-at-bottom", ticksAtBottom_ ? 1 : 0, logger) != 0);
        setDragZoom(node.readBool("drag-zoom", dragZoom_, logger));
        setDragPan(node.readBool("drag-pan", dragPan_, logger));
    }
    QVWidget::onInflate(info);
}

// ---- painting ----

RulerTickRecord QVRuler::makeTicks(const jx::Rect& area, uint32_t colour) const {
    RulerTickRecord t;
    const int32_t lengths[3] = {2, 3, 5};
    const double alphas[3] = {0.5, 0.5, 0.7};
    for (int i = 0; i < 3; ++i) {
        t.length[i] = scaled(lengths[i]);
        t.colour[i] = scaleAlpha(colour, alphas[i]);
    }
    t.thickness = std::max(1, scaled(1.0));
    t.area = area;
    t.axis = axis_;
    t.atBottom = ticksAtBottom_;
    return t;
}

void QVRuler::pixelTicks(const RulerTickRecord& t, RulerOutput& out) const {
    const double start = axis_ == 0 ? t.area.x : t.area.y;
    const double L = std::max(1, axis_ == 0 ? t.area.width : t.area.height);
    const double range = visible_.max - visible_.min;
    // Picks a power of ten that sets ticks more than 10 design pixels apart. At scale 1, 1000
    // units over 500 pixels give powerOfTenAbove(20) = 100, which is 50 pixels per tick.
    const double step = powerOfTenAbove(10.0 * scale() * range / L);
    const double pixels = step * L / range;
    // Starts at or before the visible minimum; ticks before the area are skipped. With a minimum
    // of 250 and step 100, index 2 is skipped and index 3 is the first drawn.
    int64_t i = int64_t(std::floor(visible_.min / step));
    double pos = start + L * (double(i) * step - visible_.min) / range;
    for (int32_t n = 0; n < kMaxMarks && pos < start + L; ++n, ++i, pos += pixels) {
        if (pos < start) continue;
        const int32_t kind = kindOfIndex(i);
        out.tick(t.rectAt(kind, pos), t.colour[kind]);
    }
}

void QVRuler::pixelLabels(const jx::Rect& area, RulerOutput& out) const {
    const double start = axis_ == 0 ? area.x : area.y;
    const double L = std::max(1, axis_ == 0 ? area.width : area.height);
    const double range = visible_.max - visible_.min;
    const double e = scaled(axis_ == 0 ? 64 : 44);
    // e is the room for one label. At scale 1 on the x axis, 1000 units over 500 pixels start with
    // step 1000, 500 pixels wide; that is over 5 * 64, so the step becomes 200 and labels stand
    // 100 pixels apart.
    double step = powerOfTenAbove(e * range / L);
    const double w = step * L / range;
    if (w > 5 * e)
        step /= 5;
    else if (w > 2 * e)
        step /= 2;
    double value = std::floor(visible_.min / step) * step;
    char text[32];
    for (int32_t n = 0; n < kMaxMarks; ++n, value += step) {
        const double pos = start + L * (value - visible_.min) / range;
        // There is no test against start: a label that begins before the area may still reach into
        // it, and onPaint's clip cuts the rest.
        if (pos >= start + L) break;
        std::snprintf(text, sizeof text, "%lld", (long long)std::llround(std::round(value / step) * step));
        const int32_t p = int32_t(std::lround(pos));
        if (axis_ == 0)
            out.label(p + scaled(3), area.y + scaled(2), text);
        else
            out.label(area.x + scaled(2), p + scaled(3), text);
    }
}

void QVRuler::timeTicks(const RulerTickRecord& t, RulerOutput& out) const {
    const double start = t.area.x;
    const double L = std::max(1, t.area.width);
    const double range = visible_.max - visible_.min;
    const double e = scaled(10);
    const double step10 = powerOfTenAbove(e * range / L);
    const double r = step10 * L / range;
    // Takes the largest divisor that still leaves ticks e pixels apart. At scale 1, 4 seconds over
    // 1000 pixels give step10 = 0.1 and r = 25, so the step is 0.05, or 12.5 pixels.
    const double step = r >= 5 * e ? step10 / 5 : r >= 4 * e ? step10 / 4 : r >= 2 * e ? step10 / 2 : step10;
    const double first = std::floor(visible_.min / step10) * step10;
    // first is a multiple of step10, which step divides evenly, so the index is whole and the long
    // ticks stay on the same values while the ruler scrolls.
    int64_t i = std::llround(first / step);
    const double pixels = step * L / range;
    double pos = start + L * (first - visible_.min) / range;
    for (int32_t n = 0; n < kMaxMarks && pos < start + L; ++n, ++i, pos += pixels) {
        if (pos < start) continue;
        const int32_t kind = kindOfIndex(i);
        out.tick(t.rectAt(kind, pos), t.colour[kind]);
    }
}

void QVRuler::timeLabels(const jx::Rect& area, RulerOutput& out) const {
    const double start = area.x;
    const double L = std::max(1, area.width);
    const double range = visible_.max - visible_.min;
    const double f = scaled(100);
    double step = powerOfTenAbove(f * range / L);
    const double min = visible_.min;
    // Uses the undivided step, so the smaller steps chosen below still land on round values. A
    // negative minimum of -2.5 with step 1 starts at -3; an exact -3 starts at -4, one label
    // further out than needed.
    double value = min >= 0 ? std::floor(min / step) * step : -(std::floor(-min / step) + 1) * step;
    const double c = step * L / range;
    if (c > 5 * f)
        step /= 5;
    else if (c > 4 * f)
        step /= 4;
    else if (c > 2 * f)
        step /= 2;
    char text[64];
    for (int32_t n = 0; n < kMaxMarks; ++n, value += step) {
        const double pos = start + L * (value - min) / range;
        if (pos >= start + L) break;
        formatRulerTime(value, step, text, sizeof text);
        out.label(int32_t(std::lround(pos)) + scaled(8), area.y + scaled(3), text);
    }
}

void QVRuler::frequencyTicks(const RulerTickRecord& t, RulerOutput& out) const {
    const double L = std::max(1, t.area.width);
    const double span = visible_.max - visible_.min;
    const double maxHz = fromInternal(visible_.max);
    double tick = 10.0;
    // Runs through 10, 100, 200, 400, 800, 1600 and so on. Ticks below the visible minimum are
    // sent too, at positions before the area, where onPaint's clip hides them.
    for (int32_t n = 0; n < kMaxMarks && maxHz >= tick; ++n) {
        const double pos = span > 0 ? t.area.x + L * (toInternal(tick) - visible_.min) / span : t.area.x;
        const int32_t decade = int32_t(std::floor(std::log10(tick))) % 3;
        const int32_t kind = decade == 0 ? 2 : decade == 2 ? 1 : 0;
        out.tick(t.rectAt(kind, pos), t.colour[kind]);
        tick *= tick < 100.0 ? 10.0 : 2.0;
    }
}

void QVRuler::paintScale(const jx::Rect& area, uint32_t tickColour, RulerOutput& out, bool labels) {
    // The tick and label helpers divide by the span or take its logarithm. The negated comparison
    // also turns away NaN, which a plain min >= max would let through.
    if (!(visible_.min < visible_.max) || !std::isfinite(visible_.max - visible_.min)) return;
    const RulerTickRecord t = makeTicks(area, tickColour);
    switch (type_) {
    case RulerType::Pixels:
        pixelTicks(t, out);
        if (labels) pixelLabels(area, out);
        break;
    case RulerType::Time:
        timeTicks(t, out);
        if (labels) timeLabels(area, out);
        break;
    case RulerType::Frequency:
        if (logarithmic_) frequencyTicks(t, out);
        break;
    case RulerType::MidiNote:
        break;
    case RulerType::Custom:
        paintCustomTicks(t, area);
        break;
    }
}

void QVRuler::paintCustomTicks(const RulerTickRecord&, const jx::Rect&) {}

void QVRuler::paintCustomLabels(DrawList&, const jx::Rect&, const PaintProps&) {}

void QVRuler::onPaint(DrawList& painter, PaintProps& props) {
    const jx::Rect area = getContentRect();
    PaintProps p = props;
    // An override counts when its alpha byte is not 0. p is a copy, so the caller's props keep
    // their colours.
    if (tickOverride_ >> 24) p.textColor = tickOverride_;
    if (labelOverride_ >> 24) p.secondColor = labelOverride_;
    painter.save();
    painter.clipRectInt(area);
    Font* font = getFont();
    DrawListRulerOutput out(painter, font, p.secondColor);
    paintScale(area, p.textColor, out, font != nullptr);
    if (type_ == RulerType::Custom && visible_.min < visible_.max) paintCustomLabels(painter, area, p);
    painter.restore();
}

// ---- dragging ----

bool QVRuler::onEvent(WidgetEvent& event) {
    if (event.target != this || !(dragZoom_ || dragPan_)) return QVWidget::onEvent(event);
    switch (event.type) {
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventTouchDown:
    case kEventTouchUp:
        return true;
    case kEventMouseMove:
        // Moving over the ruler without a press must not drag it, so mouse moves count just while
        // it holds the capture.
        if (getCapturedWidget() != this) break;
        [[fallthrough]];
    case kEventTouchMove:
        // The event carries the point in the ruler's own coordinates.
        dragStep({event.x, event.y}, {event.deltaX, event.deltaY});
        return true;
    default:
        break;
    }
    return QVWidget::onEvent(event);
}

void QVRuler::dragStep(WidgetPoint at, WidgetPoint moved) {
    const double along = axis_ == 0 ? at.x : at.y;
    const double dAlong = axis_ == 0 ? moved.x : moved.y;
    const double dAcross = axis_ == 0 ? moved.y : moved.x;
    const double fullSpan = full_.max - full_.min;
    const double span = visible_.max - visible_.min;
    // The zoom factor: 1 shows the full range, 4 a quarter of it. Movement across the axis changes
    // it on a logarithmic scale, where 250 design pixels add 1 to the mapped position.
    const double a = std::fabs(fullSpan) / std::max(span, 1e-10);
    double b = a;
    const jx::RangeD zooms{1.0, maxZoom_};
    if (dragZoom_) {
        b = jx::unmapLogScale(zooms, jx::mapLogScale(zooms, a) + dAcross / (250.0 * scale()));
        b = std::clamp(b, 1.0, maxZoom_);
    }
    const double pan = dragPan_ ? dAlong : 0.0;
    if (b == a && pan == 0) return;
    const double length = axis_ == 0 ? rect.width : rect.height;
    const double s = fullSpan / std::clamp(b, 1.0, maxZoom_);
    // f is where the pointer stood before this move, as a fraction of the length, and the value
    // there keeps its place while zooming. With 0 to 100 visible on 200 pixels, a pointer at 50
    // gives f = 0.25 and anchor 25; a new span of 50 then runs from 12.5 to 62.5.
    const double f = (along - pan) / (length < 2 ? 1.0 : length);
    const double anchor = visible_.min + f * span;
    double lo = anchor - f * s, hi = lo + s;
    shiftInside(lo, hi, full_);
    const double shift = s * pan / (length <= 0 ? 1.0 : length);
    lo -= shift;
    hi -= shift;
    shiftInside(lo, hi, full_);
    // A drag against a limit changes nothing, so no event goes out.
    if (jx::RangeD{lo, hi} == visible_) return;
    storeVisible({lo, hi});
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

} // namespace qv
