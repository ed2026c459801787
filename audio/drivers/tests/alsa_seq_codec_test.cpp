/*
 * Checks conversion between ALSA sequencer events and raw MIDI messages in both directions. Events
 * go through the codec's deliver into a ring, and take() drains that ring so a test can compare
 * whole messages. The round trip runs the other way first: encode hands events to a callback,
 * which delivers them to a second codec. The codec keeps an unfinished SysEx between calls, so the
 * order of deliver and resetInput matters.
 */
#include "audio/drivers/alsa_seq_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/midi/midi_ring.h"

namespace qva {
namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

struct CodecFixture : ::testing::Test {
    AlsaSeqCodec codec;
    std::unique_ptr<MidiRing> ring = std::make_unique<MidiRing>();
    std::unique_ptr<MidiMessageBatch> batch = std::make_unique<MidiMessageBatch>();

    void SetUp() override { ASSERT_TRUE(codec.valid()); }
    Messages take() {
        Messages out;
        // The batch is reused, so it is emptied first and holds just what this read brings.
        batch->clear();
        ring->read(*batch);
        for (uint32_t i = 0; i < batch->count; ++i)
            out.emplace_back(batch->packets[i].bytes, batch->packets[i].bytes + batch->packets[i].length);
        return out;
    }
    // The event points into chunk rather than copying it, so chunk must outlive the event's use;
    // the non-const reference also rules out a temporary.
    static snd_seq_event_t sysex(Bytes& chunk) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_sysex(&ev, chunk.size(), chunk.data());
        return ev;
    }
};

TEST_F(CodecFixture, EventsBecomeWholeMessagesWithTheirStatusBytes) {
    std::vector<snd_seq_event_t> events(7);
    for (snd_seq_event_t& ev : events) snd_seq_ev_clear(&ev);
    snd_seq_ev_set_noteon(&events[0], 3, 64, 90);
    snd_seq_ev_set_noteon(&events[1], 3, 65, 91); // same status: still carries it
    snd_seq_ev_set_controller(&events[2], 0, 7, 100);
    snd_seq_ev_set_pgmchange(&events[3], 9, 5);
    // Bend is signed around zero, while the wire form is 14-bit with centre 0x2000: low seven bits
    // 0x00, high seven 0x40.
    snd_seq_ev_set_pitchbend(&events[4], 1, 0);
    events[5].type = SND_SEQ_EVENT_CLOCK;
    events[6].type = SND_SEQ_EVENT_PORT_SUBSCRIBED; // not a MIDI message
    for (const snd_seq_event_t& ev : events) codec.deliver(ev, *ring);
    EXPECT_EQ(
        take(),
        (Messages{{0x93, 64, 90}, {0x93, 65, 91}, {0xB0, 7, 100}, {0xC9, 5}, {0xE1, 0x00, 0x40}, {0xF8}}));
    EXPECT_EQ(ring->droppedCount(), 0u);
}

TEST_F(CodecFixture, SysExChunksAreJoined) {
    // The 0xF8 clock byte interrupts the SysEx; it comes out first, as its own message, and is
    // left out of the joined one.
    Bytes first = {0xF0, 0x7D, 0x01}, second = {0x02, 0xF8, 0x03, 0xF7};
    codec.deliver(sysex(first), *ring);
    EXPECT_TRUE(take().empty());
    codec.deliver(sysex(second), *ring);
    EXPECT_EQ(take(), (Messages{{0xF8}, {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}}));

    // A reset forgets the unfinished message.
    codec.deliver(sysex(first), *ring);
    codec.resetInput();
    Bytes tail = {0x05, 0xF7};
    codec.deliver(sysex(tail), *ring);
    EXPECT_TRUE(take().empty());
}

TEST_F(CodecFixture, MessagesSurviveEncodingAndDecoding) {
    AlsaSeqCodec reader;
    struct Sink {
        AlsaSeqCodec* reader;
        MidiRing* ring;
        std::vector<snd_seq_event_type_t> types;
        size_t largest = 0;
    } sink{&reader, ring.get(), {}, 0};
    // A lambda without captures can serve as a plain function pointer, so its state travels
    // through arg.
    auto out = [](void* arg, snd_seq_event_t& ev) {
        Sink& s = *static_cast<Sink*>(arg);
        s.types.push_back(ev.type);
        if (ev.type == SND_SEQ_EVENT_SYSEX) s.largest = std::max<size_t>(s.largest, ev.data.ext.len);
        s.reader->deliver(ev, *s.ring);
        return true;
    };
    Bytes longSysEx(3000, 0x11);
    longSysEx.front() = 0xF0;
    longSysEx.back() = 0xF7;
    const Messages messages = {{0x90, 60, 127}, {0xC2, 7}, {0xD1, 33}, {0xA0, 60, 5},
                               {0xF8},          {0xFA},    longSysEx,  {0x80, 60, 0}};
    for (const Bytes& m : messages) EXPECT_TRUE(codec.encode(m.data(), uint32_t(m.size()), out, &sink));
    EXPECT_EQ(take(), messages);
    EXPECT_LE(sink.largest, AlsaSeqCodec::kSysExChunk); // went out in pieces
    EXPECT_GT(sink.types.size(), messages.size());

    // A sink that refuses stops the message.
    int calls = 0;
    auto refuse = [](void* arg, snd_seq_event_t&) {
        ++*static_cast<int*>(arg);
        return false;
    };
    EXPECT_FALSE(codec.encode(longSysEx.data(), uint32_t(longSysEx.size()), refuse, &calls));
    // The refusal of the first piece ends the encoding, so no later piece is offered.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(codec.encode(longSysEx.data(), 0, out, &sink));
}

} // namespace
} // namespace qva
