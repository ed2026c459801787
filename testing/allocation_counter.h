#pragma once
// Counts every allocation of the process through replaced global operator
// new, so a benchmark can say how many its loop made. Include it in one
// source file of a benchmark program only.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qv::bench {
inline std::atomic<uint64_t> gAllocations{0};
} // namespace qv::bench

// GCC takes the replaced pair for a mismatch when it inlines them into
// library code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
    qv::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
