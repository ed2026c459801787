// Stroke expansion: paths flattened into polylines, cut into dashes, and
// each polyline turned into outline edges with joins and caps. Edges run
// forward along the right side and backward along the left, so the nonzero
// rule merges overlapping pieces.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/image/svg/svg_raster_state.h"

namespace qv::svg {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kMaxCapPoints = 1024;

// A point or a direction, in the pixel space of the flattened path.
struct V {
    float x, y;
};

V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
V operator*(V a, float s) {
    return {a.x * s, a.y * s};
}

void edge(SvgRasterizer& r, V a, V b) {
    addEdge(r, a.x, a.y, b.x, b.y);
}

// The last outline points on both sides of the stroke. Caps and joins draw from them and, except
// for the closing cap, move them forward.
struct Sides {
    V left, right;
};

// A segment too short to normalise comes back as it is, near zero, instead of being divided by
// about zero.
V unitDirection(V from, V to) {
    V d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len > 1e-6f) d = d * (1.0f / len);
    return d;
}

// For direction (1, 0) this gives (0, -1). The left outline lies at p minus this times w, the
// right one at p plus it.
V leftNormal(V d) {
    return {d.y, -d.x};
}

// Opens the outline behind the first point and sets both sides. Cap 1 walks a half circle from
// left to right, cap 2 first steps back by w, and others cut straight across. ncap must be at
// least 2, as it is divided by ncap - 1.
void capStart(SvgRasterizer& r, Sides& s, V p, V d, float w, uint8_t cap, int32_t ncap) {
    const V dl = leftNormal(d);
    if (cap == 1) {
        V prev{};
        for (int32_t i = 0; i < ncap; ++i) {
            const float a = float(i) / float(ncap - 1) * kPi;
            const V q = p - dl * (w * std::cos(a)) - d * (w * std::sin(a));
            if (i > 0) edge(r, prev, q);
            if (i == 0) s.left = q;
            prev = q;
        }
        s.right = prev;
        return;
    }
    if (cap == 2) p = p - d * w;
    s.left = p - dl * w;
    s.right = p + dl * w;
    edge(r, s.left, s.right);
}

// Mirrors capStart, running from the right side over the end to the left, which completes the
// outline of an open line.
void capEnd(SvgRasterizer& r, const Sides& s, V p, V d, float w, uint8_t cap, int32_t ncap) {
    const V dl = leftNormal(d);
    if (cap == 1) {
        V prev = s.right;
        for (int32_t i = 0; i < ncap; ++i) {
            const float a = float(i) / float(ncap - 1) * kPi;
            const V q = p + dl * (w * std::cos(a)) + d * (w * std::sin(a));
            edge(r, prev, q);
            prev = q;
        }
        edge(r, prev, s.left);
        return;
    }
    if (cap == 2) p = p + d * w;
    edge(r, s.right, p + dl * w);
    edge(r, p + dl * w, p - dl * w);
    edge(r, p - dl * w, s.left);
}

void roundJoin(SvgRasterizer& r, Sides& s, const Point& p0, const Point& p1, float w, int32_t ncap) {
    const V dl0 = leftNormal({p0.dx, p0.dy}), dl1 = leftNormal({p1.dx, p1.dy});
    const float a0 = std::atan2(dl0.y, dl0.x), a1 = std::atan2(dl1.y, dl1.x);
    float da = a1 - a0;
    // Brings the turn into the range -pi to pi, so the join takes the short way round: -4 becomes
    // about 2.28.
    if (da < kPi) da += 2 * kPi;
    if (da > kPi) da -= 2 * kPi;
    const float steps = std::ceil(std::fabs(da) / kPi * float(ncap));
    // Limits the count while it is still a float, and keeps at least 2 so that k - 1 is not zero.
    // A turn of 1 radian with ncap 8 gives 3 points.
    const int32_t k = steps < 2 ? 2 : (steps > float(ncap) ? ncap : int32_t(steps));
    const V c{p1.x, p1.y};
    for (int32_t i = 0; i < k; ++i) {
        const float a = a0 + float(i) / float(k - 1) * da;
        const V n{std::cos(a) * w, std::sin(a) * w};
        const V l = c - n, rr = c + n;
        edge(r, l, s.left);
        edge(r, s.right, rr);
        s.left = l;
        s.right = rr;
    }
}

void join(SvgRasterizer& r, Sides& s, const Point& p0, const Point& p1, float w, uint8_t lineJoin,
          int32_t ncap) {
    const V c{p1.x, p1.y}, dm{p1.dmx, p1.dmy};
    // Points inside a flattened curve bend only slightly, so a single mitred point on each side is
    // enough.
    if (!(p1.flags & kPointCorner)) {
        const V l1 = c - dm * w, r1 = c + dm * w;
        edge(r, l1, s.left);
        edge(r, s.right, r1);
        s = {l1, r1};
        return;
    }
    if (lineJoin == 1) return roundJoin(r, s, p0, p1, w, ncap);
    const V dl0 = leftNormal({p0.dx, p0.dy}), dl1 = leftNormal({p1.dx, p1.dy});
    const V l0 = c - dl0 * w, r0 = c + dl0 * w, l1 = c - dl1 * w, r1 = c + dl1 * w;
    if (lineJoin == 2 || (p1.flags & kPointBevel)) {
        edge(r, l0, s.left);
        edge(r, l1, l0);
        edge(r, s.right, r0);
        edge(r, r0, r1);
        s = {l1, r1};
    } else if (p1.flags & kPointLeft) {
        // The left is the outer side here and gets the mitre tip. Turning from (1, 0) to (0, -1)
        // at the origin with w = 1, the tip is (1, 1), while the inner side steps from (0, -1) to
        // (-1, 0).
        const V m = c - dm * w;
        edge(r, m, s.left);
        edge(r, s.right, r0);
        edge(r, r0, r1);
        s = {m, r1};
    } else {
        const V m = c + dm * w;
        edge(r, l0, s.left);
        edge(r, l1, l0);
        edge(r, s.right, m);
        s = {l1, m};
    }
}

// Points for a half circle whose chords stray from it by about tessTol: w = 10 with 0.25 gives
// ceil(7.10) = 8. The negated test also sends infinity and NaN to the maximum.
int32_t capPoints(float w, float tessTol) {
    const float n = std::ceil(kPi / (2.0f * std::acos(w / (w + tessTol))));
    if (!(n < float(kMaxCapPoints))) return kMaxCapPoints;
    return n < 2 ? 2 : int32_t(n);
}

// Fills the directions, mitre vectors and flags that join reads. All directions come first,
// because each point also needs that of its predecessor, and point 0 that of the last.
void prepareStroke(Point* pts, int32_t n, float miterLimit, uint8_t lineJoin) {
    for (int32_t i = 0; i < n; ++i) {
        Point& p = pts[i];
        const Point& next = pts[(i + 1) % n];
        p.dx = next.x - p.x;
        p.dy = next.y - p.y;
        p.len = std::sqrt(p.dx * p.dx + p.dy * p.dy);
        if (p.len > 1e-6f) p.dx /= p.len, p.dy /= p.len;
    }
    for (int32_t i = 0; i < n; ++i) {
        const Point& p0 = pts[(i + n - 1) % n];
        Point& p1 = pts[i];
        const float dlx0 = p0.dy, dly0 = -p0.dx, dlx1 = p1.dy, dly1 = -p1.dx;
        p1.dmx = (dlx0 + dlx1) * 0.5f;
        p1.dmy = (dly0 + dly1) * 0.5f;
        const float dmr2 = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
        if (dmr2 > 1e-6f) {
            // Dividing the mean normal by its squared length puts the mitre on both offset lines:
            // a right angle has 0.5, so the length becomes about 1.41. The cap of 600 restrains
            // near reversals.
            const float s = std::min(1.0f / dmr2, 600.0f);
            p1.dmx *= s;
            p1.dmy *= s;
        }
        p1.flags = p1.flags & kPointCorner;
        if (p1.dx * p0.dy - p0.dx * p1.dy > 0) p1.flags |= kPointLeft;
        // The mitre is 1 / sqrt(dmr2) half widths long, so the test finds corners beyond the
        // limit: with a limit of 4, those where dmr2 is below 1/16.
        if ((p1.flags & kPointCorner) &&
            (dmr2 * miterLimit * miterLimit < 1 || lineJoin == 1 || lineJoin == 2))
            p1.flags |= kPointBevel;
    }
}

void expandStroke(SvgRasterizer& r, Point* pts, int32_t n, bool closed, uint8_t lineJoin, uint8_t cap,
                  float lineWidth) {
    const float w = lineWidth * 0.5f;
    const int32_t ncap = capPoints(w, r.tessTol);
    Sides s{};
    Sides first{};
    int32_t from, to;
    if (closed) {
        const V p0{pts[n - 1].x, pts[n - 1].y}, p1{pts[0].x, pts[0].y};
        const V dl = leftNormal(unitDirection(p0, p1));
        const V mid = (p0 + p1) * 0.5f;
        // A closed line has no caps. It starts midway along the closing segment, so all n points
        // get a full join and the last edges meet these saved sides.
        s = first = {mid - dl * w, mid + dl * w};
        from = 0, to = n;
    } else {
        const V p0{pts[0].x, pts[0].y}, p1{pts[1].x, pts[1].y};
        capStart(r, s, p0, unitDirection(p0, p1), w, cap, ncap);
        from = 1, to = n - 1;
    }
    for (int32_t i = from; i < to && !r.full; ++i)
        join(r, s, pts[(i + n - 1) % n], pts[i], w, lineJoin, ncap);
    if (closed) {
        edge(r, first.left, s.left);
        edge(r, s.right, first.right);
    } else {
        const V p0{pts[n - 2].x, pts[n - 2].y}, p1{pts[n - 1].x, pts[n - 1].y};
        capEnd(r, s, p1, unitDirection(p0, p1), w, cap, ncap);
    }
}

void strokePolyline(SvgRasterizer& r, const SvgShape& shape, float lineWidth, bool closed) {
    PointList& l = r.points;
    prepareStroke(l.items, l.count, shape.miterLimit, shape.strokeLineJoin);
    expandStroke(r, l.items, l.count, closed, shape.strokeLineJoin, shape.strokeLineCap, lineWidth);
}

// dashPolyline rebuilds r.points for each dash while still reading the source line, so the source
// needs its own buffer.
bool copyAside(SvgRasterizer& r) {
    PointList& a = r.points;
    PointList& b = r.points2;
    if (a.count > b.capacity) {
        auto* grown = static_cast<Point*>(std::realloc(b.items, size_t(a.count) * sizeof(Point)));
        if (!grown) return false;
        b.items = grown;
        b.capacity = a.count;
    }
    std::memcpy(b.items, a.items, size_t(a.count) * sizeof(Point));
    b.count = a.count;
    return true;
}

void dashPolyline(SvgRasterizer& r, const SvgShape& shape, float scale, float lineWidth, bool closed) {
    PointList& l = r.points;
    // Repeating the first point gives the closing segment its dashes too.
    if (closed) addPoint(r, l.items[0].x, l.items[0].y, l.items[0].flags);
    if (r.full || !copyAside(r)) return;
    const Point* src = r.points2.items;
    const int32_t nsrc = r.points2.count;
    l.count = 0;
    addPoint(r, src[0].x, src[0].y, kPointCorner);
    const int32_t count = shape.strokeDashCount;
    const float* dashes = shape.strokeDashArray;
    float total = 0;
    for (int32_t i = 0; i < count; ++i) total += dashes[i];
    // After an odd number of entries dash and gap swap roles, so the pattern repeats only after
    // two rounds: 5, 3, 2 has a period of 20.
    if (count & 1) total *= 2;
    float offset = std::fmod(shape.strokeDashOffset, total);
    if (offset < 0) offset += total;
    // Walking the offset through the pattern flips between dash and gap
    // as the walk along the path does, so an offset may start in a gap.
    int32_t idash = 0;
    bool drawn = true;
    // With dashes 5 and 3 and an offset of 6, the walk starts 1 into the gap, with 2 of it left.
    while (offset > dashes[idash] && spendWork(r)) {
        offset -= dashes[idash];
        idash = (idash + 1) % count;
        drawn = !drawn;
    }
    float dashLen = (dashes[idash] - offset) * scale;
    float covered = 0;
    V cur{src[0].x, src[0].y};
    for (int32_t j = 1; j < nsrc && !r.full;) {
        const float dx = src[j].x - cur.x, dy = src[j].y - cur.y;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (covered + dist > dashLen) {
            // Share of the rest of this segment at which the dash or gap ends: covered 2, length 5
            // and dist 10 give 0.3. j stays put, so the remainder is measured again from the cut.
            const float d = (dashLen - covered) / dist;
            cur = {cur.x + dx * d, cur.y + dy * d};
            addPoint(r, cur.x, cur.y, kPointCorner);
            // Each dash is stroked as an open line with its own caps, and at least two points are
            // needed to give it a direction.
            if (l.count > 1 && drawn) strokePolyline(r, shape, lineWidth, false);
            drawn = !drawn;
            idash = (idash + 1) % count;
            dashLen = dashes[idash] * scale;
            covered = 0;
            l.count = 0;
            addPoint(r, cur.x, cur.y, kPointCorner);
            if (!spendWork(r)) break;
        } else {
            covered += dist;
            cur = {src[j].x, src[j].y};
            addPoint(r, cur.x, cur.y, src[j].flags);
            ++j;
        }
    }
    if (l.count > 1 && drawn && !r.full) strokePolyline(r, shape, lineWidth, false);
}

} // namespace

// Flattens each path in pixel units, then strokes it whole or in dashes. r.points is reused for
// every path.
void flattenStroke(SvgRasterizer& r, const SvgShape& shape, float scale) {
    const float lineWidth = shape.strokeWidth * scale;
    for (const SvgPath* path = shape.paths; path && !r.full; path = path->next) {
        PointList& l = r.points;
        l.count = 0;
        addPoint(r, path->pts[0] * scale, path->pts[1] * scale, kPointCorner);
        for (int32_t i = 0; i + 3 < path->npts; i += 3) {
            float c[8];
            for (int k = 0; k < 8; ++k) c[k] = path->pts[i * 2 + k] * scale;
            flattenCubic(r, c, 0, kPointCorner);
        }
        if (l.count < 2) continue;
        bool closed = path->closed != 0;
        const Point& a = l.items[0];
        const Point& b = l.items[l.count - 1];
        const float dx = a.x - b.x, dy = a.y - b.y;
        // Ends that meet within distTol close the line even if the path is not marked closed. The
        // duplicate goes, as it would leave a segment with hardly any direction.
        if (dx * dx + dy * dy < r.distTol * r.distTol) {
            --l.count;
            closed = true;
        }
        // Dropping the duplicate can leave a single point, and the stroking code needs two.
        if (l.count < 2) continue;
        if (shape.strokeDashCount > 0)
            dashPolyline(r, shape, scale, lineWidth, closed);
        else
            strokePolyline(r, shape, lineWidth, closed);
    }
}

} // namespace qv::svg
