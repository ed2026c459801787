#pragma once
// Named channel layouts of buses and the mapping from channel counts.

#include <cstdint>

namespace qva {

struct ChannelLayout {
    const char* name;
    uint8_t channels;
    uint8_t speakers[23]; // speaker position codes; 19 marks an ambisonic component
};

constexpr uint8_t kLayoutCount = 18;
constexpr uint8_t kLayoutNone = 0;
constexpr uint8_t kLayoutDiscrete = 1;
constexpr uint8_t kLayoutMono = 2;
constexpr uint8_t kLayoutStereo = 3;

// Codes 18 and above give entry 0 ("None").
const ChannelLayout& channelLayoutInfo(uint32_t code);
// 0 -> 0, 1 -> Mono, 2 -> Stereo, any other count -> Discrete.
uint8_t busLayoutCode(uint16_t channels);

} // namespace qva
