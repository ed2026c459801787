#include "testing/realtime_probe/realtime_probe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define KMO_PROBE_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KMO_PROBE_LOCKS 0
#endif
#endif
#ifndef KMO_PROBE_LOCKS
#define KMO_PROBE_LOCKS 1
#endif

namespace {

thread_local bool tArmed = false;
thread_local uint64_t tAllocations = 0;
thread_local uint64_t tLocks = 0;

void* allocate(std::size_t size) {
    if (tArmed) ++tAllocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    if (tArmed) ++tAllocations;
    const std::size_t a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace

namespace kmo_test {

void armRealtimeProbe() {
    tAllocations = 0;
    tLocks = 0;
    tArmed = true;
}

RealtimeReport disarmRealtimeProbe() {
    tArmed = false;
    return RealtimeReport{tAllocations, tLocks};
}

bool realtimeProbeSeesLocks() {
    return KMO_PROBE_LOCKS != 0;
}

} // namespace kmo_test

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (tArmed) ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (tArmed) ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#if KMO_PROBE_LOCKS
namespace {
template <typename Fn> Fn nextSymbol(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    static Fn real = nextSymbol<Fn>("pthread_mutex_lock");
    if (tArmed) ++tLocks;
    return real(m);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    using Fn = int (*)(pthread_rwlock_t*);
    static Fn real = nextSymbol<Fn>("pthread_rwlock_rdlock");
    if (tArmed) ++tLocks;
    return real(l);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    using Fn = int (*)(pthread_rwlock_t*);
    static Fn real = nextSymbol<Fn>("pthread_rwlock_wrlock");
    if (tArmed) ++tLocks;
    return real(l);
}
#endif
