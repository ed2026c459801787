/*
 * Checks PNG encoding to memory and to files, and Base64 appending, by taking the output apart
 * again. Small images are encoded, then either inflated here with zlib to compare the filtered
 * rows byte by byte, or run through the library's own decoder to compare pixels. File output is
 * held against the in-memory encoding of the same picture or read back, and failures are provoked
 * with bad sizes, null pixels and unwritable paths. One test encodes from two threads at once and
 * compares with results made beforehand on a single thread.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "render/image_buffer.h"
#include "ui/image/image_decode.h"
#include "ui/image/png_encode.h"

namespace {

using namespace qv;

uint32_t readBE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The IDAT chunks of a PNG, concatenated and inflated.
std::vector<uint8_t> inflatedImageData(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> deflated;
    // Chunks start after the 8-byte signature, and each takes 12 bytes besides its data: length,
    // type and CRC. The 13-byte IHDR at 8 thus puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = readBE(&png[at]);
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
            deflated.insert(deflated.end(), png.begin() + long(at) + 8, png.begin() + long(at) + 8 + length);
        at += 12 + length;
    }
    // The inflated rows must fit in these 64 KiB; a larger picture makes uncompress fail and gives
    // the empty result.
    std::vector<uint8_t> out(1 << 16);
    // In and out: the room available before the call, the bytes written after it.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, deflated.data(), deflated.size()) != Z_OK) return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> gradient(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // The i / 13 term keeps the pattern from repeating every 256 bytes, as i * 7 alone would.
    // Alpha varies along with the colours.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + i / 13);
    return px;
}

TEST(PngEncode, FastModeRedPixel) {
    const uint8_t red[4] = {255, 0, 0, 255};
    std::vector<uint8_t> png;
    ASSERT_TRUE(encodePngToMemory(red, 1, 1, png, kPngFastMode));
    // One row is a filter byte, 0 for None, followed by the four RGBA bytes.
    EXPECT_EQ(inflatedImageData(png), (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0x00, 0xFF}));
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(png.data(), png.size(), image), kImageDecoded);
    EXPECT_EQ(std::memcmp(image.pixels(), red, 4), 0);
}

TEST(PngEncode, RefusalsLeaveAnEmptyOutput) {
    // Starts with stale bytes, so that an empty vector afterwards proves the refusal cleared it.
    std::vector<uint8_t> png = {1, 2, 3};
    const uint8_t px[4] = {};
    EXPECT_FALSE(encodePngToMemory(px, 0, 1, png, kPngFastMode));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(encodePngToMemory(nullptr, 1, 1, png, kPngFastMode));
    // 65536 x 32768 is 2^31 pixels, one more than a signed 32-bit int holds. The refusal has to
    // come before any pixel is read, since px has room for just one.
    EXPECT_FALSE(encodePngToMemory(px, 1 << 16, 1 << 15, png, kPngFastMode)) << "too large to encode";
    EXPECT_TRUE(png.empty());
}

TEST(PngEncode, RoundTripInBothModes) {
    const std::vector<uint8_t> px = gradient(37, 21);
    for (int mode : {0, kPngFastMode}) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(encodePngToMemory(px.data(), 37, 21, png, mode));
        ImageBuffer image;
        ASSERT_EQ(decodeRgbaImage(png.data(), png.size(), image), kImageDecoded);
        EXPECT_EQ(std::memcmp(image.pixels(), px.data(), px.size()), 0) << mode;
    }
}

TEST(PngEncode, WriteFileChecksOpenWriteAndClose) {
    const std::vector<uint8_t> px = gradient(8, 8);
    const std::string dir = testing::TempDir();
    const std::string path = dir + "/kmo_png_encode_test.png";
    ASSERT_TRUE(writePngFile(path.c_str(), px.data(), 8, 8, kPngFastMode));
    std::vector<uint8_t> inMemory;
    ASSERT_TRUE(encodePngToMemory(px.data(), 8, 8, inMemory, kPngFastMode));
    EXPECT_EQ(std::filesystem::file_size(path), inMemory.size());
    // Removed before the failing calls, which are given paths of their own or this one with a
    // width of 0.
    std::filesystem::remove(path);
    EXPECT_FALSE(writePngFile((dir + "/no/such/folder/x.png").c_str(), px.data(), 8, 8, 1));
    EXPECT_FALSE(writePngFile(path.c_str(), px.data(), 0, 8, 1));
    // On Linux /dev/full opens normally but refuses written data for lack of space, which reaches
    // the failures after a successful open.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(writePngFile("/dev/full", px.data(), 8, 8, 1)) << "a full device is a failed write";
    }
}

TEST(PngEncode, GreyFileHoldsOneByteRowsUnderTheFastSettings) {
    std::vector<uint8_t> grey(size_t(6) * 3);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 13);
    const std::string path = testing::TempDir() + "/kmo_png_grey_test.png";
    ASSERT_TRUE(writeGreyPngFile(path.c_str(), grey.data(), 6, 3, kPngFastMode));
    std::vector<uint8_t> png(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(png.data(), 1, png.size(), f), png.size());
    std::fclose(f);
    std::filesystem::remove(path);
    // The header fields read below end at byte 25: width at 16, height at 20, bit depth at 24 and
    // colour type at 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(readBE(&png[16]), 6u);
    EXPECT_EQ(readBE(&png[20]), 3u);
    EXPECT_EQ(png[24], 8) << "8 bits";
    EXPECT_EQ(png[25], 0) << "grey";
    // Each row: the filter byte (None in the fast mode) and its 6 bytes.
    const std::vector<uint8_t> rows = inflatedImageData(png);
    ASSERT_EQ(rows.size(), 3u * 7u);
    for (int y = 0; y < 3; ++y) {
        // Row y starts at 7 * y: for row 2 the filter byte is at 14 and its pixels at 15 to 20,
        // matching grey[12] to grey[17].
        EXPECT_EQ(rows[size_t(y) * 7], 0);
        EXPECT_EQ(std::memcmp(&rows[size_t(y) * 7 + 1], &grey[size_t(y) * 6], 6), 0) << y;
    }
    EXPECT_FALSE(
        writeGreyPngFile((testing::TempDir() + "/no/such/folder/g.png").c_str(), grey.data(), 6, 3, 1));
    EXPECT_FALSE(writeGreyPngFile(path.c_str(), nullptr, 6, 3, 1));
}

TEST(PngEncode, ConcurrentEncodesDoNotSeeEachOthersSettings) {
    const std::vector<uint8_t> px = gradient(64, 48);
    std::vector<uint8_t> fastAlone, defaultAlone;
    ASSERT_TRUE(encodePngToMemory(px.data(), 64, 48, fastAlone, kPngFastMode));
    ASSERT_TRUE(encodePngToMemory(px.data(), 64, 48, defaultAlone, 0));
    // If both modes gave the same bytes, a setting leaking between the threads would go unnoticed.
    ASSERT_NE(fastAlone, defaultAlone);
    auto run = [&](int mode, const std::vector<uint8_t>& want, int& mismatches) {
        for (int i = 0; i < 40; ++i) {
            std::vector<uint8_t> png;
            if (!encodePngToMemory(px.data(), 64, 48, png, mode) || png != want) ++mismatches;
        }
    };
    int fastBad = 0, defaultBad = 0;
    // std::thread copies its arguments, so the counter needs std::ref to reach the caller. Each
    // thread has its own counter, read after the joins, so no atomics are needed.
    std::thread a(run, kPngFastMode, std::cref(fastAlone), std::ref(fastBad));
    std::thread b(run, 0, std::cref(defaultAlone), std::ref(defaultBad));
    a.join();
    b.join();
    EXPECT_EQ(fastBad, 0);
    EXPECT_EQ(defaultBad, 0);
}

TEST(Base64, PaddingAndExactReservation) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The lengths 1, 2 and 3 give two, one and no padding signs; 10 bytes give 16 characters.
    for (const Case& c : {Case{"M", "TQ=="}, Case{"Ma", "TWE="}, Case{"Man", "TWFu"}, Case{"", ""},
                          Case{"Many hands", "TWFueSBoYW5kcw=="}}) {
        std::vector<uint8_t> out = {'>'};
        // Without spare capacity from before, the capacity afterwards is what appendBase64
        // reserved: for one input byte, 1 + 4 = 5.
        out.shrink_to_fit();
        const size_t n = std::strlen(c.in);
        appendBase64(out, reinterpret_cast<const uint8_t*>(c.in), n);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string(">") + c.out) << c.in;
        if (n) {
            EXPECT_EQ(out.capacity(), 1 + (n + 2) / 3 * 4) << c.in;
        }
    }
    // The 24 bits split into 62, 63, 62, 63, the two values where the standard alphabet differs
    // from the URL one.
    const uint8_t high[3] = {0xFB, 0xFF, 0xBF};
    std::vector<uint8_t> out;
    appendBase64(out, high, 3);
    EXPECT_EQ(std::string(out.begin(), out.end()), "+/+/");
}

} // namespace
