// The device pickers and the standalone buttons in the running
// application: filling, picking on a pool worker, a picker destroyed with
// its job queued, the picker gate at shutdown, the class-name chains.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_pool.h"
#include "standalone/device_pickers.h"
#include "standalone/tests/settings_fixture.h"
#include "ui/core/widget_factory_registry.h"

namespace ostrel::test {
namespace {

jx::Variant intValue(int32_t v) {
    jx::Variant out;
    out.setInt(v);
    return out;
}

class Pickers : public StandaloneApp {
protected:
    template <class T> T* place(const char* type) {
        T* w = jx::typedObjectCast<T>(load(std::string(type) + "\n"));
        EXPECT_NE(w, nullptr) << type;
        frame();
        return w;
    }
    // Starts the stream on these devices, not following the defaults.
    void useDevices(uint32_t output, uint32_t input) {
        qva::AudioStreamParameters p = audio().streamParameters();
        p.setDeviceChoice(true, int32_t(output));
        p.setDeviceChoice(false, int32_t(input));
        ASSERT_TRUE(audio().setStreamParameters(p));
    }
    // The user's pick: the row with the value becomes the selection.
    static void pick(AudioDeviceSelect* picker, int32_t value) {
        ASSERT_TRUE(picker->selectItem(intValue(value), false)) << value;
    }
    // Keeps every worker of the pool busy until releaseWorkers.
    void occupyWorkers() {
        qv::async::ThreadPool& pool = env.threadPool();
        pool.grow(1);
        const uint32_t workers = pool.workerCount();
        auto busy = std::make_shared<std::atomic<uint32_t>>(0);
        for (uint32_t i = 0; i < workers; ++i)
            pool.enqueue([busy, go = go_] {
                busy->fetch_add(1);
                while (!go->load()) std::this_thread::yield();
            });
        while (busy->load() < workers) std::this_thread::yield();
    }
    void releaseWorkers() { go_->store(true); }
    void TearDown() override {
        releaseWorkers();
        StandaloneApp::TearDown();
    }
    std::shared_ptr<std::atomic<bool>> go_ = std::make_shared<std::atomic<bool>>(false);

    // Waits until every job queued so far has run: one marker per worker,
    // all of them running at once, leaves no worker inside an earlier job.
    // Then the frames deliver the jobs' continuations.
    void drainPool() {
        qv::async::ThreadPool& pool = env.threadPool();
        pool.grow(1);
        const uint32_t workers = pool.workerCount();
        auto arrived = std::make_shared<std::atomic<uint32_t>>(0);
        for (uint32_t i = 0; i < workers; ++i)
            pool.enqueue([arrived, workers] {
                arrived->fetch_add(1);
                while (arrived->load() < workers) std::this_thread::yield();
            });
        while (arrived->load() < workers) std::this_thread::yield();
        for (int i = 0; i < 3; ++i) frame();
    }
};

TEST_F(Pickers, APickerFillsFromTheHostAndShowsItsChoice) {
    useDevices(1, 3);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    auto* in = place<AudioInputSelect>("AudioInputSelect");
    ASSERT_TRUE(out && in);
    EXPECT_TRUE(out->filled());
    EXPECT_EQ(out->getItemCount(), 3); // the default entry and two outputs
    EXPECT_EQ(out->getSelectedItemData().getInt(), 1);
    EXPECT_EQ(std::string(out->getText().sv()), "Speakers");
    EXPECT_EQ(in->getItemCount(), 3); // "None", the default entry, the microphone
    EXPECT_EQ(in->getSelectedItemData().getInt(), 3);
}

TEST_F(Pickers, PickingTheSystemDefaultOutputStoresTheFlagAndShowsItAgain) {
    useDevices(1, 0);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    ASSERT_NE(out, nullptr);
    const int opens = driver->opens;
    pick(out, -2);
    drainPool();
    EXPECT_EQ(driver->opens, opens + 1);
    const qva::AudioStreamParameters p = audio().streamParameters();
    EXPECT_EQ(p.outputFollowsDefault, 1);
    EXPECT_EQ(p.outputDevice, 2u); // the system's default now
    EXPECT_EQ(driver->last.outputDevice, 2u);
    // The list was refilled (the stream's generation changed) and shows the host's choice.
    frame();
    EXPECT_EQ(out->getSelectedItemData().getInt(), -2);
    EXPECT_EQ(std::string(out->getText().sv()), "System Default (Headphones)");
}

TEST_F(Pickers, PickingNoneOnTheInputLeavesTheInputWithoutADevice) {
    useDevices(1, 3);
    auto* in = place<AudioInputSelect>("AudioInputSelect");
    ASSERT_NE(in, nullptr);
    pick(in, 0);
    drainPool();
    EXPECT_EQ(audio().streamParameters().inputDevice, 0u);
    const qva::AudioStreamParameters p = audio().streamParameters();
    EXPECT_EQ(p.inputFollowsDefault, 0);
    EXPECT_EQ(p.outputDevice, 1u);
    EXPECT_EQ(driver->last.inputDevice, 0u);
    EXPECT_EQ(in->getSelectedItemData().getInt(), 0);
}

TEST_F(Pickers, APickerDestroyedWhileItsJobIsQueuedChangesNoDevice) {
    useDevices(1, 0);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    ASSERT_NE(out, nullptr);
    occupyWorkers(); // the pick waits in the queue
    const int opens = driver->opens;
    pick(out, 2);
    out->removeAndDelete();
    releaseWorkers();
    drainPool();
    EXPECT_EQ(driver->opens, opens);
    EXPECT_EQ(audio().streamParameters().outputDevice, 1u);
}

TEST_F(Pickers, AJobInsideTheHostAtShutdownIsWaitedForAndTheHostStopsAfterIt) {
    useDevices(1, 0);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    ASSERT_NE(out, nullptr);
    driver->hold();
    pick(out, 2);
    driver->waitUntilEntered(1); // the job is inside AudioHost::setStreamParameters
    std::thread releaser([&] {
        // Lets the job go once the teardown has closed the gate.
        while (!host->pickerGate()->closed()) std::this_thread::yield();
        driver->release();
    });
    app->stop(); // the teardown: gate, settings file, host stop, state file
    releaser.join();
    EXPECT_EQ(host->pickerGate()->inside(), 0u);
    EXPECT_FALSE(audio().running());
    EXPECT_FALSE(driver->isRunning()); // stopped after the job's stream started
    EXPECT_EQ(driver->last.outputDevice, 2u);
    frame(); // the continuation finds no running application and does nothing
}

TEST_F(Pickers, AJobThatStartsAfterTheTeardownLeavesTheStoppedHostAlone) {
    useDevices(1, 0);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    ASSERT_NE(out, nullptr);
    occupyWorkers();
    const int opens = driver->opens;
    pick(out, 2); // queued behind the busy workers
    app->stop();
    ASSERT_FALSE(driver->isRunning());
    releaseWorkers();
    drainPool();
    // No stream was reopened or started behind the teardown's back.
    EXPECT_EQ(driver->opens, opens);
    EXPECT_FALSE(driver->isRunning());
    EXPECT_FALSE(audio().running());
}

TEST_F(Pickers, AJobQueuedAfterTheGateClosedDoesNothing) {
    useDevices(1, 0);
    auto* out = place<AudioOutputSelect>("AudioOutputSelect");
    ASSERT_NE(out, nullptr);
    host->pickerGate()->closeAndWait();
    const int opens = driver->opens;
    pick(out, 2);
    drainPool();
    EXPECT_EQ(driver->opens, opens);
    EXPECT_EQ(audio().streamParameters().outputDevice, 1u);
}

TEST_F(Pickers, TheButtonsAndPickersAnswerTheirClassNameChains) {
    struct Case {
        const char* type;
        std::vector<std::string> chain;
    };
    const std::vector<std::string> select = {"TypedObject", "QVWidget", "QVButton", "QVComboBox",
                                             "AudioDeviceSelect"};
    auto with = [](std::vector<std::string> v, const char* last) {
        v.push_back(last);
        return v;
    };
    const Case cases[] = {
        {"AudioInputSelect", with(select, "AudioInputSelect")},
        {"AudioOutputSelect", with(select, "AudioOutputSelect")},
        {"AudioSettingsButton", {"TypedObject", "QVWidget", "QVButton", "AudioSettingsButton"}},
        {"ResourceEditorButton", {"TypedObject", "QVWidget", "QVButton", "ResourceEditorButton"}},
    };
    for (const Case& c : cases) {
        const qv::WidgetFactoryEntry* entry = env.widgetFactories().findFactory(c.type);
        ASSERT_NE(entry, nullptr) << c.type;
        qv::QVWidget* w = entry->create();
        const char* names[16] = {};
        ASSERT_LT(w->getTypeDepth(), 16);
        w->getTypeNameChain(names);
        std::vector<std::string> chain(names, names + w->getTypeDepth() + 1);
        EXPECT_EQ(chain, c.chain) << c.type;
        EXPECT_EQ(w->getTypeId(), entry->typeId);
        EXPECT_TRUE(w->isOfTypeId(qv::QVButton::staticTypeId()));
        delete w;
    }
    qv::QVWidget* select2 = env.widgetFactories().findFactory("AudioInputSelect")->create();
    EXPECT_TRUE(select2->isOfTypeId(AudioDeviceSelect::staticTypeId()));
    EXPECT_FALSE(select2->isOfTypeId(AudioOutputSelect::staticTypeId()));
    delete select2;
    qv::QVWidget* hidden = env.widgetFactories().findFactory("ResourceEditorButton")->create();
    EXPECT_EQ(hidden->getVisibility(), qv::QVWidget::kGone);
    EXPECT_EQ(std::string(hidden->getText().sv()), "Edit UI");
    delete hidden;
}

} // namespace
} // namespace ostrel::test
