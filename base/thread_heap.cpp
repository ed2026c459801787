#include "base/thread_heap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KMO_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KMO_SANITIZED_ALLOCATOR 1
#endif
#endif

extern "C" char end; // the end of the program's data: the main heap lies above it

namespace jx {

namespace {

std::atomic<bool> gThreadHeapsOn{false};

// glibc's heaps of the threads' arenas: reservations of this size aligned
// to it, each starting with its record, whose first member points at the
// arena's state, which the first heap holds right after the record.
constexpr uintptr_t kThreadHeapBytes = uintptr_t(64) << 20;

bool isThreadHeap(uintptr_t heap, uintptr_t probe) {
    const auto mainHeapEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    if (probe >= reinterpret_cast<uintptr_t>(&end) && probe < mainHeapEnd) return false;
    // Read through the kernel: an address that is not a heap may be unmapped
    // or unreadable, which fails the call instead of the program.
    uintptr_t arena = 0;
    iovec local{&arena, sizeof arena}, remote{reinterpret_cast<void*>(heap), sizeof arena};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != ssize_t(sizeof arena)) return false;
    return arena > heap && arena < heap + 4096;
}

} // namespace

void enableHugePageHeaps() {
#ifndef KMO_SANITIZED_ALLOCATOR
    constexpr int kLargestFromHeaps = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeaps);
    gThreadHeapsOn = true;
#endif
}

bool hugePageHeapsEnabled() {
    return gThreadHeapsOn;
}

bool adviseHugePagesForThreadHeap() {
    if (!gThreadHeapsOn) return false;
    void* probe = std::malloc(64);
    if (!probe) return false;
    const auto at = reinterpret_cast<uintptr_t>(probe);
    const uintptr_t heap = at & ~(kThreadHeapBytes - 1);
    const bool advised = isThreadHeap(heap, at) &&
                         madvise(reinterpret_cast<void*>(heap), kThreadHeapBytes, MADV_HUGEPAGE) == 0;
    std::free(probe);
    return advised;
}

} // namespace jx
