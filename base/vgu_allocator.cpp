#include "base/vgu_allocator.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace vgu {

namespace {

void* alignedAllocate(size_t size, size_t alignment) {
    void* p = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

} // namespace

void* DefaultAllocator::reallocate(void* ptr, size_t size, size_t alignment) {
    if (alignment != 0 && (alignment & (alignment - 1)) != 0) return nullptr;
    if (size == 0) {
        // free() releases malloc'd and aligned blocks alike.
        std::free(ptr);
        return nullptr;
    }
    if (alignment <= 8) return ptr ? std::realloc(ptr, size) : std::malloc(size);
    void* block = alignedAllocate(size, alignment);
    if (!block || !ptr) return block;
    // There is no aligned realloc on the C heap: move the contents by hand.
    // The old block keeps its contents when the new one cannot be had.
    size_t old = malloc_usable_size(ptr);
    std::memcpy(block, ptr, old < size ? old : size);
    std::free(ptr);
    return block;
}

DefaultAllocator& DefaultAllocator::instance() {
    static DefaultAllocator allocator;
    return allocator;
}

} // namespace vgu
