#include "testing/rt_guard/rt_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using kmo_test::rt::ArmedScope;
using kmo_test::rt::counts;

// Keeps the compiler from dropping an allocation it could elide.
void* volatile gSink;

TEST(RtGuard, CountsAllocationsAndBlockingLocksOnlyWhileArmed) {
    {
        ArmedScope armed;
        gSink = std::malloc(16);
        std::free(gSink);
        auto* p = new std::vector<int>(100);
        gSink = p;
        delete p;
    }
    const kmo_test::rt::Counts a = counts();
    EXPECT_GE(a.allocations, 3u);
    EXPECT_GE(a.frees, 3u);
    EXPECT_EQ(a.locks, 0u);

    std::mutex m;
    {
        ArmedScope armed;
        m.lock();
        m.unlock();
        EXPECT_TRUE(m.try_lock()); // a try-lock does not block
        m.unlock();
    }
    EXPECT_EQ(counts().locks, 1u);
    EXPECT_EQ(counts().allocations, 0u);

    // Unarmed work counts nothing; another thread's work is not this thread's.
    gSink = std::malloc(8);
    std::free(gSink);
    {
        ArmedScope armed;
        std::thread t([] {
            gSink = std::malloc(32);
            std::free(gSink);
        });
        t.join();
        const kmo_test::rt::Counts c = counts();
        EXPECT_LE(c.allocations, 2u); // the thread's own start, at most
    }
}

TEST(RtGuard, ArmedWorkWithoutAllocationCountsNothing) {
    int sum = 0;
    {
        ArmedScope armed;
        for (int i = 0; i < 1000; ++i) sum += i;
    }
    EXPECT_EQ(sum, 499500);
    EXPECT_EQ(counts().allocations, 0u);
    EXPECT_EQ(counts().locks, 0u);
}

} // namespace
