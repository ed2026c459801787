// Thin anti-aliased strokes: a centre line at full colour with a fringe
// one fringe width wide on each side. Each section is three vertices (left
// fringe, centre, right fringe); one specialisation serves open and closed
// polylines alike, and none needs trigonometry.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

struct Section {
    uint32_t l, c, r;
};

// The vertices of one joint: the section its incoming segment ends at, the
// one its outgoing segment starts from, and how the outer gap between them
// is closed (centre c, outer ends o0 and o1, miter tip).
struct ThinJoint {
    enum Outer : uint8_t { kNone, kBevel, kTip };
    Section entry, exit;
    Outer outer = kNone;
    uint32_t c = 0, o0 = 0, o1 = 0, tip = 0;
};

template <bool Capped, bool Miter, bool Dist> struct ThinStroke {
    static constexpr bool kDist = Dist;
    static constexpr uint32_t kReserve = 20;
    static constexpr uint32_t kReserveIndices = 12 + 6 + 12;
    Emitter<true, Dist> e;
    const MeshPoint* pts;
    float f;     // fringe width
    float invF2; // its inverse square
    float limit2;
    uint32_t full, clear; // the colour, and the same without alpha
    Section cur{};        // the section the next step connects to
    // Closed polylines: the first joint's incoming section.
    Section saved{};
    HeldVertices<3> savedSection;

    ThinStroke(Stroker& s, const MeshPoint* p, uint32_t colour, float miterLimit)
        : e{s}, pts(p), f(s.fringeWidth), invF2(f > 0.0f ? 1.0f / (f * f) : 0.0f),
          limit2(squaredMiterLimit(miterLimit)), full(colour), clear(colour & 0x00FFFFFFu) {}

    static void run(Stroker& s, const MeshPoint* pts, uint32_t count, uint32_t colour, uint8_t closed,
                    float miterLimit, MeshCallback cb) {
        ThinStroke b(s, pts, colour, miterLimit);
        runStroke(b, pts, count, closed != 0, cb);
    }

    void band(const Section& p, const Section& q) {
        e.tri(p.l, p.c, q.c);
        e.tri(p.l, q.c, q.l);
        e.tri(p.c, p.r, q.r);
        e.tri(p.c, q.r, q.c);
    }

    void start(V2 d) {
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        const V2 back = Capped ? f * d : V2{0.0f, 0.0f};
        e.reserve(3, 0);
        cur.l = e.put(P + f * N - back, clear, 0.0f);
        cur.c = e.put(P, full, 0.0f);
        cur.r = e.put(P - f * N - back, clear, 0.0f);
    }

    bool beginStep(const MeshCallback& cb) {
        if (!e.beginStep(cb, {cur.l, cur.c, cur.r}, kReserve, kReserveIndices)) return false;
        cur = Section{0, 1, 2};
        return true;
    }

    static Section bySide(bool left, uint32_t inner, uint32_t centre, uint32_t outer) {
        return left ? Section{inner, centre, outer} : Section{outer, centre, inner};
    }

    void joint(const Corner& c, bool firstOfClosed) {
        const bool tooLong = Miter && c.miterTooLong(limit2);
        const bool overlap = Dist ? true : c.overlaps(invF2);
        const ThinJoint x = Miter && !Dist && !overlap && !tooLong ? miterJoint(c)
                            : !overlap                             ? bevelJoint(c)
                                                                   : splitJoint(c, Miter && !tooLong);
        if (!firstOfClosed) {
            band(cur, x.entry);
        } else {
            saved = x.entry;
            savedSection = e.hold({x.entry.l, x.entry.c, x.entry.r});
        }
        if (x.outer == ThinJoint::kBevel) {
            if (c.sg > 0.0f)
                e.tri(x.c, x.o0, x.o1);
            else
                e.tri(x.c, x.o1, x.o0);
        } else if (x.outer == ThinJoint::kTip) {
            e.tri(x.c, x.o0, x.tip);
            e.tri(x.o1, x.c, x.tip);
        }
        cur = x.exit;
    }

    // One section on the miter line, shared by both segments.
    ThinJoint miterJoint(const Corner& c) {
        const V2 P = c.P;
        const float sg = c.sg;
        ThinJoint x;
        const uint32_t in = e.put(P + (sg * f) * c.J.m, clear, c.dp);
        const uint32_t centre = e.put(P, full, c.dp);
        const uint32_t out = e.put(P - (sg * f) * c.J.m, clear, c.dp);
        x.entry = x.exit = bySide(sg > 0.0f, in, centre, out);
        return x;
    }

    // A shared inner vertex on the miter line; the outer ends apart, bevelled.
    ThinJoint bevelJoint(const Corner& c) {
        const V2 P = c.P;
        const float sg = c.sg, dp = c.dp;
        const bool left = sg > 0.0f;
        ThinJoint x;
        const uint32_t in = e.put(P + (sg * f) * c.J.m, clear, dp);
        x.c = e.put(P, full, dp);
        x.o0 = e.put(P - (sg * f) * leftNormal(c.d0), clear, dp);
        x.o1 = e.put(P - (sg * f) * leftNormal(c.d1), clear, dp);
        x.entry = bySide(left, in, x.c, x.o0);
        x.exit = bySide(left, in, x.c, x.o1);
        x.outer = ThinJoint::kBevel;
        return x;
    }

    // Separate sections for the two segments (where the inner offset lines
    // reach past a segment, and always with distances); the outer gap
    // bevelled or closed by a miter tip.
    ThinJoint splitJoint(const Corner& c, bool hasTip) {
        const V2 P = c.P;
        const float sg = c.sg, dp = c.dp;
        const V2 N0 = leftNormal(c.d0), N1 = leftNormal(c.d1);
        const V2 in0p = P + (sg * f) * N0, out0p = P - (sg * f) * N0;
        ThinJoint x;
        const uint32_t in0 = e.put(in0p, clear, Dist ? projectedDistance(in0p, c.Q, P, c.dq, c.len0) : 0.0f);
        x.c = e.put(P, full, dp);
        x.o0 = e.put(out0p, clear, Dist ? projectedDistance(out0p, c.Q, P, c.dq, c.len0) : 0.0f);
        x.o1 = e.put(P - (sg * f) * N1, clear, dp);
        const uint32_t in1 = e.put(P + (sg * f) * N1, clear, dp);
        x.entry = bySide(sg > 0.0f, in0, x.c, x.o0);
        x.exit = bySide(sg > 0.0f, in1, x.c, x.o1);
        if (hasTip) {
            x.tip = e.put(P - (sg * f) * c.J.m, clear, dp);
            x.outer = ThinJoint::kTip;
        } else {
            x.outer = ThinJoint::kBevel;
        }
        return x;
    }

    template <class W> void endCap(const W& w) {
        e.reserve(3, 12);
        const V2 q = toV2(pts[w.count - 1]);
        const V2 N = leftNormal(w.d0);
        const V2 ahead = Capped ? f * w.d0 : V2{0.0f, 0.0f};
        const float dEnd = w.endDistance();
        Section end;
        end.l = e.put(q + f * N + ahead, clear, dEnd);
        end.c = e.put(q, full, dEnd);
        end.r = e.put(q - f * N + ahead, clear, dEnd);
        band(cur, end);
    }

    // The bands back to the first joint; its section is written again where
    // the batch was handed on, or where it needs the closing distance.
    template <class W> void close(const W& w, bool handedOn) {
        e.reserve(3, 12);
        if (!handedOn && !Dist) {
            band(cur, saved);
            return;
        }
        const float dc = w.closingDistance();
        for (float& d : savedSection.dist) d = dc;
        const uint32_t b = e.putAgain(savedSection);
        band(cur, Section{b, b + 1, b + 2});
    }
};

template <bool Dist> constexpr ThinFn thinEntry(bool capped, bool miter) {
    if (capped) return miter ? &ThinStroke<true, true, Dist>::run : &ThinStroke<true, false, Dist>::run;
    return miter ? &ThinStroke<false, true, Dist>::run : &ThinStroke<false, false, Dist>::run;
}

struct ThinTable {
    ThinFn fns[27] = {};
    constexpr ThinTable() {
        // key = cap | join << 2 | pathDistance << 4
        for (uint32_t dist = 0; dist < 2; ++dist)
            for (uint32_t join = 0; join < 3; ++join)
                for (uint32_t cap = 0; cap < 3; ++cap) {
                    const bool capped = cap != kCapButt, miter = join == kJoinMiter;
                    fns[cap | join << 2 | dist << 4] =
                        dist ? thinEntry<true>(capped, miter) : thinEntry<false>(capped, miter);
                }
    }
};

constexpr ThinTable kThinTable;

} // namespace

namespace stroke_detail {
ThinFn thinVariant(uint32_t key) {
    return key < 27 ? kThinTable.fns[key] : nullptr;
}
} // namespace stroke_detail

#define KMO_THIN(name, capped, miter, dist)                                                                  \
    void Stroker::name(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,                 \
                       MeshCallback cb) {                                                                    \
        if (n < 2) return;                                                                                   \
        ThinStroke<capped, miter, dist>::run(*this, p, n, c, closed, ml, cb);                                \
    }
KMO_THIN(strokeThinButtMiter, false, true, false)
KMO_THIN(strokeThinCappedMiter, true, true, false)
KMO_THIN(strokeThinButtBevel, false, false, false)
KMO_THIN(strokeThinCappedBevel, true, false, false)
KMO_THIN(strokeThinButtMiterDistance, false, true, true)
KMO_THIN(strokeThinCappedMiterDistance, true, true, true)
KMO_THIN(strokeThinButtBevelDistance, false, false, true)
KMO_THIN(strokeThinCappedBevelDistance, true, false, true)
#undef KMO_THIN

} // namespace qv
