/*
 * Checks reading of compressed texture containers: a 24-byte header, BC7 blocks, then optionally
 * decoded levels closed by a trailer. Containers come from makeContainer, whose blocks are one
 * flat colour, so the expected pixel follows from the block number alone: 0, 1, 2, 3 give 1, 75,
 * 149, 223. The tests damage single header or trailer fields and compare what the load, block
 * lookup and level lookup report. A load with the flag false yields RGBA8 cropped to the picture,
 * with true the BC7 blocks and any levels that fit. Refusals must leave the caller's outputs as
 * they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
    // Looks at sides and format, not at the pixel bytes.
    bool untouched() const { return image.width() == 1 && image.height() == 1 && image.format() == 0; }
};

// Blocks decode to 8 x 4, rows of 32 bytes, while the picture's rows are 20 bytes. Without moving
// rows together, row 1 would be read from the middle of row 0's padding.
TEST(CompressedTexture, DecodedFiveByThreeIsCompactedFromTheEightByFourArea) {
    std::vector<uint8_t> file = makeContainer(5, 3);
    ASSERT_EQ(file.size(), 56u) << "2 x 1 blocks, 32 bytes of data";
    // Low byte of the little-endian data size at offset 16.
    EXPECT_EQ(file[16], 32);
    ImageBuffer image;
    ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), false, image));
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.format(), ImageBuffer::kFormatRGBA8);
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Columns 0 to 3 lie in block 0 (value 1), column 4 in block 1 (value 75). Alpha is
            // checked too, as the blocks hold the same endpoint in all four channels.
            const uint8_t want = containerBlockValue(x / 4);
            for (int c = 0; c < 4; ++c) ASSERT_EQ(p[y * 20 + x * 4 + c], want) << x << "," << y;
        }
}

TEST(CompressedTexture, SmallImagesNeedNoCompaction) {
    // Both sides take one block, 24 + 16 = 40 bytes. A 4 x 4 picture fills the decoded area, and
    // the single row of a 1 x 1 picture already starts at its beginning.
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
    // The pixels must not point into the file vector, which the image does not own.
    EXPECT_NE(image.pixels(), file.data() + 24);
    EXPECT_EQ(std::memcmp(image.pixels(), file.data() + 24, 32), 0);
    // A later resize to 3 x 5 RGBA (60 bytes) must grow the 32-byte block.
    ASSERT_TRUE(image.resize(ImageBuffer::packSize(3, 5), 0));
    EXPECT_GE(image.byteSize(), 60u);
    // Writes all 60 bytes, so that a memory checker would catch a block that was reported as grown
    // but still held 32.
    std::memset(image.pixels(), 1, 60);
}

TEST(CompressedTexture, BlocksAreHandedOutInPlace) {
    std::vector<uint8_t> file = makeContainer(9, 5);
    uint32_t w = 0, h = 0;
    // The result points into the caller's buffer and is good only as long as that buffer is. The
    // sides come back as stored, 9 x 5, not padded to 12 x 8.
    EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), w, h), file.data() + 24);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 5u);
}

// One change to a valid 5 x 3 container. Since offset 0 stands for no change, the magic cannot be
// a row here and is damaged separately after the loop.
struct HeaderCase {
    const char* what;
    size_t offset; // 0: no change
    uint32_t value;
    // Bytes added to or cut from the 56-byte file after the field is written.
    int sizeDelta;
    bool accepted;
};

TEST(CompressedTexture, HeaderChecks) {
    // The word at offset 4 holds the version in its low half and the format in its high half:
    // 0x00010002 is version 2, format 1. Data size 16 would fit inside the file, so its refusal
    // shows that the field must equal the 32 bytes the sides call for.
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
        // 77 is no side of the container, so a refusal that wrote to the outputs would show.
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
    // Takes the keep-compressed path, which the loop above does not.
    EXPECT_FALSE(loadCompressedTexture(file.data(), file.size(), true, marked.image));
    EXPECT_TRUE(marked.untouched());
}

TEST(CompressedTexture, SideLimits) {
    // 65532 is 4 x 16383, the largest side accepted; 65533 would already pad to 65536. A side of 0
    // needs no data, so its file is a bare header whose sizes agree, and the side itself has to be
    // refused.
    for (uint32_t side : {0u, 65532u, 65533u}) {
        for (int axis = 0; axis < 2; ++axis) {
            const uint32_t w = axis == 0 ? side : 4, h = axis == 0 ? 4 : side;
            // The header alone, with the data size such a side needs.
            std::vector<uint8_t> file = makeContainer(4, 4);
            putU32(file, 8, w);
            putU32(file, 12, h);
            const uint64_t dataSize = uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
            putU32(file, 16, uint32_t(dataSize));
            // The added blocks are zeros; nothing here decodes them.
            file.resize(24 + dataSize);
            uint32_t ow = 0, oh = 0;
            EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), ow, oh) != nullptr, side == 65532u)
                << "side " << side << " axis " << axis;
        }
    }
}

// The reduced levels a container may carry: those of its padded picture,
// decoded, after the blocks; the trailer ends the file. Readers that do
// not look for them see the same container as before.
TEST(CompressedTexture, ReducedLevelsFollowTheBlocksOfThePaddedPicture) {
    std::vector<uint8_t> file = makeContainer(7, 5); // padded 8 x 8: 2 x 2 blocks
    const std::vector<uint8_t> plain = file;
    EXPECT_EQ(containerLevels(file.data(), file.size()), kNoLevels);
    ASSERT_TRUE(appendReducedLevels(file));
    // Levels of 4 x 4, 2 x 2 and 1 x 1.
    ASSERT_EQ(file.size(), plain.size() + (64 + 16 + 4) + kLevelsTrailerSize);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), file.begin()));
    EXPECT_EQ(containerLevels(file.data(), file.size()), 1u);
    const uint8_t* trailer = file.data() + file.size() - kLevelsTrailerSize;
    // After the magic come little-endian words: first level 1, then a count of 3, then zeros.
    EXPECT_EQ(std::memcmp(trailer, "QVLV\1\0\0\0\3\0\0\0\0\0\0\0", 16), 0);

    const uint8_t* level1 = file.data() + plain.size();
    const uint8_t* level2 = level1 + 64;
    const uint8_t* level3 = level2 + 16;
    // Halving 8 x 8 leaves 2 x 2 texels a block, each the mean of equal pixels. Texel (3, 1)
    // belongs to block 0 * 2 + 1 = 1, so it is 75.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(level1[(y * 4 + x) * 4], containerBlockValue(uint64_t(y / 2 * 2 + x / 2)))
                << x << "," << y;
    for (int b = 0; b < 4; ++b) EXPECT_EQ(level2[b * 4 + 1], containerBlockValue(uint64_t(b)));
    // Starting at 2 rounds the mean of four to nearest: (2 + 1 + 75 + 149 + 223) >> 2 = 112.
    int sum = 2;
    for (int b = 0; b < 4; ++b) sum += containerBlockValue(uint64_t(b));
    EXPECT_EQ(level3[2], sum >> 2);

    // The picture reads as before; kept compressed, the levels come along.
    uint32_t w = 0, h = 0;
    EXPECT_EQ(compressedTextureBlocks(file.data(), file.size(), w, h), file.data() + 24);
    ImageBuffer decoded, kept, keptPlain;
    ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), false, decoded));
    EXPECT_EQ(decoded.width(), 7);
    EXPECT_FALSE(decoded.levelsFollow());
    ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), true, kept));
    EXPECT_TRUE(kept.levelsFollow());
    // 64 bytes of blocks and 84 of levels lie together in the image as in the file; the trailer is
    // left out of the comparison.
    EXPECT_EQ(std::memcmp(kept.pixels(), file.data() + 24, file.size() - 24 - kLevelsTrailerSize), 0);
    ASSERT_TRUE(loadCompressedTexture(plain.data(), plain.size(), true, keptPlain));
    EXPECT_FALSE(keptPlain.levelsFollow());

    // Appended once only, to a whole container.
    std::vector<uint8_t> again = file;
    EXPECT_FALSE(appendReducedLevels(again));
    EXPECT_EQ(again, file);
}

// With texels the decoded padded picture comes first, as level 0, and
// the trailer says so: a keep-compressed load brings blocks, texels and
// levels along; a decoding load reads the blocks as before.
TEST(CompressedTexture, TexelsComeBeforeTheReducedLevels) {
    const std::vector<uint8_t> plain = makeContainer(5, 3); // padded 8 x 4
    std::vector<uint8_t> levels = plain, texels = plain;
    ASSERT_TRUE(appendReducedLevels(levels));
    ASSERT_TRUE(appendReducedLevels(texels, true));
    EXPECT_EQ(containerLevels(levels.data(), levels.size()), 1u);
    EXPECT_EQ(containerLevels(texels.data(), texels.size()), 0u);
    // The one difference in size is the 8 x 4 RGBA picture, 128 bytes.
    ASSERT_EQ(texels.size(), levels.size() + 8 * 4 * 4);
    const uint8_t* picture = texels.data() + plain.size();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(picture[(y * 8 + x) * 4 + 2], containerBlockValue(uint64_t(x / 4))) << x << "," << y;
    // The reduced levels are the same bytes in both files, just 128 bytes further on.
    EXPECT_TRUE(std::equal(levels.begin() + plain.size(), levels.end() - kLevelsTrailerSize,
                           texels.begin() + plain.size() + 8 * 4 * 4));
    const uint8_t* trailer = texels.data() + texels.size() - kLevelsTrailerSize;
    // First level 0 and a count of 4: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(std::memcmp(trailer, "QVLV\0\0\0\0\4\0\0\0\0\0\0\0", 16), 0);

    ImageBuffer kept, decoded;
    ASSERT_TRUE(loadCompressedTexture(texels.data(), texels.size(), true, kept));
    EXPECT_TRUE(kept.levelsFollow() && kept.texelsFollow());
    EXPECT_EQ(std::memcmp(kept.pixels(), texels.data() + 24, texels.size() - 24 - kLevelsTrailerSize), 0);
    ASSERT_TRUE(loadCompressedTexture(texels.data(), texels.size(), false, decoded));
    EXPECT_EQ(decoded.width(), 5);
    EXPECT_EQ(static_cast<const uint8_t*>(decoded.pixels())[0], containerBlockValue(0));

    // A first level other than 0 or 1, or a count that does not match it.
    std::vector<uint8_t> bad = texels;
    // Low byte of the first level, 12 bytes from the end; the count's is 8 from the end. A count
    // of 3 would suit a file starting at level 1, but this one starts at 0 and needs 4.
    bad[bad.size() - 12] = 2;
    EXPECT_EQ(containerLevels(bad.data(), bad.size()), kNoLevels);
    bad = texels;
    bad[bad.size() - 8] = 3;
    EXPECT_EQ(containerLevels(bad.data(), bad.size()), kNoLevels);
}

// A trailer that does not fit the picture exactly is no levels (and the
// container stays readable): wrong magic, kind or count, a byte too few
// or too many.
TEST(CompressedTexture, ReducedLevelsAreTakenOnlyWhenTheyFitExactly) {
    // 16 x 4 reduces to 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so the right count is 4 and the 3 tried
    // below is one short.
    std::vector<uint8_t> good = makeContainer(16, 4);
    ASSERT_TRUE(appendReducedLevels(good));
    ASSERT_EQ(containerLevels(good.data(), good.size()), 1u);
    const size_t trailer = good.size() - kLevelsTrailerSize;
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    for (const Case& c :
         {Case{"magic", trailer + 3, 'X'}, Case{"kind", trailer + 4, 2}, Case{"count", trailer + 8, 3}}) {
        std::vector<uint8_t> file = good;
        file[c.at] = c.value;
        EXPECT_EQ(containerLevels(file.data(), file.size()), kNoLevels) << c.what;
        ImageBuffer image;
        ASSERT_TRUE(loadCompressedTexture(file.data(), file.size(), true, image)) << c.what;
        EXPECT_FALSE(image.levelsFollow()) << c.what;
    }
    std::vector<uint8_t> shorter = good;
    // Byte 30 is inside the first block: the trailer stays intact at the end, and the total length
    // alone gives the damage away.
    shorter.erase(shorter.begin() + 30);
    EXPECT_EQ(containerLevels(shorter.data(), shorter.size()), kNoLevels);
    std::vector<uint8_t> longer = good;
    longer.insert(longer.begin() + 30, 0);
    EXPECT_EQ(containerLevels(longer.data(), longer.size()), kNoLevels);
    // Just the header, too short for blocks or a trailer.
    EXPECT_EQ(containerLevels(good.data(), 24), kNoLevels);
}

TEST(CompressedTexture, MagicTestLooksAtNothingElse) {
    // Everything after the magic is 0xFF, so a match promises nothing about the rest: the magic
    // test passes while the load below refuses the same bytes. A whole 24-byte header must be
    // present even for the magic test.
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
