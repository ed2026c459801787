#pragma once
// Standard vectors whose storage comes from the per-thread block allocator.
// The allocator adapter takes the constructing thread's allocator; a vector
// must stay on that thread. Buffers are requested with the element type's
// alignment and returned to the allocator when released.
#include <cstddef>
#include <vector>

#include "base/block_allocator.h"
#include "base/immutable_string.h"

namespace jx {

template <class T> class BlockAllocatorAdapter {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    BlockAllocatorAdapter() noexcept : allocator_(&threadAllocator()) {}
    explicit BlockAllocatorAdapter(BlockAllocator& allocator) noexcept : allocator_(&allocator) {}
    template <class U>
    BlockAllocatorAdapter(const BlockAllocatorAdapter<U>& other) noexcept : allocator_(other.allocator()) {}

    T* allocate(size_t count) { return static_cast<T*>(allocator_->allocate(count * sizeof(T), alignof(T))); }
    void deallocate(T* pointer, size_t) noexcept { allocator_->free(pointer); }
    size_t max_size() const noexcept { return (SIZE_MAX / 2) / sizeof(T); }

    BlockAllocator* allocator() const noexcept { return allocator_; }

    template <class U> bool operator==(const BlockAllocatorAdapter<U>& other) const noexcept {
        return allocator_ == other.allocator();
    }

private:
    BlockAllocator* allocator_;
};

template <class T> using BlockAllocVector = std::vector<T, BlockAllocatorAdapter<T>>;

// Strings are released element by element before the buffer is freed.
using BlockAllocStringVector = BlockAllocVector<ImmutableString>;

} // namespace jx
