#pragma once
// Pre-reduced (minimum, maximum) blocks of channel data at growing block
// sizes, so that a column over many samples reads a few blocks instead.
// Level k summarises blocks of base << (k * shift) samples; within a level
// channel c's blocks are pairs c * B .. (c + 1) * B - 1, B being the level's
// pair count divided by the channel count.
#include <cstdint>
#include <vector>

#include "audio_ui/waveform_decimation.h"

namespace qv {

class PeakPyramid {
public:
    struct Pair {
        float min = 0.0f;
        float max = 0.0f;
    };
    using Level = std::vector<Pair>;

    // Builds from the data with a base block size (a power of two, at least
    // 16) and a level shift (at least 1); false, leaving the pyramid empty,
    // for other sizes or data without samples or channels.
    bool build(const PlotDataDescriptor& data, uint32_t baseBlock, uint32_t levelShift);
    void clear();

    // True when there is a level and every level holds at least one block
    // per channel; the lookups need nothing more.
    bool usable() const;

    // The (min, max) over samples lo..hi of a channel; (0, 0) when there is
    // nothing to read.
    PixelColumn range(int64_t lo, int64_t hi, uint32_t channel) const;
    // Fills count columns over span samples from the first; columns outside
    // the data are (0, 0).
    void columns(int32_t firstSample, int32_t sampleSpan, int32_t columnCount, uint32_t channel,
                 PixelColumns& out) const;

    std::vector<Level> levels;
    uint32_t channelCount = 0;
    uint32_t sampleCount = 0;
    uint32_t baseBlock = 0;
    uint32_t levelShift = 0;

private:
    uint32_t levelFor(uint64_t samples) const;
    uint64_t blocksPerChannel(uint32_t level) const;
    // Folds the channel's blocks first..end - 1 of a level (the first alone
    // when end <= first + 1).
    PixelColumn fold(uint32_t level, int64_t firstBlock, int64_t endBlock, uint32_t channel) const;
};

} // namespace qv
