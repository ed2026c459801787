// The grid: track syntax, template areas, line decoding, placement, track
// sizing, alignment and the measurement.
#include <gtest/gtest.h>

#include <clocale>
#include <random>

#include "layout_test_widgets.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"

namespace qv::test {
namespace {

// Lengths are in pixels, so len(100) matches both "100px" and a bare "100" in the syntax table.
GridBreadth len(float v) {
    return {kBreadthLength, v};
}
GridBreadth fr(float v) {
    return {kBreadthFr, v};
}
// A track written as one breadth has that breadth as minimum and maximum. "1fr" therefore has a
// fraction as its minimum as well, unlike "minmax(auto, 1fr)", and FractionsShareTheFreeSpace
// depends on that difference.
GridTrackSize both(GridBreadth b) {
    return {b, b};
}

TEST(GridTrackSyntax, ParsesListsAndStopsAtTheFirstFault) {
    // When ok is false, tracks still lists what was read before the fault. In "100px 10em 1fr" the
    // 10 counts as a bare length and the fault is at "em", so 100 and 10 stay while 1fr is not
    // reached. Values are also held to a range: "-4px" becomes 0 and "99999fr" becomes 30000.
    struct Case {
        const char* text;
        bool ok;
        std::vector<GridTrackSize> tracks;
    } cases[] = {
        {"100px 1fr 2fr", true, {both(len(100)), both(fr(1)), both(fr(2))}},
        {"repeat(3, minmax(40, 1fr))", true, {{len(40), fr(1)}, {len(40), fr(1)}, {len(40), fr(1)}}},
        {"[a] auto [b] fit-content(200px)", true, {both({kBreadthAuto, 0}), both({kBreadthFitContent, 200})}},
        {"10px, 20px", false, {both(len(10))}},
        {"repeat(0, 1fr)", false, {}},
        {"repeat(128, 1fr)", false, {}},
        {"repeat(2,)", true, {}},
        {"100px 10em 1fr", false, {both(len(100)), both(len(10))}},
        {"10px inf 5px", false, {both(len(10))}},
        {"nan", false, {}},
        {"fit-content(inf)", false, {}},
        {"1e2 +3px -4px", true, {both(len(100)), both(len(3)), both(len(0))}},
        {"99999fr min-content max-content",
         true,
         {both(fr(30000)), both({kBreadthMinContent, 0}), both({kBreadthMaxContent, 0})}},
        {"", true, {}},
        {"repeat(2, 1px", false, {}},
        {"minmax(auto 1fr)", true, {{{kBreadthAuto, 0}, fr(1)}}},
        {"autox", false, {}},
        {"1.5frx", false, {both(len(1.5f))}},
        {"[open", true, {}},
    };
    for (const Case& c : cases) {
        GridTrackList list;
        // The list starts with a stray 7px track so that the size check fails if the parser
        // appends instead of replacing. For "" the expected size is 0, not 1.
        list.push_back(both(len(7)));
        EXPECT_EQ(parseGridTrackList(c.text, list), c.ok) << c.text;
        ASSERT_EQ(list.size(), c.tracks.size()) << c.text;
        for (uint32_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], c.tracks[i]) << c.text << " #" << i;
    }
    GridTrackList many;
    // 127 is the highest repeat count accepted; the table above has 128 and 0 as faults.
    EXPECT_TRUE(parseGridTrackList("repeat(127, 1fr)", many));
    EXPECT_EQ(many.size(), 127u);
    // The repeat count is legal here, but 127 * 9 = 1143 tracks do not fit. The call reports
    // failure and the list stays filled up to kMaxGridTracks.
    EXPECT_FALSE(parseGridTrackList("repeat(127, 1px 1px 1px 1px 1px 1px 1px 1px 1px)", many));
    EXPECT_EQ(many.size(), kMaxGridTracks) << "a list holds a bounded number of tracks";
}

TEST(GridTrackSyntax, NumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = old ? old : "C";
    // The French locale is tried only if the German one cannot be set. When both fail the process
    // locale is unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    GridTrackList list;
    EXPECT_TRUE(parseGridTrackList("1.5fr 2.25px", list));
    // The locale belongs to the whole process, so it is put back before ASSERT_EQ, which can leave
    // the test early.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], both(fr(1.5f)));
    EXPECT_EQ(list[1], both(len(2.25f)));
}

TEST(GridTemplateAreas, AreasSpanFromFirstToLastCell) {
    GridAreaList areas;
    parseGridTemplateAreas("\"a a b\"\n\"a a b\"", areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].name.sv(), "a");
    EXPECT_EQ(areas[0].rowStart, 1);
    EXPECT_EQ(areas[0].rowEnd, 3);
    EXPECT_EQ(areas[0].columnStart, 1);
    EXPECT_EQ(areas[0].columnEnd, 3);
    EXPECT_EQ(areas[1].name.sv(), "b");
    EXPECT_EQ(areas[1].columnStart, 3);
    EXPECT_EQ(areas[1].columnEnd, 4);
    EXPECT_EQ(areas[1].rowEnd, 3);
    parseGridTemplateAreas("head head / . main", areas);
    ASSERT_EQ(areas.size(), 2u) << "\".\" creates nothing";
    EXPECT_EQ(areas[1].name.sv(), "main");
    EXPECT_EQ(areas[1].rowStart, 2);
    EXPECT_EQ(areas[1].columnStart, 2);
    // Unequal rows and L shapes are not checked.
    parseGridTemplateAreas("'x y' 'y'", areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[1].columnStart, 2);
    EXPECT_EQ(areas[1].columnEnd, 2);
    EXPECT_EQ(areas[1].rowEnd, 3);
    parseGridTemplateAreas("", areas);
    EXPECT_TRUE(areas.empty());
    // Cells beyond line 127 are dropped.
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "c" + std::to_string(i) + " ";
    parseGridTemplateAreas(wide, areas);
    EXPECT_EQ(areas.size(), 126u) << "the last column ends on line 127";
}

// Input is a pair of 1-based lines where 0 means automatic and a negative value means a span;
// output is a 0-based range without its last index. {3, -2} starts at index 2 and spans two,
// giving 2 to 4. {-5, 2} would start at 1 - 5 = -4, so it is moved to 0 and keeps its length of
// five. Without any line the result is -1, -1 and the span alone.
TEST(GridLines, DecodeToHalfOpenRanges) {
    struct Case {
        int32_t s, e;
        bool definite;
        int32_t first, last, span;
    } cases[] = {
        {2, 2, true, 1, 2, 1},    {3, -2, true, 2, 4, 1},    {-2, 4, true, 1, 3, 1},
        {2, 5, true, 1, 4, 1},    {2, 0, true, 1, 2, 1},     {0, 3, true, 1, 2, 1},
        {0, 1, true, 0, 1, 1},    {-3, 0, false, -1, -1, 3}, {0, -2, false, -1, -1, 2},
        {0, 0, false, -1, -1, 1}, {-5, 2, true, 0, 5, 1},
    };
    for (const Case& c : cases) {
        // No case expects a 9, so an output that the function leaves unwritten shows up as a
        // failure.
        int32_t f = 9, l = 9, span = 9;
        EXPECT_EQ(decodeGridLines(c.s, c.e, f, l, span), c.definite) << c.s << "," << c.e;
        EXPECT_EQ(f, c.first) << c.s << "," << c.e;
        EXPECT_EQ(l, c.last) << c.s << "," << c.e;
        EXPECT_EQ(span, c.span) << c.s << "," << c.e;
    }
}

// Only the spans are set. The positions keep the defaults of GridItem, which placeGridItems takes
// as still to be placed.
GridItem autoItem(int32_t columnSpan = 1, int32_t rowSpan = 1) {
    GridItem it;
    it.columnSpan = columnSpan;
    it.rowSpan = rowSpan;
    return it;
}

// Indices are 0-based and the last one is exclusive: fixedItem(0, 1, 0, 1) is the single cell in
// the top left corner.
GridItem fixedItem(int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
    GridItem it;
    it.columnFirst = c0, it.columnLast = c1, it.rowFirst = r0, it.rowLast = r1;
    return it;
}

TEST(GridPlacement, FlowsSparseDenseAndByColumns) {
    // Sparse row flow: the wide item does not fit after the first, so the
    // cursor moves on; dense fills the hole with the later item.
    GridItems items;
    items.push_back(autoItem());
    items.push_back(autoItem(3));
    items.push_back(autoItem());
    // Both counts are read and written by the call. Row flow keeps the three columns and lets rows
    // grow from 0: the wide item needs a whole row and takes row 1, which leaves the third item
    // for row 2.
    int32_t columns = 3, rows = 0;
    placeGridItems(items, QVGrid::kFlowRow, columns, rows);
    EXPECT_EQ(items[1].rowFirst, 1);
    EXPECT_EQ(items[2].rowFirst, 2) << "sparse: after the end of a row, the next row";
    EXPECT_EQ(items[2].columnFirst, 0);
    EXPECT_EQ(rows, 3);
    // Placement wrote its result into the items, so the first indices go back to -1 before the
    // same list is placed again. Otherwise the items would count as already positioned.
    for (auto& it : items) it.columnFirst = it.rowFirst = -1;
    columns = 3, rows = 0;
    placeGridItems(items, QVGrid::kFlowRowDense, columns, rows);
    EXPECT_EQ(items[2].rowFirst, 0) << "dense: the hole after the first item";
    EXPECT_EQ(items[2].columnFirst, 1);
    EXPECT_EQ(rows, 2);

    // Column flow fills columns top to bottom.
    GridItems col;
    for (int i = 0; i < 5; ++i) col.push_back(autoItem());
    // In column flow the row count is the fixed one. Five items at two per column need three
    // columns.
    columns = 0, rows = 2;
    placeGridItems(col, QVGrid::kFlowColumn, columns, rows);
    EXPECT_EQ(col[1].columnFirst, 0);
    EXPECT_EQ(col[1].rowFirst, 1);
    EXPECT_EQ(col[2].columnFirst, 1);
    EXPECT_EQ(col[4].columnFirst, 2);
    EXPECT_EQ(columns, 3);

    // Definite items first, then one-axis items, then the automatic ones.
    GridItems mixed;
    mixed.push_back(autoItem());
    mixed.push_back(fixedItem(0, 1, 0, 1));
    // This item has a definite row but an automatic column. With cell 0,0 taken by the fixed item
    // it gets column 1, which fills row 0 and pushes the automatic item to row 1 although that
    // item is first in the list.
    GridItem rowOnly = autoItem();
    rowOnly.rowFirst = 0, rowOnly.rowLast = 1;
    mixed.push_back(rowOnly);
    columns = 2, rows = 0;
    placeGridItems(mixed, QVGrid::kFlowRow, columns, rows);
    EXPECT_EQ(mixed[2].columnFirst, 1) << "the first free column of its row";
    EXPECT_EQ(mixed[0].rowFirst, 1);
    EXPECT_EQ(mixed[0].columnFirst, 0);
}

// The widget context is declared before the grid, so it is constructed first and destroyed last.
class GridTest : public ::testing::Test {
protected:
    ScopedWidgetContext scoped;
    QVGrid grid;
    FixedChild* add(int32_t w, int32_t h, int32_t minW = 0, int32_t maxW = kUnlimitedSize) {
        auto* c = new FixedChild(w, h, minW, maxW);
        grid.insertChild(c, 0, nullptr, 0);
        return c;
    }
    // Lays the grid out directly, without a window tree. The layout is invalidated on each call
    // because tests repeat the same size after changing a single setting. Both sizes must fit in
    // 16 bits. The rectangles come back in child order, not in placement order.
    std::vector<jx::Rect> layout(int32_t w, int32_t h) {
        grid.setRect({0, 0, w, h});
        grid.invalidateLayout(3, false);
        grid.layoutAtSize({uint16_t(w), uint16_t(h)});
        return childRects(grid);
    }
    // Runs the column sizing steps by hand with no gap. Nothing is placed here, so items must
    // already carry their column range. Content is measured before the fractions are expanded,
    // since a fraction track may not end up below the base size that its content gave it.
    std::vector<float> columnSizes(const char* text, int32_t width, const GridItems& items = {}) {
        GridTrackList list;
        parseGridTrackList(text, list);
        GridTracks tracks;
        buildGridTracks(tracks, int32_t(list.size()), list, GridTrackSize{});
        sizeSingleSpanItems(tracks, items, 0);
        sizeSpanningItems(tracks, items, 0, 0);
        expandFlexibleTracks(tracks, float(width), 0);
        std::vector<float> out;
        for (auto& t : tracks) out.push_back(t.baseSize);
        return out;
    }
};

TEST_F(GridTest, FractionsShareTheFreeSpace) {
    EXPECT_EQ(columnSizes("1fr 2fr", 300), (std::vector<float>{100, 200}));
    // The shares of 33.3 and 66.7 come out as whole pixels that still add up to 100.
    EXPECT_EQ(columnSizes("1fr 2fr", 100), (std::vector<float>{33, 67}));
    GridItem big = fixedItem(0, 1, 0, 1);
    big.minWidth = 150;
    GridItems items;
    items.push_back(big);
    // An equal share would be 300 / 3 = 100, less than the 150 the item needs. The first track
    // keeps 150 and the other two split the remaining 150.
    EXPECT_EQ(columnSizes("minmax(auto, 1fr) 1fr 1fr", 300, items), (std::vector<float>{150, 75, 75}));
    EXPECT_EQ(columnSizes("1fr 1fr 1fr", 300, items), (std::vector<float>{100, 100, 100}))
        << "a plain fr track gets no content minimum";
}

TEST_F(GridTest, AutoTracksAndContentAlignment) {
    grid.setTemplateColumns("auto auto");
    add(40, 10);
    add(60, 10);
    // The two tracks take 40 + 60 of 200, so 100 is free. Space around gives each track 50, half
    // of it in front: 25, then 25 + 40 + 50 = 115. Space evenly makes three gaps of 33.3, so the
    // second track starts at 106.7, cut to 106. Stretch adds 50 to each track.
    struct Case {
        int32_t justify;
        int32_t x0, x1, w0;
    } cases[] = {
        {QVGrid::kContentStart, 0, 40, 40},         {QVGrid::kContentCenter, 50, 90, 40},
        {QVGrid::kContentEnd, 100, 140, 40},        {QVGrid::kContentSpaceBetween, 0, 140, 40},
        {QVGrid::kContentSpaceAround, 25, 115, 40}, {QVGrid::kContentSpaceEvenly, 33, 106, 40},
        {QVGrid::kContentStretch, 0, 90, 40},
    };
    for (const Case& c : cases) {
        grid.setJustifyContent(c.justify);
        const auto r = layout(200, 10);
        EXPECT_EQ(r[0].x, c.x0) << c.justify;
        EXPECT_EQ(r[1].x, c.x1) << c.justify;
        EXPECT_EQ(r[0].width, c.justify == QVGrid::kContentStretch ? 90 : c.w0) << c.justify;
    }
    // Stretch only widens tracks with an auto breadth.
    grid.setTemplateColumns("40px 60px");
    grid.setJustifyContent(QVGrid::kContentStretch);
    const auto fixed = layout(200, 10);
    EXPECT_EQ(fixed[0], (jx::Rect{0, 0, 40, 10}));
    EXPECT_EQ(fixed[1], (jx::Rect{40, 0, 60, 10}));
}

TEST_F(GridTest, ItemsAlignInTheirAreas) {
    grid.setTemplateColumns("100px");
    grid.setTemplateRows("50px");
    auto* c = add(30, 20, 0, 60);
    auto r = layout(300, 300);
    EXPECT_EQ(r[0], (jx::Rect{0, 0, 60, 50})) << "stretch stops at the maximum, at the start";
    // Value 4 aligns to the end, x = 100 - 30 = 70, and value 3 centers, y = (50 - 20) / 2 = 15.
    // Once an item is not stretched it falls back to its preferred size.
    setGridJustifySelf(c, 4);
    setGridAlignSelf(c, 3);
    r = layout(300, 300);
    EXPECT_EQ(r[0], (jx::Rect{70, 15, 30, 20}));
    grid.setJustifyItems(QVGrid::kItemsStart);
    // 0 hands the choice back to the container, so the start alignment set on the grid applies.
    setGridJustifySelf(c, 0);
    r = layout(300, 300);
    EXPECT_EQ(r[0].x, 0);
    EXPECT_EQ(r[0].width, 30);
}

TEST_F(GridTest, SpansGapsAndTheEndOnLineOne) {
    grid.setTemplateColumns("50px 50px 50px");
    grid.setColumnGap(10);
    grid.setRowGap(-30);
    auto* a = add(10, 10);
    setGridColumnStart(a, 1);
    setGridColumnEnd(a, -3);
    auto* b = add(10, 10);
    setGridColumnEnd(b, 1);
    setGridRowStart(b, 2);
    auto r = layout(300, 300);
    EXPECT_EQ(r[0].width, 170);
    EXPECT_EQ(r[1].x, 0) << "an automatic start ending on line 1 takes the first track";
    EXPECT_EQ(r[1].width, 50);
    for (auto& rr : r) {
        EXPECT_GE(rr.width, 0);
        EXPECT_GE(rr.height, 0);
    }
    // Spanned tracks grow to hold the item across a negative gap.
    setGridRowStart(a, 1);
    setGridRowEnd(a, 3);
    // The template alone gives the two spanned rows 10 + 10 - 30 = -10, which is 20 short of the
    // child's height.
    grid.setTemplateRows("10px 10px");
    r = layout(300, 300);
    EXPECT_EQ(r[0].height, 10);
}

TEST_F(GridTest, OrderPlacesButKeepsTheChildList) {
    grid.setTemplateColumns("10px 10px 10px");
    auto* a = add(5, 5);
    auto* b = add(5, 5);
    auto* c = add(5, 5);
    setGridOrder(c, -1);
    // The order changes only which cell a child gets. The rectangles stay in child order, so r[2]
    // is c, now placed first.
    auto r = layout(100, 100);
    EXPECT_EQ(r[2].x, 0);
    EXPECT_EQ(r[0].x, 10);
    EXPECT_EQ(r[1].x, 20);
    EXPECT_EQ(grid.firstChild(), a);
    setGridOrder(c, 0);
    r = layout(100, 100);
    EXPECT_EQ(r[1].x, 10) << "equal orders keep child order";
    // Line numbers are held to -127 through 127 and the order to at most 2047.
    setGridRowStart(b, 300);
    EXPECT_EQ(getGridRowStart(b), 127);
    setGridRowStart(b, -300);
    EXPECT_EQ(getGridRowStart(b), -127);
    setGridOrder(b, 5000);
    EXPECT_EQ(getFlexOrder(b), 2047);
    EXPECT_EQ(getGridRowStart(b), -127) << "the order leaves the lines alone";
}

TEST_F(GridTest, MeasuresTracksWithoutDistributing) {
    grid.setTemplateColumns("100px 1fr");
    grid.setColumnGap(10);
    PreferredSize ps;
    grid.calculateContentPreferredSize(ps, {});
    EXPECT_EQ(ps, (PreferredSize{0, 120, kUnlimitedSize, 0, 0, kUnlimitedSize, 0}));
    grid.setTemplateColumns("auto auto");
    grid.setColumnGap(0);
    grid.setRowGap(5);
    add(30, 10);
    add(50, 20);
    add(40, 15);
    grid.calculateContentPreferredSize(ps, {});
    // The children fill two columns row by row: 30 and 40 share the first, 50 has the second, so
    // the width is 40 + 50.
    EXPECT_EQ(ps.prefWidth, 90);
    EXPECT_EQ(ps.prefHeight, 20 + 5 + 15);
}

TEST_F(GridTest, RandomGridsKeepChildrenInsideWithoutOverlaps) {
    // The fixed seed makes a failing round repeat with the same build; the round number in each
    // message identifies it.
    std::mt19937 rng(1151);
    const char* lists[] = {"1fr 2fr 1fr", "repeat(4, minmax(auto, 1fr))", "50px 1fr", "auto 1fr auto",
                           "repeat(3, fit-content(80px))"};
    for (int round = 0; round < 150; ++round) {
        grid.deleteAllChildren();
        grid.setTemplateColumns(lists[rng() % 5]);
        grid.setAutoFlow(int32_t(rng() % 4));
        grid.setColumnGap(int32_t(rng() % 5));
        grid.setRowGap(int32_t(rng() % 5));
        const int n = 1 + int(rng() % 24);
        for (int i = 0; i < n; ++i) {
            auto* c = add(1 + int32_t(rng() % 30), 1 + int32_t(rng() % 30), 0, 40);
            // Only spans of one or two are requested, never a definite line. Two children
            // therefore cannot ask for the same cell, which is what makes the overlap check below
            // valid.
            if (rng() % 3 == 0) setGridColumnStart(c, -int32_t(1 + rng() % 2));
            if (rng() % 4 == 0) setGridOrder(c, int32_t(rng() % 3) - 1);
        }
        PreferredSize ps;
        grid.calculateContentPreferredSize(ps, {});
        // The area must be large enough for the containment checks to hold. Even 24 children in
        // separate rows need at most 24 * (30 + 4) = 816 of the 2400 in height.
        const int32_t w = std::max(ps.prefWidth, 2000), h = 40 * 60;
        const auto r = layout(w, h);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_GE(r[i].x, 0) << round;
            EXPECT_GE(r[i].y, 0) << round;
            EXPECT_LE(r[i].x + r[i].width, w) << round;
            EXPECT_LE(r[i].y + r[i].height, h) << round;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r[i].intersects(r[j])) << round << " " << i << " " << j;
        }
    }
}

} // namespace
} // namespace qv::test
