/*
 * Translates between channel counts, one-byte layout codes and table entries, and checks a plugin
 * descriptor's buses and parameter groups for consistency. Lookup and validation both obtain a bus
 * configuration through channelLayouts, so descriptors with and without an explicit configuration
 * list take the same path.
 */
#include "audio/channel_layout.h"

#include <set>

#include "audio/plugin_descriptor.h"

namespace qva {

namespace {

constexpr uint8_t A = 19; // ambisonic component

// The position in this table is the layout code, so the order must agree with the kLayout
// constants and with codes stored in descriptors.
const ChannelLayout kLayouts[kLayoutCount] = {
    {"None", 0, {}},
    {"Discrete", 0, {}},
    {"Mono", 1, {0}},
    {"Stereo", 2, {1, 2}},
    {"3.0", 3, {1, 2, 3}},
    {"Quad", 4, {1, 2, 5, 6}},
    {"5.0", 5, {1, 2, 3, 5, 6}},
    {"5.1", 6, {1, 2, 3, 4, 5, 6}},
    {"7.0", 7, {1, 2, 3, 7, 8, 9, 10}},
    {"7.1", 8, {1, 2, 3, 4, 7, 8, 9, 10}},
    {"5.1.2", 8, {1, 2, 3, 4, 5, 6, 15, 16}},
    {"5.1.4", 10, {1, 2, 3, 4, 5, 6, 13, 14, 17, 18}},
    {"7.1.2", 10, {1, 2, 3, 4, 7, 8, 9, 10, 15, 16}},
    {"7.1.4", 12, {1, 2, 3, 4, 7, 8, 9, 10, 13, 14, 17, 18}},
    {"9.1.6", 16, {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    {"Ambisonic 1", 4, {A, A, A, A}},
    {"Ambisonic 2", 9, {A, A, A, A, A, A, A, A, A}},
    {"Ambisonic 3", 16, {A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A}},
};

// The Discrete entry has 0 channels in the table, so its size comes from the count the descriptor
// declares.
uint32_t channelsOf(uint8_t code, uint16_t declared) {
    return code == kLayoutDiscrete ? declared : channelLayoutInfo(code).channels;
}

} // namespace

const ChannelLayout& channelLayoutInfo(uint32_t code) {
    return kLayouts[code < kLayoutCount ? code : 0];
}

uint8_t busLayoutCode(uint16_t channels) {
    switch (channels) {
    case 0:
        return kLayoutNone;
    case 1:
        return kLayoutMono;
    case 2:
        return kLayoutStereo;
    default:
        return kLayoutDiscrete;
    }
}

// Packs the input code into the low byte and the output code into the high byte. One input and two
// outputs without a list give Mono 2 and Stereo 3, that is 0x0302. An index past the list falls
// back to configuration 0.
uint16_t PluginDescriptor::channelLayouts(uint16_t configuration) const {
    if (busConfigCount > 0 && busConfigs != nullptr)
        return busConfigs[configuration < busConfigCount ? configuration : 0];
    return static_cast<uint16_t>(busLayoutCode(mainInputs) | (busLayoutCode(mainOutputs) << 8));
}

int32_t PluginDescriptor::findLayout(uint8_t inputCode, uint8_t outputCode) const {
    // Without a list there is still one configuration, the one derived from the channel counts,
    // and it has index 0.
    const uint32_t count = busConfigCount > 0 ? busConfigCount : 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t c = channelLayouts(static_cast<uint16_t>(i));
        if ((c & 0xFF) == inputCode && (c >> 8) == outputCode) return static_cast<int32_t>(i);
    }
    return -1;
}

bool PluginDescriptor::validateLayouts() const {
    if (busConfigCount > 0 && busConfigs == nullptr) return false;
    const uint16_t first = channelLayouts(0);
    if (channelsOf(first & 0xFF, mainInputs) != mainInputs) return false;
    if (channelsOf(first >> 8, mainOutputs) != mainOutputs) return false;
    const uint32_t count = busConfigCount > 0 ? busConfigCount : 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t c = channelLayouts(static_cast<uint16_t>(i));
        const uint8_t in = c & 0xFF, out = c >> 8;
        if (channelsOf(in, mainInputs) > 16 || channelsOf(out, mainOutputs) > 16) return false;
        // A configuration may neither drop the main input nor add one the descriptor lacks.
        if ((in == 0) != (mainInputs == 0)) return false;
    }
    return true;
}

bool PluginDescriptor::validateGroups() const {
    if (groupCount > 0) {
        if (groups == nullptr) return false;
        std::set<int32_t> seen;
        for (uint32_t i = 0; i < groupCount; ++i) {
            const ParameterGroup& g = groups[i];
            if (g.id < 1 || !seen.insert(g.id).second) return false;
            // A parent is -1 or the index of an earlier group, which rules out cycles.
            if (g.parent < -1 || g.parent >= static_cast<int32_t>(i)) return false;
        }
    }
    if (parameterGroups != nullptr && parameters != nullptr) {
        for (uint32_t i = 0; i < parameterCount; ++i)
            if (parameterGroups[i] > groupCount) return false;
    }
    return true;
}

uint16_t PluginDescriptor::savedParameterCount() const {
    uint16_t n = 0;
    for (uint32_t i = 0; parameters != nullptr && i < parameterCount; ++i)
        if ((parameters[i].flags & kParamNotSaved) == 0) ++n;
    return n;
}

} // namespace qva
