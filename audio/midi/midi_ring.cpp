/*
 * Carries whole MIDI messages from a producer thread to a consumer thread through a byte ring, and
 * merges a block's events with raw messages into one output stream. write copies header and bytes
 * beyond the published write position, then publishes both with a single store; read drains them
 * into a batch through pushMidiMessage and hands the space back by storing the read position. Each
 * side stores only its own position, so neither needs a lock. mergeMidiOutput does not touch a
 * ring and works on arrays already filled.
 */
#include "audio/midi/midi_ring.h"

#include <cstring>

#include "audio/midi_event.h"

namespace qva {

namespace {

void putLe32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getLe32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

} // namespace

void MidiRing::copyIn(uint64_t position, const uint8_t* bytes, uint32_t size) {
    const uint32_t at = static_cast<uint32_t>(position % kSize);
    // Splits the copy in at most two pieces, so size must not exceed kSize. Position 65532 with
    // size 8 gives at = 65532 and first = 4; the other 4 bytes go to data[0..3].
    const uint32_t first = size < kSize - at ? size : kSize - at;
    std::memcpy(data + at, bytes, first);
    if (first < size) std::memcpy(data, bytes + first, size - first);
}

void MidiRing::copyOut(uint64_t position, uint8_t* out, uint32_t size) const {
    const uint32_t at = static_cast<uint32_t>(position % kSize);
    const uint32_t first = size < kSize - at ? size : kSize - at;
    std::memcpy(out, data + at, first);
    if (first < size) std::memcpy(out + first, data, size - first);
}

bool MidiRing::write(uint32_t time, const uint8_t* bytes, uint32_t size) {
    if (size == 0 || bytes == nullptr) return false;
    const uint64_t w = writePosition.load(std::memory_order_relaxed);
    // Pairs with the release store at the end of read: space is overwritten only after the
    // consumer has finished reading it.
    const uint64_t r = readPosition.load(std::memory_order_acquire);
    const uint64_t free = kSize - (w - r);
    // The sum is taken in 64 bits, as a size near the 32-bit limit would otherwise wrap to a small
    // number and seem to fit.
    if (uint64_t(size) + kHeaderSize > free) {
        countDrop();
        return false;
    }
    uint8_t header[kHeaderSize];
    putLe32(header, size);
    putLe32(header + 4, time);
    copyIn(w, header, kHeaderSize);
    copyIn(w + kHeaderSize, bytes, size);
    writePosition.store(w + kHeaderSize + size, std::memory_order_release);
    return true;
}

bool MidiRing::writeCallback(void* ring, uint32_t time, const uint8_t* bytes, uint32_t size) {
    return ring != nullptr && static_cast<MidiRing*>(ring)->write(time, bytes, size);
}

uint32_t MidiRing::read(MidiMessageBatch& batch) {
    const uint64_t w = writePosition.load(std::memory_order_acquire);
    uint64_t r = readPosition.load(std::memory_order_relaxed);
    uint32_t moved = 0;
    bool full = false;
    while (w - r >= kHeaderSize) {
        uint8_t header[kHeaderSize];
        copyOut(r, header, kHeaderSize);
        const uint32_t size = getLe32(header);
        const uint32_t time = getLe32(header + 4);
        // The writer publishes a header only together with all of its
        // bytes, so a size it could not have written, or one that reaches
        // beyond what was written, means the ring is corrupt. There is no
        // way to find the next header again: drop what was written.
        if (size == 0 || size > kMaxMessage || uint64_t(size) > w - r - kHeaderSize) {
            countDrop();
            r = w;
            break;
        }
        // Tested before the push, so a full batch leaves the message in the ring instead of append
        // refusing it and counting a drop.
        if (batch.count >= MidiMessageBatch::kMaxPackets || size > MidiMessageBatch::kMaxBytes - batch.used) {
            full = true;
            break;
        }
        const uint32_t at = static_cast<uint32_t>((r + kHeaderSize) % kSize);
        const uint8_t* bytes = data + at;
        if (size > kSize - at) {
            copyOut(r + kHeaderSize, unwrapped, size);
            bytes = unwrapped;
        }
        if (!pushMidiMessage(batch, time, bytes, size)) {
            // Marks a deliberate stop; without it the check after the loop would take the waiting
            // message for a corrupt tail and discard it.
            full = true;
            break;
        }
        ++moved;
        r += kHeaderSize + size;
    }
    if (!full && r != w) {
        // A tail shorter than a header: equally impossible from the writer.
        countDrop();
        r = w;
    }
    readPosition.store(r, std::memory_order_release);
    return moved;
}

bool pushMidiMessage(MidiMessageBatch& batch, uint32_t time, const uint8_t* bytes, uint32_t size) {
    if (size == 0 || bytes == nullptr) return false;
    return batch.append(time, bytes, size);
}

uint32_t mergeMidiOutput(const EventRecord* events, uint32_t eventCount, const MidiMessageBatch* raw,
                         MidiByteSink sink, void* argument) {
    if (sink == nullptr) return 0;
    if (events == nullptr) eventCount = 0;
    const uint32_t rawCount = raw != nullptr ? raw->count : 0;
    uint32_t e = 0, m = 0, sent = 0;
    while (e < eventCount || m < rawCount) {
        // The <= lets the event win a tie. When raw is null, rawCount is 0, so m >= rawCount holds
        // and raw is not dereferenced.
        if (e < eventCount && (m >= rawCount || events[e].offset <= raw->packets[m].offset)) {
            uint8_t bytes[3];
            const uint32_t length = eventToMidi(events[e], bytes);
            if (length > 0) {
                sink(argument, events[e].offset, bytes, length);
                ++sent;
            }
            ++e;
        } else {
            const MidiMessage& message = raw->packets[m];
            if (message.length > 0 && message.bytes != nullptr) {
                sink(argument, message.offset, message.bytes, message.length);
                ++sent;
            }
            ++m;
        }
    }
    return sent;
}

} // namespace qva
