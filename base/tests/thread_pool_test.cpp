/*
 * Runs ThreadPool, SubPool and the move-only Job with real threads. Jobs execute on workers, while
 * their then and catchError callbacks run on the UI thread, so tests using them bind a
 * BoundBackend and turn the run loop through pumpUntil. Gate holds workers at a known point so
 * that counts can be read while nothing moves, and Tracked reveals what happens to a callable that
 * is not run. Callbacks capture locals by reference, which is why these tests wait for their
 * results before returning.
 */
#include "base/thread_pool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;
using qv::async::Job;
using qv::async::RunLoop;
using qv::async::SubPool;
using qv::async::ThreadPool;

// Rethrowing is the way to get at the stored object; e must not be null. Anything not derived from
// std::exception gives "?".
std::string messageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& err) {
        return err.what();
    } catch (...) {
        return "?";
    }
}

// Pumps the UI run loop until done() holds; false after 10 s.
template <class F> bool pumpUntil(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // done() is tested before the time limit, and on the same thread that runs the callbacks, so
    // it may read plain variables which those callbacks write.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        RunLoop::current().pump();
        // The short sleep leaves processor time to the workers between pumps.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A gate that jobs wait on until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers spurious wake-ups and a release that came before the wait. The gate
        // never closes again, so later arrivals pass straight through.
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        // Notifying after the lock is dropped lets woken threads take the mutex at once.
        cv.notify_all();
    }
};

// Counts destructions of unrun jobs.
struct Tracked {
    std::atomic<int>* destroyed;
    std::atomic<int>* ran;
    explicit Tracked(std::atomic<int>* d, std::atomic<int>* r) : destroyed(d), ran(r) {}
    // The source gives up its counter, so a job moved several times on its way through the pool
    // still counts as one destruction.
    Tracked(Tracked&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)), ran(o.ran) {}
    ~Tracked() {
        if (destroyed) destroyed->fetch_add(1);
    }
    void operator()() { ran->fetch_add(1); }
};

TEST(ThreadPool, WorkersStartOnDemandUpToTheCap) {
    // An unknown processor count, reported as 0, is taken as 2.
    EXPECT_EQ(qv::async::hardwareThreadCountFrom(0), 2u);
    EXPECT_EQ(qv::async::hardwareThreadCountFrom(12), 12u);
    EXPECT_GE(qv::async::hardwareThreadCount(), 1u);

    ThreadPool pool(8);
    // Constructing the pool starts no thread; the first job does.
    EXPECT_EQ(pool.workerCount(), 0u);
    std::atomic<int> ran{0};
    EXPECT_TRUE(pool.enqueue([&]() { ran.fetch_add(1); }));
    EXPECT_EQ(pool.workerCount(), 1u);
    pool.grow(20);
    EXPECT_EQ(pool.workerCount(), 8u);
    // Asking for fewer workers than exist does not shrink the pool.
    pool.grow(3);
    EXPECT_EQ(pool.workerCount(), 8u);

    ThreadPool twoAtMost(qv::async::hardwareThreadCountFrom(0));
    twoAtMost.grow(20);
    EXPECT_EQ(twoAtMost.workerCount(), 2u);
}

// Workers carry the pool's own name, not the name of the thread that
// started them; the processors a thread may use follow its affinity mask.
TEST(ThreadPool, WorkersAreNamedAndUsableProcessorsFollowTheAffinity) {
    ThreadPool pool(1);
    std::promise<std::string> named;
    ASSERT_TRUE(pool.enqueue([&]() {
        // Linux limits a thread name to 16 bytes including the NUL.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        named.set_value(name);
    }));
    EXPECT_EQ(named.get_future().get(), qv::async::kWorkerThreadName);
    pool.shutdown();

    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const uint32_t usable = qv::async::usableProcessorCount();
    // The mask may list fewer processors than the machine has, so the smaller number counts.
    EXPECT_EQ(usable, std::min<uint32_t>(uint32_t(CPU_COUNT(&before)), qv::async::hardwareThreadCount()));
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor the thread is allowed to use, since processor 0 may not be in the
    // mask.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(qv::async::usableProcessorCount(), 1u);
    // The old mask has to come back: threads started later from this one would inherit the single
    // processor.
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(qv::async::usableProcessorCount(), usable);
}

TEST(ThreadPool, QueuedJobsRunBeforeShutdownReturnsAndLaterOnesAreRefused) {
    ThreadPool pool(2);
    Gate gate;
    std::atomic<int> ran{0};
    std::atomic<int> destroyed{0};
    // These two jobs occupy both workers, so the ten that follow stay queued until the gate opens.
    for (int i = 0; i < 2; ++i)
        pool.enqueue([&]() {
            gate.wait();
            ran.fetch_add(1);
        });
    for (int i = 0; i < 10; ++i) pool.enqueue([&]() { ran.fetch_add(1); });
    // A second thread has to open the gate because shutdown() blocks this one until the jobs are
    // done. The delay gives shutdown() time to begin while jobs are still queued.
    std::thread opener([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.release();
    });
    pool.shutdown();
    opener.join();
    // Two gated jobs plus ten queued ones.
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(pool.workerCount(), 0u);

    std::atomic<int> lateRan{0};
    EXPECT_FALSE(pool.enqueue(Job(Tracked(&destroyed, &lateRan))));
    // A refused job is destroyed once and not called.
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(lateRan.load(), 0);
    // After shutdown, grow() must not start workers again.
    pool.grow(2);
    EXPECT_EQ(pool.workerCount(), 0u);
}

TEST(ThreadPool, SubmitSettlesOnTheUIThread) {
    BoundBackend bound;
    ThreadPool pool(4);
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id workerId, callbackId;
    int value = 0;
    std::string failure;
    pool.submit([&]() {
            workerId = std::this_thread::get_id();
            return 21;
        })
        .then([&](int v) {
            callbackId = std::this_thread::get_id();
            value = v * 2;
        });
    // The return type is spelled out because a lambda that only throws would deduce void.
    pool.submit([]() -> int { throw std::runtime_error("job failed"); })
        .catchError([&](std::exception_ptr e) { failure = messageOf(e); });
    ASSERT_TRUE(pumpUntil([&] { return value != 0 && !failure.empty(); }));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(failure, "job failed");
    EXPECT_NE(workerId, ui);
    EXPECT_EQ(callbackId, ui);
}

TEST(ThreadPool, SubmitAfterShutdownIsRejected) {
    BoundBackend bound;
    ThreadPool pool(2);
    pool.shutdown();
    std::atomic<int> ran{0};
    std::string failure;
    bool handled = false;
    pool.submit([&]() { ran.fetch_add(1); })
        .catchError([&](std::exception_ptr e) { failure = messageOf(e); })
        .then([&]() { handled = true; });
    EXPECT_TRUE(failure.empty()); // settles on the UI thread, later
    ASSERT_TRUE(pumpUntil([&] { return handled; }));
    EXPECT_EQ(failure, "ThreadPool is shut down");
    EXPECT_EQ(ran.load(), 0);
}

TEST(SubPoolConcurrency, NeverRunsMoreThanItsLimitAndHandsOnInSubmissionOrder) {
    BoundBackend bound;
    ThreadPool pool(8);
    // With eight workers already started, the SubPool's limit of 2 is what holds the jobs back,
    // not a lack of threads.
    pool.grow(8);
    SubPool sub(pool, 2);
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int> completed{0};
    // A slot still at -1 would show a job that did not start.
    std::vector<int> completedAtStart(6, -1);
    Gate gate;
    int finished = 0;
    for (int i = 0; i < 6; ++i) {
        sub.submit([&, i]() {
               completedAtStart[i] = completed.load();
               const int now = active.fetch_add(1) + 1;
               int seen = maxActive.load();
               // Raises the maximum without a lock: a failed exchange reloads seen, and the loop
               // ends once the stored value is at least now.
               while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
               }
               gate.wait();
               std::this_thread::sleep_for(std::chrono::milliseconds(1));
               // Both counters change before the job returns, so they are up to date when its
               // completion hands on the next one.
               active.fetch_sub(1);
               completed.fetch_add(1);
               return i;
           })
            .then([&](int) { ++finished; });
    }
    // The gate is still closed, so the split is exact: two handed on, four waiting.
    EXPECT_EQ(sub.running(), 2u);
    EXPECT_EQ(sub.pendingCount(), 4u);
    // Both handed-on jobs must have started before either may finish;
    // otherwise the second could start after the first completed.
    while (active.load() < 2) std::this_thread::yield();
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return finished == 6; }));
    EXPECT_LE(maxActive.load(), 2);
    EXPECT_EQ(sub.running(), 0u);
    // Jobs are handed on in submission order, one per completion: job i
    // (past the first two) starts only after i - 1 jobs completed.
    EXPECT_EQ(completedAtStart[0], 0);
    EXPECT_EQ(completedAtStart[1], 0);
    // Job 5, for example, is handed on by the fourth completion, so it must see at least 4.
    for (int i = 2; i < 6; ++i) EXPECT_GE(completedAtStart[i], i - 1) << "job " << i;
}

TEST(SubPool, LimitZeroActsAsOneAndDroppedJobsAreRejected) {
    BoundBackend bound;
    ThreadPool pool(2);
    SubPool sub(pool, 0);
    // A limit of 0 would let nothing run, so it is raised to 1.
    EXPECT_EQ(sub.limit(), 1u);
    Gate gate;
    // Filled from callbacks on the UI thread, so it needs no lock.
    std::vector<std::string> outcomes;
    sub.submit([&]() { gate.wait(); }).then([&]() { outcomes.push_back("ran"); });
    for (int i = 0; i < 2; ++i) {
        sub.submit([&]() { outcomes.push_back("must not run"); }).catchError([&](std::exception_ptr e) {
            outcomes.push_back(messageOf(e));
        });
    }
    // Read before the gate opens, while the first job must still hold the only slot.
    EXPECT_EQ(sub.running(), 1u);
    EXPECT_EQ(sub.pendingCount(), 2u);
    // Shut the pool down while the first job runs; the pending ones are
    // handed on when it completes and refused.
    std::thread closer([&]() { pool.shutdown(); });
    gate.release();
    closer.join();
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 3; }));
    EXPECT_EQ(outcomes[0], "ran");
    EXPECT_EQ(outcomes[1], "SubPool task dropped: pool shut down");
    EXPECT_EQ(outcomes[2], "SubPool task dropped: pool shut down");
}

TEST(SubPool, PendingJobsOfADestroyedSubPoolAreRejected) {
    BoundBackend bound;
    ThreadPool pool(1);
    Gate gate;
    std::vector<std::string> outcomes;
    {
        // The SubPool goes out of scope while its first job is held at the gate. Its destructor
        // must not wait for that job, or the release below would not be reached.
        SubPool sub(pool, 1);
        sub.submit([&]() {
               gate.wait();
               return 1;
           })
            .then([&](int) { outcomes.push_back("ran"); });
        sub.submit([&]() { return 2; }).catchError([&](std::exception_ptr e) {
            outcomes.push_back(messageOf(e));
        });
    }
    gate.release();
    ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2; }));
    // The rejection comes first because it is issued when the SubPool is destroyed, before the
    // gate opens. The running job still settles normally afterwards, without its SubPool.
    EXPECT_EQ(outcomes[0], "SubPool task dropped: pool shut down");
    EXPECT_EQ(outcomes[1], "ran");
}

TEST(MoveOnlyFunction, DestroyingAnUnrunFunctionDeletesTheCallableUncalled) {
    std::atomic<int> destroyed{0}, ran{0};
    {
        Job job(Tracked(&destroyed, &ran));
        Job moved(std::move(job));
        // A moved-from Job tests false, so only the new owner destroys the callable.
        EXPECT_FALSE(job);
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(ran.load(), 0);
}

} // namespace
