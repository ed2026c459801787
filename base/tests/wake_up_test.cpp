#include "base/wake_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "base/logger.h"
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
// whole timeout. Each round waits for the UI thread to be scheduled: on a
// loaded machine that takes milliseconds, and the rounds stop after 20 s
// (once each requester ran kMinRounds) instead of running for minutes.
TEST(WakeUpConcurrency, RequestJustBeforeTheWaitAlwaysEndsItEarly) {
    BoundBackend bound;
    constexpr int32_t kTimeoutMs = 3000;
    constexpr int kRequesters = 4;
    constexpr int kRounds = 12000;
    constexpr int kMinRounds = 1000;
    const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(20);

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
                if (i >= kMinRounds && std::chrono::steady_clock::now() >= budget) break;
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
    EXPECT_GE(published.load(), static_cast<uint64_t>(kRequesters) * kMinRounds);
    EXPECT_LE(published.load(), static_cast<uint64_t>(kRequesters) * kRounds);
    EXPECT_GT(frames.load(), 0);
}

// A back end whose every call takes a while, counting the threads inside.
class SlowBackend : public qv::BackendI {
public:
    void wake() override { enter(); }
    double clock() override {
        enter();
        return 1.0;
    }
    void writeText(const char*) override { enter(); }

    std::atomic<int> inside{0};
    std::atomic<int> calls{0};

private:
    void enter() {
        inside.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        calls.fetch_add(1);
        inside.fetch_sub(1);
    }
};

// Another thread keeps calling the back end (the clock of a delayed post, a
// worker's wake-up request, a log line) while its owner unbinds it: once
// unbinding returns, no call is still inside it and none begins, so the
// owner may destroy it.
TEST(WakeUpConcurrency, UnbindingWaitsOutTheCallsInFlight) {
    const std::pair<const char*, void (*)()> entries[] = {
        {"currentTime", [] { (void)qv::currentTime(); }},
        {"requestWakeUp",
         [] {
             qv::resetWakeFlags();
             qv::requestWakeUp();
         }},
        {"outputText", [] { jx::outputText(""); }},
    };
    for (const auto& [name, call] : entries) {
        auto backend = std::make_unique<SlowBackend>();
        qv::bindBackend(backend.get());
        std::atomic<bool> stop{false};
        std::thread caller([&, call = call]() {
            while (!stop.load()) call();
        });
        while (backend->calls.load() < 3) std::this_thread::yield();
        qv::bindBackend(nullptr);
        const int inside = backend->inside.load(), calls = backend->calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int later = backend->calls.load();
        stop.store(true);
        caller.join();
        EXPECT_EQ(inside, 0) << name;
        EXPECT_EQ(later, calls) << name << ": called after it was unbound";
        backend.reset();
    }
    qv::resetWakeFlags();
}

} // namespace
