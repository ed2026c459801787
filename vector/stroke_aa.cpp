// Anti-aliased polyline strokes: an opaque core (width - fringe wide) with a
// fringe on each side in which alpha falls to zero. Every cross-section is
// four vertices (left fringe, left core, right core, right fringe); joints
// are plain miters or fans around a centre vertex. One specialisation per
// closure, cap, join and distance output.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

struct Quad {
    uint32_t le, lc, rc, re;
};

template <bool Dist> struct AAEmitter {
    Stroker& s;
    uint32_t put(V2 p, uint32_t colour, float d) {
        uint32_t i = s.vertexCount++;
        s.positions[i] = toPoint(p);
        s.colors[i] = colour;
        if constexpr (Dist) s.distances[i] = d;
        return i;
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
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
    // Left fringe, core and right fringe bands between two sections.
    void band(const Quad& p, const Quad& q) {
        tri(p.le, p.lc, q.lc);
        tri(p.le, q.lc, q.le);
        tri(p.lc, p.rc, q.rc);
        tri(p.lc, q.rc, q.lc);
        tri(p.rc, p.re, q.re);
        tri(p.rc, q.re, q.rc);
    }
    // The same bands with the core cut into three triangles meeting at v.
    void splitBand(const Quad& p, const Quad& q, uint32_t v, bool left) {
        tri(p.le, p.lc, q.lc);
        tri(p.le, q.lc, q.le);
        if (left) {
            tri(p.lc, v, q.lc);
            tri(p.lc, p.rc, v);
            tri(p.rc, q.rc, v);
        } else {
            tri(p.lc, q.lc, v);
            tri(p.lc, v, p.rc);
            tri(p.rc, v, q.rc);
        }
        tri(p.rc, p.re, q.re);
        tri(p.rc, q.re, q.rc);
    }
    // Fan step around v from the outer pair (c, e) to the next pair (c + 2, e + 2).
    void fanStep(uint32_t v, uint32_t c, bool left) {
        const uint32_t e = c + 1, c2 = c + 2, e2 = c + 3;
        if (left) {
            tri(v, c, c2);
            tri(c, e, e2);
            tri(c, e2, c2);
        } else {
            tri(v, c2, c);
            tri(c, e2, e);
            tri(c, c2, e2);
        }
    }
};

template <bool Closed, uint32_t Cap, uint32_t Join, bool Dist>
void strokePolylineAA(Stroker& s, const MeshPoint* pts, uint32_t count, float width, uint32_t colour,
                      float miterLimit, MeshCallback cb) {
    AAEmitter<Dist> e{s};
    const float fr = s.fringeWidth;
    const float hc = (width - fr) * 0.5f;
    const float ho = hc + fr;
    const float invHo2 = ho > 0.0f ? 1.0f / (ho * ho) : 0.0f;
    const float limit = std::max(miterLimit, 1.01f);
    const float limit2 = limit * limit;
    const uint32_t full = colour, clear = colour & 0x00FFFFFFu;
    float a;
    // A step: 4 vertices per segment and 16 more, after the quad carried over.
    const uint32_t n = roundSegments(s, hc, a, 4, 16 + 4);
    if (n == 0) return;
    const uint32_t reserveV = 4 * n + 16;
    const uint32_t reserveI = 21 + 9 * n + 9 * n + 6 + 18;
    s.vertexCount = 0;
    s.indexCount = 0;

    Quad prev{};
    V2 d0;
    float l0;
    float dq = 0.0f;
    Quad first{};
    V2 firstPos[4] = {};
    bool flushed = false;
    float closingLen = 0.0f;
    uint32_t firstJoin, lastJoin;

    if constexpr (!Closed) {
        V2 d;
        float l;
        segment(pts[0], pts[1], d, l);
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        e.reserve(std::max(2 * n, 4u), 9 * n);
        if constexpr (Cap == kCapRound) {
            const float alpha = std::atan2(d.x, -d.y);
            for (uint32_t j = 0; j < n; ++j) {
                const V2 u = unitAngle(alpha + float(j) * (kPi / float(n - 1)));
                e.put(P + hc * u, full, 0.0f);
                e.put(P + ho * u, clear, 0.0f);
            }
            for (uint32_t j = 0; j + 2 < n; ++j) e.tri(0, 2 * j + 2, 2 * j + 4);
            for (uint32_t j = 0; j + 1 < n; ++j) {
                e.tri(2 * j, 2 * j + 1, 2 * j + 3);
                e.tri(2 * j, 2 * j + 3, 2 * j + 2);
            }
            prev = Quad{1, 0, 2 * n - 2, 2 * n - 1};
        } else {
            const float back = Cap == kCapSquare ? ho : fr;
            const float backCore = Cap == kCapSquare ? hc : 0.0f;
            e.put(P + ho * N - back * d, clear, 0.0f);
            e.put(P + hc * N - backCore * d, full, 0.0f);
            e.put(P - hc * N - backCore * d, full, 0.0f);
            e.put(P - ho * N - back * d, clear, 0.0f);
            e.tri(0, 2, 1);
            e.tri(0, 3, 2);
            prev = Quad{0, 1, 2, 3};
        }
        d0 = d;
        l0 = l;
        firstJoin = 1;
        lastJoin = count - 1;
    } else {
        segment(pts[count - 1], pts[0], d0, l0);
        closingLen = std::sqrt(l0);
        firstJoin = 0;
        lastJoin = count;
    }

    for (uint32_t i = firstJoin; i < lastJoin; ++i) {
        if (s.vertexCount != 0 && s.vertexCount + reserveV > s.maxBatchVertices) {
            // Hand the batch on and carry the current section over as 0..3.
            const uint32_t src[4] = {prev.le, prev.lc, prev.rc, prev.re};
            MeshPoint p[4];
            uint32_t c[4];
            float dd[4] = {};
            for (int k = 0; k < 4; ++k) {
                p[k] = s.positions[src[k]];
                c[k] = s.colors[src[k]];
                if constexpr (Dist) dd[k] = s.distances[src[k]];
            }
            s.flush(cb, true, Dist);
            e.reserve(4, 0);
            for (int k = 0; k < 4; ++k) e.put(toV2(p[k]), c[k], dd[k]);
            prev = Quad{0, 1, 2, 3};
            flushed = true;
        }
        e.reserve(reserveV, reserveI);

        const V2 P = toV2(pts[i]);
        const MeshPoint& next = Closed ? pts[i + 1 == count ? 0 : i + 1] : pts[i + 1];
        V2 d1;
        float l1;
        segment(pts[i], next, d1, l1);
        const Joint J = analyseJoint(d0, d1);
        const float sg = J.sigma;
        const bool left = sg > 0.0f;
        const V2 nI0 = sg * leftNormal(d0), nI1 = sg * leftNormal(d1);
        const V2 nO0 = -nI0, nO1 = -nI1;
        const V2 mI = sg * J.m, mO = -mI;
        const float len0 = Dist ? std::sqrt(l0) : 0.0f;
        const float dp = dq + len0;
        const V2 Q = (Closed && i == 0) ? toV2(pts[count - 1]) : toV2(pts[i == 0 ? 0 : i - 1]);
        const bool firstClosed = Closed && i == 0;

        const bool limitExceeded = Join == kJoinMiter && J.m2 * limit2 < 1.0f;
        const bool split = Dist ? true : (1.0f + std::min(l0, l1) * invHo2) * J.m2 < 1.0f;
        const float S = Join == kJoinRound ? 0.0f : fr * std::min(0.0f, dot(d0, d1));

        Quad in, out;
        if (Join == kJoinMiter && !Dist && !limitExceeded && !split) {
            const uint32_t E = e.put(P + ho * mI, clear, dp);
            e.put(P + hc * mI, full, dp);
            e.put(P + hc * mO, full, dp);
            e.put(P + ho * mO, clear, dp);
            in = left ? Quad{E, E + 1, E + 2, E + 3} : Quad{E + 3, E + 2, E + 1, E};
            out = in;
            if (!firstClosed) e.band(prev, in);
        } else {
            // Inner group.
            const uint32_t E = s.vertexCount;
            const V2 ie = split ? P + ho * nI0 + S * d0 : P + ho * mI;
            const V2 ic = split ? P + hc * nI0 + S * d0 : P + hc * mI;
            e.put(ie, clear, Dist ? projectedDistance(ie, Q, P, dq, len0) : 0.0f);
            e.put(ic, full, Dist ? projectedDistance(ic, Q, P, dq, len0) : 0.0f);
            uint32_t v = E + 1;
            const V2 oc0 = P + hc * nO0 + S * d0;
            const V2 oc1 = P + hc * nO1 - S * d1;
            if (split) {
                V2 pivot = P;
                if constexpr (Join != kJoinRound) {
                    const float det = d0.x * d1.y - d0.y * d1.x;
                    if (std::fabs(det) <= 1e-8f) {
                        pivot = oc0 + 0.5f * (oc1 - oc0); // both lie near P: no overflow
                    } else {
                        // (X - P) . d0 = S and (X - P) . d1 = -S
                        const float inv = 1.0f / det;
                        pivot = P + V2{S * (d1.y + d0.y) * inv, -S * (d0.x + d1.x) * inv};
                    }
                }
                v = e.put(pivot, full, dp);
            }
            // Outer group: pairs of core and fringe vertices.
            const uint32_t firstOuter = s.vertexCount;
            uint32_t pairs;
            if constexpr (Join == kJoinRound) {
                e.put(P + hc * nO0, full, dp);
                e.put(P + ho * nO0, clear, dp);
                float t0, step;
                const uint32_t k = roundJoinArc(nO0, nO1, sg, a, n, t0, step);
                for (uint32_t j = 1; j < k; ++j) {
                    const V2 u = unitAngle(t0 + float(j) * step);
                    e.put(P + hc * u, full, dp);
                    e.put(P + ho * u, clear, dp);
                }
                e.put(P + hc * nO1, full, dp);
                e.put(P + ho * nO1, clear, dp);
                pairs = k + 1;
            } else {
                e.put(oc0, full, dp);
                e.put(P + ho * nO0, clear, dp);
                pairs = 2;
                if (Join == kJoinMiter && !limitExceeded) {
                    e.put(P + hc * mO, full, dp);
                    e.put(P + ho * mO, clear, dp);
                    pairs = 3;
                }
                e.put(oc1, full, dp);
                e.put(P + ho * nO1, clear, dp);
            }
            const uint32_t lastOuter = firstOuter + 2 * (pairs - 1);
            uint32_t endE = E, endC = E + 1;
            if (split) {
                endE = e.put(P + ho * nI1 - S * d1, clear, dp);
                endC = e.put(P + hc * nI1 - S * d1, full, dp);
            }
            in = left ? Quad{E, E + 1, firstOuter, firstOuter + 1}
                      : Quad{firstOuter + 1, firstOuter, E + 1, E};
            out = left ? Quad{endE, endC, lastOuter, lastOuter + 1}
                       : Quad{lastOuter + 1, lastOuter, endC, endE};
            if (!firstClosed) {
                if (split)
                    e.splitBand(prev, in, v, left);
                else
                    e.band(prev, in);
            }
            for (uint32_t j = 0; j + 1 < pairs; ++j) e.fanStep(v, firstOuter + 2 * j, left);
        }
        if (firstClosed) {
            first = in;
            firstPos[0] = toV2(s.positions[in.le]);
            firstPos[1] = toV2(s.positions[in.lc]);
            firstPos[2] = toV2(s.positions[in.rc]);
            firstPos[3] = toV2(s.positions[in.re]);
        }
        prev = out;
        d0 = d1;
        l0 = l1;
        dq = dp;
    }

    if constexpr (!Closed) {
        const V2 P = toV2(pts[count - 1]);
        const V2 N = leftNormal(d0);
        const float dEnd = dq + std::sqrt(l0);
        e.reserve(std::max(2 * n, 4u), 9 * n + 6 + 24);
        const uint32_t b = s.vertexCount;
        if constexpr (Cap == kCapRound) {
            const float beta = std::atan2(d0.x, -d0.y);
            for (uint32_t j = 0; j < n; ++j) {
                const V2 u = unitAngle(beta - float(j) * (kPi / float(n - 1)));
                e.put(P + hc * u, full, dEnd);
                e.put(P + ho * u, clear, dEnd);
            }
            e.band(prev, Quad{b + 1, b, b + 2 * n - 2, b + 2 * n - 1});
            for (uint32_t j = 0; j + 2 < n; ++j) e.tri(b, b + 2 * j + 4, b + 2 * j + 2);
            for (uint32_t j = 0; j + 1 < n; ++j) {
                e.tri(b + 2 * j, b + 2 * j + 3, b + 2 * j + 1);
                e.tri(b + 2 * j, b + 2 * j + 2, b + 2 * j + 3);
            }
        } else {
            const float ahead = Cap == kCapSquare ? ho : fr;
            const float aheadCore = Cap == kCapSquare ? hc : 0.0f;
            e.put(P + ho * N + ahead * d0, clear, dEnd);
            e.put(P + hc * N + aheadCore * d0, full, dEnd);
            e.put(P - hc * N + aheadCore * d0, full, dEnd);
            e.put(P - ho * N + ahead * d0, clear, dEnd);
            e.band(prev, Quad{b, b + 1, b + 2, b + 3});
            e.tri(b, b + 1, b + 2);
            e.tri(b, b + 2, b + 3);
        }
    } else {
        e.reserve(4, 18);
        Quad target = first;
        if (flushed || Dist) {
            const float dc = dq + closingLen;
            const uint32_t b = s.vertexCount;
            e.put(firstPos[0], clear, dc);
            e.put(firstPos[1], full, dc);
            e.put(firstPos[2], full, dc);
            e.put(firstPos[3], clear, dc);
            target = Quad{b, b + 1, b + 2, b + 3};
        }
        e.band(prev, target);
    }
    s.flush(cb, true, Dist);
}

template <uint32_t Join, bool Dist> constexpr void fillRow(AAFn* t) {
    constexpr uint32_t base = Join << 3 | (Dist ? 64u : 0u);
    t[base | 0] = &strokePolylineAA<false, kCapButt, Join, Dist>;
    t[base | 2] = &strokePolylineAA<false, kCapRound, Join, Dist>;
    t[base | 4] = &strokePolylineAA<false, kCapSquare, Join, Dist>;
    t[base | 1] = t[base | 3] = t[base | 5] = &strokePolylineAA<true, kCapButt, Join, Dist>;
}

struct AATable {
    AAFn fns[86] = {};
    constexpr AATable() {
        fillRow<kJoinMiter, false>(fns);
        fillRow<kJoinRound, false>(fns);
        fillRow<kJoinBevel, false>(fns);
        fillRow<kJoinMiter, true>(fns);
        fillRow<kJoinRound, true>(fns);
        fillRow<kJoinBevel, true>(fns);
    }
};

constexpr AATable kAATable;

} // namespace

namespace stroke_detail {
AAFn aaVariant(uint32_t key) {
    return key < 86 ? kAATable.fns[key] : nullptr;
}
} // namespace stroke_detail

#define KMO_OPEN_AA(name, cap, join, dist)                                                                   \
    void Stroker::name(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml, MeshCallback cb) {     \
        if (n < 2) return;                                                                                   \
        strokePolylineAA<false, cap, join, dist>(*this, p, n, w, c, ml, cb);                                 \
    }
KMO_OPEN_AA(strokeOpenAAButtMiter, kCapButt, kJoinMiter, false)
KMO_OPEN_AA(strokeOpenAASquareMiter, kCapSquare, kJoinMiter, false)
KMO_OPEN_AA(strokeOpenAAButtRound, kCapButt, kJoinRound, false)
KMO_OPEN_AA(strokeOpenAASquareRound, kCapSquare, kJoinRound, false)
KMO_OPEN_AA(strokeOpenAAButtBevel, kCapButt, kJoinBevel, false)
KMO_OPEN_AA(strokeOpenAASquareBevel, kCapSquare, kJoinBevel, false)
KMO_OPEN_AA(strokeOpenAAButtMiterDistance, kCapButt, kJoinMiter, true)
KMO_OPEN_AA(strokeOpenAASquareMiterDistance, kCapSquare, kJoinMiter, true)
KMO_OPEN_AA(strokeOpenAAButtRoundDistance, kCapButt, kJoinRound, true)
KMO_OPEN_AA(strokeOpenAASquareRoundDistance, kCapSquare, kJoinRound, true)
KMO_OPEN_AA(strokeOpenAAButtBevelDistance, kCapButt, kJoinBevel, true)
KMO_OPEN_AA(strokeOpenAASquareBevelDistance, kCapSquare, kJoinBevel, true)
#undef KMO_OPEN_AA

} // namespace qv
