#pragma once
// The process's pool of worker threads and bounded sub-pools.
//
// Jobs run in FIFO order on workers that start on demand, never more than
// the hardware thread count. submit wraps a callable into a job and answers
// a promise that settles on the UI thread. After shutdown no job is
// accepted, but every job queued before it still runs.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/promise.h"

namespace qv::async {

// Owner of one heap-allocated callable; movable, not copyable. Destroying
// an unrun function deletes the callable without calling it.
template <class Signature> class MoveOnlyFunction;

template <class R> class MoveOnlyFunction<R()> {
public:
    MoveOnlyFunction() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, MoveOnlyFunction>>>
    MoveOnlyFunction(F&& f) : callable_(new CallableImpl<std::decay_t<F>>(std::forward<F>(f))) {}
    MoveOnlyFunction(MoveOnlyFunction&& other) noexcept
        : callable_(std::exchange(other.callable_, nullptr)) {}
    MoveOnlyFunction& operator=(MoveOnlyFunction&& other) noexcept {
        if (this != &other) {
            reset();
            callable_ = std::exchange(other.callable_, nullptr);
        }
        return *this;
    }
    MoveOnlyFunction(const MoveOnlyFunction&) = delete;
    MoveOnlyFunction& operator=(const MoveOnlyFunction&) = delete;
    ~MoveOnlyFunction() { reset(); }

    explicit operator bool() const { return callable_ != nullptr; }
    R operator()() { return callable_->call(); }
    void reset() {
        if (callable_) std::exchange(callable_, nullptr)->destroy(true);
    }

private:
    struct CallableBase {
        virtual void destroy(bool deleteSelf) = 0;
        virtual R call() = 0;

    protected:
        ~CallableBase() = default;
    };
    template <class F> struct CallableImpl final : CallableBase {
        explicit CallableImpl(F&& f) : f(std::move(f)) {}
        explicit CallableImpl(const F& f) : f(f) {}
        void destroy(bool deleteSelf) override {
            if (deleteSelf)
                delete this;
            else
                this->~CallableImpl();
        }
        R call() override { return f(); }
        F f;
    };
    CallableBase* callable_ = nullptr;
};

using Job = MoveOnlyFunction<void()>;

// The operating system's hardware thread count, or 2 when it reports none;
// computed once.
uint32_t hardwareThreadCount();
// The same rule for a reported count.
uint32_t hardwareThreadCountFrom(uint32_t reported);
// The processors this process may run on now (its affinity mask, which a
// `taskset` narrows), at least 1 and at most the hardware thread count:
// how many threads a parallel loop can usefully keep busy.
uint32_t usableProcessorCount();

// The name the pool's workers carry (in a profiler, `top -H` and
// /proc/PID/task/*/comm), in place of the name of the thread that started
// them.
constexpr const char* kWorkerThreadName = "pool worker";

class ThreadPool {
public:
    // maxWorkers caps the workers (0: the hardware thread count).
    explicit ThreadPool(uint32_t maxWorkers = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts workers until there are n, never more than the cap.
    void grow(uint32_t n);
    // Queues a job and wakes one worker; false (the job destroyed unrun)
    // after shutdown. An exception thrown by such a job is not caught.
    bool enqueue(Job job);
    // Runs callable on a worker; the promise settles on the UI thread with
    // its result or exception, or is rejected with "ThreadPool is shut down".
    template <class F> auto submit(F callable) -> Promise<std::invoke_result_t<F&>>;
    // After a shutdown: takes jobs again (workers grow anew on demand).
    void reopen();
    // No new jobs; the workers finish the queue and are joined. Must not run
    // on a worker.
    void shutdown();

    uint32_t workerCount() const;
    uint32_t maxWorkers() const { return maxWorkers_; }
    bool isShutDown() const;

    static constexpr const char* kShutDownMessage = "ThreadPool is shut down";

private:
    void workerLoop();

    std::deque<Job> queue_;
    mutable std::mutex queueMutex_;
    std::condition_variable queueCondition_;
    mutable std::mutex workersMutex_;
    std::vector<std::thread> workers_;
    std::atomic<uint32_t> workerCount_{0};
    bool shutDown_ = false;
    uint32_t maxWorkers_ = 0;
};

// Limits how many of its jobs are handed to the pool at once. trySubmit,
// onJobDone and submit belong to the UI thread.
class SubPool {
public:
    struct State {
        ThreadPool* pool = nullptr;
        uint32_t limit = 1;
        uint32_t running = 0;
        std::deque<Job> pending;
    };

    SubPool(ThreadPool& pool, uint32_t limit);

    void trySubmit(Job job);
    void onJobDone() { onJobDone(*state_); }
    template <class F> auto submit(F callable) -> Promise<std::invoke_result_t<F&>>;

    uint32_t running() const { return state_->running; }
    size_t pendingCount() const { return state_->pending.size(); }
    uint32_t limit() const { return state_->limit; }

    static constexpr const char* kDroppedMessage = "SubPool task dropped: pool shut down";

private:
    static void trySubmit(State& state, Job job);
    static void onJobDone(State& state);
    static void dropPending(State& state);

    std::shared_ptr<State> state_;
};

namespace pool_internal {

template <class T, class F> void runInto(const std::shared_ptr<PromiseState<T>>& state, F& callable) {
    try {
        if constexpr (std::is_void_v<T>) {
            callable();
            state->resolve(typename PromiseState<T>::Value{});
        } else {
            state->resolve(callable());
        }
    } catch (...) {
        state->reject(std::current_exception());
    }
}

} // namespace pool_internal

template <class F> auto ThreadPool::submit(F callable) -> Promise<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    if (workerCount_.load() == 0) grow(1);
    auto state = PromiseState<T>::create();
    Job job(
        [state, callable = std::move(callable)]() mutable { pool_internal::runInto<T>(state, callable); });
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (shutDown_)
            refused = true;
        else
            queue_.push_back(std::move(job));
    }
    if (refused) {
        job.reset();
        postToUIThread(
            [state]() { state->reject(std::make_exception_ptr(std::runtime_error(kShutDownMessage))); });
    } else {
        queueCondition_.notify_one();
    }
    return Promise<T>::following(state);
}

template <class F> auto SubPool::submit(F callable) -> Promise<std::invoke_result_t<F&>> {
    using T = std::invoke_result_t<F&>;
    auto state = PromiseState<T>::create();

    // Armed until it runs: destroyed unrun (refused by the pool, or dropped
    // with the pool or the sub-pool), it rejects its promise.
    struct ArmedJob {
        std::shared_ptr<PromiseState<T>> promise;
        // Weak: the sub-pool's state owns its pending jobs.
        std::weak_ptr<State> sub;
        F callable;
        bool armed = true;

        ArmedJob(std::shared_ptr<PromiseState<T>> p, std::weak_ptr<State> s, F c)
            : promise(std::move(p)), sub(std::move(s)), callable(std::move(c)) {}
        ArmedJob(ArmedJob&& other) noexcept
            : promise(std::move(other.promise)), sub(std::move(other.sub)),
              callable(std::move(other.callable)), armed(std::exchange(other.armed, false)) {}
        ArmedJob(const ArmedJob&) = delete;
        ~ArmedJob() {
            if (!armed || !promise) return;
            auto p = promise;
            postToUIThread(
                [p]() { p->reject(std::make_exception_ptr(std::runtime_error(kDroppedMessage))); });
        }
        void operator()() {
            armed = false;
            std::exception_ptr failure;
            std::optional<typename PromiseState<T>::Value> value;
            try {
                if constexpr (std::is_void_v<T>) {
                    callable();
                    value.emplace();
                } else {
                    value.emplace(callable());
                }
            } catch (...) {
                failure = std::current_exception();
            }
            auto p = promise;
            auto s = sub;
            if (failure) {
                postToUIThread([p, s, failure]() {
                    p->reject(failure);
                    if (auto alive = s.lock()) SubPool::onJobDone(*alive);
                });
            } else {
                postToUIThread([p, s, v = std::move(*value)]() {
                    p->resolve(v);
                    if (auto alive = s.lock()) SubPool::onJobDone(*alive);
                });
            }
        }
    };
    trySubmit(*state_, Job(ArmedJob(state, std::weak_ptr<State>(state_), std::move(callable))));
    return Promise<T>::following(state);
}

} // namespace qv::async
