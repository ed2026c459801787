#include "base/disposal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace jx {

namespace {

// Never destroyed, so that a value handed over from a static object's
// destructor at exit still finds it. Its thread runs only while there is
// something to destroy: a plug-in library can be unloaded once its
// module exit (which ends the thread) has run, and no thread of ours may
// be left waiting in its code.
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
            running = true;
        } catch (const std::system_error&) {
            failed = true;
        }
        // At exit (or a plug-in library's unload) the thread is ended and
        // joined, what is queued destroyed first.
        if (running && !exitHooked) exitHooked = std::atexit([] { endDisposalThread(); }) == 0;
        return running;
    }
    bool exitHooked = false;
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
    d.running = false;
}

uint64_t disposalsDone() {
    Disposer& d = disposer();
    const std::lock_guard<std::mutex> hold(d.lock);
    return d.done;
}

} // namespace jx
