#pragma once
// Vector with inline storage for the first N elements.
//
// Layout: element pointer (at the inline buffer while the elements fit),
// end pointer, capacity end pointer (N elements at first), inline buffer.
// Sizes and capacities stay 32-bit values. Growth picks the
// larger of 2 x capacity + 1 and the size needed, at most 0xFFFFFFFF; a size
// beyond that, or a heap block that cannot be allocated, is fatal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace jx {

namespace small_vector_internal {
[[noreturn]] void fatal(const char* text);
inline constexpr uint64_t kMaxCapacity = 0xFFFFFFFFu;
} // namespace small_vector_internal

template <class T, uint32_t N> class SmallVector {
    static_assert(N > 0, "SmallVector needs an inline buffer");
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned elements are not supported");
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

public:
    using value_type = T;

    SmallVector() = default;
    SmallVector(std::initializer_list<T> values) {
        reserve(values.size());
        for (const T& v : values) push_back(v);
    }
    SmallVector(const SmallVector& other) { copyAssign(other); }
    SmallVector(SmallVector&& other) noexcept { takeFrom(other); }
    SmallVector& operator=(const SmallVector& other) {
        copyAssign(other);
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            freeStorage();
            takeFrom(other);
        }
        return *this;
    }
    ~SmallVector() {
        destroyRange(0, size());
        freeHeapBuffer();
    }

    uint32_t size() const { return static_cast<uint32_t>(end_ - data_); }
    uint32_t capacity() const { return static_cast<uint32_t>(capacityEnd_ - data_); }
    bool empty() const { return end_ == data_; }
    bool isInline() const { return data_ == inlineBuffer(); }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return end_; }
    const T* begin() const { return data_; }
    const T* end() const { return end_; }
    T& back() { return end_[-1]; }
    const T& back() const { return end_[-1]; }

    // Makes room for `count` elements (fatal beyond 0xFFFFFFFF).
    void reserve(uint64_t count) {
        if (count > capacity()) grow(count);
    }

    void push_back(const T& value) {
        if (end_ == capacityEnd_) {
            // The value may live in this vector; copy it before the storage moves.
            T copy(value);
            grow(uint64_t(size()) + 1);
            new (end_) T(std::move(copy));
        } else {
            new (end_) T(value);
        }
        ++end_;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <class... A> T& emplace_back(A&&... args) {
        if (end_ == capacityEnd_) {
            T made(std::forward<A>(args)...);
            grow(uint64_t(size()) + 1);
            new (end_) T(std::move(made));
        } else {
            new (end_) T(std::forward<A>(args)...);
        }
        return *end_++;
    }
    void pop_back() {
        if (end_ != data_) {
            --end_;
            end_->~T();
        }
    }
    // Inserts at `index` (clamped to the size).
    void insert(uint32_t index, const T& value) {
        const uint32_t n = size();
        if (index > n) index = n;
        T copy(value);
        if (end_ == capacityEnd_) grow(uint64_t(n) + 1);
        if (index == n) {
            new (end_) T(std::move(copy));
        } else {
            new (end_) T(std::move(end_[-1]));
            for (uint32_t i = n - 1; i > index; --i) data_[i] = std::move(data_[i - 1]);
            data_[index] = std::move(copy);
        }
        ++end_;
    }
    // Removes the element at `index`; nothing for an index out of range.
    void erase(uint32_t index) {
        const uint32_t n = size();
        if (index >= n) return;
        for (uint32_t i = index; i + 1 < n; ++i) data_[i] = std::move(data_[i + 1]);
        destroyRange(n - 1, n);
        --end_;
    }
    void resize(uint64_t count) {
        const uint32_t n = size();
        if (count < n) {
            destroyRange(static_cast<uint32_t>(count), n);
        } else {
            reserve(count);
            for (uint32_t i = n; i < count; ++i) new (data_ + i) T();
        }
        end_ = data_ + count;
    }
    void clear() {
        destroyRange(0, size());
        end_ = data_;
    }

    // Makes this vector a copy of `other`, reusing the storage it has.
    void copyAssign(const SmallVector& other) {
        if (this == &other) return;
        const uint32_t n = other.size(), had = size();
        if (had >= n) {
            copyOver(other.data_, n);
            destroyRange(n, had);
        } else if (capacity() < n) {
            clear();
            grow(n);
            copyConstruct(other.data_, 0, n);
        } else {
            copyOver(other.data_, had);
            copyConstruct(other.data_, had, n);
        }
        end_ = data_ + n;
    }

    // Empties the vector and returns to the inline buffer.
    void freeStorage() {
        clear();
        freeHeapBuffer();
        data_ = end_ = inlineBuffer();
        capacityEnd_ = data_ + N;
    }

private:
    T* inlineBuffer() { return reinterpret_cast<T*>(inline_); }
    const T* inlineBuffer() const { return reinterpret_cast<const T*>(inline_); }

    void freeHeapBuffer() {
        if (!isInline()) std::free(data_);
    }

    void destroyRange(uint32_t from, uint32_t to) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint32_t i = to; i > from; --i) data_[i - 1].~T();
    }
    void copyOver(const T* source, uint32_t count) {
        if constexpr (kTrivial) {
            if (count) std::memmove(data_, source, sizeof(T) * count);
        } else {
            for (uint32_t i = 0; i < count; ++i) data_[i] = source[i];
        }
    }
    void copyConstruct(const T* source, uint32_t from, uint32_t to) {
        if constexpr (kTrivial) {
            if (to > from) std::memcpy(data_ + from, source + from, sizeof(T) * (to - from));
        } else {
            for (uint32_t i = from; i < to; ++i) new (data_ + i) T(source[i]);
        }
    }

    void grow(uint64_t needed) {
        using namespace small_vector_internal;
        if (needed > kMaxCapacity)
            fatal(
                "SmallVector unable to grow. Requested capacity is larger than maximum value for size type");
        const uint32_t had = capacity(), n = size();
        if (had == kMaxCapacity) fatal("SmallVector capacity unable to grow. Already at maximum size.");
        uint64_t next = 2 * uint64_t(had) + 1;
        if (next < needed) next = needed;
        if (next > kMaxCapacity) next = kMaxCapacity;
        const size_t bytes = sizeof(T) * static_cast<size_t>(next);
        T* block;
        if constexpr (kTrivial) {
            if (isInline()) {
                block = static_cast<T*>(std::malloc(bytes));
                if (!block) fatal("Allocation failed");
                if (n) std::memcpy(static_cast<void*>(block), data_, sizeof(T) * n);
            } else {
                block = static_cast<T*>(std::realloc(static_cast<void*>(data_), bytes));
                if (!block) fatal("Allocation failed");
            }
        } else {
            block = static_cast<T*>(std::malloc(bytes));
            if (!block) fatal("Allocation failed");
            for (uint32_t i = 0; i < n; ++i) {
                new (block + i) T(std::move(data_[i]));
                data_[i].~T();
            }
            freeHeapBuffer();
        }
        data_ = block;
        end_ = block + n;
        capacityEnd_ = block + next;
    }

    void takeFrom(SmallVector& other) {
        if (other.isInline()) {
            data_ = end_ = inlineBuffer();
            capacityEnd_ = data_ + N;
            for (T& v : other) {
                new (end_) T(std::move(v));
                ++end_;
            }
            other.clear();
        } else {
            data_ = other.data_;
            end_ = other.end_;
            capacityEnd_ = other.capacityEnd_;
            other.data_ = other.end_ = other.inlineBuffer();
            other.capacityEnd_ = other.data_ + N;
        }
    }

    // Pointers rather than counts: an element store never aliases them, so
    // a loop of appends keeps them in registers.
    T* data_ = inlineBuffer();
    T* end_ = inlineBuffer();
    T* capacityEnd_ = inlineBuffer() + N;
    alignas(T) unsigned char inline_[sizeof(T) * N];
};

// A small vector with one further field that copying carries along.
template <class T, uint32_t N, class Extra> class SmallVectorExtra : public SmallVector<T, N> {
public:
    Extra extra{};

    SmallVectorExtra() = default;
    SmallVectorExtra(const SmallVectorExtra& other) : SmallVector<T, N>(other), extra(other.extra) {}
    SmallVectorExtra& operator=(const SmallVectorExtra& other) {
        copyAssign(other);
        return *this;
    }
    void copyAssign(const SmallVectorExtra& other) {
        SmallVector<T, N>::copyAssign(other);
        extra = other.extra;
    }
};

// Small vector of records whose first member is a jx::ImmutableString (or
// the string itself). destroy() releases the strings from the last element
// to the first and returns to the inline buffer.
template <class T, uint32_t N> class SmallStringList : public SmallVector<T, N> {
public:
    using SmallVector<T, N>::SmallVector;
    void destroy() { this->freeStorage(); }
};

} // namespace jx
