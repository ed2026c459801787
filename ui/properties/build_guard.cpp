#include "ui/properties/build_guard.h"

namespace qv {

bool TableFillOnce::begin() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const int32_t s = state_.load(std::memory_order_acquire);
        if (s == kDone) return false;
        if (s == kIdle) {
            filler_.store(std::this_thread::get_id(), std::memory_order_release);
            state_.store(kFilling, std::memory_order_release);
            return true;
        }
        // Filling: the filler itself comes back for the partly filled table.
        if (filler_.load(std::memory_order_acquire) == std::this_thread::get_id()) return false;
        filled_.wait(lock);
    }
}

void TableFillOnce::end() {
    {
        std::lock_guard lock(mutex_);
        filler_.store(std::thread::id(), std::memory_order_release);
        state_.store(kDone, std::memory_order_release);
    }
    filled_.notify_all();
}

bool ReentryGuard::enter() {
    if (heldByThisThread()) return false;
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    return true;
}

void ReentryGuard::leave() {
    owner_.store(std::thread::id(), std::memory_order_release);
    mutex_.unlock();
}

} // namespace qv
