/*
 * Lays out the visible columns in two steps: measureColumnRecords sums their limits into totals
 * and an overflow or extra amount, and placeColumnRecords deals that amount out from left to
 * right. Both derive the limits through columnValues, so they need the same records and
 * parameters, or the shares no longer add up to the measured totals. The equal modes put the
 * largest limits in place of each column's own. Adaptive sizing then scales the spans by weight.
 */
#include "ui/lists/column_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {
namespace {

// Rounds half away from zero; a value outside the 32-bit range (or NaN)
// becomes the smallest int.
int32_t toInt(double v) {
    const double r = std::round(v);
    // The test is negated because comparisons with NaN are false, so NaN also takes this branch
    // and never reaches the cast.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

int32_t clampToInt(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool isEqualMode(LayoutDistribution d) {
    return d == LayoutDistribution::Equal || d == LayoutDistribution::EqualAvailable;
}

bool isShown(const ListColumn& c) {
    return c.visible != 0 && !c.isHidden();
}

// One visible column's constraints after the expand, fixed and adaptive rules.
struct ColumnValues {
    int32_t m = 0, p = 0, M = 0;
    bool takesPart = false;
};

ColumnValues columnValues(const ListColumn& c, const ColumnSolverParams& q) {
    const bool stretches = q.gravityFromCells ? (c.gravity & 3u) == 3u : c.isExpand();
    ColumnValues v{c.minWidth, c.prefWidth, c.maxWidth, false};
    // Runs before the fixed rule, so an expanding column with maximum 200 can still take a fixed
    // size of 300.
    if (!q.gravityFromCells && c.isExpand()) v.M = std::max(v.M, 10000);
    const LayoutDistribution d = q.distribution;
    if (q.sizing == LayoutGapDrag::Fixed) {
        const int32_t f = toInt(c.sizeOrWeight);
        // With limits 50 to 200, a size of 300 gives 200, 30 gives 50 and 120 stays; all three
        // limits become that value, leaving nothing to shrink. Zero, negative and out-of-range
        // sizes (toInt makes those negative) keep the column's own limits.
        if (f > 0) {
            if (f > v.M)
                v.m = v.p = v.M;
            else
                v.m = v.p = v.M = std::max(f, v.m);
        }
    } else if (q.sizing == LayoutGapDrag::Adaptive &&
               (d == LayoutDistribution::Preferred || d == LayoutDistribution::Equal ||
                (d == LayoutDistribution::Gravity && !stretches))) {
        const int32_t s = toInt(double(v.p) * c.sizeOrWeight);
        // The minimum is applied last and wins over a smaller maximum. Preferred 100 with weight
        // 1.5 and maximum 130 gives 130, which also becomes the minimum, so the column cannot
        // shrink. A weight of exactly 1 keeps it shrinkable.
        v.p = std::max(v.m, std::min(s, v.M));
        if (c.sizeOrWeight != 1.0) v.m = v.p;
    }
    v.takesPart = d == LayoutDistribution::Available || d == LayoutDistribution::EqualAvailable ||
                  (d == LayoutDistribution::Gravity && stretches);
    return v;
}

int32_t roomOf(bool takesPart, int32_t w, int32_t maxWidth, int32_t available) {
    if (!takesPart) return 0;
    // A column may grow up to the available width, or by one pixel if it is already that wide.
    // With a large maximum, width 100 of 400 available has room 300, and width 400 of 300 has room
    // 1.
    const int64_t grow = std::max<int64_t>(available, int64_t(w) + 1);
    return clampToInt(std::max<int64_t>(0, std::min<int64_t>(grow, maxWidth) - w));
}

// The largest m, p and M of the visible columns, for the equal modes.
ColumnValues largestValues(std::span<const ListColumn> columns, const ColumnSolverParams& q) {
    ColumnValues big{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::min(), false};
    for (const ListColumn& c : columns) {
        if (!isShown(c)) continue;
        const ColumnValues v = columnValues(c, q);
        big.m = std::max(big.m, v.m);
        big.p = std::max(big.p, v.p);
        big.M = std::max(big.M, v.M);
    }
    return big;
}

// The running values of the place step.
struct Running {
    int32_t overflow, extra, roomTotal, shrinkTotal;
};

// Place steps 1 to 3: the width of one visible column.
int32_t solveWidth(const ColumnValues& own, const ColumnValues* big, const ColumnSolverParams& q,
                   Running& r) {
    const ColumnValues& ref = big ? *big : own;
    int32_t w = ref.p;
    // Each share is taken from what is left, so rounding errors pass to later columns. Three
    // columns that can each shrink by 10, with overflow 10, give up 3, 4 and 3. Shrinking does not
    // ask for takesPart; growing does.
    if (r.overflow > 0 && r.shrinkTotal > 0) {
        const int32_t s = std::max(0, w - ref.m);
        const int32_t cut = std::min(s, toInt(double(s) / double(r.shrinkTotal) * double(r.overflow)));
        r.shrinkTotal -= s;
        r.overflow -= cut;
        w -= cut;
    } else if (r.extra > 0 && r.roomTotal > 0 && own.takesPart) {
        const int32_t room = roomOf(true, w, ref.M, q.available);
        const int32_t add = std::min(room, toInt(double(room) / double(r.roomTotal) * double(r.extra)));
        r.roomTotal -= room;
        r.extra -= add;
        w += add;
    }
    return w;
}

int32_t placeAdaptive(std::span<ListColumn> columns, const ColumnSolverParams& q, const ColumnValues* big,
                      const Running& start) {
    const double gap = q.spacing;
    Running r = start;
    double weighted = 0, natural = 0;
    for (const ListColumn& c : columns) {
        if (!isShown(c)) continue;
        const ColumnValues v = columnValues(c, q);
        const int32_t w = solveWidth(v, big, q, r);
        // Skipped only after solveWidth, which has to advance the running values for this column
        // too.
        if (!v.takesPart) continue;
        weighted += c.sizeOrWeight * (gap + w);
        natural += gap + w;
    }
    // k makes the weighted spans add up to the unweighted ones. Two columns of width 90 with gap
    // 10 and weights 1 and 3 give 200 / 400 = 0.5, so spans of 50 and 150 and widths of 40 and
    // 140.
    const double k = weighted >= 0.001 && natural > 0 ? natural / weighted : 1.0;
    // The first pass used up the running values; starting afresh makes the second arrive at the
    // same widths.
    r = start;
    double pos = 0;
    bool any = false;
    for (ListColumn& c : columns) {
        if (!isShown(c)) continue;
        const ColumnValues v = columnValues(c, q);
        const int32_t w = solveWidth(v, big, q, r);
        double span = gap + w;
        if (v.takesPart) span *= c.sizeOrWeight * k;
        c.x = toInt(pos);
        // The width comes from the two rounded edges, not from a rounded span, so gaps stay
        // exactly q.spacing and rounding does not build up along the run.
        c.width = toInt(pos + span) - c.x - q.spacing;
        pos += span;
        any = true;
    }
    return any ? toInt(pos) - q.spacing : 0;
}

} // namespace

LayoutGapDrag columnSizingClass(ColumnSizing sizing) {
    switch (sizing) {
    case ColumnSizing::HeaderAdaptive:
    case ColumnSizing::FullAdaptive:
        return LayoutGapDrag::Adaptive;
    case ColumnSizing::HeaderFixed:
    case ColumnSizing::FullFixed:
        return LayoutGapDrag::Fixed;
    default:
        return LayoutGapDrag::Off;
    }
}

ColumnMeasure measureColumnRecords(std::span<const ListColumn> columns, const ColumnSolverParams& q) {
    int64_t n = 0, sumMin = 0, sumPref = 0, sumMax = 0, room = 0, shrink = 0;
    for (const ListColumn& c : columns) {
        if (!isShown(c)) continue;
        const ColumnValues v = columnValues(c, q);
        ++n;
        sumMin += v.m;
        sumPref += v.p;
        sumMax += v.M;
        room += roomOf(v.takesPart, v.p, v.M, q.available);
        shrink += std::max(0, v.p - v.m);
    }
    ColumnMeasure out;
    if (n == 0) return out;
    // Every column counts as the largest one: preferred widths 50 and 80 total 160, not 130. Only
    // EqualAvailable has room to grow.
    if (isEqualMode(q.distribution)) {
        const ColumnValues big = largestValues(columns, q);
        sumMin = n * big.m;
        sumPref = n * big.p;
        sumMax = n * big.M;
        shrink = n * std::max(0, big.p - big.m);
        room = q.distribution == LayoutDistribution::EqualAvailable
                   ? n * roomOf(true, big.p, big.M, q.available)
                   : 0;
    }
    const int64_t gaps = (n - 1) * q.spacing;
    out.minTotal = clampToInt(sumMin + gaps);
    out.prefTotal = clampToInt(sumPref + gaps);
    out.maxTotal = clampToInt(sumMax + gaps);
    out.roomTotal = clampToInt(room);
    out.shrinkTotal = clampToInt(shrink);
    // At most one of the two is above zero: a preferred total of 500 in 400 available gives
    // overflow 100 and extra 0.
    const int64_t over = int64_t(out.prefTotal) - q.available;
    out.overflow = over >= 1 ? clampToInt(over) : 0;
    out.extra = -over >= 1 ? clampToInt(-over) : 0;
    return out;
}

int32_t placeColumnRecords(std::span<ListColumn> columns, const ColumnSolverParams& q,
                           const ColumnMeasure& measure) {
    ColumnValues big;
    const ColumnValues* bigRef = nullptr;
    if (isEqualMode(q.distribution)) {
        big = largestValues(columns, q);
        bigRef = &big;
    }
    const Running start{measure.overflow, measure.extra, measure.roomTotal, measure.shrinkTotal};
    if (q.sizing == LayoutGapDrag::Adaptive) return placeAdaptive(columns, q, bigRef, start);
    Running r = start;
    int64_t x = 0;
    bool any = false;
    for (ListColumn& c : columns) {
        if (!isShown(c)) continue;
        const ColumnValues v = columnValues(c, q);
        const int32_t w = solveWidth(v, bigRef, q, r);
        c.x = clampToInt(x);
        c.width = w;
        x += int64_t(w) + q.spacing;
        any = true;
    }
    // x has moved past a gap after the last column, which is not part of the run.
    return any ? clampToInt(x - q.spacing) : 0;
}

} // namespace qv
