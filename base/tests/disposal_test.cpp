// Values handed to the disposal thread: destroyed there, not on the thread
// that handed them over, in the order they came, each exactly once, and
// waitForDisposals returning only once all handed over are gone.
#include "base/disposal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Log {
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

// Notes its number and thread when destroyed; a moved-from one notes nothing.
class Noted {
public:
    Noted(Log& log, int number) : log_(&log), number_(number) {}
    Noted(Noted&& other) noexcept : log_(std::exchange(other.log_, nullptr)), number_(other.number_) {}
    Noted& operator=(Noted&&) = delete;
    ~Noted() {
        if (!log_) return;
        const std::lock_guard<std::mutex> hold(log_->lock);
        log_->order.push_back(number_);
        log_->threads.push_back(std::this_thread::get_id());
    }

private:
    Log* log_;
    int number_;
};

// The disposal threads of this process, as the kernel lists them.
int disposalThreads() {
    int count = 0;
    std::error_code error; // a task may go while it is listed
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == jx::kDisposalThreadName) ++count;
    }
    return count;
}

TEST(Disposal, ValuesAreDestroyedOnTheDisposalThreadInOrderAndWaitedFor) {
    Log log;
    constexpr int kCount = 50;
    for (int i = 0; i < kCount; ++i) {
        std::vector<Noted> batch;
        batch.emplace_back(log, i);
        jx::disposeElsewhere(std::move(batch));
    }
    jx::waitForDisposals();
    const std::lock_guard<std::mutex> hold(log.lock);
    ASSERT_EQ(log.order.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(log.order[size_t(i)], i);
        EXPECT_NE(log.threads[size_t(i)], std::this_thread::get_id());
    }
}

TEST(Disposal, HandOversFromSeveralThreadsAreEachDestroyedOnce) {
    auto alive = std::make_shared<std::atomic<int>>(0);
    struct Counted {
        std::shared_ptr<std::atomic<int>> alive;
        std::string payload = std::string(100, 'x');
    };
    const uint64_t before = jx::disposalsDone();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([alive] {
            for (int i = 0; i < 200; ++i) {
                alive->fetch_add(1);
                auto value = std::unique_ptr<Counted, void (*)(Counted*)>(new Counted{alive}, [](Counted* c) {
                    c->alive->fetch_sub(1);
                    delete c;
                });
                jx::disposeElsewhere(std::move(value));
            }
        });
    for (std::thread& t : threads) t.join();
    jx::waitForDisposals();
    EXPECT_EQ(alive->load(), 0);
    EXPECT_GE(jx::disposalsDone(), before + 800);
    EXPECT_EQ(alive.use_count(), 1);
}

TEST(Disposal, AnEndedThreadLeavesNothingQueuedAndStartsAgainWhenNeeded) {
    Log log;
    std::vector<Noted> first;
    first.emplace_back(log, 1);
    jx::disposeElsewhere(std::move(first));
    jx::endDisposalThread();
    {
        const std::lock_guard<std::mutex> hold(log.lock);
        EXPECT_EQ(log.order, std::vector<int>{1});
    }
    std::vector<Noted> second;
    second.emplace_back(log, 2);
    jx::disposeElsewhere(std::move(second));
    jx::waitForDisposals();
    const std::lock_guard<std::mutex> hold(log.lock);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2}));
}

// A library may be unloaded once nothing is queued: no thread is left
// waiting in its code.
TEST(Disposal, TheThreadEndsOnceNothingIsLeft) {
    jx::endDisposalThread();
    // A thread joined may still be listed for a moment after its join.
    const auto gone = [](std::chrono::seconds most) {
        const auto bound = std::chrono::steady_clock::now() + most;
        while (disposalThreads() != 0 && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
        return disposalThreads() == 0;
    };
    ASSERT_TRUE(gone(std::chrono::seconds(30)));
    // Its destruction waits to be let go: the thread is there till then.
    std::promise<void> letGo;
    struct Held {
        std::shared_future<void> until;
        ~Held() {
            if (until.valid()) until.wait();
        }
    };
    std::vector<Held> value(1);
    value[0].until = letGo.get_future().share();
    jx::disposeElsewhere(std::move(value));
    EXPECT_EQ(disposalThreads(), 1);
    letGo.set_value();
    jx::waitForDisposals();
    EXPECT_TRUE(gone(std::chrono::seconds(30)));
}

} // namespace
