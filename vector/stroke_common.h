#pragma once
// What the stroke builders share: segment directions and normals, the
// averaged normal of a joint and its turn side, round segment counts, the
// vertex and index output with its batch hand-over, the walk along a
// polyline's joints and the variant tables the stroke dispatchers select from.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

#if defined(__SSE2__)
// The x and y coordinates of four consecutive pairs (x, y) from xy.
inline void splitXY(const float* xy, __m128& x, __m128& y) {
    const __m128 lo = _mm_loadu_ps(xy), hi = _mm_loadu_ps(xy + 4);
    x = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    y = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

// segment() for the four segments p[k] -> p[k + 1], lane by lane with the
// same (correctly rounded) operations; false, with nothing written, when
// one of them vanishes or overflows and must take the scalar way.
inline bool segments4(const MeshPoint* p, V2* d, float* len2) {
    __m128 ax, ay, bx, by;
    splitXY(&p[0].x, ax, ay);
    splitXY(&p[1].x, bx, by);
    const __m128 dx = _mm_sub_ps(bx, ax), dy = _mm_sub_ps(by, ay);
    const __m128 l2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 ok =
        _mm_and_ps(_mm_cmpgt_ps(l2, _mm_set1_ps(1e-12f)), _mm_cmple_ps(l2, _mm_set1_ps(FLT_MAX)));
    if (_mm_movemask_ps(ok) != 0xF) return false;
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2));
    const __m128 ux = _mm_mul_ps(dx, inv), uy = _mm_mul_ps(dy, inv);
    _mm_storeu_ps(&d[0].x, _mm_unpacklo_ps(ux, uy));
    _mm_storeu_ps(&d[2].x, _mm_unpackhi_ps(ux, uy));
    _mm_storeu_ps(len2, l2);
    return true;
}

// analyseJoint(d[k], d[k + 1]) for k = 0..3 into j[0..3], lane by lane
// with the same operations.
inline void joints4(const V2* d, Joint* j) {
    static_assert(sizeof(Joint) == 16 && sizeof(V2) == 8, "four floats a joint, two a direction");
    __m128 px, py, qx, qy;
    splitXY(&d[0].x, px, py);
    splitXY(&d[1].x, qx, qy);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 negativeZero = _mm_set1_ps(-0.0f);
    __m128 mx = _mm_mul_ps(_mm_xor_ps(_mm_add_ps(py, qy), negativeZero), half);
    __m128 my = _mm_mul_ps(_mm_add_ps(px, qx), half);
    const __m128 m2 = _mm_add_ps(_mm_mul_ps(mx, mx), _mm_mul_ps(my, my));
    const __m128 big = _mm_cmpgt_ps(m2, _mm_set1_ps(1e-6f));
    const __m128 f = _mm_min_ps(_mm_div_ps(_mm_set1_ps(1.0f), m2), _mm_set1_ps(100.0f));
    mx = _mm_or_ps(_mm_and_ps(big, _mm_mul_ps(f, mx)), _mm_andnot_ps(big, mx));
    my = _mm_or_ps(_mm_and_ps(big, _mm_mul_ps(f, my)), _mm_andnot_ps(big, my));
    const __m128 side = _mm_add_ps(_mm_mul_ps(mx, qx), _mm_mul_ps(my, qy));
    const __m128 left = _mm_cmpge_ps(side, _mm_setzero_ps());
    __m128 sigma = _mm_or_ps(_mm_and_ps(left, _mm_set1_ps(1.0f)), _mm_andnot_ps(left, _mm_set1_ps(-1.0f)));
    __m128 r0 = mx, r1 = my, r2 = m2;
    _MM_TRANSPOSE4_PS(r0, r1, r2, sigma);
    _mm_storeu_ps(&j[0].m.x, r0);
    _mm_storeu_ps(&j[1].m.x, r1);
    _mm_storeu_ps(&j[2].m.x, r2);
    _mm_storeu_ps(&j[3].m.x, sigma);
}
#endif

// Round segment count of a half turn for half width h, and the angular step
// a of one segment, both from the Stroker's scale and tolerance.
inline uint32_t roundSegmentsWorkedOut(const Stroker& s, float h, float& a) {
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

// The same, answered from the Stroker's memo when nothing changed since the
// last stroke (most strokes of a frame share their width and scale).
inline uint32_t roundSegmentsUnbounded(const Stroker& s, float h, float& a) {
    Stroker::RoundMemo& m = s.roundMemo;
    if (h != m.h || s.scale != m.scale || s.tolerance != m.tolerance) {
        m.n = roundSegmentsWorkedOut(s, h, m.a);
        m.h = h;
        m.scale = s.scale;
        m.tolerance = s.tolerance;
    }
    a = m.a;
    return m.n;
}

// The segment count of round joins and caps (2..1024), from the Stroker's
// scale and tolerance alone: the batch limit does not lower it. A limit
// below a step's reserve still draws; its batches then hold one step each,
// however many vertices that takes.
inline uint32_t roundSegments(const Stroker& s, float h, float& a) {
    return roundSegmentsUnbounded(s, h, a);
}

// Vertex j of a round cap of n vertices turns by j * pi / (n - 1) from the
// cap's first normal; the turn as a unit vector, from the Stroker's table.
inline V2 capTurn(const Stroker& s, uint32_t n, uint32_t j) {
    const float step = kPi / float(n - 1);
    if (n > Stroker::kCapTurns) return unitAngle(float(j) * step);
    Stroker::RoundMemo& m = s.roundMemo;
    if (m.capN != n) {
        for (uint32_t k = 0; k < n; ++k) {
            const V2 t = unitAngle(float(k) * step);
            m.capCos[k] = t.x;
            m.capSin[k] = t.y;
        }
        m.capN = n;
    }
    return {m.capCos[j], m.capSin[j]};
}
// The unit vector u turned by t counter-clockwise, and clockwise.
inline V2 turnedLeft(V2 u, V2 t) {
    return {u.x * t.x - u.y * t.y, u.x * t.y + u.y * t.x};
}
inline V2 turnedRight(V2 u, V2 t) {
    return {u.x * t.x + u.y * t.y, u.y * t.x - u.x * t.y};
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

// The squared miter limit of a stroke (the limit itself at least 1.01).
inline float squaredMiterLimit(float miterLimit) {
    const float limit = std::max(miterLimit, 1.01f);
    return limit * limit;
}

// Copies of K vertices of the current batch, to be written again.
template <size_t K> struct HeldVertices {
    MeshPoint pos[K] = {};
    uint32_t colour[K] = {};
    float dist[K] = {};
};

// Writes a stroke's vertices (with colours when Colours, distances along the
// path when Dist) and triangles into the Stroker's buffers. Its per-vertex
// and per-step helpers, like Walk::corner, are forced inline: shared by some
// hundred builder specialisations, they would otherwise be left as calls.
template <bool Colours, bool Dist> struct Emitter {
    Stroker& s;

    // Starts the first batch.
    void begin() {
        s.vertexCount = 0;
        s.indexCount = 0;
    }
    // Writes a vertex and answers its index; the colour is left out without Colours.
    [[gnu::always_inline]] uint32_t put(V2 p, uint32_t colour, float d) {
        uint32_t i = s.vertexCount++;
        s.positions[i] = toPoint(p);
        if constexpr (Colours) s.colors[i] = colour;
        if constexpr (Dist) s.distances[i] = d;
        return i;
    }
    [[gnu::always_inline]] uint32_t put(V2 p, float d) { return put(p, 0u, d); }
    // Writes four vertices at once and answers the first one's index: one
    // count update instead of four, each of which a colour store (that the
    // compiler must assume may alias the count) would make it read again.
    [[gnu::always_inline]] uint32_t put4(const V2 (&p)[4], const uint32_t (&colour)[4], float d) {
        const uint32_t i = s.vertexCount;
        MeshPoint* pos = s.positions + i;
        pos[0] = toPoint(p[0]);
        pos[1] = toPoint(p[1]);
        pos[2] = toPoint(p[2]);
        pos[3] = toPoint(p[3]);
        if constexpr (Colours) {
            uint32_t* col = s.colors + i;
            col[0] = colour[0];
            col[1] = colour[1];
            col[2] = colour[2];
            col[3] = colour[3];
        }
        if constexpr (Dist) {
            float* dist = s.distances + i;
            dist[0] = dist[1] = dist[2] = dist[3] = d;
        }
        s.vertexCount = i + 4;
        return i;
    }
    [[gnu::always_inline]] void tri(uint32_t a, uint32_t b, uint32_t c) {
        uint16_t* ix = s.indices + s.indexCount;
        ix[0] = uint16_t(a);
        ix[1] = uint16_t(b);
        ix[2] = uint16_t(c);
        s.indexCount += 3;
    }
    void reserve(uint32_t v, uint32_t i) {
        s.ensureVertices(v);
        if constexpr (Dist) s.ensureDistances(v);
        s.ensureIndices(i);
    }
    // Copies the vertices at[0..K).
    template <size_t K> HeldVertices<K> hold(const uint32_t (&at)[K]) const {
        HeldVertices<K> h;
        for (size_t k = 0; k < K; ++k) {
            h.pos[k] = s.positions[at[k]];
            if constexpr (Colours) h.colour[k] = s.colors[at[k]];
            if constexpr (Dist) h.dist[k] = s.distances[at[k]];
        }
        return h;
    }
    // Writes held vertices again, in order; answers the first one's index.
    template <size_t K> uint32_t putAgain(const HeldVertices<K>& h) {
        const uint32_t first = s.vertexCount;
        for (size_t k = 0; k < K; ++k) put(toV2(h.pos[k]), h.colour[k], h.dist[k]);
        return first;
    }
    // Before a step of at most v vertices and i indices: when it would
    // overflow the batch, hands the batch on and writes the vertices the step
    // connects to (at[0..K)) again as the new batch's vertices 0..K-1.
    // Answers whether it did.
    template <size_t K>
    [[gnu::always_inline]] bool beginStep(const MeshCallback& cb, const uint32_t (&at)[K], uint32_t v,
                                          uint32_t i) {
        const bool handOn = s.vertexCount != 0 && s.vertexCount + v > s.maxBatchVertices;
        if (handOn) carryOver(cb, at);
        reserve(v, i);
        return handOn;
    }
    template <size_t K> void carryOver(const MeshCallback& cb, const uint32_t (&at)[K]) {
        const HeldVertices<K> h = hold(at);
        s.flush(cb, Colours, Dist);
        reserve(K, 0);
        putAgain(h);
    }
    void end(const MeshCallback& cb) { s.flush(cb, Colours, Dist); }
};

// One joint of a polyline: point P between its predecessor Q and the next
// point, with the incoming segment (d0, squared length l0) and the outgoing
// one (d1, l1). dq and dp are the path distances at Q and P, len0 the
// incoming length (all 0 without distances).
struct Corner {
    V2 P, Q;
    V2 d0, d1;
    float l0, l1;
    Joint J;
    float sg; // J.sigma
    float dq, len0, dp;

    bool miterTooLong(float limit2) const { return J.m2 * limit2 < 1.0f; }
    // Whether the joint's offset lines, at the distance whose inverse square
    // is invR2, reach past one of its segments.
    bool overlaps(float invR2) const { return (1.0f + std::min(l0, l1) * invR2) * J.m2 < 1.0f; }
};

// The walk along a polyline's joints: open polylines have one at every inner
// point, closed ones at every point (the first joining the closing segment).
template <bool Dist> struct Walk {
    const MeshPoint* pts;
    uint32_t count;
    bool closed;
    V2 d0;           // the incoming segment of the next joint
    float l0;        // and its squared length
    float dq = 0.0f; // the path distance at its start
    float closingLen = 0.0f;
    uint32_t first, end; // the joints' point range
    // The outgoing segments and the joint analyses of the joints chunkAt ..
    // chunkAt + chunkCount, worked out ahead in loops of their own: apart
    // from the joints' long bodies their square roots and divisions overlap
    // instead of queueing.
    static constexpr uint32_t kChunk = 32;
    uint32_t chunkAt = 0, chunkCount = 0;
    V2 chunkDir[kChunk];
    float chunkLen2[kChunk];
    Joint chunkJoint[kChunk];

    Walk(const MeshPoint* p, uint32_t n, bool isClosed) : pts(p), count(n), closed(isClosed) {
        if (!closed) {
            segment(pts[0], pts[1], d0, l0);
            first = 1;
            end = count - 1;
        } else {
            segment(pts[count - 1], pts[0], d0, l0);
            closingLen = std::sqrt(l0);
            first = 0;
            end = count;
        }
    }
    // The outgoing segment of joint i: pts[i] to the next point.
    void segmentsFrom(uint32_t i) {
        chunkAt = i;
        chunkCount = std::min(kChunk, end - i);
        uint32_t k = 0;
#if defined(__SSE2__)
        // Four at a time where the end points follow in the array.
        for (; k + 4 <= chunkCount && i + k + 4 < count; k += 4)
            if (!segments4(pts + i + k, chunkDir + k, chunkLen2 + k))
                for (uint32_t q = k; q < k + 4; ++q)
                    segment(pts[i + q], pts[i + q + 1], chunkDir[q], chunkLen2[q]);
#endif
        for (; k < chunkCount; ++k) {
            const uint32_t j = i + k;
            const MeshPoint& next = closed ? pts[j + 1 == count ? 0 : j + 1] : pts[j + 1];
            segment(pts[j], next, chunkDir[k], chunkLen2[k]);
        }
        chunkJoint[0] = analyseJoint(d0, chunkDir[0]);
        k = 1;
#if defined(__SSE2__)
        for (; k + 4 <= chunkCount; k += 4) joints4(chunkDir + k - 1, chunkJoint + k);
#endif
        for (; k < chunkCount; ++k) chunkJoint[k] = analyseJoint(chunkDir[k - 1], chunkDir[k]);
    }
    [[gnu::always_inline]] Corner corner(uint32_t i) {
        Corner c;
        c.P = toV2(pts[i]);
        c.d0 = d0;
        c.l0 = l0;
        if (i - chunkAt >= chunkCount) segmentsFrom(i);
        c.d1 = chunkDir[i - chunkAt];
        c.l1 = chunkLen2[i - chunkAt];
        c.J = chunkJoint[i - chunkAt];
        c.sg = c.J.sigma;
        c.dq = dq;
        c.len0 = Dist ? std::sqrt(l0) : 0.0f;
        c.dp = dq + c.len0;
        c.Q = closed && i == 0 ? toV2(pts[count - 1]) : toV2(pts[i == 0 ? 0 : i - 1]);
        return c;
    }
    void pass(const Corner& c) {
        d0 = c.d1;
        l0 = c.l1;
        dq = c.dp;
    }
    // The path distance at the last point of an open polyline, and at the
    // closing point of a closed one.
    float endDistance() const {
        return dq + std::sqrt(l0);
    }
    float closingDistance() const {
        return dq + closingLen;
    }
};

// Runs a stroke builder along its polyline. B provides: e (its Emitter),
// kDist, start(d) for the start cap of an open polyline (d: its first
// direction), beginStep(cb) (Emitter::beginStep on the section it connects
// to), joint(corner, firstOfClosed), endCap(walk) and close(walk, handedOn).
template <class B>
[[gnu::always_inline]] inline void runStroke(B& b, const MeshPoint* pts, uint32_t count, bool closed,
                                             const MeshCallback& cb) {
    b.e.begin();
    Walk<B::kDist> w(pts, count, closed);
    if (!closed) b.start(w.d0);
    bool handedOn = false;
    for (uint32_t i = w.first; i < w.end; ++i) {
        if (b.beginStep(cb)) handedOn = true;
        const Corner c = w.corner(i);
        b.joint(c, closed && i == 0);
        w.pass(c);
    }
    if (!closed)
        b.endCap(w);
    else
        b.close(w, handedOn);
    b.e.end(cb);
}

// The table of a builder's closure, cap, join and distance specialisations
// (B<Closed, Cap, Join, Dist>::run), by key = closed | cap << 1 | join << 3 |
// pathDistance << 6; closed strokes take no cap.
template <class Fn, template <bool, uint32_t, uint32_t, bool> class B> struct VariantTable {
    static constexpr uint32_t kSize = 86;
    Fn fns[kSize] = {};

    constexpr VariantTable() {
        row<kJoinMiter, false>();
        row<kJoinRound, false>();
        row<kJoinBevel, false>();
        row<kJoinMiter, true>();
        row<kJoinRound, true>();
        row<kJoinBevel, true>();
    }
    template <uint32_t Join, bool Dist> constexpr void row() {
        constexpr uint32_t base = Join << 3 | (Dist ? 64u : 0u);
        fns[base | 0] = &B<false, kCapButt, Join, Dist>::run;
        fns[base | 2] = &B<false, kCapRound, Join, Dist>::run;
        fns[base | 4] = &B<false, kCapSquare, Join, Dist>::run;
        fns[base | 1] = fns[base | 3] = fns[base | 5] = &B<true, kCapButt, Join, Dist>::run;
    }
    Fn operator[](uint32_t key) const { return key < kSize ? fns[key] : nullptr; }
};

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
