#pragma once
// Allocator interface of the vector-graphics code: one reallocating
// operation through which every path, stroker and tessellator buffer is
// obtained, grown and freed.
#include <cstddef>

namespace vgu {

class AllocatorI {
public:
    virtual ~AllocatorI() = default;
    // A null pointer with a nonzero size allocates; a pointer with a nonzero
    // size reallocates, keeping the contents; size 0 frees and returns null.
    // Alignments above 8 give blocks aligned to that many bytes.
    virtual void* reallocate(void* ptr, size_t size, size_t alignment, const char* file = nullptr,
                             int line = 0) = 0;
};

// The heap implementation. Aligned blocks keep a small header in front of
// the user block so that they can be reallocated and freed.
class DefaultAllocator final : public AllocatorI {
public:
    void* reallocate(void* ptr, size_t size, size_t alignment, const char* file = nullptr,
                     int line = 0) override;
    static DefaultAllocator& instance();
};

} // namespace vgu
