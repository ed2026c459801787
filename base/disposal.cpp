#include "base/disposal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace jx {

namespace {

// Never destroyed, so that a value handed over from a static object's
// destructor at exit still finds it; its thread waits for work and is
// ended with the process (or by endDisposalThread).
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
    bool stop = false, failed = false;

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [&] { return stop || !queue.empty(); });
            if (queue.empty()) return;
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
    }

    // Under the lock; false when no thread could be started.
    bool ensureWorker() {
        if (worker.joinable()) return true;
        if (failed) return false;
        try {
            worker = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            failed = true;
        }
        return !failed;
    }
};

Disposer& disposer() {
    static Disposer* d = new Disposer();
    return *d;
}

} // namespace

void disposeElsewhere(std::unique_ptr<Disposable> value) {
    if (!value) return;
    Disposer& d = disposer();
    std::unique_lock<std::mutex> hold(d.lock);
    if (!d.ensureWorker()) {
        hold.unlock();
        value.reset();
        return;
    }
    d.queue.push_back(std::move(value));
    d.lastHanded = Disposer::Clock::now();
    ++d.handed;
    d.wake.notify_one();
}

void waitForDisposals() {
    Disposer& d = disposer();
    std::unique_lock<std::mutex> hold(d.lock);
    const uint64_t until = d.handed;
    ++d.hurry;
    d.wake.notify_all();
    d.idle.wait(hold, [&] { return d.done >= until; });
    --d.hurry;
}

void endDisposalThread() {
    Disposer& d = disposer();
    std::unique_lock<std::mutex> hold(d.lock);
    if (!d.worker.joinable()) return;
    d.stop = true;
    d.wake.notify_all();
    std::thread worker = std::move(d.worker);
    hold.unlock();
    worker.join();
    hold.lock();
    d.stop = false;
}

uint64_t disposalsDone() {
    Disposer& d = disposer();
    const std::lock_guard<std::mutex> hold(d.lock);
    return d.done;
}

} // namespace jx
