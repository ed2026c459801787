#include "audio/instrument/ostrel_dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "audio/instrument/ostrel_dsp_impl.h"
#include "audio/instrument/tests/processor_rig.h"
#include "audio/instrument/tests/signal_measure.h"

namespace ostrel {
namespace {

using test::Rig;

TEST(OstrelDSP, GraphRunsNodesInSignalOrder) {
    OstrelDSP dsp;
    const ProcessingGraph& g = dsp.impl().graph;
    std::vector<std::string> names;
    for (int32_t c : g.evaluationOrder())
        for (int32_t m : g.members(c)) names.push_back(g.node(m).name);
    EXPECT_EQ(names, (std::vector<std::string>{"keys", "lfo", "tone", "bus", "env", "vcf", "vca"}));
    EXPECT_EQ(g.edges().size(), 10u);
}

TEST(OstrelDSP, SmoothsTheContinuousParameters) {
    OstrelDSP dsp;
    const ParamSmoother& sm = dsp.impl().smoother;
    ASSERT_EQ(sm.listCount(), 21);
    for (int i = 0; i < sm.listCount(); ++i) {
        const uint32_t p = static_cast<uint32_t>(sm.listed(i));
        EXPECT_TRUE(p <= kFilterLevel || (p >= kAmpAttack && p <= kVolume)) << p;
        EXPECT_DOUBLE_EQ(sm.timeConstant(p), 1.0 / 150.0);
    }
}

TEST(OstrelDSP, GateDelayFollowsTheInternalRate) {
    struct Case {
        double rate;
        float oversample;
        uint32_t delay;
    };
    for (const Case c :
         {Case{44100, 0, 132}, Case{48000, 0, 144}, Case{48000, 2, 576}, Case{96000, 1, 576}}) {
        Rig rig(c.rate, 64);
        rig.set(kOversample, c.oversample);
        rig.run();
        EXPECT_EQ(rig.dsp.impl().keys.gateDelay, c.delay) << c.rate << " x" << c.oversample;
    }
}

TEST(OstrelDSP, PitchMeasuredFromRenderedAudio) {
    // Note 69 at each register of voice 1 with the filter wide open.
    const double expected[5] = {110.0, 220.0, 440.0, 880.0, 1760.0};
    for (int reg = 0; reg < 5; ++reg) {
        Rig rig(48000.0, 512);
        rig.set(kReg1, static_cast<float>(reg));
        rig.noteOn(0, 69);
        rig.runSeconds(0.6);
        const double hz = test::measureFrequency(rig.recordedFrom(7200), 48000.0);
        EXPECT_NEAR(hz, expected[reg], expected[reg] * 1e-4) << "register " << reg;
    }
}

TEST(OstrelDSP, PitchAcrossTheKeyboardAndOversampling) {
    struct Case {
        int note;
        float oversample;
    };
    for (const Case c : {Case{41, 0}, Case{57, 1}, Case{64, 2}, Case{81, 0}, Case{88, 2}}) {
        Rig rig(48000.0, 256);
        rig.set(kOversample, c.oversample);
        rig.noteOn(0, static_cast<uint8_t>(c.note));
        rig.runSeconds(0.5);
        const int q = c.note - 5, o = q / 12, s = q % 12;
        const double hz = std::ldexp(5716480.0 / OscillatorBank::kDividers[s], o - 12 + 2);
        EXPECT_NEAR(test::measureFrequency(rig.recordedFrom(9600), 48000.0), hz, hz * 1e-4)
            << "note " << c.note << " x" << c.oversample;
    }
}

TEST(OstrelDSP, UnisonBypassesRegisterAndWaveSwitches) {
    auto render = [](float reg, float wave) {
        Rig rig(48000.0, 256);
        rig.set(kUnison, 1.0f);
        rig.set(kUnison16, 0.7f);
        for (uint32_t p : {kReg1, kReg2, kReg3}) rig.set(p, reg);
        for (uint32_t p : {kWave1, kWave2, kWave3}) rig.set(p, wave);
        rig.noteOn(0, 57);
        rig.runSeconds(0.1);
        return rig.recorded;
    };
    const auto a = render(2.0f, 0.0f);
    EXPECT_EQ(render(0.0f, 2.0f), a);
    EXPECT_EQ(render(4.0f, 1.0f), a);
    double peak = 0.0;
    for (float v : a) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    EXPECT_GT(peak, 0.01);
}

TEST(OstrelDSP, ChannelsAreBitIdenticalAndMissingChannelsAreSkipped) {
    Rig rig;
    rig.noteOn(10, 60);
    for (int i = 0; i < 40; ++i) {
        rig.run();
        ASSERT_EQ(std::memcmp(rig.left.data(), rig.right.data(), rig.left.size() * sizeof(float)), 0);
    }
    // One channel pointer null, then no pointer array at all.
    float buf[256];
    float* outs[2] = {nullptr, buf};
    qva::BlockContext ctx;
    ctx.outputs = outs;
    ctx.frames = 256;
    ctx.values = rig.values;
    ctx.smoothing = rig.smoothing;
    rig.dsp.process(ctx);
    ctx.outputs = nullptr;
    rig.dsp.process(ctx);
    EXPECT_NE(buf[255], 0.0f);
}

TEST(OstrelDSP, VolumeHalfHalvesEverySampleExactly) {
    Rig full, half;
    half.set(kVolume, 0.5f);
    full.noteOn(0, 60);
    half.noteOn(0, 60);
    bool sound = false;
    for (int b = 0; b < 50; ++b) {
        full.run();
        half.run();
        for (size_t i = 0; i < full.left.size(); ++i) {
            ASSERT_EQ(half.left[i], full.left[i] * 0.5f) << "block " << b << " frame " << i;
            sound = sound || full.left[i] != 0.0f;
        }
    }
    EXPECT_TRUE(sound);
}

TEST(OstrelDSP, PowerOffFadesToExactZeroWithinFiveMilliseconds) {
    Rig rig(48000.0, 512);
    rig.noteOn(0, 60);
    rig.runSeconds(0.5);
    ASSERT_NE(rig.left.back(), 0.0f);
    rig.set(kPower, 0.0f);
    rig.run();
    EXPECT_NE(rig.left[0], 0.0f);
    for (size_t i = 240; i < rig.left.size(); ++i) ASSERT_EQ(rig.left[i], 0.0f) << i;
    EXPECT_EQ(rig.dsp.impl().keys.heldCount(), 0);
    rig.run();
    for (float v : rig.left) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(rig.dsp.soundingNote(), -1);
    // Back on: held keys were forgotten, a new key plays again.
    rig.set(kPower, 1.0f);
    rig.noteOn(0, 64);
    rig.runSeconds(0.2);
    EXPECT_EQ(rig.dsp.soundingNote(), 64);
}

TEST(OstrelDSP, IdleInstrumentSkipsAfterTheHold) {
    Rig rig(48000.0, 480);
    rig.noteOn(0, 60);
    rig.runSeconds(0.3);
    EXPECT_EQ(rig.dsp.soundingNote(), 60);
    rig.noteOff(0, 60);
    rig.runSeconds(4.0);
    EXPECT_FALSE(rig.dsp.impl().silence.silent);
    rig.runSeconds(14.0);
    EXPECT_TRUE(rig.dsp.impl().silence.silent);
    for (float v : rig.left) ASSERT_EQ(v, 0.0f);
    // A new note wakes it at once.
    rig.noteOn(0, 62);
    rig.runSeconds(0.1);
    EXPECT_FALSE(rig.dsp.impl().silence.silent);
    EXPECT_EQ(rig.dsp.soundingNote(), 62);
}

TEST(OstrelDSP, HeldNoteNeverSkips) {
    Rig rig(48000.0, 480);
    rig.set(kVoice1Level, 0.0f); // silent, but the gate is open
    rig.noteOn(0, 60);
    rig.runSeconds(7.0);
    EXPECT_FALSE(rig.dsp.impl().silence.silent);
}

TEST(OstrelDSP, NonFiniteOutputSilencesTheBlockAndResetsCircuits) {
    Rig rig;
    rig.noteOn(0, 60);
    rig.runSeconds(0.3);
    ASSERT_EQ(rig.dsp.nonFiniteBlocks(), 0u);
    rig.set(kVolume, INFINITY);
    rig.run();
    EXPECT_EQ(rig.dsp.nonFiniteBlocks(), 1u);
    for (float v : rig.left) ASSERT_EQ(v, 0.0f);
    EnvelopeCircuit fresh;
    fresh.reset();
    EXPECT_EQ(rig.dsp.impl().envelope.engine().x, fresh.engine().x);
    EXPECT_EQ(rig.dsp.impl().envelope.internalRate(), 48000.0);
    rig.set(kVolume, 1.0f);
    rig.runSeconds(0.3);
    EXPECT_EQ(rig.dsp.nonFiniteBlocks(), 1u);
    bool finite = true, sound = false;
    for (float v : rig.left) {
        finite = finite && std::isfinite(v);
        sound = sound || v != 0.0f;
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(sound);
}

TEST(OstrelDSP, NonFinitePitchNeitherHangsNorSticks) {
    Rig rig;
    rig.noteOn(0, 69);
    rig.runSeconds(0.05);
    rig.set(kTune1, NAN);
    rig.set(kTune, INFINITY);
    rig.runSeconds(0.05);
    for (float v : rig.left) ASSERT_TRUE(std::isfinite(v));
    rig.set(kTune1, 0.5f);
    rig.set(kTune, 0.5f);
    const size_t from = rig.recorded.size() + 4800;
    rig.runSeconds(0.4);
    EXPECT_NEAR(test::measureFrequency(rig.recordedFrom(from), 48000.0), 440.0, 0.1);
}

TEST(OstrelDSP, OversampleSwitchKeepsCircuitState) {
    Rig rig(48000.0, 256);
    rig.noteOn(0, 60);
    rig.runSeconds(0.3);
    const auto before = rig.dsp.impl().filter.engine().x;
    rig.set(kOversample, 2.0f);
    rig.run();
    const OstrelDSP::Impl& s = rig.dsp.impl();
    EXPECT_EQ(s.factor, 4);
    EXPECT_EQ(s.envelope.internalRate(), 192000.0);
    EXPECT_DOUBLE_EQ(s.filter.rateRatio(), 192000.0 / 44100.0);
    EXPECT_EQ(s.decimator.stageCount(), 2);
    // The switching block already ran the graph over 4 x frames.
    EXPECT_EQ(s.gate[4 * 256 - 1], 3.5);
    FilterCircuit fresh;
    fresh.reset();
    EXPECT_NE(before, fresh.engine().x);
    // The filter carried on from its state rather than from its initial record.
    double diff = 0.0;
    for (size_t i = 0; i < before.size(); ++i)
        diff += std::fabs(s.filter.engine().x[i] - fresh.engine().x[i]);
    EXPECT_GT(diff, 0.0);
    EXPECT_EQ(rig.dsp.nonFiniteBlocks(), 0u);
}

TEST(OstrelDSP, SameInputRendersIdenticalOutput) {
    auto render = [] {
        Rig rig(48000.0, 333);
        rig.set(kOversample, 1.0f);
        rig.noteOn(5, 60);
        rig.runSeconds(0.2);
        rig.move(kFilterRange, 0.6f);
        rig.noteOn(100, 67);
        rig.runSeconds(0.2);
        rig.noteOff(0, 67);
        rig.noteOff(1, 60);
        rig.runSeconds(0.2);
        return rig.recorded;
    };
    const auto a = render();
    const auto b = render();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And reset brings a used processor back to the same start.
    Rig rig;
    rig.noteOn(0, 60);
    rig.runSeconds(0.1);
    const auto first = rig.recorded;
    rig.dsp.reset();
    rig.recorded.clear();
    rig.noteOn(0, 60);
    rig.runSeconds(0.1);
    EXPECT_EQ(rig.recorded, first);
}

TEST(OstrelDSP, ZeroFrameBlockWritesNothing) {
    Rig rig;
    float buf[4] = {5, 5, 5, 5};
    float* outs[2] = {buf, buf};
    qva::BlockContext ctx;
    ctx.outputs = outs;
    ctx.frames = 0;
    ctx.values = rig.values;
    rig.dsp.process(ctx);
    EXPECT_EQ(buf[0], 5.0f);
    EXPECT_EQ(rig.dsp.impl().stepped[kPower], -1000);
}

TEST(OstrelDSP, LongerBlockThanPreparedGrowsBuffers) {
    Rig rig(48000.0, 64);
    rig.noteOn(0, 60);
    rig.run(1000);
    EXPECT_EQ(rig.dsp.impl().maxBlock, 1000u);
    EXPECT_GE(rig.dsp.impl().audio.size(), 4000u);
    rig.run(1000);
    EXPECT_NE(rig.left.back(), 0.0f);
}

TEST(OstrelDSP, WarmUpSettlesCircuitsTheSameWhenReused) {
    // 41000 Hz is used by no other test: the first processor runs the
    // warm-up, the second reuses its settled circuits.
    Rig first(41000.0, 100);
    Rig second(41000.0, 100);
    const OstrelDSP::Impl& a = first.dsp.impl();
    const OstrelDSP::Impl& b = second.dsp.impl();
    EXPECT_EQ(a.envelope.engine().x, b.envelope.engine().x);
    EXPECT_EQ(a.filter.engine().x, b.filter.engine().x);
    EXPECT_EQ(a.amplifier.engine().x, b.amplifier.engine().x);
    EXPECT_EQ(a.filter.inputs().cutoffConductance, b.filter.inputs().cutoffConductance);
    FilterCircuit fresh;
    fresh.reset();
    EXPECT_NE(a.filter.engine().x, fresh.engine().x);
    first.noteOn(0, 60);
    second.noteOn(0, 60);
    first.run(300);
    second.run(300);
    EXPECT_EQ(first.left, second.left);
}

// The chord a processor plays with the given stepped and continuous values,
// in blocks of 256 frames, reset once their oversampling is in force.
std::vector<float> chordAfterReset(Rig& rig, const qva::FactoryProgram& program, float oversample) {
    rig.applyProgram(program);
    rig.set(kOversample, oversample);
    rig.run(256);
    rig.dsp.reset();
    rig.recorded.clear();
    rig.noteOn(0, 57);
    rig.noteOn(40, 64);
    for (int b = 0; b < 12; ++b) rig.run(256);
    rig.noteOff(0, 64);
    for (int b = 0; b < 8; ++b) rig.run(256);
    return rig.recorded;
}

// What a processor plays after a reset depends on its values, its notes, the
// factor in force and what its prepare settled alone: not on the notes and
// values it had before, who settled its circuits (the store or itself) or
// the calling thread's denormal mode.
TEST(OstrelDSP, AfterAResetTheOutputDependsOnValuesAndNotesAlone) {
    const qva::FactoryProgram& program = factoryPrograms()[11];
    Rig fresh(48000.0, 256);
    const std::vector<float> reference = chordAfterReset(fresh, program, 1.0f);
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 1e-3f);

    Rig fourTimes(48000.0, 256, false); // settled in place
    fourTimes.set(kOversample, 2.0f);
    fourTimes.noteOn(0, 48);
    fourTimes.runSeconds(0.3);
    for (uint32_t p = kParameterCount; p-- > 0;) fourTimes.move(p, program.values[p]);
    fourTimes.runSeconds(0.2);

    Rig preparedAgain(48000.0, 256);
    preparedAgain.set(kOversample, 1.0f);
    preparedAgain.run(256);
    preparedAgain.set(kOversample, 0.0f);
    preparedAgain.run(256); // the factor 1 in force again
    std::thread flushing([&preparedAgain] {
        _mm_setcsr(_mm_getcsr() | 0x8040u);
        qva::StreamSetup setup;
        setup.sampleRate = 48000.0;
        setup.maxBlock = 256;
        setup.mainOutputs = 2;
        const_cast<OstrelDSP::Impl&>(preparedAgain.dsp.impl()).useSettledCache = false;
        preparedAgain.dsp.prepare(setup);
    });
    flushing.join();

    struct Case {
        const char* history;
        Rig* rig;
    };
    for (const Case c :
         {Case{"played at 4x with its values in reverse order", &fourTimes},
          Case{"prepared again, in place, denormals flushed", &preparedAgain}, Case{"reset again", &fresh}}) {
        const std::vector<float> after = chordAfterReset(*c.rig, program, 1.0f);
        ASSERT_EQ(after.size(), reference.size());
        size_t first = 0;
        while (first < after.size() && after[first] == reference[first]) ++first;
        EXPECT_EQ(first, after.size()) << c.history << ": the first differing sample";
    }
}

// A prepare settles the circuits for one second at the internal rate of the
// factor in force (the parameter itself is read by the next block), in
// chunks of the maximum block: as a processor prepared at that internal rate
// with no oversampling, the store keeping each rate and block apart.
TEST(OstrelDSP, PrepareSettlesAtTheInternalRateOfTheFactorInForce) {
    for (const bool reuse : {false, true}) {
        Rig atTwice(44000.0, 128, reuse); // no other test's rates
        atTwice.set(kOversample, 1.0f);
        atTwice.run();
        qva::StreamSetup setup;
        setup.sampleRate = 44000.0;
        setup.maxBlock = 128;
        setup.mainOutputs = 2;
        atTwice.dsp.prepare(setup);
        const OstrelDSP::Impl& a = atTwice.dsp.impl();
        EXPECT_EQ(a.factor, 2);
        EXPECT_EQ(a.internalRate, 88000.0);
        EXPECT_EQ(a.keys.gateDelay, 264u);
        EXPECT_EQ(a.keys.counter(), 264u);
        EXPECT_EQ(a.envelope.internalRate(), 88000.0);

        Rig plain(88000.0, 128, false);
        const OstrelDSP::Impl& b = plain.dsp.impl();
        EXPECT_EQ(a.held.rate, 88000.0);
        EXPECT_EQ(a.envelope.engine().x, b.envelope.engine().x) << reuse;
        EXPECT_EQ(a.filter.engine().x, b.filter.engine().x) << reuse;
        EXPECT_EQ(a.amplifier.engine().x, b.amplifier.engine().x) << reuse;
        Rig atBase(44000.0, 128, false);
        EXPECT_NE(a.filter.engine().x, atBase.dsp.impl().filter.engine().x) << reuse;
    }
}

// An Oversample switch sets the gate delay for the new internal rate and
// leaves the keys' counter where it was: a counter at rest on 144 samples
// counts on to 576 before the next key opens the gate.
TEST(OstrelDSP, OversampleSwitchSetsTheGateDelayOnly) {
    Rig rig(48000.0, 256);
    EXPECT_EQ(rig.dsp.impl().keys.counter(), 144u);
    rig.set(kOversample, 2.0f);
    rig.noteOn(0, 60);
    rig.run();
    const OstrelDSP::Impl& s = rig.dsp.impl();
    EXPECT_EQ(s.keys.gateDelay, 576u);
    EXPECT_EQ(s.gate[431], 0.0);
    EXPECT_EQ(s.gate[432], 3.5);
}

// A reset clears the LFO's and the ensemble's phases and the dividers'
// counters; from then on they run freely through idle blocks, before any
// note as after one: the ensemble's phase is the time since the reset at
// 5.6 Hz.
TEST(OstrelDSP, AfterAResetTheLfoAndTheDividersRunFreely) {
    Rig rig(48000.0, 256);
    rig.applyProgram(factoryPrograms()[11]); // the ensemble follows the LFO
    rig.set(kLfoRate, 0.7f);
    for (int round = 0; round < 2; ++round) {
        rig.dsp.reset();
        const OstrelDSP::Impl& s = rig.dsp.impl();
        EXPECT_EQ(s.lfo.phase, 0.0);
        EXPECT_EQ(s.lfo.ensemblePhase, 0.0);
        EXPECT_EQ(s.bank.counter(0), 0);
        double lfo = 0.0;
        int32_t samples = 0;
        for (int idle : {1, 7, 60}) {
            for (int b = 0; b < idle; ++b) rig.run(256);
            samples += 256 * idle;
            EXPECT_NE(s.lfo.phase, lfo) << idle << " idle blocks";
            lfo = s.lfo.phase;
            const double cycles = samples * 5.6 / 48000.0;
            EXPECT_NEAR(s.lfo.ensemblePhase, cycles - std::floor(cycles), 1e-9) << idle << " idle blocks";
        }
        EXPECT_TRUE(s.bank.counter(0) != 0 || s.bank.position(0) != 0.0) << "the dividers stood still";
        rig.noteOn(100, 57);
        rig.run(256);
        rig.noteOff(0, 57);
        for (int b = 0; b < 20; ++b) rig.run(256);
        EXPECT_NE(s.lfo.phase, lfo) << "runs on after the note";
    }
}

// Renders a chord through a few blocks: the audio a settled processor plays.
std::vector<float> renderChord(Rig& rig) {
    rig.noteOn(0, 48);
    rig.noteOn(5, 60);
    for (int b = 0; b < 6; ++b) rig.run();
    rig.noteOff(0, 60);
    for (int b = 0; b < 4; ++b) rig.run();
    return rig.recorded;
}

// Each case's rate is used by no other test, so the settler's entry is the
// first at that rate in the process.
TEST(CircuitSettler, AheadOfPrepareKeepsEverySample) {
    struct Case {
        double rate;
        uint32_t block;
        bool waitForSettler; // else prepare while the settler still runs
    };
    for (const Case c : {Case{37000.0, 256, true}, Case{37100.0, 64, false}, Case{37200.0, 4096, false}}) {
        std::vector<float> ahead;
        {
            CircuitSettler settler(c.rate, c.block);
            if (c.waitForSettler) {
                // Its destructor would stop it: wait for the entry instead.
                Rig waiting(c.rate, c.block);
            }
            Rig rig(c.rate, c.block);
            ahead = renderChord(rig);
        }
        Rig inPlace(c.rate, c.block, false);
        const std::vector<float> reference = renderChord(inPlace);
        ASSERT_EQ(ahead.size(), reference.size());
        EXPECT_EQ(std::memcmp(ahead.data(), reference.data(), ahead.size() * sizeof(float)), 0) << c.rate;
        EXPECT_NE(reference[reference.size() / 2], 0.0f);
    }
}

// The settling thread carries its own name, not its starter's.
TEST(CircuitSettler, ThreadIsNamedForWhatItDoes) {
    const auto named = [] {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == CircuitSettler::kCircuitSettlerThreadName) return true;
        }
        return false;
    };
    ASSERT_FALSE(named());
    CircuitSettler settler(37700.0, 256); // no other test's rate
    // The name is its first act; settling takes far longer than a look.
    bool seen = false;
    while (!seen && !settler.done()) seen = named();
    EXPECT_TRUE(seen);
}

TEST(CircuitSettler, StoppedUnfinishedLeavesPrepareToSettleInPlace) {
    { CircuitSettler settler(37300.0, 128); } // ends as a program quitting at once does
    Rig after(37300.0, 128);
    Rig inPlace(37300.0, 128, false);
    EXPECT_EQ(renderChord(after), renderChord(inPlace));
}

TEST(CircuitSettler, ConcurrencyManyPreparesAtTheSettlersRate) {
    std::vector<std::vector<float>> out(4);
    {
        CircuitSettler settler(37400.0, 200);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < out.size(); ++i)
            threads.emplace_back([&out, i] {
                Rig rig(37400.0, 200);
                out[i] = renderChord(rig);
            });
        for (std::thread& t : threads) t.join();
    }
    Rig inPlace(37400.0, 200, false);
    const std::vector<float> reference = renderChord(inPlace);
    for (const std::vector<float>& o : out) EXPECT_EQ(o, reference);
}

// A program that opens its stream once the settler is done (polling it, as
// the standalone does each frame) prepares from what settled: the same
// samples as settling in place, without waiting.
TEST(CircuitSettler, ConcurrencyDoneThenPrepareCopiesWhatSettled) {
    constexpr double kRate = 37600.0; // no other test's rate
    std::vector<float> ahead;
    {
        CircuitSettler settler(kRate, 256);
        while (!settler.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Rig rig(kRate, 256);
        ahead = renderChord(rig);
    }
    Rig inPlace(kRate, 256, false);
    EXPECT_EQ(ahead, renderChord(inPlace));
}

// Resets (the host's activations, on its audio thread) run while another
// processor settles the circuits at the same rate on another thread: they
// only copy what their own prepare settled, so they neither wait for the
// other one nor share anything with it.
TEST(CircuitSettler, ConcurrencyResetsWhileAnotherProcessorSettles) {
    constexpr double kRate = 37500.0; // no other test's rate
    Rig playing(kRate, 256);
    std::atomic<bool> settling{true};
    std::thread other([&settling] {
        Rig settles(kRate, 16); // another block: an entry of its own
        settling.store(false);
    });
    int resets = 0;
    do {
        playing.dsp.reset();
        playing.noteOn(0, 60);
        playing.run(256);
        playing.noteOff(0, 60);
        playing.run(256);
        ++resets;
    } while (settling.load());
    other.join();
    EXPECT_GE(resets, 1);
    EXPECT_NE(playing.left.back(), 0.0f);
}

TEST(OstrelDSP, ProcessBeforePrepareGrowsAndRuns) {
    OstrelDSP dsp;
    EXPECT_EQ(dsp.impl().envelope.internalRate(), 48000.0);
    float values[kParameterCount];
    for (uint32_t p = 0; p < kParameterCount; ++p) values[p] = parameterTable()[p].defaultValue;
    std::vector<float> left(128, 9.0f);
    float* outs[2] = {left.data(), nullptr};
    const qva::EventRecord on{0, qva::kEventNoteOn, 60, 0, 0, 0.8f};
    qva::BlockContext ctx;
    ctx.outputs = outs;
    ctx.frames = 128;
    ctx.values = values;
    ctx.events = &on;
    ctx.eventCount = 1;
    dsp.process(ctx);
    EXPECT_EQ(dsp.impl().maxBlock, 128u);
    for (float v : left) ASSERT_TRUE(std::isfinite(v) && v != 9.0f);
    EXPECT_EQ(dsp.soundingNote(), 60);
}

TEST(OstrelDSP, TuningOffsetsShiftThePitch) {
    struct Case {
        float tune1, tune;
        double octaves;
    };
    for (const Case c : {Case{1.0f, 0.5f, 0.5}, Case{0.0f, 0.5f, -0.5}, Case{0.5f, 1.0f, 10.0 / 94}}) {
        Rig rig(48000.0, 512);
        rig.set(kTune1, c.tune1);
        rig.set(kTune, c.tune);
        rig.noteOn(0, 69);
        rig.runSeconds(0.5);
        const double hz = 440.0 * std::exp2(c.octaves);
        EXPECT_NEAR(test::measureFrequency(rig.recordedFrom(7200), 48000.0), hz, hz * 2e-4)
            << c.tune1 << " " << c.tune;
    }
}

TEST(OstrelDSP, TailAndFactory) {
    qva::Processor* p = createOstrelDSP();
    EXPECT_EQ(p->tailSeconds(), 12.0f);
    delete p;
    EXPECT_EQ(pluginEntryPoints().createProcessor, &createOstrelDSP);
}

// Every factory program, chords across the keyboard at 1x and 4x: the
// output stays finite without the guard ever firing.
class FactoryProgram : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FactoryProgram, PlaysChordsCleanly) {
    const qva::FactoryProgram& program = factoryPrograms()[GetParam()];
    for (float os : {0.0f, 2.0f}) {
        Rig rig(48000.0, 512);
        rig.applyProgram(program);
        rig.set(kOversample, os);
        for (int root = 24; root <= 96; root += 18) {
            rig.noteOn(0, static_cast<uint8_t>(root));
            rig.noteOn(3, static_cast<uint8_t>(root + 4));
            rig.noteOn(7, static_cast<uint8_t>(root + 7));
            rig.runSeconds(0.12);
            rig.noteOff(0, static_cast<uint8_t>(root));
            rig.noteOff(0, static_cast<uint8_t>(root + 4));
            rig.noteOff(0, static_cast<uint8_t>(root + 7));
            rig.runSeconds(0.03);
        }
        double peak = 0.0;
        for (float v : rig.recorded) peak = std::max(peak, static_cast<double>(std::fabs(v)));
        EXPECT_EQ(rig.dsp.nonFiniteBlocks(), 0u) << program.name << " x" << os;
        EXPECT_GT(peak, 1e-3) << program.name << " x" << os;
        EXPECT_LT(peak, 4.0) << program.name << " x" << os;
    }
}

// Every factory program at 1x, 2x and 4x and at 44.1, 48 and 96 kHz, over
// chords with note-ons, a legato change and releases: no circuit ever fails
// a whole sample (a failed sample repeats the last output, a step the
// player hears).
TEST_P(FactoryProgram, NoCircuitFailsASample) {
    const qva::FactoryProgram& program = factoryPrograms()[GetParam()];
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (float os : {0.0f, 1.0f, 2.0f}) {
            Rig rig(rate, 512);
            rig.applyProgram(program);
            rig.set(kOversample, os);
            for (int root : {36, 60, 79}) {
                for (int k : {0, 4, 7}) rig.noteOn(0, static_cast<uint8_t>(root + k));
                rig.runSeconds(0.06, rate);
                // Legato: the next chord's notes come before the old ones go.
                for (int k : {0, 5, 9}) rig.noteOn(0, static_cast<uint8_t>(root + 2 + k));
                for (int k : {0, 4, 7}) rig.noteOff(0, static_cast<uint8_t>(root + k));
                rig.runSeconds(0.06, rate);
                for (int k : {0, 5, 9}) rig.noteOff(0, static_cast<uint8_t>(root + 2 + k));
                rig.runSeconds(0.03, rate);
            }
            const OstrelDSP::FailedSamples failed = rig.dsp.failedSamples();
            EXPECT_EQ(failed.envelope, 0u) << program.name << " " << rate << " Hz, oversample " << os;
            EXPECT_EQ(failed.filter, 0u) << program.name << " " << rate << " Hz, oversample " << os;
            EXPECT_EQ(failed.amplifier, 0u) << program.name << " " << rate << " Hz, oversample " << os;
        }
}

// FNV-1a over the bits of every rendered sample.
uint64_t digestOf(const std::vector<float>& samples) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (float v : samples) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

// With KMO_RENDER_DUMP naming a folder, the digest test also writes each
// render there as raw 32-bit floats (the host's byte order, 48 kHz, the
// left channel), named program-PP-xF.f32, for scripts/compare-renders.py:
// a change meant to move the last bits compares its renders with those of
// the build before it.
void dumpRender(const char* dir, uint32_t program, int factor, const std::vector<float>& samples) {
    char name[64];
    std::snprintf(name, sizeof name, "/program-%02u-x%d.f32", program, factor);
    const std::string path = std::string(dir) + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    out.close();
    EXPECT_TRUE(out.good()) << "could not write " << path;
}

// The renders of every program at 1x and 4x keep their bits: a speed-up of
// the circuits or the oscillators that changes any sample shows here (the
// digests were taken from the renders as they stand; a change that is meant
// to move the last bits must prove itself against the renders before it,
// with KMO_RENDER_DUMP and scripts/compare-renders.py, and then store new
// digests). The 4x digests moved when a switch of the factor left the keys'
// counter at rest on the old gate delay: the first note's gate opens the
// delays' difference (432 internal samples, 108 frames) later.
TEST_P(FactoryProgram, RendersKeepTheirBits) {
    static constexpr uint64_t kDigests[16][2] = {
        {0x31beefc01c673481ull, 0xe5aad05db8f1c0aaull}, {0xf41912d7a3b33e8cull, 0x7e511ad917bdd282ull},
        {0x501c6158583ffe02ull, 0x6d047e2ed8f2422aull}, {0x3b19858af7cd4ec1ull, 0xc7a1da08b4b4e51aull},
        {0x0657a90cdede2399ull, 0x755bdba79cc11120ull}, {0xd7b1ea7c4594ecdaull, 0xaa491572ef0a66afull},
        {0x8937f890e2432a27ull, 0x40f8672f99ee5769ull}, {0x1ef019148d1e3f54ull, 0xc521b2da1759a6bfull},
        {0xb905b94928828d4full, 0x191c88822192a3b5ull}, {0x0a4135f435756b35ull, 0x86230a6287d2a3bfull},
        {0x03ed8319ce9105aaull, 0xe042273fbe4195dcull}, {0x15e6fcfa324b4dfaull, 0xe6910d52278601e6ull},
        {0x29bd6b61e7aafa53ull, 0x4806da558b1bc3e5ull}, {0xaddb17cd1fbe56b3ull, 0xfd1add0bef25c5e8ull},
        {0x57033cccda8dfbb5ull, 0x0ea1e20d0bb3e555ull}, {0xdfc42c058bd75639ull, 0xd3635a13fb834b4cull},
    };
    const uint32_t p = GetParam();
    const char* dumpDir = std::getenv("KMO_RENDER_DUMP");
    for (int k = 0; k < 2; ++k) {
        Rig rig(48000.0, 512);
        rig.applyProgram(factoryPrograms()[p]);
        rig.set(kOversample, k == 0 ? 0.0f : 2.0f);
        for (int root : {36, 60, 84}) {
            for (int n : {0, 4, 7}) rig.noteOn(0, static_cast<uint8_t>(root + n));
            rig.runSeconds(0.1);
            for (int n : {0, 4, 7}) rig.noteOff(0, static_cast<uint8_t>(root + n));
            rig.runSeconds(0.05);
        }
        EXPECT_EQ(digestOf(rig.recorded), kDigests[p][k]) << "program " << p << " x" << (k ? 4 : 1);
        if (dumpDir) dumpRender(dumpDir, p, k ? 4 : 1, rig.recorded);
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryProgram, ::testing::Range(0u, 16u));

} // namespace
} // namespace ostrel
