// Cache files: reads bounded by the caller's sizes and refused through
// links and on folders, replacing writes that leave nothing half-made,
// and the hash every byte of which counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/cache_file.h"
#include "base/tests/file_test_support.h"

namespace {

using filetest::readText;
using filetest::TempDir;
using filetest::writeText;

size_t cacheFolderEntries(const std::string& folder) {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

TEST(CacheFile, ReadsOnlyRegularFilesWithinTheSizes) {
    TempDir dir;
    writeText(dir / "ten", "0123456789");
    const struct {
        size_t min, max;
        bool read;
    } cases[] = {{10, 10, true}, {0, 100, true}, {11, 100, false}, {0, 9, false}};
    for (const auto& c : cases) {
        jx::CacheFileBytes out;
        EXPECT_EQ(jx::readCacheFile(dir / "ten", c.min, c.max, out), c.read) << c.min << ".." << c.max;
        EXPECT_EQ(out.size, c.read ? 10u : 0u);
        if (c.read) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size), "0123456789");
        }
    }
    jx::CacheFileBytes out;
    ASSERT_EQ(::symlink((dir / "ten").c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(jx::readCacheFile(dir / "link", 0, 100, out)) << "a link is not followed";
    EXPECT_FALSE(jx::readCacheFile(dir.path(), 0, 1u << 20, out)) << "a folder";
    EXPECT_FALSE(jx::readCacheFile(dir / "missing", 0, 100, out));
    writeText(dir / "empty", "");
    EXPECT_TRUE(jx::readCacheFile(dir / "empty", 0, 100, out));
    EXPECT_EQ(out.size, 0u);
}

TEST(CacheFile, ReplacesWholeOrLeavesTheOldEntryAndNoTemporaryFile) {
    TempDir dir;
    const std::string folder = dir / "a/b/c";
    ASSERT_TRUE(jx::makeCacheFolders(folder));
    struct stat st;
    ASSERT_EQ(::stat((dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const uint8_t head[] = {'h', 'e', 'a', 'd'}, body[] = {'-', 'b', 'o', 'd', 'y'};
    ASSERT_TRUE(jx::replaceCacheFile(folder + "/f", head, sizeof head, body, sizeof body));
    EXPECT_EQ(readText(folder + "/f"), "head-body");
    ASSERT_TRUE(jx::replaceCacheFile(folder + "/f", body, sizeof body, nullptr, 0));
    EXPECT_EQ(readText(folder + "/f"), "-body");
    // A folder with an entry where the file should go: the rename fails.
    writeText(folder + "/taken/inside", "x");
    EXPECT_FALSE(jx::replaceCacheFile(folder + "/taken", head, sizeof head, body, sizeof body));
    EXPECT_EQ(readText(folder + "/taken/inside"), "x");
    EXPECT_FALSE(jx::replaceCacheFile(dir / "missing/f", head, sizeof head, nullptr, 0));
    EXPECT_EQ(cacheFolderEntries(folder), 2u) << "f and taken, no temporary file";
    writeText(dir / "plain", "p");
    EXPECT_FALSE(jx::makeCacheFolders(dir / "plain/sub"));
    EXPECT_FALSE(jx::makeCacheFolders(""));
}

TEST(CacheFile, EveryByteAndTheSeedChangeTheHash) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
    std::set<uint64_t> seen;
    // Every length through the four-lane, word and byte tails.
    for (size_t n = 0; n <= bytes.size(); ++n) seen.insert(jx::hashCacheBytes(1, bytes.data(), n));
    EXPECT_EQ(seen.size(), bytes.size() + 1);
    const uint64_t whole = jx::hashCacheBytes(1, bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0x80;
        EXPECT_NE(jx::hashCacheBytes(1, changed.data(), changed.size()), whole) << "byte " << at;
    }
    EXPECT_NE(jx::hashCacheBytes(2, bytes.data(), bytes.size()), whole);
    EXPECT_EQ(jx::hashCacheBytes(1, bytes.data(), bytes.size()), whole);
    const std::vector<uint8_t> zeros(64, 0);
    EXPECT_NE(jx::hashCacheBytes(1, zeros.data(), 32), jx::hashCacheBytes(1, zeros.data(), 64))
        << "runs of zeros of other lengths";
}

} // namespace
