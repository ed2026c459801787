#include "render/texture_atlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace qv {
namespace {

uint32_t pixelAt(const TextureAtlas& a, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, a.pageBuffer() + (size_t(y) * a.width() + x) * 4, 4);
    return v;
}

TEST(TextureAtlas, FreshAtlasHoldsTheWhiteTexel) {
    TextureAtlas a(256, 256, 256, true);
    ASSERT_TRUE(a.valid());
    EXPECT_FLOAT_EQ(a.getUsage(), 9.0f / 65536.0f);
    ASSERT_EQ(a.skyline().nodeCount(), 2);
    EXPECT_EQ(a.skyline().nodes()[0].y, 3);
    EXPECT_EQ(a.skyline().nodes()[1].x, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(a, x, y), (x < 2 && y < 2) ? 0xFFFFFFFFu : 0u) << x << "," << y;
    EXPECT_EQ(a.dirtyRect().maxX, 3);
    EXPECT_EQ(a.generation(), 1);

    int32_t x = 0, y = 0;
    const uint16_t h = a.allocateRegion(10, 10, 1, 1, kAtlasGrowNone, x, y);
    ASSERT_NE(h, 0xFFFF);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 1));
    EXPECT_EQ(a.record(h).padding(), 1);
    EXPECT_EQ(a.record(h).kind(), 1u);
    float u0, v0, u1, v1;
    ASSERT_TRUE(a.regionUV(h, u0, v0, u1, v1));
    EXPECT_FLOAT_EQ(u0, 3.0f / 256);
    EXPECT_FLOAT_EQ(v1, 12.0f / 256);
}

TEST(TextureAtlas, GrowthDoublesTheSmallerSideUpToTheMaximum) {
    TextureAtlas a(256, 256, 256, false);
    std::vector<std::pair<int, int>> sizes;
    uint32_t mode = kAtlasGrowKeepLayout;
    while (a.makeRoom(mode)) {
        sizes.emplace_back(a.width(), a.height());
        if (mode == 0) break;
    }
    const std::vector<std::pair<int, int>> expected = {{256, 512},   {512, 512},   {512, 1024},
                                                       {1024, 1024}, {1024, 2048}, {2048, 2048},
                                                       {2048, 4096}, {4096, 4096}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(mode, 0u) << "mode 2 turns into 0 once the maximum is reached";
    EXPECT_FALSE(a.canGrow());
    EXPECT_FALSE(a.makeRoom(mode));

    TextureAtlas b(3000, 3000, 256, false);
    int32_t w = 0, h = 0;
    b.nextSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(4096, 4096));
}

// A minimum side grows a smaller page once, to at most the maximum side: a
// page at the maximum is not rebuilt again for a larger minimum.
TEST(TextureAtlas, GrowToAtLeastRebuildsOnlyASmallerPage) {
    TextureAtlas a(256, 512, 256, false);
    a.setMaxSide(1024);
    EXPECT_FALSE(a.growToAtLeast(256));
    EXPECT_EQ(a.width(), 256);
    EXPECT_TRUE(a.growToAtLeast(300));
    EXPECT_EQ(std::make_pair(a.width(), a.height()), std::make_pair(300, 512));
    EXPECT_TRUE(a.growToAtLeast(2048));
    EXPECT_EQ(std::make_pair(a.width(), a.height()), std::make_pair(1024, 1024));
    const uint16_t generation = a.generation();
    EXPECT_FALSE(a.growToAtLeast(2048));
    EXPECT_EQ(a.generation(), generation);
}

TEST(TextureAtlas, GrowingInPlaceKeepsPixelsAndPlaces) {
    TextureAtlas a(32, 32, 16, true);
    int32_t x = 0, y = 0;
    const uint8_t rgba[4 * 4 * 4] = {1, 2, 3, 4};
    const uint16_t h = a.allocateRegion(4, 4, 1, 1, kAtlasGrowNone, x, y);
    a.uploadRegion(h, 16, rgba, kAtlasRGBA, false);
    const uint32_t before = *a.regionPixel(h, 0, 0);
    // A region that needs more room than the page has triggers growth.
    const uint16_t big = a.allocateRegion(30, 30, 0, 1, kAtlasGrowKeepLayout, x, y);
    ASSERT_NE(big, 0xFFFF);
    EXPECT_EQ(a.height(), 64);
    EXPECT_EQ(*a.regionPixel(h, 0, 0), before);
    EXPECT_EQ(a.record(h).generation, 1) << "growth in place is not a rebuild";
}

TEST(TextureAtlas, RepackFreesEvictableRegionsAndBumpsTheGeneration) {
    TextureAtlas a(128, 128, 256, true);
    int32_t x = 0, y = 0;
    const uint16_t p1 = a.allocateRegion(8, 8, 1, 1, kAtlasGrowNone, x, y);
    const uint16_t g1 = a.allocateRegion(8, 8, 1, 2, kAtlasGrowNone, x, y);
    const uint16_t p2 = a.allocateRegion(8, 8, 1, 1, kAtlasGrowNone, x, y);
    const uint16_t g2 = a.allocateRegion(8, 8, 1, 2, kAtlasGrowNone, x, y);
    std::vector<uint8_t> px(8 * 8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i);
    a.uploadRegion(p2, 32, px.data(), kAtlasRGBA, false);
    const uint32_t p2First = *a.regionPixel(p2, 0, 0), p2Last = *a.regionPixel(p2, 7, 7);
    ASSERT_EQ(a.evictableCount(), 2);
    ASSERT_TRUE(a.repack());
    EXPECT_EQ(a.generation(), 2);
    EXPECT_FALSE(a.isLive(g1));
    EXPECT_FALSE(a.isLive(g2));
    EXPECT_EQ(a.evictableCount(), 0);
    EXPECT_EQ(a.persistentCount(), 2);
    for (uint16_t h : {p1, p2}) {
        ASSERT_TRUE(a.isLive(h));
        EXPECT_EQ(a.record(h).generation, 2);
    }
    // Persistent regions moved with their pixels (the kinds were mixed, so
    // this was a full rebuild).
    EXPECT_EQ(*a.regionPixel(p2, 0, 0), p2First);
    EXPECT_EQ(*a.regionPixel(p2, 7, 7), p2Last);
    EXPECT_TRUE(a.hasOldPage());
    EXPECT_EQ(a.oldGeneration(), 1);
}

TEST(TextureAtlas, GenerationWrapsToOne) {
    TextureAtlas a(64, 64, 16, true);
    a.setGenerationForTesting(65535);
    int32_t x, y;
    a.allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    ASSERT_TRUE(a.repack());
    EXPECT_EQ(a.generation(), 1);
}

TEST(TextureAtlas, RestoreFromOldPageNeedsTheOldGeneration) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    const uint16_t glyph = a.allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    std::vector<uint8_t> cov(16, 0x80);
    a.uploadRegion(glyph, 4, cov.data(), kAtlasCoverage, false);
    uint16_t stamp = a.generation();
    // A persistent region in front forces the full path, which keeps an old page.
    a.allocateRegion(4, 4, 1, 1, kAtlasGrowNone, x, y);
    ASSERT_TRUE(a.repack());
    ASSERT_TRUE(a.hasOldPage());
    ASSERT_FALSE(a.isLive(glyph));

    uint16_t stale = uint16_t(stamp + 5);
    EXPECT_EQ(a.restoreFromOldPage(glyph, stale), nullptr);
    const AtlasRegion* r = a.restoreFromOldPage(glyph, stamp);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(stamp, a.generation());
    EXPECT_TRUE(a.isLive(glyph));
    EXPECT_EQ(a.evictableCount(), 1);
    EXPECT_EQ(*a.regionPixel(glyph, 2, 2), 0x80FFFFFFu);
    // Two rebuilds later the old page holds the previous generation only.
    uint16_t older = uint16_t(a.generation() - 1);
    a.repack();
    a.repack();
    EXPECT_EQ(a.restoreFromOldPage(glyph, older), nullptr);
}

TEST(TextureAtlas, ReleaseTwiceChangesNothingTheSecondTime) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    const uint16_t h = a.allocateRegion(4, 4, 1, 2, kAtlasGrowNone, x, y);
    a.releaseRegion(h);
    EXPECT_EQ(a.deadCount(), 1);
    EXPECT_EQ(a.evictableCount(), 0);
    a.releaseRegion(h);
    a.releaseRegion(0xFFFF);
    a.releaseRegion(0x8001);
    EXPECT_EQ(a.deadCount(), 1);
    EXPECT_EQ(a.liveCount(), 0);
}

TEST(TextureAtlas, UploadBordersRepeatEdgeColoursWithAlphaZero) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    const uint16_t h = a.allocateRegion(2, 2, 1, 1, kAtlasGrowNone, x, y);
    const uint8_t rgb[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    a.uploadRegion(h, 6, rgb, kAtlasRGB, false);
    auto rgbWord = [](int i) {
        return uint32_t(10 * i + 10) | uint32_t(10 * i + 20) << 8 | uint32_t(10 * i + 30) << 16;
    };
    EXPECT_EQ(pixelAt(a, x, y), rgbWord(0) | 0xFF000000u);
    EXPECT_EQ(pixelAt(a, x - 1, y - 1), rgbWord(0)) << "top-left corner";
    EXPECT_EQ(pixelAt(a, x + 2, y - 1), rgbWord(3)) << "top-right corner";
    EXPECT_EQ(pixelAt(a, x - 1, y + 2), rgbWord(6)) << "bottom-left corner";
    EXPECT_EQ(pixelAt(a, x + 2, y + 2), rgbWord(9)) << "bottom-right corner";
    EXPECT_EQ(pixelAt(a, x + 1, y + 2), rgbWord(9));
    EXPECT_EQ(pixelAt(a, x - 1, y + 1), rgbWord(6));
    // BGRA swaps red and blue; coverage borders are white with alpha 0.
    const uint8_t bgra[4 * 4] = {1, 2, 3, 4};
    a.uploadRegion(h, 8, bgra, kAtlasBGRA, false);
    EXPECT_EQ(pixelAt(a, x, y), 0x04010203u);
    const uint8_t cov[4] = {9, 9, 9, 9};
    a.uploadRegion(h, 2, cov, kAtlasCoverage, false);
    EXPECT_EQ(pixelAt(a, x - 1, y), 0x00FFFFFFu);
    EXPECT_EQ(pixelAt(a, x, y), 0x09FFFFFFu);
    EXPECT_EQ(a.regionPixel(h, 2, 0), nullptr);
    EXPECT_EQ(a.regionPixel(0xFFFF, 0, 0), nullptr);
}

TEST(TextureAtlas, RegionThatCannotBePlacedInARebuildIsMarkedLost) {
    // A full 64 x 64 page at its maximum side: a glyph strip on top, a wide
    // region below it and a narrow one beside the white texel. The rebuild
    // walks the narrow one first (it takes the evicted glyph's slot), which
    // then blocks the wide one.
    TextureAtlas a(64, 64, 16, true);
    a.setMaxSide(64);
    int32_t x, y;
    const uint16_t strip = a.allocateRegion(60, 1, 0, 2, kAtlasGrowNone, x, y);
    const uint16_t wide = a.allocateRegion(60, 61, 0, 1, kAtlasGrowNone, x, y);
    const uint16_t narrow = a.allocateRegion(2, 60, 0, 1, kAtlasGrowNone, x, y);
    ASSERT_NE(strip, 0xFFFF);
    ASSERT_NE(wide, 0xFFFF);
    ASSERT_NE(narrow, 0xFFFF);
    const uint8_t red[4] = {255, 0, 0, 255};
    std::vector<uint8_t> px(60 * 61 * 4);
    for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], red, 4);
    a.uploadRegion(wide, 240, px.data(), kAtlasRGBA, false);

    ASSERT_TRUE(a.repack());
    EXPECT_FALSE(a.isRegionLost(narrow));
    EXPECT_EQ(a.record(narrow).generation, a.generation());
    ASSERT_TRUE(a.isRegionLost(wide));
    EXPECT_TRUE(a.isLive(wide)) << "the handle is not handed to anybody else";
    EXPECT_EQ(a.record(wide).kind(), 0u);
    EXPECT_EQ(a.record(wide).generation, 0) << "no generation stamp matches a lost region";
    EXPECT_EQ(a.deadCount(), 1);
    EXPECT_EQ(a.regionPixel(wide, 0, 0), nullptr);
    float u0, v0, u1, v1;
    EXPECT_FALSE(a.regionUV(wide, u0, v0, u1, v1));

    // Its old place now holds the narrow region: an upload must not land there.
    const std::vector<uint8_t> before(a.pageBuffer(), a.pageBuffer() + 64 * 64 * 4);
    a.uploadRegion(wide, 240, px.data(), kAtlasRGBA, false);
    EXPECT_EQ(std::memcmp(before.data(), a.pageBuffer(), before.size()), 0);

    // The next compaction keeps the survivors; the owner releases the lost one.
    ASSERT_TRUE(a.repack());
    EXPECT_TRUE(a.isRegionLost(wide));
    a.releaseRegion(wide);
    EXPECT_FALSE(a.isLive(wide));
    EXPECT_FALSE(a.isRegionLost(wide));
}

TEST(TextureAtlas, FastRebuildKeepsAnUnbrokenPersistentRunInPlace) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    const uint16_t p1 = a.allocateRegion(10, 10, 1, 1, kAtlasGrowNone, x, y);
    const uint16_t p2 = a.allocateRegion(10, 10, 1, 1, kAtlasGrowNone, x, y);
    const uint16_t glyph = a.allocateRegion(20, 20, 1, 2, kAtlasGrowNone, x, y);
    const AtlasRegion r1 = a.record(p1), r2 = a.record(p2);
    const uint8_t* page = a.pageBuffer();
    ASSERT_TRUE(a.repack());
    EXPECT_EQ(a.pageBuffer(), page) << "same size: rebuilt in place";
    EXPECT_FALSE(a.hasOldPage());
    EXPECT_FALSE(a.isLive(glyph));
    EXPECT_EQ(a.record(p1).x, r1.x);
    EXPECT_EQ(a.record(p2).y, r2.y);
    EXPECT_EQ(a.record(p2).generation, 2);
    EXPECT_EQ(a.persistentCount(), 2);
    // The outline covers exactly the white texel and the two survivors.
    const int64_t occupied = 9 + 2 * 13 * 13;
    int64_t covered = a.skyline().areaUnder();
    EXPECT_GE(covered, occupied);
    EXPECT_LT(covered, occupied + 22 * 22) << "the glyph's area is free again";
    EXPECT_NE(a.allocateRegion(20, 20, 1, 2, kAtlasGrowNone, x, y), 0xFFFF);
}

TEST(TextureAtlas, CompactAndGrowMakesRoomForLargeRegions) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    ASSERT_NE(a.allocateRegion(40, 40, 0, 2, kAtlasGrowNone, x, y), 0xFFFF);
    EXPECT_EQ(a.allocateRegion(100, 10, 0, 1, kAtlasGrowNone, x, y), 0xFFFF);
    EXPECT_EQ(a.allocateRegion(100, 10, 0, 1, kAtlasCompact, x, y), 0xFFFF)
        << "compaction alone cannot widen";
    EXPECT_EQ(a.generation(), 2);
    EXPECT_FALSE(a.canMakeRoom(kAtlasCompact)) << "nothing left to collect";
    ASSERT_NE(a.allocateRegion(40, 40, 0, 2, kAtlasGrowNone, x, y), 0xFFFF);
    const uint16_t wide = a.allocateRegion(100, 10, 0, 1, kAtlasCompactAndGrow, x, y);
    ASSERT_NE(wide, 0xFFFF);
    EXPECT_EQ(a.width(), 128);
    EXPECT_GE(a.height(), 128);
    EXPECT_EQ(a.evictableCount(), 0) << "the glyph went with the rebuild";
}

TEST(TextureAtlas, OldPageIsFreedOnTheThirdTickOnlyAfterAResize) {
    TextureAtlas a(64, 64, 16, true);
    int32_t x, y;
    a.allocateRegion(4, 4, 0, 2, kAtlasGrowNone, x, y);
    ASSERT_TRUE(a.repack()); // full path (no persistent regions): keeps an old page
    ASSERT_TRUE(a.hasOldPage());
    for (int i = 0; i < 5; ++i) a.tickOldPage();
    EXPECT_TRUE(a.hasOldPage()) << "same size: kept until the next rebuild";
    ASSERT_TRUE(a.rebuild(64, 128));
    a.tickOldPage();
    a.tickOldPage();
    EXPECT_TRUE(a.hasOldPage());
    a.tickOldPage();
    EXPECT_FALSE(a.hasOldPage());
}

// Random placement, release, compaction and growth: persistent regions keep
// their pixels through every reorganisation and live regions never overlap.
class AtlasChurn : public ::testing::TestWithParam<unsigned> {};

TEST_P(AtlasChurn, KeepsPersistentPixelsAndSeparation) {
    std::mt19937 rng(GetParam());
    TextureAtlas a(64, 64, 16, true);
    a.setMaxSide(512);
    std::map<uint16_t, uint32_t> colours; // persistent handle -> its colour
    std::set<uint16_t> glyphs;
    auto check = [&](int step) {
        std::vector<uint16_t> owner(size_t(a.width()) * size_t(a.height()), 0xFFFF);
        auto claim = [&](uint16_t h) {
            const AtlasRegion& r = a.record(h);
            const int p = r.padding();
            for (int y = r.y - p; y < r.y + r.height + p + 1; ++y)
                for (int x = r.x - p; x < r.x + r.width + p + 1; ++x) {
                    ASSERT_LT(x, a.width());
                    ASSERT_LT(y, a.height());
                    uint16_t& o = owner[size_t(y) * size_t(a.width()) + size_t(x)];
                    ASSERT_EQ(o, 0xFFFF)
                        << "step " << step << ": regions " << o << " and " << h << " overlap";
                    o = h;
                }
        };
        for (const auto& [h, colour] : colours) {
            ASSERT_TRUE(a.isLive(h));
            if (a.isRegionLost(h)) continue;
            claim(h);
            const AtlasRegion& r = a.record(h);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    ASSERT_EQ(*a.regionPixel(h, x, y), colour) << "step " << step << " region " << h;
        }
        for (uint16_t g : glyphs)
            if (a.isLive(g)) claim(g);
    };
    for (int step = 0; step < 400; ++step) {
        const uint32_t action = rng() % 10;
        const uint16_t generation = a.generation();
        int32_t x, y;
        if (action < 4) {
            const int w = 1 + int(rng() % 24), h = 1 + int(rng() % 24);
            const uint16_t r = a.allocateRegion(w, h, 1, 1, kAtlasCompactAndGrow, x, y);
            if (r == 0xFFFF) continue;
            const uint32_t colour = 0xFF000000u | (rng() & 0xFFFFFF);
            std::vector<uint32_t> px(size_t(w) * size_t(h), colour);
            a.uploadRegion(r, w * 4, px.data(), kAtlasRGBA, false);
            colours[r] = colour;
        } else if (action < 7) {
            const uint16_t g =
                a.allocateRegion(1 + int(rng() % 12), 1 + int(rng() % 16), 1, 2, kAtlasCompact, x, y);
            if (g != 0xFFFF) glyphs.insert(g);
        } else if (action < 8 && !colours.empty()) {
            auto it = colours.begin();
            std::advance(it, rng() % colours.size());
            a.releaseRegion(it->first);
            colours.erase(it);
        } else if (action < 9) {
            a.repack();
            glyphs.clear();
        } else {
            a.tickOldPage();
        }
        // Any rebuild on the way (compaction inside an allocation included)
        // freed every glyph placed before it.
        if (a.generation() != generation) {
            std::set<uint16_t> kept;
            for (uint16_t g : glyphs)
                if (a.isLive(g) && a.record(g).generation == a.generation() && !colours.count(g))
                    kept.insert(g);
            glyphs.swap(kept);
        }
        check(step);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(a.width() * a.height(), 64 * 64) << "the page grew on the way";
}

INSTANTIATE_TEST_SUITE_P(Seeds, AtlasChurn, ::testing::Values(777u, 3u, 11u));

} // namespace
} // namespace qv
