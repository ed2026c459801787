#include "base/resource_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/file_test_support.h"

namespace {

using jx::ContainerReadResult;
using jx::EntryKind;
using jx::ResourceSourceFile;
using jx::Win32ResourceFileSystem;

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> makeContainer(std::vector<ResourceSourceFile> files) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(jx::writeResourceContainer(std::move(files), out, &error)) << error;
    return out;
}

void putU32(std::vector<uint8_t>& c, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) c[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The (path, file) pairs of a resource list, files from the source root.
std::vector<std::pair<std::string, std::string>> readList(const std::string& listPath) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(listPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, file;
        if (!(words >> name) || name[0] == '#' || !(words >> file)) continue;
        out.emplace_back(name, std::string(KMO_TEST_SOURCE_DIR) + "/../" + file);
    }
    return out;
}

TEST(ResourceContainer, WriteAndReadBack) {
    std::vector<uint8_t> c =
        makeContainer({{"/r/b.txt", bytesOf("bee")}, {"/r/a.txt", bytesOf("ay")}, {"/r/empty", {}}});
    // Sorted by name: table, names packed, then data.
    ASSERT_GE(c.size(), 16u + 48u);
    EXPECT_EQ(std::memcmp(c.data(), "QVVF", 4), 0);
    std::vector<std::string> seen;
    EXPECT_EQ(jx::readResourceContainer(c.data(), c.size(),
                                        [&](jx::StringView name, const uint8_t* data, uint32_t length) {
                                            seen.push_back(
                                                std::string(name.sv()) + "=" +
                                                std::string(reinterpret_cast<const char*>(data), length));
                                        }),
              ContainerReadResult::Read);
    EXPECT_EQ(seen, (std::vector<std::string>{"/r/a.txt=ay", "/r/b.txt=bee", "/r/empty="}));

    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(jx::writeResourceContainer({}, out, &error));
    EXPECT_FALSE(jx::writeResourceContainer({{"relative", {}}}, out, &error));
    EXPECT_FALSE(jx::writeResourceContainer({{"/a//b", {}}}, out, &error));
    EXPECT_FALSE(jx::writeResourceContainer({{"/same", {}}, {"/same", {}}}, out, &error));
    EXPECT_TRUE(out.empty());
}

TEST(ResourceContainer, DamagedEntryKeepsTheEntriesBeforeIt) {
    std::vector<uint8_t> c = makeContainer({{"/d/1", bytesOf("one")},
                                            {"/d/2", bytesOf("two")},
                                            {"/d/3", bytesOf("three")},
                                            {"/d/4", bytesOf("four")}});
    const size_t third = 16 + 2 * 16;
    struct Damage {
        const char* what;
        size_t field;
        uint32_t value;
    };
    const Damage damages[] = {
        {"data past the end", third + 8, uint32_t(c.size() - 2)},
        {"data length past the end", third + 12, 0xFFFFFFF0u},
        {"name past the end", third, 0xFFFFFFFFu},
        {"name length past the end", third + 4, uint32_t(c.size())},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = c;
        putU32(bad, d.field, d.value);
        Win32ResourceFileSystem fs(false);
        EXPECT_EQ(fs.addContainer(bad.data(), bad.size()), ContainerReadResult::Truncated) << d.what;
        EXPECT_EQ(fs.index().count(), 2) << d.what;
        EXPECT_EQ(filetest::readAll(fs.openRead("/d/2")), "two") << d.what;
        EXPECT_EQ(fs.openRead("/d/4"), nullptr) << d.what;
    }
}

TEST(ResourceContainer, RejectedContainersAddNothing) {
    std::vector<uint8_t> c = makeContainer({{"/x", bytesOf("x")}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"version 2", c});
    putU32(cases.back().bytes, 4, 2);
    cases.push_back({"bad magic", c});
    cases.back().bytes[0] = 'X';
    cases.push_back({"no entries", c});
    putU32(cases.back().bytes, 8, 0);
    cases.push_back({"table larger than the container", c});
    putU32(cases.back().bytes, 8, 0x10000000u);
    cases.push_back({"header cut", std::vector<uint8_t>(c.begin(), c.begin() + 15)});
    cases.push_back({"table cut", std::vector<uint8_t>(c.begin(), c.begin() + 31)});
    for (const Case& k : cases) {
        Win32ResourceFileSystem fs(false);
        EXPECT_EQ(fs.addContainer(k.bytes.data(), k.bytes.size()), ContainerReadResult::Rejected) << k.what;
        EXPECT_EQ(fs.index().count(), 0) << k.what;
    }
    Win32ResourceFileSystem fs(false);
    EXPECT_EQ(fs.addContainer(nullptr, 100), ContainerReadResult::Rejected);
}

TEST(ResourceContainer, FileSystemLookupsAndListing) {
    std::vector<uint8_t> c = makeContainer({{"/resources/ostrel/strip.css", bytesOf("strip")},
                                            {"/resources/ostrel/ostrel.css", bytesOf("main")},
                                            {"/resources/ostrel/plate.png", bytesOf("plate")},
                                            {"/c/f2088800.txt", bytesOf("first")},
                                            {"/c/f835503.txt", bytesOf("second")}});
    Win32ResourceFileSystem fs(false);
    ASSERT_EQ(fs.addContainer(c.data(), c.size()), ContainerReadResult::Read);
    EXPECT_EQ(filetest::readAll(fs.openRead("/resources/ostrel/strip.css")), "strip");
    EXPECT_EQ(filetest::readAll(fs.openRead("resources/ostrel/strip.css")), "strip");
    // Ids collide; each path still reads its own bytes.
    EXPECT_EQ(filetest::readAll(fs.openRead("/c/f835503.txt")), "second");
    EXPECT_EQ(filetest::readAll(fs.openRead("/c/f2088800.txt")), "first");

    EXPECT_EQ(fs.stat("resources/ostrel/strip.css").entryKind(), EntryKind::Other);
    EXPECT_EQ(fs.stat("/resources").entryKind(), EntryKind::Directory);
    EXPECT_EQ(fs.stat("/resources/ostrel").entryKind(), EntryKind::Directory);
    EXPECT_EQ(fs.stat("/resources/ostr").entryKind(), EntryKind::Other);
    EXPECT_EQ(fs.stat("/resources/ostrel/plate.png").size, 5);

    std::vector<std::string> names;
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    for (bool ok = fs.firstEntry(h, "/resources/ostrel", entry); ok;
         ok = fs.nextEntry(h, "/resources/ostrel", entry))
        names.emplace_back(entry.view().sv());
    EXPECT_EQ(names, (std::vector<std::string>{"/resources/ostrel/ostrel.css", "/resources/ostrel/plate.png",
                                               "/resources/ostrel/strip.css"}));
    EXPECT_EQ(fs.openWrite("/resources/ostrel/strip.css"), nullptr);
    EXPECT_FALSE(fs.createDirectory("/resources/new"));

    std::unique_ptr<jx::FileSystemFileI> f(fs.openRead("/resources/ostrel/strip.css"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->storage(), jx::FileStorage::Memory);
    EXPECT_EQ(f->data().size, 5);
    EXPECT_TRUE(f->seek(-2, 2));
    char buf[8];
    EXPECT_EQ(f->read(buf, 4, 1), 0u);
    EXPECT_EQ(f->tell(), 3);
    EXPECT_TRUE(f->seek(5, 0));
    EXPECT_TRUE(f->eof());
}

TEST(ResourceContainer, LinkedContainersServeTheListedFiles) {
    // The test program links the containers of two resource lists.
    EXPECT_EQ(jx::linkedResourceContainers().size(), 2u);
    Win32ResourceFileSystem fs;
    auto lists = readList(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/resources.txt");
    auto extra = readList(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/extra_resources.txt");
    lists.insert(lists.end(), extra.begin(), extra.end());
    ASSERT_GE(lists.size(), 3u);
    for (const auto& [name, file] : lists) {
        std::string expected = filetest::readText(file);
        EXPECT_EQ(filetest::readAll(fs.openRead(name)), expected) << name;
        EXPECT_EQ(fs.stat(name).size, int64_t(expected.size())) << name;
    }
    EXPECT_EQ(fs.stat("/resources/kmo/nested/deep").entryKind(), EntryKind::Directory);
}

} // namespace
