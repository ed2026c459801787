/*
 * Checks the ring's capacity, wrapping, corruption handling and thread hand-over, then the batch
 * limits and the output merge. Most ring tests write with write, drain with read and compare
 * offsets and bytes in the batch. Several set the ring's positions or data directly, to reach
 * states that would otherwise take many writes or could not come from the writer. The expected
 * numbers follow from the 8-byte header that every message in the ring carries.
 */
#include "audio/midi/midi_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using qva::MidiMessageBatch;
using qva::MidiRing;

using Bytes = std::vector<uint8_t>;

// Ring and batch live on the heap because the ring alone holds two arrays of 64 KiB. GoogleTest
// builds a new fixture for each test, so positions and drop counts start at zero.
struct RingFixture : ::testing::Test {
    std::unique_ptr<MidiRing> ring = std::make_unique<MidiRing>();
    std::unique_ptr<MidiMessageBatch> batch = std::make_unique<MidiMessageBatch>();

    // Places an empty ring's positions at an absolute position.
    void startAt(uint64_t position) {
        // Equal positions mean an empty ring, whatever their value; data keeps its old contents.
        ring->readPosition.store(position);
        ring->writePosition.store(position);
    }
    Bytes bytesOf(uint32_t i) const {
        const qva::MidiMessage& m = batch->packets[i];
        return Bytes(m.bytes, m.bytes + m.length);
    }
};

TEST_F(RingFixture, FreeSpaceIsTheRingLessOneHeader) {
    Bytes big(MidiRing::kMaxMessage, 0x11);
    // 65528 bytes and the 8-byte header make exactly 65536, so the ring is full. Both positions
    // then map to the same index as in an empty ring, and only their difference tells the two
    // apart.
    EXPECT_TRUE(ring->write(3, big.data(), 65528));
    EXPECT_EQ(ring->bytesUsed(), 65536u);
    EXPECT_EQ(ring->droppedCount(), 0u);
    EXPECT_FALSE(ring->write(0, big.data(), 1)); // a full ring takes nothing
    EXPECT_EQ(ring->droppedCount(), 1u);

    ASSERT_EQ(ring->read(*batch), 1u);
    EXPECT_EQ(batch->packets[0].offset, 3u);
    EXPECT_EQ(bytesOf(0), big);
    EXPECT_EQ(ring->bytesUsed(), 0u);

    auto other = std::make_unique<MidiRing>();
    // One byte over the limit: 65529 + 8 = 65537 does not fit even an empty ring.
    Bytes tooBig(65529, 0x22);
    EXPECT_FALSE(other->write(0, tooBig.data(), 65529));
    EXPECT_EQ(other->droppedCount(), 1u);
    EXPECT_EQ(other->bytesUsed(), 0u);

    // 65530 bytes in use leave 6: a 1-byte message needs 9.
    auto nearlyFull = std::make_unique<MidiRing>();
    ASSERT_TRUE(nearlyFull->write(0, big.data(), 65522));
    EXPECT_EQ(nearlyFull->bytesUsed(), 65530u);
    EXPECT_FALSE(nearlyFull->write(0, big.data(), 1));
    EXPECT_EQ(nearlyFull->droppedCount(), 1u);

    // Nothing to write is refused without counting.
    EXPECT_FALSE(ring->write(0, big.data(), 0));
    EXPECT_FALSE(ring->write(0, nullptr, 3));
    EXPECT_EQ(ring->droppedCount(), 1u);
}

TEST_F(RingFixture, HeaderAndBytesWrapIndependently) {
    const uint8_t note[3] = {0x90, 0x3C, 0x40};

    // Header starting 4 bytes before the end: split 4 + 4, bytes at offset 4.
    startAt(3 * 65536ull + 65532);
    // The four bytes of this time all differ, so a wrong byte order or a wrong split would show.
    ASSERT_TRUE(ring->write(0x01020304, note, 3));
    EXPECT_EQ(ring->data[65532], 3); // size, little-endian
    EXPECT_EQ(ring->data[65535], 0);
    EXPECT_EQ(ring->data[0], 0x04); // time
    EXPECT_EQ(ring->data[3], 0x01);
    EXPECT_EQ(Bytes(ring->data + 4, ring->data + 7), Bytes(note, note + 3));
    ASSERT_EQ(ring->read(*batch), 1u);
    EXPECT_EQ(batch->packets[0].offset, 0x01020304u);
    EXPECT_EQ(bytesOf(0), Bytes(note, note + 3));

    // Bytes starting 1 byte before the end come back whole from the linear area.
    batch->clear();
    // The header fills 65527 to 65534, the first note byte lands at 65535 and the other two at 0
    // and 1. Three bytes with only one left before the end make read join them in unwrapped.
    startAt(65535 - 8);
    ASSERT_TRUE(ring->write(7, note, 3));
    ASSERT_EQ(ring->read(*batch), 1u);
    EXPECT_EQ(Bytes(ring->unwrapped, ring->unwrapped + 3), Bytes(note, note + 3));
    EXPECT_EQ(bytesOf(0), Bytes(note, note + 3));

    // Every start position around the end of the data.
    for (uint64_t start = 65536 - 24; start <= 65536 + 2; ++start) {
        SCOPED_TRACE(start);
        batch->clear();
        startAt(start);
        // This message takes 18 bytes with its header and the note after it 11. Over the range of
        // starts, the end of the data falls inside either header, inside either message's bytes
        // and on the borders between them.
        const Bytes sysex = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7};
        ASSERT_TRUE(ring->write(uint32_t(start), sysex.data(), uint32_t(sysex.size())));
        ASSERT_TRUE(ring->write(9, note, 3));
        ASSERT_EQ(ring->read(*batch), 2u);
        EXPECT_EQ(bytesOf(0), sysex);
        EXPECT_EQ(batch->packets[0].offset, uint32_t(start));
        EXPECT_EQ(bytesOf(1), Bytes(note, note + 3));
        EXPECT_EQ(ring->readPosition.load(), ring->writePosition.load());
    }
}

TEST_F(RingFixture, AFullBatchLeavesTheRestInTheRing) {
    // Each message takes 8 + 2 = 10 bytes, so all 1030 fit in the ring at 10300 bytes. The batch
    // stops at 1024 entries, leaving 6 messages or 60 bytes.
    for (uint32_t i = 0; i < 1030; ++i) {
        const uint8_t b[2] = {0xC0, uint8_t(i & 0x7F)};
        ASSERT_TRUE(ring->write(i, b, 2));
    }
    EXPECT_EQ(ring->read(*batch), 1024u);
    EXPECT_EQ(batch->dropped, 0u);
    EXPECT_EQ(ring->bytesUsed(), 6u * 10);
    EXPECT_EQ(ring->read(*batch), 0u); // still full: nothing moves, nothing is lost
    EXPECT_EQ(ring->bytesUsed(), 6u * 10);

    batch->clear();
    ASSERT_EQ(ring->read(*batch), 6u);
    // The offsets go on from 1024, which shows that the waiting messages were neither skipped nor
    // repeated.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(batch->packets[i].offset, 1024 + i);

    // The byte limit: a message larger than the batch's free storage waits.
    batch->clear();
    Bytes filler(60000, 1);
    // Takes up most of the batch's storage with a single entry, so the next refusal comes from the
    // byte limit and not from the entry limit.
    ASSERT_TRUE(qva::pushMidiMessage(*batch, 0, filler.data(), 60000));
    Bytes big(10000, 2);
    ASSERT_TRUE(ring->write(5, big.data(), 10000));
    EXPECT_EQ(ring->read(*batch), 0u);
    EXPECT_EQ(ring->bytesUsed(), 10008u);
    EXPECT_EQ(batch->dropped, 0u);
    batch->clear();
    EXPECT_EQ(ring->read(*batch), 1u);
}

TEST_F(RingFixture, DirectPushPastTheLimitsCountsADrop) {
    const uint8_t b[1] = {0xF8};
    // One-byte messages reach the 1024-entry limit long before the storage runs out.
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_TRUE(qva::pushMidiMessage(*batch, i, b, 1));
    EXPECT_FALSE(qva::pushMidiMessage(*batch, 0, b, 1));
    EXPECT_EQ(batch->dropped, 1u);

    batch->clear(); // the dropped count stays
    Bytes big(65536, 3);
    // 65535 bytes and then 1 more fill the storage exactly with two entries; the next byte is
    // refused by size, raising the kept count from 1 to 2.
    ASSERT_TRUE(qva::pushMidiMessage(*batch, 0, big.data(), 65535));
    EXPECT_TRUE(qva::pushMidiMessage(*batch, 0, b, 1));
    EXPECT_FALSE(qva::pushMidiMessage(*batch, 0, b, 1));
    EXPECT_EQ(batch->dropped, 2u);

    // Empty messages are refused without counting.
    batch->clear();
    EXPECT_FALSE(qva::pushMidiMessage(*batch, 0, b, 0));
    EXPECT_FALSE(qva::pushMidiMessage(*batch, 0, nullptr, 1));
    EXPECT_EQ(batch->dropped, 2u);
    EXPECT_EQ(batch->count, 0u);
}

TEST_F(RingFixture, ACorruptHeaderNeverLetsTheReaderPassTheWriter) {
    const uint8_t note[3] = {0x90, 0x3C, 0x40};
    // Sizes the writer could not have produced, or that reach past what it wrote.
    for (uint32_t badSize : {0u, 12u, 65529u, 65536u, 65537u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(badSize);
        ring = std::make_unique<MidiRing>();
        batch->clear();
        // The first message takes 65516 to 65526. The second header follows at 65527, and the
        // bytes after it wrap.
        startAt(65536 - 20);
        ASSERT_TRUE(ring->write(1, note, 3));
        ASSERT_TRUE(ring->write(2, note, 3));
        // The last message occupies 8 + 3 = 11 bytes, so its header starts 11 before the write
        // position. When read gets there only 3 bytes follow the header, which is why even a size
        // of 12 is impossible.
        const uint64_t second = ring->writePosition.load() - 11;
        for (int k = 0; k < 4; ++k) ring->data[(second + k) % MidiRing::kSize] = uint8_t(badSize >> (8 * k));
        EXPECT_EQ(ring->read(*batch), 1u); // the good message before it still arrives
        EXPECT_EQ(batch->packets[0].offset, 1u);
        EXPECT_EQ(ring->droppedCount(), 1u);
        EXPECT_EQ(ring->readPosition.load(), ring->writePosition.load());
        // The ring goes on working.
        ASSERT_TRUE(ring->write(3, note, 3));
        EXPECT_EQ(ring->read(*batch), 1u);
        // The batch was not cleared in between, so the new message is entry 1, behind the good one
        // from the first read.
        EXPECT_EQ(batch->packets[1].offset, 3u);
    }
}

TEST(MidiRingThreads, OneProducerOneConsumerLoseAndReorderNothing) {
    auto ring = std::make_unique<MidiRing>();
    auto batch = std::make_unique<MidiMessageBatch>();
    constexpr uint32_t kMessages = 200000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kMessages; ++i) {
            // Sizes vary so that headers and bytes land everywhere in the data.
            uint8_t bytes[40];
            // Sizes run from 1 to 37, 19 on average; with headers the messages total about 5.4
            // million bytes and go round the ring some 82 times.
            const uint32_t size = 1 + i % 37;
            // The contents follow from the message number alone, so the consumer can work out what
            // to expect without sharing anything but the ring.
            for (uint32_t k = 0; k < size; ++k) bytes[k] = uint8_t(i + k);
            while (!ring->write(i, bytes, size)) std::this_thread::yield();
        }
    });
    uint32_t next = 0;
    bool intact = true;
    while (next < kMessages && intact) {
        batch->clear();
        ring->read(*batch);
        for (uint32_t m = 0; m < batch->count; ++m, ++next) {
            const qva::MidiMessage& msg = batch->packets[m];
            // next counts the messages received, so a lost, repeated or swapped message shows up
            // as an offset that differs from it.
            intact = intact && msg.offset == next && msg.length == 1 + next % 37;
            for (uint32_t k = 0; intact && k < msg.length; ++k) intact = msg.bytes[k] == uint8_t(next + k);
        }
        if (batch->count == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(intact) << "at message " << next;
    EXPECT_EQ(next, kMessages);
}

TEST(MidiOutputMerge, EventsGoFirstAtEqualTimesAndNothingIsReordered) {
    auto raw = std::make_unique<MidiMessageBatch>();
    const uint8_t clock[1] = {0xF8};
    const uint8_t sysex[3] = {0xF0, 0x01, 0xF7};
    raw->append(0, clock, 1);
    raw->append(5, sysex, 3);
    raw->append(9, clock, 1);

    qva::EventRecord events[4];
    events[0].offset = 0;
    events[0].type = qva::kEventNoteOn;
    events[0].data = 60;
    events[0].value = 1.0f;
    events[1].offset = 5;
    events[1].type = qva::kEventProgramChange;
    events[1].data = 7;
    events[1].channel = 2;
    events[2].offset = 6;
    // Keeps the walk honest about skipped events: this one must neither reach the sink nor hold
    // back the event after it.
    events[2].type = 0x7F; // no MIDI form: skipped
    events[3].offset = 12;
    events[3].type = qva::kEventNoteOff;
    events[3].data = 60;

    std::vector<std::pair<uint32_t, Bytes>> out;
    auto sink = [](void* arg, uint32_t time, const uint8_t* bytes, uint32_t size) {
        // The bytes are copied at once because mergeMidiOutput builds each event's bytes in a
        // local array that is gone after the call.
        static_cast<std::vector<std::pair<uint32_t, Bytes>>*>(arg)->emplace_back(time,
                                                                                 Bytes(bytes, bytes + size));
        return true;
    };
    // Four events less the one without a MIDI form, plus three raw messages, make 6. Times 0 and 5
    // occur on both sides and check the tie rule.
    EXPECT_EQ(qva::mergeMidiOutput(events, 4, raw.get(), sink, &out), 6u);
    const std::vector<std::pair<uint32_t, Bytes>> expected = {
        {0, {0x90, 60, 127}},    {0, {0xF8}}, {5, {0xC2, 7}},
        {5, {0xF0, 0x01, 0xF7}}, {9, {0xF8}}, {12, {0x80, 60, 0}},
    };
    EXPECT_EQ(out, expected);

    out.clear();
    // A null event array overrides its count of 3, so just the raw messages come out.
    EXPECT_EQ(qva::mergeMidiOutput(nullptr, 3, raw.get(), sink, &out), 3u);
    EXPECT_EQ(out.front().second, Bytes{0xF8});
    out.clear();
    // Without raw messages the first two events pass alone.
    EXPECT_EQ(qva::mergeMidiOutput(events, 2, nullptr, sink, &out), 2u);
}

} // namespace
