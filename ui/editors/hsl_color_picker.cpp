// The HSL wheel's geometry, input and ring mesh, and the picker's fields.
#include "ui/editors/hsl_color_picker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/draw_list.h"

namespace qv {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kAcross = QVWidget::kGravityLeft | QVWidget::kGravityRight;

// The hue ring: 97 angles with their cosine, sine and hue colour, and the
// 576 indices of its 96 segments, built once per process.
struct RingTable {
    // 97 entries for 96 segments: the last angle lies on the first again, so the ring closes with
    // its own pair of vertices at hue 1.
    float cosine[97], sine[97];
    uint32_t colour[97];
    uint16_t indices[576];
};

const RingTable& ringTable() {
    // A function-local static is built on the first call, and the language makes that
    // initialisation happen once even with several threads.
    static const RingTable table = [] {
        RingTable t{};
        for (int i = 0; i <= 96; ++i) {
            const float a = float(i) * kTwoPi / 96.0f;
            t.cosine[i] = std::cos(a);
            t.sine[i] = std::sin(a);
            t.colour[i] = fromColorHSLA(ColorHSLA{float(i) / 96.0f, 1, 0.5f, 1}).packed();
        }
        // Each segment is two triangles between the vertex pairs k and k + 1, where even vertices
        // are inner and odd ones outer. Segment 0 uses 0, 2, 1 and 1, 2, 3; segment 95 ends at
        // vertex 193, the last of the 194 that onPaint fills.
        for (uint16_t k = 0; k < 96; ++k) {
            const uint16_t v[6] = {uint16_t(2 * k),     uint16_t(2 * k + 2), uint16_t(2 * k + 1),
                                   uint16_t(2 * k + 1), uint16_t(2 * k + 2), uint16_t(2 * k + 3)};
            std::copy(v, v + 6, t.indices + 6 * k);
        }
        return t;
    }();
    return table;
}

float dot(jx::Vec2F a, jx::Vec2F b) {
    return a.x * b.x + a.y * b.y;
}

// Saturation and lightness of a point by its barycentric weights in the triangle.
void pointToSL(const jx::Vec2F c[3], jx::Vec2F p, float& s, float& l) {
    // Writes p as c[0] + wB * u + wC * v and solves for the two weights with dot products; wA is
    // what remains to 1.
    const jx::Vec2F u{c[1].x - c[0].x, c[1].y - c[0].y}, v{c[2].x - c[0].x, c[2].y - c[0].y};
    const jx::Vec2F q{p.x - c[0].x, p.y - c[0].y};
    const float uu = dot(u, u), vv = dot(v, v), uv = dot(u, v);
    const float den = uu * vv - uv * uv;
    // These defaults stay when the triangle has collapsed to a point or line and den is near 0.
    // They stand for the pure hue corner and give s = 1, l = 0.5.
    float wA = 1, wB = 0, wC = 0;
    if (std::fabs(den) > 1e-6f) {
        wB = (vv * dot(q, u) - uv * dot(q, v)) / den;
        wC = (uu * dot(q, v) - uv * dot(q, u)) / den;
        wA = std::clamp(1.0f - wB - wC, 0.0f, 1.0f);
    }
    wB = std::clamp(wB, 0.0f, 1.0f);
    wC = std::clamp(wC, 0.0f, 1.0f);
    // Clamping a point outside the triangle can leave a sum other than 1, so the weights are
    // scaled back. Weights 1.2, -0.1, -0.1 become 1, 0, 0, which is the hue corner.
    const float sum = wA + wB + wC;
    if (sum > 1e-6f) wA /= sum, wB /= sum, wC /= sum;
    s = std::clamp(wA, 0.0f, 1.0f);
    // The hue corner has lightness 0.5, white 1 and black 0. Halfway between hue and white the
    // weights are 0.5, 0.5, 0, so s = 0.5 and l = 0.75. onPaint inverts this formula to place the
    // marker.
    l = wA / 2.0f + wB;
}

// Draws a filled disc, then a black outline slightly further out, then a white one. The white is
// drawn last so that it lies on top where the two overlap.
void paintMarker(DrawList& p, jx::Vec2F at, float radius, uint32_t fill, float scale) {
    p.beginPath();
    p.circle(at.x, at.y, radius);
    p.fillColor(fill, 0);
    p.beginPath();
    p.circle(at.x, at.y, radius + 0.75f * scale);
    p.strokeColor(0xFF000000u, 2.25f * scale, 0);
    p.beginPath();
    p.circle(at.x, at.y, radius);
    p.strokeColor(0xFFFFFFFFu, 1.5f * scale, 0);
}

int32_t roundHalfAway(float v) {
    return int32_t(std::lround(v));
}

} // namespace

ColorHSLA toColorHSLA(jx::Color c) {
    const jx::HueColor hsl = jx::colorToHsl(c);
    return ColorHSLA{hsl.h, hsl.s, hsl.l, hsl.a};
}

jx::Color fromColorHSLA(const ColorHSLA& c) {
    return jx::hslToColor(jx::HueColor(c.h, c.s, c.l, c.a));
}

bool isHueUndefined(const ColorHSLA& c) {
    // The limits are one step of an 8-bit channel from either end: 1/255 at the bottom and 254/255
    // at the top.
    return c.s < 1.0f / 255.0f || c.l < 1.0f / 255.0f || c.l > 0.99607843f;
}

// ---- wheel ------------------------------------------------------------------------------------

QVHslColorWheel::QVHslColorWheel() {
    flags |= kFocusable;
}

QVID QVHslColorWheel::getCssTypeId(QVID& out) {
    out = QVID("QVHslColorWheel");
    return out;
}

jx::ImmutableString& QVHslColorWheel::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVHslColorWheel");
    return out;
}

// Stores the colour and sends Changed with repeat taken from dragging: 1 while a drag goes on, 0
// for a finished change. force sends the event even for an equal colour, which onEvent needs to
// announce the start and end of a drag.
void QVHslColorWheel::setHSLA(const ColorHSLA& c, bool force) {
    if (!force && c == colour) return;
    colour = c;
    invalidate();
    WidgetEvent changed(kEventChanged);
    changed.repeat = dragging;
    invokeEvent(this, changed);
}

void QVHslColorWheel::setHSLAKeepHue(ColorHSLA c) {
    // A grey converted from RGB carries no useful hue. With the wheel at hue 0.6, setting a grey
    // keeps 0.6, so the triangle and the ring marker do not jump.
    if (isHueUndefined(c)) c.h = colour.h;
    setHSLA(c, false);
}

float QVHslColorWheel::outerRadius() const {
    const jx::Rect r = getContentRect();
    // Leaves a margin of 8 scaled pixels inside the shorter side. A content box of 256 by 300 at
    // scale 1 gives 128 - 8 = 120; a tiny box gives 0, never a negative radius.
    return std::max(0.0f, float(std::min(r.width, r.height)) / 2.0f - 8.0f * scale);
}

void QVHslColorWheel::triangle(jx::Vec2F c[3]) const {
    const jx::Rect r = getContentRect();
    const float cx = float(r.x) + float(r.width) / 2.0f, cy = float(r.y) + float(r.height) / 2.0f;
    // The corners stay 4 scaled pixels inside the ring's inner edge, which is at 0.78 of the outer
    // radius: for 120 that is 93.6 - 4 = 89.6.
    const float d = std::max(0.0f, 0.78f * outerRadius() - 4.0f * scale);
    const float theta = colour.h * kTwoPi;
    // Thirds of a full turn in radians. The sine is subtracted from cy because screen y grows
    // downward, so hue runs counterclockwise, as it does in the ring mesh and in onEvent.
    const float turns[3] = {0.0f, 2.0943952f, 4.1887903f};
    for (int i = 0; i < 3; ++i)
        c[i] = {cx + d * std::cos(theta + turns[i]), cy - d * std::sin(theta + turns[i])};
}

bool QVHslColorWheel::onEvent(WidgetEvent& e) {
    // Plain hovering must not change the colour, so moves count only while the wheel holds the
    // capture.
    const bool move = e.type == kEventMouseMove && getCapturedWidget() == this;
    if (e.type != kEventMouseDown && e.type != kEventClick && !move) return QVWidget::onEvent(e);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const float cx = float(r.x) + float(r.width) / 2.0f, cy = float(r.y) + float(r.height) / 2.0f;
    const float px = float(e.x), py = float(e.y);
    if (e.type == kEventMouseDown) {
        setFocusedWidget(this, 0);
        const float dist = std::hypot(px - cx, py - cy);
        const float outer = outerRadius();
        // The mode is chosen at the press and kept for the whole drag, so the pointer may leave
        // the part it started in. With outer = 120, distances from 93.6 to 120 turn the ring; any
        // other press, even beyond the ring, moves the point in the triangle.
        dragMode = dist >= 0.78f * outer && dist <= outer ? 1 : 2;
    }
    // setHSLA is forced when this value changes, so the press and the closing click each send an
    // event even if the colour stays the same. Moves in between send one only for a new colour.
    const uint8_t was = dragging;
    dragging = e.type == kEventClick ? 0 : 1;
    ColorHSLA next = colour;
    if (dragMode == 1) {
        // atan2 covers minus half to plus half a turn, and negative results are shifted by one. A
        // pointer straight below the centre gives -0.25, which becomes hue 0.75.
        float h = std::atan2(cy - py, px - cx) / kTwoPi;
        if (h < 0) h += 1.0f;
        next.h = h;
    } else {
        jx::Vec2F corners[3];
        triangle(corners);
        pointToSL(corners, {px, py}, next.s, next.l);
    }
    setHSLA(next, was != dragging);
    return e.type != kEventClick;
}

// Ends a drag whose capture is lost before a click finished it, and sends the final event with
// repeat 0. After a click dragging is already 0, so no second final event follows.
void QVHslColorWheel::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (captured || !dragging) return;
    dragging = 0;
    dragMode = 0;
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    invokeEvent(this, changed);
}

void QVHslColorWheel::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculateContentPreferredSize(out, available);
    out.prefWidth = std::max(out.prefWidth, getDpi().scaleLength(256));
    out.prefHeight = std::max(out.prefHeight, getDpi().scaleLength(256));
    // The wheel may grow without limit; outerRadius then fits the ring to the shorter side.
    out.maxWidth = std::max(out.maxWidth, kUnlimitedSize);
    out.maxHeight = std::max(out.maxHeight, kUnlimitedSize);
}

void QVHslColorWheel::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    const float outer = outerRadius();
    if (r.width <= 0 || r.height <= 0 || outer <= 0) return;
    const float cx = float(r.x) + float(r.width) / 2.0f, cy = float(r.y) + float(r.height) / 2.0f;
    const RingTable& ring = ringTable();
    std::array<jx::Vec2F, 194> positions;
    std::array<uint32_t, 194> colours;
    for (int i = 0; i <= 96; ++i) {
        // Even slots hold the inner edge and odd slots the outer one, the order that the indices
        // from ringTable rely on.
        positions[size_t(2 * i)] = {cx + 0.78f * outer * ring.cosine[i], cy - 0.78f * outer * ring.sine[i]};
        positions[size_t(2 * i + 1)] = {cx + outer * ring.cosine[i], cy - outer * ring.sine[i]};
        colours[size_t(2 * i)] = colours[size_t(2 * i + 1)] = ring.colour[i];
    }
    p.drawMesh(positions.data(), nullptr, 194, colours.data(), 194, ring.indices, 576, 0);
    jx::Vec2F corners[3];
    triangle(corners);
    const uint32_t pure = fromColorHSLA(ColorHSLA{colour.h, 1, 0.5f, 1}).packed();
    const uint32_t cornerColours[3] = {pure, 0xFFFFFFFFu, 0xFF000000u};
    static constexpr uint16_t kTriangle[3] = {0, 1, 2};
    p.drawMesh(corners, nullptr, 3, cornerColours, 3, kTriangle, 3, 0);
    const float marker = (getCapturedWidget() == this ? 7.0f : 6.0f) * scale;
    const float theta = colour.h * kTwoPi;
    // 0.89 is the middle of the ring's band, halfway between 0.78 and 1.
    paintMarker(p, {cx + 0.89f * outer * std::cos(theta), cy - 0.89f * outer * std::sin(theta)}, marker, pure,
                scale);
    // Turns s and l back into corner weights, the reverse of pointToSL: s = 0.5 and l = 0.75 give
    // 0.5 for the hue, 0.5 for white and 0 for black. The max calls stop a weight from going
    // negative.
    const float wA = colour.s, wB = std::max(0.0f, colour.l - colour.s / 2.0f);
    const float wC = std::max(0.0f, 1.0f - colour.s - (colour.l - colour.s / 2.0f));
    const jx::Vec2F at{wA * corners[0].x + wB * corners[1].x + wC * corners[2].x,
                       wA * corners[0].y + wB * corners[1].y + wC * corners[2].y};
    // The marker shows the colour at full opacity whatever alpha is stored.
    ColorHSLA opaque = colour;
    opaque.a = 1;
    paintMarker(p, at, marker, fromColorHSLA(opaque).packed(), scale);
}

// ---- picker -----------------------------------------------------------------------------------

QVHslColorPicker::QVHslColorPicker() : QVBoxLayout(kAxisX) {
    static constexpr const char* kCaptions[kFieldCount] = {
        "R:", "G:", "B:", "H:", "S:", "L:", "C:", "M:", "Y:", "K:"};
    static constexpr int32_t kMaxima[kFieldCount] = {255, 255, 255, 360, 100, 100, 100, 100, 100, 100};
    static constexpr int32_t kRowOf[kFieldCount] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    setGravity(kAllSides);
    wheel.setGravity(kAllSides);
    column.setGravity(kAllSides);
    column.setDistribution(kDistributePreferred);
    column.setCrossAxisSize(kCrossAvailable);
    for (int i = 0; i < kFieldCount; ++i) {
        captions[i].setText(jx::ImmutableString::fromStaticCString(kCaptions[i]));
        fields[i].setGravity(kAcross);
        // The clamps matter to onEvent: they hold R, G and B within 0 to 255, so the narrowing
        // casts there lose nothing.
        fields[i].setClamp({0, kMaxima[i]});
        rows[kRowOf[i]].insertChild(&captions[i], 0, nullptr, 0);
        rows[kRowOf[i]].insertChild(&fields[i], 0, nullptr, 0);
    }
    hexCaption.setText(jx::ImmutableString::fromStaticCString("#:"));
    hexField.setShowAlpha(false);
    hexField.setGravity(kAcross);
    eyedropper.setText(jx::ImmutableString::fromStaticCString("Eyedropper"));
    eyedropper.setStateBits(kStateDisabled, true);
    rows[3].insertChild(&hexCaption, 0, nullptr, 0);
    rows[3].insertChild(&hexField, 0, nullptr, 0);
    rows[3].insertChild(&eyedropper, 0, nullptr, 0);
    for (QVBoxLayout& row : rows) column.insertChild(&row, 0, nullptr, 0);
    insertChild(&wheel, 0, nullptr, 0);
    insertChild(&column, 0, nullptr, 0);
    // The picker's own colour starts out black, so it takes the wheel's starting colour, the pure
    // hue 0, before the fields are filled.
    colour = wheel.getHSLA();
    // Called directly to give the layouts their first spacings at the current scale.
    onScaleChanged(scale);
    syncFields();
}

// The children are members, not heap objects, so they are unlinked before the member destructors
// run. Work goes from the inside out: the contents of each row, the rows, then the column and the
// wheel. The parent tests skip whatever is already detached.
QVHslColorPicker::~QVHslColorPicker() {
    for (QVBoxLayout& row : rows) {
        while (QVWidget* w = row.firstChild()) row.removeChild(w, 0);
        if (row.parent) column.removeChild(&row, 0);
    }
    if (column.parent) removeChild(&column, 0);
    if (wheel.parent) removeChild(&wheel, 0);
}

QVID QVHslColorPicker::getCssTypeId(QVID& out) {
    out = QVID("QVHslColorPicker");
    return out;
}

jx::ImmutableString& QVHslColorPicker::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVHslColorPicker");
    return out;
}

void QVHslColorPicker::onScaleChanged(float oldScale) {
    QVBoxLayout::onScaleChanged(oldScale);
    const int32_t spacing = getDpi().scaleLength(6);
    setSpacing(getDpi().scaleLength(10));
    column.setSpacing(spacing);
    for (QVBoxLayout& row : rows) row.setSpacing(spacing);
}

void QVHslColorPicker::syncFields(const QVWidget* editing) {
    WidgetBatchScope batch(this);
    // RGB, CMYK and the hex text come from this 8-bit colour, while H, S and L come from the
    // floats, so hue and saturation are not put through the rounding to bytes. Hue 0.5 shows as
    // 180.
    const jx::Color c = fromColorHSLA(colour);
    wheel.setHSLAKeepHue(colour);
    const jx::CmykColor cmyk = jx::colorToCmyk(c);
    const int32_t values[kFieldCount] = {
        c.r,
        c.g,
        c.b,
        roundHalfAway(colour.h * 360.0f),
        roundHalfAway(colour.s * 100.0f),
        roundHalfAway(colour.l * 100.0f),
        roundHalfAway(cmyk.c * 100.0f),
        roundHalfAway(cmyk.m * 100.0f),
        roundHalfAway(cmyk.y * 100.0f),
        roundHalfAway(cmyk.k * 100.0f),
    };
    for (int i = 0; i < kFieldCount; ++i)
        if (&fields[i] != editing) fields[i].setValueChecked(values[i], false, false);
    if (editing != &hexField) hexField.setColor(c);
}

int32_t QVHslColorPicker::fieldIndex(const QVWidget* w) const {
    for (int i = 0; i < kFieldCount; ++i)
        if (w == &fields[i]) return i;
    return -1;
}

void QVHslColorPicker::takeColour(jx::Color c) {
    ColorHSLA next = toColorHSLA(c);
    // Typing equal R, G and B values gives a grey; the previous hue stays so that a later
    // saturated colour starts from it.
    if (isHueUndefined(next)) next.h = colour.h;
    colour = next;
}

bool QVHslColorPicker::onEvent(WidgetEvent& e) {
    if (e.type != kEventChanged) return QVBoxLayout::onEvent(e);
    uint8_t inProgress = 0;
    // -1 for a target that is not a number field, which fails each of the range tests below and
    // leaves the hex field or the base class to match.
    const int32_t f = fieldIndex(e.target);
    auto value = [this](int i) { return fields[i].getNumber(); };
    if (e.target == &wheel) {
        colour = wheel.getHSLA();
        inProgress = e.repeat;
    } else if (f >= kR && f <= kB) {
        takeColour(jx::Color(uint8_t(value(kR)), uint8_t(value(kG)), uint8_t(value(kB)), 255));
    } else if (f >= kH && f <= kL) {
        // Taken straight into floats rather than through takeColour, so a typed hue is kept even
        // when saturation is 0.
        colour =
            ColorHSLA{float(value(kH)) / 360.0f, float(value(kS)) / 100.0f, float(value(kL)) / 100.0f, 1};
    } else if (f >= kC) {
        takeColour(jx::cmykToColor(jx::CmykColor(float(value(kC)) / 100.0f, float(value(kM)) / 100.0f,
                                                 float(value(kY)) / 100.0f, float(value(kK)) / 100.0f, 1)));
    } else if (e.target == &hexField) {
        takeColour(hexField.getColor());
    } else {
        return QVBoxLayout::onEvent(e);
    }
    // The wheel is not passed as the edited widget, so a wheel change refreshes every number field
    // and the hex field.
    syncFields(f >= 0 || e.target == &hexField ? e.target : nullptr);
    WidgetEvent changed(kEventChanged);
    // Nonzero only during a wheel drag. Returning true afterwards ends the child's event here,
    // with the picker's own Changed sent in its place.
    changed.repeat = inProgress;
    invokeEvent(this, changed);
    return true;
}

} // namespace qv
