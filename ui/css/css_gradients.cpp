// Linear, radial and conic gradients of a styled box.
#include "ui/css/css_gradients.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/draw_list.h"
#include "ui/css/css_box_geometry.h"

namespace qv::css {

namespace {

constexpr uint32_t kFillSimple = 4, kFillHole = 21, kMaxLinearStops = 8, kMaxPeriods = 256;
constexpr float kDegToRad = 0.017453292f;

bool visible(const GradientStop& s) {
    return (s.color >> 24) != 0;
}
uint32_t rgbOf(uint32_t c) {
    return c & 0x00FFFFFFu;
}

void fillClipShape(DrawList& list, const jx::RectF& clip, const float r[4], bool rounded, PaintHandle paint) {
    list.beginPath();
    addBoxPath(list, clip, r, rounded);
    list.fillPaint(paint, kFillSimple);
}

void paintLinear(DrawList& list, const ComputedStyle& s, const GradientStop* stops, uint32_t n,
                 const jx::RectF& o, const jx::RectF& clip, const float clipRadii[4], bool rounded,
                 float scale) {
    const float sn = std::sin(s.gradientAngle * kDegToRad), cs = std::cos(s.gradientAngle * kDegToRad);
    float L = o.width * std::fabs(sn) + o.height * std::fabs(cs);
    const float cx = o.x + o.width / 2, cy = o.y + o.height / 2;
    const float px = s.backgroundPositionXIsPercent ? 0 : s.backgroundPositionX * scale;
    const float py = s.backgroundPositionYIsPercent ? 0 : s.backgroundPositionY * scale;
    const float e = px * sn - py * cs;
    const float last = stops[n - 1].position;
    float divisor = 100;
    if (s.gradientRepeating) {
        divisor = std::max(last, 1.0f);
        if (n >= 2) L *= std::clamp(last * 0.01f, 0.01f, 1.0f);
    }
    auto norm = [divisor](float p) { return std::clamp(p / divisor, 0.0f, 1.0f); };
    uint32_t colours[kMaxLinearStops];
    float offsets[kMaxLinearStops];
    uint32_t count = std::min(n, kMaxLinearStops);
    if (n > kMaxLinearStops) {
        uint32_t hint = 0;
        const float first = stops[0].position;
        for (uint32_t k = 0; k < kMaxLinearStops; ++k) {
            const float p = first + float(k) / 7 * (last - first);
            colours[k] = gradientColorAt(stops, n, p, hint), offsets[k] = norm(p);
        }
    } else {
        for (uint32_t k = 0; k < n; ++k) colours[k] = stops[k].color, offsets[k] = norm(stops[k].position);
    }
    const PaintHandle paint =
        list.linearGradientStops(cx + sn * (-L / 2 - e), cy + cs * (L / 2 + e), cx + sn * (L / 2 - e),
                                 cy + cs * (-L / 2 + e), colours, offsets, count, s.gradientRepeating);
    fillClipShape(list, clip, clipRadii, rounded, paint);
}

struct Radial {
    float cx, cy, rx, ry, e;
    bool elliptical;
};

PaintHandle makeRadialPaint(DrawList& list, const Radial& g, float inner, float outer, uint32_t c0,
                            uint32_t c1) {
    if (!g.elliptical) return list.radialGradient(g.cx, g.cy, inner, outer, c0, c1);
    list.save();
    list.translate(g.cx, g.cy);
    list.scale(g.rx / g.e, g.ry / g.e);
    list.translate(-g.cx, -g.cy);
    const PaintHandle paint = list.radialGradient(g.cx, g.cy, inner, outer, c0, c1);
    list.restore();
    return paint;
}

void bandEllipse(DrawList& list, const Radial& g, float r) {
    list.ellipse(g.cx, g.cy, g.rx / g.e * r, g.ry / g.e * r);
}

// One band from inner to outer, with the inner disk left as a hole.
void fillBand(DrawList& list, const Radial& g, float inner, float outer, uint32_t c0, uint32_t c1) {
    const PaintHandle paint = makeRadialPaint(list, g, inner, outer, c0, c1);
    list.beginPath();
    bandEllipse(list, g, outer);
    if (inner > 0) bandEllipse(list, g, inner);
    list.fillPaint(paint, inner > 0 ? kFillHole : kFillSimple);
}

void paintRepeatingRadial(DrawList& list, const Radial& g, const GradientStop* st, uint32_t n,
                          const jx::RectF& clip, const float clipRadii[4]) {
    list.pushClipRoundedRect(clip.x, clip.y, clip.width, clip.height, clipRadii[0], clipRadii[1],
                             clipRadii[2], clipRadii[3]);
    float d = 0;
    const float xs[2] = {clip.x, clip.x + clip.width}, ys[2] = {clip.y, clip.y + clip.height};
    for (float x : xs)
        for (float y : ys) d = std::max(d, std::hypot((x - g.cx) * g.e / g.rx, (y - g.cy) * g.e / g.ry));
    const float period = std::clamp(st[n - 1].position * 0.01f, 0.02f, 1.0f) * g.e;
    for (uint32_t k = 0; k < kMaxPeriods && float(k) * period < d; ++k)
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const float outer = float(k) * period + st[i + 1].position * 0.01f * g.e;
            if (!(outer > 0)) continue;
            fillBand(list, g, float(k) * period + st[i].position * 0.01f * g.e, outer, st[i].color,
                     st[i + 1].color);
        }
    list.popClipRoundedRect();
}

void paintRadial(DrawList& list, const ComputedStyle& s, const GradientStop* st, uint32_t n,
                 const jx::RectF& o, const jx::RectF& clip, const float clipRadii[4], bool rounded) {
    Radial g{o.x + o.width * 0.01f * s.gradientCenterX,
             o.y + o.height * 0.01f * s.gradientCenterY,
             0,
             0,
             0,
             false};
    if (s.gradientEllipse) {
        g.rx = o.width * 0.0070710676f * s.gradientSizeX, g.ry = o.height * 0.0070710676f * s.gradientSizeY;
        g.e = std::max(g.rx, g.ry);
        g.elliptical = g.rx != g.ry && g.rx > 0 && g.ry > 0;
    } else {
        g.e = g.rx = g.ry =
            std::sqrt((o.width * o.width + o.height * o.height) * 0.25f) * s.gradientSizeX * 0.01f;
    }
    if (s.gradientRepeating && g.rx > 0 && g.ry > 0 && n >= 2)
        return paintRepeatingRadial(list, g, st, n, clip, clipRadii);
    if (n < 2 || !(g.e > 0)) {
        fillClipShape(list, clip, clipRadii, rounded,
                      makeRadialPaint(list, g, 0, g.e, st[0].color, st[n - 1].color));
        return;
    }
    for (uint32_t i = n - 1; i-- > 0;) {
        const float outer = std::clamp(st[i + 1].position * 0.01f, 0.0f, 1.0f) * g.e;
        if (!(outer > 0)) continue;
        const float inner = std::clamp(st[i].position * 0.01f, 0.0f, 1.0f) * g.e;
        if (i + 2 < n) {
            fillBand(list, g, inner, outer, st[i].color, st[i + 1].color);
            continue;
        }
        const PaintHandle paint = makeRadialPaint(list, g, inner, outer, st[i].color, st[i + 1].color);
        list.beginPath();
        addBoxPath(list, clip, clipRadii, rounded);
        if (inner > 0) bandEllipse(list, g, inner);
        list.fillPaint(paint, inner > 0 ? kFillHole : kFillSimple);
    }
}

void paintConic(DrawList& list, const ComputedStyle& s, const GradientStop* st, uint32_t n,
                const jx::RectF& o, const jx::RectF& clip, const float clipRadii[4]) {
    const float cx = o.x + o.width * 0.01f * s.gradientCenterX,
                cy = o.y + o.height * 0.01f * s.gradientCenterY;
    float R = 0;
    const float xs[2] = {clip.x, clip.x + clip.width}, ys[2] = {clip.y, clip.y + clip.height};
    for (float x : xs)
        for (float y : ys) R = std::max(R, std::hypot(x - cx, y - cy));
    const float F = R + 1;
    const uint32_t segments = uint32_t(std::clamp(int32_t((R + 1) * 3.1415927f), 24, 192));
    static std::vector<uint16_t> indices;
    for (uint32_t t = uint32_t(indices.size() / 3); t < segments; ++t)
        indices.insert(indices.end(), {0, uint16_t(t + 1), uint16_t(t + 2)});
    const float first = st[0].position, span = st[n - 1].position - first;
    const bool repeating = s.gradientRepeating && n >= 2 && span > 0;
    auto at = [&](float p, uint32_t& hint) {
        if (repeating) {
            p = first + std::fmod(p - first, span);
            if (p < first) p += span;
        }
        return gradientColorAt(st, n, p, hint);
    };
    std::vector<jx::Vec2F> positions(segments + 2);
    std::vector<uint32_t> colours(segments + 2);
    uint32_t hint = 0;
    positions[0] = {cx, cy}, colours[0] = at(0, hint);
    for (uint32_t j = 0; j <= segments; ++j) {
        const float a = float(j) / float(segments) * 6.2831855f + s.gradientAngle * kDegToRad;
        positions[j + 1] = {cx + std::sin(a) * F, cy - std::cos(a) * F};
        colours[j + 1] = at(100.0f * float(j) / float(segments), hint);
    }
    list.pushClipRoundedRect(clip.x, clip.y, clip.width, clip.height, clipRadii[0], clipRadii[1],
                             clipRadii[2], clipRadii[3]);
    list.drawMesh(positions.data(), nullptr, segments + 2, colours.data(), segments + 2, indices.data(),
                  segments * 3, 0);
    list.popClipRoundedRect();
}

} // namespace

bool expandTransparentStops(const GradientStop* stops, uint32_t count, GradientStop* out,
                            uint32_t& outCount) {
    outCount = 0;
    if (!stops || count < 2) return false;
    uint32_t firstVisible = count;
    bool anyTransparent = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (visible(stops[i]) && firstVisible == count) firstVisible = i;
        anyTransparent |= !visible(stops[i]);
    }
    if (!anyTransparent || firstVisible == count) return false;
    uint32_t c = rgbOf(stops[firstVisible].color);
    auto emit = [&](float position, uint32_t colour) {
        if (outCount >= kMaxExpandedStops) return false;
        out[outCount++] = {colour, position};
        return true;
    };
    for (uint32_t i = 0; i < count;) {
        if (visible(stops[i])) {
            if (!emit(stops[i].position, stops[i].color)) return false;
            c = rgbOf(stops[i].color);
            ++i;
            continue;
        }
        uint32_t j = i;
        while (j < count && !visible(stops[j])) ++j;
        const uint32_t next = j < count ? rgbOf(stops[j].color) : c;
        if (j - i == 1 && c != next) {
            if (!emit(stops[i].position, c) || !emit(stops[i].position, next)) return false;
        } else {
            for (uint32_t k = i; k < j; ++k)
                if (!emit(stops[k].position, k + 1 == j ? next : c)) return false;
        }
        i = j;
    }
    return true;
}

uint32_t gradientColorAt(const GradientStop* st, uint32_t n, float x, uint32_t& hint) {
    if (!st || n == 0) return 0;
    if (!(x > st[0].position)) return st[0].color;
    if (x >= st[n - 1].position) return st[n - 1].color;
    uint32_t i = hint < n - 1 && st[hint].position <= x ? hint : 0;
    while (i + 2 < n && st[i + 1].position < x) ++i;
    const float span = st[i + 1].position - st[i].position;
    const float t = span > 0 ? (x - st[i].position) / span : 0.0f;
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const int a = int((st[i].color >> k) & 0xFF), b = int((st[i + 1].color >> k) & 0xFF);
        out |= uint32_t(std::clamp(a + int(std::lround(t * float(b - a))), 0, 255)) << k;
    }
    hint = i;
    return out;
}

void paintGradient(DrawList& list, const ComputedStyle& s, const GradientStop* stops, uint32_t count,
                   const jx::RectF& origin, const jx::RectF& clip, const float clipRadii[4], bool rounded,
                   float scale) {
    if (!stops || count == 0 || origin.isEmpty() || clip.isEmpty()) return;
    if (s.gradientKind == kGradientRadial)
        paintRadial(list, s, stops, count, origin, clip, clipRadii, rounded);
    else if (s.gradientKind == kGradientConic)
        paintConic(list, s, stops, count, origin, clip, clipRadii);
    else
        paintLinear(list, s, stops, count, origin, clip, clipRadii, rounded, scale);
}

} // namespace qv::css
