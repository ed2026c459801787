#include "ui/image/texcomp/bc7_decode.h"

#include "ui/image/texcomp/bc7_tables.h"

#include <bit>
#include <cstring>

namespace qv::texcomp {

namespace {

static_assert(std::endian::native == std::endian::little, "blocks are read as little-endian words");

struct ModeInfo {
    uint8_t subsets;
    uint8_t partitionBits;
    uint8_t rotationBits;
    uint8_t selectionBits;
    uint8_t colorBits;
    uint8_t alphaBits;
    uint8_t endpointPBits; // one p-bit per endpoint
    uint8_t sharedPBits;   // one p-bit per subset
    uint8_t indexBits;
    uint8_t secondaryIndexBits;
};

constexpr ModeInfo kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Three-subset partitions: bits 2i and 2i + 1 are the subset of pixel i.
constexpr uint32_t kPartitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

// Anchor pixels of the second and third subset of three (the first
// subset's anchor is pixel 0; two-subset anchors are in bc7_tables.h).
constexpr uint8_t kAnchor3a[64] = {
    3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
    6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
    15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
constexpr uint8_t kAnchor3b[64] = {
    15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
    15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
    3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

constexpr const uint8_t* weightsFor(unsigned bits) {
    return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4;
}

// The block's 128 bits, read from the lowest bit up.
class BitReader {
public:
    explicit BitReader(const uint8_t* block) {
        uint64_t lo, hi;
        std::memcpy(&lo, block, 8);
        std::memcpy(&hi, block + 8, 8);
        bits_ = static_cast<unsigned __int128>(hi) << 64 | lo;
    }
    void skip(unsigned n) { pos_ += n; }
    // The next n bits (n < 64).
    uint64_t readWide(unsigned n) {
        const uint64_t v = uint64_t(bits_ >> pos_) & ((uint64_t(1) << n) - 1);
        pos_ += n;
        return v;
    }
    uint32_t read(unsigned n) { return uint32_t(readWide(n)); }

private:
    unsigned __int128 bits_ = 0;
    unsigned pos_ = 0;
};

// Widens an n-bit value (4 <= n <= 8) to 8 bits by replicating its top bits.
inline uint8_t widen(uint32_t v, unsigned n) {
    if (n >= 8) return uint8_t(v);
    return uint8_t((v << (8 - n)) | (v >> (2 * n - 8)));
}

inline uint8_t interpolate(uint8_t e0, uint8_t e1, unsigned w) {
    return uint8_t((unsigned(e0) * (64 - w) + unsigned(e1) * w + 32) >> 6);
}

inline unsigned subsetOf(const ModeInfo& m, uint32_t partition, unsigned pixel) {
    if (m.subsets == 2) return (kPartitions2[partition] >> pixel) & 1;
    if (m.subsets == 3) return (kPartitions3[partition] >> (2 * pixel)) & 3;
    return 0;
}

// Bit i set when pixel i is an anchor (its index is one bit shorter).
inline uint32_t anchorMask(const ModeInfo& m, uint32_t partition) {
    if (m.subsets == 2) return 1u | 1u << kAnchor2[partition];
    if (m.subsets == 3) return 1u | 1u << kAnchor3a[partition] | 1u << kAnchor3b[partition];
    return 1u;
}

// Unpacks 16 indices of `bits` bits (anchors one shorter) from a field.
inline void unpackIndices(uint64_t field, unsigned bits, uint32_t anchors, uint8_t out[16]) {
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned n = bits - ((anchors >> i) & 1);
        out[i] = uint8_t(field & ((1u << n) - 1));
        field >>= n;
    }
}

// The pixels each index of one subset gives, as little-endian RGBA words:
// colour in the three colour bytes and the alpha byte empty, alpha alone in
// its byte, so a pixel is one colour entry OR one alpha entry. Rotation r
// swaps alpha with channel r - 1 after interpolation, so it only changes
// which byte each value lands in.
void buildPalettes(const uint8_t (&ep)[2][4], unsigned colorBits, unsigned alphaBits, uint32_t rotation,
                   uint32_t colors[16], uint32_t alphas[16]) {
    const uint8_t* colorW = weightsFor(colorBits);
    const unsigned swapped = rotation ? rotation - 1 : 3; // the byte alpha goes to
    for (unsigned i = 0; i < (1u << colorBits); ++i) {
        uint32_t c[4] = {interpolate(ep[0][0], ep[1][0], colorW[i]),
                         interpolate(ep[0][1], ep[1][1], colorW[i]),
                         interpolate(ep[0][2], ep[1][2], colorW[i]), 0};
        c[3] = c[swapped];
        c[swapped] = 0;
        colors[i] = c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24;
    }
    const uint8_t* alphaW = weightsFor(alphaBits);
    for (unsigned i = 0; i < (1u << alphaBits); ++i)
        alphas[i] = uint32_t(interpolate(ep[0][3], ep[1][3], alphaW[i])) << (8 * swapped);
}

void writeTransparentBlack(uint8_t* out, int32_t stride) {
    for (int row = 0; row < 4; ++row) std::memset(out + row * stride, 0, 16);
}

// Reads the endpoints (3 subsets x 2 endpoints x RGBA) and widens them.
void readEndpoints(BitReader& bits, const ModeInfo& m, uint8_t endpoints[3][2][4]) {
    uint32_t raw[3][2][4] = {};
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned s = 0; s < m.subsets; ++s)
            for (unsigned e = 0; e < 2; ++e) raw[s][e][c] = bits.read(m.colorBits);
    if (m.alphaBits)
        for (unsigned s = 0; s < m.subsets; ++s)
            for (unsigned e = 0; e < 2; ++e) raw[s][e][3] = bits.read(m.alphaBits);
    unsigned colorBits = m.colorBits, alphaBits = m.alphaBits;
    if (m.endpointPBits || m.sharedPBits) {
        uint32_t p[3][2] = {};
        for (unsigned s = 0; s < m.subsets; ++s) {
            if (m.endpointPBits) {
                p[s][0] = bits.read(1);
                p[s][1] = bits.read(1);
            } else {
                p[s][0] = p[s][1] = bits.read(1);
            }
        }
        for (unsigned s = 0; s < m.subsets; ++s)
            for (unsigned e = 0; e < 2; ++e)
                for (unsigned c = 0; c < 4; ++c) raw[s][e][c] = (raw[s][e][c] << 1) | p[s][e];
        ++colorBits;
        if (alphaBits) ++alphaBits;
    }
    for (unsigned s = 0; s < m.subsets; ++s)
        for (unsigned e = 0; e < 2; ++e) {
            for (unsigned c = 0; c < 3; ++c) endpoints[s][e][c] = widen(raw[s][e][c], colorBits);
            endpoints[s][e][3] = alphaBits ? widen(raw[s][e][3], alphaBits) : 255;
        }
}

} // namespace

void decodeBc7Block(const uint8_t* block, uint8_t* out, int32_t stride) {
    const uint8_t first = block[0];
    if (first == 0) {
        writeTransparentBlack(out, stride);
        return;
    }
    const unsigned mode = unsigned(std::countr_zero(first));
    const ModeInfo& m = kModes[mode];
    BitReader bits(block);
    bits.skip(mode + 1);
    const uint32_t partition = bits.read(m.partitionBits);
    const uint32_t rotation = bits.read(m.rotationBits);
    const uint32_t selection = bits.read(m.selectionBits);

    uint8_t endpoints[3][2][4];
    readEndpoints(bits, m, endpoints);

    // The index fields fill the rest of the block; each is below 64 bits.
    uint8_t primary[16], secondary[16] = {};
    const uint32_t anchors = anchorMask(m, partition);
    const unsigned primaryBits = 16 * m.indexBits - unsigned(std::popcount(anchors));
    unpackIndices(bits.readWide(primaryBits), m.indexBits, anchors, primary);
    if (m.secondaryIndexBits)
        unpackIndices(bits.readWide(16 * m.secondaryIndexBits - 1), m.secondaryIndexBits, 1u, secondary);

    // Which index list and weights serve colour and alpha.
    const bool swapIndices = m.secondaryIndexBits && selection;
    const uint8_t* colorIdx = swapIndices ? secondary : primary;
    const unsigned colorBits = swapIndices ? m.secondaryIndexBits : m.indexBits;
    const bool alphaSecondary = m.secondaryIndexBits && !selection;
    const uint8_t* alphaIdx = alphaSecondary ? secondary : primary;
    const unsigned alphaBits = alphaSecondary ? m.secondaryIndexBits : m.indexBits;

    uint32_t colors[3][16], alphas[3][16];
    for (unsigned s = 0; s < m.subsets; ++s)
        buildPalettes(endpoints[s], colorBits, alphaBits, rotation, colors[s], alphas[s]);
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned s = subsetOf(m, partition, i);
        const uint32_t px = colors[s][colorIdx[i]] | alphas[s][alphaIdx[i]];
        std::memcpy(out + int32_t(i >> 2) * stride + (i & 3) * 4, &px, 4);
    }
}

void decodeBc7Blocks(const void* blocks, uint32_t width, uint32_t height, uint8_t* out) {
    const uint8_t* src = static_cast<const uint8_t*>(blocks);
    const uint32_t across = width / 4, down = height / 4;
    const int32_t stride = int32_t(width * 4);
    for (uint32_t by = 0; by < down; ++by) {
        uint8_t* row = out + size_t(by) * 4 * size_t(stride);
        for (uint32_t bx = 0; bx < across; ++bx, src += 16)
            decodeBc7Block(src, row + size_t(bx) * 16, stride);
    }
}

} // namespace qv::texcomp
