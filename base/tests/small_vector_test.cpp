#include "base/small_vector.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/immutable_string.h"

namespace {

using jx::SmallVector;

template <uint32_t N> SmallVector<int, N> make(int count, int base) {
    SmallVector<int, N> v;
    for (int i = 0; i < count; ++i) v.push_back(base + i);
    return v;
}

template <class V> std::vector<int> contents(const V& v) {
    return std::vector<int>(v.begin(), v.end());
}

TEST(SmallVector, GrowthLeavesTheInlineBufferAtTwiceCapacityPlusOne) {
    SmallVector<int, 2> v;
    EXPECT_TRUE(v.isInline());
    EXPECT_EQ(v.capacity(), 2u);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 24; ++i) {
        v.push_back(i);
        if (capacities.empty() || capacities.back() != v.capacity()) capacities.push_back(v.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 5, 11, 23, 47}));
    EXPECT_FALSE(v.isInline());
    for (int i = 0; i < 24; ++i) ASSERT_EQ(v[i], i);

    SmallVector<int, 4> big;
    big.reserve(100); // more than 2 x 4 + 1
    EXPECT_EQ(big.capacity(), 100u);
}

TEST(SmallVector, CopyAssignReusesOrGrowsStorage) {
    struct Case {
        const char* name;
        int destSize;
        int sourceSize;
    };
    const Case cases[] = {{"fewer into more", 5, 3},
                          {"more into fewer", 3, 6},
                          {"into empty", 0, 4},
                          {"empty into some", 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = make<8>(c.destSize, 100);
        const auto source = make<8>(c.sourceSize, 0);
        dest.copyAssign(source);
        EXPECT_EQ(contents(dest), contents(source));
        EXPECT_TRUE(dest.isInline());
    }
    // Three elements into a vector whose inline capacity is two: a heap block.
    auto small = make<2>(1, 100);
    const auto three = make<2>(3, 0);
    small.copyAssign(three);
    EXPECT_EQ(contents(small), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(small.isInline());
    EXPECT_NE(small.data(), three.data());

    small.copyAssign(small);
    EXPECT_EQ(contents(small), (std::vector<int>{0, 1, 2}));
}

TEST(SmallVector, ExtraFieldTravelsWithCopies) {
    jx::SmallVectorExtra<int, 2, float> a, b;
    a.push_back(7);
    a.extra = 2.5f;
    b.push_back(1);
    b.push_back(2);
    b.copyAssign(a);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.extra, 2.5f);
    const jx::SmallVectorExtra<int, 2, float> c(a);
    EXPECT_EQ(c.extra, 2.5f);
}

TEST(SmallVector, PushingOwnElementWhileGrowingCopiesItFirst) {
    SmallVector<int, 2> v;
    v.push_back(41);
    v.push_back(42);
    v.push_back(v[0]); // the reference points into storage that moves
    EXPECT_EQ(contents(v), (std::vector<int>{41, 42, 41}));

    SmallVector<jx::ImmutableString, 1> s;
    s.push_back(jx::ImmutableString("alpha beta gamma"));
    s.push_back(s[0]);
    EXPECT_EQ(s[1], "alpha beta gamma");
}

TEST(SmallVector, InsertEraseResize) {
    auto v = make<4>(3, 0); // 0 1 2
    v.insert(0, 10);
    v.insert(2, 11);
    v.insert(99, 12); // clamped to the end, crosses growth
    EXPECT_EQ(contents(v), (std::vector<int>{10, 0, 11, 1, 2, 12}));
    v.erase(0);
    v.erase(4);
    v.erase(42);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 11, 1, 2}));
    v.resize(6);
    EXPECT_EQ(contents(v), (std::vector<int>{0, 11, 1, 2, 0, 0}));
    v.resize(1);
    v.pop_back();
    v.pop_back();
    EXPECT_TRUE(v.empty());
}

TEST(SmallVector, MoveStealsHeapBlocksAndCopiesInlineOnes) {
    auto heap = make<2>(5, 0);
    const int* block = heap.data();
    SmallVector<int, 2> taken(std::move(heap));
    EXPECT_EQ(taken.data(), block);
    EXPECT_TRUE(heap.isInline());
    EXPECT_EQ(heap.size(), 0u);

    auto inl = make<4>(2, 7);
    SmallVector<int, 4> moved;
    moved = std::move(inl);
    EXPECT_TRUE(moved.isInline());
    EXPECT_EQ(contents(moved), (std::vector<int>{7, 8}));
    moved.freeStorage();
    EXPECT_EQ(moved.capacity(), 4u);
}

TEST(SmallVector, StringElementsAreReleasedLastToFirst) {
    const jx::ImmutableString shared("a text long enough to live in a block");
    ASSERT_EQ(shared.refCount(), 1);
    struct Entry {
        jx::ImmutableString name;
        int value;
    };
    jx::SmallStringList<Entry, 2> list;
    for (int i = 0; i < 5; ++i) list.push_back({shared, i});
    EXPECT_EQ(shared.refCount(), 6);
    jx::SmallStringList<Entry, 2> copy;
    copy.push_back({shared, 9});
    copy.copyAssign(list);
    EXPECT_EQ(shared.refCount(), 11);
    list.destroy();
    EXPECT_TRUE(list.isInline());
    EXPECT_EQ(shared.refCount(), 6);
    copy.resize(2);
    EXPECT_EQ(shared.refCount(), 3);
}

using SmallVectorDeathTest = testing::Test;
using CharVector = SmallVector<char, 4>;

TEST(SmallVectorDeathTest, GrowthBeyondThirtyTwoBitsIsFatal) {
    EXPECT_DEATH(
        {
            CharVector v;
            v.reserve(0x100000000ull);
        },
        "SmallVector unable to grow. Requested capacity is larger than maximum value for size type");
}

} // namespace
