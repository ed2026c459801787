#include "base/promise.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;
using qv::async::Promise;
using qv::async::RunLoop;

std::string messageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& err) {
        return err.what();
    } catch (...) {
        return "?";
    }
}

TEST(Promise, ThenOnAResolvedPromiseRunsAtTheNextDrainNotInsideThen) {
    BoundBackend bound;
    Promise<int> p([](auto resolve, auto) { resolve(41); });
    EXPECT_TRUE(p.isResolved());
    int got = 0;
    auto next = p.then([&](int v) {
        got = v;
        return v + 1;
    });
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(next.isPending());
    std::string text;
    next.then([&](int v) { text = std::to_string(v); });
    RunLoop::current().pump();
    EXPECT_EQ(got, 41);
    EXPECT_TRUE(next.isResolved());
    EXPECT_EQ(text, "42"); // the continuation's own callbacks run in the same drain
}

TEST(Promise, ResolveFromAWorkerSettlesOnlyWhenTheUIThreadPumps) {
    BoundBackend bound;
    std::function<void(std::string)> resolveLater;
    Promise<std::string> p([&](auto resolve, auto) { resolveLater = resolve; });
    std::vector<std::string> order;
    p.then([&](const std::string& v) { order.push_back("a:" + v); });
    p.then([&](const std::string& v) { order.push_back("b:" + v); });
    std::thread worker([&]() { resolveLater("x"); });
    worker.join();
    EXPECT_TRUE(p.isPending());
    EXPECT_EQ(bound.backend.wakes.load(), 1);
    RunLoop::current().pump();
    EXPECT_TRUE(p.isResolved());
    EXPECT_EQ(order, (std::vector<std::string>{"a:x", "b:x"}));
}

TEST(Promise, FailuresTravelDownTheChainToCatchError) {
    BoundBackend bound;
    struct Case {
        const char* name;
        std::function<Promise<void>()> make;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"throwing then",
         [] {
             Promise<int> p([](auto resolve, auto) { resolve(1); });
             return p.then([](int) -> int { throw std::runtime_error("then threw"); }).then([](int) {});
         },
         "then threw"},
        {"rejected source skips then",
         [] {
             Promise<int> p(
                 [](auto, auto reject) { reject(std::make_exception_ptr(std::runtime_error("rejected"))); });
             return p.then([](int) { ADD_FAILURE() << "then must not run"; });
         },
         "rejected"},
        {"throwing executor",
         [] { return Promise<void>([](auto, auto) { throw std::runtime_error("executor threw"); }); },
         "executor threw"},
    };
    for (const Case& c : cases) {
        std::string caught;
        bool after = false;
        Promise<void> failing = c.make();
        failing.catchError([&](std::exception_ptr e) { caught = messageOf(e); }).then([&]() {
            after = true;
        });
        for (int i = 0; i < 3; ++i) RunLoop::current().pump();
        EXPECT_EQ(caught, c.expected) << c.name;
        EXPECT_TRUE(after) << c.name << ": the promise of catchError resolves";
        EXPECT_TRUE(failing.isRejected()) << c.name;
    }
}

TEST(Promise, ThrowingCatchHandlerRejectsItsPromise) {
    BoundBackend bound;
    Promise<void> p([](auto, auto reject) { reject(std::make_exception_ptr(std::runtime_error("first"))); });
    std::string second;
    p.catchError([](std::exception_ptr) {
         throw std::runtime_error("second");
     }).catchError([&](std::exception_ptr e) { second = messageOf(e); });
    RunLoop::current().pump();
    EXPECT_EQ(second, "second");
}

TEST(Promise, SettlesOnceAndKeepsARejectionForLaterHandlers) {
    BoundBackend bound;
    std::function<void(int)> resolve;
    std::function<void(std::exception_ptr)> reject;
    Promise<int> p([&](auto res, auto rej) {
        resolve = res;
        reject = rej;
    });
    reject(std::make_exception_ptr(std::runtime_error("kept")));
    resolve(5); // ignored
    EXPECT_TRUE(p.isRejected());
    RunLoop::current().pump();
    std::string caught;
    p.catchError([&](std::exception_ptr e) { caught = messageOf(e); });
    EXPECT_EQ(caught, "");
    RunLoop::current().pump();
    EXPECT_EQ(caught, "kept");
}

TEST(Promise, VoidPromisesChainIntoValues) {
    BoundBackend bound;
    Promise<void> p([](auto resolve, auto) { resolve(); });
    int result = 0;
    p.then([]() { return 7; }).then([&](int v) { result = v * 6; });
    RunLoop::current().pump();
    EXPECT_EQ(result, 42);
}

} // namespace
