// Thin anti-aliased strokes: a centre line at full colour with a fringe
// one fringe width wide on each side. Each section is three vertices (left
// fringe, centre, right fringe); the builders handle open and closed
// polylines themselves and need no trigonometry.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

struct Section {
    uint32_t l, c, r;
};

template <bool Capped, bool Miter, bool Dist>
void strokeThin(Stroker& s, const MeshPoint* pts, uint32_t count, uint32_t colour, uint8_t closedFlag,
                float miterLimit, MeshCallback cb) {
    const bool closed = closedFlag != 0;
    const float f = s.fringeWidth;
    const float invF2 = f > 0.0f ? 1.0f / (f * f) : 0.0f;
    const float limit = std::max(miterLimit, 1.01f);
    const float limit2 = limit * limit;
    const uint32_t full = colour, clear = colour & 0x00FFFFFFu;
    constexpr uint32_t kReserve = 20;
    constexpr uint32_t kReserveIndices = 12 + 6 + 12;

    auto put = [&](V2 p, uint32_t c, float d) {
        uint32_t i = s.vertexCount++;
        s.positions[i] = toPoint(p);
        s.colors[i] = c;
        if constexpr (Dist) s.distances[i] = d;
        return i;
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        uint16_t* ix = s.indices + s.indexCount;
        ix[0] = uint16_t(a);
        ix[1] = uint16_t(b);
        ix[2] = uint16_t(c);
        s.indexCount += 3;
    };
    auto reserve = [&](uint32_t v, uint32_t i) {
        s.ensureVertices(v);
        if constexpr (Dist) s.ensureDistances(v);
        s.ensureIndices(i);
    };
    auto band = [&](const Section& p, const Section& q) {
        tri(p.l, p.c, q.c);
        tri(p.l, q.c, q.l);
        tri(p.c, p.r, q.r);
        tri(p.c, q.r, q.c);
    };

    s.vertexCount = 0;
    s.indexCount = 0;
    bool flushed = false;
    bool haveCurrent = false;
    Section cur{};
    Section saved{};
    V2 savedPos[3] = {};
    V2 d0;
    float l0;
    float dq = 0.0f;
    float closingLen = 0.0f;
    uint32_t firstJoint, endJoint;

    if (!closed) {
        V2 d;
        float l;
        segment(pts[0], pts[1], d, l);
        const V2 P = toV2(pts[0]);
        const V2 N = leftNormal(d);
        const V2 back = Capped ? f * d : V2{0.0f, 0.0f};
        reserve(3, 0);
        cur.l = put(P + f * N - back, clear, 0.0f);
        cur.c = put(P, full, 0.0f);
        cur.r = put(P - f * N - back, clear, 0.0f);
        haveCurrent = true;
        d0 = d;
        l0 = l;
        firstJoint = 1;
        endJoint = count - 1;
    } else {
        segment(pts[count - 1], pts[0], d0, l0);
        closingLen = std::sqrt(l0);
        firstJoint = 0;
        endJoint = count;
    }

    for (uint32_t i = firstJoint; i < endJoint; ++i) {
        if (s.maxBatchVertices < s.vertexCount + kReserve && s.vertexCount != 0) {
            const uint32_t src[3] = {cur.l, cur.c, cur.r};
            MeshPoint p[3];
            uint32_t c[3];
            float dd[3] = {};
            for (int k = 0; k < 3; ++k) {
                p[k] = s.positions[src[k]];
                c[k] = s.colors[src[k]];
                if constexpr (Dist) dd[k] = s.distances[src[k]];
            }
            s.flush(cb, true, Dist);
            reserve(3, 0);
            cur.l = put(toV2(p[0]), c[0], dd[0]);
            cur.c = put(toV2(p[1]), c[1], dd[1]);
            cur.r = put(toV2(p[2]), c[2], dd[2]);
            flushed = true;
        }
        reserve(kReserve, kReserveIndices);

        const V2 P = toV2(pts[i]);
        const MeshPoint& next = closed ? pts[i + 1 == count ? 0 : i + 1] : pts[i + 1];
        V2 d1;
        float l1;
        segment(pts[i], next, d1, l1);
        const Joint J = analyseJoint(d0, d1);
        const float sg = J.sigma;
        const bool left = sg > 0.0f;
        const V2 N0 = leftNormal(d0), N1 = leftNormal(d1);
        const float len0 = Dist ? std::sqrt(l0) : 0.0f;
        const float dp = dq + len0;
        const V2 Q = (closed && i == 0) ? toV2(pts[count - 1]) : toV2(pts[i == 0 ? 0 : i - 1]);

        const bool tooLong = Miter && J.m2 * limit2 < 1.0f;
        const bool overlap = Dist ? true : (std::min(l0, l1) * invF2 + 1.0f) * J.m2 < 1.0f;

        Section entry, exit;
        auto bySide = [&](uint32_t inner, uint32_t centre, uint32_t outer) {
            return left ? Section{inner, centre, outer} : Section{outer, centre, inner};
        };
        uint32_t outerTri[3] = {0, 0, 0};
        int outerTris = 0;
        uint32_t tipTri[6] = {};
        if (Miter && !Dist && !overlap && !tooLong) {
            const uint32_t in = put(P + (sg * f) * J.m, clear, dp);
            const uint32_t c = put(P, full, dp);
            const uint32_t out = put(P - (sg * f) * J.m, clear, dp);
            entry = exit = bySide(in, c, out);
        } else if (!overlap) {
            const uint32_t in = put(P + (sg * f) * J.m, clear, dp);
            const uint32_t c = put(P, full, dp);
            const uint32_t o0 = put(P - (sg * f) * N0, clear, dp);
            const uint32_t o1 = put(P - (sg * f) * N1, clear, dp);
            entry = bySide(in, c, o0);
            exit = bySide(in, c, o1);
            if (left) {
                outerTri[0] = c, outerTri[1] = o0, outerTri[2] = o1;
            } else {
                outerTri[0] = c, outerTri[1] = o1, outerTri[2] = o0;
            }
            outerTris = 1;
        } else {
            const V2 in0p = P + (sg * f) * N0, out0p = P - (sg * f) * N0;
            const uint32_t in0 = put(in0p, clear, Dist ? projectedDistance(in0p, Q, P, dq, len0) : 0.0f);
            const uint32_t c = put(P, full, dp);
            const uint32_t o0 = put(out0p, clear, Dist ? projectedDistance(out0p, Q, P, dq, len0) : 0.0f);
            const uint32_t o1 = put(P - (sg * f) * N1, clear, dp);
            const uint32_t in1 = put(P + (sg * f) * N1, clear, dp);
            entry = bySide(in0, c, o0);
            exit = bySide(in1, c, o1);
            if (Miter && !tooLong) {
                const uint32_t m = put(P - (sg * f) * J.m, clear, dp);
                tipTri[0] = c, tipTri[1] = o0, tipTri[2] = m;
                tipTri[3] = o1, tipTri[4] = c, tipTri[5] = m;
                outerTris = 2;
            } else {
                if (left) {
                    outerTri[0] = c, outerTri[1] = o0, outerTri[2] = o1;
                } else {
                    outerTri[0] = c, outerTri[1] = o1, outerTri[2] = o0;
                }
                outerTris = 1;
            }
        }
        if (haveCurrent) {
            band(cur, entry);
        } else {
            saved = entry;
            savedPos[0] = toV2(s.positions[entry.l]);
            savedPos[1] = toV2(s.positions[entry.c]);
            savedPos[2] = toV2(s.positions[entry.r]);
        }
        if (outerTris == 1) {
            tri(outerTri[0], outerTri[1], outerTri[2]);
        } else if (outerTris == 2) {
            tri(tipTri[0], tipTri[1], tipTri[2]);
            tri(tipTri[3], tipTri[4], tipTri[5]);
        }
        cur = exit;
        haveCurrent = true;
        d0 = d1;
        l0 = l1;
        dq = dp;
    }

    reserve(3, 12);
    if (!closed) {
        const V2 q = toV2(pts[count - 1]);
        const V2 N = leftNormal(d0);
        const V2 ahead = Capped ? f * d0 : V2{0.0f, 0.0f};
        const float dEnd = dq + std::sqrt(l0);
        Section end;
        end.l = put(q + f * N + ahead, clear, dEnd);
        end.c = put(q, full, dEnd);
        end.r = put(q - f * N + ahead, clear, dEnd);
        band(cur, end);
    } else if (!flushed && !Dist) {
        band(cur, saved);
    } else {
        const float dc = dq + closingLen;
        Section again;
        again.l = put(savedPos[0], clear, dc);
        again.c = put(savedPos[1], full, dc);
        again.r = put(savedPos[2], clear, dc);
        band(cur, again);
    }
    s.flush(cb, true, Dist);
}

struct ThinTable {
    ThinFn fns[27] = {};
    constexpr ThinTable() {
        // key = cap | join << 2 | pathDistance << 4
        for (uint32_t dist = 0; dist < 2; ++dist)
            for (uint32_t join = 0; join < 3; ++join)
                for (uint32_t cap = 0; cap < 3; ++cap) {
                    const uint32_t key = cap | join << 2 | dist << 4;
                    const bool capped = cap != kCapButt, miter = join == kJoinMiter;
                    ThinFn f;
                    if (dist)
                        f = capped
                                ? (miter ? &strokeThin<true, true, true> : &strokeThin<true, false, true>)
                                : (miter ? &strokeThin<false, true, true> : &strokeThin<false, false, true>);
                    else
                        f = capped
                                ? (miter ? &strokeThin<true, true, false> : &strokeThin<true, false, false>)
                                : (miter ? &strokeThin<false, true, false>
                                         : &strokeThin<false, false, false>);
                    fns[key] = f;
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
        strokeThin<capped, miter, dist>(*this, p, n, c, closed, ml, cb);                                     \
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
