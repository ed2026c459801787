#include "standalone/job_gate.h"

namespace ostrel {

bool JobGate::enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    ++inside_;
    return true;
}

void JobGate::leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inside_ > 0 && --inside_ == 0) empty_.notify_all();
}

void JobGate::closeAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    empty_.wait(lock, [this] { return inside_ == 0; });
}

bool JobGate::closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

uint32_t JobGate::inside() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inside_;
}

} // namespace ostrel
