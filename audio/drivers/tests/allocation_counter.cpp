#include "audio/drivers/tests/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace kmo_test {

std::atomic<uint64_t> gCountedAllocations{0};
namespace {
thread_local bool tCounting = false;
}
void setThreadCounting(bool on) {
    tCounting = on;
}

} // namespace kmo_test

namespace {
void* countedAlloc(std::size_t size) {
    if (kmo_test::tCounting) kmo_test::gCountedAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void countedFree(void* p) {
    if (p && kmo_test::tCounting) kmo_test::gCountedAllocations.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedFree(p);
}
