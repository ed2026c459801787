#include "ui/core/widget_types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/c_numbers.h"
#include "base/variant.h"
#include "render/draw_list.h"

namespace qv {

namespace {

int32_t saturate32(int64_t v) {
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647) return -2147483647;
    return int32_t(v);
}

int32_t roundHalfAway(double v) {
    const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483647.0) return -2147483647;
    return int32_t(r);
}

bool passesUnchanged(int64_t v) {
    return v <= kUnsetLength || v == 0;
}

// The leading number characters of a text (at most 63), and whether the text ends in "px".
bool numberPrefix(std::string_view text, char* out, bool& pixels) {
    size_t n = 0;
    while (n < text.size() && n < 63) {
        const char c = text[n];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            out[n++] = c;
        else
            break;
    }
    out[n] = 0;
    pixels = text.size() >= 2 && text.substr(text.size() - 2) == "px";
    if (n == 0) return false;
    char* end = nullptr;
    jx::strtodC(out, &end);
    return end != out;
}

} // namespace

void PreferredSize::unite(const PreferredSize& o) {
    auto mx = [](int32_t& a, int32_t b) { a = a > b ? a : b; };
    mx(minWidth, o.minWidth);
    mx(prefWidth, o.prefWidth);
    mx(maxWidth, o.maxWidth);
    mx(minHeight, o.minHeight);
    mx(prefHeight, o.prefHeight);
    mx(maxHeight, o.maxHeight);
    sizeDependency |= o.sizeDependency;
}

DpiScale DpiScale::fromScale(float scale) {
    double d = std::round(double(scale) * 96.0);
    if (!(d >= 1)) d = 1;
    if (d > 65535) d = 65535;
    return {96, uint16_t(d)};
}

int32_t DpiScale::scaleLength(int32_t length) const {
    if (length <= kUnsetLength || length == 0 || from == to || from == 0) return length;
    return saturate32((int64_t(to) * length + from / 2) / from);
}

float DpiScale::scaleLengthF(float length) const {
    if (length <= float(kUnsetLength) || length == 0 || from == to || from == 0) return length;
    return length * float(to) / float(from);
}

int32_t DpiScale::unscaleLength(int32_t length) const {
    if (length <= kUnsetLength || length == 0 || from == to || to == 0) return length;
    return saturate32((int64_t(from) * length + to / 2) / to);
}

void DpiScale::unscaleEdges(int16_t* edges) const {
    for (int i = 0; i < 4; ++i) {
        const int32_t v = edges[i];
        if (v <= kUnsetLength || v == 0 || from == to || to == 0) continue;
        int64_t r = (int64_t(from) * v + to / 2) / to;
        if (r > 32767) r = 32767;
        if (r < -32767) r = -32767;
        edges[i] = int16_t(r);
    }
}

int32_t DpiScale::parseLengthText(jx::StringView text, int32_t defaultValue) const {
    char buf[64];
    bool pixels = false;
    if (!numberPrefix(text.sv(), buf, pixels)) return defaultValue;
    const int64_t v = std::strtoll(buf, nullptr, 10);
    const int32_t len = clampLayoutLength(v);
    return clampLayoutLength(pixels ? len : scaleLength(len));
}

float DpiScale::floatFromText(jx::StringView text, float defaultValue) const {
    char buf[64];
    bool pixels = false;
    if (!numberPrefix(text.sv(), buf, pixels)) return defaultValue;
    const float v = jx::strtofC(buf, nullptr);
    if (pixels || v <= float(kUnsetLength) || v == 0 || from == 0) return v;
    return v * float(to) / float(from);
}

int32_t DpiScale::lengthFromValue(const jx::Variant& value, int32_t defaultValue) const {
    switch (value.type()) {
    case jx::kVariantInt:
        return clampLayoutLength(scaleLength(clampLayoutLength(value.getInt())));
    case jx::kVariantDouble: {
        const double d = value.getDouble();
        if (d > kUnsetLength && d != 0 && from != 0) return clampLayoutLength(roundHalfAway(d * to / from));
        return clampLayoutLength(roundHalfAway(d));
    }
    case jx::kVariantString:
        return parseLengthText(jx::StringView(value.stringRef().sv()), defaultValue);
    default:
        return defaultValue;
    }
}

float DpiScale::floatFromValue(const jx::Variant& value, float defaultValue) const {
    switch (value.type()) {
    case jx::kVariantInt:
    case jx::kVariantDouble: {
        const float v = float(value.getDouble());
        if (v <= float(kUnsetLength) || v == 0 || from == 0) return v;
        return v * float(to) / float(from);
    }
    case jx::kVariantString:
        return floatFromText(jx::StringView(value.stringRef().sv()), defaultValue);
    default:
        return defaultValue;
    }
}

namespace {

int32_t scaleParam(int32_t v, uint16_t from, uint16_t to) {
    if (passesUnchanged(v) || from == to || from == 0) return v;
    return saturate32((int64_t(to) * v + from / 2) / from);
}
int32_t unscaleParam(int32_t v, uint16_t from, uint16_t to) {
    if (passesUnchanged(v) || from == to || to == 0) return v;
    return saturate32((int64_t(from) * v + to / 2) / to);
}

} // namespace

LayoutParams LayoutParams::scaled(DpiScale dpi) const {
    LayoutParams r;
    r.minWidth = scaleParam(minWidth, dpi.from, dpi.to);
    r.prefWidth = scaleParam(prefWidth, dpi.from, dpi.to);
    r.maxWidth = scaleParam(maxWidth, dpi.from, dpi.to);
    r.minHeight = scaleParam(minHeight, dpi.from, dpi.to);
    r.prefHeight = scaleParam(prefHeight, dpi.from, dpi.to);
    r.maxHeight = scaleParam(maxHeight, dpi.from, dpi.to);
    return r;
}

LayoutParams LayoutParams::unscaled(DpiScale dpi) const {
    LayoutParams r;
    unscaleInto(r, *this, dpi);
    return r;
}

void LayoutParams::unscaleInto(LayoutParams& d, const LayoutParams& s, DpiScale dpi) {
    d.minWidth = unscaleParam(s.minWidth, dpi.from, dpi.to);
    d.prefWidth = unscaleParam(s.prefWidth, dpi.from, dpi.to);
    d.maxWidth = unscaleParam(s.maxWidth, dpi.from, dpi.to);
    d.minHeight = unscaleParam(s.minHeight, dpi.from, dpi.to);
    d.prefHeight = unscaleParam(s.prefHeight, dpi.from, dpi.to);
    d.maxHeight = unscaleParam(s.maxHeight, dpi.from, dpi.to);
}

int32_t limitAvailable(int32_t available, int32_t minimum, int32_t maximum) {
    const bool hasMin = minimum > kUnsetLength;
    const bool hasMax = maximum > kUnsetLength;
    if (available == kUnconstrained) return hasMax ? maximum : kUnconstrained;
    if (hasMin && available < minimum) available = minimum;
    if (hasMax && available > maximum) available = maximum;
    return available;
}

// ---- render transform ----

namespace {

constexpr float kDegToRad = 0.017453292f;

int32_t roundF(float v) {
    return roundHalfAway(double(v));
}

} // namespace

void RenderTransform::combinedMatrix(WidgetSize size, float m[6]) const {
    const float px = originX * float(size.width), py = originY * float(size.height);
    const float rad = rotation * kDegToRad;
    const float cs = std::cos(rad) * scale, sn = std::sin(rad) * scale;
    // Rotation/scale about the pivot, then the translation.
    const float ra = cs, rb = sn, rc = -sn, rd = cs;
    const float re = px + translateX - (cs * px - sn * py);
    const float rf = py + translateY - (sn * px + cs * py);
    if (!hasMatrix) {
        m[0] = ra, m[1] = rb, m[2] = rc, m[3] = rd, m[4] = re, m[5] = rf;
        return;
    }
    // R * E: the extra matrix first.
    m[0] = ra * a + rc * b;
    m[1] = rb * a + rd * b;
    m[2] = ra * c + rc * d;
    m[3] = rb * c + rd * d;
    m[4] = ra * e + rc * f + re;
    m[5] = rb * e + rd * f + rf;
}

WidgetPoint RenderTransform::mapPoint(WidgetSize size, WidgetPoint p) const {
    float x = float(p.x), y = float(p.y);
    if (hasMatrix) {
        const float nx = a * x + c * y + e, ny = b * x + d * y + f;
        x = nx, y = ny;
    }
    const float px = originX * float(size.width), py = originY * float(size.height);
    const float rad = rotation * kDegToRad;
    const float cs = std::cos(rad) * scale, sn = std::sin(rad) * scale;
    const float rx = cs * (x - px) - sn * (y - py) + px + translateX;
    const float ry = sn * (x - px) + cs * (y - py) + py + translateY;
    return {roundF(rx), roundF(ry)};
}

WidgetPoint RenderTransform::unmapPoint(WidgetSize size, WidgetPoint p) const {
    const float px = originX * float(size.width), py = originY * float(size.height);
    if (!hasMatrix) {
        if (!(std::fabs(scale) > 1e-6f)) return {roundF(px), roundF(py)};
        const float rad = -rotation * kDegToRad;
        const float cs = std::cos(rad) / scale, sn = std::sin(rad) / scale;
        const float x = float(p.x) - translateX - px, y = float(p.y) - translateY - py;
        return {roundF(cs * x - sn * y + px), roundF(sn * x + cs * y + py)};
    }
    float m[6];
    combinedMatrix(size, m);
    const float det = m[0] * m[3] - m[1] * m[2];
    if (std::fabs(det) <= 1e-6f) return p;
    const float x = float(p.x) - m[4], y = float(p.y) - m[5];
    return {roundF((m[3] * x - m[2] * y) / det), roundF((-m[1] * x + m[0] * y) / det)};
}

void RenderTransform::applyTo(DrawList& drawList, WidgetSize size) const {
    float m[6];
    combinedMatrix(size, m);
    drawList.transform(m, 1);
}

} // namespace qv
