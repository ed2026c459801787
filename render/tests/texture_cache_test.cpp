#include "render/texture_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/image_buffer.h"

namespace qv {
namespace {

struct TargetLog {
    std::vector<RenderTargetDesc> created;
    std::vector<uint16_t> released;
    uint16_t next = 100;
    bool fail = false;
};

void install(TextureCache& cache, TargetLog& log) {
    cache.setTargetFunctions(
        [&log](const RenderTargetDesc& d, uint16_t) -> uint16_t {
            if (log.fail) return 0xFFFF;
            log.created.push_back(d);
            return log.next++;
        },
        [&log](uint16_t t, uint32_t, uint32_t) { log.released.push_back(t); },
        [](uint16_t t) { return uint16_t(t + 1000); });
}

TEST(TextureCache, ReusesFittingTargetsWithinTwiceTheSize) {
    TextureCache cache;
    TargetLog log;
    install(cache, log);
    const uint16_t a = cache.acquire(100, 50, false);
    ASSERT_NE(a, 0xFFFF);
    uint16_t w, h;
    cache.sizeOf(a, w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(cache.bytesInUse(), 32768u);
    ASSERT_EQ(log.created.size(), 1u);
    EXPECT_EQ(log.created[0].sampling, 86u);
    EXPECT_EQ(cache.entry(a).view, 1100);
    EXPECT_EQ(cache.acquire(100, 50, false), a == 0 ? 1 : 0) << "in use this frame: a second target";

    cache.evictUnused();
    EXPECT_EQ(cache.acquire(120, 60, false), a);
    cache.evictUnused();
    const uint16_t small = cache.acquire(40, 20, false);
    EXPECT_NE(small, a) << "128 exceeds max(64, 80)";
    EXPECT_EQ(cache.acquire(100, 50, true) == a, false) << "stencil requests never share";
}

TEST(TextureCache, KeyedTargetsOutliveUnkeyedOnes) {
    TextureCache cache;
    TargetLog log;
    install(cache, log);
    uint16_t keyed = 0, view = 0, loose = 0;
    bool reused = true;
    ASSERT_TRUE(cache.findOrAcquire(200, 100, 2, 77, keyed, view, reused));
    EXPECT_FALSE(reused);
    cache.setOwner(keyed, 77, 200, 100);
    loose = cache.acquire(64, 64, false);
    cache.evictUnused();
    cache.evictUnused();
    EXPECT_NE(cache.targetOf(loose), 0xFFFF) << "two rounds: still there";
    cache.evictUnused();
    EXPECT_EQ(cache.targetOf(loose), 0xFFFF) << "evicted at the third round after its last use";
    for (int i = 0; i < 97; ++i) cache.evictUnused();
    ASSERT_NE(cache.targetOf(keyed), 0xFFFF);
    uint16_t again = 0;
    ASSERT_TRUE(cache.findOrAcquire(200, 100, 2, 77, again, view, reused));
    EXPECT_TRUE(reused);
    EXPECT_EQ(again, keyed);
    EXPECT_EQ(view, cache.entry(keyed).view);
}

TEST(TextureCache, LimitsOfSlotsBudgetAndCreation) {
    TextureCache cache;
    TargetLog log;
    install(cache, log);
    for (int i = 0; i < 24; ++i) ASSERT_NE(cache.acquire(64, 64, false), 0xFFFF);
    EXPECT_EQ(cache.acquire(64, 64, false), 0xFFFF) << "all 24 in use this frame";
    cache.evictUnused();
    const size_t releasedBefore = log.released.size();
    EXPECT_NE(cache.acquire(64, 1024, false), 0xFFFF) << "the least recently used entry is evicted";
    EXPECT_EQ(log.released.size(), releasedBefore + 1);

    cache.releaseAll();
    EXPECT_EQ(cache.bytesInUse(), 0u);
    // 48 MiB budget: 3 targets of 4096 x 1024 x 4 = 16 MiB fit, a fourth
    // evicts the unused ones.
    for (int i = 0; i < 3; ++i) ASSERT_NE(cache.acquire(4096, 1024, false), 0xFFFF);
    EXPECT_EQ(cache.acquire(4096, 1024, false), 0xFFFF) << "over budget, all in use";
    cache.evictUnused();
    EXPECT_NE(cache.acquire(4096, 1024, false), 0xFFFF);
    EXPECT_LE(cache.bytesInUse(), TextureCache::kByteBudget);
    log.fail = true;
    cache.releaseAll();
    EXPECT_EQ(cache.acquire(10, 10, false), 0xFFFF);
    uint16_t index, view;
    bool reused;
    EXPECT_FALSE(cache.findOrAcquire(10, 10, 0, 0, index, view, reused));
    EXPECT_EQ(cache.failures(), 1u);
}

TEST(TextureCache, ScratchTargetIsSharedWithinAFrame) {
    TextureCache cache;
    TargetLog log;
    install(cache, log);
    const uint16_t s = cache.acquireScratch(300, 51);
    ASSERT_NE(s, 0xFFFF);
    EXPECT_EQ(cache.acquireScratch(200, 40), s);
    EXPECT_NE(cache.acquireScratch(400, 51), s) << "too small for the larger request";
}

TEST(BlurPlan, PassCountsAndScratchSizes) {
    struct Case {
        float radius;
        uint32_t steps;
        uint32_t passes;
    };
    const Case cases[] = {{1.69f, 0, 2}, {1.7f, 1, 4}, {4.0f, 2, 4}, {8.0f, 3, 6}, {1000.0f, 5, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(TextureCache::blurSteps(c.radius), c.steps) << c.radius;
        BlurPlan plan;
        LayerBlurParams layer{c.radius, 300, 101, 0, 0, 0, 0};
        ASSERT_TRUE(TextureCache::planBlur(layer, 300, 101, 300, c.steps ? 51 : 101, plan)) << c.radius;
        EXPECT_EQ(plan.passCount, c.passes) << c.radius;
        // Every pass ends with the result in A.
        EXPECT_EQ(plan.passes[plan.passCount - 1].destInB, 0) << c.radius;
        EXPECT_EQ(plan.passes[plan.passCount - 1].clearDest, 1) << c.radius;
    }
    uint32_t w, h;
    TextureCache::blurScratchSize(300, 101, 4, w, h);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 51u);
    TextureCache::blurScratchSize(300, 101, 1.0f, w, h);
    EXPECT_EQ(h, 101u);
}

TEST(BlurPlan, LevelsAndRejections) {
    BlurPlan plan;
    LayerBlurParams layer{8.0f, 100, 60, 0, 0, 0, 0};
    ASSERT_TRUE(TextureCache::planBlur(layer, 100, 60, 100, 30, plan));
    // Levels 50x30 (B at 0), 25x15 (A at 0), 13x8 (B at 50).
    EXPECT_EQ(plan.passes[0].dstW, 50);
    EXPECT_EQ(plan.passes[1].destInB, 0);
    EXPECT_EQ(plan.passes[2].dstX, 50);
    EXPECT_EQ(plan.passes[2].dstW, 13);
    EXPECT_EQ(plan.passes[2].dstH, 8);
    EXPECT_FLOAT_EQ(plan.passes[3].stepX, 1.0f * 0.59171593f);
    EXPECT_FLOAT_EQ(plan.passes[4].stepY, 1.0f * 0.59171593f);
    EXPECT_FLOAT_EQ(plan.passes[5].srcW, 100.0f * 13.0f / 100.0f);
    const BlurConstants c = TextureCache::blurConstants(plan, 2, false);
    EXPECT_FLOAT_EQ(c.uvScale[0], 25.0f / 100.0f);
    EXPECT_EQ(c.mode, 1u);
    float x, y, w, h;
    TextureCache::blurViewport(plan, 2, true, x, y, w, h);
    EXPECT_FLOAT_EQ(y, 30.0f - 8.0f);

    EXPECT_FALSE(TextureCache::planBlur({0.5f, 100, 60, 0, 0, 0, 0}, 100, 60, 100, 30, plan));
    EXPECT_FALSE(TextureCache::planBlur({8.0f, 0, 60, 0, 0, 0, 0}, 100, 60, 100, 30, plan));
    EXPECT_FALSE(TextureCache::planBlur({8.0f, 100, 60, 0, 0, 0, 0}, 99, 60, 100, 30, plan));
    EXPECT_FALSE(TextureCache::planBlur({8.0f, 100, 60, 0, 0, 0, 0}, 100, 60, 62, 30, plan))
        << "needs 50 + 13";
    EXPECT_FALSE(TextureCache::planBlur({8.0f, 100, 60, 0, 0, 0, 0}, 100, 60, 100, 29, plan));
}

struct BorrowLog {
    int releases = 0;
};

TEST(ImageBuffer, OwnershipMovesAndRelease) {
    ImageBuffer a;
    ASSERT_TRUE(a.resize(ImageBuffer::packSize(10, 10), 0));
    EXPECT_EQ(a.byteSize(), 512u);
    void* first = a.pixels();
    ASSERT_TRUE(a.resize(ImageBuffer::packSize(8, 8), 0));
    EXPECT_EQ(a.pixels(), first) << "never shrinks";
    EXPECT_EQ(a.byteSize(), 512u);
    EXPECT_TRUE(a.resize(ImageBuffer::packSize(0, 5), 0));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_TRUE(a.resize(ImageBuffer::packSize(5, -3), 0)) << "a negative height allocates nothing";
    EXPECT_EQ(a.byteSize(), 512u);

    BorrowLog log;
    static uint8_t borrowed[64];
    ImageBuffer b;
    b.adoptExternal(ImageBuffer::packSize(4, 4), borrowed, 0, &log,
                    [](void* u) { ++static_cast<BorrowLog*>(u)->releases; });
    uint64_t bytes = 99;
    EXPECT_EQ(b.detachPixels(bytes), nullptr);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(b.pixels(), borrowed) << "borrowed pixels stay";
    ImageBuffer c(std::move(b));
    EXPECT_EQ(b.pixels(), nullptr);
    EXPECT_EQ(log.releases, 0);
    EXPECT_TRUE(c.resize(ImageBuffer::packSize(2, 2), 0));
    EXPECT_EQ(log.releases, 1) << "resizing gives borrowed pixels back";
    EXPECT_FALSE(c.borrowed());

    void* own = std::malloc(16);
    EXPECT_EQ(c.adoptPixels(ImageBuffer::packSize(2, 2), own, 0), 2);
    EXPECT_EQ(c.byteSize(), 16u);
    void* detached = c.detachPixels(bytes);
    EXPECT_EQ(detached, own);
    EXPECT_EQ(bytes, 16u);
    EXPECT_EQ(c.pixels(), nullptr);
    std::free(detached);
    c.moveAssign(c);
}

} // namespace
} // namespace qv
