/*
 * Pushes raw MIDI bytes through MidiStreamParser and checks which messages reach a MidiRing and
 * how many were counted as dropped. A Parsed object carries the parser state and the ring across
 * calls, so several feed calls form one continuous stream and take drains the messages completed
 * so far. Fixed streams pin down the exact output, and a seeded random stream checks the form of
 * what comes out. The last two tests call midiMessageLength and writeShortMidiMessage directly,
 * without the stream parser.
 */
#include "audio/midi/midi_stream_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "audio/midi/midi_ring.h"

namespace {

using qva::MidiBuffer;
using qva::MidiRing;
using qva::MidiStreamParser;
using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

struct Parsed {
    std::unique_ptr<MidiRing> ring = std::make_unique<MidiRing>();
    std::unique_ptr<qva::MidiMessageBatch> batch = std::make_unique<qva::MidiMessageBatch>();
    MidiBuffer state;

    void feed(const Bytes& bytes) {
        MidiStreamParser::parse(state, bytes.data(), uint32_t(bytes.size()), *ring);
    }
    // Copies the packets out of the batch, because the next call clears and refills it. Messages
    // come back in the order they were completed, not the order they were started.
    Messages take() {
        Messages out;
        batch->clear();
        ring->read(*batch);
        for (uint32_t i = 0; i < batch->count; ++i) {
            EXPECT_EQ(batch->packets[i].offset, 0u);
            out.emplace_back(batch->packets[i].bytes, batch->packets[i].bytes + batch->packets[i].length);
        }
        return out;
    }
};

struct StreamCase {
    const char* name;
    Bytes stream;
    Messages expected;
    uint64_t dropped; // unfinished messages cut off by a status byte
};

TEST(MidiStreamParser, SplitsStreamsIntoWholeMessages) {
    // A real-time byte comes out ahead of the message it interrupts, since that message is still
    // open. Data bytes with no open message vanish without being counted: after 90 3C 40, the pair
    // 3E 40 yields nothing and adds no drop. In 90 3C 90 40 the second 90 cuts off the first note,
    // which counts once, while the second note is merely unfinished at the end and does not count.
    const StreamCase cases[] = {
        {"sysex with real-time inside",
         {0xF0, 0x01, 0xF8, 0x02, 0xF7},
         {{0xF8}, {0xF0, 0x01, 0x02, 0xF7}},
         0},
        {"sysex cut by a note", {0xF0, 0x01, 0x90, 0x3C, 0x40}, {{0x90, 0x3C, 0x40}}, 1},
        {"two note-ons", {0x90, 0x3C, 0x40, 0x90, 0x3E, 0x40}, {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x40}}, 0},
        {"data without status", {0x3C, 0x40}, {}, 0},
        {"status inside a note", {0x90, 0x3C, 0x90, 0x40}, {}, 1},
        {"real-time inside a note", {0x90, 0xF8, 0x3C, 0xFE, 0x40}, {{0xF8}, {0xFE}, {0x90, 0x3C, 0x40}}, 0},
        {"no running status",
         {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xB1, 0x07, 0x64},
         {{0x90, 0x3C, 0x40}, {0xB1, 0x07, 0x64}},
         0},
        {"two- and one-byte kinds",
         {0xC3, 0x05, 0xD0, 0x7F, 0xF6, 0xF1, 0x10, 0xF3, 0x02},
         {{0xC3, 0x05}, {0xD0, 0x7F}, {0xF6}, {0xF1, 0x10}, {0xF3, 0x02}},
         0},
        {"song position and pitch bend",
         {0xF2, 0x01, 0x02, 0xE5, 0x00, 0x40},
         {{0xF2, 0x01, 0x02}, {0xE5, 0x00, 0x40}},
         0},
        {"undefined and lone end", {0xF4, 0xF5, 0xF7, 0x10, 0xFF}, {{0xFF}}, 0},
        {"sysex restarted", {0xF0, 0x01, 0xF0, 0x02, 0xF7}, {{0xF0, 0x02, 0xF7}}, 1},
        {"note cut by sysex", {0xE0, 0x00, 0xF0, 0x7F, 0xF7}, {{0xF0, 0x7F, 0xF7}}, 1},
        {"empty sysex", {0xF0, 0xF7}, {{0xF0, 0xF7}}, 0},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parser state and ring per case keep an unfinished message or a drop count from
        // leaking into the next one.
        Parsed p;
        p.feed(c.stream);
        EXPECT_EQ(p.take(), c.expected);
        EXPECT_EQ(p.ring->droppedCount(), c.dropped);
    }
}

TEST(MidiStreamParser, UnfinishedMessagesWaitForTheNextChunk) {
    Parsed p;
    p.feed({0x90, 0x3C}); // cut off: nothing yet
    EXPECT_TRUE(p.take().empty());
    p.feed({0x40, 0xF0, 0x01});
    EXPECT_EQ(p.take(), (Messages{{0x90, 0x3C, 0x40}}));
    // F8 passes straight through while the system-exclusive message opened in the previous chunk
    // stays open and keeps collecting.
    p.feed({0x02, 0xF8});
    EXPECT_EQ(p.take(), (Messages{{0xF8}}));
    // F7 completes a message gathered over three chunks. The 90 3C after it is then cut off by the
    // next 90, which is the single drop expected below.
    p.feed({0x03, 0xF7, 0x90, 0x3C, 0x90, 0x40});
    EXPECT_EQ(p.take(), (Messages{{0xF0, 0x01, 0x02, 0x03, 0xF7}}));
    p.feed({0x7F}); // the second note-on of the previous chunk ends here
    EXPECT_EQ(p.take(), (Messages{{0x90, 0x40, 0x7F}}));
    EXPECT_EQ(p.ring->droppedCount(), 1u);

    p.feed({0x80, 0x3C});
    p.state.reset(); // forgets the open note-off
    // Without the reset this byte would complete 80 3C 00. With it, the byte is data with no open
    // message.
    p.feed({0x00});
    EXPECT_TRUE(p.take().empty());
}

TEST(MidiStreamParser, SysExLongerThanTheBufferIsDroppedWhole) {
    Parsed p;
    // 65528 bytes with F0 and F7: the largest message that fits.
    Bytes largest(MidiBuffer::kCapacity, 0x55);
    largest.front() = 0xF0;
    largest.back() = 0xF7;
    p.feed(largest);
    Messages got = p.take();
    // Stops the test on a wrong count, because the next line indexes got[0].
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], largest);

    // One byte more, in pieces, with real-time bytes inside that still arrive.
    Bytes body(MidiBuffer::kCapacity - 1, 0x66);
    body.front() = 0xF0;
    p.feed(Bytes(body.begin(), body.begin() + 40000));
    p.feed({0xF8});
    p.feed(Bytes(body.begin() + 40000, body.end()));
    p.feed({0xFA, 0xF7, 0xF0, 0x01, 0xF7});
    EXPECT_EQ(p.take(), (Messages{{0xF8}, {0xFA}, {0xF0, 0x01, 0xF7}}));
    EXPECT_EQ(p.ring->droppedCount(), 1u);
}

// Whatever arrives, every message that comes out is well formed: a status
// byte, then only data bytes (a system-exclusive message also ends in F7),
// with the length its status calls for.
TEST(MidiStreamParser, RandomStreamsYieldOnlyWellFormedMessages) {
    // The fixed seed gives the same stream in each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    // One state serves all rounds, so messages also get split across chunk borders at arbitrary
    // points.
    Parsed p;
    uint64_t messages = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes chunk(1 + random() % 64);
        for (uint8_t& b : chunk) {
            // Mostly data bytes, with every kind of status mixed in.
            const uint32_t pick = random() % 8;
            b = uint8_t(pick < 5 ? random() % 0x80 : 0x80 + random() % 0x80);
        }
        p.feed(chunk);
        for (const Bytes& m : p.take()) {
            ++messages;
            ASSERT_FALSE(m.empty());
            ASSERT_GE(m[0], 0x80);
            // A system-exclusive message has no fixed length, so its end byte is checked instead.
            // The size check comes first so that F0 alone cannot pass, and the loop stops before
            // the closing F7.
            if (m[0] == 0xF0) {
                ASSERT_GE(m.size(), 2u);
                ASSERT_EQ(m.back(), 0xF7);
                for (size_t k = 1; k + 1 < m.size(); ++k) ASSERT_LT(m[k], 0x80);
            } else {
                // This also rejects stray F4, F5 and F7: their table length is 0, which a
                // non-empty message cannot equal.
                ASSERT_EQ(m.size(), qva::midiMessageLength(m[0]));
                for (size_t k = 1; k < m.size(); ++k) ASSERT_LT(m[k], 0x80);
            }
        }
    }
    // Keeps the test from passing merely because the parser produced next to nothing.
    EXPECT_GT(messages, 100u);
}

TEST(MidiMessageLength, AnswersEveryStatusByte) {
    struct Range {
        // Plain unsigned rather than uint8_t: a byte counter would wrap from FF to 00 and the loop
        // over the last range would never end.
        unsigned first, last, length;
    };
    // A length of 0 stands for bytes that start no fixed-length message: data bytes, F0, the
    // undefined F4 and F5, and F7.
    const Range table[] = {
        {0x00, 0x7F, 0}, {0x80, 0xBF, 3}, {0xC0, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF0, 0}, {0xF1, 0xF1, 2},
        {0xF2, 0xF2, 3}, {0xF3, 0xF3, 2}, {0xF4, 0xF5, 0}, {0xF6, 0xF6, 1}, {0xF7, 0xF7, 0}, {0xF8, 0xFF, 1},
    };
    unsigned covered = 0;
    for (const Range& r : table)
        for (unsigned s = r.first; s <= r.last; ++s, ++covered)
            EXPECT_EQ(qva::midiMessageLength(uint8_t(s)), r.length) << std::hex << s;
    // A gap or an overlap in the ranges above would shift this total away from 256.
    EXPECT_EQ(covered, 256u);
}

} // namespace

namespace {

TEST(ShortMidiMessage, OnlyCompleteWellFormedMessagesAreWritten) {
    struct Case {
        Bytes in;
        Bytes out; // empty: refused and counted
    };
    const Case cases[] = {
        {{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x40}},
        {{0xC1, 0x05, 0x00}, {0xC1, 0x05}}, // bytes past the length are ignored
        {{0xF8}, {0xF8}},
        {{0x90, 0x3C}, {}},       // short
        {{0x90, 0x3C, 0x90}, {}}, // a status byte as data
        {{0x3C, 0x40, 0x00}, {}}, // no status
        {{0xF0, 0x01, 0xF7}, {}}, // system exclusive is not short
        {{0xF5}, {}},
    };
    for (const Case& c : cases) {
        Parsed p;
        // The return value has to agree with the ring: true when a message was written, false when
        // it was refused.
        EXPECT_EQ(qva::writeShortMidiMessage(*p.ring, c.in.data(), uint32_t(c.in.size())), !c.out.empty());
        const Messages got = p.take();
        // A refused input must leave no message at all, which differs from leaving one empty
        // message.
        EXPECT_EQ(got, c.out.empty() ? Messages{} : Messages{c.out});
        EXPECT_EQ(p.ring->droppedCount(), c.out.empty() ? 1u : 0u);
    }
}

} // namespace
