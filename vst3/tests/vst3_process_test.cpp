// Block processing through IAudioProcessor::process.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "testing/rt_guard/rt_guard.h"

namespace {

using namespace mini_host;
using testing_runtime::recorder;
using testing_runtime::testDescriptor;

class Vst3Process : public ::testing::Test {
protected:
    void SetUp() override { testing_runtime::resetRecorder(); }
    void TearDown() override { testing_runtime::resetRecorder(); }
};

// Three points for one parameter lie inside the block, and the value left afterwards is that of
// the last, 0.4, not the largest or an average. The normalized value is kept as sent, while the
// plain value goes through quantize, so the two are checked separately.
TEST_F(Vst3Process, OnlyTheLastPointOfAQueueIsApplied) {
    Instance i;
    ASSERT_TRUE(i.start());
    const qva::ParameterTable& table = i.runtime().parameters();
    const uint32_t index = ostrel::kVolume;
    ParamChanges changes;
    for (auto [offset, v] : {std::pair{0, 0.1}, std::pair{100, 0.9}, std::pair{200, 0.4}})
        changes.add(table.row(index).id, offset, v);
    StereoOut<float> out(256);
    ASSERT_EQ(i.run(out, 256, &changes), kResultOk);
    EXPECT_FLOAT_EQ(table.normalized(index), 0.4f);
    EXPECT_FLOAT_EQ(table.plain(index), table.quantize(index, table.fromNormalized(index, 0.4f)));
}

// A proxy parameter's number is its distance from kMidiProxyParamBase: 7 arrives as control change
// 7, 128 as channel pressure and 129 as pitch bend. Pitch bend is recorded around a centre, as 2v
// - 1, so 0.5 becomes 0.0 and 1.0 stays 1.0; the other two values pass unchanged.
TEST_F(Vst3Process, ProxiesBecomeControllerRecordsAndProgramsAreSelected) {
    Instance i(testing_runtime::instrumentWithTestProcessor());
    ASSERT_TRUE(i.start());
    struct Case {
        uint32_t id;
        double value;
        uint8_t type;
        uint8_t data;
        float recorded;
    } cases[] = {
        {qva::kMidiProxyParamBase + 129, 0.5, qva::kEventPitchBend, 0, 0.0f},
        {qva::kMidiProxyParamBase + 129, 1.0, qva::kEventPitchBend, 0, 1.0f},
        {qva::kMidiProxyParamBase + 128, 0.25, qva::kEventChannelPressure, 0, 0.25f},
        {qva::kMidiProxyParamBase + 7, 0.75, qva::kEventControlChange, 7, 0.75f},
    };
    for (const Case& c : cases) {
        ParamChanges changes;
        // Offset 17 must come back in the record: a proxy change becomes an event and keeps its
        // place in the block.
        changes.add(c.id, 17, c.value);
        StereoOut<float> out(64);
        ASSERT_EQ(i.run(out, 64, &changes), kResultOk);
        ASSERT_EQ(recorder().lastEvents.size(), 1u);
        const qva::EventRecord& r = recorder().lastEvents[0];
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.offset, 17u);
        EXPECT_FLOAT_EQ(r.value, c.recorded);
        // The plugin remembers the normalized value the host sent, not the recorded one: after a
        // pitch bend of 0.5 it answers 0.5, although the record said 0.0.
        EXPECT_FLOAT_EQ(i.plugin().midiProxyValue(c.id - qva::kMidiProxyParamBase), float(c.value));
    }
    const size_t edits = i.runtime().queuedHostEdits();
    // Sixteen programs share the range 0 to 1, so the index is the value times 15, rounded: 0.5 x
    // 15 = 7.5 gives 8. A value below the range, -0.2, is held at 0.
    for (auto [v, program] : {std::pair{1.0, 15}, std::pair{0.5, 8}, std::pair{-0.2, 0}}) {
        ParamChanges changes;
        changes.add(qva::kProgramParamId, 0, v);
        StereoOut<float> out(64);
        ASSERT_EQ(i.run(out, 64, &changes), kResultOk);
        EXPECT_EQ(i.runtime().currentProgram(), program);
    }
    EXPECT_EQ(i.runtime().queuedHostEdits(), edits); // no edit record from the audio thread
    EXPECT_EQ(recorder().stateLoads, 3);
}

// A program the host sends only in the block (as a host's automation lane
// does) is the host's own change, told to it as setParamNormalized tells
// it: one restartComponent (kParamValuesChanged) owed to its UI thread for
// however many blocks changed it, and no edit.
TEST_F(Vst3Process, AProgramInTheBlockAloneOwesTheHostOneRestart) {
    Instance i;
    ASSERT_TRUE(i.start());
    RecordingHandler handler;
    i.controller()->setComponentHandler(&handler);
    const size_t edits = i.runtime().queuedHostEdits();
    // The third block repeats program 8. What is owed is a set of restart flags and not a count,
    // so three blocks still leave a single kParamValuesChanged.
    for (auto [v, program] : {std::pair{1.0, 15}, std::pair{0.5, 8}, std::pair{0.5, 8}}) {
        ParamChanges changes;
        changes.add(qva::kProgramParamId, 0, v);
        StereoOut<float> out(64);
        ASSERT_EQ(i.run(out, 64, &changes), kResultOk);
        EXPECT_EQ(i.runtime().currentProgram(), program);
    }
    EXPECT_EQ(i.plugin().owedHostRestart(), kParamValuesChanged);
    EXPECT_TRUE(handler.calls.empty()) << "the audio thread called the host";
    // The controller answers with the position of program 8, 8 / 15 = 0.533, and not with the 0.5
    // that selected it.
    EXPECT_DOUBLE_EQ(i.controller()->getParamNormalized(qva::kProgramParamId), 8.0 / 15.0);
    // Until here the blocks have left only a note of the debt. This call turns it into one
    // restartComponent and clears it, so it belongs on a thread from which the host may be called.
    i.plugin().payHostDebts();
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].kind, 'r');
    EXPECT_EQ(int32_t(handler.calls[0].value), kParamValuesChanged);
    // The program already current owes nothing.
    ParamChanges same;
    same.add(qva::kProgramParamId, 0, 0.5);
    StereoOut<float> out(64);
    ASSERT_EQ(i.run(out, 64, &same), kResultOk);
    EXPECT_EQ(i.plugin().owedHostRestart(), 0);
    EXPECT_EQ(i.runtime().queuedHostEdits(), edits);
    // The handler is declared after the instance and so is destroyed first; detaching it here
    // keeps the plugin from being left with a pointer to a dead object.
    i.controller()->setComponentHandler(nullptr);
}

// A host may send a SysEx payload bare or already framed. 7E 01 02 gains F0 and F7 and grows from
// 3 to 5 bytes, while F0 43 F7 goes through as it is, without a second frame. Neither becomes an
// event record, so four events in give two records.
TEST_F(Vst3Process, SysExIsFramedAndNotesKeepTheirOrder) {
    qva::PluginDescriptor& d = testDescriptor();
    d.midiPacketLists = 1;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_TRUE(i.start());
    EventList events;
    events.sysex(3, {0x7E, 0x01, 0x02});
    events.sysex(4, {0xF0, 0x43, 0xF7});
    events.noteOn(10, 60);
    events.noteOff(20, 60);
    StereoOut<float> out(64);
    ASSERT_EQ(i.run(out, 64, nullptr, &events), kResultOk);
    ASSERT_EQ(recorder().lastEvents.size(), 2u);
    EXPECT_EQ(recorder().lastEvents[0].type, qva::kEventNoteOn);
    EXPECT_EQ(recorder().lastEvents[1].type, qva::kEventNoteOff);
    // The runtime's raw MIDI input shows the framed messages.
    const qva::MidiMessageBatch* raw = i.runtime().midiInputList();
    ASSERT_NE(raw, nullptr);
    std::vector<std::vector<uint8_t>> sysex;
    for (uint32_t m = 0; m < raw->count; ++m)
        if (raw->packets[m].bytes[0] == 0xF0)
            sysex.emplace_back(raw->packets[m].bytes, raw->packets[m].bytes + raw->packets[m].length);
    ASSERT_EQ(sysex.size(), 2u);
    EXPECT_EQ(sysex[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(sysex[1], (std::vector<uint8_t>{0xF0, 0x43, 0xF7}));
}

TEST_F(Vst3Process, NoteExpressionOnlyWithTheDescriptorsFlag) {
    for (bool flag : {true, false}) {
        // Both rounds share the descriptor, so the reset comes before the flag is set; the other
        // way round it would wipe the flag.
        testing_runtime::resetRecorder();
        testDescriptor().noteExpression = flag;
        Instance i(testing_runtime::testEntryPoints());
        ASSERT_TRUE(i.start());
        EventList events;
        // The tuning of 50 is in cents. It is recorded as 0.5 of a semitone, in an event of its
        // own that follows the note-on.
        events.events.push_back(EventList::note(true, 5, 64, 0.8f, 42, 50.0f));
        Event e;
        std::memset(&e, 0, sizeof e);
        e.sampleOffset = 9;
        e.type = Event::kNoteExpressionValueEvent;
        // The host names the note by its id, 42, but the record carries its pitch, 64, so the
        // plugin has to remember the pair from the note-on. The VST 3 volume expression spans a
        // gain of 0 to 4, hence 0.5 becomes 2.0.
        e.noteExpressionValue = NoteExpressionValueEvent{kVolumeTypeID, 42, 0.5};
        events.events.push_back(e);
        StereoOut<float> out(64);
        ASSERT_EQ(i.run(out, 64, nullptr, &events), kResultOk);
        const std::vector<qva::EventRecord>& r = recorder().lastEvents;
        if (!flag) {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].type, qva::kEventNoteOn);
            continue;
        }
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].type, qva::kEventNoteOn);
        EXPECT_EQ(r[1].type, qva::kEventNoteTuning);
        EXPECT_FLOAT_EQ(r[1].value, 0.5f);
        EXPECT_EQ(r[1].data, 64);
        EXPECT_EQ(r[2].type, qva::kEventNoteVolume);
        EXPECT_FLOAT_EQ(r[2].value, 2.0f);
        EXPECT_EQ(r[2].data, 64);
    }
}

// A host may send a block of zero frames just to flush changes. There is nothing to render, so the
// processor is not run; the parameter takes effect at once and the event waits in the plugin for
// the next block with frames.
TEST_F(Vst3Process, AZeroLengthBlockAppliesChangesAndCarriesItsEvents) {
    Instance i(testing_runtime::instrumentWithTestProcessor());
    ASSERT_TRUE(i.start());
    const int processes = recorder().processes;
    ParamChanges changes;
    changes.add(i.runtime().parameters().row(ostrel::kVolume).id, 0, 0.3);
    EventList events;
    events.noteOff(0, 60);
    StereoOut<float> out(64);
    ASSERT_EQ(i.run(out, 0, &changes, &events), kResultOk);
    EXPECT_EQ(recorder().processes, processes); // no runtime block
    EXPECT_FLOAT_EQ(i.runtime().parameters().normalized(ostrel::kVolume), 0.3f);
    EXPECT_EQ(i.plugin().carriedEventCount(), 1u);
    EventList next;
    next.noteOn(0, 62);
    // Both events have offset 0, so their order rests on the carried one being placed first.
    // Swapped, a carried note-off would end a note that the new block starts at the same pitch.
    ASSERT_EQ(i.run(out, 64, nullptr, &next), kResultOk);
    ASSERT_EQ(recorder().lastEvents.size(), 2u);
    EXPECT_EQ(recorder().lastEvents[0].type, qva::kEventNoteOff); // carried, first
    EXPECT_EQ(recorder().lastEvents[1].type, qva::kEventNoteOn);
    // setActive drops what is carried.
    ASSERT_EQ(i.run(out, 0, nullptr, &events), kResultOk);
    // No setActive(0) comes first: the call to activate clears the carried events by itself.
    ASSERT_EQ(i.component()->setActive(1), kResultOk);
    ASSERT_EQ(i.run(out, 64), kResultOk);
    EXPECT_TRUE(recorder().lastEvents.empty());
}

// The output of a held note ended in two ways: a note-off in a normal block,
// or a note-off in a flush block just before it.
std::vector<float> releasedNote(bool flush) {
    Instance i;
    // The ASSERT macros of gtest need a function returning void, so a failed start is recorded
    // here and does not stop the helper.
    EXPECT_TRUE(i.start(256, 48000.0));
    std::vector<float> all;
    // 80 blocks of 256 frames are 20480 samples; the note starts at sample 0 and ends at 40 x 256
    // = 10240.
    for (int block = 0; block < 80; ++block) {
        EventList events;
        if (block == 0) events.noteOn(0, 57);
        if (block == 40) {
            EventList off;
            off.noteOff(0, 57);
            if (flush) {
                // The zero-length block comes just before block 40, so its note-off is carried
                // into that block at offset 0, the same sample at which the other branch places
                // it. That is why the two results can be compared exactly.
                StereoOut<float> none(0);
                i.run(none, 0, nullptr, &off);
            } else {
                events = off;
            }
        }
        StereoOut<float> out(256);
        i.run(out, 256, nullptr, &events);
        all.insert(all.end(), out.left.begin(), out.left.end());
    }
    return all;
}

TEST_F(Vst3Process, ANoteOffInAFlushBlockEndsTheNote) {
    const std::vector<float> normal = releasedNote(false);
    const std::vector<float> flushed = releasedNote(true);
    EXPECT_EQ(normal, flushed);
    // And the note-off matters: the held note is louder at the end.
    Instance held;
    ASSERT_TRUE(held.start(256, 48000.0));
    double heldEnergy = 0.0, releasedEnergy = 0.0;
    for (int block = 0; block < 80; ++block) {
        EventList events;
        if (block == 0) events.noteOn(0, 57);
        StereoOut<float> out(256);
        held.run(out, 256, nullptr, &events);
        // Only the last ten blocks count, samples 17920 to 20479. They begin 30 blocks after the
        // note-off, which is 7680 samples or 0.16 s at 48000 Hz, so the release has had time to
        // fade.
        if (block >= 70)
            for (size_t k = 0; k < 256; ++k) {
                heldEnergy += double(out.left[k]) * out.left[k];
                releasedEnergy += double(flushed[block * 256 + k]) * flushed[block * 256 + k];
            }
    }
    EXPECT_GT(heldEnergy, 0.0);
    EXPECT_LT(releasedEnergy, heldEnergy * 0.1);
}

// The block has 256 frames against a prepared maximum of 128. It is answered with silence and
// kResultOk, not cut into pieces for the processor. The buffers start at 0.7, so the zeros must
// have been written.
TEST_F(Vst3Process, ABlockLongerThanPreparedIsZeroed) {
    Instance i(testing_runtime::instrumentWithTestProcessor());
    ASSERT_TRUE(i.start(128));
    const int processes = recorder().processes;
    StereoOut<float> out(256, 0.7f);
    ASSERT_EQ(i.run(out, 256), kResultOk);
    EXPECT_EQ(recorder().processes, processes);
    for (float s : out.left) ASSERT_EQ(s, 0.0f);
    for (float s : out.right) ASSERT_EQ(s, 0.0f);
}

TEST_F(Vst3Process, MidiOutputOfATestDescriptor) {
    testDescriptor().eventOutput = 1;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_TRUE(i.start());
    // Values are scaled to the 7 bits of MIDI: 0.5 x 127 = 63.5 gives 64 for the controller. Pitch
    // bend is signed, so 0.0 is the centre, 8192 of 14 bits, sent low part first: 8192 = 64 x 128
    // + 0, thus value 0 and value2 64.
    recorder().emit = {{3, qva::kEventControlChange, 11, 2, 0, 0.5f},
                       {5, qva::kEventPitchBend, 0, 0, 0, 0.0f},
                       {6, qva::kEventNoteOn, 60, 0, 0, 0.5f}};
    EventList out;
    StereoOut<float> audio(64);
    ASSERT_EQ(i.run(audio, 64, nullptr, nullptr, &out), kResultOk);
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[0].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out.events[0].midiCCOut.controlNumber, 11);
    EXPECT_EQ(out.events[0].midiCCOut.channel, 2);
    EXPECT_EQ(out.events[0].midiCCOut.value, 64);
    EXPECT_EQ(out.events[0].sampleOffset, 3);
    EXPECT_EQ(out.events[1].midiCCOut.controlNumber, kPitchBend);
    EXPECT_EQ(out.events[1].midiCCOut.value, 0);
    EXPECT_EQ(out.events[1].midiCCOut.value2, 64);
    EXPECT_EQ(out.events[2].type, Event::kNoteOnEvent);
    EXPECT_EQ(out.events[2].noteOn.pitch, 60);
    EXPECT_EQ(out.events[2].noteOn.noteId, -1);
    // Without the flag nothing goes out.
    testing_runtime::resetRecorder();
    Instance plain(testing_runtime::testEntryPoints());
    ASSERT_TRUE(plain.start());
    // The reset above put eventOutput back to its default and emptied the recorder, so the record
    // has to be set again for the second instance.
    recorder().emit = {{3, qva::kEventControlChange, 11, 2, 0, 0.5f}};
    EventList none;
    ASSERT_EQ(plain.run(audio, 64, nullptr, nullptr, &none), kResultOk);
    EXPECT_TRUE(none.events.empty());
}

TEST_F(Vst3Process, SilenceFlagsFollowTheRuntime) {
    Instance i(testing_runtime::instrumentWithTestProcessor());
    ASSERT_TRUE(i.start());
    recorder().reportSilent = true;
    recorder().outputValue = 0.0f;
    StereoOut<float> out(64);
    ASSERT_EQ(i.run(out, 64), kResultOk);
    // There is one bit per channel, so two silent channels give binary 11, which is 3.
    EXPECT_EQ(out.bus.silenceFlags, 3u);
    // The configured output value stays at 0.0 and yet the flags go to 0: they repeat what the
    // processor reports and are not found by looking at the samples.
    recorder().reportSilent = false;
    EventList events;
    events.noteOn(0, 60);
    ASSERT_EQ(i.run(out, 64, nullptr, &events), kResultOk);
    EXPECT_EQ(out.bus.silenceFlags, 0u);
}

// The same notes run through two paths: host events through process, and ready event records
// straight into a second runtime with the same rate, block size and stereo layout. A change the
// VST 3 layer made to an offset or a velocity would show as a differing sample.
TEST_F(Vst3Process, ANotePlayedThroughTheHostMatchesTheRuntimeBitForBit) {
    Instance i;
    ASSERT_TRUE(i.start(256, 44100.0));
    qva::PluginRuntime direct;
    ASSERT_TRUE(direct.initialize(ostrel::pluginEntryPoints()));
    qva::StreamSetup setup;
    setup.sampleRate = 44100.0;
    setup.maxBlock = 256;
    setup.mainOutputs = 2;
    setup.outputLayout = 3;
    direct.prepareStream(setup);
    direct.resetStream();
    for (int block = 0; block < 40; ++block) {
        EventList events;
        std::vector<qva::EventRecord> records;
        if (block == 1) {
            events.noteOn(17, 60, 0.75f);
            records.push_back({17, qva::kEventNoteOn, 60, 0, 0, 0.75f});
        }
        if (block == 30) {
            events.noteOff(3, 60);
            records.push_back({3, qva::kEventNoteOff, 60, 0, 0, 0.0f});
        }
        StereoOut<float> host(256);
        ASSERT_EQ(i.run(host, 256, nullptr, &events), kResultOk);
        std::vector<float> l(256), r(256);
        float* outs[2] = {l.data(), r.data()};
        direct.processAudio(nullptr, outs, 256, qva::TransportInfo{}, records.data(),
                            static_cast<uint32_t>(records.size()), nullptr, 0);
        ASSERT_EQ(host.left, l) << block;
        ASSERT_EQ(host.right, r) << block;
    }
}

// A processor with a 64-bit path of its own.
struct WideLog {
    int process32 = 0;
    int process64 = 0;
    const double* firstOutput = nullptr;
};
// The processor is built by a factory without captures, so the test reaches its counts through
// this static. The fixture does not reset it; a test that reads it clears it at its start.
WideLog& wideLog() {
    static WideLog log;
    return log;
}

class WideProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext&) override { ++wideLog().process32; }
    bool supportsDoublePrecision() const override { return true; }
    void processDouble(qva::BlockContext& c) override {
        ++wideLog().process64;
        wideLog().firstOutput = c.outputs64[0];
        for (uint32_t j = 0; j < c.frames; ++j) {
            // Over 200 frames this wave stays at or below zero and reaches about -0.75 near j =
            // 157, where 0.01 x 157 is close to pi / 2. A meter that did not take absolute values
            // would report the 0.5 of the right channel as the peak.
            c.outputs64[0][j] = -0.75 * std::sin(0.01 * j);
            c.outputs64[1][j] = 0.5;
        }
    }
};

qva::PluginEntryPoints wideEntry() {
    return {&testing_runtime::testDescriptorFn,
            [] { return static_cast<qva::Processor*>(new WideProcessor); }};
}

TEST_F(Vst3Process, SixtyFourBitBlocksReachTheProcessorsOwnPath) {
    wideLog() = WideLog{};
    Instance i(wideEntry());
    ASSERT_TRUE(i.start(256, 48000.0, kSample64));
    EXPECT_EQ(i.processor()->canProcessSampleSize(kSample64), kResultOk);
    i.runtime().setMetering(true);
    StereoOut<double> out(200);
    EventList events;
    events.noteOn(0, 60);
    ASSERT_EQ(i.run(out, 200, nullptr, &events), kResultOk);
    EXPECT_EQ(wideLog().process64, 1);
    EXPECT_EQ(wideLog().process32, 0);
    // Equal addresses mean that the processor writes straight into the host's buffer, with no copy
    // or conversion in between.
    EXPECT_EQ(wideLog().firstOutput, out.left.data());
    double peak = 0.0;
    for (double s : out.left) peak = std::max(peak, std::fabs(s));
    EXPECT_EQ(i.runtime().meterPeak(), static_cast<float>(peak));
}

// Support in the processor is not enough: the sample size of the block has to match the setup. On
// this mismatch neither path runs and the host's 64-bit buffers are zeroed; the fill of 0.25 shows
// the write.
TEST_F(Vst3Process, ASixtyFourBitBlockAfterA32BitSetupIsSilent) {
    wideLog() = WideLog{};
    Instance i(wideEntry());
    ASSERT_TRUE(i.start(256, 48000.0, kSample32));
    StereoOut<double> out(128, 0.25);
    EventList events;
    events.noteOn(0, 60);
    ASSERT_EQ(i.run(out, 128, nullptr, &events), kResultOk);
    EXPECT_EQ(wideLog().process64 + wideLog().process32, 0);
    for (double s : out.left) ASSERT_EQ(s, 0.0);
    for (double s : out.right) ASSERT_EQ(s, 0.0);
}

// Everything a block can carry, built before the real-time span.
struct PreparedBlock {
    int32_t frames = 0;
    ParamChanges changes;
    EventList events;
};

std::vector<std::unique_ptr<PreparedBlock>> busyBlocks(const qva::ParameterTable& table) {
    std::vector<std::unique_ptr<PreparedBlock>> blocks;
    // The sizes mix odd lengths, the full 512, one less than that, and empty blocks, two of them
    // in a row so that events are carried across a second flush. Six rounds of twelve sizes give
    // 72 blocks.
    const int32_t sizes[] = {1, 7, 64, 0, 512, 33, 0, 0, 128, 511, 2, 256};
    for (int round = 0; round < 6; ++round) {
        for (int32_t frames : sizes) {
            auto b = std::make_unique<PreparedBlock>();
            b->frames = frames;
            // An empty block has no last frame, so the offset stays at 0 instead of becoming -1.
            const int32_t last = frames > 0 ? frames - 1 : 0;
            const uint32_t index = static_cast<uint32_t>((round * 7 + frames) % table.count());
            b->changes.add(table.row(index).id, last, (frames % 10) / 10.0);
            b->changes.add(qva::kMidiProxyParamBase + 1, 0, 0.5);
            b->changes.add(qva::kMidiProxyParamBase + 129, last, 0.75);
            // Sizes 1, 7, 64, 511 and 256 leave a remainder of 1, so five blocks in each round
            // send a program; the values 0 / 15 to 3 / 15 stand for programs 0 to 3.
            if (frames % 3 == 1) b->changes.add(qva::kProgramParamId, 0, (round % 4) / 15.0);
            b->events.noteOn(0, static_cast<int16_t>(48 + round));
            b->events.sysex(last, {0x7E, 0x7F, 0x09, 0x01});
            // The 64-frame block has no note-off, which leaves its note sounding into the next
            // block.
            if (frames != 64) b->events.noteOff(last, static_cast<int16_t>(48 + round));
            blocks.push_back(std::move(b));
        }
    }
    return blocks;
}

TEST_F(Vst3Process, ProcessNeitherAllocatesNorLocks) {
    Instance i;
    // The prepared maximum equals the largest block built, so no block takes the too-long path,
    // which would only write zeros.
    ASSERT_TRUE(i.start(512, 48000.0));
    RecordingHandler handler;
    i.controller()->setComponentHandler(&handler);
    auto blocks = busyBlocks(i.runtime().parameters());
    StereoOut<float> out(512);
    IAudioProcessor* processor = i.processor();
    // The record is filled before the span is armed; inside it only the frame count and two
    // pointers change, so what is counted comes from process.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    {
        kmo_test::rt::ArmedScope armed;
        for (auto& b : blocks) {
            data.numSamples = b->frames;
            data.inputParameterChanges = &b->changes;
            data.inputEvents = &b->events;
            processor->process(data);
        }
    }
    const kmo_test::rt::Counts report = kmo_test::rt::counts();
    EXPECT_EQ(report.allocations, 0u);
    EXPECT_EQ(report.locks, 0u);
    EXPECT_EQ(i.plugin().owedHostRestart(), kParamValuesChanged) << "the blocks' programs owe no restart";
    i.controller()->setComponentHandler(nullptr);
}

// Zero counts in the test above mean something only if the guard does notice an allocation made
// while it is armed.
TEST_F(Vst3Process, TheGuardSeesAnAllocationInTheArmedSpan) {
    std::unique_ptr<std::vector<int>> made;
    {
        kmo_test::rt::ArmedScope armed;
        made = std::make_unique<std::vector<int>>(8);
    }
    EXPECT_GT(kmo_test::rt::counts().allocations, 0u);
}

} // namespace

namespace {

using namespace mini_host;

struct BusLog {
    uint8_t sidechainBound = 0;
    const float* sidechain = nullptr;
    uint32_t extraMask = 0;
    const float* extra = nullptr;
};
BusLog& busLog() {
    static BusLog log;
    return log;
}

// Writes its auxiliary output pair and records the inputs it was given.
class BusProcessor final : public qva::Processor {
public:
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext& c) override {
        busLog() = BusLog{c.auxInputsBound, c.auxInputs[0], c.extraInputMask, c.extraInputs[0]};
        // Channels 0 and 1 are the main pair, 2 and 3 the auxiliary one. All four are written with
        // no check, so the runtime has to supply pointers even when the host leaves the auxiliary
        // output out.
        for (uint32_t ch = 0; ch < 4; ++ch)
            for (uint32_t j = 0; j < c.frames; ++j) c.outputs[ch][j] = 0.5f;
    }
};

TEST(Vst3ProcessBuses, SidechainExtraInputsAndAuxiliaryOutputs) {
    testing_runtime::resetRecorder();
    // No main input is asked for, so the sidechain is bus 0 and the extra input is bus 1.
    qva::PluginDescriptor& d = testing_runtime::testDescriptor();
    d.auxInputs = 2;
    d.extraInputBuses = 1;
    d.extraOutputBuses = 1;
    {
        Instance i({&testing_runtime::testDescriptorFn,
                    [] { return static_cast<qva::Processor*>(new BusProcessor); }});
        ASSERT_TRUE(i.start(64));
        ASSERT_EQ(i.component()->getBusCount(kAudio, kOutput), 2);
        BusInfo bus;
        ASSERT_EQ(i.component()->getBusInfo(kAudio, kOutput, 1, bus), kResultOk);
        EXPECT_EQ(utf8(bus.name), "Out 2");
        ASSERT_EQ(i.component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
        EXPECT_EQ(utf8(bus.name), "Audio In");
        ASSERT_EQ(i.component()->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
        EXPECT_EQ(utf8(bus.name), "Audio In 2");

        std::vector<float> sideL(64, 0.1f), sideR(64, 0.1f), extraL(64, 0.2f), extraR(64, 0.2f);
        float* side[2] = {sideL.data(), sideR.data()};
        float* extra[2] = {extraL.data(), extraR.data()};
        AudioBusBuffers inputs[2] = {};
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = side;
        inputs[1].numChannels = 2;
        inputs[1].channelBuffers32 = extra;
        StereoOut<float> main(64), aux(64);
        // These are copies of the two bus records, but the channel pointers in them still lead to
        // main and aux, so the samples can be read from there.
        AudioBusBuffers outputs[2] = {main.bus, aux.bus};
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = 2;
        data.inputs = inputs;
        data.outputs = outputs;
        EventList events;
        events.noteOn(0, 60);
        data.inputEvents = &events;

        // Buses the host has not activated read silence; the omitted
        // auxiliary output goes to the scratch channels.
        data.numOutputs = 1;
        ASSERT_EQ(i.processor()->process(data), kResultOk);
        EXPECT_EQ(busLog().sidechainBound, 0);
        EXPECT_NE(busLog().sidechain, sideL.data());
        EXPECT_EQ(busLog().extraMask, 0u);
        EXPECT_EQ(main.left[10], 0.5f);

        ASSERT_EQ(i.component()->activateBus(kAudio, kInput, 0, 1), kResultOk);
        ASSERT_EQ(i.component()->activateBus(kAudio, kInput, 1, 1), kResultOk);
        ASSERT_EQ(i.component()->activateBus(kAudio, kInput, 2, 1), kResultOk); // no such bus
        data.numOutputs = 2;
        ASSERT_EQ(i.processor()->process(data), kResultOk);
        EXPECT_EQ(busLog().sidechainBound, 1);
        // Once active, a bus is read in place, from the host's own address. The mask counts extra
        // buses from bit 0, so bus 1 of the host shows as 1.
        EXPECT_EQ(busLog().sidechain, sideL.data());
        EXPECT_EQ(busLog().extraMask, 1u);
        EXPECT_EQ(busLog().extra, extraL.data());
        EXPECT_EQ(aux.left[63], 0.5f);
        EXPECT_EQ(aux.right[0], 0.5f);

        // The extra bus alone is switched off, between two blocks and with no new setup; its bit
        // has to clear from the very next block.
        ASSERT_EQ(i.component()->activateBus(kAudio, kInput, 1, 0), kResultOk);
        ASSERT_EQ(i.processor()->process(data), kResultOk);
        EXPECT_EQ(busLog().extraMask, 0u);
    }
    testing_runtime::resetRecorder();
}

} // namespace
