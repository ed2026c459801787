#include "testing/rt_guard/rt_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KMO_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KMO_SANITIZED_HEAP 1
#endif
#endif
#ifdef KMO_SANITIZED_HEAP
// The sanitizers' allocator interface (not every compiler installs its
// header): whether P came from the sanitizer's heap.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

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
    // Starting a thread allocates on the starting thread (its state, the new
    // thread's TLS vector). A sanitizer's runtime also starts a thread of its
    // own with the first the program starts: that one is started unarmed.
    std::thread([] {}).join();
    const auto armedStart = [](int allocationsInThread) {
        ArmedScope armed;
        std::thread t([allocationsInThread] {
            for (int i = 0; i < allocationsInThread; ++i) {
                gSink = std::malloc(32);
                std::free(gSink);
            }
        });
        t.join();
        return counts();
    };
    const kmo_test::rt::Counts idle = armedStart(0);
    const kmo_test::rt::Counts busy = armedStart(64);
    EXPECT_LT(idle.allocations, 64u);
    EXPECT_LE(busy.allocations, idle.allocations);
    EXPECT_LE(busy.frees, idle.frees);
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

// Under a sanitizer every allocation the replacements pass on comes from
// the sanitizer's heap, which checks its use, whether its runtime is a
// library of its own or part of the program.
TEST(RtGuard, AllocationsComeFromTheSanitizersHeap) {
#ifndef KMO_SANITIZED_HEAP
    GTEST_SKIP() << "no sanitizer heap in this build";
#else
    const std::pair<const char*, std::function<void*()>> cases[] = {
        {"malloc", [] { return std::malloc(24); }},
        {"calloc", [] { return std::calloc(3, 8); }},
        {"realloc", [] { return std::realloc(std::malloc(8), 64); }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             return posix_memalign(&p, 64, 24) == 0 ? p : nullptr;
         }},
        {"aligned_alloc", [] { return std::aligned_alloc(64, 128); }},
    };
    for (const auto& [name, allocate] : cases) {
        void* p = allocate();
        ASSERT_NE(p, nullptr) << name;
        EXPECT_TRUE(__sanitizer_get_ownership(p)) << name;
        std::free(p);
    }
    auto* v = new std::vector<int>(10);
    EXPECT_TRUE(__sanitizer_get_ownership(v)) << "operator new";
    delete v;
#endif
}

} // namespace
