// Anti-aliased polyline strokes: an opaque core (width - fringe wide) with a
// fringe on each side in which alpha falls to zero. Every cross-section is
// four vertices (left fringe, left core, right core, right fringe); joints
// are plain miters or fans around a centre vertex. One specialisation per
// closure, cap, join and distance output.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

struct Quad {
    uint32_t le, lc, rc, re;
};

// Band triangles of the anti-aliased sections.
template <bool Dist> struct AAEmitter : Emitter<true, Dist> {
    using Emitter<true, Dist>::tri;
    // Left fringe, core and right fringe bands between two sections:
    // (p.le, p.lc, q.lc), (p.le, q.lc, q.le), (p.lc, p.rc, q.rc),
    // (p.lc, q.rc, q.lc), (p.rc, p.re, q.re), (p.rc, q.re, q.rc).
    // (Written through one pointer with one count update.)
    [[gnu::always_inline]] void band(const Quad& p, const Quad& q) {
#if defined(__SSE2__)
        band(loadQuad(p), loadQuad(q));
#else
        uint16_t* ix = this->s.indices + this->s.indexCount;
        auto t = [&ix](uint32_t a, uint32_t b, uint32_t c) {
            ix[0] = uint16_t(a);
            ix[1] = uint16_t(b);
            ix[2] = uint16_t(c);
            ix += 3;
        };
        t(p.le, p.lc, q.lc);
        t(p.le, q.lc, q.le);
        t(p.lc, p.rc, q.rc);
        t(p.lc, q.rc, q.lc);
        t(p.rc, p.re, q.re);
        t(p.rc, q.re, q.rc);
        this->s.indexCount += 18;
#endif
    }
#if defined(__SSE2__)
    static __m128i loadQuad(const Quad& q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&q));
    }
    // The bands between sections given as lanes (le, lc, rc, re): the
    // indices shuffled into place and packed to 16 bits (moved by 32768
    // around the signed saturation).
    [[gnu::always_inline]] void band(__m128i P, __m128i Q) {
        uint16_t* ix = this->s.indices + this->s.indexCount;
        const __m128i lo = _mm_unpacklo_epi32(P, Q); // p.le q.le p.lc q.lc
        const __m128i hi = _mm_unpackhi_epi32(P, Q); // p.rc q.rc p.re q.re
        const __m128i mid = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi),
                                                            _MM_SHUFFLE(1, 0, 3, 2))); // p.lc q.lc p.rc q.rc
        const __m128i g0 = _mm_shuffle_epi32(lo, _MM_SHUFFLE(0, 3, 2, 0));
        const __m128i g1 = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(mid), _MM_SHUFFLE(2, 0, 1, 3)));
        const __m128i g2 = _mm_shuffle_epi32(mid, _MM_SHUFFLE(1, 3, 0, 3));
        const __m128i g3 = _mm_shuffle_epi32(hi, _MM_SHUFFLE(0, 3, 2, 0));
        const __m128i g4 = _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 1, 1, 3));
        const __m128i bias32 = _mm_set1_epi32(32768);
        const __m128i bias16 = _mm_set1_epi16(int16_t(-32768));
        auto pack = [&](__m128i a, __m128i b) {
            return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(a, bias32), _mm_sub_epi32(b, bias32)), bias16);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ix), pack(g0, g1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ix + 8), pack(g2, g3));
        const int32_t last = _mm_cvtsi128_si32(pack(g4, g4));
        std::memcpy(ix + 16, &last, 4);
        this->s.indexCount += 18;
    }
#endif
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

template <bool Closed, uint32_t Cap, uint32_t Join, bool Dist> struct AAStroke {
    static constexpr bool kDist = Dist;
    AAEmitter<Dist> e;
    const MeshPoint* pts;
    float fr;     // fringe width
    float hc, ho; // half widths of the core and of the whole stroke
    float invHo2; // the inverse square of ho
    float limit2;
    uint32_t full, clear; // the colour, and the same without alpha
    float a;              // angular step of a round segment
    uint32_t n;           // round segments of a half turn
    uint32_t reserveV, reserveI;
    Quad prev{}; // the section the next step connects to
    // Closed polylines: the first joint's incoming section.
    Quad first{};
    HeldVertices<4> firstSection;

    AAStroke(Stroker& s, const MeshPoint* p, float width, uint32_t colour, float miterLimit)
        : e{{s}}, pts(p), fr(s.fringeWidth), hc((width - fr) * 0.5f), ho(hc + fr),
          invHo2(ho > 0.0f ? 1.0f / (ho * ho) : 0.0f), limit2(squaredMiterLimit(miterLimit)), full(colour),
          clear(colour & 0x00FFFFFFu), n(roundSegments(s, hc, a)), reserveV(4 * n + 16),
          reserveI(21 + 9 * n + 9 * n + 6 + 18) {}

    static void run(Stroker& s, const MeshPoint* pts, uint32_t count, float width, uint32_t colour,
                    float miterLimit, MeshCallback cb) {
        AAStroke b(s, pts, width, colour, miterLimit);
        if (!Closed && b.fitsOneBatch(count))
            b.runOneBatch(count, cb);
        else
            runStroke(b, pts, count, Closed, cb);
    }

    // Whether every step of an open polyline of `count` points fits the
    // batch: the start cap and `count` steps of at most reserveV vertices.
    bool fitsOneBatch(uint32_t count) const {
        const uint64_t most = std::max(2 * n, 4u) + uint64_t(count) * reserveV;
        return most <= e.s.maxBatchVertices;
    }

    // An open polyline drawn in one batch, as runStroke draws it: the batch
    // is never handed on, so the room of all steps is reserved at once and
    // the joints are written without the per-step check.
    void runOneBatch(uint32_t count, const MeshCallback& cb) {
        e.begin();
        e.reserve(std::max(2 * n, 4u) + count * reserveV, count * reserveI + 9 * n + 6 + 24);
        Walk<Dist> w(pts, count, false);
        start(w.d0);
        for (uint32_t i = w.first; i < w.end; ++i) {
            if constexpr (Join == kJoinMiter && !Dist) {
                // The joint's checks straight from the walk's chunk; only
                // the joints that are not one shared section build a Corner.
                if (i - w.chunkAt >= w.chunkCount) w.segmentsFrom(i);
                const uint32_t k = i - w.chunkAt;
                const Joint& J = w.chunkJoint[k];
                const float l1 = w.chunkLen2[k];
                if (!(J.m2 * limit2 < 1.0f) && !((1.0f + std::min(w.l0, l1) * invHo2) * J.m2 < 1.0f)) {
                    sharedSection(toV2(pts[i]), J);
                    w.d0 = w.chunkDir[k];
                    w.l0 = l1;
                    continue;
                }
            }
            const Corner c = w.corner(i);
            joint(c, false);
            w.pass(c);
        }
        endCap(w);
        e.end(cb);
    }

    void start(V2 d) {
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        e.reserve(std::max(2 * n, 4u), 9 * n);
        if constexpr (Cap == kCapRound) {
            // From the left normal round the back to the right one.
            for (uint32_t j = 0; j < n; ++j) {
                const V2 u = turnedLeft(N, capTurn(e.s, n, j));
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
    }

    bool beginStep(const MeshCallback& cb) {
        if (!e.beginStep(cb, {prev.le, prev.lc, prev.rc, prev.re}, reserveV, reserveI)) return false;
        prev = Quad{0, 1, 2, 3};
        return true;
    }

    void joint(const Corner& c, bool firstOfClosed) {
        const bool limitExceeded = Join == kJoinMiter && c.miterTooLong(limit2);
        const bool split = Dist ? true : c.overlaps(invHo2);
        Quad in, out;
        if (Join == kJoinMiter && !Dist && !limitExceeded && !split)
            miterJoint(c, firstOfClosed, in, out);
        else
            fanJoint(c, split, Join == kJoinMiter && !limitExceeded, firstOfClosed, in, out);
        if (firstOfClosed) {
            first = in;
            firstSection = e.hold({in.le, in.lc, in.rc, in.re});
        }
        prev = out;
    }

    // miterJoint's section at P and bands after the previous section,
    // inlined into the one-batch loop (without distances).
    [[gnu::always_inline]] void sharedSection(V2 P, const Joint& J) {
#if defined(__SSE2__)
        // Two vertices a vector with the same products and sums (P + h mO
        // is P - h mI exactly); the section's indices built as lanes, so
        // that the band reads them without a reload of separate stores.
        Stroker& s = e.s;
        const uint32_t E = s.vertexCount;
        const __m128 p = _mm_setr_ps(P.x, P.y, P.x, P.y);
        const __m128 m = _mm_mul_ps(_mm_set1_ps(J.sigma), _mm_setr_ps(J.m.x, J.m.y, J.m.x, J.m.y));
        const __m128 mo = _mm_xor_ps(m, _mm_set1_ps(-0.0f));
        _mm_storeu_ps(&s.positions[E].x, _mm_add_ps(p, _mm_mul_ps(_mm_setr_ps(ho, ho, hc, hc), m)));
        _mm_storeu_ps(&s.positions[E + 2].x, _mm_add_ps(p, _mm_mul_ps(_mm_setr_ps(hc, hc, ho, ho), mo)));
        const uint32_t colours[4] = {clear, full, full, clear};
        std::memcpy(s.colors + E, colours, sizeof colours);
        s.vertexCount = E + 4;
        const __m128i in =
            _mm_add_epi32(_mm_set1_epi32(int32_t(E)),
                          J.sigma > 0.0f ? _mm_setr_epi32(0, 1, 2, 3) : _mm_setr_epi32(3, 2, 1, 0));
        e.band(e.loadQuad(prev), in);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&prev), in);
#else
        const V2 mI = J.sigma * J.m, mO = -mI;
        const uint32_t E =
            e.put4({P + ho * mI, P + hc * mI, P + hc * mO, P + ho * mO}, {clear, full, full, clear}, 0.0f);
        const Quad in = J.sigma > 0.0f ? Quad{E, E + 1, E + 2, E + 3} : Quad{E + 3, E + 2, E + 1, E};
        e.band(prev, in);
        prev = in;
#endif
    }

    // One section on the miter line, shared by both segments.
    void miterJoint(const Corner& c, bool firstOfClosed, Quad& in, Quad& out) {
        const V2 P = c.P;
        const V2 mI = c.sg * c.J.m, mO = -mI;
        const uint32_t E =
            e.put4({P + ho * mI, P + hc * mI, P + hc * mO, P + ho * mO}, {clear, full, full, clear}, c.dp);
        in = c.sg > 0.0f ? Quad{E, E + 1, E + 2, E + 3} : Quad{E + 3, E + 2, E + 1, E};
        out = in;
        if (!firstOfClosed) e.band(prev, in);
    }

    // Where the core's offset lines on the inner side cross when the joint is
    // split: P for round joins, else the point at S along each segment.
    V2 innerPivot(const Corner& c, float S, V2 oc0, V2 oc1) const {
        V2 pivot = c.P;
        if constexpr (Join != kJoinRound) {
            const V2 d0 = c.d0, d1 = c.d1;
            const float det = d0.x * d1.y - d0.y * d1.x;
            if (std::fabs(det) <= 1e-8f) {
                pivot = oc0 + 0.5f * (oc1 - oc0); // both lie near P: no overflow
            } else {
                // (X - P) . d0 = S and (X - P) . d1 = -S
                const float inv = 1.0f / det;
                pivot = c.P + V2{S * (d1.y + d0.y) * inv, -S * (d0.x + d1.x) * inv};
            }
        }
        return pivot;
    }

    // The outer group: pairs of core and fringe vertices from the incoming
    // segment's end round to the outgoing one's start. Answers the pair count.
    uint32_t outerPairs(const Corner& c, V2 nO0, V2 nO1, V2 oc0, V2 oc1, bool hasTip) {
        const V2 P = c.P;
        const float dp = c.dp;
        if constexpr (Join == kJoinRound) {
            e.put(P + hc * nO0, full, dp);
            e.put(P + ho * nO0, clear, dp);
            float t0, step;
            const uint32_t k = roundJoinArc(nO0, nO1, c.sg, a, n, t0, step);
            for (uint32_t j = 1; j < k; ++j) {
                const V2 u = unitAngle(t0 + float(j) * step);
                e.put(P + hc * u, full, dp);
                e.put(P + ho * u, clear, dp);
            }
            e.put(P + hc * nO1, full, dp);
            e.put(P + ho * nO1, clear, dp);
            return k + 1;
        } else {
            uint32_t pairs = 2;
            e.put(oc0, full, dp);
            e.put(P + ho * nO0, clear, dp);
            if (hasTip) {
                const V2 mO = -(c.sg * c.J.m);
                e.put(P + hc * mO, full, dp);
                e.put(P + ho * mO, clear, dp);
                pairs = 3;
            }
            e.put(oc1, full, dp);
            e.put(P + ho * nO1, clear, dp);
            return pairs;
        }
    }

    // Separate sections for the two segments, the outer gap closed by a fan
    // around the inner core vertex, or around a pivot where the joint is split.
    void fanJoint(const Corner& c, bool split, bool hasTip, bool firstOfClosed, Quad& in, Quad& out) {
        const V2 P = c.P, d0 = c.d0, d1 = c.d1;
        const float sg = c.sg, dp = c.dp;
        const bool left = sg > 0.0f;
        const V2 nI0 = sg * leftNormal(d0), nI1 = sg * leftNormal(d1);
        const V2 nO0 = -nI0, nO1 = -nI1;
        const V2 mI = sg * c.J.m;
        const float S = Join == kJoinRound ? 0.0f : fr * std::min(0.0f, dot(d0, d1));
        // Inner group.
        const uint32_t E = e.s.vertexCount;
        const V2 ie = split ? P + ho * nI0 + S * d0 : P + ho * mI;
        const V2 ic = split ? P + hc * nI0 + S * d0 : P + hc * mI;
        e.put(ie, clear, Dist ? projectedDistance(ie, c.Q, P, c.dq, c.len0) : 0.0f);
        e.put(ic, full, Dist ? projectedDistance(ic, c.Q, P, c.dq, c.len0) : 0.0f);
        uint32_t v = E + 1;
        const V2 oc0 = P + hc * nO0 + S * d0;
        const V2 oc1 = P + hc * nO1 - S * d1;
        if (split) v = e.put(innerPivot(c, S, oc0, oc1), full, dp);
        const uint32_t firstOuter = e.s.vertexCount;
        const uint32_t pairs = outerPairs(c, nO0, nO1, oc0, oc1, hasTip);
        const uint32_t lastOuter = firstOuter + 2 * (pairs - 1);
        uint32_t endE = E, endC = E + 1;
        if (split) {
            endE = e.put(P + ho * nI1 - S * d1, clear, dp);
            endC = e.put(P + hc * nI1 - S * d1, full, dp);
        }
        in = left ? Quad{E, E + 1, firstOuter, firstOuter + 1} : Quad{firstOuter + 1, firstOuter, E + 1, E};
        out = left ? Quad{endE, endC, lastOuter, lastOuter + 1} : Quad{lastOuter + 1, lastOuter, endC, endE};
        if (!firstOfClosed) {
            if (split)
                e.splitBand(prev, in, v, left);
            else
                e.band(prev, in);
        }
        for (uint32_t j = 0; j + 1 < pairs; ++j) e.fanStep(v, firstOuter + 2 * j, left);
    }

    template <class W> void endCap(const W& w) {
        const V2 P = toV2(pts[w.count - 1]);
        const V2 d0 = w.d0;
        const V2 N = leftNormal(d0);
        const float dEnd = w.endDistance();
        e.reserve(std::max(2 * n, 4u), 9 * n + 6 + 24);
        const uint32_t b = e.s.vertexCount;
        if constexpr (Cap == kCapRound) {
            // From the left normal round the front to the right one.
            for (uint32_t j = 0; j < n; ++j) {
                const V2 u = turnedRight(N, capTurn(e.s, n, j));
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
    }

    // The bands back to the first joint; its section is written again where
    // the batch was handed on, or where it needs the closing distance.
    template <class W> void close(const W& w, bool handedOn) {
        e.reserve(4, 18);
        Quad target = first;
        if (handedOn || Dist) {
            const float dc = w.closingDistance();
            for (float& d : firstSection.dist) d = dc;
            const uint32_t b = e.putAgain(firstSection);
            target = Quad{b, b + 1, b + 2, b + 3};
        }
        e.band(prev, target);
    }
};

constexpr VariantTable<AAFn, AAStroke> kAATable;

} // namespace

namespace stroke_detail {
AAFn aaVariant(uint32_t key) {
    return kAATable[key];
}
} // namespace stroke_detail

#define KMO_OPEN_AA(name, cap, join, dist)                                                                   \
    void Stroker::name(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml, MeshCallback cb) {     \
        if (n < 2) return;                                                                                   \
        AAStroke<false, cap, join, dist>::run(*this, p, n, w, c, ml, cb);                                    \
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
