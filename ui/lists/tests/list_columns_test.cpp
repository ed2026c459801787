/*
 * Checks the column arithmetic behind the list box on plain vectors, without widgets or layout.
 * Columns come into being from cell constraints or from descriptions; divider lookup turns an x
 * position into a column index, and dragging that index writes a new size, while cell placement
 * reads the columns' finished x and width. The tests share one delicate field, sizeOrWeight: it
 * holds pixels in the fixed modes and a relative weight in the adaptive ones. That is why new
 * columns start differently in each class and why a change of class resets the value.
 */
#include "ui/lists/list_columns.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ListColumnVector, CellConstraintsOnlyGrow) {
    ListColumnVector v;
    // The arguments are column index, minimum, preferred and maximum width, then gravity bits; the
    // result says whether anything changed. Index 2 on an empty vector creates columns 0 to 2.
    EXPECT_TRUE(v.accumulate(2, 10, 40, 200, 1));
    ASSERT_EQ(v.columns().size(), 3u);
    const ListColumn& c = v.columns()[2];
    EXPECT_EQ(c.minWidth, 10);
    EXPECT_EQ(c.prefWidth, 40);
    EXPECT_EQ(c.maxWidth, 10000); // starts at 10000 and only grows
    EXPECT_EQ(c.gravity, 1u);
    // Nothing here exceeds what is stored (5 < 10, 30 < 40, 100 < 10000) and the gravity bit is
    // already set, so the call reports no change.
    EXPECT_FALSE(v.accumulate(2, 5, 30, 100, 1));
    // Gravity is combined, not replaced: 1 | 2 = 3. The widths are again too small to matter, so
    // the new bit alone makes this true.
    EXPECT_TRUE(v.accumulate(2, 5, 30, 100, 2));
    EXPECT_EQ(v.columns()[2].gravity, 3u);
    EXPECT_TRUE(v.accumulate(2, 0, 50, 0, 0));
    EXPECT_EQ(v.columns()[2].prefWidth, 50);
    EXPECT_TRUE(v.accumulate(2, 0, 0, 20000, 0));
    EXPECT_EQ(v.columns()[2].maxWidth, 20000);
}

TEST(ListColumnVector, NewColumnsFollowTheSizingClass) {
    ListColumnVector v;
    v.accumulate(0, 0, 10, 0, 0);
    // Switching the class affects columns created afterwards: column 0 keeps its 0.0 and column 1
    // starts at weight 1.0.
    v.setAdaptive(true);
    v.accumulate(1, 0, 10, 0, 0);
    // A fixed-class column without a dragged width: 0.0, not 1 pixel.
    EXPECT_EQ(v.columns()[0].sizeOrWeight, 0.0);
    EXPECT_EQ(v.columns()[1].sizeOrWeight, 1.0);
}

TEST(ListColumnVector, HugeSpanGrowsNoColumnPastTheLimit) {
    ListColumnVector v;
    // A cell after one of span 1000000000 from resource text.
    EXPECT_FALSE(v.accumulate(1000000000, 10, 20, 30, 0));
    EXPECT_TRUE(v.overflowLogged());
    // The limit applies to the index, so kMaxGrownColumns itself is refused, while
    // kMaxGrownColumns - 1 below is accepted and yields exactly kMaxGrownColumns columns. The
    // emptiness check in between shows that the refused calls created nothing.
    EXPECT_FALSE(v.accumulate(kMaxGrownColumns, 10, 20, 30, 0));
    EXPECT_FALSE(v.accumulate(-1, 10, 20, 30, 0));
    EXPECT_TRUE(v.columns().empty());
    EXPECT_TRUE(v.accumulate(kMaxGrownColumns - 1, 10, 20, 30, 0));
    EXPECT_EQ(v.columns().size(), size_t(kMaxGrownColumns));
}

TEST(ListColumnVector, FewerDescriptionsRenameTheFirstColumns) {
    ListColumnVector v;
    ColumnInfo three[3];
    three[0].name = jx::ImmutableString("Name");
    three[1].name = jx::ImmutableString("Size");
    three[1].setExpand(true);
    three[2].name = jx::ImmutableString("Date");
    v.setDescriptions(three);
    // A measured width is planted here to show that a later description update leaves layout data
    // alone.
    v.columns()[1].prefWidth = 70;
    ASSERT_EQ(v.columns().size(), 3u);
    EXPECT_TRUE(v.columns()[1].isExpand());

    ColumnInfo one;
    one.name = jx::ImmutableString("Title");
    // A shorter list overwrites the columns it covers and removes none, so columns 1 and 2 keep
    // their name, flags and width.
    v.setDescriptions({&one, 1});
    ASSERT_EQ(v.columns().size(), 3u);
    EXPECT_EQ(v.columns()[0].name, jx::ImmutableString("Title"));
    EXPECT_EQ(v.columns()[1].name, jx::ImmutableString("Size"));
    EXPECT_TRUE(v.columns()[1].isExpand());
    EXPECT_EQ(v.columns()[1].prefWidth, 70);
    EXPECT_EQ(v.columns()[2].name, jx::ImmutableString("Date"));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Two 100 pixel columns separated by the gap: with spacing 5 they cover 0 to 100 and 105 to 205.
// The weights keep their defaults, which add up to 2; the adaptive tests depend on that sum.
std::vector<ListColumn> twoColumns(int32_t spacing) {
    std::vector<ListColumn> c(2);
    c[0].width = 100;
    c[1].x = 100 + spacing;
    c[1].width = 100;
    return c;
}

TEST(ColumnDivider, GrabZonesForMouseAndTouch) {
    // 96 DPI, spacing 5: mouse hit width 9, touch 40.
    const std::vector<ListColumn> c = twoColumns(5);
    struct Probe {
        int32_t x, hitWidth, expected;
    };
    // The zone is centred on the middle of the gap, 102.5, and reaches half the hit width to each
    // side: 102.5 - 4.5 = 98 to 102.5 + 4.5 = 107, both included. For touch, 82.5 to 122.5 leaves
    // the whole pixels 83 to 122.
    const Probe probes[] = {{97, 9, -1},
                            {98, 9, 0},
                            {107, 9, 0},
                            {108, 9, -1},
                            {82, 40, -1},
                            {83, 40, 0},
                            {122, 40, 0},
                            {123, 40, -1},
                            // the divider after the last column is never found
                            {205, 40, -1}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ(columnDividerAtX(c, p.x, p.hitWidth, 5), p.expected);
    }
    std::vector<ListColumn> hidden = c;
    hidden[0].setHidden(true);
    // Lookup ignores the hidden flag and still finds the divider; it is the drag that refuses a
    // hidden column.
    EXPECT_EQ(columnDividerAtX(hidden, 100, 9, 5), 0);
    EXPECT_FALSE(dragColumnDivider(hidden, 0, 130, 0, LayoutGapDrag::Fixed, 5));
}

TEST(ColumnDivider, AdaptiveDragMovesWeight) {
    std::vector<ListColumn> c = twoColumns(0);
    // The two columns share 200 pixels and a total weight of 2, so 120 pixels become 120 / 200 * 2
    // = 1.2 and the neighbour gets the remaining 0.8.
    ASSERT_TRUE(dragColumnDivider(c, 0, 120, 0, LayoutGapDrag::Adaptive, 0));
    EXPECT_DOUBLE_EQ(c[0].sizeOrWeight, 1.2);
    EXPECT_DOUBLE_EQ(c[1].sizeOrWeight, 0.8);
}

TEST(ColumnDivider, AdaptiveDragKeepsTheNeighbour) {
    std::vector<ListColumn> c = twoColumns(0);
    c[1].minWidth = 30;
    // The pointer is far outside, but the neighbour keeps its minimum of 30, which leaves 170 of
    // 200 pixels, or weight 1.7.
    ASSERT_TRUE(dragColumnDivider(c, 0, 1000, 0, LayoutGapDrag::Adaptive, 0));
    EXPECT_DOUBLE_EQ(c[0].sizeOrWeight, 1.7); // 170 of 200
    EXPECT_DOUBLE_EQ(c[1].sizeOrWeight, 0.3);
    c = twoColumns(0);
    ASSERT_TRUE(dragColumnDivider(c, 0, 1000, 0, LayoutGapDrag::Adaptive, 0));
    // Even with a minimum of 0 the neighbour keeps one pixel: 1 / 200 * 2 = 0.01.
    EXPECT_DOUBLE_EQ(c[1].sizeOrWeight, 0.01); // one pixel is left
    c = twoColumns(0);
    c[0].sizeOrWeight = 0.0;
    // A column of weight 0.0 cannot take part in an adaptive drag, so the call reports no change.
    EXPECT_FALSE(dragColumnDivider(c, 0, 120, 0, LayoutGapDrag::Adaptive, 0));
}

TEST(ColumnDivider, FixedDragStopsAtItsBounds) {
    std::vector<ListColumn> c = twoColumns(0);
    c[0].minWidth = 20;
    c[0].maxWidth = 150;
    struct Step {
        int32_t x;
        double width;
    };
    const Step steps[] = {{130, 130}, {500, 150}, {5, 20}, {-50, 20}};
    for (const Step& s : steps) {
        // The pointer is 3 pixels past the divider and the grab offset is 3, so the divider lands
        // on s.x; as column 0 starts at 0, that is also its width before clamping to 20 and 150.
        // The result is not checked because the last step repeats the width 20.
        dragColumnDivider(c, 0, s.x + 3, 3, LayoutGapDrag::Fixed, 0);
        EXPECT_EQ(c[0].sizeOrWeight, s.width);
    }
    // 23 - 3 = 20 is the width already set, so nothing changes.
    EXPECT_FALSE(dragColumnDivider(c, 0, 23, 3, LayoutGapDrag::Fixed, 0));
    c[0].minWidth = 0;
    dragColumnDivider(c, 0, -50, 0, LayoutGapDrag::Fixed, 0);
    EXPECT_EQ(c[0].sizeOrWeight, 1.0);                                      // at least 1 pixel
    EXPECT_FALSE(dragColumnDivider(c, 1, 300, 0, LayoutGapDrag::Fixed, 0)); // no column after it
    EXPECT_FALSE(dragColumnDivider(c, 0, 300, 0, LayoutGapDrag::Off, 0));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(SkinSpacing, ExplicitValueWinsUntilReset) {
    SkinSpacing s;
    // skinChanged and set return whether the effective spacing or its origin changed, which tells
    // the caller if a new layout is needed.
    EXPECT_TRUE(s.skinChanged(5));
    EXPECT_EQ(s.effective(), 5);
    EXPECT_EQ(s.reported(), SkinSpacing::kDefault);
    EXPECT_FALSE(s.set(SkinSpacing::kDefault, 5)); // not explicit: nothing
    EXPECT_TRUE(s.set(4, 5));
    EXPECT_EQ(s.reported(), 4);
    // While 4 is explicit, the skin's new gap of 8 has no visible effect, so no change is
    // reported.
    EXPECT_FALSE(s.skinChanged(8)); // a style change never overrides it
    EXPECT_EQ(s.effective(), 4);
    EXPECT_FALSE(s.set(4, 8));
    // Resetting needs the current skin gap as the second argument, because it becomes the
    // effective value immediately.
    EXPECT_TRUE(s.set(SkinSpacing::kDefault, 8)); // the skin's gap at once
    EXPECT_EQ(s.effective(), 8);
    EXPECT_EQ(s.reported(), SkinSpacing::kDefault);
    EXPECT_TRUE(s.skinChanged(6));
    EXPECT_EQ(s.effective(), 6);
}

TEST(ChangeColumnSizing, ResetsWeightsOnlyAcrossClasses) {
    std::vector<ListColumn> c(2);
    c[0].sizeOrWeight = 140.0;
    c[1].sizeOrWeight = 0.0;
    // Both modes are fixed, so the 140 pixels keep their meaning and are kept.
    changeColumnSizing(c, ColumnSizing::HeaderFixed, ColumnSizing::FullFixed);
    EXPECT_EQ(c[0].sizeOrWeight, 140.0);
    // Across classes the number would change its unit: 140 pixels would be read as a weight of
    // 140. All weights therefore restart at 1.0.
    changeColumnSizing(c, ColumnSizing::FullFixed, ColumnSizing::FullAdaptive);
    EXPECT_EQ(c[0].sizeOrWeight, 1.0);
    EXPECT_EQ(c[1].sizeOrWeight, 1.0);
    c[0].sizeOrWeight = 1.3;
    changeColumnSizing(c, ColumnSizing::FullAdaptive, ColumnSizing::HeaderAdaptive);
    EXPECT_EQ(c[0].sizeOrWeight, 1.3);
    // Off belongs with the fixed modes, so the weight 1.3 is dropped for 0.0, meaning no dragged
    // width.
    changeColumnSizing(c, ColumnSizing::HeaderAdaptive, ColumnSizing::Off);
    EXPECT_EQ(c[0].sizeOrWeight, 0.0);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(PlaceCellSpan, SpansInsetsAndHiddenColumns) {
    // Four columns of 50 with gaps of 10: x 0, 60, 120, 180.
    std::vector<ListColumn> c(4);
    for (int i = 0; i < 4; ++i) {
        c[size_t(i)].x = i * 60;
        c[size_t(i)].width = 50;
    }
    // The first four values are the left inset 4, the right inset 6, and the reach into the gap
    // before (3) and after (2) a cell. At the row's outer edges the insets replace the reach.
    const CellSpanInsets in{4, 6, 3, 2, 0};
    struct Row {
        const char* what;
        int32_t first, span;
        bool gone;
        int32_t next, x, width;
    };
    // Column 1 spans 60 - 3 = 57 to 110 + 2 = 112, width 55. Column 0 runs from 4 to 52, width 48,
    // and column 3 from 177 to 230 - 6 = 224, width 47. The next value is the column at which the
    // following cell starts.
    const Row rows[] = {
        {"first column starts after the left inset", 0, 1, false, 1, 4, 48},
        {"middle column reaches into both gaps", 1, 1, false, 2, 57, 55},
        {"two columns", 1, 2, false, 3, 57, 115},
        {"span 0 takes every remaining column", 1, 0, false, 4, 57, 167},
        {"span past the end takes the rest", 2, 9, false, 4, 117, 107},
        {"last column ends before the right inset", 3, 1, false, 4, 177, 47},
        {"past the last column", 4, 1, true, 4, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const CellSpanPlace p = placeCellSpan(c, r.first, r.span, 0, 3, in);
        EXPECT_EQ(p.gone, r.gone);
        EXPECT_EQ(p.next, r.next);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(p.width, r.width);
    }
    c[2].setHidden(true);
    EXPECT_TRUE(placeCellSpan(c, 2, 1, 0, 3, in).gone);
    // A span ending on a hidden column ends at the last visible one.
    const CellSpanPlace p = placeCellSpan(c, 1, 2, 0, 3, in);
    EXPECT_EQ(p.width, 50 + 3 + 2);
    // The cell would run from the inset 4 to 2 + 2 = 4, leaving no width.
    c[0].width = 2;
    EXPECT_EQ(placeCellSpan(c, 0, 1, 0, 3, in).width, 0); // below 1
}

} // namespace
} // namespace qv
