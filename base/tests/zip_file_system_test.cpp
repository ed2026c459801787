#include "base/zip_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "base/tests/file_test_support.h"

namespace {

using jx::EntryKind;
using jx::ZipFileSystem;

// A small zip writer: stored or deflated entries, with hooks to make the
// headers lie.
struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = false;
    int64_t claimedSize = -1;        // uncompressed size written in both headers
    int64_t claimedCentralSize = -1; // only in the central directory
};

void put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string rawDeflate(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string buildZip(const std::vector<ZipItem>& items) {
    std::string archive, central;
    for (const ZipItem& item : items) {
        std::string stored = item.deflate ? rawDeflate(item.data) : item.data;
        uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), uInt(item.data.size())));
        uint32_t size = uint32_t(item.claimedSize >= 0 ? item.claimedSize : int64_t(item.data.size()));
        uint32_t compressed = item.deflate ? uint32_t(stored.size()) : size;
        uint32_t centralSize = item.claimedCentralSize >= 0 ? uint32_t(item.claimedCentralSize) : size;
        uint32_t offset = uint32_t(archive.size());
        uint16_t method = item.deflate ? 8 : 0;
        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, 0);
        put16(archive, method);
        put16(archive, 0);
        put16(archive, 0x21);
        put32(archive, crc);
        put32(archive, compressed);
        put32(archive, size);
        put16(archive, uint32_t(item.name.size()));
        put16(archive, 0);
        archive += item.name;
        archive += stored;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, compressed);
        put32(central, centralSize);
        put16(central, uint32_t(item.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += item.name;
    }
    uint32_t centralOffset = uint32_t(archive.size());
    archive += central;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, uint32_t(items.size()));
    put16(archive, uint32_t(items.size()));
    put32(archive, uint32_t(central.size()));
    put32(archive, centralOffset);
    put16(archive, 0);
    return archive;
}

std::vector<ZipItem> sampleItems() {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\n";
    return {{"docs/", ""},
            {"docs/readme.txt", "read me"},
            {"docs/big.txt", big, true},
            {"a/b/c/deep.bin", std::string("\0\1\2", 3)},
            {"top.txt", "top"},
            {"empty.txt", ""}};
}

std::vector<std::string> listing(ZipFileSystem& zfs, const char* folder) {
    std::vector<std::string> out;
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    for (bool ok = zfs.firstEntry(h, folder, entry); ok; ok = zfs.nextEntry(h, folder, entry))
        out.emplace_back(entry.view().sv());
    return out;
}

TEST(ZipFileSystem, ServesFilesAndFolders) {
    std::string archive = buildZip(sampleItems());
    ZipFileSystem zfs;
    ASSERT_TRUE(zfs.addArchive("sample.zip", archive.data(), archive.size()));
    archive.assign(archive.size(), 'X'); // the file system keeps its own copy

    auto items = sampleItems();
    EXPECT_EQ(filetest::readAll(zfs.openRead("docs/readme.txt")), "read me");
    EXPECT_EQ(filetest::readAll(zfs.openRead("/docs/big.txt")), items[2].data);
    EXPECT_EQ(filetest::readAll(zfs.openRead("a/b/c/deep.bin")), items[3].data);
    EXPECT_EQ(filetest::readAll(zfs.openRead("empty.txt")), "");
    EXPECT_EQ(zfs.openRead("docs"), nullptr);
    EXPECT_EQ(zfs.openRead("missing"), nullptr);

    struct Case {
        const char* path;
        EntryKind kind;
        int64_t size;
    };
    const Case cases[] = {
        {"/docs", EntryKind::Directory, 0}, {"docs/", EntryKind::Directory, 0},
        {"/a/b", EntryKind::Directory, 0},  {"/docs/big.txt", EntryKind::File, int64_t(items[2].data.size())},
        {"top.txt", EntryKind::File, 3},    {"/doc", EntryKind::Other, 0},
    };
    for (const Case& c : cases) {
        jx::StatInfo s = zfs.stat(c.path);
        EXPECT_EQ(s.entryKind(), c.kind) << c.path;
        EXPECT_EQ(s.size, c.size) << c.path;
    }
    EXPECT_EQ(listing(zfs, "/"), (std::vector<std::string>{"/a", "/docs", "/empty.txt", "/top.txt"}));
    EXPECT_EQ(listing(zfs, "/docs"), (std::vector<std::string>{"/docs/big.txt", "/docs/readme.txt"}));
    EXPECT_EQ(listing(zfs, "/a"), (std::vector<std::string>{"/a/b"}));
    EXPECT_TRUE(listing(zfs, "/top.txt").empty());

    jx::StatInfo info;
    EXPECT_TRUE(zfs.entryInfo(info, 0, "/docs"));
    EXPECT_FALSE(zfs.entryInfo(info, 0, "/nothing"));
}

TEST(ZipFileSystem, OpenEntriesShareOneExtraction) {
    std::string archive = buildZip(sampleItems());
    ZipFileSystem zfs;
    ASSERT_TRUE(zfs.addArchive("sample.zip", archive.data(), archive.size()));
    std::unique_ptr<jx::FileSystemFileI> a(zfs.openRead("a/b/c/deep.bin"));
    std::unique_ptr<jx::FileSystemFileI> b(zfs.openRead("/a/b/c/deep.bin"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data().data, b->data().data);
    EXPECT_EQ(zfs.cachedEntryCount(), 1u);
    a.reset();
    EXPECT_EQ(filetest::readAll(b.release()), std::string("\0\1\2", 3));
    EXPECT_EQ(zfs.cachedEntryCount(), 0u);
    std::unique_ptr<jx::FileSystemFileI> c(zfs.openRead("a/b/c/deep.bin"));
    ASSERT_TRUE(c);
    EXPECT_EQ(zfs.cachedEntryCount(), 1u);
    EXPECT_EQ(c->storage(), jx::FileStorage::ArchiveItem);

    // A trailing partial element is copied and passed over, not counted.
    char buf[8];
    EXPECT_TRUE(c->seek(0, 0));
    EXPECT_EQ(c->read(buf, 2, 4), 1u);
    EXPECT_EQ(c->tell(), 3);
    EXPECT_TRUE(c->eof());
    EXPECT_FALSE(c->seek(4, 0));
    EXPECT_TRUE(c->seek(-3, 2));
    EXPECT_EQ(c->read(buf, SIZE_MAX, 2), 0u); // element size x count overflows
}

TEST(ZipFileSystem, ConcurrentOpensExtractOnce) {
    std::string archive = buildZip(sampleItems());
    ZipFileSystem zfs;
    ASSERT_TRUE(zfs.addArchive("sample.zip", archive.data(), archive.size()));
    const std::string expected = sampleItems()[2].data;
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                good[size_t(t)] += filetest::readAll(zfs.openRead("docs/big.txt")) == expected;
        });
    for (auto& th : threads) th.join();
    for (int g : good) EXPECT_EQ(g, 50);
    EXPECT_EQ(zfs.cachedEntryCount(), 0u);
}

// A bad archive is refused, or its bad entry fails to open; it never yields
// wrong bytes and never reads outside the archive.
void expectNoWrongBytes(const std::string& archive, const char* entry, const std::string& real,
                        const char* what) {
    ZipFileSystem zfs;
    if (!zfs.addArchive("bad.zip", archive.data(), archive.size())) return;
    std::string got = filetest::readAll(zfs.openRead(entry));
    EXPECT_TRUE(got == "<null>" || got == real) << what;
}

TEST(ZipFileSystem, LyingHeadersFailTheOpen) {
    const std::string data = "twelve bytes";
    struct Case {
        const char* what;
        ZipItem item;
    };
    const Case cases[] = {
        {"stored, claims more", {"f.txt", data, false, 200}},
        {"stored, claims less", {"f.txt", data, false, 5}},
        {"deflated, claims less", {"f.txt", data + data + data, true, 7}},
        {"deflated, claims more", {"f.txt", data, true, 5000}},
        {"central size differs", {"f.txt", data, false, -1, 3}},
    };
    for (const Case& c : cases) {
        std::string archive = buildZip({c.item, {"ok.txt", "fine"}});
        ZipFileSystem zfs;
        // Refusing the whole archive is fine too.
        if (!zfs.addArchive("lying.zip", archive.data(), archive.size())) continue;
        EXPECT_EQ(zfs.openRead("f.txt"), nullptr) << c.what;
    }
}

TEST(ZipFileSystem, BombsAreRefusedBeforeInflating) {
    // zip_bomb_ratio.zip: 8 MiB of zeros in 8 KiB; zip_declared_huge.zip:
    // an entry that declares 1 GiB and holds 33 bytes.
    struct Case {
        const char* archive;
        const char* entry;
    } cases[] = {{"zip_bomb_ratio.zip", "zeros.bin"}, {"zip_declared_huge.zip", "huge.bin"}};
    for (const Case& c : cases) {
        std::string bytes =
            filetest::readText(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/" + c.archive);
        ZipFileSystem zfs;
        ASSERT_TRUE(zfs.addArchive(c.archive, bytes.data(), bytes.size())) << c.archive;
        EXPECT_EQ(zfs.openRead(c.entry), nullptr) << c.archive;
        EXPECT_EQ(zfs.cachedEntryCount(), 0u) << c.archive;
        // The archive's other entries are still served.
        std::unique_ptr<jx::FileSystemFileI> ok(zfs.openRead("ok.txt"));
        ASSERT_NE(ok, nullptr) << c.archive;
        EXPECT_EQ(ok->size(), 4);
    }
    // Below the ratio check's size, well-compressed files are fine.
    std::string zeros(ZipFileSystem::kRatioCheckedSize, '\0');
    std::string archive = buildZip({{"zeros.bin", zeros, true}});
    ZipFileSystem zfs;
    ASSERT_TRUE(zfs.addArchive("small.zip", archive.data(), archive.size()));
    std::unique_ptr<jx::FileSystemFileI> file(zfs.openRead("zeros.bin"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), int64_t(zeros.size()));
}

TEST(ZipFileSystem, CorruptAndTruncatedArchives) {
    ZipFileSystem zfs;
    EXPECT_FALSE(zfs.addArchive("none", nullptr, 10));
    EXPECT_FALSE(zfs.addArchive("empty", "", 0));
    EXPECT_FALSE(zfs.addArchive("text", "not a zip at all", 16));
    EXPECT_EQ(zfs.stat("/anything").entryKind(), EntryKind::Other);
    EXPECT_EQ(zfs.openRead("anything"), nullptr);
    EXPECT_TRUE(listing(zfs, "/").empty());

    const std::string archive = buildZip(sampleItems());
    const std::string readme = "read me";
    for (size_t cut = 0; cut < archive.size(); cut += 7) {
        std::string truncated = archive.substr(0, cut);
        expectNoWrongBytes(truncated, "docs/readme.txt", readme, "truncated");
    }
    // Every byte of the central directory and the local headers flipped in turn.
    for (size_t at = 0; at < archive.size(); ++at) {
        std::string damaged = archive;
        damaged[at] = char(damaged[at] ^ 0x5A);
        expectNoWrongBytes(damaged, "docs/readme.txt", readme, "flipped");
    }
}

} // namespace
