#include "base/disposal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace jx {

namespace {

// Set once the disposer is destroyed (at exit, or a plug-in library's
// unload): a value handed over after that is destroyed at once.
std::atomic<bool> gDisposerGone{false};

// Its thread runs only while there is something to destroy, so that no
// thread of ours waits in a library that may be unloaded; its destruction
// (and a plug-in's module exit, through endDisposalThread) ends it.
struct Disposer {
    using Clock = std::chrono::steady_clock;
    // Frees wait for a quiet spell after the last hand-over: freed at once
    // they would contend for the allocator's lock with the thread that
    // handed them over, which goes on allocating in the same frame.
    static constexpr std::chrono::milliseconds kQuiet{250};

    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::unique_ptr<Disposable>> queue;
    std::thread worker;
    Clock::time_point lastHanded;
    uint64_t handed = 0, done = 0, hurry = 0;
    bool running = false, stop = false, failed = false;

    ~Disposer() {
        gDisposerGone = true;
        end();
    }

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        while (!queue.empty()) {
            while (hurry == 0 && !stop && Clock::now() < lastHanded + kQuiet)
                wake.wait_until(hold, lastHanded + kQuiet);
            std::unique_ptr<Disposable> next = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            next.reset();
            hold.lock();
            ++done;
            idle.notify_all();
        }
        running = false;
    }

    // Under the lock; false when no thread could be started. A thread
    // that ran out of work has left run() and is joined at once.
    bool ensureWorker() {
        if (running) return true;
        if (failed) return false;
        if (worker.joinable()) worker.join();
        try {
            worker = std::thread([this] { run(); });
            pthread_setname_np(worker.native_handle(), kDisposalThreadName);
            running = true;
        } catch (const std::system_error&) {
            failed = true;
        }
        return running;
    }

    // What is queued is destroyed at once and the thread joined.
    void end() {
        std::unique_lock<std::mutex> hold(lock);
        if (!worker.joinable()) return;
        stop = true;
        wake.notify_all();
        std::thread ending = std::move(worker);
        hold.unlock();
        ending.join();
        hold.lock();
        stop = false;
        running = false;
    }
};

Disposer* disposer() {
    if (gDisposerGone.load()) return nullptr;
    static Disposer d;
    return &d;
}

} // namespace

void disposeElsewhere(std::unique_ptr<Disposable> value) {
    if (!value) return;
    Disposer* d = disposer();
    std::unique_lock<std::mutex> hold;
    if (d != nullptr) hold = std::unique_lock<std::mutex>(d->lock);
    if (d == nullptr || !d->ensureWorker()) {
        if (hold.owns_lock()) hold.unlock();
        value.reset();
        return;
    }
    d->queue.push_back(std::move(value));
    d->lastHanded = Disposer::Clock::now();
    ++d->handed;
    d->wake.notify_one();
}

void waitForDisposals() {
    Disposer* d = disposer();
    if (d == nullptr) return;
    std::unique_lock<std::mutex> hold(d->lock);
    const uint64_t until = d->handed;
    ++d->hurry;
    d->wake.notify_all();
    d->idle.wait(hold, [&] { return d->done >= until; });
    --d->hurry;
}

void endDisposalThread() {
    if (Disposer* d = disposer()) d->end();
}

uint64_t disposalsDone() {
    Disposer* d = disposer();
    if (d == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(d->lock);
    return d->done;
}

} // namespace jx
