#include "base/run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;
using qv::async::RunLoop;

TEST(RunLoop, PostedCallsRunOnTheUIThreadInPostingOrderAtTheNextPump) {
    BoundBackend bound;
    std::vector<std::string> log;
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    qv::async::postToUIThread([&]() {
        log.push_back("first");
        ranOn.push_back(std::this_thread::get_id());
    });
    std::thread worker([&]() {
        qv::async::postToUIThread([&]() {
            log.push_back("worker");
            ranOn.push_back(std::this_thread::get_id());
            // Posted while the posted calls run: waits for the next pump.
            qv::async::postToUIThread([&]() { log.push_back("nested"); });
        });
    });
    worker.join();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bound.backend.wakes.load(), 1); // two posts before the UI thread looked

    RunLoop::current().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "worker"}));
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{ui, ui}));
    RunLoop::current().pump();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "worker", "nested"}));
}

TEST(RunLoop, DeferredCallsAppendedWhileDrainingRunInTheSameDrain) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    std::vector<int> order;
    loop.post([&]() {
        order.push_back(1);
        loop.post([&]() { order.push_back(3); });
    });
    loop.postRejection(
        [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::runtime_error& err) {
                EXPECT_STREQ(err.what(), "boom");
                order.push_back(2);
            }
        },
        std::make_exception_ptr(std::runtime_error("boom")));
    loop.pump();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.deferredCount(), 0u);
}

TEST(RunLoop, OneReadyCallPerPumpBetweenTwoDeferredDrains) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    std::vector<std::string> log;
    loop.addTimer(
        0,
        [&]() {
            log.push_back("timer A");
            loop.post([&]() { log.push_back("after A"); });
        },
        false);
    loop.addTimer(
        0, [&]() { log.push_back("timer B"); }, false);
    loop.post([&]() { log.push_back("before"); });

    loop.pump();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "timer A", "after A"}));
    EXPECT_EQ(loop.readyCount(), 1u);
    loop.pump();
    EXPECT_EQ(log.back(), "timer B");
    EXPECT_EQ(loop.readyCount(), 0u);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
}

TEST(RunLoop, RepeatingTimerWithZeroIntervalFiresOncePerPump) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    int fired = 0;
    const uint32_t id = loop.addTimer(
        0, [&]() { ++fired; }, true);
    for (int i = 0; i < 5; ++i) loop.pump();
    EXPECT_EQ(fired, 5);
    EXPECT_EQ(loop.msUntilNextTimer(), 0);
    loop.cancelTimer(id);
    loop.pump();
    loop.pump();
    EXPECT_EQ(fired, 5);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
}

// The wait to a timer is rounded up: it is 0 only once the timer is due,
// so a UI thread that sleeps that long never wakes to a timer not yet due
// and spins on waits of 0 until it is.
TEST(RunLoop, TheWaitToATimerIsZeroOnlyOnceAPumpFiresIt) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    int fired = 0;
    loop.addTimer(
        2, [&]() { ++fired; }, false);
    EXPECT_LE(loop.msUntilNextTimer(), 2);
    int64_t left = 0;
    while ((left = loop.msUntilNextTimer()) > 0) EXPECT_LE(left, 2);
    loop.pump();
    EXPECT_EQ(fired, 1) << "the wait ended before the timer was due";
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
}

TEST(RunLoop, CancelledTimersAreDroppedWhetherDueOrNot) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    int fired = 0;
    const uint32_t due = loop.addTimer(
        0, [&]() { ++fired; }, false);
    const uint32_t later = loop.addTimer(
        60000, [&]() { ++fired; }, false);
    EXPECT_NE(due, later);
    EXPECT_GT(loop.msUntilNextTimer(), -1);
    loop.cancelTimer(later);
    loop.cancelTimer(due);
    loop.pump();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(loop.msUntilNextTimer(), -1); // the distant record left the heap too
    loop.cancelTimer(due);                  // no longer known: ignored
    const uint32_t again = loop.addTimer(
        0, [&]() { ++fired; }, false);
    loop.pump();
    EXPECT_EQ(fired, 1);
    EXPECT_NE(again, due);
}

TEST(RunLoop, EachThreadRunsItsOwnLoopAndOnlyTheUIThreadTakesPostedCalls) {
    BoundBackend bound;
    bool uiCallRan = false;
    qv::async::postToUIThread([&]() { uiCallRan = true; });

    bool markedBefore = true, markedAfter = false;
    int timerRuns = 0, deferredRuns = 0;
    std::thread::id timerThread;
    std::thread worker([&]() {
        markedBefore = qv::async::onUIThread();
        RunLoop& loop = RunLoop::current();
        loop.addTimer(
            0,
            [&]() {
                ++timerRuns;
                timerThread = std::this_thread::get_id();
            },
            false);
        loop.post([&]() { ++deferredRuns; });
        loop.pump();
        qv::async::markUIThread();
        markedAfter = qv::async::onUIThread();
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_FALSE(markedBefore);
    EXPECT_TRUE(markedAfter);
    EXPECT_EQ(timerRuns, 1);
    EXPECT_EQ(deferredRuns, 1);
    EXPECT_EQ(timerThread, workerId);
    EXPECT_FALSE(uiCallRan);
    EXPECT_EQ(qv::async::postedToUIThreadCount(), 1u);
    RunLoop::current().pump();
    EXPECT_TRUE(uiCallRan);
}

TEST(RunLoop, ClearPostedDropsDeferredCallsUncalled) {
    BoundBackend bound;
    RunLoop& loop = RunLoop::current();
    int calls = 0;
    loop.post([&]() { ++calls; });
    loop.clearPosted();
    loop.pump();
    EXPECT_EQ(calls, 0);
}

TEST(RunLoopConcurrency, CallsPostedFromManyThreadsAllRunInPerThreadOrder) {
    BoundBackend bound;
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kCalls; ++i)
                qv::async::postToUIThread([&seen, t, i]() { seen[t].push_back(i); });
            done.fetch_add(1);
        });
    }
    size_t total = 0;
    while (done.load() < kThreads || qv::async::postedToUIThreadCount() > 0) {
        RunLoop::current().pump();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    RunLoop::current().pump();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i) ASSERT_EQ(seen[t][i], i);
        total += seen[t].size();
    }
    EXPECT_EQ(total, static_cast<size_t>(kThreads) * kCalls);
}

} // namespace
