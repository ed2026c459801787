#pragma once
// Conversion between raw MIDI short messages and event records.

#include <cstdint>

#include "audio/processor.h"

namespace qva {

// False for empty input, running-status data bytes, system messages and
// messages shorter than their kind needs. The offset is left 0.
bool parseMidiMessage(const uint8_t* bytes, uint32_t length, EventRecord& out);
// Writes 0, 2 or 3 bytes.
uint32_t eventToMidi(const EventRecord& event, uint8_t out[3]);

} // namespace qva
