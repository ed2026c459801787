#include "ui/lists/list_columns.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ListColumnVector, CellConstraintsOnlyGrow) {
    ListColumnVector v;
    EXPECT_TRUE(v.accumulate(2, 10, 40, 200, 1));
    ASSERT_EQ(v.columns().size(), 3u);
    const ListColumn& c = v.columns()[2];
    EXPECT_EQ(c.minWidth, 10);
    EXPECT_EQ(c.prefWidth, 40);
    EXPECT_EQ(c.maxWidth, 10000); // starts at 10000 and only grows
    EXPECT_EQ(c.gravity, 1u);
    EXPECT_FALSE(v.accumulate(2, 5, 30, 100, 1));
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
    v.columns()[1].prefWidth = 70;
    ASSERT_EQ(v.columns().size(), 3u);
    EXPECT_TRUE(v.columns()[1].isExpand());

    ColumnInfo one;
    one.name = jx::ImmutableString("Title");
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
