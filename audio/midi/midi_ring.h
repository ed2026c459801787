#pragma once
// Lock-free rings of whole MIDI messages between one producer thread and one
// consumer thread, the batch append used when draining them, and the output
// merge that turns a block's output events and raw messages into one
// time-ordered stream.
//
// A message in the ring is an 8-byte header {u32 size, u32 time}, both
// little-endian, followed by its bytes. Header and bytes each wrap around the
// end of the data on their own. Positions only grow; position p addresses
// data[p % kSize].

#include <atomic>
#include <cstdint>

#include "audio/processor.h"

namespace qva {

struct MidiRing {
    static constexpr uint32_t kSize = 65536;
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kMaxMessage = kSize - kHeaderSize; // 65528

    uint8_t data[kSize] = {};
    // The reader joins a message that wraps around the end of data here.
    uint8_t unwrapped[kSize] = {};
    std::atomic<uint64_t> readPosition{0};  // written by the consumer only
    std::atomic<uint64_t> writePosition{0}; // written by the producer only
    // Messages that did not fit, were malformed or were found corrupt.
    std::atomic<uint64_t> dropped{0};

    // Producer. Appends one message whole, or counts it in dropped and
    // answers false when it does not fit. Size 0 or null bytes: false, not
    // counted.
    bool write(uint32_t time, const uint8_t* bytes, uint32_t size);
    // Consumer. Moves whole messages into batch until the ring is empty or
    // the batch cannot take the next one (which then stays in the ring).
    // Answers how many moved.
    uint32_t read(MidiMessageBatch& batch);

    // The byte-sink form of write: sink argument = the ring.
    static bool writeCallback(void* ring, uint32_t time, const uint8_t* bytes, uint32_t size);

    uint64_t bytesUsed() const {
        return writePosition.load(std::memory_order_acquire) - readPosition.load(std::memory_order_acquire);
    }
    uint64_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }
    // Either side: one more message lost.
    void countDrop() { dropped.fetch_add(1, std::memory_order_relaxed); }

private:
    void copyIn(uint64_t position, const uint8_t* bytes, uint32_t size);
    void copyOut(uint64_t position, uint8_t* out, uint32_t size) const;
};

// Appends one message to a batch. Size 0 or null bytes: false without
// counting; a full batch (1024 entries, or fewer than size bytes free) counts
// a drop and answers false.
bool pushMidiMessage(MidiMessageBatch& batch, uint32_t time, const uint8_t* bytes, uint32_t size);

using MidiByteSink = bool (*)(void* argument, uint32_t time, const uint8_t* bytes, uint32_t size);

// Walks the output events (sorted by offset) and the raw messages (sorted by
// time; null for none) together and hands every message to the sink in time
// order; at equal times the event goes first. Events that convert to no MIDI
// bytes are skipped. Answers how many messages reached the sink.
uint32_t mergeMidiOutput(const EventRecord* events, uint32_t eventCount, const MidiMessageBatch* raw,
                         MidiByteSink sink, void* argument);

} // namespace qva
