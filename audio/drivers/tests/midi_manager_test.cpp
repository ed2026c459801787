#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/drivers/alsa_seq_driver.h"
#include "audio/drivers/midi_driver.h"
#include "audio/drivers/tests/allocation_counter.h"
#include "audio/instrument/instrument_parameters.h"
#include "audio/midi/midi_stream_parser.h"
#include "audio/plugin_runtime.h"

namespace qva {
namespace {

using Bytes = std::vector<uint8_t>;

// What the fake driver saw; it outlives the driver the manager deletes.
struct DriverLog {
    std::mutex mutex;
    std::vector<std::string> inputNames, outputNames;
    std::vector<Bytes> sent;
    MidiManager* owner = nullptr;
    bool acceptInput = true;
    bool acceptOutput = true;
    int closes = 0;
    int destroyed = 0;
    int sendMs = 0; // a slow device

    size_t sentCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }
};

// A driver whose "port" is the test: bytes arrive through receive() as the
// sequencer's reader thread would hand them over.
class FakeMidiDriver final : public MidiDriver {
public:
    explicit FakeMidiDriver(DriverLog& log) : log_(log) {}
    ~FakeMidiDriver() override { ++log_.destroyed; }
    bool openInput(const char* portName, MidiManager& owner) override {
        log_.inputNames.emplace_back(portName);
        if (!log_.acceptInput) return false;
        log_.owner = &owner;
        return true;
    }
    bool openOutput(const char* portName) override {
        log_.outputNames.emplace_back(portName);
        return log_.acceptOutput;
    }
    void send(const uint8_t* bytes, uint32_t length) override {
        if (log_.sendMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(log_.sendMs));
        std::lock_guard<std::mutex> lock(log_.mutex);
        log_.sent.emplace_back(bytes, bytes + length);
    }
    void close() override {
        ++log_.closes;
        log_.owner = nullptr;
    }

private:
    DriverLog& log_;
};

void receive(DriverLog& log, const Bytes& message) {
    ASSERT_NE(log.owner, nullptr);
    writeShortMidiMessage(*log.owner->inputRing(), message.data(), uint32_t(message.size()));
}

MidiManager::DriverFactory fakeFactory(DriverLog& log) {
    return [&log] { return std::unique_ptr<MidiDriver>(new FakeMidiDriver(log)); };
}

// Waits (bounded) until the sender thread handed over count messages.
bool waitForSent(DriverLog& log, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (log.sentCount() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return log.sentCount() >= count;
}

TEST(MidiManager, OpeningFollowsWhatTheDriverAccepts) {
    struct Case {
        const char* name;
        bool wantInput, wantOutput, acceptInput, acceptOutput;
        bool opened, inputOpen, outputOpen;
    };
    const Case cases[] = {
        {"input only", true, false, true, true, true, true, false},
        {"both", true, true, true, true, true, true, true},
        {"output only", false, true, true, true, true, false, true},
        {"input refused, output open", true, true, false, true, true, false, true},
        {"both refused", true, true, false, false, false, false, false},
        {"nothing wanted", false, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverLog log;
        log.acceptInput = c.acceptInput;
        log.acceptOutput = c.acceptOutput;
        MidiManager manager(fakeFactory(log));
        EXPECT_EQ(manager.open("KMOstrel", c.wantInput, c.wantOutput), c.opened);
        EXPECT_EQ(manager.inputOpen(), c.inputOpen);
        EXPECT_EQ(manager.outputOpen(), c.outputOpen);
        EXPECT_EQ(manager.senderRunning(), c.outputOpen);
        EXPECT_EQ(log.destroyed, c.opened ? 0 : 1); // a manager without ports keeps no driver
        manager.close();
        EXPECT_FALSE(manager.inputOpen());
        EXPECT_FALSE(manager.outputOpen());
        EXPECT_FALSE(manager.senderRunning());
        EXPECT_EQ(log.destroyed, 1);
    }
}

TEST(MidiManager, PortNamesAndReopening) {
    DriverLog log;
    MidiManager manager(fakeFactory(log));
    ASSERT_TRUE(manager.open("", true, true));
    ASSERT_TRUE(manager.open(nullptr, true, false)); // closes the first driver
    ASSERT_TRUE(manager.open("KMOstrel", true, false));
    EXPECT_EQ(log.inputNames, (std::vector<std::string>{"MIDI", "MIDI", "KMOstrel"}));
    EXPECT_EQ(log.outputNames, (std::vector<std::string>{"MIDI"}));
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(manager.portName(), "KMOstrel");

    MidiManager noDriver([] { return std::unique_ptr<MidiDriver>(); });
    EXPECT_FALSE(noDriver.open("KMOstrel", true, true));
}

TEST(MidiManager, InputBeyondOneBatchArrivesInTheNextBlockInOrder) {
    DriverLog log;
    MidiManager manager(fakeFactory(log));
    ASSERT_TRUE(manager.open("KMOstrel", true, false));
    for (uint32_t i = 0; i < 1500; ++i) receive(log, {0xB0, uint8_t(i % 128), uint8_t(i / 128)});
    auto batch = std::make_unique<MidiMessageBatch>();
    ASSERT_EQ(manager.drainInput(*batch), 1024u);
    ASSERT_EQ(manager.drainInput(*batch), 476u); // the batch is emptied first
    for (uint32_t k = 0; k < batch->count; ++k) {
        const uint32_t i = 1024 + k;
        ASSERT_EQ(Bytes(batch->packets[k].bytes, batch->packets[k].bytes + 3),
                  (Bytes{0xB0, uint8_t(i % 128), uint8_t(i / 128)}));
    }
    EXPECT_EQ(manager.drainInput(*batch), 0u);
    EXPECT_EQ(batch->count, 0u);
}

TEST(MidiManager, CloseDoesNotWaitForTheWholeOutputQueue) {
    DriverLog log;
    log.sendMs = 20;
    MidiManager manager(fakeFactory(log));
    ASSERT_TRUE(manager.open("KMOstrel", false, true));
    const uint8_t clock[1] = {0xF8};
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(manager.outputRing()->write(0, clock, 1));
    ASSERT_TRUE(waitForSent(log, 1));
    manager.close(); // stops between messages
    EXPECT_FALSE(manager.senderRunning());
    EXPECT_LT(log.sentCount(), 200u);
    EXPECT_EQ(log.destroyed, 1);
}

// The instrument's descriptor with event output and raw MIDI lists, driven
// by a processor that records its events and emits what the test asks for.
struct Block {
    static Block& current() {
        static Block b;
        return b;
    }
    std::vector<EventRecord> seen;
    std::vector<EventRecord> emitEvents;
    std::vector<std::pair<uint32_t, Bytes>> emitRaw;
};

class RecordingProcessor final : public Processor {
public:
    void prepare(const StreamSetup&) override {}
    void process(BlockContext& c) override {
        Block& b = Block::current();
        b.seen.assign(c.events, c.events + c.eventCount);
        for (const EventRecord& e : b.emitEvents)
            if (c.outputEvents != nullptr && c.outputEventCount < c.outputEventCapacity)
                c.outputEvents[c.outputEventCount++] = e;
        for (const auto& [time, bytes] : b.emitRaw)
            if (c.midiOutput != nullptr) c.midiOutput->append(time, bytes.data(), uint32_t(bytes.size()));
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t j = 0; j < c.frames; ++j) c.outputs[ch][j] = 0.0f;
    }
};

const PluginDescriptor& descriptorWithMidiOutput() {
    static PluginDescriptor d = [] {
        PluginDescriptor copy = ostrel::pluginDescriptor();
        copy.eventOutput = 1;
        copy.midiPacketLists = 1;
        return copy;
    }();
    return d;
}
Processor* createRecordingProcessor() {
    return new RecordingProcessor;
}

struct MidiRuntimeFixture : ::testing::Test {
    void SetUp() override {
        Block::current() = Block{};
        ASSERT_TRUE(runtime.initialize({&descriptorWithMidiOutput, &createRecordingProcessor}));
        StreamSetup s;
        s.sampleRate = 48000.0;
        s.maxBlock = 64;
        s.mainInputs = descriptorWithMidiOutput().mainInputs;
        s.mainOutputs = 2;
        runtime.prepareStream(s);
    }
    // One audio block as the standalone callback runs it.
    void runBlock() {
        manager.drainInput(*input);
        float* outs[2] = {left, right};
        runtime.process(nullptr, outs, 64, TransportInfo{}, nullptr, 0, input->packets, input->count);
        manager.sendEvents(runtime);
    }

    DriverLog log;
    MidiManager manager{fakeFactory(log)};
    PluginRuntime runtime;
    std::unique_ptr<MidiMessageBatch> input = std::make_unique<MidiMessageBatch>();
    float left[64] = {}, right[64] = {};
};

TEST_F(MidiRuntimeFixture, ANoteOnFromThePortReachesTheNextBlock) {
    ASSERT_TRUE(manager.open("KMOstrel", true, false));
    runBlock();
    EXPECT_TRUE(Block::current().seen.empty());

    receive(log, {0x92, 0x3C, 0x64});
    runBlock();
    ASSERT_EQ(Block::current().seen.size(), 1u);
    const EventRecord& e = Block::current().seen[0];
    EXPECT_EQ(e.type, kEventNoteOn);
    EXPECT_EQ(e.channel, 2);
    EXPECT_EQ(e.data, 0x3C);
    EXPECT_FLOAT_EQ(e.value, 100.0f / 127.0f);

    runBlock(); // delivered once
    EXPECT_TRUE(Block::current().seen.empty());
}

TEST_F(MidiRuntimeFixture, OutputGoesOutInTimeOrderEventsFirstAndSpillsOverBatches) {
    ASSERT_TRUE(manager.open("KMOstrel", true, true));
    Block& b = Block::current();
    // 1500 note events (one block's output outgrows the sender's 1024
    // messages per pass) with raw messages at equal and later times.
    for (uint32_t i = 0; i < 1500; ++i) {
        EventRecord e;
        e.offset = i / 30;
        e.type = i % 2 == 0 ? kEventNoteOn : kEventNoteOff;
        e.data = uint8_t(i % 128);
        e.value = e.type == kEventNoteOn ? 1.0f : 0.0f;
        b.emitEvents.push_back(e);
    }
    b.emitRaw = {{0, {0xF8}}, {10, {0xF0, 0x7D, 0x01, 0xF7}}, {63, {0xFC}}};

    // No allocation on the audio thread for MIDI.
    kmo_test::setThreadCounting(true);
    const uint64_t before = kmo_test::gCountedAllocations.load();
    manager.sendEvents(runtime); // nothing processed yet: nothing to send
    runBlock();
    const uint64_t after = kmo_test::gCountedAllocations.load();
    kmo_test::setThreadCounting(false);
    EXPECT_EQ(after, before);

    ASSERT_TRUE(waitForSent(log, 1503));
    std::vector<Bytes> expected;
    for (uint32_t i = 0; i < 1500; ++i) {
        const EventRecord& e = b.emitEvents[i];
        if (i == 30) // after the events at 0
            expected.push_back({0xF8});
        if (i == 330) // after the events at 10
            expected.push_back({0xF0, 0x7D, 0x01, 0xF7});
        expected.push_back({uint8_t(e.type == kEventNoteOn ? 0x90 : 0x80), e.data,
                            uint8_t(e.type == kEventNoteOn ? 127 : 0)});
    }
    expected.push_back({0xFC});
    std::lock_guard<std::mutex> lock(log.mutex);
    EXPECT_EQ(log.sent, expected);
}

TEST_F(MidiRuntimeFixture, WithoutOutputNothingIsQueued) {
    Block::current().emitRaw = {{0, {0xF8}}};
    ASSERT_TRUE(manager.open("KMOstrel", true, false));
    runBlock();
    EXPECT_EQ(manager.outputRing()->bytesUsed(), 0u);
    manager.close();
    EXPECT_EQ(log.closes, 1);
}

TEST(AlsaSequencer, ReportsAMissingSequencerAndRunsWithoutPorts) {
    if (alsaSequencerPresent()) GTEST_SKIP() << "this machine has an ALSA sequencer";
    EXPECT_EQ(createAlsaSeqDriver(), nullptr);
    MidiManager manager;
    EXPECT_FALSE(manager.open("KMOstrel", true, true));
    EXPECT_FALSE(manager.inputOpen());
    EXPECT_FALSE(manager.outputOpen());
    auto batch = std::make_unique<MidiMessageBatch>();
    EXPECT_EQ(manager.drainInput(*batch), 0u);
}

// Needs a real sequencer: a second client plays a note into our input port.
TEST(AlsaSequencer, ANoteFromAnotherClientArrivesInTheInputRing) {
    if (!alsaSequencerPresent()) GTEST_SKIP() << "skipped: no ALSA sequencer (/dev/snd/seq)";
    MidiManager manager;
    ASSERT_TRUE(manager.open("KMOstrel seq test", true, true));
    ASSERT_TRUE(manager.inputOpen());

    snd_seq_t* other = nullptr;
    ASSERT_GE(snd_seq_open(&other, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    const int port =
        snd_seq_create_simple_port(other, "player", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    snd_seq_addr_t ours;
    ASSERT_GE(snd_seq_parse_address(other, &ours, "KMOstrel seq test"), 0);
    ASSERT_GE(snd_seq_connect_to(other, port, ours.client, ours.port), 0);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, port);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    snd_seq_ev_set_noteon(&ev, 3, 64, 90);
    ASSERT_GE(snd_seq_event_output_direct(other, &ev), 0);

    auto batch = std::make_unique<MidiMessageBatch>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (manager.drainInput(*batch) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    snd_seq_close(other);
    ASSERT_EQ(batch->count, 1u);
    EXPECT_EQ(Bytes(batch->packets[0].bytes, batch->packets[0].bytes + batch->packets[0].length),
              (Bytes{0x93, 64, 90}));
}

} // namespace
} // namespace qva
