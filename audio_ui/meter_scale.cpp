/*
 * Draws a horizontal scale of labels and a dial with a moving needle. Each pairs a state object,
 * which does the arithmetic and painting, with a widget that supplies its rectangle, font and
 * style colours. The scale caches label widths and margins behind dirty flags. The needle advances
 * inside onPaint, which asks for another paint until it settles.
 */
#include "audio_ui/meter_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/node_tree.h"
#include "base/wake_up.h"
#include "render/draw_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {

constexpr uint32_t kPlainFill = 0, kButtStroke = 0;
constexpr int32_t kCentred = kTextCentre | kTextMiddle | 1;

void strokeLine(DrawList& d, float x0, float y0, float x1, float y1, uint32_t colour, float width) {
    d.beginPath();
    d.moveTo(x0, y0);
    d.lineTo(x1, y1);
    d.strokeColor(colour, width, kButtStroke);
}

} // namespace

// ---- meter scale ----

float MeterScale::defaultPosition(const MeterScale& s, float v) {
    // Linear from the first tick to the last: with ticks from -60 to 0, -15 gives 0.75. No ticks
    // or a zero span give 0.
    if (s.ticks.empty()) return 0;
    const float span = s.ticks.back() - s.ticks.front();
    return span == 0 ? 0 : (v - s.ticks.front()) / span;
}

std::string MeterScale::defaultLabel(float v) {
    char text[64];
    jx::snprintfC(text, sizeof text, "%.2f", double(v));
    return text;
}

// Entry i of both lists belongs to tick i. The margins depend on the widths, so the geometry
// becomes dirty too.
void MeterScale::rebuildLabels() {
    labels.clear();
    labelWidths.clear();
    for (float v : ticks) {
        labels.push_back(label ? label(v) : defaultLabel(v));
        labelWidths.push_back(measureKitText(font.get(), labels.back()));
    }
    labelsDirty = false;
    geometryDirty = true;
}

void MeterScale::updateGeometry() {
    // Without ticks the flag stays set, so the geometry is computed once there are some.
    if (!geometryDirty || ticks.empty()) return;
    // Labels are centred on their ticks, so half of each end label needs room. Width 200 with end
    // labels 20 and 10 wide leaves 185 usable.
    leftMargin = labelWidths.empty() ? 0 : labelWidths.front() / 2;
    rightMargin = labelWidths.empty() ? 0 : labelWidths.back() / 2;
    const float usable = width - leftMargin - rightMargin;
    if (usable != usableLength) {
        usableLength = usable;
        if (lengthChanged) lengthChanged(usable);
    }
    geometryDirty = false;
}

void MeterScale::paint(DrawList& d) const {
    if (ticks.empty()) return;
    d.save();
    const float middle = y + height / 2;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const float p = tickX(i);
        // The size checks here and below cover ticks that changed before the labels were rebuilt.
        const float w = i < labelWidths.size() ? labelWidths[i] : 0;
        if (ticks[i] < 0) d.fillRect(p - w / 2 - 6, middle - 0.5f, 4, 1, tickColour);
        if (i < labels.size()) drawKitText(d, font.get(), labelColour, kCentred, p, middle, labels[i]);
    }
    d.restore();
}

std::string QVMeterScale::labelOf(float v) {
    // The clamp keeps the integer conversion in range, and NaN or infinity shows as 0. Fractions
    // are cut towards zero: -12.7 becomes -12.
    return std::to_string(int64_t(std::isfinite(v) ? std::clamp(v, -1e15f, 1e15f) : 0.0f));
}

QVMeterScale::QVMeterScale() {
    // Maps -60..0 to 0..1 without clamping, so values outside give positions outside.
    scale.position = [](float v) { return (v + 60) / 60; };
    scale.label = &QVMeterScale::labelOf;
    onResized({});
}

void QVMeterScale::onResized(WidgetSize) {
    const jx::Rect r = getContentRect();
    // Must compare before the next line overwrites the width. Position and height do not affect
    // the margins.
    if (float(r.width) != scale.width) scale.geometryDirty = true;
    scale.x = float(r.x), scale.y = float(r.y), scale.width = float(r.width), scale.height = float(r.height);
}

void QVMeterScale::onPaint(DrawList& d, PaintProps& props) {
    KitFont font = currentKitFont(*this);
    // The widths were measured with the old font, so a new one requires new labels.
    if (font.get() != scale.font.get()) {
        scale.font = font;
        scale.labelsDirty = true;
    }
    if (cache_.refresh(*this, props)) {
        scale.tickColour = getStyleLengthById(QVID("--meter-scale-tick"), props.textColor);
        scale.labelColour = getStyleLengthById(QVID("--meter-scale-label"), props.textColor);
    }
    // The order matters: rebuilding labels marks the geometry dirty, and updateGeometry then uses
    // the new widths before painting.
    if (scale.labelsDirty) scale.rebuildLabels();
    scale.updateGeometry();
    scale.paint(d);
}

// ---- needle meter ----

float NeedleMeterState::valueToAngle(float v) const {
    const float range = maximum - minimum;
    // With a range of 0..10 and a sweep of -38..38 degrees, 7.5 gives t = 0.75 and 19 degrees, or
    // -19 when reversed. Values outside the range stop at the ends.
    float t = range != 0 ? std::clamp((v - minimum) / range, 0.0f, 1.0f) : 0.0f;
    if (reversed) t = 1 - t;
    return (startAngle + t * (endAngle - startAngle)) * float(M_PI / 180.0);
}

bool NeedleMeterState::step(double now) {
    // A negative time means no step yet. The first call only starts the clock, as there is no
    // interval to move by.
    if (lastUpdateTime < 0) {
        lastUpdateTime = now;
        return displayed != target;
    }
    // Seconds become milliseconds to match the rise and fall times. A clock that runs backwards
    // counts as no time.
    const double dt = std::max(0.0, now - lastUpdateTime) * 1000.0;
    lastUpdateTime = now;
    const double tau = target > displayed ? riseTime : fallTime;
    // The exponential makes the motion independent of the paint rate: two steps of 60 ms equal one
    // of 120 ms. After one time constant about 63% of the distance is covered.
    displayed += float((double(target) - displayed) * (1.0 - std::exp(-dt / tau)));
    // The approach only nears the target, so it snaps within 1/10000 of the range. Returning false
    // then ends the repainting.
    if (std::fabs(target - displayed) <= 1e-4f * std::fabs(maximum - minimum)) {
        displayed = target;
        return false;
    }
    return true;
}

std::vector<DialTick> NeedleMeterState::dial() const {
    std::vector<DialTick> out;
    for (size_t i = 0; i < majorTicks.size(); ++i) {
        out.push_back({majorTicks[i], 0.8f, 0.885f, 2.0f, true});
        if (i + 1 == majorTicks.size()) break;
        const float a = majorTicks[i], b = majorTicks[i + 1];
        // Splits each gap evenly: majors 0 and 10 with 1 minor tick add 5. The last major has no
        // gap after it.
        for (int32_t j = 1; j <= minorTicks; ++j)
            out.push_back({a + (b - a) * float(j) / float(minorTicks + 1), 0.855f, 0.885f, 1.0f, false});
    }
    return out;
}

std::string NeedleMeterState::tickText(float v) {
    char text[64];
    // One decimal only for fractions below 10 in magnitude: 2.5 stays 2.5, 12.3 becomes 12.
    const bool fraction = std::fabs(v) < 10 && v != std::floor(v);
    jx::snprintfC(text, sizeof text, fraction ? "%.1f" : "%.0f", double(v));
    return text;
}

void NeedleMeterState::paint(DrawList& d) const {
    if (!(width > 0) || !(height > 0)) return;
    const float radius = 0.05f * height;
    d.beginPath();
    d.roundedRect(x, y, width, height, radius);
    d.fillColor(face, kPlainFill);
    d.beginPath();
    d.roundedRect(x + 0.5f, y + 0.5f, width - 1, height - 1, radius);
    d.strokeColor(border, 1.5f, kButtStroke);
    const float px = x + width / 2, py = y + pivotFactor * height, length = needleFactor * height;
    for (const DialTick& t : dial()) {
        // Angle 0 points straight up and positive angles lean right; y grows downwards, hence the
        // minus.
        const float a = valueToAngle(t.value), sx = std::sin(a), cy = -std::cos(a);
        strokeLine(d, px + sx * t.inner * length, py + cy * t.inner * length, px + sx * t.outer * length,
                   py + cy * t.outer * length, tick, t.width);
        if (t.major)
            drawKitText(d, font.get(), text, kCentred, px + sx * 0.735f * length,
                        py + cy * 0.735f * length - fontSize / 2, tickText(t.value));
    }
    if (!label.empty()) drawKitText(d, font.get(), text, kCentred, px, y + labelPosition * height, label);
    if (!unit.empty()) drawKitText(d, font.get(), text, kCentred, px, y + unitPosition * height, unit);
    const float a = valueToAngle(displayed), sx = std::sin(a), cy = -std::cos(a);
    strokeLine(d, px + sx * 0.1f * length, py + cy * 0.1f * length, px + sx * 0.845f * length,
               py + cy * 0.845f * length, needle, 1.8f);
    // Drawn last so that the hub lies over the needle.
    d.beginPath();
    d.circle(px, py, 0.055f * height);
    d.fillColor(pivot, kPlainFill);
}

QVID QVNeedleMeter::getCssTypeId(QVID& out) {
    out = QVID("QVNeedleMeter");
    return out;
}

jx::ImmutableString& QVNeedleMeter::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNeedleMeter");
    return out;
}

void QVNeedleMeter::setValueDouble(double v) {
    // NaN would spread into the displayed value and stay there. The comparison is in float, the
    // type the target is stored in.
    if (std::isnan(v) || float(v) == state.target) return;
    state.target = float(v);
    invalidate();
}

void QVNeedleMeter::onResized(WidgetSize) {
    state.x = 0, state.y = 0, state.width = float(getRect().width), state.height = float(getRect().height);
}

void QVNeedleMeter::onPaint(DrawList& d, PaintProps& props) {
    state.font = currentKitFont(*this);
    if (cache_.refresh(*this, props)) {
        // The current colour is the fallback, so a style without the property changes nothing.
        state.face = getStyleLengthById(QVID("--needle-meter-face"), state.face);
        state.border = getStyleLengthById(QVID("--needle-meter-border"), state.border);
        state.needle = getStyleLengthById(QVID("--needle-meter-needle"), state.needle);
        state.pivot = getStyleLengthById(QVID("--needle-meter-pivot"), state.pivot);
        state.tick = getStyleLengthById(QVID("--needle-meter-tick"), props.textColor);
        state.text = getStyleLengthById(QVID("--needle-meter-text"), props.textColor);
    }
    onResized({});
    // Stepping before painting shows the new position in this frame; the invalidate below requests
    // the next while the needle moves.
    const bool moving = state.step(currentTime());
    state.lastPaintedValue = state.displayed;
    state.paint(d);
    if (moving) invalidate();
}

void QVNeedleMeter::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* n = info->node;
        jx::Logger& log = *info->logger;
        NeedleMeterState& s = state;
        s.minimum = n->readFloat("range>min", s.minimum, log);
        s.maximum = n->readFloat("range>max", s.maximum, log);
        // An empty range would put each value at the start angle, so it is widened by 1.
        if (s.maximum == s.minimum) s.maximum = s.minimum + 1;
        // step divides by these times, so they are kept at 1 ms or more.
        s.fallTime = std::max(1.0f, n->readFloat("ballistics>fall-ms", 380, log));
        s.riseTime = std::max(1.0f, n->readFloat("ballistics>rise-ms", 120, log));
        s.startAngle = n->readFloat("sweep>start-deg", -38, log);
        s.endAngle = n->readFloat("sweep>end-deg", 38, log);
        s.reversed = n->readBool("reversed", false, log);
        // A lower limit of 0 keeps the divisor in dial, minorTicks + 1, at least 1.
        s.minorTicks = std::clamp(n->readInt("minor-ticks", 1, log), 0, 1000);
        const jx::ImmutableString label = n->getString("label"), unit = n->getString("unit");
        if (!label.sv().empty()) s.label = std::string(label.sv());
        if (!unit.sv().empty()) s.unit = std::string(unit.sv());
    }
    QVWidget::onInflate(info);
}

} // namespace qv
