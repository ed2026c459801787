/*
 * Exercises a vector that draws its storage from a jx::BlockAllocator, and the intrusive reference
 * counts of RefCountObjectT. The vector tests watch it from outside, through the allocator's live
 * count, the buffer's address, the capacity and the reference count of a string held as an
 * element. Local allocators are declared before the vectors that use them, so each vector returns
 * its buffer while the allocator still exists. The order of allocations matters in several tests,
 * because a buffer can grow in place only while nothing newer follows it.
 */
#include "base/block_alloc_vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ref_count_object.h"

namespace {

TEST(BlockAllocVector, StorageComesFromAndReturnsToTheThreadAllocator) {
    jx::BlockAllocator& alloc = jx::threadAllocator();
    // The thread's allocator is shared with whatever else runs on this thread, so the checks
    // compare with these starting values rather than with zero.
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
    // Growing by halves ends at capacity 1066, about 4 KB with four-byte ints and far below the 1
    // << 16 given to the allocator.
    for (int i = 1; i < 1000; ++i) v.push_back(i);
    EXPECT_EQ(v.data(), first) << "nothing was allocated after it";
    jx::BlockAllocVector<int> later(jx::BlockAllocatorAdapter<int>{alloc});
    later.push_back(-1);
    while (v.size() < v.capacity()) v.push_back(int(v.size()));
    // The loop above has used up the spare capacity, so this push has to grow the buffer while
    // later's buffer stands behind it.
    v.push_back(int(v.size()));
    EXPECT_NE(v.data(), first) << "a buffer with a newer one after it moves";
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], int(i));
    // The two live buffers are v's new one and the one of later.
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
        // v holds counted,a,b,c,d,counted here. The first erase drops a and b, the second the
        // leading counted, which leaves c,d,counted.
        v.erase(v.begin() + 1, v.begin() + 3);
        v.erase(v.begin());
        std::string joined;
        for (const auto& s : v) joined += std::string(s.sv()) + ",";
        EXPECT_EQ(joined, "c,d,counted,");
        joined.clear();
        for (const auto& s : copy) joined += std::string(s.sv()) + ",";
        EXPECT_EQ(joined, "counted,a,b,c,d,counted,");
        // One reference is text itself, one is the element left in v and two are in copy.
        EXPECT_EQ(text.refCount(), 4);
        jx::BlockAllocStringVector moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        moved.resize(1);
        // Moving the vector passed its elements on without changing the count; cutting it to one
        // element then released the trailing counted.
        EXPECT_EQ(text.refCount(), 3);
        v = moved;
        EXPECT_EQ(v.size(), 1u);
        // The assignment releases the counted that v held and adds one for its new element, so the
        // sum stays at 3.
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
    // This vector shares the allocator, and its one-byte elements grow in between, so the Quad
    // buffers do not simply follow one another and their alignment has to come from the allocation
    // request.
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
        // Ten pushes leave a capacity of 13, so this insertion shifts elements inside the buffer.
        // The count of 12 below is text, the ten pushed elements and this one.
        v.emplace(v.begin() + 3, text);
        EXPECT_EQ(text.refCount(), 12);
    }
    EXPECT_EQ(text.refCount(), 1);
}

// Growth is the standard vector's: the larger of the size needed and
// capacity + capacity / 2.
TEST(BlockAllocVector, GrowthTakesHalfTheCapacityMoreOrWhatIsNeeded) {
    jx::BlockAllocator alloc(1 << 16);
    jx::BlockAllocVector<int> v(jx::BlockAllocatorAdapter<int>{alloc});
    std::vector<size_t> capacities;
    for (int i = 0; i < 30; ++i) {
        v.push_back(i);
        if (capacities.empty() || capacities.back() != v.capacity()) capacities.push_back(v.capacity());
    }
    // From 1, half more is still 1, so the needed 2 wins; after that 2 + 1 = 3, 3 + 1 = 4, 4 + 2 =
    // 6, and so on up to 28 + 14 = 42, which holds all 30.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 3, 4, 6, 9, 13, 19, 28, 42}));
    jx::BlockAllocVector<int> w(jx::BlockAllocatorAdapter<int>{alloc});
    // Resizing an empty vector takes exactly the 10 needed. The insertion needs 11, and 10 + 5 =
    // 15 is larger.
    w.resize(10);
    w.insert(w.begin() + 4, 7); // 10 -> 15 while inserting
    EXPECT_EQ(w.capacity(), 15u);
    EXPECT_EQ(w[4], 7);
}

// A vector adopts a buffer of its allocator and frees the old one; an
// insertion while growing puts the new element at its place, a string
// sharing its block.
TEST(BlockAllocVector, AdoptedBuffersAndInsertionsWhileGrowing) {
    jx::BlockAllocator alloc(1 << 16);
    jx::BlockAllocVector<int> v(jx::BlockAllocatorAdapter<int>{alloc});
    for (int i = 0; i < 5; ++i) v.push_back(i);
    // The vector will free this buffer itself, so it comes from the same allocator, with room for
    // the capacity of 8 passed to adoptBuffer. Only the first three elements are set, matching the
    // size passed.
    auto* buffer = static_cast<int*>(alloc.allocate(8 * sizeof(int), alignof(int)));
    for (int i = 0; i < 3; ++i) buffer[i] = 10 + i;
    EXPECT_EQ(alloc.liveCount(), 2u);
    v.adoptBuffer(buffer, 3, 8);
    EXPECT_EQ(alloc.liveCount(), 1u) << "the old buffer was freed";
    EXPECT_EQ(v.data(), buffer);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(v[2], 12);
    v.push_back(13);
    EXPECT_EQ(v.data(), buffer);

    const jx::ImmutableString text("shared while growing");
    {
        jx::BlockAllocStringVector s;
        for (const char* t : {"a", "b", "c", "d"}) s.push_back(jx::ImmutableString(t));
        // Four pushes give capacity 4, so the vector is full and the growth below goes to 4 + 2 =
        // 6.
        ASSERT_EQ(s.size(), s.capacity());
        jx::ImmutableString* at = s.emplaceReallocate(s.begin() + 1, text);
        // begin() is read again because the call replaced the buffer, leaving earlier iterators
        // pointing into the old one.
        EXPECT_EQ(at, s.begin() + 1);
        EXPECT_EQ(s.capacity(), 6u);
        std::string joined;
        for (const auto& e : s) joined += std::string(e.sv()) + ",";
        EXPECT_EQ(joined, "a,shared while growing,b,c,d,");
        EXPECT_EQ(text.refCount(), 2) << "the element shares the string's block";
        EXPECT_EQ(s[1].sv().data(), text.sv().data());
    }
    EXPECT_EQ(text.refCount(), 1);
}

// Reserving copies the elements into a buffer of the requested capacity,
// for each element size and its alignment.
template <class T> void reserveKeeps(jx::BlockAllocator& alloc) {
    jx::BlockAllocVector<T> v(jx::BlockAllocatorAdapter<T>{alloc});
    jx::BlockAllocVector<char> after(jx::BlockAllocatorAdapter<char>{alloc});
    for (int i = 0; i < 5; ++i) v.push_back(T{});
    after.push_back('x'); // the vector's buffer is no longer the newest
    v[3] = T{};
    // Fills every byte of one element, padding included, so a copy that misses part of it shows.
    // With T = void* the result is no usable pointer; it is only compared byte by byte.
    std::memset(static_cast<void*>(&v[3]), 0x5A, sizeof(T));
    // Five pushes left a capacity of 6, so this must move to a new buffer, and it takes exactly 40
    // rather than one and a half times the old capacity.
    v.reserve(40);
    EXPECT_EQ(v.capacity(), 40u) << sizeof(T);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % alignof(T), 0u) << sizeof(T);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v[3]);
    for (size_t b = 0; b < sizeof(T); ++b) ASSERT_EQ(bytes[b], 0x5A) << sizeof(T);
}

TEST(BlockAllocVector, ReserveCopiesEveryElementSize) {
    struct Pair {
        uint32_t a, b;
    };
    struct Quad {
        uint32_t v[4];
    };
    struct Record {
        void* p;
        uint64_t a, b;
    };
    // One allocator serves all the calls; each call destroys its two vectors before the next
    // element size starts.
    jx::BlockAllocator alloc(1 << 16);
    reserveKeeps<uint16_t>(alloc);
    reserveKeeps<uint32_t>(alloc);
    reserveKeeps<Pair>(alloc);
    reserveKeeps<Quad>(alloc);
    reserveKeeps<void*>(alloc);
    reserveKeeps<Record>(alloc);
}

struct Face : jx::RefCountObjectT<Face> {};

TEST(RefCountObject, ReleasingCountsDownAndNeverFrees) {
    // The object lives on the stack, so a release that deleted it at zero would break the test.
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
    // Copied while face has a count of 1; the copy above was made at 0 and could not show whether
    // the count is carried over.
    Face copy2(face);
    EXPECT_EQ(copy2.refCount(), 0u) << "a copy starts unreferenced";

    // A plain struct with a count member, not derived from RefCountObjectT, is enough for this
    // helper; it takes 2 down to 1.
    struct Counted {
        uint32_t count;
    } c{2};
    jx::decrementRefCountNoRelease(&c);
    EXPECT_EQ(c.count, 1u);
}

} // namespace
