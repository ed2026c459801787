#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clipboard_bitmap.h"
#include "platform/clipboard_png.h"
#include "render/image_buffer.h"
#include "ui/image/image_decode.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/tests/allocation_probe.h"
#include "ui/image/tests/container_test_support.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/tests/jpeg_test_support.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h> // JPEG and BMP fixtures only
#pragma GCC diagnostic pop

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
    std::vector<uint8_t> cut = makeContainer(5, 3);
    ASSERT_EQ(cut.size(), 56u);
    cut.pop_back();
    files.add("/cut.png", cut);
    ImageBuffer image;
    EXPECT_EQ(decodeImageFile("/cut.png", 96, image, 0, false), kImageUndecodable);
    EXPECT_EQ(decodeImageFile("/cut.png", 96, image, 0, true), kImageUndecodable);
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
    // Not an SVG path: the bytes go to the raster decoder, which takes this PNG.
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
        // The clipboard reads through the same codec: its bitmap file holds
        // these pixels, as stb_image (its decoder before) gives them too.
        std::vector<uint8_t> bitmap, clipboard;
        int32_t cw = 0, ch = 0;
        ASSERT_TRUE(platform::bitmapFileFromPng(file.data(), file.size(), bitmap));
        ASSERT_TRUE(platform::decodeBitmapFile(bitmap, clipboard, cw, ch));
        EXPECT_EQ(clipboard, want);
        int sw = 0, sh = 0;
        uint8_t* stbPixels = stb::loadRgba(file.data(), int(file.size()), sw, sh);
        ASSERT_NE(stbPixels, nullptr);
        EXPECT_EQ(std::memcmp(stbPixels, want.data(), want.size()), 0);
        stb::freeImage(stbPixels);
    }
}

TEST(ImageDecode, RedPixelJpegAndBmp) {
    const std::vector<uint8_t> red = qv::test::writeReferencePng({1, 1, PNG_COLOR_TYPE_RGB, 8}, {255, 0, 0});
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(red.data(), red.size(), image), kImageDecoded);
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 0, 0, 255}));

    // 24 x 16 of one colour, through stb_image_write's JPEG and BMP writers.
    std::vector<uint8_t> px(24 * 16 * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = 200, px[i + 1] = 90, px[i + 2] = 30;
    auto sink = [](void* out, void* data, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    };
    std::vector<uint8_t> jpg, bmp;
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpg, 24, 16, 3, px.data(), 95));
    ASSERT_TRUE(stbi_write_bmp_to_func(sink, &bmp, 24, 16, 3, px.data()));
    for (const auto* file : {&jpg, &bmp}) {
        ImageBuffer decoded;
        ASSERT_EQ(decodeRgbaImage(file->data(), file->size(), decoded), kImageDecoded);
        EXPECT_EQ(decoded.width(), 24);
        EXPECT_EQ(decoded.height(), 16);
        const auto* q = static_cast<const uint8_t*>(decoded.pixels()) + (8 * 24 + 12) * 4;
        EXPECT_NEAR(q[0], 200, 4);
        EXPECT_NEAR(q[1], 90, 4);
        EXPECT_NEAR(q[2], 30, 4);
        EXPECT_EQ(q[3], 255);
    }
}

TEST(ImageDecode, JpegHuffmanTablesOfMoreThan256CodesAreRefused) {
    std::vector<uint8_t> px(16 * 16 * 3, 77);
    std::vector<uint8_t> jpg;
    auto sink = [](void* out, void* data, int n) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpg, 16, 16, 3, px.data(), 90));
    size_t dht = 0;
    for (size_t i = 2; i + 1 < jpg.size() && !dht; ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC4) dht = i;
    ASSERT_NE(dht, 0u);
    // The first table's counts now add up to 16 x 255 codes.
    for (size_t i = 0; i < 16; ++i) jpg[dht + 5 + i] = 255;
    ImageBuffer image;
    EXPECT_EQ(decodeRgbaImage(jpg.data(), jpg.size(), image), kImageUndecodable);
    // The same table behind padding that stb_image skips while it looks for
    // the next marker.
    const uint8_t padding[3] = {0x08, 0x0A, 0x13};
    jpg.insert(jpg.begin() + long(dht), padding, padding + 3);
    EXPECT_EQ(decodeRgbaImage(jpg.data(), jpg.size(), image), kImageUndecodable);
}

// Oversized Huffman tables hidden from a marker walk: behind fill bytes
// (FF FF .. 00) in the entropy-coded data of a baseline scan, and between
// the scans of a progressive file. Refused whole, with the image untouched
// (the sanitizers of the test build check that nothing is written past a
// table on the way).
TEST(ImageDecode, JpegTablesBehindFillBytesInScanDataAreRefused) {
    const std::vector<uint8_t> grey = qv::test::jpegOneGreyBlock();
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(grey.data(), grey.size(), image), kImageDecoded) << "the same shape, undamaged";
    ASSERT_EQ(image.width(), 8);
    ASSERT_EQ(image.height(), 8);
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ((std::vector<int>{p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]}),
                  (std::vector<int>{128, 128, 128, 255}))
            << "pixel " << i;
    const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
        {"baseline", qv::test::jpegTableAfterFillRun()},
        {"progressive", qv::test::jpegProgressiveTableAfterFillRun()},
    };
    for (const auto& [what, file] : damaged) {
        EXPECT_EQ(decodeRgbaImage(file.data(), file.size(), image), kImageUndecodable) << what;
        EXPECT_EQ(image.width(), 8) << what;
    }
}

TEST(ImageDecode, ProgressiveAndInkJpegs) {
    // A progressive file holds the same coefficients as the baseline file
    // of the same picture once its last scan is in: the same pixels.
    std::vector<uint8_t> rgb(40 * 24 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7 + i / 120 * 13) & 0xFF);
    ImageBuffer baseline, progressive;
    const std::vector<uint8_t> a = qv::test::writeReferenceJpeg(40, 24, 3, rgb, false);
    const std::vector<uint8_t> b = qv::test::writeReferenceJpeg(40, 24, 3, rgb, true);
    ASSERT_NE(a, b);
    ASSERT_EQ(decodeRgbaImage(a.data(), a.size(), baseline), kImageDecoded);
    ASSERT_EQ(decodeRgbaImage(b.data(), b.size(), progressive), kImageDecoded);
    ASSERT_EQ(progressive.width(), 40);
    ASSERT_EQ(progressive.height(), 24);
    EXPECT_EQ(std::memcmp(baseline.pixels(), progressive.pixels(), 40 * 24 * 4), 0);

    // Inverted CMYK: a colour is its stored value times the stored black,
    // x * k / 255 (255 is no ink).
    std::vector<uint8_t> cmyk;
    for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {255, 128, 0, 200});
    const std::vector<uint8_t> inks = qv::test::writeReferenceJpeg(16, 16, 4, cmyk, false, 100);
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(inks.data(), inks.size(), image), kImageDecoded);
    const auto* p = static_cast<const uint8_t*>(image.pixels()) + (8 * 16 + 8) * 4;
    EXPECT_NEAR(p[0], 200, 2);
    EXPECT_NEAR(p[1], 100, 2);
    EXPECT_NEAR(p[2], 0, 2);
    EXPECT_EQ(p[3], 255);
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
    // 16384 x 16384 in 16-bit RGBA is within the side limit, but stb_image
    // would allocate 2 GiB for it before finding a few bytes of data.
    qv::test::putU32(png, 16, 0x00400000); // big-endian 16384
    qv::test::putU32(png, 20, 0x00400000);
    png[24] = 16;
    png[25] = PNG_COLOR_TYPE_RGB_ALPHA;
    EXPECT_EQ(decodeRgbaImage(png.data(), png.size(), image), kImageUndecodable);

    // The same claim padded to 17 KB with a text chunk: within 16384 pixels
    // a byte, but 2 GiB of 16-bit data cannot inflate from 17 KB.
    std::vector<uint8_t> padded(png.begin(), png.begin() + 33);
    std::vector<uint8_t> text(12 + 17000, 'x');
    text[0] = 0, text[1] = 0, text[2] = 0x42, text[3] = 0x68; // length 17000
    std::memcpy(&text[4], "tEXt", 4);
    padded.insert(padded.end(), text.begin(), text.end());
    padded.insert(padded.end(), png.begin() + 33, png.end());
    EXPECT_EQ(decodeRgbaImage(padded.data(), padded.size(), image), kImageUndecodable);

    // A data chunk claiming 2 GiB in a small file.
    std::vector<uint8_t> claim = qv::test::writeReferencePng({4, 4, PNG_COLOR_TYPE_RGB, 8});
    const size_t idat = 8 + 25 + 4; // signature, IHDR chunk, then the IDAT type
    ASSERT_EQ(std::string(claim.begin() + long(idat), claim.begin() + long(idat) + 4), "IDAT");
    qv::test::putU32(claim, idat - 4, 0x0000F07F); // big-endian 0x7FF00000
    EXPECT_EQ(decodeRgbaImage(claim.data(), claim.size(), image), kImageUndecodable);
    // The same claim in a chunk header that ends the file.
    std::vector<uint8_t> tail = qv::test::writeReferencePng({4, 4, PNG_COLOR_TYPE_RGB, 8});
    tail.resize(tail.size() - 12); // without IEND
    const uint8_t header[8] = {0x7F, 0xF0, 0x00, 0x00, 'I', 'D', 'A', 'T'};
    tail.insert(tail.end(), header, header + 8);
    EXPECT_EQ(decodeRgbaImage(tail.data(), tail.size(), image), kImageUndecodable);
}

// Claims within the side limit but past the pixel limit (or past what
// their bytes can hold) are refused from the header, in every raster
// format, before the picture is allocated.
TEST(ImageDecode, PicturesPastThePixelLimitAreRefusedBeforeAllocating) {
    ASSERT_GT(int64_t(9000) * 9000, kMaxDecodedPixels);
    // 1-bit grey 9000 x 9000 in 12 KB: within what deflate can fill.
    std::vector<uint8_t> png = qv::test::writeReferencePng({4, 4, PNG_COLOR_TYPE_GRAY, 1});
    qv::test::putU32(png, 16, 0x28230000); // big-endian 9000
    qv::test::putU32(png, 20, 0x28230000);
    std::vector<uint8_t> text(12 + 12000, 'x');
    text[0] = 0, text[1] = 0, text[2] = 0x2E, text[3] = 0xE0; // length 12000
    std::memcpy(&text[4], "tEXt", 4);
    png.insert(png.begin() + 33, text.begin(), text.end());
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> px(4 * 4 * 3, 9);
    ASSERT_TRUE(stbi_write_bmp_to_func(
        [](void* out, void* data, int n) {
            auto* v = static_cast<std::vector<uint8_t>*>(out);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
        },
        &bmp, 4, 4, 3, px.data()));
    for (size_t at : {18u, 22u}) bmp[at] = 0x28, bmp[at + 1] = 0x23, bmp[at + 2] = 0, bmp[at + 3] = 0;
    bmp.resize(bmp.size() + 12000);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"PNG 9000 x 9000", png},
        {"BMP 9000 x 9000", bmp},
        {"JPEG 9000 x 9000", qv::test::jpegOneGreyBlock(9000, 9000, 6000)},
        {"JPEG 4096 x 4096 in 300 bytes", qv::test::jpegOneGreyBlock(4096, 4096, 100)},
        {"JPEG 16385 x 8", qv::test::jpegOneGreyBlock(16385, 8, 6000)},
    };
    for (const auto& [what, file] : cases) {
        qv::test::LargestAllocation largest;
        ImageBuffer image;
        EXPECT_EQ(decodeRgbaImage(file.data(), file.size(), image), kImageUndecodable) << what;
        if (qv::test::LargestAllocation::available()) {
            EXPECT_LT(largest.bytes(), size_t(4) << 20) << what;
        }
    }
    // The same shape within the limits decodes, the missing blocks grey.
    const std::vector<uint8_t> wide = qv::test::jpegOneGreyBlock(2000, 16, 100);
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(wide.data(), wide.size(), image), kImageDecoded);
    EXPECT_EQ(image.width(), 2000);
    EXPECT_EQ(image.height(), 16);
}

} // namespace
