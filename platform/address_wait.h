#pragma once
// Waiting on a 32-bit word: the thread sleeps while the word holds the
// expected value, until another thread wakes the address or the time runs
// out. Built on the Linux futex.
#include <atomic>
#include <cstdint>

namespace qv::platform {

// Sleeps while *word == expected; timeoutMs < 0 waits without limit.
// Answers false when the time ran out, true otherwise (woken, value changed
// or a spurious wake: callers re-check their condition).
bool waitOnAddress(std::atomic<uint32_t>* word, uint32_t expected, int64_t timeoutMs);
void wakeByAddressSingle(std::atomic<uint32_t>* word);
void wakeByAddressAll(std::atomic<uint32_t>* word);

} // namespace qv::platform
