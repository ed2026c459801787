#include "render/skyline.h"

#include <gtest/gtest.h>

#include <random>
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

// The height of the outline over every column.
std::vector<int> columnHeights(const Skyline& s) {
    std::vector<int> h(size_t(s.width()), -1);
    for (int32_t i = 0; i < s.nodeCount(); ++i) {
        const int end = i + 1 < s.nodeCount() ? s.nodes()[i + 1].x : s.width();
        for (int x = s.nodes()[i].x; x < end; ++x) h[size_t(x)] = s.nodes()[i].y;
    }
    return h;
}

TEST(Skyline, RandomPlacementsNeverOverlapAndMatchTheirEnvelope) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        Skyline s;
        ASSERT_TRUE(s.init(256, 256, 1));
        std::vector<SkylineRect> placed;
        std::vector<uint8_t> used(256 * 256, 0);
        for (int i = 0; i < 300; ++i) {
            const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
            int32_t x = 0, y = 0;
            if (!s.findPosition(w, h, x, y)) continue;
            ASSERT_GE(x, 0);
            ASSERT_GE(y, 0);
            ASSERT_LE(x + w, 256);
            ASSERT_LE(y + h, 256);
            for (int yy = y; yy < y + h; ++yy)
                for (int xx = x; xx < x + w; ++xx) {
                    ASSERT_EQ(used[size_t(yy * 256 + xx)], 0) << "overlap at " << xx << "," << yy;
                    used[size_t(yy * 256 + xx)] = 1;
                }
            placed.push_back({int16_t(x), int16_t(y), int16_t(w), int16_t(h)});
            // Every column's outline lies at or below everything placed in it.
            const auto heights = columnHeights(s);
            for (int xx = x; xx < x + w; ++xx) ASSERT_GE(heights[size_t(xx)], y + h);
        }
        ASSERT_GT(placed.size(), 20u);
        // Rebuilding from the placed rectangles gives their upper envelope.
        Skyline r;
        ASSERT_TRUE(r.init(256, 256, 1));
        ASSERT_TRUE(r.buildFromRects(placed.data(), int32_t(placed.size())));
        std::vector<int> envelope(256, 0);
        for (const SkylineRect& rc : placed)
            for (int xx = rc.x; xx < rc.x + rc.w; ++xx)
                envelope[size_t(xx)] = std::max(envelope[size_t(xx)], rc.y + rc.h);
        EXPECT_EQ(columnHeights(r), envelope) << "round " << round;
        for (int32_t i = 1; i < r.nodeCount(); ++i) {
            ASSERT_GT(r.nodes()[i].x, r.nodes()[i - 1].x);
            ASSERT_NE(r.nodes()[i].y, r.nodes()[i - 1].y) << "neighbours of equal height are merged";
        }
    }
}

} // namespace
} // namespace qv
