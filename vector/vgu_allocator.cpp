#include "vector/vgu_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vgu {

namespace {

// Every block starts with this header, placed just before the user pointer,
// so a block can be reallocated whatever alignment it was made with.
struct alignas(16) BlockHeader {
    void* base;  // what malloc returned
    size_t size; // usable bytes
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* headerOf(void* p) {
    return static_cast<BlockHeader*>(p) - 1;
}

void* allocateBlock(size_t size, size_t alignment) {
    if (alignment < 16) alignment = 16;
    if (size > SIZE_MAX - alignment - sizeof(BlockHeader)) return nullptr;
    void* base = std::malloc(size + alignment + sizeof(BlockHeader));
    if (!base) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(base) + sizeof(BlockHeader);
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t(alignment) - 1);
    void* user = reinterpret_cast<void*>(aligned);
    BlockHeader* h = headerOf(user);
    h->base = base;
    h->size = size;
    return user;
}

} // namespace

void* DefaultAllocator::reallocate(void* ptr, size_t size, size_t alignment, const char*, int) {
    if (alignment != 0 && (alignment & (alignment - 1)) != 0) return nullptr;
    if (size == 0) {
        if (ptr) std::free(headerOf(ptr)->base);
        return nullptr;
    }
    void* block = allocateBlock(size, alignment);
    if (!block) return nullptr;
    if (ptr) {
        BlockHeader* old = headerOf(ptr);
        std::memcpy(block, ptr, old->size < size ? old->size : size);
        std::free(old->base);
    }
    return block;
}

DefaultAllocator& DefaultAllocator::instance() {
    static DefaultAllocator allocator;
    return allocator;
}

} // namespace vgu
