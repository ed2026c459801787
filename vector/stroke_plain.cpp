// Plain polyline strokes: uniform colour, hard edges. One specialisation per
// closure, cap, join and distance output; the per-point loop tests none of
// them at run time.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

template <bool Dist> struct PlainEmitter {
    Stroker& s;
    uint32_t put(V2 p, float d) {
        uint32_t i = s.vertexCount++;
        s.positions[i] = toPoint(p);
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
};

template <bool Closed, uint32_t Cap, uint32_t Join, bool Dist>
void strokePolyline(Stroker& s, const MeshPoint* pts, uint32_t count, float width, float miterLimit,
                    MeshCallback cb) {
    PlainEmitter<Dist> e{s};
    const float h = width * 0.5f;
    const float invH2 = h > 0.0f ? 4.0f / (width * width) : 0.0f;
    const float limit = std::max(miterLimit, 1.01f);
    const float limit2 = limit * limit;
    float a;
    // A step: 2 vertices per segment and 10 more, after the pair carried over.
    const uint32_t n = roundSegments(s, h, a, 2, 10 + 2);
    if (n == 0) return;
    const uint32_t reserveV = 2 * n + 10;
    // Largest index need of one step: quad, a full round fan and a round end cap.
    const uint32_t reserveI = 6 + 3 * n + 3 + 3 * n + 6;
    s.vertexCount = 0;
    s.indexCount = 0;

    uint32_t pl = 0, pr = 0; // previous pair (left, right)
    V2 d0;
    float l0;
    float dq = 0.0f; // distance of the previous point
    // Closed polylines: the first join's incoming pair.
    uint32_t firstL = 0, firstR = 0;
    V2 firstLp{}, firstRp{};
    bool flushed = false;
    float closingLen = 0.0f;

    uint32_t firstJoin, lastJoin;
    if constexpr (!Closed) {
        V2 d;
        float l;
        segment(pts[0], pts[1], d, l);
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        e.reserve(std::max(n, 2u), 3 * n);
        if constexpr (Cap == kCapRound) {
            const float alpha = std::atan2(d.x, -d.y);
            for (uint32_t k = 0; k < n; ++k)
                e.put(P + h * unitAngle(alpha + float(k) * (kPi / float(n - 1))), 0.0f);
            for (uint32_t k = 0; k + 2 < n; ++k) e.tri(0, k + 1, k + 2);
            pl = 0;
            pr = n - 1;
        } else {
            const V2 C = Cap == kCapSquare ? P - h * d : P;
            pl = e.put(C + h * N, 0.0f);
            pr = e.put(C - h * N, 0.0f);
        }
        d0 = d;
        l0 = l;
        firstJoin = 1;
        lastJoin = count - 1; // exclusive
    } else {
        segment(pts[count - 1], pts[0], d0, l0);
        closingLen = std::sqrt(l0);
        firstJoin = 0;
        lastJoin = count;
    }

    for (uint32_t i = firstJoin; i < lastJoin; ++i) {
        if (s.vertexCount != 0 && s.vertexCount + reserveV > s.maxBatchVertices) {
            // Hand the batch on and carry the previous pair over.
            const MeshPoint lp = s.positions[pl], rp = s.positions[pr];
            float ld = 0.0f, rd = 0.0f;
            if constexpr (Dist) {
                ld = s.distances[pl];
                rd = s.distances[pr];
            }
            s.flush(cb, false, Dist);
            e.reserve(2, 0);
            pl = e.put(toV2(lp), ld);
            pr = e.put(toV2(rp), rd);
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
        const V2 N0 = leftNormal(d0), N1 = leftNormal(d1);
        const float len0 = Dist ? std::sqrt(l0) : 0.0f;
        const float dp = dq + len0;
        const V2 Q = Closed && i == 0 ? toV2(pts[count - 1]) : toV2(pts[i - (i > 0 ? 1 : 0)]);

        const bool limitExceeded = Join == kJoinMiter && J.m2 * limit2 < 1.0f;
        const bool split = Dist ? true : (1.0f + std::min(l0, l1) * invH2) * J.m2 < 1.0f;

        uint32_t inL, inR, outL, outR; // incoming and outgoing pairs
        const bool firstClosed = Closed && i == 0;
        if (Join == kJoinMiter && !limitExceeded && !split) {
            const uint32_t mi = e.put(P + (sg * h) * J.m, dp);
            const uint32_t mo = e.put(P - (sg * h) * J.m, dp);
            if (sg > 0.0f) {
                inL = outL = mi;
                inR = outR = mo;
            } else {
                inL = outL = mo;
                inR = outR = mi;
            }
            if (!firstClosed) {
                e.tri(pl, pr, inR);
                e.tri(pl, inR, inL);
            }
        } else {
            const V2 I0 = P + (sg * h) * N0, O0 = P - (sg * h) * N0;
            const V2 I1 = P + (sg * h) * N1, O1 = P - (sg * h) * N1;
            uint32_t inner0, centre, o0;
            if (split) {
                inner0 = e.put(I0, Dist ? projectedDistance(I0, Q, P, dq, len0) : 0.0f);
                centre = e.put(P, dp);
                o0 = e.put(O0, Dist ? projectedDistance(O0, Q, P, dq, len0) : 0.0f);
            } else {
                inner0 = centre = e.put(P + (sg * h) * J.m, dp);
                o0 = e.put(O0, dp);
            }
            uint32_t k = 1;
            if constexpr (Join == kJoinRound) {
                float t0, step;
                k = roundJoinArc(-sg * N0, -sg * N1, sg, a, n, t0, step);
                for (uint32_t j = 1; j < k; ++j) e.put(P + h * unitAngle(t0 + float(j) * step), dp);
            }
            const uint32_t o1 = e.put(O1, dp);
            const uint32_t inner1 = split ? e.put(I1, dp) : inner0;
            uint32_t tip = 0;
            const bool hasTip = Join == kJoinMiter && !limitExceeded;
            if (hasTip) tip = e.put(P - (sg * h) * J.m, dp);
            if (sg > 0.0f) {
                inL = inner0;
                inR = o0;
                outL = inner1;
                outR = o1;
            } else {
                inL = o0;
                inR = inner0;
                outL = o1;
                outR = inner1;
            }
            if (!firstClosed) {
                e.tri(pl, pr, inR);
                e.tri(pl, inR, inL);
            }
            if constexpr (Join == kJoinRound) {
                for (uint32_t j = 0; j < k; ++j) {
                    if (sg > 0.0f)
                        e.tri(centre, o0 + j, o0 + j + 1);
                    else
                        e.tri(centre, o0 + j + 1, o0 + j);
                }
            } else {
                if (sg > 0.0f)
                    e.tri(centre, o0, o1);
                else
                    e.tri(centre, o1, o0);
            }
            if (hasTip) e.tri(o0, o1, tip);
        }
        if (firstClosed) {
            firstL = inL;
            firstR = inR;
            firstLp = toV2(s.positions[inL]);
            firstRp = toV2(s.positions[inR]);
        }
        pl = outL;
        pr = outR;
        d0 = d1;
        l0 = l1;
        dq = dp;
    }

    if constexpr (!Closed) {
        const V2 P = toV2(pts[count - 1]);
        const V2 N = leftNormal(d0);
        const float dEnd = dq + std::sqrt(l0);
        e.reserve(std::max(n, 2u), 6 + 3 * n);
        const uint32_t b = s.vertexCount;
        if constexpr (Cap == kCapRound) {
            const float beta = std::atan2(d0.x, -d0.y);
            for (uint32_t k = 0; k < n; ++k)
                e.put(P + h * unitAngle(beta - float(k) * (kPi / float(n - 1))), dEnd);
            e.tri(pl, pr, b + n - 1);
            e.tri(pl, b + n - 1, b);
            for (uint32_t k = 0; k + 2 < n; ++k) e.tri(b, b + k + 2, b + k + 1);
        } else {
            const V2 C = Cap == kCapSquare ? P + h * d0 : P;
            e.put(C + h * N, dEnd);
            e.put(C - h * N, dEnd);
            e.tri(pl, pr, b + 1);
            e.tri(pl, b + 1, b);
        }
    } else {
        e.reserve(2, 6);
        uint32_t cl = firstL, cr = firstR;
        if (flushed || Dist) {
            const float dc = dq + closingLen;
            cl = e.put(firstLp, dc);
            cr = e.put(firstRp, dc);
        }
        e.tri(pl, pr, cr);
        e.tri(pl, cr, cl);
    }
    s.flush(cb, false, Dist);
}

template <bool Closed, uint32_t Cap, uint32_t Join, bool Dist> constexpr PlainFn entry() {
    return &strokePolyline<Closed, Cap, Join, Dist>;
}

template <uint32_t Join, bool Dist> constexpr void fillRow(PlainFn* t) {
    constexpr uint32_t base = Join << 3 | (Dist ? 64u : 0u);
    t[base | 0] = entry<false, kCapButt, Join, Dist>();
    t[base | 2] = entry<false, kCapRound, Join, Dist>();
    t[base | 4] = entry<false, kCapSquare, Join, Dist>();
    t[base | 1] = t[base | 3] = t[base | 5] = entry<true, kCapButt, Join, Dist>();
}

struct PlainTable {
    PlainFn fns[86] = {};
    constexpr PlainTable() {
        fillRow<kJoinMiter, false>(fns);
        fillRow<kJoinRound, false>(fns);
        fillRow<kJoinBevel, false>(fns);
        fillRow<kJoinMiter, true>(fns);
        fillRow<kJoinRound, true>(fns);
        fillRow<kJoinBevel, true>(fns);
    }
};

constexpr PlainTable kPlainTable;

} // namespace

namespace stroke_detail {
PlainFn plainVariant(uint32_t key) {
    return key < 86 ? kPlainTable.fns[key] : nullptr;
}
} // namespace stroke_detail

} // namespace qv
