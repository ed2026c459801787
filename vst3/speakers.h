#pragma once
// The VST3 speaker bits of the runtime's channel layouts, and the maps
// between the runtime's channel order and the host's (ascending bits).

#include <cstdint>

namespace qva {

// The speaker arrangement of a layout code; code 1 (discrete) gives bits
// 0 .. count - 1. Codes above 17 count as 0 (none).
uint64_t speakerArrangementFor(uint8_t code, uint32_t count, bool variant);
uint64_t speakerArrangementForCount(uint32_t count);
bool layoutHasVariant(uint8_t code);
// True when the arrangement is the layout's; variant tells which order matched.
bool matchesArrangement(uint64_t arrangement, uint8_t code, uint32_t count, bool& variant);
// map[i]: the host buffer index of runtime channel i (16 entries written).
void channelOrderFor(uint8_t code, uint32_t count, bool variant, uint8_t* map);

} // namespace qva
