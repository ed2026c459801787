// Cache files: reads bounded by the caller's sizes and refused through
// links and on folders, replacing writes that leave nothing half-made,
// the temporary files of killed writers swept away (only those, and not
// through links), and the hash every byte of which counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cache_file.h"
#include "base/tests/file_test_support.h"

namespace {

using filetest::readText;
using filetest::TempDir;
using filetest::writeText;

// Counts direct children of whatever kind, without descending; the iterator leaves out the "." and
// ".." entries.
size_t cacheFolderEntries(const std::string& folder) {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

// Both size limits are inclusive, so 10 to 10 accepts the ten-byte file while a minimum of 11 or a
// maximum of 9 refuses it. A refused read leaves the result empty.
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
    // The generous maximum keeps the folder's own reported size from being the reason for the
    // refusal.
    EXPECT_FALSE(jx::readCacheFile(dir.path(), 0, 1u << 20, out)) << "a folder";
    EXPECT_FALSE(jx::readCacheFile(dir / "missing", 0, 100, out));
    writeText(dir / "empty", "");
    // An empty file is a successful read of zero bytes, which the return value keeps apart from a
    // failure.
    EXPECT_TRUE(jx::readCacheFile(dir / "empty", 0, 100, out));
    EXPECT_EQ(out.size, 0u);
}

// The file is written as head followed by body under a temporary name, then renamed into place. A
// failing rename must therefore remove the temporary file again, which the entry count checks.
TEST(CacheFile, ReplacesWholeOrLeavesTheOldEntryAndNoTemporaryFile) {
    TempDir dir;
    const std::string folder = dir / "a/b/c";
    ASSERT_TRUE(jx::makeCacheFolders(folder));
    struct stat st;
    // Looks at a folder in the middle of the path, because intermediate folders must be private to
    // the user as well.
    ASSERT_EQ(::stat((dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const uint8_t head[] = {'h', 'e', 'a', 'd'}, body[] = {'-', 'b', 'o', 'd', 'y'};
    ASSERT_TRUE(jx::replaceCacheFile(folder + "/f", head, sizeof head, body, sizeof body));
    EXPECT_EQ(readText(folder + "/f"), "head-body");
    // The new content is shorter than the old, so leftover bytes of "head-body" would show. A null
    // body of size zero is accepted.
    ASSERT_TRUE(jx::replaceCacheFile(folder + "/f", body, sizeof body, nullptr, 0));
    EXPECT_EQ(readText(folder + "/f"), "-body");
    // A folder with an entry where the file should go: the rename fails.
    writeText(folder + "/taken/inside", "x");
    EXPECT_FALSE(jx::replaceCacheFile(folder + "/taken", head, sizeof head, body, sizeof body));
    EXPECT_EQ(readText(folder + "/taken/inside"), "x");
    // Replacing a file does not create its folder; that takes a separate makeCacheFolders() call.
    EXPECT_FALSE(jx::replaceCacheFile(dir / "missing/f", head, sizeof head, nullptr, 0));
    EXPECT_EQ(cacheFolderEntries(folder), 2u) << "f and taken, no temporary file";
    writeText(dir / "plain", "p");
    // A regular file stands where a folder is needed, so the path cannot be made.
    EXPECT_FALSE(jx::makeCacheFolders(dir / "plain/sub"));
    EXPECT_FALSE(jx::makeCacheFolders(""));
}

TEST(CacheFile, TemporaryNamesAreNewEachTimeAndKnownByTheSweep) {
    const std::string a = jx::cacheTemporaryName("/c/0123456789abcdef.raster"),
                      b = jx::cacheTemporaryName("/c/0123456789abcdef.raster");
    EXPECT_NE(a, b);
    for (const std::string& t : {a, b}) {
        ASSERT_EQ(t.rfind("/c/0123456789abcdef.raster.tmp", 0), 0u) << t;
        // Dropping the three characters of "/c/" leaves the bare entry name, the form in which the
        // check expects it.
        EXPECT_TRUE(jx::isCacheTemporaryName(t.substr(3), ".raster")) << t;
        EXPECT_FALSE(jx::isCacheTemporaryName(t.substr(3), ".bin")) << t;
    }
    // An accepted name is sixteen lowercase hex digits, the suffix, ".tmp", a decimal number, a
    // hyphen and one to sixteen lowercase hex digits, with nothing after them. Each refused row
    // breaks one part of that shape, so ordinary cache files and foreign files are not taken for
    // temporaries.
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {"0123456789abcdef.raster.tmp77-00ff00ff00ff00ff", true},
        {"0123456789abcdef.raster.tmp4242-0", true}, // an earlier version's serial numbers
        {"0123456789abcdef.raster", false},
        {"0123456789abcdef.raster.tmp", false},
        {"0123456789abcdef.raster.tmp77-", false},
        {"0123456789abcdef.raster.tmp-00ff", false},
        {"0123456789abcdef.raster.tmp77-00ff00ff00ff00ff0", false}, // 17 digits
        {"0123456789abcdef.raster.tmp12345678901-1", false},        // 11 digits
        {"0123456789abcdef.raster.tmp7x-1", false},
        {"0123456789abcdef.raster.tmp77-00FF", false},
        {"0123456789abcdef.raster.tmp77-1/x", false},
        {"0123456789ABCDEF.raster.tmp77-1", false},
        {"0123456789abcde.raster.tmp77-1", false},
        {"notes.txt.tmp77-1", false},
        {"0123456789abcdef.bin.tmp77-1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(jx::isCacheTemporaryName(c.name, ".raster"), c.temporary) << c.name;
}

// A file's modification time set an hour back.
void age(const std::string& path) {
    const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // Not following links lets a link's own time be set, without touching the file it names.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A file goes only if its name has the temporary shape for this suffix, it is old enough, and it
// is a regular file. Each entry that must stay fails just one of these, so a missing condition
// shows up as a wrong removal.
TEST(CacheFile, TheSweepRemovesOnlyStaleTemporariesOfItsOwnNaming) {
    TempDir dir, outside;
    const std::string stale = "0123456789abcdef.raster.tmp77-00ff00ff00ff00ff",
                      earlier = "00000000000000aa.raster.tmp4242-0";
    const struct {
        std::string name;
        bool aged, removed;
    } files[] = {
        {stale, true, true},
        {earlier, true, true},
        {"0123456789abcdef.raster.tmp78-1", false, false}, // being written now
        {"0123456789abcdef.raster", true, false},
        {"0123456789abcdef.bin.tmp77-1", true, false},
        {"notes.raster.tmp77-1", true, false},
    };
    for (const auto& f : files) {
        writeText(dir / f.name, "x");
        // Aging has to follow the write, which sets the modification time to now.
        if (f.aged) age(dir / f.name);
    }
    // A link of the naming, to a file outside the folder, and a folder of it.
    writeText(outside / "kept", "k");
    const std::string link = dir / "1111111111111111.raster.tmp77-1";
    ASSERT_EQ(::symlink((outside / "kept").c_str(), link.c_str()), 0);
    age(link);
    // Both the link and its target are aged, so neither can be staying merely because it is
    // recent.
    age(outside / "kept");
    ASSERT_EQ(::mkdir((dir / "2222222222222222.raster.tmp77-1").c_str(), 0700), 0);
    age(dir / "2222222222222222.raster.tmp77-1");

    EXPECT_EQ(jx::removeStaleCacheTemporaries(dir.path(), ".raster"), 2u);
    for (const auto& f : files) {
        struct stat st;
        // lstat fails once the entry is gone, and it reports on the entry itself instead of
        // following a link.
        EXPECT_EQ(::lstat((dir / f.name).c_str(), &st) != 0, f.removed) << f.name;
    }
    struct stat st;
    EXPECT_EQ(::lstat(link.c_str(), &st), 0) << "the link stays";
    EXPECT_EQ(readText(outside / "kept"), "k") << "and what it names";
    EXPECT_EQ(::lstat((dir / "2222222222222222.raster.tmp77-1").c_str(), &st), 0);
    EXPECT_EQ(jx::removeStaleCacheTemporaries(dir / "missing", ".raster"), 0u);
}

TEST(CacheFile, OneSweepLooksAtABoundedNumberOfEntries) {
    TempDir dir;
    // More entries than one sweep may look at, so the first call has to stop early and leave about
    // 500 behind.
    const size_t total = jx::kCacheSweepEntries + 500;
    char name[64];
    for (size_t i = 0; i < total; ++i) {
        // Zero-padding to sixteen hex digits keeps each name in the accepted shape: entry 255
        // becomes 00000000000000ff.raster.tmp1-1.
        std::snprintf(name, sizeof name, "%016zx.raster.tmp1-1", i);
        writeText(dir / name, "");
        age(dir / name);
    }
    const size_t first = jx::removeStaleCacheTemporaries(dir.path(), ".raster");
    EXPECT_LE(first, jx::kCacheSweepEntries);
    // The folder's "." and ".." may use up two of the entries looked at, so the first sweep can
    // remove up to two fewer than the limit.
    EXPECT_GE(first, jx::kCacheSweepEntries - 2) << "only . and .. are not temporaries";
    EXPECT_EQ(cacheFolderEntries(dir.path()), total - first);
    EXPECT_EQ(jx::removeStaleCacheTemporaries(dir.path(), ".raster"), total - first) << "the next sweep";
    EXPECT_EQ(cacheFolderEntries(dir.path()), 0u);
}

TEST(CacheFile, EveryByteAndTheSeedChangeTheHash) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
    std::set<uint64_t> seen;
    // Every length through the four-lane, word and byte tails.
    for (size_t n = 0; n <= bytes.size(); ++n) seen.insert(jx::hashCacheBytes(1, bytes.data(), n));
    // The lengths 0 to 100 give 101 inputs, and all of their hashes must differ, including that of
    // the empty one.
    EXPECT_EQ(seen.size(), bytes.size() + 1);
    const uint64_t whole = jx::hashCacheBytes(1, bytes.data(), bytes.size());
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> changed = bytes;
        // Flips a single bit, the top one, so a byte that is skipped or has its high bit masked
        // off would leave the hash unchanged.
        changed[at] ^= 0x80;
        EXPECT_NE(jx::hashCacheBytes(1, changed.data(), changed.size()), whole) << "byte " << at;
    }
    EXPECT_NE(jx::hashCacheBytes(2, bytes.data(), bytes.size()), whole);
    EXPECT_EQ(jx::hashCacheBytes(1, bytes.data(), bytes.size()), whole);
    const std::vector<uint8_t> zeros(64, 0);
    // The contents differ only in how many zero bytes there are, so the length has to enter the
    // hash too.
    EXPECT_NE(jx::hashCacheBytes(1, zeros.data(), 32), jx::hashCacheBytes(1, zeros.data(), 64))
        << "runs of zeros of other lengths";
}

} // namespace
