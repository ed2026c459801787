#include "base/log_scale.h"
#include "base/rect.h"
#include "base/rect_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using jx::Rect;

TEST(Rect, PointsAndEmptiness) {
    Rect r{10, 20, 5, 4};
    EXPECT_TRUE(r.containsPoint(10, 20));
    EXPECT_TRUE(r.containsPoint(14, 23));
    EXPECT_FALSE(r.containsPoint(15, 20));
    EXPECT_FALSE(r.containsPoint(10, 24));
    EXPECT_FALSE(r.containsPoint(9, 21));
    EXPECT_TRUE((Rect{0, 0, 0, 5}.isEmpty()));
    EXPECT_TRUE((Rect{0, 0, 5, -1}.isEmpty()));
    EXPECT_FALSE((Rect{0, 0, 1, 1}.isEmpty()));
    EXPECT_FALSE((Rect{0, 0, 0, 5}.containsPoint(0, 0)));
    // Edges near the int range do not wrap around.
    Rect big{INT_MAX - 10, 0, 100, 10};
    EXPECT_TRUE(big.containsPoint(INT_MAX, 5));
    EXPECT_FALSE(big.containsPoint(INT_MIN, 5));
}

struct IntersectCase {
    Rect a, b;
    bool intersects;
    Rect overlap;
};

TEST(Rect, IntersectTable) {
    const IntersectCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, true, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {0, 0, 0, 0}},   // touching edge
        {{7, 8, 10, 10}, {7, 18, 10, 10}, false, {7, 8, 0, 0}}, // touching below: this position
        {{0, 0, 10, 10}, {3, 3, 0, 4}, false, {0, 0, 0, 0}},    // empty other
        {{4, 4, 0, 0}, {0, 0, 10, 10}, false, {4, 4, 0, 0}},
        {{-5, -5, 10, 10}, {-10, 0, 8, 100}, true, {-5, 0, 3, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        Rect got = c.a.intersect(c.b);
        EXPECT_EQ(got, c.overlap) << got.x << "," << got.y << "," << got.width << "," << got.height;
    }
}

std::vector<Rect> rectsOf(const jx::RectList& list) {
    return {list.begin(), list.end()};
}

TEST(RectList, CoalescingMergesAlignedNeighbours) {
    jx::RectList list;
    ASSERT_TRUE(list.add({0, 0, 10, 10}, true));
    ASSERT_TRUE(list.add({10, 0, 10, 10}, true));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 20, 10}}));
    ASSERT_TRUE(list.add({0, 10, 20, 5}, true));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 20, 15}}));
    // Not aligned: kept apart. Without coalescing: appended as is.
    ASSERT_TRUE(list.add({20, 0, 5, 7}, true));
    ASSERT_TRUE(list.add({0, 15, 20, 5}, false));
    EXPECT_EQ(list.count(), 3);
}

TEST(RectList, MergesCascade) {
    jx::RectList list;
    // Two columns with a gap; filling the gap joins all three.
    ASSERT_TRUE(list.add({0, 0, 10, 10}, true));
    ASSERT_TRUE(list.add({20, 0, 10, 10}, true));
    ASSERT_TRUE(list.add({10, 0, 10, 10}, true));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 30, 10}}));
}

TEST(RectList, EmptyNeighboursAreAbsorbed) {
    jx::RectList list;
    ASSERT_TRUE(list.add({0, 10, 10, 0}, false)); // empty, aligned below the next one
    ASSERT_TRUE(list.add({0, 0, 10, 10}, true));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 10, 10}}));
}

TEST(RectList, GrowthAndReset) {
    jx::RectList list;
    std::vector<int> capacities;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(list.add({i * 10, i * 10, 1, 1}, false));
        capacities.push_back(list.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list[i], (Rect{i * 10, i * 10, 1, 1}));
    list.reset();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    EXPECT_EQ(list.data(), nullptr);
}

TEST(RectList, DifferenceBands) {
    jx::RectList list;
    ASSERT_TRUE(list.addDifference({0, 0, 10, 10}, {3, 4, 2, 2}));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 10, 4}, {0, 4, 3, 2}, {5, 4, 5, 2}, {0, 6, 10, 4}}));
    list.reset();
    // Cut covering the left half: only the right band remains.
    ASSERT_TRUE(list.addDifference({0, 0, 10, 10}, {-5, -5, 10, 20}));
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{5, 0, 5, 10}}));
    list.reset();
    ASSERT_TRUE(list.addDifference({0, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_EQ(list.count(), 0);
}

TEST(RectList, UnionCutsByExistingRectangles) {
    jx::RectList list;
    ASSERT_TRUE(list.addUnion({0, 0, 10, 10}));
    ASSERT_TRUE(list.addUnion({2, 2, 3, 3})); // inside: nothing added
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 10, 10}}));
    ASSERT_TRUE(list.addUnion({5, 0, 10, 10})); // half covered: the other half only, merged
    EXPECT_EQ(rectsOf(list), (std::vector<Rect>{{0, 0, 15, 10}}));
}

// Random unions stay disjoint and cover exactly the cells of the added rectangles.
TEST(RectList, UnionKeepsExactDisjointCover) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> pos(0, 30), size(0, 12);
    for (int round = 0; round < 40; ++round) {
        jx::RectList list;
        std::set<std::pair<int, int>> cells;
        for (int n = 0; n < 25; ++n) {
            Rect r{pos(rng), pos(rng), size(rng), size(rng)};
            ASSERT_TRUE(list.addUnion(r));
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) cells.insert({x, y});
        }
        std::set<std::pair<int, int>> covered;
        size_t area = 0;
        for (const Rect& r : list) {
            if (r.isEmpty()) continue;
            area += size_t(r.width) * r.height;
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) covered.insert({x, y});
        }
        EXPECT_EQ(covered, cells) << "round " << round;
        EXPECT_EQ(area, cells.size()) << "overlap in round " << round;
    }
}

TEST(RectList, MoveTransfersStorage) {
    jx::RectList a;
    ASSERT_TRUE(a.add({1, 2, 3, 4}, false));
    jx::RectList b(std::move(a));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(rectsOf(b), (std::vector<Rect>{{1, 2, 3, 4}}));
    a = std::move(b);
    EXPECT_EQ(rectsOf(a), (std::vector<Rect>{{1, 2, 3, 4}}));
}

struct MapCase {
    jx::RangeD range;
    double value;
    double expected;
};

TEST(LogScale, MapTable) {
    const MapCase cases[] = {
        {{20, 20000}, 20, 0.0}, {{20, 20000}, 20000, 1.0}, {{20, 20000}, 200, 1.0 / 3.0},
        {{20, 20000}, 2, 0.0},  {{20, 20000}, 1e9, 1.0},   {{0, 100}, 50, 0.0},
        {{-10, 100}, 50, 0.0},  {{100, 100}, 100, 0.0},    {{100, 10}, 50, 0.0},
        {{1, 16}, 4, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(jx::mapLogScale(c.range, c.value), c.expected, 1e-12)
            << c.range.min << ".." << c.range.max << " at " << c.value;
}

TEST(LogScale, UnmapAndFactor) {
    EXPECT_NEAR(jx::unmapLogScale({1, 100}, 0.5), 10.0, 1e-12);
    EXPECT_NEAR(jx::unmapLogScale({1, 100}, 1.5), 1000.0, 1e-9); // not clamped
    EXPECT_NEAR(jx::unmapLogScale({20, 20000}, 1.0 / 3.0), 200.0, 1e-9);
    EXPECT_EQ(jx::unmapLogScale({0, 100}, 0.5), 0.0);
    EXPECT_EQ(jx::unmapLogScale({50, 10}, 0.5), 50.0);
    EXPECT_NEAR(jx::logScaleFactor({1, 16}), 0.25, 1e-15);
    EXPECT_EQ(jx::logScaleFactor({0, 16}), 1.0);
    EXPECT_EQ(jx::logScaleFactor({16, 16}), 1.0);
    for (double f : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(jx::mapLogScale({20, 20000}, jx::unmapLogScale({20, 20000}, f)), f, 1e-12);
}

} // namespace
