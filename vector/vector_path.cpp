/*
 * Turns path commands into points appended to one array, while a table of subpaths marks which run
 * of it belongs to which outline. reset() empties both and sets the scale and tolerance that
 * decide how finely curves are cut. Lines and Bezier pieces pass through addPoint, which drops
 * points too close to the last one. Polygons, arcs, ellipses and corners instead reserve a block,
 * fill it directly and give back the unused slots. Either way pointCount_ and the current
 * subpath's own count have to move together. Sines, cosines and segment angles are memoized under
 * their exact inputs, so these tables stay valid across reset().
 */
#include "vector/vector_path.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace qv {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
// A squared distance: points less than about 0.0032 path units apart count as the same point.
constexpr float kCoincidentSq = 1e-5f;

bool finite(float v) {
    return std::isfinite(v);
}
bool finite2(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// ceil(v) limited to lo..hi: an infinite v (a vanishing segment angle)
// gives hi, a NaN one (zero radius at zero tolerance) lo.
uint32_t clampedCeil(float v, uint32_t lo, uint32_t hi) {
    if (std::isnan(v)) return lo;
    // The negated comparison sends infinity to hi and keeps values too large for the integer cast
    // away from it. It would also be true for NaN, so NaN has to be tested first. With limits 2
    // and 1024, 2.3 gives 3 and 0.4 gives 2.
    if (!(v < static_cast<float>(hi))) return hi;
    float c = std::ceil(v);
    if (!(c > static_cast<float>(lo))) return lo;
    return static_cast<uint32_t>(c);
}

} // namespace

// Returns null when the block can't be allocated. The new path owns no arrays yet: reset() makes
// the subpath table and the first reserved point makes the point array.
VectorPath* VectorPath::create(vgu::AllocatorI* allocator) {
    void* mem = allocator->reallocate(nullptr, sizeof(VectorPath), 0);
    if (!mem) return nullptr;
    VectorPath* path = new (mem) VectorPath();
    path->allocator_ = allocator;
    return path;
}

void VectorPath::destroy() {
    // Copied to a local because the allocator is still needed after the destructor has ended the
    // object's life, to release the object's own block.
    vgu::AllocatorI* a = allocator_;
    if (points_) a->reallocate(points_, 0, 16);
    if (subPaths_) a->reallocate(subPaths_, 0, 0);
    this->~VectorPath();
    a->reallocate(this, 0, 0);
}

void VectorPath::reset(float scale, float tolerance) {
    // A scale or tolerance that is negative or not finite would make every
    // segment count meaningless; fall back to the defaults.
    if (!(scale >= 0.0f) || !finite(scale)) scale = 1.0f;
    if (!(tolerance >= 0.0f) || !finite(tolerance)) tolerance = 0.25f;
    scale_ = scale;
    tolerance_ = tolerance;
    // The floor keeps the division finite at scale 0. The minimum spacing works out at about 0.32
    // device units: scale 2 gives 0.1 / 4 = 0.025, or about 0.16 path units.
    float s = std::max(scale, 1e-5f);
    minPointDistanceSq_ = 0.1f / (s * s);
    if (!subPaths_) {
        subPaths_ = static_cast<SubPath*>(allocator_->reallocate(nullptr, 16 * sizeof(SubPath), 0));
        subPathCapacity_ = subPaths_ ? 16 : 0;
    }
    // Leaves an empty first entry for a reader of subPaths() even while subPathCount_ is 0.
    if (subPaths_) subPaths_[0] = SubPath{0, 0, 0};
    pointCount_ = 0;
    subPathCount_ = 0;
    // Null means that no subpath is open; the next point added opens one. Both arrays keep their
    // capacity for the next path.
    currentSubPath_ = nullptr;
}

// Counts the n slots as used at once, but leaves the subpath's count to the caller, who must also
// subtract the slots left unfilled. Growth may move the array, so pointers and references into
// points_ don't outlive this call.
MeshPoint* VectorPath::reservePoints(uint32_t n) {
    if (pointCount_ + n > pointCapacity_) {
        uint32_t grown = pointCapacity_ == 0 ? 16u : pointCapacity_ + pointCapacity_ / 2;
        // Grows by half, or by n if that is more: a full array of 16 asked for 1 becomes 24, asked
        // for 40 it becomes 56.
        uint32_t cap = std::max(grown, pointCapacity_ + n);
        points_ =
            static_cast<MeshPoint*>(allocator_->reallocate(points_, size_t(cap) * sizeof(MeshPoint), 16));
        pointCapacity_ = cap;
    }
    MeshPoint* slot = points_ + pointCount_;
    pointCount_ += n;
    return slot;
}

void VectorPath::newSubPath() {
    if (subPathCount_ == subPathCapacity_) {
        uint32_t cap = std::max(subPathCapacity_ * 2, 16u);
        subPaths_ =
            static_cast<SubPath*>(allocator_->reallocate(subPaths_, size_t(cap) * sizeof(SubPath), 0));
        subPathCapacity_ = cap;
    }
    // A subpath's points are one contiguous run starting at the present end of the array, so only
    // the newest subpath can grow.
    subPaths_[subPathCount_] = SubPath{pointCount_, 0, 0};
    // Taken again from the index, since growing the table may have moved it and left the old
    // pointer dangling.
    currentSubPath_ = &subPaths_[subPathCount_];
    ++subPathCount_;
}

void VectorPath::addPoint(float x, float y) {
    if (!finite2(x, y)) return;
    if (!currentSubPath_) newSubPath();
    SubPath* sp = currentSubPath_;
    if (sp->pointCount > 0) {
        const MeshPoint& last = points_[sp->firstPoint + sp->pointCount - 1];
        float dx = x - last.x, dy = y - last.y;
        // Compares with the last point kept, not the last one offered, so a series of tiny steps
        // still adds a point once it has moved far enough in total.
        if (dx * dx + dy * dy < minPointDistanceSq_) return;
    }
    MeshPoint* p = reservePoints(1);
    p->x = x;
    p->y = y;
    ++sp->pointCount;
}

template <class T> void VectorPath::TurnMemo<T>::get(T x, T& c, T& s) {
    // Each entry carries the time of its last use: a new angle takes the
    // place of the longest unused.
    for (uint32_t k = 0; k < used; ++k)
        if (angle[k] == x) {
            c = cosine[k];
            s = sine[k];
            lastUse[k] = ++clock;
            return;
        }
    // Free slots are filled in order first; eviction starts once all kSize entries are taken.
    uint32_t k = used;
    if (used < kSize) {
        ++used;
    } else {
        k = 0;
        for (uint32_t j = 1; j < kSize; ++j)
            if (lastUse[j] < lastUse[k]) k = j;
    }
    c = std::cos(x);
    s = std::sin(x);
    angle[k] = x;
    cosine[k] = c;
    sine[k] = s;
    lastUse[k] = ++clock;
}

// Finds the half angle at which a chord strays from the circle by just under the tolerance. Radius
// 10 at scale 1 and tolerance 0.25 gives acos(10 / 10.25), about 0.221 radians, with a gap of
// about 0.244. A tolerance of 0 gives angle 0 for a nonzero scaled radius, and the callers'
// division then runs into their segment limit.
float VectorPath::segmentAngle(float r) const {
    for (const AngleMemo& m : angles_)
        if (r == m.r && scale_ == m.scale && tolerance_ == m.tolerance) return m.angle;
    float sr = scale_ * r;
    AngleMemo& m = angles_[nextAngle_];
    // Entries are replaced in rotation, whether or not they were used lately.
    nextAngle_ = (nextAngle_ + 1) % kAngleMemos;
    m = AngleMemo{r, scale_, tolerance_, std::acos(sr / (sr + tolerance_))};
    return m.angle;
}

void VectorPath::moveTo(float x, float y) {
    // A current subpath that is still empty is reused, so a start point that was dropped as
    // non-finite leaves no extra entry behind.
    if (!currentSubPath_ || currentSubPath_->pointCount > 0) newSubPath();
    addPoint(x, y);
}

void VectorPath::lineTo(float x, float y) {
    addPoint(x, y);
}

void VectorPath::close() {
    SubPath* sp = currentSubPath_;
    // Fewer than three points enclose no area, so such a subpath stays open.
    if (!sp || sp->closed || sp->pointCount < 3) return;
    sp->closed = 1;
    const MeshPoint& first = points_[sp->firstPoint];
    const MeshPoint& last = points_[sp->firstPoint + sp->pointCount - 1];
    float dx = last.x - first.x, dy = last.y - first.y;
    if (dx * dx + dy * dy < kCoincidentSq) {
        // The closing edge is implied by the flag, so a last point repeating the first would add
        // an edge of no length. Lowering pointCount_ as well is right only because the current
        // subpath lies at the end of the array.
        --sp->pointCount;
        --pointCount_;
    }
}

// Continues the current subpath and leaves it open. Points are copied without addPoint's spacing
// test; only a first point that coincides with the path's last one is left out.
void VectorPath::polygon(const MeshPoint* pts, uint32_t count) {
    if (count == 0 || !pts) return;
    if (!currentSubPath_) newSubPath();
    uint32_t i = 0;
    SubPath* sp = currentSubPath_;
    if (sp->pointCount > 0) {
        const MeshPoint& last = points_[sp->firstPoint + sp->pointCount - 1];
        float dx = pts[0].x - last.x, dy = pts[0].y - last.y;
        if (dx * dx + dy * dy < kCoincidentSq) i = 1;
    }
    if (i >= count) return;
    uint32_t reserved = count - i;
    MeshPoint* out = reservePoints(reserved);
    uint32_t written = 0;
    for (; i < count; ++i) {
        if (!finite2(pts[i].x, pts[i].y)) continue;
        out[written++] = pts[i];
    }
    // Hands back the slots of skipped points, so that the next reservation follows directly on the
    // last point written.
    pointCount_ -= reserved - written;
    sp->pointCount += written;
}

// Walks the curve by repeated halving, without recursion, and emits end points in order along the
// curve. The start point is not emitted; the caller has it in the path already.
void VectorPath::flattenCubic(float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x,
                              float y) {
    struct Piece {
        float p[8];
    };
    constexpr int kStack = 10;
    // Pieces examined per curve. A saved piece can be split again after the
    // stack ran full, so the walk is not bounded by the stack depth alone; a
    // curve whose pieces never become flat (a span far beyond the tolerance)
    // stops here and goes straight to its end point.
    constexpr int kMaxPieces = 8192;
    Piece stack[kStack];
    int depth = 0;
    Piece cur{{x0, y0, c1x, c1y, c2x, c2y, x, y}};
    // The flatness test in double precision: its products of coordinate
    // differences overflow a float for far-apart points.
    const double flatScale = double(tolerance_) / (double(scale_) * scale_);
    for (int pieces = 0;; ++pieces) {
        if (pieces == kMaxPieces) {
            addPoint(x, y);
            return;
        }
        const float* q = cur.p;
        const double ex = double(q[6]) - q[0], ey = double(q[7]) - q[1];
        // Each cross product is a control point's distance from the chord times the chord's
        // length. Comparing squares avoids a root and a division. With scale 1, tolerance 0.25 and
        // a chord of 10, two control points 0.2 away give 16 <= 25, which is flat; at 0.3 they
        // give 36 and the piece is split.
        const double d1 = std::fabs(ey * (double(q[2]) - q[6]) - (double(q[3]) - q[7]) * ex);
        const double d2 = std::fabs(ey * (double(q[4]) - q[6]) - (double(q[5]) - q[7]) * ex);
        const double dd = d1 + d2;
        const bool flat = dd * dd <= (ex * ex + ey * ey) * flatScale;
        if (!flat && depth < kStack) {
            // de Casteljau split at t = 0.5: first half continues, second half waits.
            // (a / 2 + b / 2 rounds as (a + b) / 2 does, without overflowing.)
            auto mid = [](float a, float b) { return a * 0.5f + b * 0.5f; };
            float x01 = mid(q[0], q[2]), y01 = mid(q[1], q[3]);
            float x12 = mid(q[2], q[4]), y12 = mid(q[3], q[5]);
            float x23 = mid(q[4], q[6]), y23 = mid(q[5], q[7]);
            float xa = mid(x01, x12), ya = mid(y01, y12);
            float xb = mid(x12, x23), yb = mid(y12, y23);
            float xm = mid(xa, xb), ym = mid(ya, yb);
            // The second half must be saved before cur is overwritten, because q points into cur.
            stack[depth++] = Piece{{xm, ym, xb, yb, x23, y23, q[6], q[7]}};
            cur = Piece{{q[0], q[1], x01, y01, xa, ya, xm, ym}};
            continue;
        }
        // A flat piece emits its end point; a piece still not flat with the
        // stack full is dropped.
        if (flat) addPoint(q[6], q[7]);
        if (depth == 0) break;
        cur = stack[--depth];
    }
}

void VectorPath::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (!finite2(x, y)) return;
    // Without a current point there is nothing to curve from, so the end point just starts the
    // outline.
    if (!currentSubPath_ || currentSubPath_->pointCount == 0) {
        moveTo(x, y);
        return;
    }
    if (!finite2(c1x, c1y) || !finite2(c2x, c2y)) {
        lineTo(x, y);
        return;
    }
    // Copied by value, since the points added by flattening can move the array.
    const MeshPoint p0 = points_[currentSubPath_->firstPoint + currentSubPath_->pointCount - 1];
    flattenCubic(p0.x, p0.y, c1x, c1y, c2x, c2y, x, y);
}

void VectorPath::quadTo(float cx, float cy, float x, float y) {
    if (!finite2(x, y)) return;
    if (!currentSubPath_ || currentSubPath_->pointCount == 0) {
        moveTo(x, y);
        return;
    }
    if (!finite2(cx, cy)) {
        lineTo(x, y);
        return;
    }
    const MeshPoint p0 = points_[currentSubPath_->firstPoint + currentSubPath_->pointCount - 1];
    // Raises the quadratic to a cubic of the same shape: each new control point lies two thirds of
    // the way from an end to the old one. From (0,0) via (3,6) to (6,0), they become (2,4) and
    // (4,4).
    constexpr float k = 2.0f / 3.0f;
    bezierTo(p0.x + k * (cx - p0.x), p0.y + k * (cy - p0.y), x + k * (cx - x), y + k * (cy - y), x, y);
}

void VectorPath::addArc(float cx, float cy, float r, float a0, float a1, int dir) {
    if (!finite2(cx, cy) || !finite(r) || !finite2(a0, a1)) return;
    // Angles already in [0, 2 pi) are their own remainder.
    if (!(a0 >= 0.0f && a0 < kTwoPi)) a0 = std::fmod(a0, kTwoPi);
    if (a0 < 0.0f) a0 += kTwoPi;
    if (!(a1 >= 0.0f && a1 < kTwoPi)) a1 = std::fmod(a1, kTwoPi);
    if (a1 < 0.0f) a1 += kTwoPi;
    // A nonzero dir sweeps toward growing angles, zero toward shrinking ones; one end is raised by
    // a full turn where needed. From 5 to 1 with dir 1 the end becomes 7.28 and the sweep 2.28;
    // from 1 to 5 with dir 0 the start is raised and the sweep is -2.28.
    if (dir != 0) {
        if (a1 < a0) a1 += kTwoPi;
    } else {
        if (a0 < a1) a0 += kTwoPi;
    }
    float sweep = a1 - a0;
    // A negative radius puts the points on the opposite side of the centre, but the segment count
    // depends on its size alone.
    float theta = segmentAngle(std::fabs(r));
    // One segment per 2 theta of sweep, at most kMaxQuarterSegments per quarter turn.
    uint32_t n = clampedCeil(std::fabs(sweep) * 0.5f / theta, 2, 4 * kMaxQuarterSegments);
    float c0, s0;
    turnsF_.get(a0, c0, s0);
    float sx = cx + r * c0, sy = cy + r * s0;
    // An arc joins a subpath that has points with a straight line to its start; otherwise it
    // starts the outline there.
    if (currentSubPath_ && currentSubPath_->pointCount > 0)
        lineTo(sx, sy);
    else
        moveTo(sx, sy);
    if (!currentSubPath_) newSubPath();
    double step = double(sweep) / n;
    // Reserved only after the start point is in, since adding that point may move the array.
    MeshPoint* out = reservePoints(n);
    uint32_t written = 0;
    auto put = [&](double x, double y) {
        const float px = float(cx + r * x), py = float(cy + r * y);
        if (finite2(px, py)) out[written++] = MeshPoint{px, py};
    };
    // Short arcs take their unit vectors from the cache; longer ones don't fit its arrays and are
    // rotated here.
    if (n <= kArcTurnPoints) {
        const ArcTurns& t = arcTurns(double(a0), step, n, double(a1));
        for (uint32_t i = 0; i < n; ++i) put(t.x[i], t.y[i]);
    } else {
        double cs, sn, ux, uy;
        turns_.get(step, cs, sn);
        turns_.get(double(a0), ux, uy);
        // The rotation runs in locals of its own (the memo's answers go
        // through memory), and the last point lands exactly on the end angle.
        double x = ux, y = uy;
        for (uint32_t i = 1; i < n; ++i) {
            const double nx = x * cs - y * sn;
            y = x * sn + y * cs;
            x = nx;
            put(x, y);
        }
        turns_.get(double(a1), ux, uy);
        put(ux, uy);
    }
    pointCount_ -= n - written;
    currentSubPath_->pointCount += written;
}

// The unit vectors of an arc's points 1 .. n, as addArc rotates them: from
// the start angle by the step, the last one on the end angle exactly.
const VectorPath::ArcTurns& VectorPath::arcTurns(double a0, double step, uint32_t n, double a1) {
    for (const ArcTurns& t : arcTurns_)
        if (t.a0 == a0 && t.step == step && t.n == n && t.a1 == a1) return t;
    // The two slots are overwritten in turn, and n must not exceed kArcTurnPoints. Centre and
    // radius are no part of the key, because the stored vectors are for a unit circle.
    ArcTurns& t = arcTurns_[nextArcTurns_];
    nextArcTurns_ ^= 1;
    double cs, sn, x, y;
    turns_.get(step, cs, sn);
    turns_.get(a0, x, y);
    for (uint32_t i = 1; i < n; ++i) {
        const double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
        t.x[i - 1] = x;
        t.y[i - 1] = y;
    }
    turns_.get(a1, t.x[n - 1], t.y[n - 1]);
    t.a0 = a0;
    t.step = step;
    t.n = n;
    t.a1 = a1;
    return t;
}

// Rounds the corner at (x1, y1) between the current point and (x2, y2). The path ends where the
// arc touches the second leg, not at (x2, y2).
void VectorPath::arcTo(float x1, float y1, float x2, float y2, float r) {
    if (!finite2(x1, y1)) return;
    if (!currentSubPath_ || currentSubPath_->pointCount == 0) {
        moveTo(x1, y1);
        return;
    }
    const MeshPoint p0 = points_[currentSubPath_->firstPoint + currentSubPath_->pointCount - 1];
    if (!finite2(x2, y2) || !finite(r) || r < 1e-5f) {
        lineTo(x1, y1);
        return;
    }
    float d0x = p0.x - x1, d0y = p0.y - y1;
    float d2x = x2 - x1, d2y = y2 - y1;
    float l0 = d0x * d0x + d0y * d0y, l2 = d2x * d2x + d2y * d2y;
    if (l0 < kCoincidentSq || l2 < kCoincidentSq) {
        lineTo(x1, y1);
        return;
    }
    float i0 = 1.0f / std::sqrt(l0), i2 = 1.0f / std::sqrt(l2);
    float u0x = d0x * i0, u0y = d0y * i0, u2x = d2x * i2, u2y = d2y * i2;
    // Rounding can push the product of two unit vectors slightly past 1, where acos would return
    // NaN.
    float dot = std::clamp(u0x * u2x + u0y * u2y, -1.0f, 1.0f);
    float angle = std::acos(dot);
    float d = r / std::tan(angle * 0.5f);
    // Legs that fold back on each other give an angle near 0 and a huge or infinite d; the negated
    // test catches NaN as well. At a right angle d is simply r.
    if (!(d <= 10000.0f)) {
        lineTo(x1, y1);
        return;
    }
    float t0x = x1 + d * u0x, t0y = y1 + d * u0y;
    // The sign tells which side the path turns to, and so the centre's side and the arc's
    // direction. From (10,0) around (0,0) to (0,10) with radius 2, k is -1: the centre is (2,2)
    // and the arc runs from (2,0) to (0,2).
    float k = u0y * u2x - u2y * u0x;
    if (k > 0.0f) {
        float ccx = t0x + r * u0y, ccy = t0y - r * u0x;
        addArc(ccx, ccy, r, std::atan2(u0x, -u0y), std::atan2(-u2x, u2y), 1);
    } else {
        float ccx = t0x - r * u0y, ccy = t0y + r * u0x;
        addArc(ccx, ccy, r, std::atan2(-u0x, u0y), std::atan2(u2x, -u2y), 0);
    }
}

void VectorPath::rect(float x, float y, float w, float h) {
    if (!finite2(x, y) || !finite2(w, h)) return;
    if (std::fabs(w) < 1e-5f || std::fabs(h) < 1e-5f) return;
    moveTo(x, y);
    lineTo(x, y + h);
    lineTo(x + w, y + h);
    lineTo(x + w, y);
    close();
}

void VectorPath::ellipse(float cx, float cy, float rx, float ry) {
    if (!finite2(cx, cy) || !finite2(rx, ry)) return;
    float R = std::max(std::fabs(rx), std::fabs(ry));
    // The larger radius sets the count, reckoned for half a turn and doubled, so n is even and at
    // least 4. Radius 10 at scale 1 and tolerance 0.25 gives 1.571 / 0.221, rounded up to 8, so 16
    // segments.
    uint32_t n = 2 * clampedCeil(kHalfPi / segmentAngle(R), 2, kMaxQuarterSegments);
    moveTo(cx + rx, cy);
    if (!currentSubPath_) newSubPath();
    // The negative step goes round the same way as rect() does with positive sides, so the shapes
    // wind alike.
    double step = -2.0 * 3.14159265358979323846 / n;
    double cs, sn;
    stepTurns_.get(step, cs, sn);
    double ux = 1.0, uy = 0.0;
    MeshPoint* out = reservePoints(n - 1);
    uint32_t written = 0;
    for (uint32_t i = 1; i < n; ++i) {
        double nx = ux * cs - uy * sn;
        uy = ux * sn + uy * cs;
        ux = nx;
        float px = float(cx + rx * ux), py = float(cy + ry * uy);
        if (!finite2(px, py)) continue;
        out[written++] = MeshPoint{px, py};
    }
    pointCount_ -= (n - 1) - written;
    currentSubPath_->pointCount += written;
    close();
}

void VectorPath::circle(float cx, float cy, float r) {
    ellipse(cx, cy, r, r);
}

// Half of the ellipse's count for half a turn, so four corners of radius 10 match a circle's 16
// segments with 4 each.
uint32_t VectorPath::cornerSegments(float r) const {
    uint32_t k = clampedCeil(kHalfPi / segmentAngle(std::fabs(r)), 2, kMaxQuarterSegments) / 2;
    return std::max(k, 1u);
}

// Adds the k points after the corner's start; the start itself must already be in the path. The
// callers pass a negative step, so quarter 2 runs from (-1,0) to (0,1).
void VectorPath::appendCorner(float cx, float cy, float r, int startQuarter, uint32_t k, double cosStep,
                              double sinStep) {
    // Corners start on a multiple of a quarter turn (0: angle 0, 1: pi/2,
    // 2: pi, 3: -pi/2): start from the exact unit vector and rotate.
    static constexpr double kQuarter[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    auto turn = [&](int quarter, auto&& take) {
        double ux = kQuarter[quarter & 3][0];
        double uy = kQuarter[quarter & 3][1];
        for (uint32_t i = 1; i <= k; ++i) {
            double nx = ux * cosStep - uy * sinStep;
            uy = ux * sinStep + uy * cosStep;
            ux = nx;
            if (i == k) { // land exactly on the quarter
                ux = std::round(ux);
                uy = std::round(uy);
            }
            take(i - 1, ux, uy);
        }
    };
    MeshPoint* out = reservePoints(k);
    uint32_t written = 0;
    auto put = [&](uint32_t, double ux, double uy) {
        const float px = float(cx + r * ux), py = float(cy + r * uy);
        if (finite2(px, py)) out[written++] = MeshPoint{px, py};
    };
    if (k <= kCornerTurnPoints) {
        // Every quarter's turns of this step, worked out once.
        CornerTurns& t = cornerTurns_;
        // One step is kept at a time, but for all four quarters, since a rounded rectangle uses
        // each of them with the same step.
        if (t.k != k || t.cosStep != cosStep || t.sinStep != sinStep) {
            for (int q = 0; q < 4; ++q)
                turn(q, [&](uint32_t i, double ux, double uy) {
                    t.x[q][i] = ux;
                    t.y[q][i] = uy;
                });
            t.k = k;
            t.cosStep = cosStep;
            t.sinStep = sinStep;
        }
        const int q = startQuarter & 3;
        for (uint32_t i = 0; i < k; ++i) put(i, t.x[q][i], t.y[q][i]);
    } else {
        turn(startQuarter, put);
    }
    pointCount_ -= k - written;
    currentSubPath_->pointCount += written;
}

void VectorPath::roundedRect(float x, float y, float w, float h, float r) {
    if (!finite2(x, y) || !finite2(w, h)) return;
    if (!finite(r)) r = 0.0f;
    // Makes the size positive while covering the same area: x 10 with w -4 becomes x 6 with w 4.
    // The corner centres below rely on this.
    if (w < 0.0f) {
        x += w;
        w = -w;
    }
    if (h < 0.0f) {
        y += h;
        h = -h;
    }
    if (r < 0.1f) {
        rect(x, y, w, h);
        return;
    }
    // Opposite corners may at most meet: a 100 by 20 box with radius 15 gets 10. The short sides
    // then have no length, and addPoint drops their repeated points.
    float rr = std::min(r, std::min(w * 0.5f, h * 0.5f));
    uint32_t k = cornerSegments(rr);
    double cs, sn;
    stepTurns_.get(-double(kHalfPi) / k, cs, sn);
    moveTo(x, y + rr);
    lineTo(x, y + h - rr);
    if (!currentSubPath_) return;
    appendCorner(x + rr, y + h - rr, rr, 2, k, cs, sn);
    lineTo(x + w - rr, y + h);
    appendCorner(x + w - rr, y + h - rr, rr, 1, k, cs, sn);
    lineTo(x + w, y + rr);
    appendCorner(x + w - rr, y + rr, rr, 0, k, cs, sn);
    lineTo(x + rr, y);
    appendCorner(x + rr, y + rr, rr, 3, k, cs, sn);
    // The last corner ends on the starting point, which close() removes as a duplicate.
    close();
}

void VectorPath::roundedRectVarying(float x, float y, float w, float h, float rTopLeft, float rTopRight,
                                    float rBottomRight, float rBottomLeft) {
    if (!finite2(x, y) || !finite2(w, h)) return;
    float radii[4] = {rTopLeft, rTopRight, rBottomRight, rBottomLeft};
    for (float& v : radii)
        if (!finite(v)) v = 0.0f;
    if (w < 0.0f) {
        x += w;
        w = -w;
    }
    if (h < 0.0f) {
        y += h;
        h = -h;
    }
    if (radii[0] < 0.1f && radii[1] < 0.1f && radii[2] < 0.1f && radii[3] < 0.1f) {
        rect(x, y, w, h);
        return;
    }
    float lim = std::min(w * 0.5f, h * 0.5f);
    for (float& v : radii) {
        // Each radius is limited by itself, to half the shorter side, so neighbouring corners
        // can't overlap.
        v = std::min(v, lim);
        if (v < 0.1f) v = 0.0f; // a sharp corner
    }
    const float tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
    auto corner = [&](float cx, float cy, float rad, int start) {
        // A sharp corner needs no arc: with radius 0 the line or move before it already ends on
        // the corner itself.
        if (rad <= 0.0f) return;
        uint32_t k = cornerSegments(rad);
        double cs, sn;
        stepTurns_.get(-double(kHalfPi) / k, cs, sn);
        appendCorner(cx, cy, rad, start, k, cs, sn);
    };
    // Starts at the left end of the y edge and goes round by way of x, y + h and x + w; close()
    // supplies the remaining stretch of the y edge.
    moveTo(x + tl, y);
    if (!currentSubPath_) return;
    corner(x + tl, y + tl, tl, 3);
    lineTo(x, y + h - bl);
    corner(x + bl, y + h - bl, bl, 2);
    lineTo(x + w - br, y + h);
    corner(x + w - br, y + h - br, br, 1);
    lineTo(x + w, y + tr);
    corner(x + w - tr, y + tr, tr, 0);
    close();
}

} // namespace qv
