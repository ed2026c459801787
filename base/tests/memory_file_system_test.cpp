/*
 * Checks a read-only file system held in memory, where files are blocks of bytes added under full
 * paths and folders exist only because some path runs through them. The tests add blocks, then
 * look at them through openRead, stat and the listing calls, which have to agree on what a path
 * means. Blocks are looked up by a text id that two paths can share, so the path itself has to be
 * compared as well. MemoryFile, the reading side, is also tested alone for its position and
 * element rules.
 */
#include "base/memory_file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/file_test_support.h"

namespace {

using jx::EntryKind;
using jx::FilePath;
using jx::MemoryFileSystem;

// Walks a folder the way callers do: firstEntry sets the handle, nextEntry carries it on, and the
// loop ends at the first false. The handle must be 0 again by then, also when the folder is empty
// or missing, which shows that no walk is left open.
std::vector<std::string> listing(jx::FileSystemFileSystemI& fs, const char* folder) {
    std::vector<std::string> out;
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    FilePath entry;
    for (bool ok = fs.firstEntry(h, folder, entry); ok; ok = fs.nextEntry(h, folder, entry))
        out.emplace_back(entry.view().sv());
    EXPECT_EQ(h, 0u);
    return out;
}

TEST(MemoryFileSystem, OpenAndStatSpellings) {
    static const char kIcons[] = "icon font bytes";
    MemoryFileSystem fs;
    // Leaves out the literal's closing zero, so the size and the text read back match the visible
    // characters.
    fs.addBlock("/resources/debug_css/debug-icons.ttf", kIcons, sizeof kIcons - 1);
    fs.addBlock("/resources/debug_css/debug.css", kIcons, 4);

    EXPECT_EQ(filetest::readAll(fs.openRead("/resources/debug_css/debug-icons.ttf")), kIcons);
    // Opening is lenient: a missing first slash, a doubled slash and a "." part all lead to the
    // same block.
    EXPECT_EQ(filetest::readAll(fs.openRead("resources/debug_css/debug-icons.ttf")), kIcons);
    EXPECT_EQ(filetest::readAll(fs.openRead("/resources//debug_css/./debug-icons.ttf")), kIcons);
    EXPECT_EQ(fs.openRead("/resources/debug_css"), nullptr);
    EXPECT_EQ(fs.openRead("/resources/debug_css/missing"), nullptr);

    struct Case {
        const char* path;
        EntryKind kind;
    };
    // Unlike openRead, stat finds nothing without the first slash. "/resources/debug" is the
    // beginning of a stored name but not a whole path part, so it is no folder.
    const Case cases[] = {
        {"/resources/debug_css/debug-icons.ttf", EntryKind::File},
        {"resources/debug_css/debug-icons.ttf", EntryKind::Other},
        {"/resources/debug_css", EntryKind::Directory},
        {"/resources", EntryKind::Directory},
        {"/resources/", EntryKind::Directory},
        {"/", EntryKind::Directory},
        {"/resources/debug", EntryKind::Other},
        {"/nothing", EntryKind::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(fs.stat(c.path).entryKind(), c.kind) << c.path;
    EXPECT_EQ(fs.stat("/resources/debug_css/debug-icons.ttf").size, int64_t(sizeof kIcons - 1));
    EXPECT_EQ(fs.stat("/resources/debug_css/debug-icons.ttf").modificationTime, 0);
}

TEST(MemoryFileSystem, CollidingIdsReadTheirOwnBytes) {
    // Two different paths with the same 32-bit text id.
    const char* first = "/c/f2088800.txt";
    const char* second = "/c/f835503.txt";
    // The test means something only while these two ids are equal, so it stops here if they ever
    // differ.
    ASSERT_EQ(QVID(first).value, QVID(second).value);
    MemoryFileSystem fs;
    fs.addBlock(first, "first", 5);
    // The sizes differ, 5 and 6, so stat would show a mix-up just as reading does.
    fs.addBlock(second, "second", 6);
    EXPECT_EQ(filetest::readAll(fs.openRead(first)), "first");
    EXPECT_EQ(filetest::readAll(fs.openRead(second)), "second");
    EXPECT_EQ(fs.stat(first).size, 5);
    EXPECT_EQ(fs.stat(second).size, 6);

    // Only one of the pair present: the other path is not found under its id.
    MemoryFileSystem single;
    single.addBlock(first, "first", 5);
    EXPECT_EQ(single.openRead(second), nullptr);
    EXPECT_EQ(single.stat(second).entryKind(), EntryKind::Other);
}

TEST(MemoryFileSystem, ListingsGiveEachChildOnceInOrder) {
    MemoryFileSystem fs;
    // Added out of order on purpose, as listings must sort for themselves. "/resources-old" begins
    // like "/resources" but must not count as lying inside it.
    const char* paths[] = {"/resources/debug_css/b.css",   "/resources/debug_css/a.ttf",
                           "/resources/qva/icons/all.svg", "/resources-old/x",
                           "/resources/top.txt",           "/other/file"};
    for (const char* p : paths) fs.addBlock(p, "x", 1);
    fs.addBlock("/resources/top.txt", "y", 1); // added twice: both stay, listed once

    EXPECT_EQ(listing(fs, "/resources"),
              (std::vector<std::string>{"/resources/debug_css", "/resources/qva", "/resources/top.txt"}));
    EXPECT_EQ(listing(fs, "/resources/debug_css"),
              (std::vector<std::string>{"/resources/debug_css/a.ttf", "/resources/debug_css/b.css"}));
    // Children come in the byte order of the paths below them.
    EXPECT_EQ(listing(fs, "/"), (std::vector<std::string>{"/other", "/resources-old", "/resources"}));
    EXPECT_TRUE(listing(fs, "/resources/top.txt").empty());
    EXPECT_TRUE(listing(fs, "/missing").empty());
    // Six paths and the doubled one: the index counts blocks, not distinct paths.
    EXPECT_EQ(fs.index().count(), 7);
    // The newer block of a doubled path is the one opened.
    EXPECT_EQ(filetest::readAll(fs.openRead("/resources/top.txt")), "y");
}

TEST(MemoryFileSystem, FolderNextToAFileOfTheSameName) {
    // "/a-b" sorts between "/a" and "/a/x"; the folder's children still list.
    MemoryFileSystem fs;
    fs.addBlock("/a", "f", 1);
    fs.addBlock("/a-b", "f", 1);
    fs.addBlock("/a/x", "f", 1);
    fs.addBlock("/a/y", "f", 1);
    // In byte order the paths are "/a", "/a-b", "/a/x", "/a/y". A walk that stopped at the first
    // path outside the folder would end at "/a-b" and find no children.
    EXPECT_EQ(listing(fs, "/a"), (std::vector<std::string>{"/a/x", "/a/y"}));
    // The path names both a file and a folder here, and the file wins.
    EXPECT_EQ(fs.stat("/a").entryKind(), EntryKind::File);
    MemoryFileSystem folderOnly;
    folderOnly.addBlock("/a-b/z", "f", 1);
    folderOnly.addBlock("/a/x", "f", 1);
    // With no file "/a", the folder has to be found past "/a-b/z", which sorts first.
    EXPECT_EQ(folderOnly.stat("/a").entryKind(), EntryKind::Directory);
}

TEST(MemoryFileSystem, FileReadsAndSeeks) {
    static const char kData[] = "0123456789"; // 10 bytes
    jx::MemoryFile f(jx::ImmutableString("/x"), kData, 10);
    char buf[16] = {};
    EXPECT_TRUE(f.seek(-2, 2));
    // Two bytes are left and the element needs four, so nothing is read and the position stays at
    // 8.
    EXPECT_EQ(f.read(buf, 4, 1), 0u); // a partial element is not read
    EXPECT_EQ(f.tell(), 8);
    // The result counts elements, not bytes. Five were asked for and two remained.
    EXPECT_EQ(f.read(buf, 1, 5), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.read(buf, 1, 1), 0u);

    struct Seek {
        int64_t offset;
        int origin;
        bool ok;
        int64_t after;
    };
    // The rows run on one file, each starting where the last one ended: 3, then 3 + 2 = 5, then
    // the end at 10. Refused seeks leave the position alone, whether they go past the end, before
    // the start, or would overflow when INT64_MAX is added to 10.
    const Seek seeks[] = {{3, 0, true, 3},           {2, 1, true, 5},     {0, 2, true, 10},
                          {1, 2, false, 10},         {-11, 1, false, 10}, {4, 7, true, 10},
                          {INT64_MAX, 1, false, 10}, {-1, 0, false, 10}};
    for (const Seek& s : seeks) {
        EXPECT_EQ(f.seek(s.offset, s.origin), s.ok) << s.offset << " " << s.origin;
        EXPECT_EQ(f.tell(), s.after) << s.offset << " " << s.origin;
    }
    EXPECT_TRUE(f.seek(0, 0));
    // Ten bytes hold three whole elements of three bytes. The tenth byte is not delivered.
    EXPECT_EQ(f.read(buf, 3, 4), 3u);
    EXPECT_EQ(std::string(buf, 9), "012345678");
    // An element size of 0 must give 0 and not lead to a division by it.
    EXPECT_EQ(f.read(buf, 0, 4), 0u);
    EXPECT_EQ(f.storage(), jx::FileStorage::Memory);
    EXPECT_EQ(f.data().size, 10);
    EXPECT_EQ(f.write("x", 1, 1), 0u);
}

TEST(MemoryFileSystem, OwnedBuffersAreFreed) {
    // Under the address sanitizer a leak here fails the run.
    MemoryFileSystem fs;
    // Allocated with malloc and never freed in the test, so the file system has to release it.
    void* owned = std::malloc(64);
    std::memset(owned, 'o', 64);
    fs.addFile("/owned.bin", owned, owned, 64);
    EXPECT_EQ(filetest::readAll(fs.openRead("/owned.bin")), std::string(64, 'o'));
    // Writing and deleting are refused even for a file that exists.
    EXPECT_FALSE(fs.openWrite("/owned.bin"));
    EXPECT_FALSE(fs.deleteFile("/owned.bin"));
    EXPECT_TRUE(fs.specialFolder(jx::SpecialFolder::Temp).isEmpty());
}

} // namespace
