#include "base/run_loop.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "base/wake_up.h"

namespace qv::async {

namespace {

constexpr uint32_t kUIThreadMarker = 0x78666762;

thread_local uint32_t tUIThreadMarker = 0;

struct PostedCalls {
    std::mutex mutex;
    std::vector<Callable> calls;
    std::atomic<bool> posted{false};
};

PostedCalls& postedCalls() {
    static PostedCalls* calls = new PostedCalls(); // lives for the whole process
    return *calls;
}

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RunLoop& RunLoop::current() {
    thread_local std::unique_ptr<RunLoop> loop;
    if (!loop) loop = std::make_unique<RunLoop>();
    return *loop;
}

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() {
    clearPosted();
}

void RunLoop::post(Callable callable) {
    deferred_.push_back(Deferred{std::move(callable), {}, {}, false});
}

void RunLoop::postRejection(FailureCallable failure, std::exception_ptr exception) {
    deferred_.push_back(Deferred{{}, std::move(failure), std::move(exception), true});
}

void RunLoop::runDeferred() {
    while (!deferred_.empty()) {
        Deferred record = std::move(deferred_.front());
        deferred_.pop_front();
        if (record.isFailure) {
            if (record.failure) record.failure(record.exception);
        } else if (record.success) {
            record.success();
        }
    }
}

void RunLoop::pump() {
    // Calls posted to the UI thread belong to the UI thread's loop alone; a
    // worker pumping its own loop must not take them.
    PostedCalls& posted = postedCalls();
    if (onUIThread() && posted.posted.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> lock(posted.mutex);
            localPosted_.swap(posted.calls);
            posted.posted.store(false, std::memory_order_relaxed);
        }
        // Taken out first so that a throwing call leaves a clean list behind
        // and calls posted while these run wait for the next pump.
        std::vector<Callable> calls;
        calls.swap(localPosted_);
        for (Callable& call : calls) {
            if (call) call();
        }
    }

    runDeferred();

    const int64_t now = steadyNowNs();
    due_.clear();
    rearmed_.clear();
    while (!timers_.empty()) {
        const Timer& front = timers_.top();
        if (cancelled_.count(front.id)) {
            cancelled_.erase(front.id);
            activeOneShots_.erase(front.id);
            activeRepeating_.erase(front.id);
            timers_.pop();
            continue;
        }
        if (front.due > now) break;
        if (front.repeating && rearmed_.count(front.id)) break;
        Timer timer = front;
        timers_.pop();
        if (timer.repeating) {
            rearmed_.insert(timer.id);
            due_.push_back(timer.callable);
            timer.due = now + static_cast<int64_t>(timer.interval) * 1000000;
            pushTimer(std::move(timer));
        } else {
            activeOneShots_.erase(timer.id);
            due_.push_back(std::move(timer.callable));
        }
    }
    for (Callable& call : due_) ready_.push_back(std::move(call));
    due_.clear();

    if (!ready_.empty()) {
        Callable call = std::move(ready_.front());
        ready_.pop_front();
        if (call) call();
    }

    runDeferred();
}

int64_t RunLoop::msUntilNextTimer() const {
    if (timers_.empty()) return -1;
    // Rounded up: a wait that ended before the timer is due would find
    // nothing to do and wait 0 ms again and again until it is.
    const int64_t left = timers_.top().due - steadyNowNs();
    return left > 0 ? (left + 999999) / 1000000 : 0;
}

void RunLoop::clearPosted() {
    deferred_.clear();
}

void RunLoop::pushTimer(Timer timer) {
    timer.order = nextOrder_++;
    timers_.push(std::move(timer));
}

uint32_t RunLoop::addTimer(int32_t intervalMs, Callable callable, bool repeating) {
    if (intervalMs < 0) intervalMs = 0;
    uint32_t id = nextTimerId_++;
    if (id == 0) id = nextTimerId_++;
    Timer timer;
    timer.due = steadyNowNs() + static_cast<int64_t>(intervalMs) * 1000000;
    timer.callable = std::move(callable);
    timer.id = id;
    timer.repeating = repeating;
    timer.interval = intervalMs;
    (repeating ? activeRepeating_ : activeOneShots_).insert(id);
    pushTimer(std::move(timer));
    return id;
}

void RunLoop::cancelTimer(uint32_t id) {
    // Only ids whose record is still in the heap; otherwise the id would stay
    // in the cancelled set for ever.
    if (activeOneShots_.count(id) || activeRepeating_.count(id)) cancelled_.insert(id);
}

void postToUIThread(Callable callable) {
    PostedCalls& posted = postedCalls();
    {
        std::lock_guard<std::mutex> lock(posted.mutex);
        posted.calls.push_back(std::move(callable));
        posted.posted.store(true, std::memory_order_release);
    }
    requestWakeUp();
}

void markUIThread() {
    if (tUIThreadMarker == 0) tUIThreadMarker = kUIThreadMarker;
}

bool onUIThread() {
    return tUIThreadMarker == kUIThreadMarker;
}

size_t postedToUIThreadCount() {
    PostedCalls& posted = postedCalls();
    std::lock_guard<std::mutex> lock(posted.mutex);
    return posted.calls.size();
}

size_t discardPostedToUIThread() {
    PostedCalls& posted = postedCalls();
    std::vector<Callable> dropped;
    {
        std::lock_guard<std::mutex> lock(posted.mutex);
        dropped.swap(posted.calls);
        posted.posted.store(false, std::memory_order_relaxed);
    }
    return dropped.size(); // destroyed here, outside the lock
}

} // namespace qv::async
