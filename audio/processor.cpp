/*
 * Collects a block's raw MIDI packets in fixed storage, puts them in time order, and converts a
 * tail in seconds to samples.
 */
#include "audio/processor.h"

#include <cmath>
#include <cstring>

namespace qva {

bool MidiMessageBatch::append(uint32_t offset, const uint8_t* data, uint32_t length) {
    // used never exceeds kMaxBytes, so the subtraction cannot wrap, whereas used + length could.
    if (count >= kMaxPackets || length > kMaxBytes - used) {
        ++dropped;
        return false;
    }
    if (length > 0) std::memcpy(bytes + used, data, length);
    packets[count] = {offset, length, bytes + used};
    ++count;
    used += length;
    return true;
}

void MidiMessageBatch::sort() {
    for (uint32_t i = 1; i < count; ++i) {
        const MidiMessage m = packets[i];
        uint32_t j = i;
        // The strict comparison keeps packets with equal offsets in arrival order.
        while (j > 0 && packets[j - 1].offset > m.offset) {
            packets[j] = packets[j - 1];
            --j;
        }
        packets[j] = m;
    }
}

uint64_t hostTailSamples(float tailSeconds, double sampleRate) {
    // The negated tests also turn NaN into 0.
    if (!(tailSeconds > 0.0f) || !(sampleRate > 0.0)) return 0;
    const double samples = std::trunc(static_cast<double>(tailSeconds) * sampleRate);
    // Converting a double beyond the integer's range is undefined, so huge or infinite tails
    // saturate.
    return samples >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(samples);
}

} // namespace qva
