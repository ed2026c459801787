#include "testing/rt_guard/rt_guard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kmo_test::rt {

namespace {
struct ThreadState {
    bool armed = false;
    Counts counts;
};
// Initial-exec TLS of the executable: reading it allocates nothing.
thread_local ThreadState tState;

inline void countAllocation() {
    if (tState.armed) ++tState.counts.allocations;
}
inline void countFree() {
    if (tState.armed) ++tState.counts.frees;
}
inline void countLock() {
    if (tState.armed) ++tState.counts.locks;
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = int (*)(void**, size_t, size_t);
using AlignedAllocFn = void* (*)(size_t, size_t);
using LockFn = int (*)(pthread_mutex_t*);
using RwLockFn = int (*)(pthread_rwlock_t*);

// dlsym may call calloc before the real one is known: a small static arena
// answers those first requests and is never freed.
alignas(16) unsigned char gBootstrap[4096];
size_t gBootstrapUsed = 0;
bool fromBootstrap(void* p) {
    return p >= static_cast<void*>(gBootstrap) && p < static_cast<void*>(gBootstrap + sizeof(gBootstrap));
}
void* bootstrapAlloc(size_t n) {
    n = (n + 15) & ~size_t(15);
    if (gBootstrapUsed + n > sizeof(gBootstrap)) return nullptr;
    void* p = gBootstrap + gBootstrapUsed;
    gBootstrapUsed += n;
    return p;
}

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace
} // namespace kmo_test::rt

// A sanitizer runtime linked into the program itself (clang's) defines its
// allocation functions in the program, beside the replacements below: the
// next definition after them is the C library's, which would leave the
// heap unchecked and mix two allocators. Its functions answer under these
// names too; a runtime loaded as a library (g++'s) defines them as well.
extern "C" {
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
int __interceptor_posix_memalign(void**, size_t, size_t) __attribute__((weak));
void* __interceptor_aligned_alloc(size_t, size_t) __attribute__((weak));
}

namespace kmo_test::rt {
namespace {

template <class F> F sanitizerOrNext(F sanitizer, const char* name) {
    return sanitizer ? sanitizer : next<F>(name);
}

struct Real {
    MallocFn malloc = nullptr;
    CallocFn calloc = nullptr;
    ReallocFn realloc = nullptr;
    FreeFn free = nullptr;
    MemalignFn posixMemalign = nullptr;
    AlignedAllocFn alignedAlloc = nullptr;
    LockFn lock = nullptr;
    RwLockFn rdlock = nullptr;
    RwLockFn wrlock = nullptr;
};
Real gReal;
bool gResolving = false;

const Real& real() {
    if (!gReal.free && !gResolving) {
        gResolving = true;
        gReal.calloc = sanitizerOrNext<CallocFn>(__interceptor_calloc, "calloc");
        gReal.malloc = sanitizerOrNext<MallocFn>(__interceptor_malloc, "malloc");
        gReal.realloc = sanitizerOrNext<ReallocFn>(__interceptor_realloc, "realloc");
        gReal.posixMemalign = sanitizerOrNext<MemalignFn>(__interceptor_posix_memalign, "posix_memalign");
        gReal.alignedAlloc = sanitizerOrNext<AlignedAllocFn>(__interceptor_aligned_alloc, "aligned_alloc");
        gReal.lock = next<LockFn>("pthread_mutex_lock");
        gReal.rdlock = next<RwLockFn>("pthread_rwlock_rdlock");
        gReal.wrlock = next<RwLockFn>("pthread_rwlock_wrlock");
        gReal.free = sanitizerOrNext<FreeFn>(__interceptor_free, "free");
        gResolving = false;
    }
    return gReal;
}
} // namespace

void arm() {
    real();
    tState.counts = {};
    tState.armed = true;
}
void disarm() {
    tState.armed = false;
}
bool armed() {
    return tState.armed;
}
Counts counts() {
    return tState.counts;
}

} // namespace kmo_test::rt

using namespace kmo_test::rt;

// Where the sanitizer's runtime is part of the program (KMO_RT_GUARD_EXPORT,
// clang's AddressSanitizer) the replacements take its place for every
// library the program loads, as its own functions would: a library's
// allocation then meets the same allocator as its release does (the runtime
// allocates for the functions it intercepts, which a library may free).
// Elsewhere they serve the program's own code only (the libraries are
// built with hidden symbols).
#if KMO_RT_GUARD_EXPORT
#define KMO_RT_REPLACEMENT __attribute__((visibility("default")))
#else
#define KMO_RT_REPLACEMENT
#endif

extern "C" {

KMO_RT_REPLACEMENT void* malloc(size_t n) {
    const Real& r = real();
    if (!r.malloc) return bootstrapAlloc(n);
    countAllocation();
    return r.malloc(n);
}

KMO_RT_REPLACEMENT void* calloc(size_t count, size_t size) {
    const Real& r = real();
    if (!r.calloc) {
        void* p = bootstrapAlloc(count * size);
        return p; // static storage is zeroed
    }
    countAllocation();
    return r.calloc(count, size);
}

KMO_RT_REPLACEMENT void* realloc(void* p, size_t n) {
    const Real& r = real();
    countAllocation();
    return r.realloc(p, n);
}

KMO_RT_REPLACEMENT void free(void* p) {
    if (!p || fromBootstrap(p)) return;
    const Real& r = real();
    countFree();
    if (r.free) r.free(p);
}

KMO_RT_REPLACEMENT int posix_memalign(void** out, size_t alignment, size_t n) {
    countAllocation();
    return real().posixMemalign(out, alignment, n);
}

KMO_RT_REPLACEMENT void* aligned_alloc(size_t alignment, size_t n) {
    countAllocation();
    return real().alignedAlloc(alignment, n);
}

KMO_RT_REPLACEMENT int pthread_mutex_lock(pthread_mutex_t* m) {
    countLock();
    return real().lock(m);
}

KMO_RT_REPLACEMENT int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    countLock();
    return real().rdlock(l);
}

KMO_RT_REPLACEMENT int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    countLock();
    return real().wrlock(l);
}

} // extern "C"

// operator new and delete go through malloc and free above.
KMO_RT_REPLACEMENT void* operator new(size_t n) {
    if (void* p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
KMO_RT_REPLACEMENT void* operator new[](size_t n) {
    return operator new(n);
}
KMO_RT_REPLACEMENT void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return malloc(n ? n : 1);
}
KMO_RT_REPLACEMENT void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return malloc(n ? n : 1);
}
KMO_RT_REPLACEMENT void* operator new(size_t n, std::align_val_t a) {
    void* p = nullptr;
    if (posix_memalign(&p, std::max(size_t(a), sizeof(void*)), n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
KMO_RT_REPLACEMENT void* operator new[](size_t n, std::align_val_t a) {
    return operator new(n, a);
}
KMO_RT_REPLACEMENT void operator delete(void* p) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete[](void* p) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete(void* p, size_t) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete[](void* p, size_t) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete(void* p, std::align_val_t) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete[](void* p, std::align_val_t) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete(void* p, size_t, std::align_val_t) noexcept {
    free(p);
}
KMO_RT_REPLACEMENT void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    free(p);
}
