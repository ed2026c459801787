#include "base/thread_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "base/block_allocator.h"

namespace qv::async {

uint32_t hardwareThreadCountFrom(uint32_t reported) {
    return reported == 0 ? 2 : reported;
}

uint32_t hardwareThreadCount() {
    static const uint32_t count = hardwareThreadCountFrom(std::thread::hardware_concurrency());
    return count;
}

uint32_t usableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (usable <= 0) return hardwareThreadCount();
    return std::min(uint32_t(usable), hardwareThreadCount());
}

ThreadPool::ThreadPool(uint32_t maxWorkers) : maxWorkers_(maxWorkers ? maxWorkers : hardwareThreadCount()) {}

ThreadPool::~ThreadPool() {
    shutdown();
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
}

void ThreadPool::grow(uint32_t n) {
    if (n == 0) return;
    if (n > maxWorkers_) n = maxWorkers_;
    if (workerCount_.load() >= n) return;
    std::lock_guard<std::mutex> lock(workersMutex_);
    {
        std::lock_guard<std::mutex> queueLock(queueMutex_);
        if (shutDown_) return;
    }
    if (workers_.size() >= n) return;
    workers_.reserve(n);
    while (workers_.size() < n) {
        workers_.emplace_back([this]() { workerLoop(); });
        workerCount_.store(static_cast<uint32_t>(workers_.size()));
    }
}

bool ThreadPool::enqueue(Job job) {
    if (!job) return false;
    if (workerCount_.load() == 0) grow(1);
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!shutDown_) {
            queue_.push_back(std::move(job));
            job = Job();
        }
    }
    if (job) return false; // refused; destroyed unrun here, outside the lock
    queueCondition_.notify_one();
    return true;
}

void ThreadPool::workerLoop() {
    pthread_setname_np(pthread_self(), kWorkerThreadName);
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        if (!queue_.empty()) {
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            job();
            job.reset();
            lock.lock();
            continue;
        }
        if (shutDown_) break;
        queueCondition_.wait(lock);
    }
    lock.unlock();
    jx::releaseThreadAllocator();
}

void ThreadPool::reopen() {
    std::lock_guard<std::mutex> workers(workersMutex_);
    std::lock_guard<std::mutex> lock(queueMutex_);
    shutDown_ = false;
}

void ThreadPool::shutdown() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (shutDown_) return;
        shutDown_ = true;
    }
    queueCondition_.notify_all();
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (std::thread& worker : workers_) {
        // std::thread::join raises the deadlock error when a worker tries.
        if (worker.joinable()) worker.join();
    }
    workers_.clear();
    workerCount_.store(0);
}

uint32_t ThreadPool::workerCount() const {
    return workerCount_.load();
}

bool ThreadPool::isShutDown() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return shutDown_;
}

SubPool::SubPool(ThreadPool& pool, uint32_t limit) : state_(std::make_shared<State>()) {
    state_->pool = &pool;
    state_->limit = limit == 0 ? 1 : limit;
}

void SubPool::trySubmit(Job job) {
    trySubmit(*state_, std::move(job));
}

void SubPool::trySubmit(State& state, Job job) {
    if (state.running < state.limit) {
        if (state.pool->enqueue(std::move(job)))
            ++state.running;
        else
            dropPending(state);
        return;
    }
    state.pending.push_back(std::move(job));
}

void SubPool::onJobDone(State& state) {
    if (state.running > 0) --state.running;
    if (!state.pending.empty()) {
        Job job = std::move(state.pending.front());
        state.pending.pop_front();
        if (state.pool->enqueue(std::move(job)))
            ++state.running;
        else
            dropPending(state);
    }
}

void SubPool::dropPending(State& state) {
    // The pool refuses every job from now on, and with nothing running no
    // completion would ever hand the waiting ones on: drop them all, so that
    // each rejects its promise now instead of never settling.
    std::deque<Job> dropped;
    dropped.swap(state.pending);
}

} // namespace qv::async
