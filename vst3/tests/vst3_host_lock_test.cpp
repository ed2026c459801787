// Hosts that hold their own lock around every call into the plug-in and
// take it again in their handler's callbacks: the plug-in calls the handler
// only at moments it owns (the host context's run-loop timer, a view's
// tick, or else the start of the host's next call), never inside the
// host's call.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "vst3/vst3_view.h"

namespace {

using namespace mini_host;
using testing_runtime::testDescriptor;

// The test descriptor's register selector (steps 0..4) moves two others.
const qva::SelectorTable& registerSelector() {
    static const uint32_t targets[2] = {ostrel::kVolume, ostrel::kTune};
    static const float values[5 * 2] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f};
    static const qva::SelectorTable table = {ostrel::kReg1, ostrel::kVibrato1, 2, targets, values};
    return table;
}

class Vst3HostLock : public ::testing::Test {
protected:
    void SetUp() override {
        testing_runtime::resetRecorder();
        testDescriptor().selector = &registerSelector();
    }
    void TearDown() override { testing_runtime::resetRecorder(); }

    // An instance in the locking host: initialised with the host's context
    // (with or without its run loop), the handler set under the lock.
    std::unique_ptr<Instance> open(bool withRunLoop) {
        auto i = std::make_unique<Instance>(testing_runtime::testEntryPoints());
        context = std::make_unique<HostContext>(withRunLoop ? &loop : nullptr);
        EXPECT_TRUE(lock.around([&] { return i->start(512, 48000.0, kSample32, context.get()); }));
        handler.controller = i->controller();
        lock.around([&] { return i->controller()->setComponentHandler(&handler); });
        return i;
    }
    size_t restarts() const {
        return size_t(std::count_if(handler.calls.begin(), handler.calls.end(),
                                    [](const HandlerCall& c) { return c.kind == 'r'; }));
    }

    ManualRunLoop loop;
    std::unique_ptr<HostContext> context;
    HostLock lock;
    LockingHandler handler{lock};
};

TEST_F(Vst3HostLock, NotificationsOfAHostCallArriveAtTheNextTick) {
    const ParamID reg = testDescriptor().parameters[ostrel::kReg1].id;
    const qva::ParameterRow& row = testDescriptor().parameters[ostrel::kReg1];
    auto regStep = [&](float step) { return double((step - row.minimum) / (row.maximum - row.minimum)); };
    const double regStep3 = regStep(3.0f);
    struct Case {
        const char* what;
        ParamID id;
        double first, second; // the second value is set after the first was paid for
        size_t secondRestarts;
    } cases[] = {
        {"program 2, then program 5", qva::kProgramParamId, 2.0 / 15.0, 5.0 / 15.0, 1},
        {"program 2, then again", qva::kProgramParamId, 2.0 / 15.0, 2.0 / 15.0, 0},
        {"selector to step 3, then step 1", reg, regStep3, regStep(1.0f), 1},
        {"selector to step 3, then again", reg, regStep3, regStep3, 0},
    };
    for (bool byView : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byView ? ", the view's tick" : ", the run loop's timer"));
            handler.calls.clear();
            auto i = open(true);
            IEditController* ctl = i->controller();
            IPlugView* view = byView ? lock.around([&] { return ctl->createView("editor"); }) : nullptr;
            auto tick = [&] {
                if (view != nullptr)
                    static_cast<qva::Vst3ViewBase*>(view)->tick();
                else
                    loop.fire();
            };
            for (int round = 0; round < 2; ++round) {
                const double v = round == 0 ? c.first : c.second;
                const size_t before = restarts();
                EXPECT_EQ(lock.around([&] { return ctl->setParamNormalized(c.id, v); }), kResultOk);
                lock.around([&] { return ctl->getParamNormalized(c.id); });
                EXPECT_EQ(restarts(), before) << "inside the host's calls";
                tick();
                tick();
                const size_t expected = round == 0 ? 1 : c.secondRestarts;
                ASSERT_EQ(restarts(), before + expected);
                if (expected == 0) continue;
                EXPECT_EQ(handler.calls.back().value, double(kParamValuesChanged));
                // The host's refresh reads the new values.
                EXPECT_DOUBLE_EQ(handler.rereadValue(c.id), ctl->getParamNormalized(c.id));
            }
            EXPECT_EQ(lock.deadlocks(), 0);
            if (view != nullptr) view->release();
            lock.around([&] { return ctl->setComponentHandler(nullptr); });
            lock.around([&] { return i->component()->terminate(); });
        }
    }
}

TEST_F(Vst3HostLock, TheEditorsGesturesNeverArriveInsideAHostCall) {
    auto i = open(false);
    IEditController* ctl = i->controller();
    IPlugView* view = lock.around([&] { return ctl->createView("editor"); });
    qva::PluginRuntime& rt = i->runtime();
    rt.beginParameterEdit(ostrel::kVolume);
    rt.setParameter(ostrel::kVolume, rt.parameters().fromNormalized(ostrel::kVolume, 0.3f));
    rt.endParameterEdit(ostrel::kVolume);
    const ParamID tune = testDescriptor().parameters[ostrel::kTune].id;
    lock.around([&] { return ctl->setParamNormalized(tune, 0.25); });
    lock.around([&] { return ctl->getParamNormalized(tune); });
    lock.around([&] { return ctl->setParamNormalized(qva::kProgramParamId, 1.0); });
    EXPECT_TRUE(handler.calls.empty());
    static_cast<qva::Vst3ViewBase*>(view)->tick();
    std::string kinds;
    for (const HandlerCall& c : handler.calls) kinds += c.kind;
    EXPECT_EQ(kinds, "rbpe");
    EXPECT_EQ(lock.deadlocks(), 0);
    view->release();
    lock.around([&] { return ctl->setComponentHandler(nullptr); });
}

TEST_F(Vst3HostLock, TheContextsRunLoopCarriesOneTimerWhileInitialised) {
    auto i = open(true);
    EXPECT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.refs, 2); // the object holds one reference
    loop.fire();             // nothing owed: no call
    EXPECT_TRUE(handler.calls.empty());
    // A restart owed at terminate goes with the handler.
    lock.around([&] { return i->controller()->setParamNormalized(qva::kProgramParamId, 0.4); });
    lock.around([&] { return i->component()->terminate(); });
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(loop.refs, 1);
    EXPECT_TRUE(handler.calls.empty());
}

// Without a run loop in the context and without a view the next call the
// host makes on its UI thread pays, at its start: the restart reports the
// program before that call's own change.
TEST_F(Vst3HostLock, WithoutATickTheNextCallOnTheHostsThreadPays) {
    auto i = open(false);
    IEditController* ctl = i->controller();
    ctl->setParamNormalized(qva::kProgramParamId, 2.0 / 15.0);
    EXPECT_EQ(restarts(), 0u);
    std::thread other([&] { ctl->getParamNormalized(qva::kProgramParamId); });
    other.join();
    EXPECT_EQ(restarts(), 0u) << "another thread is not the host's UI thread";
    ctl->setParamNormalized(qva::kProgramParamId, 5.0 / 15.0);
    ASSERT_EQ(restarts(), 1u);
    EXPECT_DOUBLE_EQ(handler.rereadValue(qva::kProgramParamId), 2.0 / 15.0);
    EXPECT_EQ(i->runtime().currentProgram(), 5);
    ctl->getParameterCount();
    ASSERT_EQ(restarts(), 2u);
    EXPECT_DOUBLE_EQ(handler.rereadValue(qva::kProgramParamId), 5.0 / 15.0);
    ctl->getParameterCount();
    EXPECT_EQ(restarts(), 2u);
    EXPECT_EQ(lock.deadlocks(), 0);
    ctl->setComponentHandler(nullptr);
}

// A host that changes programs off its UI thread: the restarts still
// arrive on the UI thread, at its ticks, merged.
TEST(Vst3HostLockConcurrency, RestartsRaisedOffTheUiThreadArriveOnIt) {
    ManualRunLoop loop;
    HostContext context(&loop);
    HostLock lock;
    LockingHandler handler(lock);
    Instance i;
    ASSERT_TRUE(i.start(512, 48000.0, kSample32, &context));
    i.controller()->setComponentHandler(&handler);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int n = 0; n < 300; ++n)
            lock.around(
                [&] { return i.controller()->setParamNormalized(qva::kProgramParamId, (n % 16) / 15.0); });
        done.store(true);
    });
    while (!done.load()) loop.fire();
    worker.join();
    loop.fire();
    EXPECT_FALSE(handler.calls.empty());
    for (const HandlerCall& c : handler.calls) EXPECT_EQ(c.value, double(kParamValuesChanged));
    for (std::thread::id t : handler.threads) EXPECT_EQ(t, std::this_thread::get_id());
    const size_t paid = handler.calls.size();
    loop.fire();
    EXPECT_EQ(handler.calls.size(), paid);
    EXPECT_EQ(lock.deadlocks(), 0);
    i.controller()->setComponentHandler(nullptr);
}

} // namespace
