#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/image_buffer.h"
#include "ui/image/tests/container_test_support.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace {

using namespace qv::texcomp;
using qv::ImageBuffer;
using qv::test::containerBlockValue;
using qv::test::makeContainer;
using qv::test::putU32;

// An image holding a marker block, to see that refusals leave it alone.
struct MarkedImage {
    ImageBuffer image;
    MarkedImage() { image.adoptPixels(ImageBuffer::packSize(1, 1), std::calloc(1, 4), 0); }
    bool untouched() const { return image.width() == 1 && image.height() == 1 && image.format() == 0; }
};

TEST(CompressedTexture, DecodedFiveByThreeIsCompactedFromTheEightByFourArea) {
    std::vector<uint8_t> file = makeContainer(5, 3);
    ASSERT_EQ(file.size(), 56u) << "2 x 1 blocks, 32 bytes of data";
    EXPECT_EQ(file[16], 32);
    ImageBuffer image;
    ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), false, image));
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.format(), ImageBuffer::kFormatRGBA8);
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t want = containerBlockValue(x / 4);
            for (int c = 0; c < 4; ++c) ASSERT_EQ(p[y * 20 + x * 4 + c], want) << x << "," << y;
        }
}

TEST(CompressedTexture, SmallImagesNeedNoCompaction) {
    for (uint32_t side : {1u, 4u}) {
        std::vector<uint8_t> file = makeContainer(side, side);
        ASSERT_EQ(file.size(), 40u);
        ImageBuffer image;
        ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), false, image)) << side;
        const auto* p = static_cast<const uint8_t*>(image.pixels());
        EXPECT_EQ(p[0], containerBlockValue(0));
        EXPECT_EQ(image.width(), int32_t(side));
    }
}

TEST(CompressedTexture, KeepCompressedCopiesTheBlocksAndRecordsTheirSize) {
    std::vector<uint8_t> file = makeContainer(5, 3);
    ImageBuffer image;
    ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), true, image));
    EXPECT_EQ(image.format(), ImageBuffer::kFormatBC7);
    EXPECT_EQ(image.byteSize(), 32u);
    EXPECT_NE(image.pixels(), file.data() + 24);
    EXPECT_EQ(std::memcmp(image.pixels(), file.data() + 24, 32), 0);
    // A later resize to 3 x 5 RGBA (60 bytes) must grow the 32-byte block.
    ASSERT_TRUE(image.resize(ImageBuffer::packSize(3, 5), 0));
    EXPECT_GE(image.byteSize(), 60u);
    std::memset(image.pixels(), 1, 60);
}

TEST(CompressedTexture, BlocksAreHandedOutInPlace) {
    std::vector<uint8_t> file = makeContainer(9, 5);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), w, h), file.data() + 24);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 5u);
}

struct HeaderCase {
    const char* what;
    size_t offset; // 0: no change
    uint32_t value;
    int sizeDelta;
    bool accepted;
};

TEST(CompressedTexture, HeaderChecks) {
    const HeaderCase cases[] = {
        {"exact size", 0, 0, 0, true},
        {"one byte short", 0, 0, -1, false},
        {"extra bytes", 0, 0, 7, true},
        {"version 2", 4, 0x00010002, 0, false},
        {"format 2", 4, 0x00020001, 0, false},
        {"data size one block short", 16, 16, 0, false},
        {"data size one block long", 16, 48, 0, false},
        {"reserved bytes", 20, 0xDEADBEEF, 0, true},
    };
    for (const HeaderCase& c : cases) {
        std::vector<uint8_t> file = makeContainer(5, 3);
        if (c.offset) putU32(file, c.offset, c.value);
        file.resize(size_t(int(file.size()) + c.sizeDelta));
        uint32_t w = 77, h = 77;
        EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), w, h) != nullptr, c.accepted) << c.what;
        MarkedImage marked;
        EXPECT_EQ(loadCompressedTexture(file.data(), file.size(), false, marked.image), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(w, 77u) << c.what;
            EXPECT_TRUE(marked.untouched()) << c.what;
        }
    }
    std::vector<uint8_t> file = makeContainer(5, 3);
    file[3] = 'Y';
    EXPECT_FALSE(isCompressedTexture(file.data(), file.size()));
    MarkedImage marked;
    EXPECT_FALSE(loadCompressedTexture(file.data(), file.size(), true, marked.image));
    EXPECT_TRUE(marked.untouched());
}

TEST(CompressedTexture, SideLimits) {
    for (uint32_t side : {0u, 65532u, 65533u}) {
        for (int axis = 0; axis < 2; ++axis) {
            const uint32_t w = axis == 0 ? side : 4, h = axis == 0 ? 4 : side;
            // The header alone, with the data size such a side needs.
            std::vector<uint8_t> file = makeContainer(4, 4);
            putU32(file, 8, w);
            putU32(file, 12, h);
            const uint64_t dataSize = uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
            putU32(file, 16, uint32_t(dataSize));
            file.resize(24 + dataSize);
            uint32_t ow = 0, oh = 0;
            EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), ow, oh) != nullptr, side == 65532u)
                << "side " << side << " axis " << axis;
        }
    }
}

TEST(CompressedTexture, MagicTestLooksAtNothingElse) {
    std::vector<uint8_t> file(24, 0xFF);
    std::memcpy(file.data(), "QVTX", 4);
    EXPECT_TRUE(isCompressedTexture(file.data(), 24));
    EXPECT_FALSE(isCompressedTexture(file.data(), 23));
    EXPECT_FALSE(isCompressedTexture(nullptr, 24));
    MarkedImage marked;
    EXPECT_FALSE(loadCompressedTexture(file.data(), 24, false, marked.image));
    EXPECT_TRUE(marked.untouched());
}

} // namespace
