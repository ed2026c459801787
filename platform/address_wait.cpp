/*
 * Puts threads to sleep on a 32-bit word and wakes them through the raw futex system call, using
 * the process-private operations.
 */
#include "platform/address_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace qv::platform {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

namespace {

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

} // namespace

bool waitOnAddress(std::atomic<uint32_t>* word, uint32_t expected, int64_t timeoutMs) {
    timespec ts{};
    const timespec* limit = nullptr;
    if (timeoutMs >= 0) {
        // The nanosecond part must stay below one second: 1500 ms gives 1 s and 500000000 ns.
        ts.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        ts.tv_nsec = static_cast<long>((timeoutMs % 1000) * 1000000);
        limit = &ts;
    }
    long r = futex(word, FUTEX_WAIT_PRIVATE, expected, limit);
    // EAGAIN (the word already differs) and EINTR also return -1 but count as a wake.
    if (r == -1 && errno == ETIMEDOUT) return false;
    return true;
}

void wakeByAddressSingle(std::atomic<uint32_t>* word) {
    futex(word, FUTEX_WAKE_PRIVATE, 1, nullptr);
}

void wakeByAddressAll(std::atomic<uint32_t>* word) {
    futex(word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

} // namespace qv::platform
