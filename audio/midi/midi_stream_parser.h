#pragma once
// Splitting a raw MIDI byte stream into whole messages.

#include <cstdint>
#include <memory>

namespace qva {

struct MidiRing;

// Length of a message by its status byte: 0 for data bytes, 0xF0 (its length
// is open), the undefined 0xF4 and 0xF5 and 0xF7; 1, 2 or 3 otherwise.
uint32_t midiMessageLength(uint8_t status);

// Writes one complete short message (status byte first) into ring with time
// 0: its length comes from its status byte, and bytes beyond it are ignored.
// A data byte or 0xF0/0xF4/0xF5/0xF7 as status, a message shorter than its
// status calls for, or a data byte above 0x7F is refused and counted in the
// ring's dropped count.
bool writeShortMidiMessage(MidiRing& ring, const uint8_t* bytes, uint32_t size);

// The state one stream carries from one chunk of bytes to the next: the
// system-exclusive message being assembled and the short message still
// waiting for data bytes.
struct MidiBuffer {
    static constexpr uint32_t kCapacity = 65528; // the largest message a ring takes

    MidiBuffer();
    // Forgets any unfinished message.
    void reset();
    bool valid() const { return bytes != nullptr; }

    std::unique_ptr<uint8_t[]> bytes; // system-exclusive assembly, kCapacity bytes
    uint32_t length = 0;
    uint8_t inSysEx = 0;
    uint8_t overflow = 0; // the current system-exclusive message outgrew the buffer
    uint8_t pending[3] = {};
    uint8_t pendingLength = 0;   // bytes of the unfinished short message
    uint8_t pendingExpected = 0; // its full length, 0 when none is open
};

struct MidiStreamParser {
    // Writes every complete message of the stream into ring with time 0, in
    // stream order:
    // - real-time bytes (0xF8-0xFF) go out alone at once, wherever they
    //   appear, and interrupt nothing;
    // - a system-exclusive message goes out when its 0xF7 arrives; one
    //   longer than kCapacity is dropped;
    // - a short message goes out when its last data byte arrives, so one
    //   split between chunks is joined;
    // - a status byte that arrives before the open message is complete ends
    //   that message, which is dropped and counted in the ring's dropped
    //   count, and starts its own;
    // - data bytes with no open message (there is no running status), 0xF4,
    //   0xF5 and a lone 0xF7 are ignored.
    // No byte above 0x7F ever appears as data of a message.
    //
    // This is deliberately stricter than splitting the buffer by the
    // lengths of its status bytes alone, which writes a message cut off at
    // the end of a buffer short ("90 3C" as a two-byte note-on) and takes a
    // status byte met inside a message as its data ("90 3C 90 40" as
    // 90 3C 90, with 40 left over): a receiver must never see a note-on
    // without its velocity, or a status byte as a velocity.
    static void parse(MidiBuffer& state, const uint8_t* bytes, uint32_t count, MidiRing& ring);
};

} // namespace qva
