/*
 * Reduces one or two channels of samples to (minimum, maximum) blocks and answers peak queries
 * from them. The build scans the samples once for the finest level, then folds each level into the
 * next until one block per channel is left. A query picks a level from the number of samples it
 * covers, turns its sample range into a block range and folds those blocks. Since whole blocks are
 * read, a result may include peaks from samples just outside the requested range. Lookups depend
 * on the sizes stored at the end of a successful build.
 */
#include "audio_ui/peak_pyramid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qv {

namespace {

// Rounds up, so that a partly covered last block is counted: 513 samples in blocks of 256 give 3.
// Zero and negative input give 0.
int64_t ceilDiv(int64_t a, int64_t m) {
    return a <= 0 ? 0 : (a + m - 1) / m;
}

int64_t clampI64(int64_t v, int64_t lo, int64_t hi) {
    return std::max(lo, std::min(v, hi));
}

// A double to a 64-bit integer by the given rounding, NaN and out-of-range
// values saturated.
int64_t saturatingToInt64(double v) {
    // Casting a NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast. NaN goes to the low end, and callers clamp the result to their
    // own range.
    if (std::isnan(v) || v <= -9.2e18) return INT64_MIN / 2;
    if (v >= 9.2e18) return INT64_MAX / 2;
    return static_cast<int64_t>(v);
}

} // namespace

bool PeakPyramid::build(const PlotDataDescriptor& data, uint32_t base, uint32_t shift) {
    clear();
    // The base must be a power of two because levelFor compares bit widths, and a shift of 0 would
    // make the fold factor 1, so the loop below would never shrink the block count.
    if (base < 16 || !std::has_single_bit(base) || shift < 1 || shift > 16) return false;
    const uint32_t channels = std::min<uint32_t>(data.channelCount, 2);
    if (channels == 0 || data.length == 0) return false;
    const float* src[2] = {data.channel0, data.channel1};
    for (uint32_t c = 0; c < channels; ++c)
        if (src[c] == nullptr) return false;
    const uint64_t n = data.length;
    // Rounds up: 1000 samples with a base of 256 make 4 blocks, the last covering just 232
    // samples.
    uint64_t blocks = (n + base - 1) / base;
    Level level0(blocks * channels);
    for (uint32_t c = 0; c < channels; ++c) {
        const float* x = src[c];
        Pair* out = level0.data() + c * blocks;
        for (uint64_t b = 0; b < blocks; ++b) {
            const uint64_t from = b * base;
            const uint64_t to = std::min<uint64_t>(from + base, n);
            // Starting from the block's first sample rather than from zero keeps a block that lies
            // wholly above or below zero exact.
            float lo = x[from];
            float hi = x[from];
            for (uint64_t j = from + 1; j < to; ++j) {
                lo = std::min(lo, x[j]);
                hi = std::max(hi, x[j]);
            }
            out[b] = {lo, hi};
        }
    }
    levels.push_back(std::move(level0));
    const uint64_t fold = uint64_t{1} << shift;
    // Ends at one block per channel; 4 blocks with a shift of 1 go 4, 2, 1 and so give three
    // levels. Data that fits one base block has level 0 alone.
    while (blocks > 1) {
        const uint64_t next = (blocks + fold - 1) / fold;
        Level level(next * channels);
        // This reference points into the levels vector and must not be used after the push_back
        // below, which may move the elements.
        const Level& below = levels.back();
        for (uint32_t c = 0; c < channels; ++c) {
            const Pair* in = below.data() + c * blocks;
            Pair* out = level.data() + c * next;
            for (uint64_t b = 0; b < next; ++b) {
                const uint64_t to = std::min(b * fold + fold, blocks);
                Pair p = in[b * fold];
                for (uint64_t j = b * fold + 1; j < to; ++j) {
                    p.min = std::min(p.min, in[j].min);
                    p.max = std::max(p.max, in[j].max);
                }
                out[b] = p;
            }
        }
        levels.push_back(std::move(level));
        blocks = next;
    }
    channelCount = channels;
    sampleCount = data.length;
    baseBlock = base;
    levelShift = shift;
    return true;
}

void PeakPyramid::clear() {
    levels.clear();
    channelCount = sampleCount = baseBlock = levelShift = 0;
}

bool PeakPyramid::usable() const {
    if (levels.empty() || channelCount == 0 || baseBlock == 0 || levelShift == 0) return false;
    return std::all_of(levels.begin(), levels.end(),
                       [&](const Level& l) { return l.size() >= channelCount; });
}

// The coarsest level whose blocks are no longer than the samples a lookup
// covers, so a lookup never reads samples more than one block beyond its own.
uint32_t PeakPyramid::levelFor(uint64_t samples) const {
    // Short lookups stop here, which also keeps the unsigned subtraction of logarithms below from
    // wrapping. Example with base 256 and shift 2: 5000 samples have logarithm 12, less 8 for the
    // base, halved gives level 2, whose blocks hold 4096 samples.
    if (samples < baseBlock || levelShift == 0) return 0;
    const uint32_t lg = static_cast<uint32_t>(std::bit_width(samples)) - 1;
    const uint32_t baseLg = static_cast<uint32_t>(std::bit_width(baseBlock)) - 1;
    const uint32_t level = (lg - baseLg) / levelShift;
    return std::min<uint32_t>(level, static_cast<uint32_t>(levels.size() - 1));
}

uint64_t PeakPyramid::blocksPerChannel(uint32_t level) const {
    return levels[level].size() / channelCount;
}

PixelColumn PeakPyramid::fold(uint32_t level, int64_t first, int64_t end, uint32_t channel) const {
    const int64_t blocks = static_cast<int64_t>(blocksPerChannel(level));
    if (blocks == 0) return {};
    // Clamping the start guarantees one readable block even when the range is empty or lies past
    // the last block.
    first = clampI64(first, 0, blocks - 1);
    end = std::min(end, blocks);
    const Pair* p = levels[level].data() + static_cast<int64_t>(channel) * blocks;
    PixelColumn out{p[first].min, p[first].max};
    for (int64_t b = first + 1; b < end; ++b) {
        out.first = std::min(out.first, p[b].min);
        out.second = std::max(out.second, p[b].max);
    }
    return out;
}

PixelColumn PeakPyramid::range(int64_t a, int64_t b, uint32_t channel) const {
    if (levels.empty() || sampleCount == 0 || channel >= channelCount || baseBlock == 0) return {};
    const int64_t count = sampleCount;
    const int64_t lo = clampI64(std::min(a, b), 0, count - 1);
    // The upper end is exclusive and at least one past the lower, so reversed ends are accepted
    // and an empty range reads one sample's block. With base 256, shift 1 and 1000 samples, 300 to
    // 900 spans 600, picks level 1 with blocks of 512, and folds blocks 0 and 1.
    const int64_t hi = std::max(std::min(std::max(a, b), count), lo + 1);
    const uint32_t level = levelFor(static_cast<uint64_t>(std::min<int64_t>(hi - lo, 2147483647)));
    const int64_t m = int64_t{baseBlock} << (level * levelShift);
    return fold(level, lo / m, ceilDiv(hi, m), channel);
}

void PeakPyramid::columns(int32_t z, int32_t span, int32_t n, uint32_t channel, PixelColumns& out) const {
    if (n <= 0) return;
    out.resize(static_cast<size_t>(n));
    const double d = static_cast<double>(span) / n;
    const bool readable = !levels.empty() && sampleCount != 0 && channel < channelCount && baseBlock != 0;
    // Written as a negated comparison so that zero and negative spans both fill the columns with
    // (0, 0) instead of reaching the divisions by d.
    if (!readable || !(d > 0.0)) {
        std::fill(out.begin(), out.end(), PixelColumn{});
        return;
    }
    const int64_t count = sampleCount;
    // Columns starting before sample 0 stay blank: a first sample of -100 at 10 samples per column
    // blanks columns 0 to 9. At the far end the quotient is truncated, so a column reaching partly
    // past the data is blank too.
    int64_t firstColumn = z < 0 ? saturatingToInt64(std::ceil(-static_cast<double>(z) / d)) : 0;
    int64_t endColumn =
        int64_t{z} + span > count ? saturatingToInt64((count - static_cast<double>(z)) / d) : n;
    firstColumn = clampI64(firstColumn, 0, n);
    endColumn = clampI64(endColumn, 0, n);
    // One level serves the whole call, so neighbouring columns are drawn from blocks of the same
    // size. Columns narrower than a base block repeat that block's extremes.
    const uint32_t level = d <= 1.0 ? 0 : levelFor(static_cast<uint64_t>(std::min(d, 4.0e18)));
    const int64_t m = int64_t{baseBlock} << (level * levelShift);
    for (int64_t i = 0; i < n; ++i) {
        if (i < firstColumn || i >= endColumn) {
            out[i] = {};
            continue;
        }
        const int64_t from = clampI64(saturatingToInt64(d * i + z), 0, count - 1);
        // Start rounds down and end rounds up, so neighbours overlap instead of leaving gaps: at
        // 2.5 samples per column from 0, column 0 takes samples 0 to 2 and column 1 takes 2 to 4.
        const int64_t to = clampI64(saturatingToInt64(std::ceil(d * (i + 1) + z)), 0, count);
        out[i] = fold(level, from / m, ceilDiv(to, m), channel);
    }
}

} // namespace qv
