// A raw MIDI byte stream of any bytes, cut into chunks where the input
// says: every message the parser writes is whole, starts with a status
// byte, has the length its status calls for (system exclusive: 0xF0 to
// 0xF7) and carries no byte above 0x7F as data.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "audio/midi/midi_ring.h"
#include "audio/midi/midi_stream_parser.h"
#include "audio/processor.h"

namespace {

void check(const qva::MidiMessageBatch& batch) {
    for (uint32_t i = 0; i < batch.count; ++i) {
        const qva::MidiMessage& m = batch.packets[i];
        if (m.length == 0) std::abort();
        const uint8_t* b = m.bytes;
        if (b[0] < 0x80) std::abort();
        if (b[0] == 0xF0) {
            if (m.length < 2 || b[m.length - 1] != 0xF7) std::abort();
            for (uint32_t k = 1; k + 1 < m.length; ++k)
                if (b[k] > 0x7F) std::abort();
            continue;
        }
        if (m.length != qva::midiMessageLength(b[0])) std::abort();
        for (uint32_t k = 1; k < m.length; ++k)
            if (b[k] > 0x7F) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    static auto ring = std::make_unique<qva::MidiRing>();
    static auto batch = std::make_unique<qva::MidiMessageBatch>();
    qva::MidiBuffer state;
    // The first byte sets the chunk length (1 .. 256 bytes).
    const size_t chunk = size_t(data[0]) + 1;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        qva::MidiStreamParser::parse(state, data + at, uint32_t(n), *ring);
        do {
            batch->clear();
            ring->read(*batch);
            check(*batch);
        } while (batch->count > 0);
    }
    return 0;
}
