/*
 * Runs PluginRuntime's audio side against a test processor whose recorder shows what reached it.
 * Host events, raw MIDI, queued input events, parameter changes, inputs and transport go into
 * process; events, values, smoothing records and output samples are then compared. In the fixture,
 * start initialises the runtime and prepares a stream, and run processes one block into left and
 * right. The recorder is shared between tests, so the fixture resets it, and descriptor fields are
 * changed before the runtime that reads them is initialised. The last tests run a second thread
 * against the audio blocks.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"

namespace {

using namespace testing_runtime;
using qva::EventRecord;
using qva::PluginRuntime;

EventRecord note(uint8_t type, uint8_t key, uint32_t offset = 0, float value = 0.8f) {
    EventRecord e;
    e.type = type;
    e.data = key;
    e.offset = offset;
    // Only a note-on carries the value; the default 0.8 must not end up in a note-off.
    e.value = type == qva::kEventNoteOn ? value : 0.0f;
    return e;
}

EventRecord controller(uint8_t number, float value, uint32_t offset = 0) {
    EventRecord e;
    e.type = qva::kEventControlChange;
    e.data = number;
    e.value = value;
    e.offset = offset;
    return e;
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { resetRecorder(); }

    // Tests that change testDescriptor pass true, so that the runtime is initialised from
    // testEntryPoints. A failed ASSERT in here leaves only this helper, not the test that called
    // it.
    void start(uint32_t maxBlock = 64, bool useTestDescriptor = false) {
        ASSERT_TRUE(rt.initialize(useTestDescriptor ? testEntryPoints() : instrumentWithTestProcessor()));
        qva::StreamSetup s;
        s.sampleRate = 48000.0;
        s.maxBlock = maxBlock;
        s.mainInputs = testDescriptor().mainInputs;
        s.mainOutputs = 2;
        rt.prepareStream(s);
    }

    void run(uint32_t frames, const EventRecord* events = nullptr, uint32_t count = 0,
             const qva::MidiMessage* packets = nullptr, uint32_t packetCount = 0,
             const qva::TransportInfo& transport = {}, const float* const* inputs = nullptr) {
        // 9.0 is neither silence nor a value the test processor writes, so a sample the runtime
        // leaves untouched shows up.
        left.assign(frames, 9.0f);
        right.assign(frames, 9.0f);
        float* outs[2] = {left.data(), right.data()};
        rt.process(inputs, outs, frames, transport, events, count, packets, packetCount);
    }

    PluginRuntime rt;
    std::vector<float> left, right;
};

TEST_F(RuntimeTest, UnpreparedRuntimeWritesSilence) {
    qva::StreamSetup stereo;
    stereo.mainOutputs = 2;
    PluginRuntime bare; // never initialised, but told the stream's layout
    bare.prepareStream(stereo);
    std::vector<float> l(8, 1.0f), r(8, 1.0f);
    float* lr[2] = {l.data(), r.data()};
    bare.process(nullptr, lr, 8, {}, nullptr, 0, nullptr, 0);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[7], 0.0f);
    ASSERT_TRUE(rt.initialize(instrumentWithTestProcessor()));
    run(16); // initialised, not prepared: the descriptor's two outputs
    for (float s : right) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(recorder().processes, 0);

    // A descriptor the runtime refuses leaves it unprepared for good.
    testDescriptor().mainOutputs = 17;
    PluginRuntime refused;
    EXPECT_FALSE(refused.initialize(testEntryPoints()));
    // Its 17 channels are not trusted: nothing is written through two pointers.
    std::vector<float> only(8, 1.0f);
    float* one[2] = {only.data(), nullptr};
    refused.process(nullptr, one, 8, {}, nullptr, 0, nullptr, 0);
    // This tells the refused runtime that there are two outputs to clear, but does not make it
    // prepared.
    refused.prepareStream(stereo);
    std::vector<float> a(8, 1.0f), b(8, 1.0f);
    float* outs[2] = {a.data(), b.data()};
    refused.process(nullptr, outs, 8, {}, nullptr, 0, nullptr, 0);
    EXPECT_EQ(a[7], 0.0f);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_FALSE(refused.prepared());
}

TEST_F(RuntimeTest, InitializationAppliesInitAndPrepareHandsEveryValue) {
    start();
    EXPECT_EQ(rt.currentProgram(), 0);
    EXPECT_EQ(recorder().prepares, 1);
    // prepare hands over all 43 parameters in index order, changed or not, so the processor starts
    // with a full set.
    ASSERT_EQ(recorder().changes.size(), 43u);
    for (uint32_t i = 0; i < 43; ++i) {
        EXPECT_EQ(recorder().changes[i].first, i);
        EXPECT_EQ(recorder().changes[i].second, ostrel::parameterTable()[i].defaultValue);
    }
    EXPECT_EQ(rt.bypassIndex(), -1);
}

TEST_F(RuntimeTest, NativeContextResetAndProgramRequests) {
    start();
    int token = 0;
    rt.setPendingValue(&token);
    run(4);
    run(4);
    EXPECT_EQ(recorder().nativeContext, &token);
    EXPECT_EQ(recorder().nativeCalls, 1); // handed over once
    // Setting the pointer that was already handed over does not count as new, so the call count
    // stays at 1.
    rt.setPendingValue(&token);
    run(4);
    EXPECT_EQ(recorder().nativeCalls, 1);

    rt.setParameter(ostrel::kVolume, 0.5f);
    rt.resetStream();
    EXPECT_EQ(recorder().resets, 1);
    // Drops what prepare and the reset recorded, so that only the next block's changes remain
    // visible.
    recorder().changes.clear();
    run(4); // the reset already took the new value in
    EXPECT_TRUE(recorder().changes.empty());

    // A requested default program, and a program's extra data for the processor.
    static const uint8_t extra[3] = {5, 6, 7};
    static qva::FactoryProgram programs[2];
    programs[0] = ostrel::factoryPrograms()[0];
    programs[1] = ostrel::factoryPrograms()[4];
    programs[1].extraData = extra;
    programs[1].extraSize = 3;
    testDescriptor().programs = programs;
    testDescriptor().programCount = 2;
    PluginRuntime other;
    // The request has to come before initialize, which is where the first program is applied.
    other.setDefaultProgramRequest(1);
    ASSERT_TRUE(other.initialize(testEntryPoints()));
    EXPECT_EQ(other.currentProgram(), 1);
    // The program's extra bytes reach the processor unchanged through its state reader.
    EXPECT_EQ(recorder().readSection, (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_EQ(other.parameters().plain(ostrel::kReg1), 3.0f); // "04 Trumpet"
}

TEST_F(RuntimeTest, ControlWordIsSetForTheBlockAndRestored) {
    start();
    const unsigned before = _mm_getcsr();
    // Round toward zero and no flush, so the restore is visible.
    const unsigned custom = (before & ~0x8040u & ~0x6000u) | 0x6000u;
    _mm_setcsr(custom);
    run(8);
    const unsigned after = _mm_getcsr();
    // The normal mode comes back before the checks, so the test framework does not run with
    // changed rounding.
    _mm_setcsr(before);
    EXPECT_EQ(recorder().csrInside & 0x8040u, 0x8040u);
    // The caller's rounding mode is still in force inside the block: the runtime adds the flush
    // bits instead of loading a fixed word.
    EXPECT_EQ(recorder().csrInside & 0x6000u, 0x6000u);
    EXPECT_EQ(after, custom);
}

TEST_F(RuntimeTest, MergesHostRawAndRingEventsInStableOrder) {
    start();
    const EventRecord host[2] = {note(qva::kEventNoteOn, 60, 3), note(qva::kEventNoteOn, 61, 0)};
    const uint8_t raw1[3] = {0x90, 62, 100};
    const uint8_t raw2[3] = {0x80, 62, 0};
    // The timing clock is a MIDI real-time byte that yields no event, which is why five events
    // arrive from six sources.
    const uint8_t clock[1] = {0xF8};
    const qva::MidiMessage packets[3] = {{0, 3, raw1}, {500, 3, raw2}, {0, 1, clock}};
    rt.pushInputEvent(note(qva::kEventNoteOn, 63, 7));
    run(16, host, 2, packets, 3);
    const auto& e = recorder().lastEvents;
    // At equal offsets the order is host, raw MIDI, ring; the sort by offset keeps it. The host's
    // note 60 was passed first but sits at offset 3, so it comes fourth.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].data, 61); // host, offset 0
    EXPECT_EQ(e[1].data, 62); // raw note-on, offset 0
    EXPECT_EQ(e[1].value, 100 / 127.0f);
    EXPECT_EQ(e[2].data, 63); // ring, always offset 0
    EXPECT_EQ(e[2].offset, 0u);
    EXPECT_EQ(e[3].data, 60);
    EXPECT_EQ(e[3].offset, 3u);
    EXPECT_EQ(e[4].type, qva::kEventNoteOff); // raw offset clamped to the last frame
    EXPECT_EQ(e[4].offset, 15u);

    // A host event past the block end is clamped too; a zero-frame block still merges.
    const EventRecord late = note(qva::kEventNoteOn, 70, 4000);
    // A block of zero frames has no last frame to clamp to, so the offset becomes 0.
    run(0, &late, 1);
    ASSERT_EQ(recorder().lastEvents.size(), 1u);
    EXPECT_EQ(recorder().lastEvents[0].offset, 0u);
}

TEST_F(RuntimeTest, AtMost2048EventsAndTheRingSurplusWaits) {
    start();
    std::vector<EventRecord> host(2000, controller(1, 0.5f));
    // Sized up front, because the packets keep pointers into it that a growing vector would
    // invalidate.
    std::vector<uint8_t> bytes(100 * 3);
    std::vector<qva::MidiMessage> packets(100);
    for (int i = 0; i < 100; ++i) {
        bytes[i * 3] = 0x90, bytes[i * 3 + 1] = 40, bytes[i * 3 + 2] = 1;
        packets[i] = {0, 3, &bytes[i * 3]};
    }
    for (int i = 0; i < 10; ++i) rt.pushInputEvent(note(qva::kEventNoteOn, 80));
    run(32, host.data(), 2000, packets.data(), 100);
    // 2000 host events leave room for 48 of the 100 raw packets. The ring is read last and gets no
    // place, so its ten notes stay queued.
    EXPECT_EQ(recorder().lastEvents.size(), 2048u);
    EXPECT_EQ(recorder().lastEvents.back().data, 40); // raw MIDI filled the rest
    run(32);
    // Exactly ten events also shows that the 52 surplus raw packets were dropped, not carried
    // over.
    ASSERT_EQ(recorder().lastEvents.size(), 10u); // the ring's notes come next block
    EXPECT_EQ(recorder().lastEvents[0].data, 80);
}

TEST_F(RuntimeTest, NoteOffIsNeverLostWhenTheRingIsFull) {
    start();
    // The result is the number of events in the ring: 1 after the first push, 128 when it is full.
    EXPECT_EQ(rt.pushInputEvent(note(qva::kEventNoteOn, 60)), 1u);
    for (int i = 0; i < 127; ++i) rt.pushInputEvent(controller(1, 0.1f));
    // Full: a new note-on is dropped, the note-off of the sounding note waits.
    EXPECT_EQ(rt.pushInputEvent(note(qva::kEventNoteOn, 61)), 128u);
    // Key 60 got its note-on into the ring, so its note-off is put aside instead of dropped;
    // losing it would leave the note sounding.
    EXPECT_EQ(rt.pushInputEvent(note(qva::kEventNoteOff, 60)), 128u);
    // Its note-on never got through, so this note-off has nothing to end.
    rt.pushInputEvent(note(qva::kEventNoteOff, 61));
    EXPECT_EQ(rt.pendingNoteOffs(), 1u);
    // Events after a waiting note-off cannot overtake it.
    EXPECT_EQ(rt.pushInputEvent(note(qva::kEventNoteOn, 62)), 128u);

    run(16);
    // The block empties the ring; the note-off is still outside it and is not among these 128
    // events.
    ASSERT_EQ(recorder().lastEvents.size(), 128u);
    EXPECT_EQ(recorder().lastEvents[0].data, 60);
    rt.flushUiEvents(); // the editor's frame moves it into the ring
    EXPECT_EQ(rt.pendingNoteOffs(), 0u);
    run(16);
    // A single event shows that the note-ons for 61 and 62 were dropped and not merely delayed.
    ASSERT_EQ(recorder().lastEvents.size(), 1u);
    EXPECT_EQ(recorder().lastEvents[0].type, qva::kEventNoteOff);
    EXPECT_EQ(recorder().lastEvents[0].data, 60);
}

TEST_F(RuntimeTest, ChangedParametersReachTheProcessorBeforeProcess) {
    start();
    // Removes the 43 values recorded by prepare.
    recorder().changes.clear();
    rt.setParameter(ostrel::kVolume, 0.5f);
    rt.setParameter(ostrel::kReg1, 3.4f);
    run(8);
    ASSERT_EQ(recorder().changes.size(), 2u);
    // 3.4 on a stepped row becomes 3.0. kReg1 also arrives first although it was set second, so
    // changes do not come in the order of the calls.
    EXPECT_EQ(recorder().changes[0], std::make_pair(uint32_t(ostrel::kReg1), 3.0f));
    EXPECT_EQ(recorder().changes[1], std::make_pair(uint32_t(ostrel::kVolume), 0.5f));
    recorder().changes.clear();
    run(8);
    EXPECT_TRUE(recorder().changes.empty());
}

TEST_F(RuntimeTest, SmoothingRecordsFollowTheValues) {
    start();
    rt.setParameter(ostrel::kVolume, 0.25f);
    rt.setParameter(ostrel::kOversample, 2.0f);
    run(8);
    const auto& s = recorder().smoothing;
    ASSERT_EQ(s.size(), 43u);
    // Smoothed rows: rate 1 / (20 ms at 48 kHz); the processor moves current itself.
    EXPECT_FLOAT_EQ(s[ostrel::kVolume].rate, 1.0f / 960.0f);
    EXPECT_FLOAT_EQ(s[ostrel::kVolume].epsilon, 1e-6f);
    EXPECT_EQ(s[ostrel::kVolume].target, 0.25f);
    EXPECT_EQ(s[ostrel::kVolume].current, 1.0f);
    // Stepped rows jump.
    EXPECT_EQ(s[ostrel::kOversample].rate, 0.0f);
    // With a rate of 0 there is no glide: current has reached 2.0 within the first block.
    EXPECT_EQ(s[ostrel::kOversample].current, 2.0f);
    EXPECT_FLOAT_EQ(s[ostrel::kOversample].epsilon, 2e-6f);
}

TEST_F(RuntimeTest, QuietBlocksAfterSilenceSkipTheProcessor) {
    testDescriptor().mainInputs = 2;
    start(64, true);
    // A block is skipped only if the processor reported silence and nothing new has arrived since.
    // The checks below bring in one kind of news at a time.
    recorder().reportSilent = true;
    run(16);
    EXPECT_EQ(recorder().processes, 1);
    // The block that reports silence still delivers its output; only later ones are replaced by
    // zeros.
    EXPECT_EQ(left[0], 0.25f);
    run(16); // nothing new: skipped, outputs zeroed
    EXPECT_EQ(recorder().processes, 1);
    EXPECT_EQ(rt.skippedBlocks(), 1u);
    for (float s : left) EXPECT_EQ(s, 0.0f);

    std::vector<float> in(16, 0.0f);
    const float* inputs[2] = {in.data(), in.data()};
    // Connected inputs that hold only zeros still count as quiet.
    run(16, nullptr, 0, nullptr, 0, {}, inputs);
    EXPECT_EQ(recorder().processes, 1);
    // The value is far below anything audible, so the check is for exact zero and not for a
    // loudness threshold.
    in[9] = 1e-30f; // a single non-zero input sample makes the block run
    run(16, nullptr, 0, nullptr, 0, {}, inputs);
    EXPECT_EQ(recorder().processes, 2);

    qva::TransportInfo t;
    t.valid = 1;
    t.tempo = 140.0; // a tempo change alone is a transport change
    run(16, nullptr, 0, nullptr, 0, t);
    EXPECT_EQ(recorder().processes, 3);

    t.playing = 1;
    run(16, nullptr, 0, nullptr, 0, t); // starting to play
    EXPECT_EQ(recorder().processes, 4);
    // 16 frames at 140 bpm and 48 kHz are 2240 / 2880000, about 0.00078 quarters. Playback that
    // moves on by just this much is no transport change, so the block can be skipped.
    t.positionQuarters += 16 * 140.0 / (48000.0 * 60.0); // advanced exactly by the block
    run(16, nullptr, 0, nullptr, 0, t);
    EXPECT_EQ(recorder().processes, 4);
    // A whole quarter more than expected counts as a relocation and wakes the processor.
    t.positionQuarters += 1.0; // a jump
    run(16, nullptr, 0, nullptr, 0, t);
    EXPECT_EQ(recorder().processes, 5);

    const EventRecord e = note(qva::kEventNoteOn, 60);
    run(16, &e, 1);
    EXPECT_EQ(recorder().processes, 6);
}

TEST_F(RuntimeTest, HostEventsAreKeptInsideTheirRanges) {
    start();
    EventRecord wild[3];
    wild[0] = note(qva::kEventNoteOn, 200);
    wild[0].channel = 99;
    // A plain clamp can let NaN through because its comparisons are false; here it has to become
    // 0.0.
    wild[0].value = NAN;
    wild[1] = note(qva::kEventNoteOn, 60);
    wild[1].value = 7.0f;
    wild[2].type = qva::kEventPitchBend;
    wild[2].value = -3.0f;
    run(8, wild, 3);
    const auto& e = recorder().lastEvents;
    ASSERT_EQ(e.size(), 3u);
    // Only the limit is checked, so the way an out-of-range key or channel is brought back stays
    // open.
    EXPECT_LT(e[0].data, 128);
    EXPECT_LT(e[0].channel, 16);
    EXPECT_EQ(e[0].value, 0.0f);
    EXPECT_EQ(e[1].value, 1.0f);
    // Pitch bend is bipolar, so its lower limit is -1 and not 0.
    EXPECT_EQ(e[2].value, -1.0f);
}

TEST_F(RuntimeTest, BlocksLongerThanAnnouncedStayInsideTheBuffers) {
    testDescriptor().auxInputs = 2;
    testDescriptor().monitoredInputs = 1;
    testDescriptor().monitorChannels = 1;
    // Announces 16 frames, while most blocks below have 64; the runtime's own buffers must not be
    // overrun by the difference.
    start(16, true);
    recorder().reportSilent = true;
    // Gives the processor the chance to report silence, without which none of the following blocks
    // could be skipped.
    run(16);
    std::vector<float> side(64, 0.0f);
    const float* aux[1] = {side.data()}; // the second channel reads the zero buffer
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(rt.setAuxInputs(aux, 1));
        rt.setMonitorInput(0, side.data(), false);
        run(64);
    }
    EXPECT_EQ(rt.skippedBlocks(), 3u);
    // The last sample lies far beyond the announced 16 frames, so it is found only if the whole
    // block is compared.
    side[63] = 0.5f; // a monitored value moved: the block runs
    // Without this the aux input would also carry the changed sample, and the block could run for
    // that reason instead.
    rt.setAuxInputs(nullptr, 0);
    rt.setMonitorInput(0, side.data(), false);
    const int before = recorder().processes;
    run(64);
    EXPECT_EQ(recorder().processes, before + 1);
    // Unchanged since: quiet again (its last sample was recorded).
    std::vector<float> flat(64, 0.5f);
    rt.setMonitorInput(0, flat.data(), false);
    run(64);
    EXPECT_EQ(recorder().processes, before + 1);
    // With the flag set, just the first value of side counts: 0.0, although its last sample is
    // 0.5.
    rt.setMonitorInput(0, side.data(), true); // one value only: 0.0 differs from 0.5
    run(64);
    EXPECT_EQ(recorder().processes, before + 2);
}

TEST_F(RuntimeTest, OutputGainAndMetering) {
    start();
    rt.setOutputGainDb(6.0f);
    run(8);
    // 6 dB is a factor of 10^(6/20) = 10^0.3, about 1.995, so 0.25 becomes about 0.499.
    EXPECT_FLOAT_EQ(left[3], 0.25f * static_cast<float>(std::pow(10.0, 0.3)));
    EXPECT_FLOAT_EQ(right[7], 0.25f * static_cast<float>(std::pow(10.0, 0.3)));
    rt.setOutputGainDb(0.0f);
    rt.setMetering(true);
    recorder().outputValue = -0.5f;
    run(8);
    EXPECT_EQ(left[0], -0.5f);
    // The peak is taken from the magnitude, so an output of -0.5 reads 0.5.
    EXPECT_EQ(rt.meterPeak(), 0.5f);
    EXPECT_FLOAT_EQ(rt.meterRms(), 0.5f);
    EXPECT_EQ(rt.meterCount(), 1u);
    rt.setOutputGainDb(1000.0f);
    EXPECT_EQ(rt.outputGainDb(), PluginRuntime::kMaxOutputGainDb);
    // NaN is ignored and the gain set before stays in place.
    rt.setOutputGainDb(NAN);
    EXPECT_EQ(rt.outputGainDb(), PluginRuntime::kMaxOutputGainDb);
}

TEST_F(RuntimeTest, TapTakesTheOutputWhileSomeoneReads) {
    start();
    ASSERT_NE(rt.tap(), nullptr);
    EXPECT_EQ(rt.tap()->sampleRate(), 48000.0);
    EXPECT_EQ(rt.tap()->channelCount(), 2u);
    run(16);
    // Without a reader the position does not move, so the earlier 16 frames never entered the tap.
    EXPECT_EQ(rt.tap()->writePosition(), 0u); // nobody reads
    rt.tap()->acquire();
    run(16);
    EXPECT_EQ(rt.tap()->writePosition(), 16u);
    float got[4];
    // Reads positions 12 to 15, the end of the 16 frames just written.
    rt.tap()->readSamples(1, got, 12, 4);
    EXPECT_EQ(got[3], 0.25f);
    // Balances acquire; the tap takes output only while it has a reader.
    rt.tap()->releaseReader();
}

TEST_F(RuntimeTest, ControllerChangesApplyInTheirBlock) {
    start();
    rt.assignController(ostrel::kVolume, 7);
    recorder().changes.clear();
    // The volume already stands at its maximum of 1.0, so only the next event makes an audible
    // change.
    const EventRecord cc = controller(7, 1.5f); // beyond the top: the maximum
    run(8, &cc, 1);
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f);
    const EventRecord half = controller(7, 0.5f);
    run(8, &half, 1);
    ASSERT_FALSE(recorder().changes.empty());
    // One run is enough: the controller sets the parameter before the same block's changes are
    // handed to the processor.
    EXPECT_EQ(recorder().changes.back(), std::make_pair(uint32_t(ostrel::kVolume), 0.5f));
}

TEST_F(RuntimeTest, MidiListsAndOutputEvents) {
    testDescriptor().midiPacketLists = 1;
    testDescriptor().eventOutput = 1;
    start(64, true);
    ASSERT_NE(rt.midiInputList(), nullptr);
    ASSERT_NE(rt.midiOutputList(), nullptr);
    const EventRecord host = note(qva::kEventNoteOn, 60, 2);
    const uint8_t raw[3] = {0xB3, 1, 2};
    const qva::MidiMessage packet = {0, 3, raw};
    // Emitted out of order on purpose, offset 9 before 3; the runtime sorts output events before
    // they are read.
    recorder().emit = {note(qva::kEventNoteOn, 1, 9), note(qva::kEventNoteOn, 2, 3)};
    run(16, &host, 1, &packet, 1);
    // The host's event is encoded once, the raw packet kept as it came, sorted by offset.
    EXPECT_EQ(recorder().lastMidiInput, (std::vector<uint8_t>{0xB3, 0x90}));
    ASSERT_EQ(rt.outputEventCount(), 2u);
    EXPECT_EQ(rt.outputEvents()[0].data, 2);
    EXPECT_EQ(rt.outputEvents()[1].data, 1);
}

TEST_F(RuntimeTest, ConstrainsEditorSizes) {
    start();
    int32_t w = 100, h = 100;
    // The size is raised to the minimum width, and the height follows from the aspect ratio.
    rt.constrainEditorSize(w, h, 1.0f);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 289);
    w = 5000, h = 5000;
    // A scale of 0 must not spoil the result: the width stops at 4000, and 4000 * 289 / 900 gives
    // a height of 1284.
    rt.constrainEditorSize(w, h, 0.0f);
    EXPECT_EQ(w, 4000);
    EXPECT_EQ(h, 1284);
    // With a ratio of 2 and 20 extra units of height, a width of 1000 gives 1000 / 2 + 20 = 520.
    // The requested height of 1 has no influence.
    rt.setEditorGeometry(0, 20, 2.0f);
    w = 1000, h = 1;
    rt.constrainEditorSize(w, h, 1.0f);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 520);
}

TEST(ProcessorBase, DefaultsAndTail) {
    // 12 s at 48 kHz are 576000 samples; a zero or negative tail gives 0 and never wraps to a huge
    // unsigned count.
    EXPECT_EQ(qva::hostTailSamples(12.0f, 48000.0), 576000u);
    EXPECT_EQ(qva::hostTailSamples(0.0f, 48000.0), 0u);
    EXPECT_EQ(qva::hostTailSamples(-1.0f, 48000.0), 0u);
    // Overrides just prepare and process, so the calls below reach the base class defaults.
    struct Minimal final : public qva::Processor {
        void prepare(const qva::StreamSetup&) override {}
        void process(qva::BlockContext&) override {}
    } p;
    uint8_t buffer[4];
    EXPECT_EQ(p.stateSize(), 0u);
    EXPECT_EQ(p.writeState(buffer, 4), 0u);
    // A processor without state of its own accepts any section, so loading does not fail because
    // of it.
    EXPECT_TRUE(p.readState(buffer, 4, 1));
    EXPECT_FALSE(p.supportsDoublePrecision());
}

TEST(MidiBatch, AppendsUntilFullAndSortsStably) {
    auto batch = std::make_unique<qva::MidiMessageBatch>();
    const uint8_t a[2] = {0xC0, 1}, b[2] = {0xC0, 2}, c[2] = {0xC0, 3};
    batch->append(5, a, 2);
    batch->append(1, b, 2);
    batch->append(5, c, 2);
    // Offsets 5, 1, 5 become 1, 5, 5; the two packets at offset 5 must keep the order in which
    // they were appended.
    batch->sort();
    EXPECT_EQ(batch->packets[0].bytes[1], 2);
    EXPECT_EQ(batch->packets[1].bytes[1], 1);
    EXPECT_EQ(batch->packets[2].bytes[1], 3);
    std::vector<uint8_t> big(qva::MidiMessageBatch::kMaxBytes);
    // Six bytes are in use, so a packet of the full byte capacity cannot fit. It is refused whole
    // and counted, and the three packets stay.
    EXPECT_FALSE(batch->append(0, big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_EQ(batch->dropped, 1u);
    EXPECT_EQ(batch->count, 3u);
    batch->clear();
    // One-byte packets fill the batch by number, so the next append fails on the packet limit.
    for (uint32_t i = 0; i < qva::MidiMessageBatch::kMaxPackets; ++i) batch->append(i, a, 1);
    EXPECT_FALSE(batch->append(0, a, 1));
    // The count goes on from 1, because clear empties the packets but keeps the number dropped.
    EXPECT_EQ(batch->dropped, 2u);
}

} // namespace

namespace {

// The test instrument at 48 kHz in stereo, blocks of up to maxBlock frames.
bool prepareStereo(PluginRuntime& rt, uint32_t maxBlock) {
    // Reports failure through the result, since a gtest ASSERT cannot be used in a function that
    // returns a value.
    if (!rt.initialize(instrumentWithTestProcessor())) return false;
    qva::StreamSetup s;
    s.sampleRate = 48000.0;
    s.maxBlock = maxBlock;
    s.mainOutputs = 2;
    rt.prepareStream(s);
    return true;
}

// A producer thread plays notes as fast as it can while the audio thread
// runs blocks; whatever got dropped, every note-on that arrived is followed
// by its note-off.
TEST(RuntimeThreads, NoNoteIsLeftSoundingUnderLoad) {
    resetRecorder();
    PluginRuntime rt;
    ASSERT_TRUE(prepareStereo(rt, 32));

    // Set by the producer only after its waiting note-offs are gone, so the audio loop goes on
    // making room until then.
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 0; i < 20000; ++i) {
            const uint8_t key = static_cast<uint8_t>(i % 96);
            // Either push may meet a full ring. A note-on may then be dropped, but the note-off of
            // one that got in has to wait for room.
            rt.pushInputEvent(note(qva::kEventNoteOn, key));
            rt.pushInputEvent(note(qva::kEventNoteOff, key));
            if (i % 64 == 0) rt.flushUiEvents();
        }
        // Waits for the other thread to empty the ring; yield hands over the processor instead of
        // spinning through a full time slice.
        while (rt.pendingNoteOffs() > 0) {
            rt.flushInputEvents();
            std::this_thread::yield();
        }
        done = true;
    });
    std::vector<float> l(32), r(32);
    float* outs[2] = {l.data(), r.data()};
    int sounding[128] = {};
    // Runs on the thread that calls process, so the recorder is not shared with the producer.
    auto collect = [&] {
        for (const EventRecord& e : recorder().lastEvents) {
            if (e.type == qva::kEventNoteOn) ++sounding[e.data];
            // A note-off without a counted note-on is passed over; a negative count would hide a
            // later note that stays on.
            if (e.type == qva::kEventNoteOff && sounding[e.data] > 0) --sounding[e.data];
        }
        // Clearing keeps events from being counted twice if a later call leaves the list as it
        // was.
        recorder().lastEvents.clear();
    };
    while (!done) {
        rt.process(nullptr, outs, 32, {}, nullptr, 0, nullptr, 0);
        collect();
        // A slow audio thread keeps the ring full most of the time.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    producer.join();
    // The producer's last events may have entered the ring after the loop's final block, so one
    // more block picks them up.
    rt.process(nullptr, outs, 32, {}, nullptr, 0, nullptr, 0);
    collect();
    for (int k = 0; k < 128; ++k) EXPECT_EQ(sounding[k], 0) << k;
}

// The editor's load meter switches the measurement from the UI thread
// while the audio thread runs blocks; the blocks measured are counted.
TEST(RuntimeThreads, TheLoadMeasurementIsSwitchedWhileBlocksRun) {
    PluginRuntime rt;
    ASSERT_TRUE(prepareStereo(rt, 64));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // The buffers belong to the audio thread, which is the only one that touches them.
        std::vector<float> l(64), r(64);
        float* outs[2] = {l.data(), r.data()};
        while (!done) rt.process(nullptr, outs, 64, {}, nullptr, 0, nullptr, 0);
    });
    for (int i = 0; i < 2000; ++i) rt.setMeasureLoad(i % 2 == 0);
    // The loop ends with i = 1999, which switches the measurement off, so it has to be switched on
    // again here.
    rt.setMeasureLoad(true);
    // This is an EXPECT because an ASSERT would leave the test with the thread still joinable, and
    // its destructor would end the program.
    EXPECT_TRUE(rt.measuresLoad());
    // Polls for about two seconds at most and stops as soon as a measured block gives a positive
    // load, so a slow machine gets time without delaying a fast one.
    for (int i = 0; i < 2000 && rt.averageLoad() <= 0.0f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must come before join: the audio thread leaves its loop only when it sees this flag.
    done = true;
    audio.join();
    EXPECT_GT(rt.averageLoad(), 0.0f) << "the blocks after the switch were measured";
}

} // namespace
