#include "base/segmented_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace {

using Array16 = jx::SegmentedArray<uint32_t, 16>;
using Array9 = jx::SegmentedArray<uint16_t, 9>;

TEST(SegmentedArray, IndexMapsToSegmentAndOffset) {
    struct Case {
        uint64_t index;
        int segment;
        uint64_t offset;
    };
    const Case cases[] = {{0, 0, 0},     {255, 0, 255},           {256, 1, 0},  {511, 1, 255},
                          {512, 2, 0},   {1023, 2, 511},          {1024, 3, 0}, {65535, 8, 32767},
                          {65536, 9, 0}, {0x7FFFFF, 15, 0x3FFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Array16::segmentOf(c.index), c.segment) << c.index;
        EXPECT_EQ(c.index - Array16::segmentStart(c.segment), c.offset) << c.index;
        EXPECT_LT(c.offset, Array16::segmentSize(c.segment));
    }
    EXPECT_EQ(Array9::kMaxCount, 65536u);
    EXPECT_EQ(Array16::kMaxCount, 0x800000u);
}

TEST(SegmentedArray, ASmallFirstSegmentDoublesFromThere) {
    using Small = jx::SegmentedArray<uint16_t, 13, 16>;
    const std::pair<uint64_t, int> cases[] = {{0, 0},  {15, 0},  {16, 1},  {31, 1},
                                              {32, 2}, {255, 4}, {256, 5}, {65535, 12}};
    for (const auto& [index, segment] : cases) {
        EXPECT_EQ(Small::segmentOf(index), segment) << index;
        EXPECT_LT(index - Small::segmentStart(segment), Small::segmentSize(segment)) << index;
    }
    EXPECT_EQ(Small::kMaxCount, 65536u);
    Small a;
    ASSERT_TRUE(a.resize(3));
    EXPECT_EQ(&a[15] - a.segment(0), 15) << "one segment of 16 holds a few elements";
    EXPECT_EQ(a.segment(1), nullptr);
    ASSERT_TRUE(a.resize(17));
    EXPECT_EQ(&a[16], a.segment(1));
}

TEST(SegmentedArray, GrowsByWholeSegmentsThatNeverMove) {
    Array16 a;
    ASSERT_TRUE(a.resize(300));
    EXPECT_NE(a.segment(0), nullptr);
    EXPECT_NE(a.segment(1), nullptr);
    EXPECT_EQ(a.segment(2), nullptr);
    EXPECT_EQ(&a[256], a.segment(1));
    for (uint32_t i = 0; i < 300; ++i) a[i] = i * 3;
    uint32_t* e10 = &a[10];
    uint32_t* e299 = &a[299];

    ASSERT_TRUE(a.resize(513));
    EXPECT_NE(a.segment(2), nullptr);
    EXPECT_EQ(&a[512], a.segment(2));
    EXPECT_EQ(&a[10], e10) << "addresses stay valid across growth";
    EXPECT_EQ(&a[299], e299);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(a[i], i * 3);
    for (uint32_t i = 300; i < 513; ++i) ASSERT_EQ(a[i], 0u) << "new elements are zero";

    // Shrinking keeps the segments; growing again writes the fill anew.
    ASSERT_TRUE(a.resize(5));
    EXPECT_NE(a.segment(2), nullptr);
    ASSERT_TRUE(a.growFill(600, 0xEEu));
    EXPECT_EQ(a[4], 12u);
    for (uint32_t i = 5; i < 600; ++i) ASSERT_EQ(a[i], 0xEEu) << i;
    EXPECT_TRUE(a.growFill(10, 1)) << "not larger: nothing to do";
    EXPECT_EQ(a.size(), 600u);
}

TEST(SegmentedArray, RefusesCountsBeyondItsSegments) {
    Array9 a;
    EXPECT_TRUE(a.resize(65536));
    EXPECT_EQ(a[65535], 0u);
    EXPECT_FALSE(a.resize(65537));
    EXPECT_EQ(a.size(), 65536u);
}

struct Record {
    uint64_t a, b, c;
};
static_assert(sizeof(Record) == 24);

TEST(SegmentedHandleStore, HandsOutIncreasingHandlesUntilFull) {
    auto store = std::make_unique<jx::SegmentedHandleStore<Record>>();
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        const uint16_t h = store->allocate();
        ASSERT_EQ(h, i);
        Record* r = store->get(h);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->a | r->b | r->c, 0u) << "records start zeroed";
        r->a = i;
    }
    EXPECT_EQ(store->count(), 0xFFFF);
    EXPECT_EQ(store->capacity(), 0xFFFFu);
    EXPECT_EQ(store->allocate(), 0xFFFF) << "full";
    EXPECT_EQ(store->get(0xFFFF), nullptr);
    EXPECT_EQ(store->get(1234)->a, 1234u);

    // A released handle is handed out next, with its record initialised again.
    EXPECT_TRUE(store->release(1234));
    EXPECT_FALSE(store->release(1234));
    EXPECT_EQ(store->get(1234), nullptr);
    EXPECT_EQ(store->allocate(), 1234);
    EXPECT_EQ(store->get(1234)->a, 0u);
}

TEST(SegmentedHandleStore, GrowKeepsHandlesAndHandsOutNewOnesInOrder) {
    jx::SegmentedHandleStore<Record> store;
    store.grow(10);
    EXPECT_EQ(store.capacity(), 10u);
    for (uint16_t i = 0; i < 10; ++i) ASSERT_EQ(store.allocate(), i);
    store.release(3);
    store.release(7);
    store.grow(5);
    EXPECT_EQ(store.capacity(), 10u) << "grow never shrinks";
    EXPECT_EQ(store.allocate(), 7);
    EXPECT_EQ(store.allocate(), 3);
    EXPECT_EQ(store.allocate(), 10) << "then the store grows";
    EXPECT_GE(store.capacity(), 256u);
    EXPECT_EQ(store.allocate(), 11);
}

TEST(SegmentedHandleStore, DenseListAndReverseIndexStayConsistent) {
    std::mt19937 rng(7);
    jx::SegmentedHandleStore<Record> store;
    std::set<uint16_t> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3) {
            const uint16_t h = store.allocate();
            ASSERT_NE(h, 0xFFFF);
            ASSERT_TRUE(live.insert(h).second) << "handle " << h << " handed out twice";
            store.get(h)->a = h;
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            ASSERT_EQ(store.get(*it)->a, *it);
            ASSERT_TRUE(store.release(*it));
            live.erase(it);
        }
    }
    ASSERT_EQ(store.count(), live.size());
    std::set<uint16_t> dense;
    for (uint16_t p = 0; p < store.count(); ++p) {
        const uint16_t h = store.handleAt(p);
        dense.insert(h);
        ASSERT_EQ(store.positionOf(h), p);
    }
    EXPECT_EQ(dense, live);
}

} // namespace
