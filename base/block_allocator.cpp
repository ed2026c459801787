/*
 * Carves allocations out of larger heap blocks by advancing a block's used mark, and takes space
 * back in stack order. A Header in front of each allocation links to the one made before it, so
 * free() can unwind from newest_ and hand emptied blocks to a cache or the heap. The second half
 * gives each thread its own allocator through a thread_local pointer, and a pthread key deletes it
 * when the thread ends. The allocator's methods take no lock, so an instance belongs to one thread
 * at a time; gSlotMutex guards the key and its active flag.
 */
#include "base/block_allocator.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace jx {

namespace {

[[noreturn]] void outOfMemory(size_t bytes) {
    std::fprintf(stderr, "BlockAllocator: cannot allocate a block of %zu bytes\n", bytes);
    std::abort();
}

inline uintptr_t roundUp(uintptr_t value, uintptr_t alignment) {
    // The mask works only for a power of two: 13 with 8 becomes 20 & ~7, which is 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

inline size_t effectiveAlignment(size_t alignment) {
    if (alignment < 8) return 8;
    if ((alignment & (alignment - 1)) == 0) return alignment;
    // Not a power of two: use the next one, which satisfies it too.
    size_t a = 8;
    while (a < alignment) a <<= 1;
    return a;
}

} // namespace

BlockAllocator::BlockAllocator(size_t blockSize) {
    setBlockSize(blockSize);
    first_ = newHeapBlock(blockSize_);
    current_ = first_;
}

BlockAllocator::~BlockAllocator() {
    trim();
    while (freeList_) {
        Block* next = freeList_->next;
        std::free(freeList_);
        freeList_ = next;
    }
    std::free(first_);
}

BlockAllocator::Block* BlockAllocator::newHeapBlock(size_t capacity) {
    if (capacity > SIZE_MAX - kBlockHeaderSize) outOfMemory(capacity);
    void* memory = std::malloc(kBlockHeaderSize + capacity);
    if (!memory) outOfMemory(capacity);
    Block* block = static_cast<Block*>(memory);
    block->data = static_cast<char*>(memory) + kBlockHeaderSize;
    block->capacity = capacity;
    block->used = 0;
    block->next = nullptr;
    ++heapBlocks_;
    return block;
}

BlockAllocator::Block* BlockAllocator::takeBlock(size_t required) {
    if (caching_) {
        // First fit: the block may be larger than required. `link` points at the pointer leading
        // to the block, so the head and a later entry unlink the same way.
        for (Block** link = &freeList_; *link; link = &(*link)->next) {
            Block* block = *link;
            if (block->capacity >= required) {
                *link = block->next;
                block->next = nullptr;
                block->used = 0;
                --cachedCount_;
                return block;
            }
        }
    }
    return newHeapBlock(required);
}

void* BlockAllocator::allocate(size_t size, size_t alignment, bool zero) {
    if (size == 0 || alignment > kMaxAlignment) return nullptr;
    const size_t a = effectiveAlignment(alignment);
    // The most a fresh block can need: the header lands on an 8-byte boundary,
    // so aligning the user memory costs at most a - 8 further bytes.
    const size_t padding = kAllocationOverhead + (a - 8);
    if (size > SIZE_MAX - kBlockHeaderSize - padding) outOfMemory(size);

    for (;;) {
        Block* block = current_;
        const uintptr_t dataStart = reinterpret_cast<uintptr_t>(block->data);
        const uintptr_t headerStart = dataStart + roundUp(block->used, 8);
        const uintptr_t userStart = roundUp(headerStart + kAllocationOverhead, a);
        const size_t offset = userStart - dataStart;
        // The offset is tested first because the unsigned subtraction would wrap once alignment
        // pushes it past the capacity.
        if (offset <= block->capacity && size <= block->capacity - offset) {
            Header* header = reinterpret_cast<Header*>(headerStart);
            header->block = block;
            header->previous = newest_;
            header->total = userStart + size - headerStart;
            header->size = size;
            header->userOffset = static_cast<uint32_t>(userStart - headerStart);
            header->freed = 0;
            // The word just before the user memory leads back to the header whatever the alignment
            // gap, which is how free() and resizeInPlace() find it.
            reinterpret_cast<Header**>(userStart)[-1] = header;
            newest_ = header;
            block->used = offset + size;
            ++liveCount_;
            void* user = reinterpret_cast<void*>(userStart);
            if (zero) std::memset(user, 0, size);
            return user;
        }
        // The rest of the old block stays unused until frees make it current again. The new block
        // holds at least `needed` bytes, so the next pass succeeds.
        const size_t needed = padding + size;
        Block* fresh = takeBlock(needed > blockSize_ ? needed : blockSize_);
        fresh->next = current_;
        current_ = fresh;
    }
}

void BlockAllocator::free(void* pointer, bool zero) {
    if (!pointer) return;
    Header* header = reinterpret_cast<Header**>(pointer)[-1];
    if (header->freed) {
        std::fprintf(stderr, "BlockAllocator: allocation %p freed twice\n", pointer);
        return;
    }
    header->freed = 1;
    --liveCount_;
    if (zero) std::memset(pointer, 0, header->size);
    // Freed out of order, an allocation is only marked. With A, B and C made in turn, freeing B
    // reclaims nothing; freeing C then unwinds C and B and stops at A.
    if (header != newest_) return;

    while (newest_ && newest_->freed) {
        Block* block = newest_->block;
        // A block's first header sits at offset 0, so unwinding it leaves used at exactly 0, the
        // value releaseEmptyBlocks() looks for.
        block->used = static_cast<size_t>(reinterpret_cast<char*>(newest_) - block->data);
        newest_ = newest_->previous;
    }
    releaseEmptyBlocks();
}

bool BlockAllocator::resizeInPlace(void* pointer, size_t size) {
    if (!pointer || size == 0) return false;
    Header* header = reinterpret_cast<Header**>(pointer)[-1];
    if (header != newest_ || header->freed) return false;
    Block* block = header->block;
    const size_t offset = static_cast<size_t>(static_cast<char*>(pointer) - block->data);
    if (size > block->capacity - offset) return false;
    header->total = header->userOffset + size;
    header->size = size;
    block->used = offset + size;
    return true;
}

void BlockAllocator::releaseEmptyBlocks() {
    while (current_ != first_ && current_->used == 0) {
        Block* block = current_;
        current_ = block->next;
        if (caching_) {
            block->next = freeList_;
            freeList_ = block;
            ++cachedCount_;
        } else {
            std::free(block);
        }
    }
}

// Ends every allocation at once, whether freed or not, so pointers still held become invalid and
// no destructors run. The blocks above first_ go to the free list, not to the heap.
void BlockAllocator::trim() {
    while (current_ != first_) {
        Block* block = current_;
        current_ = block->next;
        block->used = 0;
        block->next = freeList_;
        freeList_ = block;
        ++cachedCount_;
    }
    first_->used = 0;
    liveCount_ = 0;
    newest_ = nullptr;
}

size_t BlockAllocator::currentBlockUsed() const {
    return current_->used;
}

size_t BlockAllocator::currentBlockCapacity() const {
    return current_->capacity;
}

uint32_t BlockAllocator::blocksInUse() const {
    uint32_t n = 0;
    for (const Block* b = current_; b; b = b->next) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Thread allocators

namespace {

// blockSize outlives the allocator, so one created after a release gets the same size; generation
// is the slot generation the thread saw when it last registered.
struct ThreadAllocatorData {
    BlockAllocator* allocator = nullptr;
    size_t blockSize = 0;
    uint64_t generation = 0;
};

thread_local ThreadAllocatorData tAllocator;

std::mutex gSlotMutex;
pthread_key_t gSlotKey;
bool gSlotActive = false;
std::atomic<uint64_t> gSlotGeneration{0};
std::atomic<int64_t> gLiveAllocators{0};

// Runs on the ending thread with the allocator it registered.
void destroyRegisteredAllocator(void* value) {
    {
        std::lock_guard lock(gSlotMutex);
        if (!gSlotActive || !value) return;
    }
    BlockAllocator* allocator = static_cast<BlockAllocator*>(value);
    // A later threadAllocator() call on this thread must make a new allocator, not return the
    // deleted one.
    if (tAllocator.allocator == allocator) tAllocator.allocator = nullptr;
    gLiveAllocators.fetch_sub(1, std::memory_order_relaxed);
    delete allocator;
}

} // namespace

BlockAllocator& threadAllocator() {
    ThreadAllocatorData& data = tAllocator;
    // The usual path takes no lock. A thread that starts before the first slot exists stores
    // generation 0; creating the slot makes it 1, and the mismatch sends the next call below to
    // register the allocator it already has.
    if (data.allocator && data.generation == gSlotGeneration.load(std::memory_order_acquire))
        return *data.allocator;
    if (!data.allocator) {
        data.allocator = new BlockAllocator(data.blockSize);
        gLiveAllocators.fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard lock(gSlotMutex);
    if (gSlotActive) pthread_setspecific(gSlotKey, data.allocator);
    data.generation = gSlotGeneration.load(std::memory_order_relaxed);
    return *data.allocator;
}

void setThreadAllocatorBlockSize(size_t bytes) {
    tAllocator.blockSize = bytes;
    if (tAllocator.allocator) tAllocator.allocator->setBlockSize(bytes);
}

bool releaseThreadAllocator() {
    ThreadAllocatorData& data = tAllocator;
    if (!data.allocator) return true;
    if (data.allocator->liveCount() != 0) return false;
    {
        std::lock_guard lock(gSlotMutex);
        // Cleared before the delete, so the key's destructor does not get a dangling pointer when
        // the thread ends.
        if (gSlotActive) pthread_setspecific(gSlotKey, nullptr);
    }
    delete data.allocator;
    data.allocator = nullptr;
    gLiveAllocators.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

bool allocateAllocatorSlot() {
    std::lock_guard lock(gSlotMutex);
    if (gSlotActive) return true;
    if (pthread_key_create(&gSlotKey, destroyRegisteredAllocator) != 0) return false;
    gSlotActive = true;
    // Every thread registers its allocator again on its next request.
    gSlotGeneration.fetch_add(1, std::memory_order_release);
    return true;
}

void freeAllocatorSlot() {
    std::lock_guard lock(gSlotMutex);
    if (!gSlotActive) return;
    // pthread_key_delete runs no destructors: existing allocators stay with their threads, and the
    // unchanged generation keeps them in use.
    pthread_key_delete(gSlotKey);
    gSlotActive = false;
}

bool allocatorSlotActive() {
    std::lock_guard lock(gSlotMutex);
    return gSlotActive;
}

int64_t liveThreadAllocatorCount() {
    return gLiveAllocators.load(std::memory_order_relaxed);
}

} // namespace jx
