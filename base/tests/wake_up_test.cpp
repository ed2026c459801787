#include "base/wake_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;

TEST(WakeUp, UnboundBackendGivesNoClockAndNoWake) {
    qv::bindBackend(nullptr);
    EXPECT_EQ(qv::currentTime(), 0.0);
    qv::resetWakeFlags();
    qv::requestWakeUp(); // must not crash without a back end
    EXPECT_TRUE(qv::wakePendingFlag());
    EXPECT_FALSE(qv::wakeWaitingFlag());
    qv::resetWakeFlags();

    BoundBackend bound;
    bound.backend.now = 12.5;
    EXPECT_EQ(qv::currentTime(), 12.5);
}

TEST(WakeUp, RequestsBeforeTheUIThreadLooksGiveOneWake) {
    BoundBackend bound;
    qv::requestWakeUp();
    qv::requestWakeUp();
    EXPECT_EQ(bound.backend.wakes.load(), 1);
    EXPECT_TRUE(bound.backend.event.consume());

    // The woken frame: a request while it runs gives no wake call but keeps
    // the frame from sleeping.
    int32_t wakeTimeout = 0; // the frame's wait, as the UI core keeps it
    qv::beginWakeFrame();
    qv::requestWakeUp();
    wakeTimeout = 1000;
    qv::endWakeFrame(wakeTimeout);
    EXPECT_EQ(wakeTimeout, 0);
    EXPECT_FALSE(qv::wakeWaitingFlag());
    EXPECT_EQ(bound.backend.wakes.load(), 1);

    // A quiet frame sleeps; the next request wakes it once more.
    qv::beginWakeFrame();
    wakeTimeout = 1000;
    qv::endWakeFrame(wakeTimeout);
    EXPECT_EQ(wakeTimeout, 1000);
    EXPECT_TRUE(qv::wakeWaitingFlag());
    qv::requestWakeUp();
    qv::requestWakeUp();
    EXPECT_EQ(bound.backend.wakes.load(), 2);
}

TEST(WakeUp, FrameWithZeroTimeoutDoesNotWait) {
    BoundBackend bound;
    qv::beginWakeFrame();
    int32_t timeout = 0;
    qv::endWakeFrame(timeout);
    EXPECT_FALSE(qv::wakeWaitingFlag());
    qv::requestWakeUp();
    EXPECT_EQ(bound.backend.wakes.load(), 0);
}

TEST(WakeEvent, SignalIsKeptUntilConsumed) {
    qv::WakeEvent event;
    ASSERT_TRUE(event.isValid());
    EXPECT_FALSE(event.wait(0));
    event.signal();
    event.signal();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
}

// A UI loop that waits on the back end's event for a long timeout, and
// requesters that each publish work, request a wake-up and wait for the UI
// thread to see the work. A request that slips between the UI thread's last
// look at the pending flag and its sleep would make the UI thread sleep the
// whole timeout.
TEST(WakeUpConcurrency, RequestJustBeforeTheWaitAlwaysEndsItEarly) {
    BoundBackend bound;
    constexpr int32_t kTimeoutMs = 3000;
    constexpr int kRequesters = 4;
    constexpr int kRounds = 12000;

    std::atomic<uint64_t> published{0};
    std::atomic<uint64_t> seen{0};
    std::atomic<bool> stop{false};
    std::atomic<int> fullSleeps{0};
    std::atomic<int> frames{0};

    std::thread ui([&]() {
        while (!stop.load()) {
            qv::beginWakeFrame();
            seen.store(published.load());
            frames.fetch_add(1);
            int32_t timeout = kTimeoutMs;
            qv::endWakeFrame(timeout);
            if (timeout == 0) continue;
            const bool woke = bound.backend.event.wait(timeout);
            if (!woke && !stop.load()) {
                fullSleeps.fetch_add(1);
                stop.store(true); // no point running on: the fault is shown
            }
        }
    });

    std::vector<std::thread> requesters;
    for (int r = 0; r < kRequesters; ++r) {
        requesters.emplace_back([&]() {
            for (int i = 0; i < kRounds && !stop.load(); ++i) {
                const uint64_t mine = published.fetch_add(1) + 1;
                qv::requestWakeUp();
                while (seen.load() < mine && !stop.load()) std::this_thread::yield();
            }
        });
    }
    for (std::thread& t : requesters) t.join();
    stop.store(true);
    qv::requestWakeUp();
    bound.backend.event.signal();
    ui.join();

    EXPECT_EQ(fullSleeps.load(), 0) << "a wake-up request was lost; the UI thread slept its whole timeout";
    EXPECT_EQ(published.load(), static_cast<uint64_t>(kRequesters) * kRounds);
    EXPECT_GT(frames.load(), 0);
}

} // namespace
