#include "testing/realtime_probe/realtime_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(RealtimeProbe, CountsAllocationsOnlyInsideTheArmedSpan) {
    auto before = std::make_unique<int>(1);
    kmo_test::RealtimeScope scope;
    std::vector<int> v(64, 0); // allocates
    const kmo_test::RealtimeReport report = scope.finish();
    auto after = std::make_unique<int>(2);
    EXPECT_EQ(report.allocations, 1u);
    EXPECT_FALSE(report.clean());
    EXPECT_EQ(v.size(), 64u);
}

TEST(RealtimeProbe, CountsBlockingLocks) {
    if (!kmo_test::realtimeProbeSeesLocks()) GTEST_SKIP() << "locks are not observed under ThreadSanitizer";
    std::mutex m;
    kmo_test::RealtimeScope scope;
    { std::lock_guard<std::mutex> lock(m); }
    const kmo_test::RealtimeReport report = scope.finish();
    EXPECT_EQ(report.locks, 1u);
    EXPECT_EQ(report.allocations, 0u);
}

TEST(RealtimeProbe, OtherThreadsAreNotCounted) {
    std::atomic<int> stage{0};
    std::unique_ptr<int> fromOther;
    std::thread t([&] {
        while (stage.load() == 0) {
        }
        fromOther = std::make_unique<int>(3);
        stage.store(2);
    });
    kmo_test::armRealtimeProbe();
    stage.store(1);
    while (stage.load() != 2) {
    }
    const kmo_test::RealtimeReport report = kmo_test::disarmRealtimeProbe();
    t.join();
    EXPECT_EQ(report.allocations, 0u);
    EXPECT_EQ(*fromOther, 3);
}

} // namespace
