// Activation as hosts do it: from their audio thread, right after
// insertion, between the blocks of a running stream. The concurrency case
// runs under ThreadSanitizer in the tsan build.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/instrument/ostrel_dsp_impl.h"
#include "mini_host.h"
#include "testing/rt_guard/rt_guard.h"

namespace {

using namespace mini_host;

const ostrel::OstrelDSP& dspOf(Instance& i) {
    return *static_cast<const ostrel::OstrelDSP*>(i.runtime().processor());
}

ParamID idOf(Instance& i, uint32_t parameter) {
    return i.runtime().parameters().row(parameter).id;
}

double normalizedOf(Instance& i, uint32_t parameter, float plain) {
    return i.runtime().parameters().toNormalized(parameter, plain);
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// setActive comes from the host's audio thread: a deactivation and an
// activation there take no lock and allocate nothing, while another
// instance settles its circuits at the same rate on another thread and
// with another oversampling factor in force here than at the prepare.
// The first note after the activation sounds in the first block.
TEST(Vst3Activation, ConcurrencyActivationNeitherWaitsNorAllocates) {
    constexpr double kRate = 44123.0; // no other test's rate: nothing settled yet
    Instance first;
    ASSERT_TRUE(first.start(512, kRate));
    StereoOut<float> out(512);
    ParamChanges twice;
    twice.add(idOf(first, ostrel::kOversample), 0, normalizedOf(first, ostrel::kOversample, 1.0f));
    ASSERT_EQ(first.run(out, 512, &twice), kResultOk);
    ASSERT_EQ(dspOf(first).impl().factor, 2);

    std::atomic<bool> settling{true};
    std::thread other([&settling] {
        Instance second;
        // Blocks of 32 settle in shorter chunks: an entry of its own, so
        // this instance settles for the whole time the loop below runs.
        EXPECT_TRUE(second.start(32, kRate));
        settling.store(false);
    });
    int activations = 0;
    kmo_test::rt::Counts counts;
    do {
        kmo_test::rt::ArmedScope armed;
        first.component()->setActive(0);
        first.component()->setActive(1);
        counts = kmo_test::rt::counts();
        ++activations;
        if (counts.allocations + counts.locks > 0) break;
    } while (settling.load());
    other.join();
    EXPECT_GE(activations, 1);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);

    EventList note;
    note.noteOn(0, 60);
    ASSERT_EQ(first.run(out, 512, nullptr, &note), kResultOk);
    EXPECT_GT(peakOf(out.left), 1e-3f);
    EXPECT_EQ(dspOf(first).soundingNote(), 60);
}

// A chord in the first block after the first activation, in any order of
// its note-ons, from a normal block or carried by a zero-length block: the
// instrument plays one voice, the highest held note, and tracks every held
// note, so releasing the top one falls back to the next.
TEST(Vst3Activation, AChordInTheFirstBlockAfterInsertionHoldsEveryNote) {
    struct Case {
        std::vector<int16_t> order;
        bool carried; // delivered by a zero-length block just before
    };
    for (const Case& c : {Case{{60, 64, 67}, false}, Case{{67, 60, 64}, false}, Case{{64, 67, 60}, true}}) {
        SCOPED_TRACE(c.order[0]);
        Instance i;
        ASSERT_TRUE(i.start(256, 48000.0));
        StereoOut<float> out(256);
        EventList chord;
        for (int16_t pitch : c.order) chord.noteOn(0, pitch);
        if (c.carried) {
            ASSERT_EQ(i.run(out, 0, nullptr, &chord), kResultOk);
            ASSERT_EQ(i.run(out, 256), kResultOk);
        } else {
            ASSERT_EQ(i.run(out, 256, nullptr, &chord), kResultOk);
        }
        EXPECT_GT(peakOf(out.left), 1e-3f);
        EXPECT_EQ(dspOf(i).impl().keys.heldCount(), 3);
        EXPECT_EQ(dspOf(i).soundingNote(), 67);
        for (const auto& [released, next] : {std::pair{67, 64}, std::pair{64, 60}, std::pair{60, -1}}) {
            EventList off;
            off.noteOff(0, static_cast<int16_t>(released));
            ASSERT_EQ(i.run(out, 256, nullptr, &off), kResultOk);
            EXPECT_EQ(dspOf(i).soundingNote(), next) << released;
        }
    }
}

// What an instance plays after its activation depends on its state, the
// notes and the oversampling factor in force alone: an instance reopened
// from a state, once its factor is in force, plays the same samples as the
// one that saved it, though that one played notes, ran with another
// oversampling factor and took its values one by one in the opposite order
// before the host's deactivation and activation (as before an export). (A
// switch of the factor leaves the keys' gate counter where it was, so the
// first note after one may open its gate later.)
TEST(Vst3Activation, AfterActivationTheOutputDependsOnTheStateAlone) {
    const auto chord = [](Instance& i) {
        StereoOut<float> out(256);
        std::vector<float> played;
        for (int block = 0; block < 40; ++block) {
            EventList events;
            if (block == 0) events.noteOn(0, 57);
            if (block == 2) events.noteOn(17, 64);
            if (block == 20) events.noteOff(0, 64);
            if (block == 30) events.noteOff(0, 57);
            EXPECT_EQ(i.run(out, 256, nullptr, &events), kResultOk);
            played.insert(played.end(), out.left.begin(), out.left.end());
        }
        return played;
    };
    Instance saving;
    ASSERT_TRUE(saving.start(256, 48000.0));
    StereoOut<float> out(256);
    {
        ParamChanges fourTimes;
        fourTimes.add(idOf(saving, ostrel::kOversample), 0, normalizedOf(saving, ostrel::kOversample, 2.0f));
        EventList note;
        note.noteOn(0, 48);
        ASSERT_EQ(saving.run(out, 256, &fourTimes, &note), kResultOk);
        for (int block = 0; block < 30; ++block) ASSERT_EQ(saving.run(out, 256), kResultOk);
    }
    const qva::FactoryProgram& program = ostrel::factoryPrograms()[11];
    for (uint32_t p = ostrel::kParameterCount; p-- > 0;) {
        if (p == ostrel::kPower) continue;
        ParamChanges one;
        one.add(idOf(saving, p), 0,
                normalizedOf(saving, p, p == ostrel::kOversample ? 1.0f : program.values[p]));
        ASSERT_EQ(saving.run(out, 256, &one), kResultOk);
    }
    saving.component()->setActive(0);
    saving.component()->setActive(1);
    MemoryStream state;
    ASSERT_EQ(saving.component()->getState(&state), kResultOk);
    const std::vector<float> saved = chord(saving);

    Instance reopened;
    ASSERT_EQ(reopened.component()->initialize(nullptr), kResultOk);
    state.pos = 0;
    ASSERT_EQ(reopened.component()->setState(&state), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(reopened.processor()->setupProcessing(setup), kResultOk);
    ASSERT_EQ(reopened.component()->setActive(1), kResultOk);
    {
        StereoOut<float> idle(256);
        ASSERT_EQ(reopened.run(idle, 256), kResultOk); // the state's factor comes into force
    }
    ASSERT_EQ(reopened.component()->setActive(0), kResultOk);
    ASSERT_EQ(reopened.component()->setActive(1), kResultOk);
    const std::vector<float> replayed = chord(reopened);
    EXPECT_EQ(dspOf(reopened).impl().factor, 2);
    EXPECT_GT(peakOf(saved), 1e-3f);
    ASSERT_EQ(saved.size(), replayed.size());
    size_t first = 0;
    while (first < saved.size() && saved[first] == replayed[first]) ++first;
    EXPECT_EQ(first, saved.size()) << "the first differing sample";
}

} // namespace
