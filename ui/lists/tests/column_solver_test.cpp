/*
 * Checks the column width solver, which works in two passes: measureColumnRecords totals widths,
 * spacing, overflow and room, and placeColumnRecords turns that measure into an x and a width for
 * the visible columns. solve() chains both with the same parameters. Worked examples pin exact
 * pixel results, rounding included, while the randomised tests check general properties or compare
 * two runs whose settings must agree. The random generators have constant seeds, so a failing
 * round can be repeated.
 */
#include "ui/lists/column_solver.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

namespace qv {
namespace {

using D = LayoutDistribution;
using S = LayoutGapDrag;

struct Spec {
    int32_t minWidth, prefWidth, maxWidth = 10000;
    uint32_t flags = 0, gravity = 0;
    double sizeOrWeight = 1.0;
};

// Fields not copied here keep the record's defaults, x and width among them. The hidden-column
// case expects 0 for both because of that.
std::vector<ListColumn> makeColumns(const std::vector<Spec>& specs) {
    std::vector<ListColumn> out(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        out[i].minWidth = specs[i].minWidth;
        out[i].prefWidth = specs[i].prefWidth;
        out[i].maxWidth = specs[i].maxWidth;
        out[i].flags = specs[i].flags;
        out[i].gravity = specs[i].gravity;
        out[i].sizeOrWeight = specs[i].sizeOrWeight;
    }
    return out;
}

int32_t solve(std::vector<ListColumn>& columns, const ColumnSolverParams& q) {
    return placeColumnRecords(columns, q, measureColumnRecords(columns, q));
}

std::vector<int32_t> widthsOf(const std::vector<ListColumn>& c) {
    std::vector<int32_t> out;
    for (const ListColumn& col : c) out.push_back(col.width);
    return out;
}

std::vector<int32_t> xsOf(const std::vector<ListColumn>& c) {
    std::vector<int32_t> out;
    for (const ListColumn& col : c) out.push_back(col.x);
    return out;
}

// params lists distribution, sizing, spacing, available width and the cell-gravity flag, in that
// order. widths and xs also have entries for hidden columns.
struct Case {
    const char* what;
    ColumnSolverParams params;
    std::vector<Spec> columns;
    std::vector<int32_t> widths, xs;
};

TEST(ColumnSolver, TableOfCases) {
    // In the first shrink case 200 preferred pixels must fit into 150. The shrinkable amounts 30,
    // 60 and 30 ask for 12.5, 25 and 12.5 of the missing 50, and whole pixels of 13, 25 and 12
    // give 37, 75 and 38. With spacing 4 the gaps take 8 more, so 58 is shared as 15, 29 and 14.
    const std::vector<Case> cases = {
        {"one default column without cells", {D::Gravity, S::Off, 0, 200, true}, {{0, 0}}, {0}, {0}},
        {"shrink by shrinkable amounts",
         {D::Gravity, S::Off, 0, 150, false},
         {{20, 50}, {40, 100}, {20, 50}},
         {37, 75, 38},
         {0, 37, 112}},
        {"shrink with spacing",
         {D::Gravity, S::Off, 4, 150, false},
         {{20, 50}, {40, 100}, {20, 50}},
         {35, 71, 36},
         {0, 39, 114}},
        {"available shares by room",
         {D::Available, S::Off, 0, 300, false},
         {{0, 50}, {0, 100}},
         {133, 167},
         {0, 133}},
        {"preferred keeps widths",
         {D::Preferred, S::Off, 2, 300, false},
         {{0, 50}, {0, 100}},
         {50, 100},
         {0, 52}},
        {"gravity without stretch keeps widths",
         {D::Gravity, S::Off, 0, 300, false},
         {{0, 50}, {0, 100}},
         {50, 100},
         {0, 50}},
        {"gravity with expand takes the rest",
         {D::Gravity, S::Off, 0, 300, false},
         {{0, 50}, {0, 100, 100, kColumnExpand}},
         {50, 250},
         {0, 50}},
        {"cell gravity left and right stretches",
         {D::Gravity, S::Off, 0, 300, true},
         {{0, 50, 10000, 0, 3}, {0, 100, 10000, kColumnExpand, 1}},
         {200, 100},
         {0, 200}},
        {"expand ignored with cell gravity: maximum kept",
         {D::Gravity, S::Off, 0, 300, true},
         {{0, 50, 60, kColumnExpand, 3}, {0, 100}},
         {60, 100},
         {0, 60}},
        {"equal takes the largest preferred",
         {D::Equal, S::Off, 0, 400, false},
         {{0, 30}, {0, 80}, {0, 10}},
         {80, 80, 80},
         {0, 80, 160}},
        {"equal-available shares equal rooms",
         {D::EqualAvailable, S::Off, 0, 300, false},
         {{0, 30}, {0, 80}, {0, 10}},
         {100, 100, 100},
         {0, 100, 200}},
        {"fixed above maximum gets the maximum",
         {D::Preferred, S::Fixed, 0, 300, false},
         {{0, 50, 70, 0, 0, 90.0}, {0, 40, 10000, 0, 0, 0.0}},
         {70, 40},
         {0, 70}},
        {"fixed below minimum gets the minimum",
         {D::Preferred, S::Fixed, 0, 300, false},
         {{30, 50, 70, 0, 0, 10.0}, {0, 40, 10000, 0, 0, 25.4}},
         {30, 25},
         {0, 30}},
        {"hidden column takes no space",
         {D::Preferred, S::Off, 5, 300, false},
         {{0, 50}, {0, 40, 10000, kColumnHidden}, {0, 60}},
         {50, 0, 60},
         {0, 0, 55}},
        {"adaptive weights scale preferred widths",
         {D::Preferred, S::Adaptive, 0, 300, false},
         {{0, 100, 10000, 0, 0, 1.2}, {0, 100, 10000, 0, 0, 0.8}},
         {120, 80},
         {0, 120}},
        {"adaptive weights share the stretch",
         {D::Available, S::Adaptive, 0, 200, false},
         {{0, 100, 10000, 0, 0, 1.2}, {0, 100, 10000, 0, 0, 0.8}},
         {120, 80},
         {0, 120}},
    };
    // The case that shares by room fits rooms counted up to the available width: 150 extra pixels
    // over rooms of 250 and 200 give 83 and 67, hence 133 and 167. A fixed size is clamped to the
    // column's limits, 25.4 is placed as 25, and 0.0 leaves the preferred width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ListColumn> cols = makeColumns(c.columns);
        solve(cols, c.params);
        EXPECT_EQ(widthsOf(cols), c.widths);
        EXPECT_EQ(xsOf(cols), c.xs);
    }
}

TEST(ColumnSolver, MeasureTotals) {
    std::vector<ListColumn> cols = makeColumns({{20, 50, 100}, {40, 100, 200}, {20, 50, 300}});
    ColumnSolverParams q{D::Gravity, S::Off, 4, 150, false};
    // Two gaps of 4 add 8 to the three totals: 80 + 8, 200 + 8 and 600 + 8. Overflow is 208 - 150
    // = 58, and the shrinkable amounts are 30 + 60 + 30 = 120.
    ColumnMeasure m = measureColumnRecords(cols, q);
    EXPECT_EQ(m.minTotal, 88);
    EXPECT_EQ(m.prefTotal, 208);
    EXPECT_EQ(m.maxTotal, 608);
    EXPECT_EQ(m.overflow, 58);
    EXPECT_EQ(m.extra, 0);
    EXPECT_EQ(m.shrinkTotal, 120);
    EXPECT_EQ(m.roomTotal, 0);

    // Equal columns are measured as three copies of the largest minimum 40, preferred 100 and
    // maximum 300, so each can shrink by 60.
    q.distribution = D::Equal;
    m = measureColumnRecords(cols, q);
    EXPECT_EQ(m.minTotal, 3 * 40 + 8);
    EXPECT_EQ(m.prefTotal, 3 * 100 + 8);
    EXPECT_EQ(m.maxTotal, 3 * 300 + 8);
    EXPECT_EQ(m.shrinkTotal, 3 * 60);

    q.distribution = D::Available;
    q.available = 1000;
    m = measureColumnRecords(cols, q);
    // 1000 - 208 = 792 is left over, more than the 400 pixels of room up to the maxima; extra is
    // not cut down to that room.
    EXPECT_EQ(m.extra, 792);
    EXPECT_EQ(m.roomTotal, 50 + 100 + 250);

    // With no visible column the totals stay 0, and the 1000 available pixels do not count as
    // extra.
    std::vector<ListColumn> none = makeColumns({{10, 20, 30, kColumnHidden}});
    m = measureColumnRecords(none, q);
    EXPECT_EQ(m.prefTotal, 0);
    EXPECT_EQ(m.extra, 0);
    EXPECT_EQ(placeColumnRecords(none, q, m), 0);
}

TEST(ColumnSolver, ExpandRaisesMaximumWithoutCellGravity) {
    std::vector<ListColumn> cols = makeColumns({{0, 50, 60, kColumnExpand}});
    const ColumnMeasure m = measureColumnRecords(cols, {D::Gravity, S::Off, 0, 500, false});
    // The column's own maximum of 60 gives way to 10000, which lets the width reach the full 500.
    EXPECT_EQ(m.maxTotal, 10000);
    solve(cols, {D::Gravity, S::Off, 0, 500, false});
    EXPECT_EQ(cols[0].width, 500);
}

TEST(ColumnSolver, HiddenColumnsKeepTheirPlace) {
    std::vector<ListColumn> cols = makeColumns({{0, 50}, {0, 40, 10000, kColumnHidden}});
    // Marker values: a hidden column must be skipped without being written, and the visible one
    // gets the whole 300.
    cols[1].x = 77;
    cols[1].width = 33;
    solve(cols, {D::Available, S::Off, 0, 300, false});
    EXPECT_EQ(cols[0].width, 300);
    EXPECT_EQ(cols[1].x, 77);
    EXPECT_EQ(cols[1].width, 33);
}

TEST(ColumnSolver, SizingClasses) {
    EXPECT_EQ(columnSizingClass(ColumnSizing::Off), S::Off);
    EXPECT_EQ(columnSizingClass(ColumnSizing::HeaderAdaptive), S::Adaptive);
    EXPECT_EQ(columnSizingClass(ColumnSizing::FullAdaptive), S::Adaptive);
    EXPECT_EQ(columnSizingClass(ColumnSizing::HeaderFixed), S::Fixed);
    EXPECT_EQ(columnSizingClass(ColumnSizing::FullFixed), S::Fixed);
}

TEST(ColumnSolver, RecordsConstructAndAssign) {
    // Raw aligned storage shows that constructRange itself starts the objects and sets their
    // defaults. Nothing destroys them automatically, so destroy_n is needed at the end.
    alignas(ListColumn) unsigned char raw[3 * sizeof(ListColumn)];
    ListColumn* first = reinterpret_cast<ListColumn*>(raw);
    ListColumn::constructRange(first, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].maxWidth, 10000);
        EXPECT_EQ(first[i].visible, 1);
        EXPECT_EQ(first[i].flags, 0u);
        EXPECT_TRUE(first[i].name.empty());
    }
    ColumnInfo info;
    info.name = jx::ImmutableString("Size");
    info.setExpand(true);
    first[1].prefWidth = 42;
    // assign carries over the name and the expand flag but must leave the preferred width already
    // in the record alone.
    info.assign(first[1]);
    EXPECT_EQ(first[1].name, jx::ImmutableString("Size"));
    EXPECT_TRUE(first[1].isExpand());
    EXPECT_EQ(first[1].prefWidth, 42);
    std::destroy_n(first, 3);
}

// Random columns with consistent constraints (minimum <= preferred <= maximum).
std::vector<ListColumn> randomColumns(std::mt19937& rng) {
    // flag yields 0 to 5, so a test for 0 holds about one time in six. Masking with 3 maps its
    // values to gravity 0, 1, 2, 3, 0, 1.
    std::uniform_int_distribution<int> count(1, 8), small(0, 120), flag(0, 5);
    std::vector<ListColumn> cols(size_t(count(rng)));
    for (ListColumn& c : cols) {
        c.minWidth = small(rng);
        c.prefWidth = c.minWidth + small(rng);
        c.maxWidth = flag(rng) == 0 ? c.prefWidth + small(rng) : 10000;
        c.gravity = uint32_t(flag(rng)) & 3u;
        if (flag(rng) == 0) c.setExpand(true);
        if (flag(rng) == 0) c.setHidden(true);
        // Markers by which RandomInvariants sees that hidden columns were not written.
        c.x = 999;
        c.width = 888;
    }
    return cols;
}

TEST(ColumnSolver, RandomInvariants) {
    std::mt19937 rng(20261227);
    const D modes[] = {D::Preferred, D::Available, D::Gravity, D::Equal, D::EqualAvailable};
    std::uniform_int_distribution<int> width(0, 1200), gap(0, 10);
    for (int round = 0; round < 3000; ++round) {
        std::vector<ListColumn> cols = randomColumns(rng);
        // The mode repeats after 5 rounds and the cell-gravity flag after 16, so all five modes
        // meet both flag values.
        const ColumnSolverParams q{modes[round % 5], S::Off, gap(rng), width(rng), (round & 8) != 0};
        const ColumnMeasure m = measureColumnRecords(cols, q);
        const int32_t run = placeColumnRecords(cols, q, m);
        SCOPED_TRACE(round);
        // x is where the next visible column has to start, spacing included. last is the right
        // edge without trailing spacing, which the solver must return; it stays 0 when no column
        // is visible.
        int32_t x = 0, last = 0;
        bool equalMode = q.distribution == D::Equal || q.distribution == D::EqualAvailable;
        // The equal modes give the columns one shared minimum, the largest among the visible ones.
        int32_t bigMin = 0;
        for (const ListColumn& c : cols)
            if (!c.isHidden()) bigMin = std::max(bigMin, c.minWidth);
        for (const ListColumn& c : cols) {
            if (c.isHidden()) {
                EXPECT_EQ(c.x, 999);
                EXPECT_EQ(c.width, 888);
                continue;
            }
            EXPECT_EQ(c.x, x);
            EXPECT_GE(c.width, equalMode ? bigMin : c.minWidth);
            last = c.x + c.width;
            x += c.width + q.spacing;
        }
        EXPECT_EQ(run, last);
        EXPECT_LE(m.minTotal, m.prefTotal);
        EXPECT_LE(m.prefTotal, m.maxTotal);
        // Overflow the shrinkable amounts can absorb is absorbed exactly, and
        // extra space the rooms can take is filled exactly.
        if (m.overflow > 0 && m.overflow <= m.shrinkTotal) {
            EXPECT_EQ(run, q.available);
        }
        if (m.extra > 0 && m.extra <= m.roomTotal) {
            EXPECT_EQ(run, q.available);
        }
        if (m.overflow == 0 && m.extra == 0) {
            EXPECT_EQ(run, m.prefTotal);
        }
    }
}

TEST(ColumnSolver, AdaptiveUnitWeightsMatchOff) {
    std::mt19937 rng(62);
    const D modes[] = {D::Preferred, D::Available, D::Gravity, D::Equal, D::EqualAvailable};
    std::uniform_int_distribution<int> width(0, 1200), gap(0, 10);
    for (int round = 0; round < 2000; ++round) {
        std::vector<ListColumn> off = randomColumns(rng);
        // Copied before solving, so both runs start from identical records. randomColumns does not
        // touch sizeOrWeight, so the test rests on the record's default weight leaving widths
        // unscaled.
        std::vector<ListColumn> adaptive = off;
        ColumnSolverParams q{modes[round % 5], S::Off, gap(rng), width(rng), (round & 4) != 0};
        const int32_t runOff = solve(off, q);
        q.sizing = S::Adaptive;
        const int32_t runAdaptive = solve(adaptive, q);
        SCOPED_TRACE(round);
        EXPECT_EQ(runOff, runAdaptive);
        EXPECT_EQ(widthsOf(off), widthsOf(adaptive));
        EXPECT_EQ(xsOf(off), xsOf(adaptive));
    }
}

TEST(ColumnSolver, FixedZeroMatchesOff) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> width(0, 800);
    for (int round = 0; round < 500; ++round) {
        std::vector<ListColumn> off = randomColumns(rng);
        // A fixed size of 0 counts as unset, so Fixed sizing has to give the same widths as Off.
        for (ListColumn& c : off) c.sizeOrWeight = 0.0;
        std::vector<ListColumn> fixed = off;
        ColumnSolverParams q{D::Gravity, S::Off, 3, width(rng), false};
        solve(off, q);
        q.sizing = S::Fixed;
        solve(fixed, q);
        EXPECT_EQ(widthsOf(off), widthsOf(fixed));
    }
}

} // namespace
} // namespace qv
