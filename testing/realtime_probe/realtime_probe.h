#pragma once
// A test hook for real-time code: while armed on a thread, every heap
// allocation and every blocking lock taken on that thread is counted.
// Linking this library into a test executable replaces the global
// allocation operators; blocking locks are seen through the pthread entry
// points (not under ThreadSanitizer, which owns them).

#include <cstdint>

namespace kmo_test {

struct RealtimeReport {
    uint64_t allocations = 0;
    uint64_t locks = 0;
    bool clean() const { return allocations == 0 && locks == 0; }
};

// Arms the probe on the calling thread (counters start at zero).
void armRealtimeProbe();
// Disarms it and answers what the armed span did.
RealtimeReport disarmRealtimeProbe();
// True when blocking locks are observed in this build.
bool realtimeProbeSeesLocks();

// Arms for its lifetime.
class RealtimeScope {
public:
    RealtimeScope() { armRealtimeProbe(); }
    ~RealtimeScope() {
        if (!done_) disarmRealtimeProbe();
    }
    RealtimeReport finish() {
        done_ = true;
        return disarmRealtimeProbe();
    }
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

private:
    bool done_ = false;
};

} // namespace kmo_test
