/*
 * Exercises a pool that hands out records by handle: its growth and limit, the recycling of
 * released handles and the lifetime of what a record owns. The tests start from pools of 256
 * records, take 16-bit handles from allocate and reach the data through record, which answers null
 * for a handle that is not live.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ui/core/widget_types.h"
#include "ui/style/attribute_pool.h"

using namespace qv;

TEST(AttributePool, GrowsByDoublingUpTo65535ThenRefuses) {
    AttributePool<LayoutParams> pool(256);
    EXPECT_EQ(pool.capacity(), 256u);
    std::vector<uint32_t> capacities;
    uint32_t last = pool.capacity();
    std::set<uint16_t> seen;
    for (uint32_t i = 0; i < 65535; ++i) {
        const uint16_t h = pool.allocate();
        ASSERT_NE(h, kNoHandle) << i;
        ASSERT_TRUE(seen.insert(h).second);
        if (pool.capacity() != last) capacities.push_back(last = pool.capacity());
    }
    // Doubling 32768 would give 65536, but the last step stops at 65535: handles are 16 bits wide
    // and the top value, kNoHandle, names no record.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{512, 1024, 2048, 4096, 8192, 16384, 32768, 65535}));
    EXPECT_EQ(pool.allocate(), kNoHandle);
    EXPECT_EQ(pool.liveCount(), 65535u);
    // Records keep their addresses across growth and come fresh.
    LayoutParams* first = pool.record(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->minWidth, kUnsetLength);
    EXPECT_EQ(pool.record(kNoHandle), nullptr);
}

TEST(AttributePool, ReleaseSwapsLastLiveHandleIn) {
    AttributePool<LayoutParams> pool(256);
    const uint16_t a = pool.allocate(), b = pool.allocate(), c = pool.allocate();
    pool.record(a)->minWidth = 1;
    pool.record(b)->minWidth = 2;
    pool.record(c)->minWidth = 3;
    LayoutParams* cAddr = pool.record(c);
    pool.release(a);
    EXPECT_EQ(pool.record(a), nullptr);
    EXPECT_EQ(pool.record(b)->minWidth, 2);
    // c was the last live handle when a was released; its handle and its address must both survive
    // the swap.
    EXPECT_EQ(pool.record(c), cAddr);
    EXPECT_EQ(pool.record(c)->minWidth, 3);
    // The released handle is the next one handed out, with a fresh record.
    const uint16_t again = pool.allocate();
    EXPECT_EQ(again, a);
    EXPECT_EQ(pool.record(again)->minWidth, kUnsetLength);
    // Releasing twice or releasing 0xFFFF changes nothing.
    pool.release(b);
    pool.release(b);
    pool.release(kNoHandle);
    EXPECT_EQ(pool.liveCount(), 2u);
}

TEST(AttributePool, ReleaseLetsGoOfOwnedReferences) {
    struct Record {
        std::shared_ptr<int> text;
    };
    auto shared = std::make_shared<int>(7);
    {
        AttributePool<Record> pool(256);
        const uint16_t h = pool.allocate();
        pool.record(h)->text = shared;
        EXPECT_EQ(shared.use_count(), 2);
        pool.release(h);
        // The reference goes at the release itself, not when the record is next handed out.
        EXPECT_EQ(shared.use_count(), 1);
        pool.record(pool.allocate())->text = shared;
    }
    // The pool's end destroys live records too.
    EXPECT_EQ(shared.use_count(), 1);
}
