// The host's main thread and its audio thread at once (run under
// ThreadSanitizer by the tsan build).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "mini_host.h"

namespace {

using namespace mini_host;

// The instrument with one extra input bus, so activateBus has a mask to set.
const qva::PluginDescriptor& descriptorWithExtraBus() {
    // The copy is a function-local static, built once on the first call, so the reference returned
    // here stays valid for as long as an instance may use it.
    static const qva::PluginDescriptor d = [] {
        qva::PluginDescriptor copy = ostrel::pluginDescriptor();
        copy.extraInputBuses = 1;
        return copy;
    }();
    return d;
}

// The return value of process goes unchecked on purpose of the test's shape: both threads touch
// the same volume and proxy parameters while states are saved and restored, and the block count is
// the only assertion.
TEST(Vst3Concurrency, ProcessRunsWhileTheMainThreadEditsAndRestores) {
    Instance i({&descriptorWithExtraBus, &ostrel::createOstrelDSP});
    ASSERT_TRUE(i.start(128, 48000.0));
    IEditController* c = i.controller();
    MemoryStream saved;
    ASSERT_EQ(i.component()->getState(&saved), kResultOk);
    const uint32_t volume = i.runtime().parameters().row(ostrel::kVolume).id;

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // From here to the join use no ASSERT: its early return would destroy a joinable thread, which
    // calls std::terminate.
    std::thread audio([&] {
        IAudioProcessor* p = i.processor();
        StereoOut<float> out(128);
        ParamChanges changes;
        EventList events;
        // The loop ends only when stop is set and 200 blocks are done, so the final count holds
        // even if the main thread finishes first.
        for (int n = 0; !stop.load() || n < 200; ++n) {
            changes.clear();
            events.events.clear();
            changes.add(volume, 5, (n % 10) / 10.0);
            changes.add(qva::kMidiProxyParamBase + 1, 0, (n % 7) / 7.0);
            // With programs at sixteen even positions, n = 50 gives 2/15, program 2, and n = 100
            // gives program 1.
            if (n % 50 == 0) changes.add(qva::kProgramParamId, 0, (n % 3) / 15.0);
            if (n % 8 == 0) events.noteOn(0, 60);
            if (n % 8 == 4) events.noteOff(0, 60);
            ProcessData data{};
            data.symbolicSampleSize = kSample32;
            // A zero-length block still carries its events: n = 0 brings a program change and a
            // note-on, n = 36 a note-off.
            data.numSamples = n % 9 == 0 ? 0 : 128;
            data.numOutputs = 1;
            data.outputs = &out.bus;
            data.inputParameterChanges = &changes;
            data.inputEvents = &events;
            p->process(data);
            blocks.fetch_add(1);
        }
    });
    for (int n = 0; n < 200; ++n) {
        c->setParamNormalized(volume, (n % 5) / 5.0);
        c->getParamNormalized(volume);
        c->setParamNormalized(qva::kMidiProxyParamBase + 1, 0.5);
        c->getParamNormalized(qva::kMidiProxyParamBase + 1);
        c->getParamNormalized(qva::kProgramParamId);
        if (n % 20 == 0) {
            MemoryStream out;
            i.component()->getState(&out);
            MemoryStream in(saved.bytes);
            i.component()->setState(&in);
        }
        i.component()->activateBus(kAudio, kInput, 0, n % 2);
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 200);
}

// The host's thread gives states, damaged and clean, while the editor's
// thread reads the word left on them: each word read is whole.
TEST(Vst3Concurrency, TheWordOnAStateIsReadWholeWhileTheHostGivesStates) {
    Instance i;
    ASSERT_TRUE(i.start(128, 48000.0));
    MemoryStream saved;
    ASSERT_EQ(i.component()->getState(&saved), kResultOk);
    std::vector<uint8_t> damaged = saved.bytes;
    const float nan = NAN;
    // This expects the value of parameter p at byte 20 + 8 * p, so a change of the state's layout
    // must be followed here.
    std::memcpy(&damaged[20 + 8 * size_t(ostrel::kVolume)], &nan, 4);
    const std::string word =
        "state not loaded: it holds a value that is not a number for Volume; the sound is kept";
    std::atomic<bool> done{false};
    std::thread editor([&] {
        // The count is read before the text, so a notice that arrives in between forces another
        // round, even after done is set.
        for (uint32_t seen = 0; !done.load() || seen != i.runtime().stateNoticeCount();) {
            seen = i.runtime().stateNoticeCount();
            const std::string now = i.runtime().stateNotice();
            EXPECT_TRUE(now.empty() || now == word) << now;
        }
    });
    // Even rounds give the damaged state and odd ones the clean state. Round 199 is clean, which
    // is why the notice must be empty at the end.
    for (int n = 0; n < 200; ++n) {
        MemoryStream in(n % 2 ? saved.bytes : damaged);
        EXPECT_EQ(i.component()->setState(&in), n % 2 ? kResultOk : kResultFalse);
    }
    done.store(true);
    editor.join();
    EXPECT_EQ(i.runtime().stateNotice(), "");
}

} // namespace
