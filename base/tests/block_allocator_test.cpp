/*
 * Tests a bump allocator that hands out memory from blocks, and the per-thread instances built on
 * it. Freeing the newest allocation moves the block's used offset back; freeing an older one
 * defers that until everything after it is gone. An extra block that becomes empty goes to a
 * cache, which later requests draw on before the heap. The tests follow this through the
 * allocator's counters: used bytes, live allocations, blocks in use, cached blocks and heap
 * blocks. The thread tests start threads of their own, since they depend on per-thread state and
 * on a slot that the whole process shares.
 */
#include "base/block_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using jx::BlockAllocator;

// Bytes an allocation takes from its block besides its payload. Expected offsets are written in
// terms of it, so a 16-byte allocation counts as kOverhead + 16.
constexpr size_t kOverhead = BlockAllocator::kAllocationOverhead;

// The live count falls at each free, but the used offset falls only when the tail of the block
// becomes free. After a, c and b are freed it reads 3, 2 and 0 units of kOverhead + 16; the last
// step drops two units because freeing b also takes back a.
TEST(BlockAllocator, FreeingOutOfOrderDefersReclaimUntilNewerAreFreed) {
    BlockAllocator alloc;
    void* a = alloc.allocate(16);
    void* b = alloc.allocate(16);
    void* c = alloc.allocate(16);
    const size_t usedAll = alloc.currentBlockUsed();
    EXPECT_EQ(usedAll, 3 * (kOverhead + 16));

    alloc.free(a);
    EXPECT_EQ(alloc.currentBlockUsed(), usedAll) << "A is not the newest allocation";
    EXPECT_EQ(alloc.liveCount(), 2u);

    alloc.free(c);
    EXPECT_EQ(alloc.currentBlockUsed(), 2 * (kOverhead + 16)) << "C rewinds to B's end";
    alloc.free(b);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u) << "B and the deferred A are reclaimed";
    EXPECT_EQ(alloc.liveCount(), 0u);

    // The rewound space serves the next allocation from the block start again.
    void* again = alloc.allocate(16);
    // Only the pointer values are compared here; a itself was given back above.
    EXPECT_EQ(again, a);
    alloc.free(again);
}

// Payload and header together exceed the 256-byte block size, so the request gets a block of its
// own with no slack at the default alignment. Freeing big empties that block and makes the one
// holding small current again, which is why the last check reads zero for small's block.
TEST(BlockAllocator, AllocationLargerThanBlockGetsExactlyItsRequiredSize) {
    BlockAllocator alloc(256);
    void* small = alloc.allocate(8);
    void* big = alloc.allocate(1000);
    EXPECT_EQ(alloc.blocksInUse(), 2u);
    EXPECT_EQ(alloc.currentBlockCapacity(), kOverhead + 1000);
    EXPECT_EQ(alloc.currentBlockUsed(), kOverhead + 1000);

    alloc.free(big);
    EXPECT_EQ(alloc.blocksInUse(), 1u);
    EXPECT_EQ(alloc.cachedCount(), 1u);
    alloc.free(small);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
}

// Resizing in place keeps the address and contents and moves only the used offset, so nothing may
// lie behind the allocation. Growing from 16 to 400 bytes adds 384 to the offset; shrinking to 8
// afterwards leaves it 8 below where it started.
TEST(BlockAllocator, OnlyTheNewestAllocationResizesInPlace) {
    jx::BlockAllocator alloc(1024);
    auto* older = static_cast<char*>(alloc.allocate(16));
    auto* newest = static_cast<char*>(alloc.allocate(16));
    std::memset(newest, 7, 16);
    EXPECT_FALSE(alloc.resizeInPlace(older, 32)) << "an older allocation stays as it is";
    EXPECT_FALSE(alloc.resizeInPlace(newest, 0));
    EXPECT_FALSE(alloc.resizeInPlace(newest, 4096)) << "more than the block holds";
    const size_t used = alloc.currentBlockUsed();
    ASSERT_TRUE(alloc.resizeInPlace(newest, 400));
    EXPECT_EQ(alloc.currentBlockUsed(), used + 384);
    EXPECT_EQ(newest[15], 7);
    auto* next = static_cast<char*>(alloc.allocate(8));
    EXPECT_GE(next, newest + 400) << "the next allocation lands past the grown one";
    // As long as next is live, newest is not the last allocation, so it has to go before the
    // shrink below can succeed.
    alloc.free(next);
    ASSERT_TRUE(alloc.resizeInPlace(newest, 8));
    EXPECT_EQ(alloc.currentBlockUsed(), used - 8);
    alloc.free(newest);
    alloc.free(older);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
    EXPECT_EQ(alloc.liveCount(), 0u);
}

TEST(BlockAllocator, AlignmentIsHonouredWithRoomForTheHeader) {
    // The effective alignment is what the returned address must satisfy: at least 8, with a
    // request that is no power of two rounded up to one, as 24 becomes 32.
    struct Case {
        size_t asked;
        size_t effective;
    };
    const Case cases[] = {{0, 8}, {1, 8}, {8, 8}, {16, 16}, {24, 32}, {64, 64}, {256, 256}, {4096, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        BlockAllocator alloc(512);
        // An odd-sized predecessor leaves the bump offset unaligned.
        char* before = static_cast<char*>(alloc.allocate(13));
        char* p = static_cast<char*>(alloc.allocate(100, c.asked));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.effective, 0u);
        // A large alignment may not fit in the 512-byte block and then opens a second one. The
        // distance from the predecessor means nothing in that case, so it is checked only when
        // both share a block.
        if (alloc.blocksInUse() == 1) {
            // The header starts at the first 8-byte boundary after the predecessor.
            const uintptr_t headerStart = (reinterpret_cast<uintptr_t>(before + 13) + 7) & ~uintptr_t(7);
            EXPECT_GE(reinterpret_cast<uintptr_t>(p), headerStart + kOverhead);
            // Padding stays below one alignment unit. With before at offset 0, its 13 bytes end at
            // 13 and the header starts at 16, so p lies less than c.effective bytes past 16 +
            // kOverhead.
            EXPECT_LT(reinterpret_cast<uintptr_t>(p), headerStart + kOverhead + c.effective);
        }
        std::memset(p, 0xAB, 100);
        alloc.free(p);
        alloc.free(before);
        EXPECT_EQ(alloc.liveCount(), 0u);
    }
}

TEST(BlockAllocator, OverAlignedAllocationFitsInTheBlockMadeForIt) {
    // The new block must leave room for aligning inside it, whatever the
    // alignment; writing the whole allocation must stay inside the block.
    for (size_t alignment : {64u, 512u, 4096u}) {
        SCOPED_TRACE(alignment);
        // With 64-byte blocks, the 5000-byte request needs a block made to measure at each
        // alignment.
        BlockAllocator alloc(64);
        char* p = static_cast<char*>(alloc.allocate(5000, alignment));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_LE(alloc.currentBlockUsed(), alloc.currentBlockCapacity());
        std::memset(p, 1, 5000);
        alloc.free(p);
    }
}

// 900 and 500 bytes together exceed 1024, which forces the second block; the 400-byte request then
// fits into that block once it is cached.
TEST(BlockAllocator, EmptiedBlockIsCachedAndReusedWithoutHeapAllocation) {
    BlockAllocator alloc(1024);
    void* fill = alloc.allocate(900);
    void* second = alloc.allocate(500); // does not fit: second block
    EXPECT_EQ(alloc.heapBlocksAllocated(), 2u);
    alloc.free(second);
    EXPECT_EQ(alloc.cachedCount(), 1u);
    EXPECT_EQ(alloc.blocksInUse(), 1u);

    void* third = alloc.allocate(400);
    EXPECT_EQ(alloc.heapBlocksAllocated(), 2u) << "the cached block is reused";
    EXPECT_EQ(alloc.cachedCount(), 0u);
    EXPECT_EQ(alloc.blocksInUse(), 2u);

    // A request larger than every cached block gets a fresh heap block.
    alloc.free(third);
    void* huge = alloc.allocate(5000);
    EXPECT_EQ(alloc.heapBlocksAllocated(), 3u);
    EXPECT_EQ(alloc.cachedCount(), 1u);
    alloc.free(huge);
    alloc.free(fill);
    // The cache holds the second block and the huge one. The first block is empty too, but stays
    // in use as the current block instead of being cached.
    EXPECT_EQ(alloc.cachedCount(), 2u);
}

// Sizes run from 64 to 286 bytes and add up to 8639 per frame, so each frame spans at least three
// 4096-byte blocks besides the one for the 10000-byte request. Two frames are allowed for filling
// the cache; the other eighteen must live from it.
TEST(BlockAllocator, SteadyFramePatternStopsAllocatingHeapBlocks) {
    BlockAllocator alloc(4096);
    uint64_t afterWarmUp = 0;
    for (int frame = 0; frame < 20; ++frame) {
        std::vector<void*> live;
        for (int i = 0; i < 50; ++i) live.push_back(alloc.allocate(64 + 37 * (i % 7), i % 3 ? 8 : 32));
        void* big = alloc.allocate(10000);
        alloc.free(big);
        for (auto it = live.rbegin(); it != live.rend(); ++it) alloc.free(*it);
        EXPECT_EQ(alloc.liveCount(), 0u);
        if (frame == 1) afterWarmUp = alloc.heapBlocksAllocated();
    }
    EXPECT_EQ(alloc.heapBlocksAllocated(), afterWarmUp);
}

TEST(BlockAllocator, ZeroFlagsClearMemory) {
    BlockAllocator alloc;
    unsigned char* p = static_cast<unsigned char*>(alloc.allocate(64));
    std::memset(p, 0xFF, 64);
    alloc.free(p);
    unsigned char* q = static_cast<unsigned char*>(alloc.allocate(64, 8, true));
    // The clearing check below only counts if this is the same memory that was just filled with
    // 0xFF.
    ASSERT_EQ(q, p);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
    // A newer allocation makes the next free of q a deferred one, so q's bytes remain in the block
    // and can still be inspected.
    unsigned char* keep = static_cast<unsigned char*>(alloc.allocate(8));
    std::memset(q, 0x5A, 64);
    alloc.free(q, true); // deferred: q stays in place but is cleared
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
    alloc.free(keep);
}

TEST(BlockAllocator, InvalidRequestsAnswerNullAndChangeNothing) {
    BlockAllocator alloc;
    EXPECT_EQ(alloc.allocate(0), nullptr);
    EXPECT_EQ(alloc.allocate(16, BlockAllocator::kMaxAlignment * 2), nullptr);
    // SIZE_MAX / 4 elements of 8 bytes come to about twice SIZE_MAX, so the multiplication must be
    // checked before its wrapped result is used as a size.
    EXPECT_EQ(alloc.allocateArray<uint64_t>(SIZE_MAX / 4), nullptr) << "byte size overflows";
    EXPECT_EQ(alloc.allocateArray<uint64_t>(0), nullptr);
    alloc.free(nullptr);
    EXPECT_EQ(alloc.liveCount(), 0u);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
    // One heap block is counted although no request has succeeded yet; the refused ones add none.
    EXPECT_EQ(alloc.heapBlocksAllocated(), 1u);

    auto* words = alloc.allocateArray<uint64_t>(100, true);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[99], 0u);
    alloc.free(words);
}

// The second free has to come while b still keeps a's space in place. It is ignored, so the count
// goes 2, 1, 1 and does not lose b's share.
TEST(BlockAllocator, DoubleFreeOfADeferredAllocationKeepsTheCount) {
    BlockAllocator alloc;
    void* a = alloc.allocate(8);
    void* b = alloc.allocate(8);
    alloc.free(a);
    alloc.free(a);
    EXPECT_EQ(alloc.liveCount(), 1u);
    alloc.free(b);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
}

TEST(BlockAllocator, TrimDropsEverythingAndCachesExtraBlocks) {
    BlockAllocator alloc(128);
    // The pointers are dropped on purpose, because trim() takes back live allocations as well. Two
    // of 100 bytes cannot share a 128-byte block, so ten need at least ten blocks.
    for (int i = 0; i < 10; ++i) alloc.allocate(100);
    const uint32_t blocks = alloc.blocksInUse();
    EXPECT_GT(blocks, 5u);
    alloc.trim();
    EXPECT_EQ(alloc.liveCount(), 0u);
    EXPECT_EQ(alloc.blocksInUse(), 1u);
    EXPECT_EQ(alloc.cachedCount(), blocks - 1);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
    // The cached blocks serve the same pattern again.
    const uint64_t heap = alloc.heapBlocksAllocated();
    for (int i = 0; i < 10; ++i) alloc.allocate(100);
    EXPECT_EQ(alloc.heapBlocksAllocated(), heap);
}

// Random allocations and frees, in and out of order, must never overlap:
// each allocation keeps its own byte pattern until it is freed.
TEST(BlockAllocator, RandomWorkloadKeepsAllocationsIntact) {
    // A fixed seed makes each run perform the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 rng(1234);
    BlockAllocator alloc(2048);
    struct Live {
        unsigned char* p;
        size_t size;
        // The low byte of the step that made the allocation, so step 300 gives 44. Tags repeat
        // after 256 steps, but neighbours made close together differ.
        unsigned char tag;
    };
    std::vector<Live> live;
    auto check = [](const Live& l) {
        for (size_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.tag) return false;
        return true;
    };
    for (int step = 0; step < 20000; ++step) {
        // One roll picks the action: below 55 allocates, 55 to 84 frees the newest, 85 to 99 frees
        // one at random. Below 3 the size may reach 6000 bytes, more than a 2048-byte block holds.
        // An empty list forces an allocation.
        const unsigned r = rng() % 100;
        if (r < 55 || live.empty()) {
            const size_t size = 1 + rng() % (r < 3 ? 6000 : 200);
            const size_t alignment = size_t(1) << (rng() % 8);
            auto* p = static_cast<unsigned char*>(alloc.allocate(size, alignment));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<size_t>(alignment, 8), 0u);
            const unsigned char tag = static_cast<unsigned char>(step);
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
        } else {
            // Mostly the newest, sometimes an older one.
            const size_t index = (r < 85) ? live.size() - 1 : rng() % live.size();
            // The pattern must be checked before the free, since afterwards the allocator may hand
            // the memory out again.
            ASSERT_TRUE(check(live[index])) << "step " << step;
            alloc.free(live[index].p);
            live.erase(live.begin() + static_cast<long>(index));
        }
        ASSERT_EQ(alloc.liveCount(), live.size());
    }
    // Survivors are all checked before the first is freed, then released newest first. That also
    // reclaims the random frees still deferred, so a single empty block is left.
    for (const Live& l : live) ASSERT_TRUE(check(l));
    while (!live.empty()) {
        alloc.free(live.back().p);
        live.pop_back();
    }
    EXPECT_EQ(alloc.blocksInUse(), 1u);
    EXPECT_EQ(alloc.currentBlockUsed(), 0u);
}

// The block size is set before the new thread first asks for its allocator, so it applies at
// creation. Setting 0 afterwards goes back to 4096 and changes the allocator that already exists.
TEST(ThreadAllocator, EachThreadHasItsOwnAllocatorWithItsBlockSize) {
    ASSERT_TRUE(jx::allocateAllocatorSlot());
    BlockAllocator* mine = &jx::threadAllocator();
    EXPECT_EQ(&jx::threadAllocator(), mine);

    BlockAllocator* other = nullptr;
    size_t otherBlockSize = 0;
    std::thread([&] {
        jx::setThreadAllocatorBlockSize(0x80000);
        other = &jx::threadAllocator();
        // The size is copied out because the thread releases its allocator before it ends; after
        // the join, other may be compared as an address but not dereferenced.
        otherBlockSize = other->blockSize();
        jx::setThreadAllocatorBlockSize(0);
        EXPECT_EQ(other->blockSize(), 4096u) << "applies to an existing allocator";
        EXPECT_TRUE(jx::releaseThreadAllocator());
    }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(otherBlockSize, 0x80000u);
}

// A fresh thread starts without an allocator, so the first threadAllocator() call raises the count
// by one. Release refuses while p is live and leaves the same allocator in place; with none left
// it still answers true.
TEST(ThreadAllocator, ReleaseKeepsAnAllocatorWithLiveAllocations) {
    std::thread([] {
        const int64_t before = jx::liveThreadAllocatorCount();
        BlockAllocator& alloc = jx::threadAllocator();
        EXPECT_EQ(jx::liveThreadAllocatorCount(), before + 1);
        void* p = alloc.allocate(32);
        EXPECT_FALSE(jx::releaseThreadAllocator());
        EXPECT_EQ(&jx::threadAllocator(), &alloc);
        alloc.free(p);
        EXPECT_TRUE(jx::releaseThreadAllocator());
        EXPECT_EQ(jx::liveThreadAllocatorCount(), before);
        EXPECT_TRUE(jx::releaseThreadAllocator()) << "nothing left to release";
    }).join();
}

// Unlike an explicit release, the end of the thread destroys the allocator even with an allocation
// live. This needs the slot to be active before the thread asks for its allocator.
TEST(ThreadAllocator, EndingThreadDestroysItsRegisteredAllocator) {
    ASSERT_TRUE(jx::allocateAllocatorSlot());
    const int64_t before = jx::liveThreadAllocatorCount();
    std::thread([&] {
        jx::threadAllocator().allocate(100); // left live on purpose
        EXPECT_EQ(jx::liveThreadAllocatorCount(), before + 1);
    }).join();
    EXPECT_EQ(jx::liveThreadAllocatorCount(), before);
}

TEST(ThreadAllocator, SlotCreatedLaterRegistersExistingAllocators) {
    // Other tests in this process may have left the slot active, so it is dropped first to get a
    // known start.
    jx::freeAllocatorSlot();
    EXPECT_FALSE(jx::allocatorSlotActive());
    const int64_t before = jx::liveThreadAllocatorCount();
    std::thread([&] {
        BlockAllocator* unregistered = &jx::threadAllocator();
        EXPECT_TRUE(jx::allocateAllocatorSlot());
        // The slot's new generation makes the next request register it.
        EXPECT_EQ(&jx::threadAllocator(), unregistered);
    }).join();
    EXPECT_EQ(jx::liveThreadAllocatorCount(), before) << "destroyed at thread end once registered";
    // The slot outlives the thread that allocated it and stays active for the process.
    EXPECT_TRUE(jx::allocatorSlotActive());
}

} // namespace
