#pragma once
// Counts operator new calls made by threads that opted in. The replacement
// operators live in allocation_counter.cpp.

#include <atomic>
#include <cstdint>

namespace kmo_test {

// Allocations (new and delete) counted on threads with counting switched on.
extern std::atomic<uint64_t> gCountedAllocations;
void setThreadCounting(bool on);

} // namespace kmo_test
