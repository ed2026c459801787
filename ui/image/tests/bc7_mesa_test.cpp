// The BC7 decoder against Mesa's BPTC decoder: random blocks of every mode
// uploaded as GL_COMPRESSED_RGBA_BPTC_UNORM on a surfaceless context and
// read back as RGBA8 must equal this library's decoding bit for bit.
#include <gtest/gtest.h>

#include <random>

#include "ui/image/tests/bc7_mesa_support.h"
#include "ui/image/texcomp/bc7_decode.h"

namespace {

using qv::test::MesaBptc;

TEST_F(MesaBptc, RandomBlocksOfEveryModeDecodeAsMesaDecodesThem) {
    // 64 x 32 blocks: 256 per mode (every partition, rotation and
    // index-selection value many times over) and 0 as the first byte.
    constexpr int kAcross = 64, kDown = 36, kW = kAcross * 4, kH = kDown * 4;
    std::mt19937 random(20261227);
    std::vector<uint8_t> blocks(size_t(kAcross) * kDown * 16);
    for (uint8_t& b : blocks) b = uint8_t(random());
    for (int n = 0; n < kAcross * kDown; ++n) {
        uint8_t& first = blocks[size_t(n) * 16];
        const int mode = n / 256;
        if (mode >= 8) {
            first = 0; // the reserved mode, with random bytes after it
            continue;
        }
        const unsigned modeMask = (2u << mode) - 1;
        first = uint8_t((first & ~modeMask) | (1u << mode));
    }
    // Partition numbers of the partitioned modes cover all 64 values.
    for (int mode : {1, 2, 3, 7}) {
        for (int p = 0; p < 64; ++p) {
            uint8_t* block = &blocks[size_t(mode * 256 + p) * 16];
            const unsigned shift = unsigned(mode) + 1;
            uint16_t head = uint16_t(block[0] | block[1] << 8);
            head = uint16_t((head & ~(63u << shift)) | unsigned(p) << shift);
            block[0] = uint8_t(head);
            block[1] = uint8_t(head >> 8);
        }
    }
    const std::vector<uint8_t> want = mesaDecode(blocks, kW, kH);
    std::vector<uint8_t> got(want.size());
    qv::texcomp::decodeBc7Blocks(blocks.data(), kW, kH, got.data());
    int mismatches = 0;
    for (int n = 0; n < kAcross * kDown && mismatches < 8; ++n) {
        const int bx = n % kAcross, by = n / kAcross;
        for (int y = 0; y < 4; ++y) {
            const size_t at = (size_t(by * 4 + y) * kW + size_t(bx) * 4) * 4;
            if (std::memcmp(&got[at], &want[at], 16) != 0) {
                ++mismatches;
                ADD_FAILURE() << "block " << n << " (mode "
                              << (blocks[size_t(n) * 16] ? __builtin_ctz(blocks[size_t(n) * 16]) : -1)
                              << ") row " << y << " differs";
                break;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
