#pragma once
// Geometry shared by the stroke builders: segment directions and normals,
// the averaged normal of a joint and its turn side, round segment counts and
// the variant tables the stroke dispatchers select from.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "vector/stroker.h"

namespace qv::stroke_detail {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct V2 {
    float x, y;
};
inline V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline V2 operator*(float s, V2 a) {
    return {s * a.x, s * a.y};
}
inline V2 operator-(V2 a) {
    return {-a.x, -a.y};
}
inline float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
inline V2 toV2(const MeshPoint& p) {
    return {p.x, p.y};
}
inline MeshPoint toPoint(V2 v) {
    return {v.x, v.y};
}
inline V2 leftNormal(V2 d) {
    return {-d.y, d.x};
}
inline V2 unitAngle(float t) {
    return {std::cos(t), std::sin(t)};
}

// Unit vector of (x, y) worked out in double precision (for vectors whose
// squared length overflows a float); (1, 0) for a vanishing vector.
inline V2 unitDouble(double x, double y) {
    const double l2 = x * x + y * y;
    if (!(l2 > 1e-12)) return {1.0f, 0.0f};
    const double inv = 1.0 / std::sqrt(l2);
    return {float(x * inv), float(y * inv)};
}

// Direction and squared length of the segment a -> b; a segment of squared
// length at most 1e-12 takes the direction (1, 0). Points far apart near the
// float range (whose difference or squared length overflows) still get their
// true direction, and a squared length of FLT_MAX.
inline void segment(const MeshPoint& a, const MeshPoint& b, V2& d, float& len2) {
    float dx = b.x - a.x, dy = b.y - a.y;
    len2 = dx * dx + dy * dy;
    if (len2 > 1e-12f) {
        if (len2 <= FLT_MAX) {
            float inv = 1.0f / std::sqrt(len2);
            d = {dx * inv, dy * inv};
        } else {
            d = unitDouble(double(b.x) - a.x, double(b.y) - a.y);
            len2 = FLT_MAX;
        }
    } else {
        d = {1.0f, 0.0f};
    }
}

// The joint between incoming direction d0 and outgoing direction d1.
struct Joint {
    V2 m;        // averaged left normal, scaled to a bounded miter when m2 > 1e-6
    float m2;    // squared length of the unscaled averaged normal
    float sigma; // +1 for a left turn (or straight on), -1 for a right turn
};

inline Joint analyseJoint(V2 d0, V2 d1) {
    Joint j;
    j.m = {-(d0.y + d1.y) * 0.5f, (d0.x + d1.x) * 0.5f};
    j.m2 = dot(j.m, j.m);
    if (j.m2 > 1e-6f) j.m = std::min(1.0f / j.m2, 100.0f) * j.m;
    j.sigma = dot(j.m, d1) >= 0.0f ? 1.0f : -1.0f;
    return j;
}

// Round segment count of a half turn for half width h, and the angular step
// a of one segment, both from the Stroker's scale and tolerance.
inline uint32_t roundSegmentsUnbounded(const Stroker& s, float h, float& a) {
    float hh = std::max(h, 1e-5f) * s.scale;
    float t = std::max(s.tolerance, 1e-5f);
    a = std::acos(hh / (hh + t));
    float n = kHalfPi / a;
    if (std::isnan(n)) return 2; // a scale that is not a number
    if (!(n < 1024.0f)) return 1024;
    float c = std::ceil(n);
    if (!(c > 2.0f)) return 2;
    return static_cast<uint32_t>(c);
}

// The segment count of round joins and caps, lowered so that a step of
// perSegment vertices per segment and `fixed` more (the vertices carried
// into a new batch included) fits the batch limit. 0 when not even two
// segments fit: the stroke is not drawn.
inline uint32_t roundSegments(const Stroker& s, float h, float& a, uint32_t perSegment, uint32_t fixed) {
    const uint32_t n = roundSegmentsUnbounded(s, h, a);
    const uint32_t fit = s.maxBatchVertices > fixed ? (s.maxBatchVertices - fixed) / perSegment : 0;
    if (fit < 2) return 0;
    return std::min(n, fit);
}

// Arc sweep from the outer normal angles of a round joint; the result is the
// segment count k (limited to 2..n) and the signed start angle and step.
inline uint32_t roundJoinArc(V2 outer0, V2 outer1, float sigma, float a, uint32_t n, float& t0, float& step) {
    float a0 = std::atan2(outer0.y, outer0.x);
    float a1 = std::atan2(outer1.y, outer1.x);
    float sweep;
    if (sigma > 0.0f) {
        if (a1 < a0) a1 += kTwoPi;
        sweep = a1 - a0;
    } else {
        if (a0 < a1) a1 -= kTwoPi;
        sweep = a0 - a1;
    }
    float kf = sweep * (0.5f / a);
    uint32_t k;
    if (!(kf < static_cast<float>(n)))
        k = n;
    else
        k = std::max(static_cast<uint32_t>(kf), 2u);
    k = std::min(k, n);
    k = std::max(k, 2u);
    t0 = a0;
    step = (a1 - a0) / static_cast<float>(k);
    return k;
}

// Distance of vertex v projected onto the segment q -> p, whose start lies
// at distance dq and whose length is len.
inline float projectedDistance(V2 v, V2 q, V2 p, float dq, float len) {
    // In double precision: differences of far-apart points overflow a float.
    const double qx = double(p.x) - q.x, qy = double(p.y) - q.y;
    const double l2 = qx * qx + qy * qy;
    if (len < 1e-6f || l2 < 1e-12) return dq;
    const double t = ((double(v.x) - q.x) * qx + (double(v.y) - q.y) * qy) / l2;
    return float(dq + len * t);
}

using PlainFn = void (*)(Stroker&, const MeshPoint*, uint32_t, float width, float miterLimit, MeshCallback);
using AAFn = void (*)(Stroker&, const MeshPoint*, uint32_t, float width, uint32_t colour, float miterLimit,
                      MeshCallback);
using ThinFn = void (*)(Stroker&, const MeshPoint*, uint32_t, uint32_t colour, uint8_t closed,
                        float miterLimit, MeshCallback);

// key = closed | cap << 1 | join << 3 | pathDistance << 6; null outside the table.
PlainFn plainVariant(uint32_t key);
AAFn aaVariant(uint32_t key);
// key = cap | join << 2 | pathDistance << 4; null outside the table.
ThinFn thinVariant(uint32_t key);

} // namespace qv::stroke_detail
