#pragma once
// A real-time guard for tests: while armed on a thread, it counts that
// thread's allocations (malloc, calloc, realloc, aligned allocation, free
// and every operator new and delete) and its blocking locks
// (pthread_mutex_lock, pthread_rwlock_rdlock and wrlock). A test executable
// that links this library gets the replacements of those functions; they
// forward to the next definition (the C library's, or a sanitizer's), so
// nothing changes while no thread is armed. try-locks are not counted.
#include <cstdint>

namespace kmo_test::rt {

struct Counts {
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;
};

// Arms the calling thread and clears its counts.
void arm();
// Disarms it; the counts stay readable.
void disarm();
bool armed();
// The calling thread's counts since it was last armed.
Counts counts();

class ArmedScope {
public:
    ArmedScope() { arm(); }
    ~ArmedScope() { disarm(); }
    ArmedScope(const ArmedScope&) = delete;
    ArmedScope& operator=(const ArmedScope&) = delete;
};

} // namespace kmo_test::rt
