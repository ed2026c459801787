#pragma once
// Per-thread stack allocator for short-lived objects (temporaries of layout,
// styling, shaping, tessellation and painting).
//
// Memory is carved from large blocks by bumping an offset. Every allocation
// carries a header chained to the allocation made before it; freeing the
// newest allocation rewinds the offset past it and past every older
// allocation that was already freed. Blocks that become empty are kept in a
// free list so that a steady per-frame pattern needs no heap memory after the
// first frames.
//
// An allocator belongs to one thread: allocate and free take no lock.
#include <cstddef>
#include <cstdint>

namespace jx {

class BlockAllocator {
public:
    static constexpr size_t kDefaultBlockSize = 4096;
    static constexpr size_t kBlockHeaderSize = 32;
    static constexpr size_t kAllocationHeaderSize = 40;
    // Header plus the back pointer stored right before the user memory.
    static constexpr size_t kAllocationOverhead = kAllocationHeaderSize + sizeof(void*);

    // A block size of 0 means kDefaultBlockSize.
    explicit BlockAllocator(size_t blockSize = 0);
    ~BlockAllocator();

    BlockAllocator(const BlockAllocator&) = delete;
    BlockAllocator& operator=(const BlockAllocator&) = delete;

    static constexpr size_t kMaxAlignment = size_t(1) << 20;

    // User memory of `size` bytes aligned to max(alignment, 8) (0 means 8;
    // other values that are not powers of two are raised to the next one);
    // null for size 0 and for alignments above kMaxAlignment. Running out of
    // heap memory aborts the process.
    void* allocate(size_t size, size_t alignment = 8, bool zero = false);
    // Storage for `count` elements of T (not constructed); null for 0 and
    // for a count whose byte size cannot be represented.
    template <class T> T* allocateArray(size_t count, bool zero = false) {
        if (count > SIZE_MAX / sizeof(T)) return nullptr;
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T), zero));
    }
    // Null is ignored. Memory of an allocation freed out of order is
    // reclaimed once every later allocation has been freed too.
    void free(void* pointer, bool zero = false);
    // Resizes the newest live allocation in place when its block has room
    // for `size` bytes (more than 0); false, and nothing changed, for any
    // other allocation or when the block is too small.
    bool resizeInPlace(void* pointer, size_t size);
    // Drops every allocation at once; all blocks but the first become cached.
    void trim();

    size_t blockSize() const { return blockSize_; }
    void setBlockSize(size_t bytes) { blockSize_ = bytes ? bytes : kDefaultBlockSize; }

    uint64_t liveCount() const { return liveCount_; }
    uint32_t cachedCount() const { return cachedCount_; }
    // Bytes used in the block that serves new allocations, and its capacity.
    size_t currentBlockUsed() const;
    size_t currentBlockCapacity() const;
    // Number of blocks in use (the chain from the current to the first block).
    uint32_t blocksInUse() const;
    // Number of blocks ever obtained from the heap, the first one included.
    uint64_t heapBlocksAllocated() const { return heapBlocks_; }

private:
    struct Block {
        char* data;
        size_t capacity;
        size_t used;
        Block* next;
    };
    struct Header {
        Block* block;
        Header* previous;
        size_t total;
        size_t size;
        uint32_t userOffset;
        uint8_t freed;
    };
    static_assert(sizeof(Block) == kBlockHeaderSize);
    static_assert(sizeof(Header) == kAllocationHeaderSize);

    Block* newHeapBlock(size_t capacity);
    Block* takeBlock(size_t required);
    void releaseEmptyBlocks();

    Block* current_ = nullptr;
    Block* first_ = nullptr;
    Block* freeList_ = nullptr;
    Header* newest_ = nullptr;
    size_t blockSize_ = kDefaultBlockSize;
    uint64_t liveCount_ = 0;
    uint32_t cachedCount_ = 0;
    bool caching_ = true;
    uint64_t heapBlocks_ = 0;
};

// The calling thread's allocator, created on first use with the thread's
// block size. While the process's thread slot is active, the allocator is
// registered in it and destroyed when the thread ends.
BlockAllocator& threadAllocator();
// Block size of the calling thread's allocator (0 = 4096); applies at once
// when the thread already has one.
void setThreadAllocatorBlockSize(size_t bytes);
// Destroys the calling thread's allocator when it exists and holds no live
// allocation. Answers whether the thread has no allocator afterwards.
bool releaseThreadAllocator();
// Creates (once) and frees the process-wide thread slot whose destructor
// destroys a thread's allocator at thread exit. Without an active slot,
// allocators work unregistered and only releaseThreadAllocator frees them.
bool allocateAllocatorSlot();
void freeAllocatorSlot();
bool allocatorSlotActive();
// Number of thread allocators that exist in the process.
int64_t liveThreadAllocatorCount();

} // namespace jx
