#include "base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <system_error>

namespace {

using jx::Thread;

TEST(Thread, RunsTheEntryAndRecordsItsResult) {
    Thread thread;
    thread.join(); // never started: returns at once
    EXPECT_FALSE(thread.isJoinable());

    int value = 20;
    const std::string longName(100, 'n');
    ASSERT_TRUE(thread.start(
        [](Thread* self, void* user) -> int32_t {
            return *static_cast<int*>(user) + (self->isRunning() ? 1 : 100);
        },
        &value, longName.c_str()));
    EXPECT_EQ(std::string(thread.name()), std::string(63, 'n'));
    EXPECT_TRUE(thread.isJoinable());
    EXPECT_NE(thread.threadId(), 0u);
    thread.join();
    EXPECT_EQ(thread.result(), 21);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.threadId(), 0u);

    // A joined thread starts again and keeps its name.
    ASSERT_TRUE(thread.start([](Thread*, void*) -> int32_t { return 5; }, nullptr));
    thread.join();
    EXPECT_EQ(thread.result(), 5);
    EXPECT_EQ(std::string(thread.name()), std::string(63, 'n'));
}

TEST(Thread, StartWhileRunningIsRefused) {
    std::atomic<bool> release{false};
    Thread thread;
    auto entry = [](Thread*, void* user) -> int32_t {
        auto* flag = static_cast<std::atomic<bool>*>(user);
        while (!flag->load()) {
        }
        return 1;
    };
    ASSERT_TRUE(thread.start(entry, &release, "worker"));
    EXPECT_FALSE(thread.start(entry, nullptr, "other"));
    EXPECT_STREQ(thread.name(), "worker");
    EXPECT_EQ(thread.user(), &release);
    release = true;
    thread.join();
    EXPECT_EQ(thread.result(), 1);
}

TEST(Thread, JoinFromTheThreadItselfRaisesTheDeadlockError) {
    Thread thread;
    std::atomic<int> code{0};
    struct Ctx {
        std::atomic<int>* code;
    } ctx{&code};
    ASSERT_TRUE(thread.start(
        [](Thread* self, void* user) -> int32_t {
            auto* c = static_cast<Ctx*>(user);
            try {
                self->join();
            } catch (const std::system_error& e) {
                c->code->store(e.code().value());
            }
            return 0;
        },
        &ctx));
    thread.join();
    EXPECT_EQ(code.load(), static_cast<int>(std::errc::resource_deadlock_would_occur));
}

TEST(Thread, CpuTimeGrowsWithWork) {
    const int64_t before = jx::threadCpuTime();
    std::atomic<uint64_t> sink{0};
    while (jx::threadCpuTime() - before < 2000000) {
        for (int i = 0; i < 10000; ++i)
            sink.fetch_add(static_cast<uint64_t>(i) * i, std::memory_order_relaxed);
    }
    EXPECT_GT(before, 0);
    EXPECT_GE(jx::threadCpuTime() - before, 2000000);
}

} // namespace
