/*
 * Cuts a byte stream into whole messages and writes them to a MidiRing. parse tests each byte in a
 * fixed order: real-time, open system-exclusive message, open short message, and last the start of
 * something new. What is unfinished stays in the MidiBuffer between calls, so each stream needs
 * its own; inSysEx and pendingExpected are not both set at once.
 */
#include "audio/midi/midi_stream_parser.h"

#include <new>

#include "audio/midi/midi_ring.h"

namespace qva {

uint32_t midiMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xC0) return 3; // note off, note on, poly pressure, control change
    if (status < 0xE0) return 2; // program change, channel pressure
    if (status < 0xF0) return 3; // pitch bend
    switch (status) {
    case 0xF1:
        return 2; // time code quarter frame
    case 0xF2:
        return 3; // song position
    case 0xF3:
        return 2; // song select
    case 0xF6:
        return 1; // tune request
    case 0xF0:    // system exclusive: open length
    case 0xF4:
    case 0xF5: // undefined
    case 0xF7:
        return 0;
    default:
        return 1; // real-time
    }
}

bool writeShortMidiMessage(MidiRing& ring, const uint8_t* bytes, uint32_t size) {
    if (bytes == nullptr || size == 0) return false;
    const uint32_t length = midiMessageLength(bytes[0]);
    bool valid = length != 0 && size >= length;
    // Reads data bytes only while valid holds, so the size test above keeps k inside the input: 90
    // 3C with size 2 needs 3 and is refused unread.
    for (uint32_t k = 1; valid && k < length; ++k) valid = bytes[k] < 0x80;
    if (!valid) {
        ring.countDrop();
        return false;
    }
    return ring.write(0, bytes, length);
}

// A failed allocation leaves bytes null instead of throwing; parse then drops system-exclusive
// messages as overflowed, while short messages still pass.
MidiBuffer::MidiBuffer() : bytes(new (std::nothrow) uint8_t[kCapacity]) {}

void MidiBuffer::reset() {
    length = 0;
    inSysEx = 0;
    overflow = 0;
    pendingLength = 0;
    pendingExpected = 0;
}

void MidiStreamParser::parse(MidiBuffer& s, const uint8_t* bytes, uint32_t count, MidiRing& ring) {
    if (bytes == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        // Comes before the state checks so that an open message is left untouched: F0 01 F8 02 F7
        // gives F8, then F0 01 02 F7.
        if (b >= 0xF8) {
            ring.write(0, &b, 1);
            continue;
        }
        if (s.inSysEx) {
            if (b < 0x80 || b == 0xF7) {
                if (s.length < MidiBuffer::kCapacity && s.bytes)
                    s.bytes[s.length++] = b;
                else
                    s.overflow = 1;
                if (b == 0xF7) {
                    if (s.overflow)
                        ring.countDrop();
                    else
                        ring.write(0, s.bytes.get(), s.length);
                    s.inSysEx = 0;
                    s.overflow = 0;
                    s.length = 0;
                }
                continue;
            }
            // Another status byte ends the unfinished message.
            ring.countDrop();
            // No continue follows: b goes on to the checks below and starts its own message, so F0
            // 01 90 3C 40 still delivers 90 3C 40.
            s.inSysEx = 0;
            s.overflow = 0;
            s.length = 0;
        }
        if (s.pendingExpected != 0) {
            if (b < 0x80) {
                // The index stays within pending: pendingLength starts at 1, and the message is
                // closed on reaching pendingExpected, at most 3.
                s.pending[s.pendingLength++] = b;
                if (s.pendingLength == s.pendingExpected) {
                    ring.write(0, s.pending, s.pendingLength);
                    s.pendingExpected = 0;
                    s.pendingLength = 0;
                }
                continue;
            }
            ring.countDrop();
            s.pendingExpected = 0;
            s.pendingLength = 0;
        }
        if (b < 0x80) continue; // no running status
        if (b == 0xF0) {
            s.inSysEx = 1;
            s.overflow = 0;
            s.length = 0;
            if (s.bytes)
                s.bytes[s.length++] = b;
            else
                s.overflow = 1;
            continue;
        }
        const uint32_t length = midiMessageLength(b);
        if (length == 0) continue; // 0xF4, 0xF5, 0xF7
        if (length == 1) {
            ring.write(0, &b, 1);
            continue;
        }
        s.pending[0] = b;
        s.pendingLength = 1;
        s.pendingExpected = static_cast<uint8_t>(length);
    }
}

} // namespace qva
