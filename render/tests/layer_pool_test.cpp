#include "render/layer_pool.h"

#include <gtest/gtest.h>

#include "render/draw_context.h"
#include "render/tests/recording_renderer.h"

namespace qv {
namespace {

struct PoolFixture : test::ContextFixture {
    PoolFixture() : pool(this) {
        pool.attachContext(context);
        LayerPool::setCurrent(&pool);
    }
    ~PoolFixture() { LayerPool::setCurrent(nullptr); }
    // A layer with some content and a content key.
    uint16_t layer(uint64_t key) {
        const uint16_t h = pool.allocate(2);
        pool.slot(h).contentKey = key;
        pool.slot(h).fillRect(0, 0, 1, 1, ~0u);
        return h;
    }
    bool cleared(uint16_t h) {
        return pool.slot(h).contentKey == 0 && context->listRecord(pool.slot(h).listHandle)->commandUsed == 0;
    }
    LayerPool pool;
};

TEST(LayerPool, DrawLayerStoresTheLayersListHandle) {
    PoolFixture f;
    f.context->allocateList(0); // list handles no longer equal layer handles
    const uint16_t parent = f.layer(1);
    const uint16_t child = f.layer(2);
    ASSERT_NE(f.pool.slot(child).listHandle, child);
    f.pool.slot(parent).drawLayer(child);
    const DrawListRecord* r = f.context->listRecord(f.pool.slot(parent).listHandle);
    CommandReader reader(*r);
    uint32_t op = 0, size = 0;
    const uint8_t* payload = nullptr;
    ASSERT_TRUE(reader.next(op, payload, size));
    ASSERT_TRUE(reader.next(op, payload, size));
    EXPECT_EQ(op, uint32_t(kOpDrawLayer));
    EXPECT_EQ(readField<uint16_t>(payload, 0), f.pool.slot(child).listHandle);

    const uint32_t used = r->commandUsed;
    f.pool.release(child);
    f.pool.slot(parent).drawLayer(child);
    f.pool.slot(parent).drawLayer(0xFFFF);
    EXPECT_EQ(f.context->listRecord(f.pool.slot(parent).listHandle)->commandUsed, 0u)
        << "releasing the child cleared the parent";
    EXPECT_EQ(used, 80u) << "a filled rectangle (48) and the reference (32)";
}

TEST(LayerPool, InvalidationReachesEveryLayerThatDrawsIt) {
    PoolFixture f;
    const uint16_t a = f.layer(1), b = f.layer(2), c = f.layer(3), d = f.layer(4), e = f.layer(5);
    f.pool.slot(a).drawLayer(b);
    f.pool.slot(c).drawLayer(a);
    f.pool.slot(d).drawLayer(c);
    f.pool.slot(e).drawLayer(d == 0 ? 1 : 0xFFFF);
    f.pool.release(b);
    EXPECT_FALSE(f.pool.isLive(b));
    EXPECT_TRUE(f.cleared(a));
    EXPECT_TRUE(f.cleared(c));
    EXPECT_TRUE(f.cleared(d));
    EXPECT_EQ(f.pool.slot(e).contentKey, 5u) << "unrelated layers keep their content";
    EXPECT_EQ(f.pool.slot(a).layerFlags, 0);

    // Two layers that draw each other.
    const uint16_t x = f.layer(6), y = f.layer(7);
    f.pool.slot(x).drawLayer(y);
    f.pool.slot(y).drawLayer(x);
    f.pool.invalidate(x);
    EXPECT_TRUE(f.cleared(x));
    EXPECT_TRUE(f.cleared(y));
    EXPECT_EQ(f.pool.slot(y).layerFlags & 2, 0);
}

TEST(LayerPool, HandleLimitsAndRelease) {
    DrawContextConfig config = DrawContextConfig::builtIn();
    config.maxDrawLists = 1000;
    test::ContextFixture c(&config);
    LayerPool pool(nullptr);
    EXPECT_EQ(pool.allocate(0), 0xFFFF) << "no draw context attached";
    pool.attachContext(c.context);
    for (int i = 0; i < 512; ++i) ASSERT_NE(pool.allocate(0), 0xFFFF);
    EXPECT_EQ(pool.allocate(0), 0xFFFF) << "the 513th";
    const uint16_t first = pool.slot(0).listHandle;
    pool.release(0);
    pool.release(0);
    EXPECT_EQ(pool.liveCount(), 511);
    EXPECT_FALSE(c.context->isListLive(first));
    pool.releaseAll();
    EXPECT_EQ(pool.liveCount(), 0);
    for (uint16_t i = 0; i < LayerPool::kCapacity; ++i) ASSERT_EQ(pool.slot(i).listHandle, 0xFFFF);

    // The draw context runs out of lists first.
    test::ContextFixture small;
    LayerPool p2(nullptr);
    p2.attachContext(small.context);
    for (int i = 0; i < 256; ++i) ASSERT_NE(p2.allocate(0), 0xFFFF);
    EXPECT_EQ(p2.allocate(0), 0xFFFF);
    EXPECT_EQ(p2.liveCount(), 256);
    p2.clearAllLists();
    p2.releaseAll();
}

} // namespace
} // namespace qv
