#pragma once
// Allocator interface of the vector-graphics code: one reallocating
// operation through which every path, stroker, tessellator and draw-context
// buffer is obtained, grown and freed.
#include <cstddef>

namespace vgu {

class AllocatorI {
public:
    virtual ~AllocatorI() = default;
    // A null pointer with a nonzero size allocates; a pointer with a nonzero
    // size reallocates, keeping the contents; size 0 frees and returns null.
    // Alignments above 8 give blocks aligned to that many bytes; an alignment
    // that is not a power of two is refused (null).
    virtual void* reallocate(void* ptr, size_t size, size_t alignment) = 0;
};

// The C heap: malloc and realloc up to alignment 8, aligned allocation above.
class DefaultAllocator final : public AllocatorI {
public:
    void* reallocate(void* ptr, size_t size, size_t alignment) override;
    static DefaultAllocator& instance();
};

} // namespace vgu
