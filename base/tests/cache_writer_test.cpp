// The cache files' writer thread: writes run in the order queued, finish
// (and the writer's end) waits for all of them, the queue's bound refuses
// a write and destroys it unrun, the thread starts again after its queue
// emptied, and several threads queue at once (under ThreadSanitizer).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cache_writer.h"

namespace {

// A gate a write waits at until the test opens it (30 s bound only a
// failing run).
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void enter() {
        std::unique_lock<std::mutex> hold(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(hold, std::chrono::seconds(30), [&] { return open_; });
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(30), [&] { return entered_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false, entered_ = false;
};

// What the writes did, in order.
struct Log {
    std::mutex lock;
    std::vector<int> done;
    void add(int i) {
        std::lock_guard<std::mutex> hold(lock);
        done.push_back(i);
    }
    std::vector<int> get() {
        std::lock_guard<std::mutex> hold(lock);
        return done;
    }
};

// Queues a write of `bytes` that waits at the gate, then logs 0; true once
// it holds the writer's thread.
bool postHeld(jx::CacheWriter& writer, size_t bytes, Gate& gate, Log& log) {
    return writer.post(bytes, [&] {
        gate.enter();
        log.add(0);
    }) && gate.waitEntered();
}

TEST(CacheWriter, FinishWaitsForEveryWriteInOrderAndTheThreadStartsAgain) {
    jx::CacheWriter writer(1000);
    Log log;
    Gate gate;
    ASSERT_TRUE(postHeld(writer, 10, gate, log));
    for (int i = 1; i < 5; ++i) ASSERT_TRUE(writer.post(10, [&log, i] { log.add(i); }));
    EXPECT_EQ(writer.pending(), 5u);
    EXPECT_TRUE(log.get().empty()) << "the first write holds the thread";
    gate.open();
    writer.finish();
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(writer.pending(), 0u);
    // The thread left with its queue empty: a new write starts it again.
    ASSERT_TRUE(writer.post(10, [&] { log.add(5); }));
    writer.finish();
    EXPECT_EQ(log.get().size(), 6u);
    writer.finish(); // nothing queued: returns at once
}

TEST(CacheWriter, TheBoundRefusesAWriteAndDestroysItUnrun) {
    jx::CacheWriter writer(100);
    Log log;
    Gate gate;
    ASSERT_TRUE(postHeld(writer, 500, gate, log)) << "one write alone may hold more than the bound";
    ASSERT_TRUE(writer.post(500, [&] { log.add(1); })) << "the queue is empty while the first runs";
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    EXPECT_FALSE(writer.post(1, [&log, owned = std::move(owned)] { log.add(*owned); }));
    EXPECT_TRUE(watch.expired()) << "the refused write is destroyed";
    gate.open();
    writer.finish();
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(writer.post(100, [&] { log.add(2); })) << "room again";
    writer.finish();
    EXPECT_EQ(log.get().size(), 3u);
}

TEST(CacheWriter, TheWritersEndRunsWhatIsQueued) {
    Log log;
    Gate gate;
    {
        jx::CacheWriter writer(1000);
        ASSERT_TRUE(postHeld(writer, 1, gate, log));
        ASSERT_TRUE(writer.post(1, [&] { log.add(1); }));
        gate.open();
    }
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1}));
}

TEST(CacheWriterConcurrency, ThreadsQueueAndFinishAtOnce) {
    jx::CacheWriter writer(1 << 20);
    Log log;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                EXPECT_TRUE(writer.post(1, [&log, t] { log.add(t); }));
                if (i % 50 == 0) writer.finish();
            }
        });
    for (std::thread& t : threads) t.join();
    writer.finish();
    EXPECT_EQ(log.get().size(), size_t(kThreads * kEach));
}

} // namespace
