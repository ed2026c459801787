// BC7 blocks written field by field from the format's layout, with the
// pixels worked out by hand from its widening and interpolation rules.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "render/bitmap_fragments.h"
#include "render/tests/parallel_loop_fixture.h"
#include "ui/image/image_library.h"
#include "ui/image/tests/bc7_test_support.h"
#include "ui/image/texcomp/bc7_decode.h"

namespace {

using qv::test::Bc7Writer;
using qv::texcomp::decodeBc7Block;
using qv::texcomp::decodeBc7Blocks;
using Pixel = std::array<int, 4>;

struct Decoded {
    uint8_t bytes[64];
    Pixel at(int i) const { return {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]}; }
};

Decoded decode(const uint8_t* block) {
    Decoded d;
    std::memset(d.bytes, 0xAB, sizeof d.bytes);
    decodeBc7Block(block, d.bytes, 16);
    return d;
}
Decoded decode(const Bc7Writer& w) {
    EXPECT_EQ(w.position(), 128u) << "the block's fields must fill 128 bits";
    return decode(w.block().data());
}

TEST(Bc7Decode, ReservedModeAndConstantBlocks) {
    const uint8_t zero[16] = {};
    Decoded d = decode(zero);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i), (Pixel{0, 0, 0, 0})) << i;

    // Mode 6, every endpoint 127 with both p-bits 1: 255 everywhere.
    uint8_t white[16] = {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    d = decode(white);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i), (Pixel{255, 255, 255, 255})) << i;
    // Both p-bits 0: 127 << 1 = 254.
    white[7] = 0x7F;
    white[8] = 0x00;
    d = decode(white);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i), (Pixel{254, 254, 254, 254})) << i;
}

TEST(Bc7Decode, Mode6InterpolatesWithFourBitWeights) {
    // e0 = 0 (p-bit 0), e1 = 127 with p-bit 1 = 255; pixel i has index i.
    Bc7Writer w(6);
    for (int c = 0; c < 4; ++c) w.put(0, 7).put(127, 7);
    w.put(0, 1).put(1, 1).put(0, 3);
    for (uint32_t i = 1; i < 16; ++i) w.put(i, 4);
    const int want[16] = {0, 16, 36, 52, 68, 84, 104, 120, 135, 151, 171, 187, 203, 219, 239, 255};
    Decoded d = decode(w);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i), (Pixel{want[i], want[i], want[i], want[i]})) << i;
}

TEST(Bc7Decode, Mode5RotationSwapsAlphaIntoRed) {
    Bc7Writer w(5);
    w.put(1, 2);                                                // rotation 1: swap red and alpha
    w.put(0, 7).put(127, 7);                                    // red 0 .. 255
    w.put(64, 7).put(64, 7);                                    // green 129
    w.put(0, 7).put(0, 7);                                      // blue 0
    w.put(100, 8).put(200, 8);                                  // alpha 100 .. 200
    w.put(0, 1).put(1, 2).put(2, 2).put(3, 2).repeat(0, 2, 12); // colour indices
    w.put(0, 1).put(3, 2).put(2, 2).put(1, 2).repeat(0, 2, 12); // alpha indices
    Decoded d = decode(w);
    EXPECT_EQ(d.at(0), (Pixel{100, 129, 0, 0}));
    EXPECT_EQ(d.at(1), (Pixel{200, 129, 0, 84}));
    EXPECT_EQ(d.at(2), (Pixel{167, 129, 0, 171}));
    EXPECT_EQ(d.at(3), (Pixel{133, 129, 0, 255}));
}

TEST(Bc7Decode, Mode4IndexSelectionSwapsTheIndexSets) {
    for (uint32_t selection : {0u, 1u}) {
        Bc7Writer w(4);
        w.put(0, 2).put(selection, 1);
        w.put(0, 5).put(31, 5).repeat(0, 5, 4);           // red 0 .. 255, green and blue 0
        w.put(0, 6).put(63, 6);                           // alpha 0 .. 255
        w.put(0, 1).put(1, 2).put(3, 2).repeat(0, 2, 13); // 2-bit indices
        w.put(0, 2).put(5, 3).put(7, 3).repeat(0, 3, 13); // 3-bit indices
        Decoded d = decode(w);
        // Weight 21 gives 84 and weight 46 gives 183.
        if (selection) {
            EXPECT_EQ(d.at(1), (Pixel{183, 0, 0, 84}));
        } else {
            EXPECT_EQ(d.at(1), (Pixel{84, 0, 0, 183}));
        }
        EXPECT_EQ(d.at(2), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(d.at(0), (Pixel{0, 0, 0, 0}));
    }
}

TEST(Bc7Decode, Mode1SharesOnePBitPerSubset) {
    // Partition 13: the lower two rows are subset 1.
    Bc7Writer w(1);
    w.put(13, 6);
    w.put(63, 6).put(63, 6).put(0, 6).put(0, 6); // red
    w.put(0, 6).put(0, 6).put(63, 6).put(63, 6); // green
    w.repeat(0, 6, 4);                           // blue
    w.put(1, 1).put(0, 1);                       // subset 0 p-bit 1, subset 1 p-bit 0
    w.put(0, 2).repeat(0, 3, 14).put(0, 2);      // anchors at pixels 0 and 15
    Decoded d = decode(w);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.at(i), i < 8 ? (Pixel{255, 2, 2, 255}) : (Pixel{0, 253, 0, 255})) << i;
}

TEST(Bc7Decode, Mode3AnchorOfTheSecondSubsetIsOneBitShorter) {
    // Partition 17: pixels 1, 2, 3 and 7 are subset 1, whose anchor is pixel 2.
    Bc7Writer w(3);
    w.put(17, 6);
    w.put(0, 7).put(127, 7).repeat(0, 7, 2);   // red: subset 0 from 0 to 127, subset 1 0
    w.repeat(0, 7, 4);                         // green
    w.repeat(0, 7, 2).repeat(127, 7, 2);       // blue: subset 1 127
    w.put(0, 1).put(1, 1).put(1, 1).put(1, 1); // p-bits e0, e1 of each subset
    w.put(1, 1).put(0, 2).put(1, 1).put(3, 2); // pixels 0 .. 3
    w.put(2, 2).put(3, 2).repeat(0, 2, 10);    // pixels 4, 5, then the rest
    Decoded d = decode(w);
    EXPECT_EQ(d.at(0), (Pixel{84, 0, 0, 255}));
    EXPECT_EQ(d.at(4), (Pixel{171, 1, 1, 255}));
    EXPECT_EQ(d.at(5), (Pixel{255, 1, 1, 255}));
    for (int i : {1, 2, 3, 7}) EXPECT_EQ(d.at(i), (Pixel{1, 1, 255, 255})) << i;
    EXPECT_EQ(d.at(6), (Pixel{0, 0, 0, 255}));
}

TEST(Bc7Decode, Mode7CarriesAlphaWithPBits) {
    // Partition 0: the right two columns are subset 1.
    Bc7Writer w(7);
    w.put(0, 6);
    w.put(31, 5).put(31, 5).put(0, 5).put(0, 5); // red
    w.repeat(0, 5, 8);                           // green, blue
    w.put(31, 5).put(31, 5).put(0, 5).put(0, 5); // alpha
    w.put(1, 1).put(1, 1).put(0, 1).put(0, 1);
    w.put(0, 1).repeat(0, 2, 14).put(0, 1);
    Decoded d = decode(w);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(d.at(i), (i & 3) < 2 ? (Pixel{255, 4, 4, 255}) : (Pixel{0, 0, 0, 0})) << i;
}

TEST(Bc7Decode, ThreeSubsetModesFollowTheirPartitions) {
    {
        // Mode 0, partition 0: 0 0 1 1 / 0 0 1 1 / 0 2 2 1 / 2 2 2 2.
        Bc7Writer w(0);
        w.put(0, 4);
        w.put(15, 4).put(15, 4).repeat(0, 4, 4);                 // red in subset 0
        w.repeat(0, 4, 2).put(15, 4).put(15, 4).repeat(0, 4, 2); // green in subset 1
        w.repeat(0, 4, 4).put(15, 4).put(15, 4);                 // blue in subset 2
        w.put(1, 1).put(1, 1).put(0, 1).put(0, 1).put(1, 1).put(1, 1);
        w.put(0, 45);
        const int subset[16] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2};
        const Pixel colours[3] = {{255, 8, 8, 255}, {0, 247, 0, 255}, {8, 8, 255, 255}};
        Decoded d = decode(w);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(d.at(i), colours[subset[i]]) << "mode 0 pixel " << i;
    }
    {
        // Mode 2, partition 37: pixel i is in subset i mod 3.
        Bc7Writer w(2);
        w.put(37, 6);
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 3; ++s) w.repeat(s == c ? 31 : 0, 5, 2);
        w.put(0, 29);
        Decoded d = decode(w);
        for (int i = 0; i < 16; ++i) {
            Pixel want{0, 0, 0, 255};
            want[i % 3] = 255;
            EXPECT_EQ(d.at(i), want) << "mode 2 pixel " << i;
        }
    }
}

TEST(Bc7Decode, BlocksSideBySideFillRowsOfTheImageWidth) {
    uint8_t blocks[32] = {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    uint8_t out[8 * 4 * 4 + 4];
    std::memset(out, 0x5A, sizeof out);
    decodeBc7Blocks(blocks, 8, 4, out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_EQ(out[y * 32 + x], x < 16 ? 255 : 0) << y << "," << x;
    EXPECT_EQ(out[128], 0x5A) << "nothing past the image";
}

TEST(Bc7Decode, ReadsBlocksAtAnyAddress) {
    alignas(16) uint8_t storage[17] = {};
    const uint8_t white[16] = {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    std::memcpy(storage + 1, white, 16);
    Decoded d = decode(storage + 1);
    EXPECT_EQ(d.at(15), (Pixel{255, 255, 255, 255}));
}

// Large images decode in bands of block rows, on several threads through
// the image services' parallel loop, to exactly the pixels of one serial
// decode; small ones (and narrow ones whose block rows fit one band) stay
// one decode on this thread. Sizes that are not whole blocks fail.
TEST(Bc7Decode, LargeImagesDecodeInBandsOnSeveralThreads) {
    const qv::test::ThreeThreadLoop parallel;
    std::atomic<int>& loops = qv::test::ThreeThreadLoop::loops();
    struct Case {
        int32_t w, h;
        int loops;
    } cases[] = {{1000, 300, 1}, {2652, 804, 1}, {64, 64, 0}, {4, 8000, 0}, {8, 40000, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> blocks(size_t(c.w / 4) * size_t(c.h / 4) * 16);
        uint32_t x = 12345;
        for (uint8_t& b : blocks) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
        std::vector<uint8_t> whole(size_t(c.w) * size_t(c.h) * 4), banded(whole.size(), 0);
        decodeBc7Blocks(blocks.data(), uint32_t(c.w), uint32_t(c.h), whole.data());
        loops = 0;
        ASSERT_TRUE(qv::decodeBc7Image(blocks.data(), c.w, c.h, banded.data())) << c.w << "x" << c.h;
        EXPECT_EQ(loops.load(), c.loops) << c.w << "x" << c.h;
        EXPECT_TRUE(banded == whole) << c.w << "x" << c.h;
    }
    std::vector<uint8_t> blocks(250 * 75 * 16), out(1000 * 302 * 4);
    EXPECT_FALSE(qv::decodeBc7Image(blocks.data(), 1000, 302, out.data())) << "not whole blocks";
    EXPECT_FALSE(qv::decodeBc7Image(nullptr, 1000, 300, out.data()));
}

} // namespace
