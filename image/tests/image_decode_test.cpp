#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/image_decode.h"
#include "image/tests/container_test_support.h"
#include "image/tests/image_test_support.h"
#include "render/image_buffer.h"

namespace {

using namespace qv;
using qv::test::makeContainer;
using qv::test::MountedFiles;
using qv::test::PngSpec;

std::vector<uint8_t> onePixelPng() {
    // libpng: 1 x 1 RGBA, 8 bits a channel.
    return qv::test::writeReferencePng({1, 1, PNG_COLOR_TYPE_RGBA, 8});
}

TEST(ImageDecode, MissingPathsAreUnreadableAfterOneOpen) {
    MountedFiles files;
    ImageBuffer image;
    EXPECT_EQ(decodeImageFile("/nowhere.png", 96, image, 0, false), kImageUnreadable);
    EXPECT_EQ(decodeImageFile("/missing.png", 96, image, 0, true), kImageUnreadable);
    EXPECT_EQ(files.opens("/missing.png"), 1);
}

TEST(ImageDecode, ContainersGoByTheirMagicWhateverTheName) {
    MountedFiles files;
    files.add("/controls.png", makeContainer(5, 3));
    std::vector<uint8_t> bad = makeContainer(5, 3);
    bad[4] = 2; // version 2
    files.add("/bad.png", bad);
    ImageBuffer image;
    ASSERT_EQ(decodeImageFile("/controls.png", 96, image, 0, false), kImageDecoded);
    EXPECT_EQ(image.format(), ImageBuffer::kFormatRGBA8);
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(decodeImageFile("/bad.png", 96, image, 0, false), kImageUndecodable);
    EXPECT_EQ(decodeImageFile("/bad.png", 96, image, 0, true), kImageUndecodable);
}

TEST(ImageDecode, KeepCompressedAdoptsAMemoryFileInPlace) {
    MountedFiles files;
    files.add("/plate.png", makeContainer(9, 5));
    files.add("/disk.png", makeContainer(9, 5), true);
    const uint8_t* fileBytes = files.fs->files["/plate.png"].bytes.data();
    {
        ImageBuffer image;
        ASSERT_EQ(decodeImageFile("/plate.png", 96, image, 0, true), kImageDecoded);
        EXPECT_EQ(image.format(), ImageBuffer::kFormatBC7);
        EXPECT_EQ(image.pixels(), fileBytes + 24) << "no copy";
        EXPECT_TRUE(image.borrowed());
        EXPECT_EQ(image.width(), 9);
        // The open file stays alive with the image (ASan would catch a read
        // of a closed file's bytes only with a copying file system; here the
        // release closes it, which ASan checks for leaks).
        EXPECT_EQ(static_cast<const uint8_t*>(image.pixels())[0], fileBytes[24]);
    }
    ImageBuffer image;
    ASSERT_EQ(decodeImageFile("/disk.png", 96, image, 0, true), kImageDecoded);
    EXPECT_EQ(image.format(), ImageBuffer::kFormatBC7);
    EXPECT_FALSE(image.borrowed()) << "a file on disk is read and its blocks copied";
    EXPECT_EQ(image.byteSize(), 3u * 2 * 16);
    EXPECT_EQ(files.opens("/disk.png"), 2) << "the view test, then the read";
}

TEST(ImageDecode, RasterFilesGoThroughStbImage) {
    MountedFiles files;
    files.add("/red.png", onePixelPng());
    files.add("/junk.png", std::vector<uint8_t>(100, 0x42));
    files.add("/picture.SVG", onePixelPng());
    ImageBuffer image;
    ASSERT_EQ(decodeImageFile("/red.png", 96, image, 0, false), kImageDecoded);
    ASSERT_EQ(image.width(), 1);
    EXPECT_EQ(image.byteSize(), 4u);
    EXPECT_EQ(decodeImageFile("/junk.png", 96, image, 0, false), kImageUndecodable);
    // Not an SVG path: the bytes go to stb_image, which takes this PNG.
    EXPECT_EQ(decodeImageFile("/picture.SVG", 96, image, 0, false), kImageDecoded);
}

TEST(ImageDecode, SvgFilesGoToTheRasteriser) {
    MountedFiles files;
    files.add("/x.svg", onePixelPng()); // a PNG named .svg is not parsed by stb_image
    ImageBuffer image;
    EXPECT_EQ(decodeImageFile("/x.svg", 96, image, 0, false), kImageUndecodable);
}

TEST(ImageDecode, SvgPathTest) {
    EXPECT_TRUE(isSvgPath("x.svg"));
    EXPECT_TRUE(isSvgPath("/a.b/x.y.svg"));
    for (const char* path : {"a.b/picture", "picture.svgz", "picture.SVG", "", "svg", "a.svg/b"})
        EXPECT_FALSE(isSvgPath(path)) << path;
}

TEST(ImageDecode, RgbaDecodingMatchesLibpngInEveryColourTypeAndDepth) {
    std::vector<PngSpec> specs;
    for (int depth : {1, 2, 4, 8, 16}) specs.push_back({13, 7, PNG_COLOR_TYPE_GRAY, depth});
    for (int depth : {1, 2, 4, 8}) {
        specs.push_back({11, 5, PNG_COLOR_TYPE_PALETTE, depth});
        specs.push_back({11, 5, PNG_COLOR_TYPE_PALETTE, depth, false, true});
    }
    for (int depth : {8, 16}) {
        specs.push_back({9, 6, PNG_COLOR_TYPE_GRAY_ALPHA, depth});
        specs.push_back({9, 6, PNG_COLOR_TYPE_RGB, depth});
        specs.push_back({9, 6, PNG_COLOR_TYPE_RGB_ALPHA, depth});
        specs.push_back({17, 19, PNG_COLOR_TYPE_RGB_ALPHA, depth, true});
        specs.push_back({10, 10, PNG_COLOR_TYPE_RGB, depth, false, true});
    }
    specs.push_back({17, 19, PNG_COLOR_TYPE_GRAY, 4, true});
    specs.push_back({17, 19, PNG_COLOR_TYPE_PALETTE, 2, true, true});
    for (const PngSpec& s : specs) {
        SCOPED_TRACE(testing::Message() << "type " << s.colorType << " depth " << s.bitDepth << " interlaced "
                                        << s.interlaced << " tRNS " << s.trns);
        const std::vector<uint8_t> file = qv::test::writeReferencePng(s);
        ASSERT_FALSE(file.empty());
        std::vector<uint8_t> want;
        int w = 0, h = 0;
        ASSERT_TRUE(qv::test::readReferencePng(file, want, w, h));
        ImageBuffer image;
        ASSERT_EQ(decodeRgbaImage(file.data(), file.size(), image), kImageDecoded);
        ASSERT_EQ(image.width(), w);
        ASSERT_EQ(image.height(), h);
        EXPECT_EQ(std::memcmp(image.pixels(), want.data(), want.size()), 0);
    }
}

TEST(ImageDecode, RejectedBytesLeaveTheImageAlone) {
    ImageBuffer image;
    image.adoptPixels(ImageBuffer::packSize(2, 2), std::calloc(16, 1), 0);
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    EXPECT_EQ(decodeRgbaImage(junk, sizeof junk, image), kImageUndecodable);
    EXPECT_EQ(decodeRgbaImage(nullptr, 0, image), kImageUndecodable);
    EXPECT_EQ(image.width(), 2);
    std::vector<uint8_t> png = onePixelPng();
    png.resize(png.size() / 2);
    EXPECT_EQ(decodeRgbaImage(png.data(), png.size(), image), kImageUndecodable);
}

TEST(ImageDecode, HugeClaimedSizesAreRefusedBeforeAllocating) {
    // A PNG header claiming 20000 x 20000 (past the largest texture side).
    std::vector<uint8_t> png = qv::test::writeReferencePng({4, 4, PNG_COLOR_TYPE_RGB, 8});
    ASSERT_GT(png.size(), 24u);
    qv::test::putU32(png, 16, 0x204E0000); // big-endian 20000
    qv::test::putU32(png, 20, 0x204E0000);
    ImageBuffer image;
    EXPECT_EQ(decodeRgbaImage(png.data(), png.size(), image), kImageUndecodable);
}

} // namespace
