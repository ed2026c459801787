#include "base/wake_up.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "base/backend_use.h"

namespace qv {

namespace {

std::atomic<BackendI*> gBackend{nullptr};
// Threads inside a BackendUse.
std::atomic<uint32_t> gUsers{0};
std::atomic<uint8_t> gWaiting{1};
std::atomic<uint8_t> gPending{0};

} // namespace

void bindBackend(BackendI* backend) {
    // Sequentially consistent with the use's count and load: a use that
    // began before the store is counted here, and one that begins after it
    // loads the new back end.
    gBackend.store(backend, std::memory_order_seq_cst);
    while (gUsers.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

BackendI* boundBackend() {
    return gBackend.load(std::memory_order_acquire);
}

BackendUse::BackendUse() {
    gUsers.fetch_add(1, std::memory_order_seq_cst);
    backend_ = gBackend.load(std::memory_order_seq_cst);
}

BackendUse::~BackendUse() {
    gUsers.fetch_sub(1, std::memory_order_release);
}

double currentTime() {
    BackendUse use;
    return use.get() ? use.get()->clock() : 0.0;
}

void requestWakeUp() {
    // Both accesses are sequentially consistent: together with the store and
    // load in endWakeFrame they form a Dekker pair, so either this request
    // sees the raised waiting flag or the UI thread sees the pending flag.
    gPending.store(1, std::memory_order_seq_cst);
    if (gWaiting.exchange(0, std::memory_order_seq_cst) == 1) {
        BackendUse use;
        if (BackendI* backend = use.get()) backend->wake();
    }
}

void beginWakeFrame() {
    gPending.store(0, std::memory_order_seq_cst);
}

void endWakeFrame(int32_t& wakeTimeout) {
    if (gPending.load(std::memory_order_seq_cst) == 1) wakeTimeout = 0;
    if (wakeTimeout == 0) {
        gWaiting.store(0, std::memory_order_seq_cst);
        return;
    }
    gWaiting.store(1, std::memory_order_seq_cst);
    if (gPending.load(std::memory_order_seq_cst) == 1) {
        // A request arrived after the first look. If it already took the
        // waiting flag its wake is on its way and the next wait returns at
        // once; either way this frame must not sleep.
        wakeTimeout = 0;
        gWaiting.store(0, std::memory_order_seq_cst);
    }
}

void resetWakeFlags() {
    gWaiting.store(1, std::memory_order_seq_cst);
    gPending.store(0, std::memory_order_seq_cst);
}

bool wakeWaitingFlag() {
    return gWaiting.load() == 1;
}
bool wakePendingFlag() {
    return gPending.load() == 1;
}

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

WakeEvent::WakeEvent() {
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WakeEvent::~WakeEvent() {
    if (fd_ >= 0) close(fd_);
}

void WakeEvent::signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // A full counter (EAGAIN) is still signalled; nothing else can fail here.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool WakeEvent::consume() {
    if (fd_ < 0) return false;
    uint64_t value = 0;
    ssize_t n;
    while ((n = read(fd_, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof value);
}

bool WakeEvent::wait(int32_t timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (r > 0) return consume();
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

} // namespace qv
