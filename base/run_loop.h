#pragma once
// Per-thread run loops and calls posted to the framework UI thread.
//
// Every thread that needs one has a RunLoop: a FIFO of deferred calls that
// the thread runs later on itself, a timer heap, and on the UI thread the
// receiving end of postToUIThread. The owner pumps it (the UI thread once
// per frame). Everything inside a RunLoop belongs to its owning thread; only
// the process-wide list of posted calls crosses threads, under one mutex.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <queue>
#include <unordered_set>
#include <vector>

namespace qv::async {

using Callable = std::function<void()>;
using FailureCallable = std::function<void(std::exception_ptr)>;

class RunLoop {
public:
    // The calling thread's run loop, made on first use and destroyed when the
    // thread exits (its deferred calls are then dropped uncalled).
    static RunLoop& current();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Owning thread only: queue a deferred call, or a failure callable with
    // the exception it is to receive.
    void post(Callable callable);
    void postRejection(FailureCallable failure, std::exception_ptr exception);

    // One pump: calls posted to the UI thread (when this is the UI thread),
    // deferred calls, a timer pass, at most one ready call, deferred calls
    // again. Exceptions of the calls leave pump.
    void pump();

    // Milliseconds until the earliest timer is due, rounded up: -1 without
    // timers, 0 only when it is due already.
    int64_t msUntilNextTimer() const;

    // Drops every deferred call without calling it.
    void clearPosted();

    // Timers run on the steady clock. A repeating timer fires at most once
    // per pump; an interval of 0 makes it fire on every pump. Answers the
    // timer's id (never 0).
    uint32_t addTimer(int32_t intervalMs, Callable callable, bool repeating);
    // Stops a timer that has not fired yet (one-shot) or still repeats; its
    // record is dropped when it reaches the front of the heap.
    void cancelTimer(uint32_t id);

    size_t deferredCount() const { return deferred_.size(); }
    size_t readyCount() const { return ready_.size(); }

private:
    struct Deferred {
        Callable success;
        FailureCallable failure;
        std::exception_ptr exception;
        bool isFailure = false;
    };
    struct Timer {
        int64_t due = 0; // steady-clock nanoseconds
        uint64_t order = 0;
        Callable callable;
        uint32_t id = 0;
        bool repeating = false;
        int32_t interval = 0; // milliseconds
    };
    struct LaterFirst {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };

    void runDeferred();
    void pushTimer(Timer timer);

    std::deque<Deferred> deferred_;
    std::deque<Callable> ready_;
    std::priority_queue<Timer, std::vector<Timer>, LaterFirst> timers_;
    std::unordered_set<uint32_t> cancelled_;
    std::unordered_set<uint32_t> activeOneShots_;
    std::unordered_set<uint32_t> activeRepeating_;
    uint32_t nextTimerId_ = 1;
    uint64_t nextOrder_ = 0;
    std::vector<Callable> localPosted_;
    std::vector<Callable> due_;
    std::unordered_set<uint32_t> rearmed_;
};

// Any thread: hands a callable to the UI thread, which runs it at its next
// pump after the calls posted before it, then requests a wake-up.
void postToUIThread(Callable callable);

// Marks the calling thread as the framework UI thread (once; a marked thread
// stays marked).
void markUIThread();
bool onUIThread();

// Number of calls posted to the UI thread and not yet taken by a pump.
size_t postedToUIThreadCount();
// Drops the calls posted to the UI thread without calling them (shutdown);
// answers how many were dropped.
size_t discardPostedToUIThread();

} // namespace qv::async
