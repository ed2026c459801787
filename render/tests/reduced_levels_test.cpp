// Reduced levels built on the CPU: their sizes down to 1 x 1, each texel
// the rounded mean of the texels it covers, and banded building through
// the parallel loop giving the same bytes as one pass.
#include <gtest/gtest.h>

#include <vector>

#include "render/bitmap_fragments.h"
#include "render/reduced_levels.h"
#include "render/tests/parallel_loop_fixture.h"

namespace qv {
namespace {

std::vector<uint8_t> noise(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (uint8_t& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

TEST(ReducedLevels, EachLevelHalvesTheOneAboveDownToOneTexel) {
    struct Case {
        int32_t w, h;
        std::vector<std::pair<int32_t, int32_t>> sizes;
    };
    const Case cases[] = {{1, 1, {}},
                          {2, 1, {{1, 1}}},
                          {4, 4, {{2, 2}, {1, 1}}},
                          {5, 3, {{2, 1}, {1, 1}}},
                          {1, 9, {{1, 4}, {1, 2}, {1, 1}}},
                          {12, 8, {{6, 4}, {3, 2}, {1, 1}}}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = noise(c.w, c.h, 7);
        ReducedLevels levels;
        ASSERT_TRUE(levels.build(image.data(), c.w, c.h)) << c.w << " x " << c.h;
        ASSERT_EQ(levels.levels().size(), c.sizes.size()) << c.w << " x " << c.h;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(levels.levels()[i].width, c.sizes[i].first)
                << c.w << " x " << c.h << " level " << i + 1;
            EXPECT_EQ(levels.levels()[i].height, c.sizes[i].second)
                << c.w << " x " << c.h << " level " << i + 1;
        }
    }
    ReducedLevels none;
    EXPECT_FALSE(none.build(nullptr, 4, 4));
    EXPECT_FALSE(none.build(noise(1, 1, 1).data(), 0, 4));
}

TEST(ReducedLevels, ATexelIsTheRoundedMeanOfTheTexelsItCovers) {
    // 3 x 2: the last column is left out of the 1 x 1 level.
    const std::vector<uint8_t> image = {0,   0, 0, 255, 1,  2,  3,  255, 200, 200, 200, 0,
                                        255, 4, 6, 255, 10, 20, 30, 255, 99,  99,  99,  0};
    ReducedLevels levels;
    ASSERT_TRUE(levels.build(image.data(), 3, 2));
    ASSERT_EQ(levels.levels().size(), 1u);
    const uint8_t* t = levels.levels()[0].texels;
    // (0 + 1 + 255 + 10 + 2) / 4, (0 + 2 + 4 + 20 + 2) / 4, (0 + 3 + 6 + 30 + 2) / 4, 255.
    EXPECT_EQ(std::vector<int>(t, t + 4), (std::vector<int>{67, 7, 10, 255}));
    // A side of one texel counts its texel twice: 1 x 2 to 1 x 1.
    const std::vector<uint8_t> column = {10, 0, 0, 0, 13, 0, 0, 0};
    ASSERT_TRUE(levels.build(column.data(), 1, 2));
    EXPECT_EQ(levels.levels()[0].texels[0], 12); // (10 + 10 + 13 + 13 + 2) / 4
}

TEST(ReducedLevels, BandsOnSeveralThreadsGiveTheBytesOfOnePass) {
    const int32_t w = 1030, h = 517;
    const std::vector<uint8_t> image = noise(w, h, 3);
    ReducedLevels single;
    ASSERT_TRUE(single.build(image.data(), w, h));
    ReducedLevels banded;
    bool built = false;
    {
        const test::ThreeThreadLoop parallel;
        built = banded.build(image.data(), w, h);
    }
    const int loops = test::ThreeThreadLoop::loops();
    ASSERT_TRUE(built);
    EXPECT_GE(loops, 1) << "the first level (515 x 258) is larger than one band";
    ASSERT_EQ(banded.levels().size(), single.levels().size());
    for (size_t i = 0; i < single.levels().size(); ++i) {
        const ReducedLevel &a = single.levels()[i], &b = banded.levels()[i];
        const size_t bytes = size_t(a.width) * size_t(a.height) * 4;
        EXPECT_EQ(std::vector<uint8_t>(a.texels, a.texels + bytes),
                  std::vector<uint8_t>(b.texels, b.texels + bytes))
            << "level " << i + 1;
    }
}

} // namespace
} // namespace qv
