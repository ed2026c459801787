#include "base/block_alloc_vector.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ref_count_object.h"

namespace {

TEST(BlockAllocVector, StorageComesFromAndReturnsToTheThreadAllocator) {
    jx::BlockAllocator& alloc = jx::threadAllocator();
    const uint64_t liveBefore = alloc.liveCount();
    const size_t usedBefore = alloc.currentBlockUsed();
    {
        jx::BlockAllocVector<int> v;
        EXPECT_EQ(v.get_allocator().allocator(), &alloc);
        for (int i = 0; i < 1000; ++i) v.push_back(i);
        EXPECT_GT(alloc.liveCount(), liveBefore);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(v[i], i);
    }
    EXPECT_EQ(alloc.liveCount(), liveBefore);
    EXPECT_EQ(alloc.currentBlockUsed(), usedBefore) << "freed buffers rewind the allocator";
}

TEST(BlockAllocVector, TheNewestBufferGrowsInPlaceAnOlderOneMoves) {
    jx::BlockAllocator alloc(1 << 16);
    jx::BlockAllocVector<int> v(jx::BlockAllocatorAdapter<int>{alloc});
    v.push_back(0);
    const int* first = v.data();
    for (int i = 1; i < 1000; ++i) v.push_back(i);
    EXPECT_EQ(v.data(), first) << "nothing was allocated after it";
    jx::BlockAllocVector<int> later(jx::BlockAllocatorAdapter<int>{alloc});
    later.push_back(-1);
    while (v.size() < v.capacity()) v.push_back(int(v.size()));
    v.push_back(int(v.size()));
    EXPECT_NE(v.data(), first) << "a buffer with a newer one after it moves";
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], int(i));
    EXPECT_EQ(alloc.liveCount(), 2u) << "the old buffer went back";
}

TEST(BlockAllocVector, InsertEraseAndCopiesKeepTheElements) {
    const jx::ImmutableString text("counted");
    {
        jx::BlockAllocStringVector v;
        for (const char* s : {"a", "b", "d"}) v.push_back(jx::ImmutableString(s));
        v.insert(v.begin() + 2, jx::ImmutableString("c"));
        v.emplace(v.begin(), text);
        v.insert(v.end(), text);
        jx::BlockAllocStringVector copy = v;
        v.erase(v.begin() + 1, v.begin() + 3);
        v.erase(v.begin());
        std::string joined;
        for (const auto& s : v) joined += std::string(s.sv()) + ",";
        EXPECT_EQ(joined, "c,d,counted,");
        joined.clear();
        for (const auto& s : copy) joined += std::string(s.sv()) + ",";
        EXPECT_EQ(joined, "counted,a,b,c,d,counted,");
        EXPECT_EQ(text.refCount(), 4);
        jx::BlockAllocStringVector moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        moved.resize(1);
        EXPECT_EQ(text.refCount(), 3);
        v = moved;
        EXPECT_EQ(v.size(), 1u);
        EXPECT_EQ(text.refCount(), 3);
    }
    EXPECT_EQ(text.refCount(), 1);
}

TEST(BlockAllocVector, BuffersHonourTheElementAlignment) {
    struct alignas(16) Quad {
        float v[4];
    };
    jx::BlockAllocator alloc(1024);
    jx::BlockAllocatorAdapter<Quad> adapter(alloc);
    jx::BlockAllocVector<Quad> v(adapter);
    jx::BlockAllocVector<char> bytes(jx::BlockAllocatorAdapter<char>{alloc});
    for (int i = 0; i < 100; ++i) {
        bytes.push_back('x');
        v.push_back({});
        ASSERT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 16, 0u);
    }
    EXPECT_THROW(v.reserve(v.max_size() + 1), std::length_error);
}

TEST(BlockAllocVector, StringElementsAreReleased) {
    const jx::ImmutableString text("shared text in a counted block");
    {
        jx::BlockAllocStringVector v;
        for (int i = 0; i < 10; ++i) v.push_back(text);
        v.emplace(v.begin() + 3, text);
        EXPECT_EQ(text.refCount(), 12);
    }
    EXPECT_EQ(text.refCount(), 1);
}

struct Face : jx::RefCountObjectT<Face> {};

TEST(RefCountObject, ReleasingCountsDownAndNeverFrees) {
    Face face;
    Face::releaseRef(nullptr);
    {
        jx::RefPtrT<Face> a(&face);
        jx::RefPtrT<Face> b = a;
        EXPECT_EQ(face.refCount(), 2u);
        b.reset();
        EXPECT_EQ(face.refCount(), 1u);
    }
    EXPECT_TRUE(face.isUnreferenced());
    Face::releaseRef(&face);
    EXPECT_EQ(face.refCount(), 0u) << "the count does not wrap below zero";
    Face copy(face);
    face.addRef();
    Face copy2(face);
    EXPECT_EQ(copy2.refCount(), 0u) << "a copy starts unreferenced";

    struct Counted {
        uint32_t count;
    } c{2};
    jx::decrementRefCountNoRelease(&c);
    EXPECT_EQ(c.count, 1u);
}

} // namespace
