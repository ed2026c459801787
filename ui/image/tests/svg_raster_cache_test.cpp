// The disk cache of SVG rasters: its file format refuses every damaged or
// foreign file, the files come back byte for byte, and a cache that cannot
// be read or written is only a miss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tests/file_test_support.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/tests/image_test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A payload (pixels and levels) whose bytes differ along it.
std::vector<uint8_t> pattern(uint32_t width, uint32_t height) {
    // The length is asked of the cache itself, so it covers the pixels and every smaller level: a
    // 4 x 2 raster gives 32 + 8 + 4 = 44 bytes. A size the cache does not accept gives 0 and so an
    // empty vector.
    std::vector<uint8_t> rgba(
        size_t(svgRasterPayloadBytes(svgRasterKey(0, "", int32_t(width), int32_t(height)))));
    // The i / 13 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1792 + 19, which wraps to 19. A block put back at the wrong offset therefore shows.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 7 + i / 13);
    return rgba;
}

// Both numbers are exact in a float, so the tests can compare them with EXPECT_EQ after a round
// trip. They differ from every raster size used here, which keeps the document's size and the
// raster's size apart.
constexpr SvgRasterSize kDocument{100.5f, 40.25f};

// Lays out a file as the cache does: the header, then the payload. The encoder gets a bare pointer
// without a length, so rgba must have the payload size that the key implies.
std::vector<uint8_t> fileOf(const SvgRasterKey& key, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> file = encodeSvgRasterHeader(key, kDocument, rgba.data());
    file.insert(file.end(), rgba.begin(), rgba.end());
    return file;
}

TEST(SvgRasterFile, TakesWhatTheWriterMadeAndRefusesEveryDamage) {
    const SvgRasterKey key = svgRasterKey(0x1234, "no-render page-b", 5, 3);
    const std::vector<uint8_t> rgba = pattern(5, 3);
    const std::vector<uint8_t> file = fileOf(key, rgba);
    ASSERT_EQ(file.size(), kSvgRasterHeaderBytes + rgba.size());
    const uint8_t* pixels = nullptr;
    ASSERT_TRUE(parseSvgRasterFile(file.data(), file.size(), key, pixels));
    // The parser hands back a pointer into the caller's buffer, right after the header, and copies
    // nothing. The pointer is only good for as long as the file's bytes live.
    EXPECT_EQ(pixels, file.data() + kSvgRasterHeaderBytes);
    // One bit is flipped in each byte in turn, header and payload alike, so no byte may go
    // unchecked. The pointer is still set from the good parse when the first round starts, and
    // that round shows that a refusal resets it to null.
    for (size_t at = 0; at < file.size(); ++at) {
        std::vector<uint8_t> damaged = file;
        damaged[at] ^= 0x10;
        EXPECT_FALSE(parseSvgRasterFile(damaged.data(), damaged.size(), key, pixels)) << "byte " << at;
        EXPECT_EQ(pixels, nullptr);
    }
    // The cuts are an empty file, a single byte, a whole header without payload, and a payload
    // that lacks its last byte.
    for (const size_t size : {size_t(0), size_t(1), kSvgRasterHeaderBytes, file.size() - 1})
        EXPECT_FALSE(parseSvgRasterFile(file.data(), size, key, pixels)) << "cut to " << size;
    // The length has to match exactly; a complete file followed by one extra byte is refused as
    // well.
    std::vector<uint8_t> longer = file;
    longer.push_back(0);
    EXPECT_FALSE(parseSvgRasterFile(longer.data(), longer.size(), key, pixels)) << "a byte more";
    EXPECT_FALSE(parseSvgRasterFile(nullptr, 0, key, pixels));
}

TEST(SvgRasterFile, AFileForAnotherKeyIsRefused) {
    const SvgRasterKey key = svgRasterKey(0x1234, "no-render", 6, 4);
    const std::vector<uint8_t> file = fileOf(key, pattern(6, 4));
    // Only the rasteriser's version differs here, so rasters drawn by another version of the
    // drawing code miss even though document, classes and size agree.
    SvgRasterKey newer = key;
    ++newer.rasterizer;
    // Each key differs from the file's key in one respect. The 4 x 6 case matters most: it has 24
    // pixels like 6 x 4, so the length cannot tell them apart and the stored width and height must
    // be compared.
    const struct {
        SvgRasterKey other;
        const char* what;
    } cases[] = {
        {svgRasterKey(0x1235, "no-render", 6, 4), "another document"},
        {svgRasterKey(0x1234, "no-render page-a", 6, 4), "other hidden classes"},
        {svgRasterKey(0x1234, "", 6, 4), "no hidden classes"},
        {svgRasterKey(0x1234, "no-render", 4, 6), "the same bytes in other rows"},
        {svgRasterKey(0x1234, "no-render", 6, 5), "another height"},
        {newer, "another rasteriser"},
    };
    const uint8_t* pixels = nullptr;
    for (const auto& c : cases)
        EXPECT_FALSE(parseSvgRasterFile(file.data(), file.size(), c.other, pixels)) << c.what;
}

// Reading the document's size must work before the raster size is known. The 0 x 0 key is
// therefore accepted, while another document's hash or a header one byte short is still refused.
TEST(SvgRasterFile, TheHeaderNamesTheDocumentsSizeAtAnyRasterSize) {
    const SvgRasterKey key = svgRasterKey(0x77, "x", 3, 2);
    const std::vector<uint8_t> file = fileOf(key, pattern(3, 2));
    SvgRasterSize size;
    ASSERT_TRUE(parseSvgRasterHeader(file.data(), file.size(), svgRasterKey(0x77, "x", 0, 0), size));
    EXPECT_EQ(size.width, kDocument.width);
    EXPECT_EQ(size.height, kDocument.height);
    EXPECT_FALSE(parseSvgRasterHeader(file.data(), file.size(), svgRasterKey(0x78, "x", 3, 2), size));
    EXPECT_FALSE(parseSvgRasterHeader(file.data(), kSvgRasterHeaderBytes - 1, key, size));
    // The encoder writes such widths as they are given, and it is the reader that turns them down.
    // A layout that used a zero, negative, infinite or NaN size would go wrong.
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    const std::vector<uint8_t> rgba = pattern(3, 2);
    for (const float b : bad) {
        const std::vector<uint8_t> header = encodeSvgRasterHeader(key, SvgRasterSize{b, 1}, rgba.data());
        EXPECT_FALSE(parseSvgRasterHeader(header.data(), header.size(), key, size)) << b;
        // A refused header leaves a width of 0, so a caller cannot go on with a size from an
        // earlier read.
        EXPECT_EQ(size.width, 0.0f);
    }
}

// The file name depends on the document's hash and the hidden classes, not on the raster size.
// There is thus at most one raster per document and class set, and a new size overwrites the old
// one.
TEST(SvgRasterFile, KeysNameTheirFileByDocumentAndClassesOnly) {
    setSvgRasterCacheFolder("/cache");
    const std::string path = svgRasterCachePath(svgRasterKey(1, "a", 10, 10));
    // rfind with position 0 matches only at the start of the string, which makes this a prefix
    // test.
    EXPECT_EQ(path.rfind("/cache/", 0), 0u) << path;
    EXPECT_EQ(svgRasterCachePath(svgRasterKey(1, "a", 20, 30)), path) << "another size replaces the file";
    EXPECT_NE(svgRasterCachePath(svgRasterKey(2, "a", 10, 10)), path);
    EXPECT_NE(svgRasterCachePath(svgRasterKey(1, "b", 10, 10)), path);
    EXPECT_EQ(svgRasterKey(1, "a", 10, 10).rasterizer, kSvgRasterizerVersion);
    const char text[] = "<svg width='4' height='4'/>";
    // The - 1 leaves out the literal's terminating NUL; the - 2 below also drops the final '>',
    // and one missing character has to change the hash.
    EXPECT_EQ(svgSourceHash(text, sizeof text - 1), svgSourceHash(text, sizeof text - 1));
    EXPECT_NE(svgSourceHash(text, sizeof text - 1), svgSourceHash(text, sizeof text - 2));
    // The folder is state of the whole process, so it is cleared for the tests that follow. With
    // no folder set, the path is empty.
    setSvgRasterCacheFolder("");
    EXPECT_EQ(svgRasterCachePath(svgRasterKey(1, "a", 10, 10)), "");
}

// Points the process-wide cache folder at a temporary directory for each test and clears it again
// before that directory goes away. The fixture makes neither cache nor svg-rasters itself, so the
// tests also cover a folder that does not exist beforehand.
class SvgRasterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        root = dir.path();
        folder = root + "/cache/svg-rasters";
        setSvgRasterCacheFolder(folder);
    }
    void TearDown() override { setSvgRasterCacheFolder(""); }
    // Loads through the public call and copies the payload into out while file is still in scope.
    // On a miss the pointer must be null, and out keeps what it held before.
    bool load(const SvgRasterKey& key, std::vector<uint8_t>& out) {
        jx::CacheFileBytes file;
        const uint8_t* rgba = nullptr;
        if (!loadSvgRaster(key, file, rgba)) {
            EXPECT_EQ(rgba, nullptr);
            return false;
        }
        out.assign(rgba, rgba + svgRasterPayloadBytes(key));
        return true;
    }
    // Counts every entry, temporaries included. The error_code form makes a missing folder count
    // as 0 instead of throwing.
    size_t entries() const {
        std::error_code ec;
        size_t n = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
    filetest::TempDir dir;
    std::string root, folder;
};

TEST_F(SvgRasterCacheTest, StoredPixelsComeBackAndAnotherSizeReplacesThem) {
    const SvgRasterKey key = svgRasterKey(77, "no-render", 9, 7);
    const std::vector<uint8_t> rgba = pattern(9, 7);
    std::vector<uint8_t> back;
    EXPECT_FALSE(load(key, back)) << "nothing stored yet";
    ASSERT_TRUE(storeSvgRaster(key, kDocument, rgba.data()));
    ASSERT_TRUE(load(key, back));
    EXPECT_EQ(back, rgba);
    SvgRasterSize document;
    // The 0 x 0 key finds the file because the size is not part of its name, and the size check is
    // not applied when only the header is read.
    ASSERT_TRUE(readSvgRasterDocumentSize(svgRasterKey(77, "no-render", 0, 0), document))
        << "from the header alone";
    EXPECT_EQ(document.width, kDocument.width);
    EXPECT_FALSE(readSvgRasterDocumentSize(svgRasterKey(77, "", 9, 7), document)) << "other classes";
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask keeps the permission bits alone, without the bits that mark a directory.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the user's alone";
    const SvgRasterKey bigger = svgRasterKey(77, "no-render", 10, 7);
    ASSERT_TRUE(storeSvgRaster(bigger, kDocument, pattern(10, 7).data()));
    // Both sizes share one path, so the 10 x 7 store has overwritten the 9 x 7 raster, and the old
    // key now meets a header with another width.
    EXPECT_FALSE(load(key, back)) << "replaced by the other size";
    EXPECT_TRUE(load(bigger, back));
    EXPECT_EQ(entries(), 1u) << "one file, no temporary ones left";
}

// Only a regular file of exactly the key's size is read: a header that
// claims a huge raster is not believed, nor followed through a link.
TEST_F(SvgRasterCacheTest, FilesOfTheWrongSizeOrKindAreMissesAndAStoreReplacesThem) {
    const SvgRasterKey key = svgRasterKey(5, "", 8, 8);
    const std::vector<uint8_t> rgba = pattern(8, 8);
    ASSERT_TRUE(storeSvgRaster(key, kDocument, rgba.data()));
    const std::string path = svgRasterCachePath(key);
    const std::vector<uint8_t> good = test::readFileBytes(path);
    const SvgRasterKey huge = svgRasterKey(5, "", 8192, 8192);
    // The header holds the width at byte 32, the height at 36 and the payload length at 40, all
    // little-endian. The file keeps the length of an 8 x 8 raster, 340 payload bytes, while the
    // claimed pixels alone would take 256 MiB.
    std::vector<uint8_t> claimsHuge = good;
    jx::putLE32(claimsHuge.data() + 32, 8192);
    jx::putLE32(claimsHuge.data() + 36, 8192);
    jx::putLE64(claimsHuge.data() + 40, svgRasterPayloadBytes(huge));
    const struct {
        std::vector<uint8_t> bytes;
        const char* what;
    } cases[] = {
        {{}, "empty"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 40), "cut in the header"},
        {std::vector<uint8_t>(good.size(), 0xAB), "garbage of the right size"},
        {claimsHuge, "a header claiming 8192 x 8192"},
    };
    std::vector<uint8_t> back;
    for (const auto& c : cases) {
        test::writeFileBytes(path, c.bytes);
        EXPECT_FALSE(load(key, back)) << c.what;
        // The huge key opens the same path, and its size agrees with what the last case claims, so
        // here the real length of the file has to give the miss.
        EXPECT_FALSE(load(huge, back)) << c.what;
        ASSERT_TRUE(storeSvgRaster(key, kDocument, rgba.data())) << c.what;
        // Storing again yields the identical file, so the format holds nothing that changes from
        // one write to the next, such as a time.
        EXPECT_EQ(test::readFileBytes(path), good) << c.what;
    }
    // The link leads to a perfectly valid raster, so a miss can only come from the refusal to
    // follow it.
    const std::string elsewhere = root + "/elsewhere.raster";
    test::writeFileBytes(elsewhere, good);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    EXPECT_FALSE(load(key, back)) << "a link is not followed";
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(load(key, back)) << "a folder";
}

TEST_F(SvgRasterCacheTest, NoFolderOrAnUnusableOneStoresNothingAndReadsNothing) {
    const SvgRasterKey key = svgRasterKey(9, "", 4, 4);
    const std::vector<uint8_t> rgba = pattern(4, 4);
    std::vector<uint8_t> back;
    setSvgRasterCacheFolder("");
    EXPECT_FALSE(storeSvgRaster(key, kDocument, rgba.data()));
    EXPECT_FALSE(load(key, back));
    // A regular file where a folder of the path should be.
    test::writeFileBytes(root + "/plain", {1, 2, 3});
    // A directory cannot be made below a regular file, so the store fails on the path itself. The
    // file in the way must keep its three bytes.
    setSvgRasterCacheFolder(root + "/plain/svg-rasters");
    EXPECT_FALSE(storeSvgRaster(key, kDocument, rgba.data()));
    EXPECT_FALSE(load(key, back));
    EXPECT_EQ(test::readFileBytes(root + "/plain"), (std::vector<uint8_t>{1, 2, 3}));
    // With a usable folder set again, the refusals below come from the arguments alone.
    setSvgRasterCacheFolder(folder);
    EXPECT_FALSE(storeSvgRaster(svgRasterKey(9, "", 0, 4), kDocument, rgba.data())) << "no pixels";
    EXPECT_FALSE(storeSvgRaster(svgRasterKey(9, "", 8193, 1), kDocument, rgba.data()))
        << "wider than a raster";
    // A payload size of 0 marks a raster that cannot exist; 8192 is the largest side.
    EXPECT_EQ(svgRasterPayloadBytes(svgRasterKey(9, "", 8193, 1)), 0u);
    EXPECT_EQ(svgRasterPayloadBytes(svgRasterKey(9, "", 4, 2)), 4u * 2 * 4 + 2 * 1 * 4 + 1 * 4)
        << "the pixels and the levels of 2 x 1 and 1 x 1";
    EXPECT_FALSE(storeSvgRaster(key, kDocument, nullptr));
}

TEST_F(SvgRasterCacheTest, AStoreLaterIsWrittenOnTheWriterThread) {
    const SvgRasterKey key = svgRasterKey(31, "a", 6, 5);
    const std::vector<uint8_t> rgba = pattern(6, 5);
    // The counts run on for the whole process, so the test compares differences and not totals.
    const SvgRasterStoreCounts before = svgRasterStoreCounts();
    ASSERT_TRUE(storeSvgRasterLater(key, kDocument, rgba));
    // Waits for the queued store; without it the load could come before the file exists.
    finishSvgRasterStores();
    std::vector<uint8_t> back;
    ASSERT_TRUE(load(key, back));
    EXPECT_EQ(back, rgba);
    EXPECT_EQ(svgRasterStoreCounts().written, before.written + 1);
    EXPECT_EQ(entries(), 1u) << "no temporary file left";

    // A payload that does not fit its key, a raster without pixels and a missing folder are turned
    // down at the call. They are never queued, and the failed count at the end does not include
    // them.
    EXPECT_FALSE(storeSvgRasterLater(key, kDocument, pattern(6, 4))) << "a payload of another size";
    EXPECT_FALSE(storeSvgRasterLater(svgRasterKey(31, "a", 0, 5), kDocument, {}));
    // The folder of the time of the call, whatever is set later.
    const SvgRasterKey other = svgRasterKey(32, "a", 6, 5);
    ASSERT_TRUE(storeSvgRasterLater(other, kDocument, rgba));
    setSvgRasterCacheFolder("");
    EXPECT_FALSE(storeSvgRasterLater(other, kDocument, rgba)) << "no folder";
    // The queue is drained while no folder is set, so the file can only arrive if the store kept
    // the folder it was called with.
    finishSvgRasterStores();
    setSvgRasterCacheFolder(folder);
    EXPECT_TRUE(load(other, back));

    test::writeFileBytes(root + "/plain", {1});
    setSvgRasterCacheFolder(root + "/plain/svg-rasters");
    // True means only that the store was queued. A folder that cannot be made shows later, in the
    // failed count.
    ASSERT_TRUE(storeSvgRasterLater(key, kDocument, rgba)) << "queued; the writer finds it cannot";
    finishSvgRasterStores();
    EXPECT_EQ(svgRasterStoreCounts().failed, before.failed + 1);
    EXPECT_EQ(test::readFileBytes(root + "/plain"), (std::vector<uint8_t>{1}));
}

// What a program killed while it wrote a raster leaves is removed when a
// later one sets the folder; a file being written now, and the rasters,
// stay.
TEST_F(SvgRasterCacheTest, SettingTheFolderRemovesStaleTemporaries) {
    const SvgRasterKey key = svgRasterKey(41, "", 4, 4);
    ASSERT_TRUE(storeSvgRaster(key, kDocument, pattern(4, 4).data()));
    const std::string path = svgRasterCachePath(key);
    // Two calls for the same path must give two names, as the test needs one old and one new
    // temporary side by side.
    const std::string stale = jx::cacheTemporaryName(path), fresh = jx::cacheTemporaryName(path);
    test::writeFileBytes(stale, {1, 2});
    test::writeFileBytes(fresh, {3, 4});
    // Access and modification time are both set back to twice the stale age, well past the limit,
    // so a slow run does not change the outcome.
    const timespec old[2] = {{::time(nullptr) - 2 * jx::kStaleCacheTemporarySeconds, 0},
                             {::time(nullptr) - 2 * jx::kStaleCacheTemporarySeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
    // SetUp has already set this folder, so it is cleared first and then set anew, which is what
    // starts the removal. The wait after it comes before any look at the files.
    setSvgRasterCacheFolder("");
    setSvgRasterCacheFolder(folder);
    finishSvgRasterStores();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    std::vector<uint8_t> back;
    EXPECT_TRUE(load(key, back));
}

} // namespace
} // namespace qv
