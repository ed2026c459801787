#include "render/skyline.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qv {
namespace {

std::vector<std::pair<int, int>> nodesOf(const Skyline& s) {
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < s.nodeCount(); ++i) out.emplace_back(s.nodes()[i].x, s.nodes()[i].y);
    return out;
}

using Nodes = std::vector<std::pair<int, int>>;

TEST(Skyline, PlacesRectanglesAtTheLowestPlaceAndRaisesTheOutline) {
    Skyline s;
    ASSERT_TRUE(s.init(256, 256, 0));
    EXPECT_EQ(s.capacity(), 256);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(s.findPosition(3, 3, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 3}, {3, 0}}));
    EXPECT_EQ(s.areaUnder(), 9);
    ASSERT_TRUE(s.findPosition(13, 13, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 0));
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 3}, {3, 13}, {16, 0}}));
}

TEST(Skyline, EqualTopsPreferTheNarrowerSpanThenTheLeftmost) {
    Skyline s;
    ASSERT_TRUE(s.init(100, 100, 16));
    // Outline (0,10) (20,0) (30,10) (60,0): two gaps at y 0, of widths 10 and 40.
    const SkylineRect rects[] = {{0, 0, 20, 10}, {30, 0, 30, 10}};
    ASSERT_TRUE(s.buildFromRects(rects, 2));
    ASSERT_EQ(nodesOf(s), (Nodes{{0, 10}, {20, 0}, {30, 10}, {60, 0}}));
    int32_t x = 0, y = 0;
    ASSERT_TRUE(s.findPosition(5, 5, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(20, 0)) << "narrower span wins";

    Skyline t;
    ASSERT_TRUE(t.init(100, 100, 16));
    const SkylineRect same[] = {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 60, 10}};
    ASSERT_TRUE(t.buildFromRects(same, 3));
    ASSERT_TRUE(t.findPosition(5, 5, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 0)) << "equal spans keep the leftmost";
}

TEST(Skyline, FullWidthRectangleRaisesEverything) {
    Skyline s;
    ASSERT_TRUE(s.init(64, 64, 8));
    int32_t x = 0, y = 0;
    ASSERT_TRUE(s.findPosition(10, 5, x, y));
    ASSERT_TRUE(s.findPosition(64, 7, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 5));
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 12}}));
    EXPECT_FALSE(s.findPosition(65, 1, x, y));
    EXPECT_FALSE(s.findPosition(1, 53, x, y)) << "52 rows remain";
    EXPECT_TRUE(s.findPosition(1, 52, x, y));
}

TEST(Skyline, RebuildFromRectsGivesTheUpperEnvelope) {
    Skyline s;
    ASSERT_TRUE(s.init(256, 256, 4));
    const SkylineRect rects[] = {{3, 0, 13, 13}, {0, 0, 3, 3}};
    ASSERT_TRUE(s.buildFromRects(rects, 2));
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 3}, {3, 13}, {16, 0}}));
    // Overlapping rectangles: the highest bottom wins where they overlap.
    const SkylineRect overlap[] = {{0, 0, 50, 10}, {20, 0, 10, 30}, {40, 5, 20, 20}};
    ASSERT_TRUE(s.buildFromRects(overlap, 3));
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 10}, {20, 30}, {30, 10}, {40, 25}, {60, 0}}));
    EXPECT_GE(s.capacity(), 7);
    // No rectangles: nothing changes.
    EXPECT_TRUE(s.buildFromRects(overlap, 0));
    EXPECT_EQ(s.nodeCount(), 5);
}

TEST(Skyline, GrowingTheWidthAppendsANodeAtTheOldEdge) {
    Skyline s;
    ASSERT_TRUE(s.init(32, 32, 1));
    int32_t x = 0, y = 0;
    ASSERT_TRUE(s.findPosition(32, 8, x, y));
    s.setSize(64, 32);
    EXPECT_EQ(nodesOf(s), (Nodes{{0, 8}, {32, 0}}));
    ASSERT_TRUE(s.findPosition(20, 20, x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(32, 0));
}

} // namespace
} // namespace qv
