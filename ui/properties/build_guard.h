#pragma once
// One-time and re-entry guards for the builders of property tables and
// compound sub-property lists.
//
// Both keep the behaviour the builders rely on when the filling thread calls
// back into the builder (a table builder that reaches its own table while
// it fills it gets the partly filled table; a nested compound registration
// that meets its own type registers nothing), and make the builders safe to
// reach from several threads: another thread waits until the filling or
// registration is over instead of racing it. std::call_once alone would
// deadlock on the same-thread re-entry.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qv {

// Runs a fill exactly once. A call from inside the running fill on the same
// thread returns at once; a call from another thread returns after the fill
// finished.
class TableFillOnce {
public:
    template <class Fill> void run(Fill&& fill) {
        if (state_.load(std::memory_order_acquire) == kDone) return;
        if (!begin()) return;
        struct End {
            TableFillOnce* self;
            ~End() { self->end(); }
        } end{this};
        fill();
    }
    bool done() const { return state_.load(std::memory_order_acquire) == kDone; }

private:
    enum : int32_t { kIdle = 0, kFilling = 1, kDone = 2 };
    // True when the caller is the filler.
    bool begin();
    void end();

    std::atomic<int32_t> state_{kIdle};
    std::atomic<std::thread::id> filler_{};
    std::mutex mutex_;
    std::condition_variable filled_;
};

// Marks a registration as running for its duration. enter() answers false
// when the calling thread is already inside (the nested call skips its
// work); another thread's enter() waits until the running one left.
// runLocked serialises a registration with the others of the guard without
// marking it as running, so nested registrations inside it still run once.
class ReentryGuard {
public:
    template <class Work> void runLocked(Work&& work) {
        std::lock_guard lock(mutex_);
        work();
    }

    bool enter();
    void leave();
    bool heldByThisThread() const {
        return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    // Runs work inside the guard; false (work not run) on a nested call.
    template <class Work> bool runOnce(Work&& work) {
        if (!enter()) return false;
        struct Leave {
            ReentryGuard* self;
            ~Leave() { self->leave(); }
        } leave{this};
        work();
        return true;
    }

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

// The process-wide registration guard of one compound value type.
template <class V> ReentryGuard& registrationGuard() {
    static ReentryGuard guard;
    return guard;
}

} // namespace qv
