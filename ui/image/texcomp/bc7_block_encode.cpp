// Encoding one 4 x 4 block: the choice between modes 6 and 1 (opaque) or
// 6, 5 and 7 (with transparency), the two-subset partition search, mode
// 5's alpha and the packing of the bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ui/image/texcomp/bc7_encoder_parts.h"
#include "ui/image/texcomp/bc7_tables.h"

namespace qv::texcomp {

// Turns 16 RGBA pixels into one 16-byte BC7 block. The two encode functions fit mode 6 first and
// try other modes only while some error is left; a candidate replaces the current one only when
// its error is strictly lower. Two-subset modes pick one partition by a cheap estimate, walking
// this order, and run the full fit on that one alone. Candidates stay in block pixel order until
// packBc7Block applies the anchor rule and writes the bits. The first 35 entries are exactly
// partitions 0 to 34, with 34 last, which estimatePartition relies on.
const uint8_t kPartitionSearchOrder[64] = {
    0,  13, 1,  2,  15, 14, 10, 16, 3,  23, 26, 6,  7,  21, 19, 29, 8,  4,  9,  20, 5,  31,
    22, 17, 18, 11, 12, 30, 24, 25, 28, 27, 32, 33, 34, 45, 46, 51, 49, 50, 48, 38, 39, 37,
    53, 52, 54, 36, 57, 58, 55, 41, 40, 42, 43, 59, 44, 56, 47, 35, 60, 63, 62, 61,
};

namespace {

// Bit k + 1: tried when the key partition is k. All set: always tried.
constexpr uint32_t keys(std::initializer_list<uint32_t> list) {
    uint32_t mask = 0;
    // For example keys({0, 1, 7}) sets bits 1, 2 and 8, giving 0x106.
    for (uint32_t k : list) mask |= 1u << (k + 1);
    return mask;
}
constexpr uint32_t kAll = 0xFFFFFFFFu;
// Indexed by partition number, not by search position. The keys named are all among the first 14
// partitions searched, since the key is the best of those.
constexpr uint32_t kPartitionFilter[36] = {
    kAll,
    kAll,
    kAll,
    kAll,
    kAll,
    keys({0, 1, 7}),
    kAll,
    kAll,
    kAll,
    keys({1, 7, 15}),
    kAll,
    kAll,
    keys({7, 13, 15}),
    kAll,
    kAll,
    kAll,
    kAll,
    kAll,
    keys({13, 14}),
    keys({13, 15, 21}),
    keys({13, 16, 23}),
    kAll,
    kAll,
    kAll,
    kAll,
    keys({0, 1, 14, 16, 23}),
    kAll,
    kAll,
    kAll,
    kAll,
    keys({13, 14, 15, 16}),
    kAll,
    kAll,
    keys({0, 1, 2, 3, 23, 26}),
    keys({10, 13, 14, 15, 16, 26}),
    kAll,
};

// The pixels of one subset, packed, with their block positions.
struct Subset {
    // Room for all 16 pixels, so no split can overflow. The positions lead from an index in the
    // subset back to its pixel in the block.
    uint8_t pixels[64];
    uint8_t positions[16];
    uint32_t count = 0;
};

void split(const uint8_t pixels[64], uint32_t partition, Subset (&subsets)[2]) {
    subsets[0].count = subsets[1].count = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        // Bit i of the partition's mask names the subset of pixel i.
        Subset& s = subsets[(kPartitions2[partition] >> i) & 1];
        std::memcpy(s.pixels + 4 * s.count, pixels + 4 * i, 4);
        s.positions[s.count++] = uint8_t(i);
    }
}

// Estimates a subset's error without a real fit: the ends are the minimum and maximum of each
// channel, left unquantised, and each pixel takes a palette entry by its projection on the line
// between them. Channels that fall while others rise lie off this line, so the result serves to
// rank partitions, not as the final error. A flat subset gives 0.
template <unsigned Channels, unsigned Weights>
uint64_t roughError(const uint8_t* pixels, uint32_t count, uint64_t bound, const uint8_t* w) {
    int32_t lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < count; ++k)
        for (unsigned c = 0; c < Channels; ++c) {
            lo[c] = std::min<int32_t>(lo[c], pixels[4 * k + c]);
            hi[c] = std::max<int32_t>(hi[c], pixels[4 * k + c]);
        }
    int32_t palette[Weights][4], axis[4], dots[Weights], thresholds[Weights - 1];
    for (unsigned c = 0; c < Channels; ++c) axis[c] = hi[c] - lo[c];
    for (unsigned i = 0; i < Weights; ++i) {
        dots[i] = 0;
        for (unsigned c = 0; c < Channels; ++c) {
            // Weights are in 64ths and 32 rounds: ends 10 and 200 with weight 27 give (370 + 5400
            // + 32) >> 6 = 90.
            palette[i][c] = (lo[c] * (64 - w[i]) + hi[c] * w[i] + 32) >> 6;
            dots[i] += palette[i][c] * axis[c];
        }
    }
    // Halfway points between neighbouring entries. The axis has no negative part, so with rising
    // weights they rise too, and counting those a pixel reaches gives its index.
    for (unsigned i = 0; i + 1 < Weights; ++i) thresholds[i] = (dots[i] + dots[i + 1] + 1) >> 1;
    uint64_t error = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* px = pixels + 4 * k;
        int32_t d = 0;
        for (unsigned c = 0; c < Channels; ++c) d += px[c] * axis[c];
        unsigned index = 0;
        for (unsigned i = 0; i + 1 < Weights; ++i) index += d >= thresholds[i];
        for (unsigned c = 0; c < Channels; ++c) {
            const int32_t e = px[c] - palette[index][c];
            error += uint64_t(e * e);
        }
        // Past the bound the sum is partial; callers may only conclude that this candidate lost.
        if (error > bound) return error;
    }
    return error;
}

// Starts from a blank choice, so nothing of an earlier candidate survives. All four channels are
// copied; encodeMode5 overwrites the alpha ends afterwards.
void singleSubsetChoice(uint32_t mode, const FitResult& fit, BlockChoice& choice) {
    choice = BlockChoice();
    choice.mode = mode;
    std::memcpy(choice.lo[0], fit.lo, 4);
    std::memcpy(choice.hi[0], fit.hi, 4);
    choice.pbits[0][0] = fit.pLo;
    choice.pbits[0][1] = fit.pHi;
    std::memcpy(choice.colorIndices, fit.indices, 16);
}

// Fits both subsets of a partition in mode 1 or 7, the second only while
// the running error is not above `bound`.
uint64_t fitPartitioned(uint32_t mode, const uint8_t pixels[64], uint32_t partition, uint64_t bound,
                        const EncodeSettings& settings, BlockChoice& choice) {
    Subset subsets[2];
    split(pixels, partition, subsets);
    choice = BlockChoice();
    choice.mode = mode;
    choice.partition = partition;
    uint64_t error = 0;
    for (int s = 0; s < 2; ++s) {
        // The choice is half filled here. Callers keep it only when the returned error is below
        // the bound, which this one is not.
        if (s == 1 && error > bound) return error;
        FitResult fit;
        error += fitSubset(fitParamsFor(mode, mode == 7, subsets[s].pixels, subsets[s].count), fit, settings);
        std::memcpy(choice.lo[s], fit.lo, 4);
        std::memcpy(choice.hi[s], fit.hi, 4);
        choice.pbits[s][0] = fit.pLo;
        choice.pbits[s][1] = fit.pHi;
        for (uint32_t k = 0; k < subsets[s].count; ++k)
            choice.colorIndices[subsets[s].positions[k]] = fit.indices[k];
    }
    return error;
}

// Writes values lowest bit first into 16 bytes. put only sets ones, so the buffer is cleared at
// the start; there is no check against writing more than 128 bits.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : out_(out) { std::memset(out_, 0, 16); }
    void put(uint32_t value, unsigned bits) {
        for (unsigned i = 0; i < bits; ++i, ++pos_)
            if ((value >> i) & 1) out_[pos_ / 8] |= uint8_t(1u << (pos_ % 8));
    }

private:
    uint8_t* out_;
    unsigned pos_ = 0;
};

struct PackLayout {
    unsigned subsets, colorBits, alphaBits, indexBits, pbitsPerSubset;
};

// The widths fill the block exactly. Mode 1, for example: 2 mode bits, 6 partition, 72 colour, 2
// p-bits and 16 * 3 - 2 = 46 index bits make 128. The default serves mode 6.
PackLayout layoutOf(uint32_t mode) {
    switch (mode) {
    case 1:
        return {2, 6, 0, 3, 1};
    case 5:
        return {1, 7, 8, 2, 0};
    case 7:
        return {2, 5, 5, 2, 2};
    default:
        return {1, 7, 7, 4, 2};
    }
}

// Flips a subset whose anchor index has its top bit set.
void fixAnchors(BlockChoice& c, const PackLayout& layout) {
    const uint32_t n = 1u << layout.indexBits;
    for (uint32_t s = 0; s < layout.subsets; ++s) {
        const uint32_t anchor = s == 0 ? 0 : kAnchor2[c.partition];
        if (!(c.colorIndices[anchor] & (n >> 1))) continue;
        // Mirroring the indices and swapping the ends keeps the colours: with 4-bit indices, 12
        // has its top bit set and becomes 15 - 12 = 3.
        for (uint32_t i = 0; i < 16; ++i)
            if (layout.subsets == 1 || ((kPartitions2[c.partition] >> i) & 1) == s)
                c.colorIndices[i] = uint8_t(n - 1 - c.colorIndices[i]);
        // In mode 5 alpha has its own indices, so its ends must not move with the colours; they
        // are handled below.
        const int channels = c.mode == 5 ? 3 : 4;
        for (int ch = 0; ch < channels; ++ch) std::swap(c.lo[s][ch], c.hi[s][ch]);
        // A p-bit shared by both ends, as in mode 1, needs no swap.
        if (layout.pbitsPerSubset == 2) std::swap(c.pbits[s][0], c.pbits[s][1]);
    }
    if (c.mode == 5 && (c.alphaIndices[0] & 2)) {
        for (uint8_t& index : c.alphaIndices) index = uint8_t(3 - index);
        std::swap(c.lo[0][3], c.hi[0][3]);
    }
}

// An anchor pixel is written one bit short, its top bit being implied zero. fixAnchors must have
// run, or that bit would be lost.
void writeIndices(BitWriter& w, const uint8_t indices[16], unsigned bits, uint32_t anchors) {
    for (uint32_t i = 0; i < 16; ++i) w.put(indices[i], bits - ((anchors >> i) & 1));
}

} // namespace

// The pixels are referred to, not copied, so they must live until the fit is done.
FitParams fitParamsFor(uint32_t mode, bool alpha, const uint8_t* pixels, uint32_t count) {
    FitParams p;
    p.mode = mode;
    p.weightCount = mode == 1 ? 8 : mode == 6 ? 16 : 4;
    p.alpha = alpha;
    p.pixels = pixels;
    p.count = count;
    return p;
}

uint64_t roughErrorMode1(const uint8_t* pixels, uint32_t count, uint64_t bound) {
    return roughError<3, 8>(pixels, count, bound, kWeights3);
}

uint64_t roughErrorMode7(const uint8_t* pixels, uint32_t count, uint64_t bound) {
    return roughError<4, 4>(pixels, count, bound, kWeights2);
}

uint32_t estimatePartition(const uint8_t pixels[64], const EncodeSettings& settings, uint32_t mode,
                           uint64_t* tried) {
    const uint32_t limit = std::min(settings.partitionLimit, 64u);
    // With a limit of 0 or 1 there is nothing to compare, and partition 0 is the answer.
    if (limit < 2) return 0;
    uint64_t bestError = UINT64_MAX;
    uint32_t best = 0, key = 0;
    for (uint32_t k = 0; k < limit && bestError != 0; ++k) {
        const uint32_t partition = kPartitionSearchOrder[k];
        // After 14 partitions the best so far becomes the key, and the next 21 are tried only if
        // their filter lists it. Partition 5, for instance, is skipped when the key is 13.
        if (k >= 14 && k <= 34 && !((kPartitionFilter[partition] >> (key + 1)) & 1)) {
            if (k == 34) break;
            continue;
        }
        Subset subsets[2];
        split(pixels, partition, subsets);
        const auto rough = mode == 7 ? &roughErrorMode7 : &roughErrorMode1;
        uint64_t error = rough(subsets[0].pixels, subsets[0].count, bestError);
        // The second subset is skipped once the first alone reaches the best error. Its bound is
        // not reduced by the first's error, so the sum is compared again below.
        if (error < bestError) error += rough(subsets[1].pixels, subsets[1].count, bestError);
        // Bits are only added, so the caller must clear the mask first; null means it is not
        // wanted.
        if (tried) *tried |= uint64_t(1) << partition;
        if (error < bestError) {
            bestError = error;
            best = partition;
        }
        // Partition 34 is the gate to the rest of the order: unless it is the best so far, the
        // search ends here.
        if (partition == 34 && best != 34) break;
        if (k == 13) key = best;
    }
    return best;
}

// Fits colour and alpha separately, which suits blocks whose alpha does not follow their colour.
// The two errors are added.
uint64_t encodeMode5(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t minAlpha,
                     uint8_t maxAlpha, BlockChoice& choice) {
    FitResult fit;
    const uint64_t colorError = fitSubset(fitParamsFor(5, false, pixels, 16), fit, settings);
    singleSubsetChoice(5, fit, choice);
    // Eight-bit ends hold a constant alpha exactly, so it adds no error.
    if (minAlpha == maxAlpha) {
        choice.lo[0][3] = choice.hi[0][3] = minAlpha;
        std::memset(choice.alphaIndices, 0, 16);
        return colorError;
    }
    int32_t lo = minAlpha, hi = maxAlpha;
    uint64_t bestAlpha = UINT64_MAX;
    for (int pass = 0; pass < 2; ++pass) {
        // For ends 0 and 255 the levels are 0, 84, 171 and 255.
        const int32_t levels[4] = {lo, (lo * 43 + hi * 21 + 32) >> 6, (lo * 21 + hi * 43 + 32) >> 6, hi};
        uint8_t indices[16];
        uint64_t error = 0;
        for (int i = 0; i < 16; ++i) {
            const int32_t a = pixels[4 * i + 3];
            uint32_t bestIndex = 0, bestDistance = UINT32_MAX;
            for (uint32_t l = 0; l < 4; ++l) {
                const uint32_t d = uint32_t((a - levels[l]) * (a - levels[l]));
                if (d < bestDistance) {
                    bestDistance = d;
                    bestIndex = l;
                }
            }
            indices[i] = uint8_t(bestIndex);
            error += bestDistance;
        }
        // The refined second pass replaces the first only when it is better.
        if (error < bestAlpha) {
            bestAlpha = error;
            choice.lo[0][3] = uint8_t(lo);
            choice.hi[0][3] = uint8_t(hi);
            std::memcpy(choice.alphaIndices, indices, 16);
        }
        if (pass == 1) break;
        float fl, fh;
        leastSquaresAlpha(pixels, 16, indices, 4, fl, fh);
        int32_t nl = std::clamp(int32_t(std::floor(fl + 0.5f)), 0, 255);
        int32_t nh = std::clamp(int32_t(std::floor(fh + 0.5f)), 0, 255);
        if (nl > nh) std::swap(nl, nh);
        // Unchanged ends would only repeat the same pass.
        if (nl == lo && nh == hi) break;
        lo = nl;
        hi = nh;
    }
    return colorError + bestAlpha;
}

void encodeOpaqueBlock(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t out[16]) {
    FitResult fit;
    const uint64_t error6 = fitSubset(fitParamsFor(6, false, pixels, 16), fit, settings);
    BlockChoice choice;
    singleSubsetChoice(6, fit, choice);
    // A zero error cannot be improved on, and a partition limit of 0 turns mode 1 off.
    if (error6 != 0 && settings.partitionLimit != 0) {
        BlockChoice mode1;
        const uint32_t partition = estimatePartition(pixels, settings, 1);
        if (fitPartitioned(1, pixels, partition, error6, settings, mode1) < error6) choice = mode1;
    }
    packBc7Block(choice, out);
}

// Tries modes 6, 5 and 7 in that order, each against the best error so far, and stops at zero.
// Unlike the opaque case, a partition limit of 0 still tries mode 7, with partition 0.
void encodeAlphaBlock(const uint8_t pixels[64], const EncodeSettings& settings, uint8_t out[16]) {
    FitResult fit;
    uint64_t best = fitSubset(fitParamsFor(6, true, pixels, 16), fit, settings);
    BlockChoice choice;
    singleSubsetChoice(6, fit, choice);
    if (best != 0) {
        uint8_t minAlpha = 255, maxAlpha = 0;
        for (int i = 0; i < 16; ++i) {
            minAlpha = std::min(minAlpha, pixels[4 * i + 3]);
            maxAlpha = std::max(maxAlpha, pixels[4 * i + 3]);
        }
        BlockChoice mode5;
        const uint64_t error5 = encodeMode5(pixels, settings, minAlpha, maxAlpha, mode5);
        if (error5 < best) {
            best = error5;
            choice = mode5;
        }
        if (best != 0) {
            BlockChoice mode7;
            const uint32_t partition = estimatePartition(pixels, settings, 7);
            if (fitPartitioned(7, pixels, partition, best, settings, mode7) < best) choice = mode7;
        }
    }
    packBc7Block(choice, out);
}

// Takes the choice by value because fixAnchors changes it; the caller's copy stays as it was.
void packBc7Block(BlockChoice c, uint8_t out[16]) {
    const PackLayout layout = layoutOf(c.mode);
    fixAnchors(c, layout);
    BitWriter w(out);
    // The mode is written as that many zeros followed by a one, so mode 6 takes 7 bits.
    w.put(1u << c.mode, c.mode + 1);
    if (layout.subsets == 2) w.put(c.partition, 6);
    if (c.mode == 5) w.put(0, 2); // rotation
    // Ends are grouped by channel, then by subset: all the reds come before the first green.
    for (int ch = 0; ch < 3; ++ch)
        for (uint32_t s = 0; s < layout.subsets; ++s) {
            w.put(c.lo[s][ch], layout.colorBits);
            w.put(c.hi[s][ch], layout.colorBits);
        }
    if (layout.alphaBits)
        for (uint32_t s = 0; s < layout.subsets; ++s) {
            w.put(c.lo[s][3], layout.alphaBits);
            w.put(c.hi[s][3], layout.alphaBits);
        }
    for (uint32_t s = 0; s < layout.subsets; ++s)
        for (uint32_t p = 0; p < layout.pbitsPerSubset; ++p) w.put(c.pbits[s][p], 1);
    // Pixel 0 is an anchor in every layout; two subsets add the second subset's own.
    const uint32_t anchors = layout.subsets == 2 ? (1u | 1u << kAnchor2[c.partition]) : 1u;
    writeIndices(w, c.colorIndices, layout.indexBits, anchors);
    if (c.mode == 5) writeIndices(w, c.alphaIndices, 2, 1u);
}

} // namespace qv::texcomp
