#pragma once
// Vectors whose storage comes from the per-thread block allocator. The
// allocator adapter takes the constructing thread's allocator; a vector
// must stay on that thread. Buffers are requested with the element type's
// alignment and returned to the allocator when released.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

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

// A vector whose buffer comes from a block allocator (by default the
// constructing thread's). Growth is the standard vector's: the larger of the
// size needed and capacity + capacity / 2. While its buffer is the
// allocator's newest allocation it grows in place; otherwise the elements
// move to a new buffer (trivially copyable ones with one memcpy). Iterators
// are element pointers.
template <class T> class BlockAllocVector {
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;
    using allocator_type = BlockAllocatorAdapter<T>;

    BlockAllocVector() noexcept = default;
    explicit BlockAllocVector(const allocator_type& adapter) noexcept : allocator_(adapter.allocator()) {}
    BlockAllocVector(const BlockAllocVector& other) : allocator_(other.allocator_) { append(other); }
    BlockAllocVector(BlockAllocVector&& other) noexcept : allocator_(other.allocator_) { take(other); }
    BlockAllocVector& operator=(const BlockAllocVector& other) {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    BlockAllocVector& operator=(BlockAllocVector&& other) noexcept {
        if (this != &other) {
            release();
            allocator_ = other.allocator_;
            take(other);
        }
        return *this;
    }
    ~BlockAllocVector() { release(); }

    allocator_type get_allocator() const noexcept { return allocator_type(*allocator_); }
    size_t max_size() const noexcept { return (SIZE_MAX / 2) / sizeof(T); }

    size_t size() const noexcept { return size_t(end_ - begin_); }
    size_t capacity() const noexcept { return size_t(capacityEnd_ - begin_); }
    bool empty() const noexcept { return begin_ == end_; }
    T* data() noexcept { return begin_; }
    const T* data() const noexcept { return begin_; }
    T* begin() noexcept { return begin_; }
    T* end() noexcept { return end_; }
    const T* begin() const noexcept { return begin_; }
    const T* end() const noexcept { return end_; }
    T& operator[](size_t i) { return begin_[i]; }
    const T& operator[](size_t i) const { return begin_[i]; }
    T& front() { return *begin_; }
    const T& front() const { return *begin_; }
    T& back() { return end_[-1]; }
    const T& back() const { return end_[-1]; }

    // Throws std::length_error beyond max_size().
    void reserve(size_t count) {
        if (count > max_size()) throw std::length_error("BlockAllocVector::reserve");
        if (count > capacity()) reallocate(count);
    }
    // Replaces the buffer with one of `capacity` elements from this vector's
    // allocator whose first `count` are constructed; the old elements are
    // destroyed and the old buffer freed. The vector owns the new one.
    void adoptBuffer(T* buffer, size_t count, size_t capacity) noexcept {
        release();
        if (!buffer || capacity == 0) return;
        begin_ = buffer;
        end_ = buffer + count;
        capacityEnd_ = buffer + capacity;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... A> T& emplace_back(A&&... args) {
        if (end_ == capacityEnd_) return *emplaceGrowing(size(), std::forward<A>(args)...);
        T* at = ::new (static_cast<void*>(end_)) T(std::forward<A>(args)...);
        ++end_;
        return *at;
    }
    template <class... A> T* emplace(const T* position, A&&... args) {
        const size_t index = size_t(position - begin_);
        if (end_ == capacityEnd_) return emplaceReallocate(position, std::forward<A>(args)...);
        if (index == size()) return &emplace_back(std::forward<A>(args)...);
        T made(std::forward<A>(args)...);
        ::new (static_cast<void*>(end_)) T(std::move(end_[-1]));
        ++end_;
        std::move_backward(begin_ + index, end_ - 2, end_ - 1);
        begin_[index] = std::move(made);
        return begin_ + index;
    }
    // Inserts at position while growing: a new buffer of the grown capacity
    // gets the elements before the position, the new one (a string shares
    // its block) and the rest. Answers the new element.
    template <class... A> T* emplaceReallocate(const T* position, A&&... args) {
        const size_t index = size_t(position - begin_);
        const size_t n = size();
        const size_t count = grownCapacity(n + 1);
        T* fresh = static_cast<T*>(allocator_->allocate(count * sizeof(T), alignof(T)));
        // Made first: the arguments may refer to this vector's elements.
        ::new (static_cast<void*>(fresh + index)) T(std::forward<A>(args)...);
        if constexpr (kTrivial) {
            if (index)
                std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(begin_), index * sizeof(T));
            if (n > index)
                std::memcpy(static_cast<void*>(fresh + index + 1), static_cast<const void*>(begin_ + index),
                            (n - index) * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i) {
                ::new (static_cast<void*>(fresh + (i < index ? i : i + 1)))
                    T(std::move_if_noexcept(begin_[i]));
                begin_[i].~T();
            }
        }
        if (capacity() != 0) allocator_->free(begin_);
        begin_ = fresh;
        end_ = fresh + n + 1;
        capacityEnd_ = fresh + count;
        return fresh + index;
    }
    T* insert(const T* position, const T& value) { return emplace(position, value); }
    T* insert(const T* position, T&& value) { return emplace(position, std::move(value)); }
    T* erase(const T* position) { return erase(position, position + 1); }
    T* erase(const T* first, const T* last) {
        T* from = begin_ + (first - begin_);
        T* to = begin_ + (last - begin_);
        if (from != to) {
            T* kept = std::move(to, end_, from);
            destroy(kept, end_);
            end_ = kept;
        }
        return from;
    }
    void pop_back() {
        --end_;
        end_->~T();
    }
    void resize(size_t count) {
        if (count < size()) {
            destroy(begin_ + count, end_);
            end_ = begin_ + count;
            return;
        }
        reserve(count);
        while (size() < count) {
            ::new (static_cast<void*>(end_)) T();
            ++end_;
        }
    }
    void clear() noexcept {
        destroy(begin_, end_);
        end_ = begin_;
    }

private:
    static void destroy(T* first, T* last) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first) first->~T();
    }

    size_t grownCapacity(size_t needed) const {
        if (needed > max_size()) throw std::length_error("BlockAllocVector");
        const size_t c = capacity();
        const size_t grown = c > max_size() - c / 2 ? max_size() : c + c / 2;
        return grown > needed ? grown : needed;
    }

    // Constructs the element first: the arguments may refer to this vector.
    template <class... A> T* emplaceGrowing(size_t index, A&&... args) {
        T made(std::forward<A>(args)...);
        reallocate(grownCapacity(index + 1));
        T* at = ::new (static_cast<void*>(end_)) T(std::move(made));
        ++end_;
        return at;
    }

    void reallocate(size_t count) {
        const size_t n = size();
        if (begin_ && allocator_->resizeInPlace(begin_, count * sizeof(T))) {
            capacityEnd_ = begin_ + count;
            return;
        }
        T* fresh = static_cast<T*>(allocator_->allocate(count * sizeof(T), alignof(T)));
        if constexpr (kTrivial) {
            if (n) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(begin_), n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i) {
                ::new (static_cast<void*>(fresh + i)) T(std::move_if_noexcept(begin_[i]));
                begin_[i].~T();
            }
        }
        if (capacity() != 0) allocator_->free(begin_);
        begin_ = fresh;
        end_ = fresh + n;
        capacityEnd_ = fresh + count;
    }

    void append(const BlockAllocVector& other) {
        reserve(size() + other.size());
        for (const T& value : other) {
            ::new (static_cast<void*>(end_)) T(value);
            ++end_;
        }
    }
    void take(BlockAllocVector& other) noexcept {
        begin_ = std::exchange(other.begin_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        capacityEnd_ = std::exchange(other.capacityEnd_, nullptr);
    }
    void release() noexcept {
        clear();
        if (capacity() != 0) allocator_->free(begin_);
        begin_ = end_ = capacityEnd_ = nullptr;
    }

    BlockAllocator* allocator_ = &threadAllocator();
    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* capacityEnd_ = nullptr;
};

// Strings are released element by element before the buffer is freed.
using BlockAllocStringVector = BlockAllocVector<ImmutableString>;

} // namespace jx
