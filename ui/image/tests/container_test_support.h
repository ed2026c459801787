#pragma once
// Compressed texture containers laid out byte by byte for tests.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv::test {

inline void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// A header for w x h with the matching data size, then `blocks` (or
// the right count of distinct mode 6 blocks when empty).
inline std::vector<uint8_t> makeContainer(uint32_t w, uint32_t h, std::vector<uint8_t> blocks = {}) {
    const uint64_t dataSize = uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
    if (blocks.empty()) {
        blocks.resize(dataSize);
        // Block n: mode 6 with every endpoint (n * 37) mod 128, both p-bits 1:
        // a constant colour per block.
        for (uint64_t n = 0; n < dataSize / 16; ++n) {
            const uint32_t v = uint32_t(n * 37 % 128);
            uint8_t* b = &blocks[n * 16];
            uint64_t lo = 0x40 | uint64_t(v) << 7 | uint64_t(v) << 14 | uint64_t(v) << 21 |
                          uint64_t(v) << 28 | uint64_t(v) << 35 | uint64_t(v) << 42 | uint64_t(v) << 49 |
                          uint64_t(v) << 56 | uint64_t(1) << 63;
            for (int i = 0; i < 8; ++i) b[i] = uint8_t(lo >> (8 * i));
            b[8] = 1;
        }
    }
    // Sized once: growing it by insert trips GCC 12's array-bounds check at -O2.
    std::vector<uint8_t> out(24 + blocks.size());
    out[0] = 'Q', out[1] = 'V', out[2] = 'T', out[3] = 'X';
    out[4] = 1, out[6] = 1;
    putU32(out, 8, w);
    putU32(out, 12, h);
    putU32(out, 16, uint32_t(dataSize));
    std::copy(blocks.begin(), blocks.end(), out.begin() + 24);
    return out;
}

// The colour byte of block n in makeContainer's default blocks.
inline uint8_t containerBlockValue(uint64_t n) {
    const uint32_t v = uint32_t(n * 37 % 128);
    return uint8_t(v << 1 | 1);
}

} // namespace qv::test
