// Plain polyline strokes: uniform colour, hard edges. One specialisation per
// closure, cap, join and distance output; the per-point loop tests none of
// them at run time.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

// The pairs of a joint: the one its incoming segment ends at and the one its
// outgoing segment starts from.
struct Ends {
    uint32_t inL, inR, outL, outR;
};

template <bool Closed, uint32_t Cap, uint32_t Join, bool Dist> struct PlainStroke {
    static constexpr bool kDist = Dist;
    Emitter<false, Dist> e;
    const MeshPoint* pts;
    float h;     // half width
    float invH2; // its inverse square
    float limit2;
    float a;    // angular step of a round segment
    uint32_t n; // round segments of a half turn
    uint32_t reserveV, reserveI;
    uint32_t pl = 0, pr = 0; // the pair the next step connects to (left, right)
    // Closed polylines: the first joint's incoming pair.
    uint32_t firstL = 0, firstR = 0;
    HeldVertices<2> firstPair;

    PlainStroke(Stroker& s, const MeshPoint* p, float width, float miterLimit)
        : e{s}, pts(p), h(width * 0.5f), invH2(h > 0.0f ? 4.0f / (width * width) : 0.0f),
          limit2(squaredMiterLimit(miterLimit)), n(roundSegments(s, h, a)), reserveV(2 * n + 10),
          // Largest index need of one step: quad, a full round fan and a round end cap.
          reserveI(6 + 3 * n + 3 + 3 * n + 6) {}

    static void run(Stroker& s, const MeshPoint* pts, uint32_t count, float width, float miterLimit,
                    MeshCallback cb) {
        PlainStroke b(s, pts, width, miterLimit);
        runStroke(b, pts, count, Closed, cb);
    }

    void start(V2 d) {
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        e.reserve(std::max(n, 2u), 3 * n);
        if constexpr (Cap == kCapRound) {
            // From the left normal round the back to the right one.
            for (uint32_t k = 0; k < n; ++k) e.put(P + h * turnedLeft(N, capTurn(e.s, n, k)), 0.0f);
            for (uint32_t k = 0; k + 2 < n; ++k) e.tri(0, k + 1, k + 2);
            pl = 0;
            pr = n - 1;
        } else {
            const V2 C = Cap == kCapSquare ? P - h * d : P;
            pl = e.put(C + h * N, 0.0f);
            pr = e.put(C - h * N, 0.0f);
        }
    }

    bool beginStep(const MeshCallback& cb) {
        if (!e.beginStep(cb, {pl, pr}, reserveV, reserveI)) return false;
        pl = 0;
        pr = 1;
        return true;
    }

    // The quad from the previous pair to the joint's incoming one.
    void link(uint32_t inL, uint32_t inR, bool firstOfClosed) {
        if (firstOfClosed) return;
        e.tri(pl, pr, inR);
        e.tri(pl, inR, inL);
    }

    void joint(const Corner& c, bool firstOfClosed) {
        const bool limitExceeded = Join == kJoinMiter && c.miterTooLong(limit2);
        const bool split = Dist ? true : c.overlaps(invH2);
        const Ends x = Join == kJoinMiter && !limitExceeded && !split
                           ? miterJoint(c, firstOfClosed)
                           : fanJoint(c, split, Join == kJoinMiter && !limitExceeded, firstOfClosed);
        if (firstOfClosed) {
            firstL = x.inL;
            firstR = x.inR;
            firstPair = e.hold({x.inL, x.inR});
        }
        pl = x.outL;
        pr = x.outR;
    }

    // Two vertices on the miter line, shared by both segments.
    Ends miterJoint(const Corner& c, bool firstOfClosed) {
        const float sg = c.sg;
        const uint32_t mi = e.put(c.P + (sg * h) * c.J.m, c.dp);
        const uint32_t mo = e.put(c.P - (sg * h) * c.J.m, c.dp);
        const Ends x = sg > 0.0f ? Ends{mi, mo, mi, mo} : Ends{mo, mi, mo, mi};
        link(x.inL, x.inR, firstOfClosed);
        return x;
    }

    // Separate ends of the two segments, the outer gap closed by a fan around
    // the centre (one triangle, or a round arc) and a miter tip when it has one.
    Ends fanJoint(const Corner& c, bool split, bool hasTip, bool firstOfClosed) {
        const V2 P = c.P;
        const float sg = c.sg, dp = c.dp;
        const V2 N0 = leftNormal(c.d0), N1 = leftNormal(c.d1);
        const V2 I0 = P + (sg * h) * N0, O0 = P - (sg * h) * N0;
        const V2 I1 = P + (sg * h) * N1, O1 = P - (sg * h) * N1;
        uint32_t inner0, centre, o0;
        if (split) {
            inner0 = e.put(I0, Dist ? projectedDistance(I0, c.Q, P, c.dq, c.len0) : 0.0f);
            centre = e.put(P, dp);
            o0 = e.put(O0, Dist ? projectedDistance(O0, c.Q, P, c.dq, c.len0) : 0.0f);
        } else {
            inner0 = centre = e.put(P + (sg * h) * c.J.m, dp);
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
        if (hasTip) tip = e.put(P - (sg * h) * c.J.m, dp);
        const Ends x = sg > 0.0f ? Ends{inner0, o0, inner1, o1} : Ends{o0, inner0, o1, inner1};
        link(x.inL, x.inR, firstOfClosed);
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
        return x;
    }

    template <class W> void endCap(const W& w) {
        const V2 P = toV2(pts[w.count - 1]);
        const V2 d0 = w.d0;
        const V2 N = leftNormal(d0);
        const float dEnd = w.endDistance();
        e.reserve(std::max(n, 2u), 6 + 3 * n);
        const uint32_t b = e.s.vertexCount;
        if constexpr (Cap == kCapRound) {
            // From the left normal round the front to the right one.
            for (uint32_t k = 0; k < n; ++k) e.put(P + h * turnedRight(N, capTurn(e.s, n, k)), dEnd);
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
    }

    // The quad back to the first joint; its pair is written again where the
    // batch was handed on, or where it needs the closing distance.
    template <class W> void close(const W& w, bool handedOn) {
        e.reserve(2, 6);
        uint32_t cl = firstL, cr = firstR;
        if (handedOn || Dist) {
            const float dc = w.closingDistance();
            firstPair.dist[0] = firstPair.dist[1] = dc;
            cl = e.putAgain(firstPair);
            cr = cl + 1;
        }
        e.tri(pl, pr, cr);
        e.tri(pl, cr, cl);
    }
};

constexpr VariantTable<PlainFn, PlainStroke> kPlainTable;

} // namespace

namespace stroke_detail {
PlainFn plainVariant(uint32_t key) {
    return kPlainTable[key];
}
} // namespace stroke_detail

} // namespace qv
