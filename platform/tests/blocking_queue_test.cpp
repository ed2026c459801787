#include "platform/blocking_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/detached_platform.h"
#include "platform/platform_events.h"

namespace {

using namespace std::chrono;
using qv::platform::BlockingQueue;

struct Counted : detached::Event {
    Counted(uint16_t w, int* deletions) : Event(99, w), deletions_(deletions) {}
    ~Counted() override { ++*deletions_; }
    int* deletions_;
};

TEST(BlockingQueue, TimedAcquireOnEmptyQueueWaitsAboutTheTimeout) {
    BlockingQueue<int> q;
    auto t0 = steady_clock::now();
    EXPECT_FALSE(q.acquire(0));
    auto tryTime = steady_clock::now() - t0;
    EXPECT_LT(duration_cast<milliseconds>(tryTime).count(), 50);

    t0 = steady_clock::now();
    EXPECT_FALSE(q.acquire(1));
    auto waited = steady_clock::now() - t0;
    EXPECT_GE(duration_cast<microseconds>(waited).count(), 1000);
    EXPECT_LT(duration_cast<milliseconds>(waited).count(), 500);
}

TEST(BlockingQueue, ItemsComeOutInOrderAndTheCountFollows) {
    BlockingQueue<int> q;
    for (int i = 0; i < 5; ++i) q.pushEvent(new int(i));
    EXPECT_EQ(q.count(), 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(*q.peek(), i);
        int* v = q.take(0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, i);
        delete v;
    }
    EXPECT_EQ(q.count(), 0);
    EXPECT_EQ(q.take(0), nullptr);
    EXPECT_EQ(q.peek(), nullptr);
}

TEST(BlockingQueue, UnlimitedWaitEndsWhenAnotherThreadPushes) {
    BlockingQueue<int> q;
    std::thread producer([&] {
        std::this_thread::sleep_for(milliseconds(20));
        q.pushEvent(new int(7));
    });
    int* v = q.take(-1);
    producer.join();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, 7);
    delete v;
}

TEST(BlockingQueue, DestructionDeletesEveryPendingEventOnce) {
    int deletions = 0;
    {
        BlockingQueue<detached::Event> q;
        for (int i = 0; i < 4; ++i) q.pushEvent(new Counted(1, &deletions));
        delete q.take(0); // one consumed, three left
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 4);
}

// One producer and one consumer hand over many items; the consumer checks
// the order and the producer reclaims nodes as it goes. Run under the tsan
// preset as well.
TEST(BlockingQueue, ProducerConsumerStress) {
    constexpr int kItems = 200000;
    BlockingQueue<int> q;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            q.pushEvent(new int(i));
            if (i % 1024 == 0) std::this_thread::yield();
        }
    });
    int expected = 0;
    bool ordered = true;
    while (expected < kItems) {
        int timeout = (expected % 3 == 0) ? -1 : (expected % 3 == 1 ? 0 : 2);
        int* v = q.take(timeout);
        if (!v) continue;
        ordered = ordered && *v == expected;
        ++expected;
        delete v;
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(q.count(), 0);
}

TEST(DetachedPlatformQueues, FilteredTakeLeavesAnotherWindowsEventQueued) {
    qv::platform::DetachedPlatform platform(nullptr);
    auto& q = platform.eventQueue();
    qv::platform::postFocusChangedEvent(q, 2, 1);
    qv::platform::postFocusChangedEvent(q, 5, 1);
    detached::Event* first = platform.takeEvent(qv::platform::kNoWindow, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->window, 2);
    delete first;

    auto t0 = steady_clock::now();
    EXPECT_EQ(platform.takeEvent(2, 1000), nullptr); // next belongs to window 5: no wait
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 200);
    EXPECT_EQ(q.count(), 1);
    detached::Event* second = platform.takeEvent(5, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->window, 5);
    delete second;
}

TEST(DetachedPlatformQueues, PostingForNoWindowCreatesNothing) {
    qv::platform::DetachedPlatform platform(nullptr);
    auto& q = platform.eventQueue();
    const uint8_t bytes[1] = {'a'};
    qv::platform::postCharEvent(q, 0xFFFF, 1, bytes, 0, 0);
    qv::platform::postKeyEvent(q, 0xFFFF, 1, 0, 1, 0, 0, 0);
    qv::platform::postMouseMoveEvent(q, 0xFFFF, 1, 2, 0, 0, 0);
    qv::platform::postMouseButtonEvent(q, 0xFFFF, 1, 2, 0, 0, 1, 1, 0);
    qv::platform::postSizeMoveEvent(q, 0xFFFF, 1, 2, 96, 0, 0, 0, 1);
    qv::platform::postWindowDestroyEvent(q, 0xFFFF);
    qv::platform::postFocusChangedEvent(q, 0xFFFF, 1);
    qv::platform::postMarkedTextEvent(q, 0xFFFF, "x", 1);
    qv::platform::postTouchEvent(q, 0xFFFF, 0, 1, 1, 1, 0);
    EXPECT_EQ(q.count(), 0);
    qv::platform::postQuitEvent(q);
    detached::Event* quit = platform.takeEvent(0xFFFF, 0);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->kind, detached::kQuitEvent);
    EXPECT_EQ(quit->window, 0xFFFF);
    delete quit;
}

TEST(DetachedPlatformQueues, WaitForReleaseWithoutUserDataNeverBlocks) {
    qv::platform::DetachedPlatform platform(nullptr);
    auto t0 = steady_clock::now();
    platform.waitForRelease(3, nullptr);
    platform.waitForRelease(0xFFFF, reinterpret_cast<void*>(0x10));
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 200);
}

TEST(DetachedPlatformQueues, WaitForReleaseReturnsOnceTheAwaitedNoticeCame) {
    qv::platform::DetachedPlatform platform(nullptr);
    int a = 0, b = 0;
    std::thread ui([&] {
        std::this_thread::sleep_for(milliseconds(10));
        platform.postReleaseNotice(1, &b); // another window's notice on the way
        std::this_thread::sleep_for(milliseconds(10));
        platform.postReleaseNotice(3, &a);
    });
    platform.waitForRelease(3, &a);
    ui.join();
    EXPECT_EQ(platform.releaseQueue().count(), 0);
}

} // namespace
