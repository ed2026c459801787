/*
 * Exercises the file system on real temporary folders: entries are made directly through the
 * standard library or system calls, the code is called, and the disk is looked at again
 * independently. Links, fifos and names with odd bytes recur, since they separate acting on an
 * entry from acting on what it points to. Later tests cover the Trash, the names of write
 * temporaries and atomic writes. These depend on state outside the objects, namely environment
 * variables and injected write faults, which has to be set before the call and undone afterwards.
 */
#include "base/platform_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/file_test_support.h"
#include "base/virtual_file_system.h"

namespace {

using jx::EntryKind;
using jx::PlatformFileSystem;
using jx::SpecialFolder;
namespace fs = std::filesystem;

std::vector<std::string> listing(PlatformFileSystem& pfs, const std::string& folder) {
    std::vector<std::string> out;
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    // The handle made by `firstEntry` is passed on to `nextEntry`. When either returns false the
    // handle is expected to be zero, so a loop that runs to the end has nothing to close.
    for (bool ok = pfs.firstEntry(h, folder, entry); ok; ok = pfs.nextEntry(h, folder, entry))
        out.emplace_back(entry.view().sv());
    EXPECT_EQ(h, 0u);
    // A folder gives its entries in no fixed order, so they are sorted before being compared.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PlatformFileSystem, StatKindsAndFlags) {
    filetest::TempDir dir;
    PlatformFileSystem pfs("./");
    filetest::writeText(dir / "file.txt", "12345");
    filetest::writeText(dir / ".hidden", "h");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "folder", dir / "folder-link");
    fs::create_symlink(dir / "file.txt", dir / "file-link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case {
        std::string path;
        EntryKind kind;
        uint16_t attributes;
    };
    // Links are followed: `folder-link` is a directory, and a dangling link is as absent as a
    // missing file. A path with a zero byte inside is an error and is not cut short to "a".
    // Anything that exists but is neither file nor folder is `Other` and carries the system flag.
    const Case cases[] = {
        {dir / "file.txt", EntryKind::File, 0},
        {dir / ".hidden", EntryKind::File, jx::kStatHidden},
        {dir / "folder", EntryKind::Directory, 0},
        {dir / "folder/", EntryKind::Directory, 0},
        {dir / "folder-link", EntryKind::Directory, 0},
        {dir / "file-link", EntryKind::File, 0},
        {dir / "dangling", EntryKind::NotFound, 0},
        {dir / "fifo", EntryKind::Other, jx::kStatSystem},
        {dir / "missing", EntryKind::NotFound, 0},
        {dir / "file.txt/below", EntryKind::Error, 0}, // ENOTDIR, not ENOENT
        {"/", EntryKind::Directory, 0},
        {"/dev/null", EntryKind::Other, jx::kStatSystem},
        {"", EntryKind::Error, 0},
        {std::string("a\0b", 3), EntryKind::Error, 0},
    };
    for (const Case& c : cases) {
        jx::StatInfo s = pfs.stat(c.path);
        EXPECT_EQ(s.entryKind(), c.kind) << c.path;
        EXPECT_EQ(s.attributes, c.attributes) << c.path;
        EXPECT_EQ(s.driveType, 0) << c.path;
    }
    jx::StatInfo s = pfs.stat(dir / "file.txt");
    EXPECT_EQ(s.size, 5);
    EXPECT_GT(s.modificationTime, 1600000000);
    EXPECT_GT(s.creationTime, 1600000000);
    // The size is that of the file behind the link, 5 bytes, not the length of the path stored in
    // the link.
    EXPECT_EQ(pfs.stat(dir / "file-link").size, 5);
}

TEST(PlatformFileSystem, FilesOpenWriteUpdate) {
    filetest::TempDir dir;
    PlatformFileSystem pfs("");
    // An empty root becomes "/", while a root that already ends in a backslash is kept as given.
    EXPECT_EQ(pfs.root().sv(), "/");
    EXPECT_EQ(PlatformFileSystem("x\\").root().sv(), "x\\");
    const std::string path = dir / "data.bin";
    // Updating needs an existing file; unlike `openWrite`, it does not create one.
    EXPECT_EQ(pfs.openUpdate(path), nullptr);
    EXPECT_EQ(pfs.openRead(dir.path()), nullptr); // a folder is not a file
    // A fifo without a writer would block an ordinary open; it is refused.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(pfs.openRead(dir / "fifo"), nullptr);
    EXPECT_EQ(pfs.openWrite(dir / "fifo"), nullptr);
    EXPECT_EQ(pfs.openRead(std::string("data.bin\0x", 10)), nullptr);
    {
        std::unique_ptr<jx::FileSystemFileI> w(pfs.openWrite(path));
        ASSERT_TRUE(w);
        // The arguments are element size and element count, as with fwrite, and the result counts
        // elements: 3 of 2 bytes each, 6 bytes in all.
        EXPECT_EQ(w->write("abcdef", 2, 3), 3u);
        EXPECT_EQ(w->storage(), jx::FileStorage::Stream);
        EXPECT_EQ(w->data().data, nullptr);
    }
    {
        std::unique_ptr<jx::FileSystemFileI> u(pfs.openUpdate(path));
        ASSERT_TRUE(u);
        EXPECT_TRUE(u->seek(2, 0));
        // Offset 2 from the start, so "cd" is overwritten and the file becomes "abXYef"; the
        // update neither truncates nor appends.
        EXPECT_EQ(u->write("XY", 1, 2), 2u);
    }
    std::unique_ptr<jx::FileSystemFileI> r(pfs.openRead(path));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 6);
    EXPECT_FALSE(r->eof());
    char buf[8] = {};
    // Two elements of 4 bytes are asked for and 6 bytes are there: one whole element is counted,
    // and the remaining "ef" is read but not reported.
    EXPECT_EQ(r->read(buf, 4, 2), 1u);
    EXPECT_EQ(std::string(buf, 4), "abXY");
    EXPECT_EQ(r->tell(), 6); // fread consumed the partial element
    EXPECT_TRUE(r->eof());
    // Origin 2 counts from the end, so -1 gives 6 - 1 = 5. The unknown origin 9 below is refused
    // and does not move the position.
    EXPECT_TRUE(r->seek(-1, 2));
    EXPECT_EQ(r->tell(), 5);
    EXPECT_FALSE(r->seek(0, 9));
    EXPECT_EQ(r->size(), 6);
    EXPECT_EQ(r->tell(), 5); // size keeps the position

    filetest::writeText(dir / "empty", "");
    std::unique_ptr<jx::FileSystemFileI> e(pfs.openRead(dir / "empty"));
    ASSERT_TRUE(e);
    // The end is noticed by a read that runs into it, not by the size, so an empty file is not at
    // its end until the first read.
    EXPECT_FALSE(e->eof());
    EXPECT_EQ(e->read(buf, 1, 1), 0u);
    EXPECT_TRUE(e->eof());
}

TEST(PlatformFileSystem, FolderActionsNeverFollowLinks) {
    filetest::TempDir dir;
    filetest::TempDir outside;
    PlatformFileSystem pfs("./");
    filetest::writeText(outside / "keep.txt", "keep");
    fs::create_directory(dir / "sub");
    fs::create_symlink(outside.path(), dir / "sub/link");

    EXPECT_FALSE(pfs.createDirectory(dir / "sub"));
    // One level is made at a time: the parent `a` does not exist, so nothing is created.
    EXPECT_FALSE(pfs.createDirectory(dir / "a/b"));
    EXPECT_FALSE(pfs.removeDirectory(dir / "sub/link")); // a link is not a folder
    EXPECT_FALSE(pfs.removeDirectory(dir / "sub"));      // not empty
    EXPECT_FALSE(pfs.deleteFile(dir / "sub"));           // folders are not files
    EXPECT_TRUE(pfs.deleteFile(dir / "sub/link"));       // removes the link only
    EXPECT_EQ(filetest::readText(outside / "keep.txt"), "keep");
    // This works now because the link, the folder's last entry, has been removed.
    EXPECT_TRUE(pfs.removeDirectory(dir / "sub"));

    filetest::writeText(dir / "a.txt", "a");
    filetest::writeText(dir / "b.txt", "b");
    // A move replaces an existing file at the target, so `b.txt` now holds "a".
    EXPECT_TRUE(pfs.move(dir / "a.txt", dir / "b.txt"));
    EXPECT_EQ(filetest::readText(dir / "b.txt"), "a");
    EXPECT_FALSE(pfs.move(dir / "missing", dir / "c.txt"));
    fs::create_directory(dir / "full");
    filetest::writeText(dir / "full/x", "x");
    EXPECT_FALSE(pfs.move(dir / "b.txt", dir / "full")); // a file cannot replace a folder
    EXPECT_EQ(filetest::readText(dir / "b.txt"), "a");
}

TEST(PlatformFileSystem, Listings) {
    filetest::TempDir dir;
    PlatformFileSystem pfs("./");
    fs::create_directory(dir / "empty");
    EXPECT_TRUE(listing(pfs, dir / "empty").empty());
    filetest::writeText(dir / "l/one", "1");
    filetest::writeText(dir / "l/.two", "2");
    fs::create_directory(dir / "l/three");
    filetest::writeText(dir / "l/back\\slash", "skipped");
    // `back\slash` is left out of a listing altogether. The expected names are in sorted order,
    // with the dot before the letters.
    EXPECT_EQ(listing(pfs, dir / "l"),
              (std::vector<std::string>{dir / "l/.two", dir / "l/one", dir / "l/three"}));
    EXPECT_TRUE(listing(pfs, dir / "missing").empty());
    // "/" is an ordinary folder.
    std::vector<std::string> root = listing(pfs, "/");
    // The entry has to be "/tmp": joining the root folder and a name must not double the slash.
    EXPECT_NE(std::find(root.begin(), root.end(), "/tmp"), root.end());

    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    ASSERT_TRUE(pfs.firstEntry(h, dir / "l", entry));
    jx::ImmutableString name;
    EXPECT_FALSE(pfs.entryDisplayName(name, h));
    // The listing was left after its first entry, so here it must be closed by hand. Closing sets
    // the handle to zero, and a second close then reports false.
    EXPECT_TRUE(pfs.closeListing(h));
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(pfs.closeListing(h));
}

// Listed entries are looked up by name in the open folder: the same
// answer as a stat by path, links and special files included.
TEST(PlatformFileSystem, ListedEntriesStatAsTheirPaths) {
    filetest::TempDir dir;
    PlatformFileSystem pfs("./");
    filetest::writeText(dir / "l/file", "12345");
    filetest::writeText(dir / "l/.hidden", "1");
    fs::create_directory(dir / "l/folder");
    fs::create_symlink(dir / "l/file", dir / "l/to-file");
    fs::create_symlink(dir / "l/folder", dir / "l/to-folder");
    fs::create_symlink(dir / "l/none", dir / "l/dangling");
    ASSERT_EQ(mkfifo((dir / "l/pipe").c_str(), 0600), 0);
    jx::FileSystemFileSystemI::ListingHandle h = 0;
    jx::FilePath entry;
    int seen = 0;
    for (bool ok = pfs.firstEntry(h, dir / "l", entry); ok; ok = pfs.nextEntry(h, dir / "l", entry), ++seen) {
        jx::StatInfo listed;
        // The handle names the open folder, so the lookup has to happen during the loop, while the
        // listing is still open.
        ASSERT_TRUE(pfs.entryInfo(listed, h, entry.view()));
        const jx::StatInfo byPath = pfs.stat(entry.view());
        EXPECT_EQ(listed.kind, byPath.kind) << entry.view().sv();
        EXPECT_EQ(listed.size, byPath.size) << entry.view().sv();
        EXPECT_EQ(listed.attributes, byPath.attributes) << entry.view().sv();
        EXPECT_EQ(listed.modificationTime, byPath.modificationTime) << entry.view().sv();
        EXPECT_EQ(pfs.entryKind(h, entry.view()), byPath.entryKind()) << entry.view().sv();
    }
    // Seven entries were made; the count guards against a loop that passes because it saw too few
    // of them.
    EXPECT_EQ(seen, 7);
    // The iterator's kind is its info's: a link to a file is a file, one to
    // a folder a folder (the stat follows links); one to nothing and a pipe
    // have none.
    jx::VirtualFileSystemState state;
    jx::VirtualFileSystem vfs(&state);
    vfs.mount(new PlatformFileSystem("./"), QVID("platform"));
    std::map<std::string, std::pair<EntryKind, EntryKind>> kinds;
    const std::string folder = dir / "l";
    for (jx::DirectoryIterator it = vfs.openDirectory(jx::StringView(folder)); it.isValid(); it.next())
        kinds[std::string(it.path().fileNameText().sv())] = {it.kind(), it.info().entryKind()};
    vfs.unmountAll();
    // The iterator is coarser than `stat`: a dangling link, which `stat` calls `NotFound`, and a
    // pipe, which it calls `Other`, are both `None` here.
    const std::map<std::string, EntryKind> expected = {
        {"file", EntryKind::File},    {".hidden", EntryKind::File},        {"folder", EntryKind::Directory},
        {"to-file", EntryKind::File}, {"to-folder", EntryKind::Directory}, {"dangling", EntryKind::None},
        {"pipe", EntryKind::None}};
    // The sizes are compared first because `kinds[name]` below would quietly add an entry for a
    // name that is missing.
    ASSERT_EQ(kinds.size(), expected.size());
    for (const auto& [name, kind] : expected) {
        EXPECT_EQ(kinds[name].first, kind) << name;
        EXPECT_EQ(kinds[name].second, kind) << name;
    }
}

TEST(PlatformFileSystem, CopyToNewFileMakesOnlyNewRegularFiles) {
    using jx::NewFileCopy;
    filetest::TempDir dir;
    filetest::TempDir outside;
    PlatformFileSystem pfs("./");
    std::string big(200000, 'x');
    // The pattern repeats every 23 bytes, which no power-of-two block size is a multiple of, so a
    // block that is lost, repeated or swapped changes the content.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
    filetest::writeText(dir / "big", big);
    EXPECT_EQ(pfs.copyToNewFile(dir / "big", dir / "copy"), NewFileCopy::Copied);
    EXPECT_EQ(filetest::readText(dir / "copy"), big);
    filetest::writeText(dir / "small", "small");
    EXPECT_EQ(pfs.copyToNewFile(dir / "small", dir / "copy"), NewFileCopy::Failed) << "the target exists";
    EXPECT_EQ(filetest::readText(dir / "copy"), big);
    // A missing source has a result of its own, `NotHere`, apart from `Failed`, which is used for
    // a taken target or a source that is no regular file.
    EXPECT_EQ(pfs.copyToNewFile(dir / "missing", dir / "other"), NewFileCopy::NotHere);
    // A link to a file copies the file; a link at the target is never
    // written through.
    fs::create_symlink(dir / "small", dir / "to-small");
    EXPECT_EQ(pfs.copyToNewFile(dir / "to-small", dir / "via-link"), NewFileCopy::Copied);
    EXPECT_EQ(filetest::readText(dir / "via-link"), "small");
    fs::create_symlink(outside / "made", dir / "dangling");
    // Following the dangling link would create `made` in the other folder, so the existence check
    // below looks there.
    EXPECT_EQ(pfs.copyToNewFile(dir / "small", dir / "dangling"), NewFileCopy::Failed);
    EXPECT_FALSE(fs::exists(outside / "made"));
    // Neither a fifo (which must not stall the copy) nor a folder is copied.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(pfs.copyToNewFile(dir / "pipe", dir / "from-pipe"), NewFileCopy::Failed);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(pfs.copyToNewFile(dir / "folder", dir / "from-folder"), NewFileCopy::Failed);
    // A refused source must not leave an empty target behind either.
    EXPECT_FALSE(fs::exists(dir / "from-pipe"));
    EXPECT_FALSE(fs::exists(dir / "from-folder"));
}

TEST(PlatformFileSystem, EmptyFolderRemovesEntriesNeverThroughLinks) {
    using jx::FolderEmptying;
    filetest::TempDir dir;
    filetest::TempDir outside;
    PlatformFileSystem pfs("./");
    filetest::writeText(outside / "folder/kept", "kept");
    filetest::writeText(outside / "file", "file");
    filetest::writeText(dir / "t/a/b/c", "c");
    filetest::writeText(dir / "t/a/.d", "d");
    fs::create_directory(dir / "t/empty");
    fs::create_symlink(outside / "folder", dir / "t/a/to-folder");
    fs::create_symlink(outside / "file", dir / "t/to-file");
    ASSERT_EQ(mkfifo((dir / "t/a/pipe").c_str(), 0600), 0);
    // The links and the pipe are removed as entries of the folder, while what the links point to
    // is checked below. The folder `t` itself stays, empty.
    EXPECT_EQ(pfs.emptyFolder(dir / "t"), FolderEmptying::Emptied);
    EXPECT_TRUE(fs::is_empty(dir / "t"));
    EXPECT_EQ(filetest::readText(outside / "folder/kept"), "kept");
    EXPECT_EQ(filetest::readText(outside / "file"), "file");
    // A link to a folder is no folder to empty; nor is a missing one.
    fs::create_symlink(outside / "folder", dir / "link");
    EXPECT_EQ(pfs.emptyFolder(dir / "link"), FolderEmptying::NotHere);
    EXPECT_EQ(pfs.emptyFolder(dir / "missing"), FolderEmptying::NotHere);
    EXPECT_EQ(filetest::readText(outside / "folder/kept"), "kept");
    // A name a listing passes over (a backslash) stays, and so does its folder.
    filetest::writeText(dir / "t/s/back\\slash", "x");
    filetest::writeText(dir / "t/s/other", "x");
    // An entry that cannot be handled does not stop the walk: `other` beside it is still deleted,
    // and the result tells the caller that something is left.
    EXPECT_EQ(pfs.emptyFolder(dir / "t"), FolderEmptying::EntriesLeft);
    EXPECT_TRUE(fs::exists(dir / "t/s/back\\slash"));
    EXPECT_FALSE(fs::exists(dir / "t/s/other"));
    fs::remove_all(dir / "t/s");
    // Deeper than the walk keeps folders open: the rest is left to a walk by paths.
    std::string deep = dir / "t";
    for (int i = 0; i < 140; ++i) deep += "/d";
    fs::create_directories(deep);
    filetest::writeText(deep + "/leaf", "leaf");
    // With 140 nested folders the call gives up with a distinct result, so a caller can tell this
    // from a folder that was emptied or one that had entries left.
    EXPECT_EQ(pfs.emptyFolder(dir / "t"), FolderEmptying::Unsupported);
    EXPECT_TRUE(fs::exists(dir / "t/d"));
}

TEST(PlatformFileSystem, SpecialFoldersFromTheEnvironment) {
    filetest::TempDir home;
    PlatformFileSystem pfs("./");
    filetest::ScopedEnv h("HOME", home.path().c_str());
    filetest::ScopedEnv c("XDG_CONFIG_HOME", nullptr);
    filetest::ScopedEnv t("TMPDIR", nullptr);

    // With the XDG and TMPDIR variables absent, the defaults apply: the settings folder is
    // ".config" below HOME, and temporary files go to "/tmp".
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::UserProfile).view().sv(), home.path());
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::AppData).view().sv(), home / ".config");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::Desktop).view().sv(), home / "Desktop");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::Temp).view().sv(), "/tmp");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::CurrentDirectory).view().sv(), fs::current_path().string());
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::ProgramFile).view().sv(),
              fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(pfs.specialFolder(SpecialFolder::None).isEmpty());
    // A number outside the enumeration gives an empty path, the same as `None`.
    EXPECT_TRUE(pfs.specialFolder(SpecialFolder(42)).isEmpty());

    // This file is read from the settings folder, so it takes effect once XDG_CONFIG_HOME points
    // at `cfg`. `$HOME` inside the value is expanded, and the comment and the music line are
    // passed over.
    filetest::writeText(home / "cfg/user-dirs.dirs",
                        "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
    filetest::ScopedEnv c2("XDG_CONFIG_HOME", (home / "cfg").c_str());
    filetest::ScopedEnv t2("TMPDIR", (home / "tmp").c_str());
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::AppData).view().sv(), home / "cfg");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::Desktop).view().sv(), home / "Schreibtisch");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::Temp).view().sv(), home / "tmp");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    filetest::ScopedEnv c3("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(pfs.specialFolder(SpecialFolder::AppData).view().sv(), home / ".config");
}

TEST(PlatformFileSystem, RecycleBinIsTheUserTrash) {
    filetest::TempDir home;
    filetest::ScopedEnv h("HOME", home.path().c_str());
    filetest::ScopedEnv d("XDG_DATA_HOME", nullptr);
    filetest::writeText(home / "work/my file.txt", "one");
    filetest::writeText(home / "other/my file.txt", "two");
    fs::create_directory(home / "work/folder");

    EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "work/my file.txt")));
    // This file has the same name as the one before but comes from another folder, so it is stored
    // with ".2" added, and its record is named to match.
    EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "other/my file.txt")));
    // The trailing slash is not part of the name; the folder arrives in the Trash as `folder`.
    EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "work/folder/")));
    EXPECT_FALSE(fs::exists(home / "work/my file.txt"));
    EXPECT_FALSE(fs::exists(home / "work/folder"));

    const std::string trash = home / ".local/share/Trash";
    EXPECT_EQ(filetest::readText(trash + "/files/my file.txt"), "one");
    EXPECT_EQ(filetest::readText(trash + "/files/my file.txt.2"), "two");
    EXPECT_TRUE(fs::is_directory(trash + "/files/folder"));
    std::string info = filetest::readText(trash + "/info/my file.txt.trashinfo");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // record begins with these lines.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The record holds the full original path with the space encoded as %20, which is what a
    // restore needs to put the file back.
    EXPECT_NE(info.find("Path=" + home.path() + "/work/my%20file.txt\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    EXPECT_TRUE(fs::exists(trash + "/info/my file.txt.2.trashinfo"));

    // A relative path is taken from the current directory.
    filetest::writeText(home / "work/rel.txt", "rel");
    {
        filetest::ScopedCwd cwd(home / "work");
        // The record must hold the absolute path, because "rel.txt" alone would mean nothing once
        // the current directory has changed.
        EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromCString("rel.txt")));
    }
    EXPECT_EQ(filetest::readText(trash + "/files/rel.txt"), "rel");
    EXPECT_NE(
        filetest::readText(trash + "/info/rel.txt.trashinfo").find("Path=" + home.path() + "/work/rel.txt\n"),
        std::string::npos);
    EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "work/missing")));
    // An empty path and the file system's root are refused; neither has a name that could be
    // stored.
    EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath()));
    EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromCString("/")));
    // A failed attempt leaves no record behind.
    EXPECT_FALSE(fs::exists(trash + "/info/missing.trashinfo"));
}

// The outcome says where the entry went, or why nothing moved: no Trash
// folder can be made, its record cannot be written, or the Trash lies on
// another file system.
TEST(PlatformFileSystem, RecycleBinSaysWhereOrWhyNot) {
    using Failure = jx::RecycleOutcome::Failure;
    filetest::TempDir home;
    filetest::ScopedEnv h("HOME", home.path().c_str());
    filetest::writeText(home / "a.txt", "a");
    // One outcome object serves the calls below, so each call has to overwrite what the last one
    // left; the checks for an empty entry and a zero error rely on this.
    jx::RecycleOutcome out;
    {
        filetest::ScopedEnv d("XDG_DATA_HOME", (home / "data").c_str());
        EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "a.txt"), &out));
        EXPECT_EQ(out.failure, Failure::None);
        EXPECT_EQ(out.entry, home / "data/Trash/files/a.txt");
        EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "a.txt"), &out));
        EXPECT_EQ(out.failure, Failure::Missing);
    }
    filetest::writeText(home / "b.txt", "b");
    filetest::writeText(home / "blocked", "x");
    {
        // `blocked` is a regular file, so no folder can be created below it.
        filetest::ScopedEnv d("XDG_DATA_HOME", (home / "blocked/data").c_str());
        EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "b.txt"), &out));
        EXPECT_EQ(out.failure, Failure::NoTrashFolder);
        EXPECT_TRUE(out.entry.empty());
    }
    {
        // A disk that takes no more: the record cannot be written, and
        // the entry stays with no record of it left behind.
        filetest::ScopedEnv d("XDG_DATA_HOME", (home / "full").c_str());
        jx::setWriteFaults({ENOSPC, 0, 0, 0, home / "full/Trash/info"});
        EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "b.txt"), &out));
        // The faults are lifted before the checks, so that the retry below can write its record
        // and succeed.
        jx::clearWriteFaults();
        EXPECT_EQ(out.failure, Failure::Unwritten);
        EXPECT_EQ(out.error, ENOSPC);
        EXPECT_FALSE(fs::exists(home / "full/Trash/info/b.txt.trashinfo")) << "a record left behind";
        EXPECT_TRUE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "b.txt"), &out))
            << "and it goes once it can";
        EXPECT_EQ(out.error, 0);
        // The retry moved the file away, so it is made again for the next block and the final
        // check.
        filetest::writeText(home / "b.txt", "b");
    }
    struct stat shm {
    }, here{};
    // The case needs two file systems, since a rename cannot cross from one to another. Where
    // /dev/shm is absent or on the same device as the home folder, it is left out without failing.
    if (stat("/dev/shm", &shm) == 0 && stat(home.path().c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
        // TMPDIR is set before `other` is created, so that the folder for the Trash comes to lie
        // on /dev/shm.
        filetest::ScopedEnv tmp("TMPDIR", "/dev/shm");
        filetest::TempDir other;
        filetest::ScopedEnv d("XDG_DATA_HOME", other.path().c_str());
        EXPECT_FALSE(jx::moveToRecycleBin(jx::FilePath::fromView(home / "b.txt"), &out));
        EXPECT_EQ(out.failure, Failure::OtherFileSystem);
        EXPECT_FALSE(fs::exists(other / "Trash/info/b.txt.trashinfo")) << "a record left behind";
    }
    EXPECT_TRUE(fs::exists(home / "b.txt"));
}

} // namespace

namespace {

// The id of a process that ended (and was waited for).
long goneProcessId() {
    // The child leaves through `_exit`, which skips the exit handlers and buffered output it
    // inherited from the test. The wait matters too: until it is collected, an ended child still
    // occupies its process id.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return long(child);
}

TEST(PlatformFileSystem, TemporaryNamesOfWholeFileWrites) {
    struct Case {
        const char* name;
        bool is;
        const char* target;
        long pid;
    };
    // The form is target, ".tmp", process id, "-", serial number. The last such suffix is the one
    // that counts, so `a.tmp1-2.tmp3-4` has the target `a.tmp1-2` and the process 3. Names with
    // any part missing, or with other characters among the digits, are not recognised.
    const Case cases[] = {
        {"A.ostrelpreset.tmp77-0", true, "A.ostrelpreset", 77},
        {".library.tmp123456789-4294967295", true, ".library", 123456789},
        {"a.tmp1-2.tmp3-4", true, "a.tmp1-2", 3},
        {".tmp77-0", false, "", 0},          // no target
        {"a.tmp77-", false, "", 0},          // no serial
        {"a.tmp-1", false, "", 0},           // no process
        {"a.tmp7x-1", false, "", 0},         // not decimal
        {"a.tmp77-1x", false, "", 0},        // not decimal
        {"a.tmp0-1", false, "", 0},          // no process has id 0
        {"a.tmp1234567890-1", false, "", 0}, // 10 digits: no process id
        {"a.tmp77", false, "", 0},
        {"a.txt", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string_view target;
        long pid = 0;
        EXPECT_EQ(jx::parseWriteTemporaryName(c.name, target, pid), c.is) << c.name;
        // Target and process id are compared for recognised names only.
        if (!c.is) continue;
        EXPECT_EQ(target, c.target) << c.name;
        EXPECT_EQ(pid, c.pid) << c.name;
    }
}

// Only the temporary files of gone processes, for the targets asked for,
// regular files, go; what a running process writes stays.
TEST(PlatformFileSystem, OrphanedWriteTemporariesGoAndNothingElse) {
    // `mkdtemp` writes the final name over the X characters, so this has to be an array that can
    // be changed.
    char name[] = "/tmp/kmo-orphans-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    const std::string gone = std::to_string(goneProcessId()), self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool goes;
    };
    // In the second name the target is itself a temporary name. It still contains ".ostrelpreset",
    // so the filter below accepts it and the file goes.
    const std::vector<Case> cases = {
        {"A.ostrelpreset.tmp" + gone + "-0", true},
        {"A.ostrelpreset.tmp" + gone + "-1.tmp" + gone + "-2", true},
        {"A.ostrelpreset.tmp" + self + "-0", false}, // this process writes it
        {"A.ostrelpreset.tmp1-0", false},            // a process that runs
        {"notes.txt.tmp" + gone + "-0", false},      // not a target of ours
        {"A.ostrelpreset.tmpx-0", false},            // no temporary name
    };
    for (const Case& c : cases) std::ofstream(dir / c.name) << "x";
    // The link and the folder carry names that would qualify, with a process that has ended, so it
    // is their kind alone that keeps them.
    fs::create_symlink(dir / cases[0].name, dir / ("L.ostrelpreset.tmp" + gone + "-0"));
    fs::create_directory(dir / ("F.ostrelpreset.tmp" + gone + "-0"));
    const auto ours = [](std::string_view target) {
        return target.find(".ostrelpreset") != std::string_view::npos;
    };
    // Two of the listed files qualify; the result counts what was removed.
    EXPECT_EQ(jx::removeOrphanedWriteTemporaries(dir.string(), ours), 2u);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.goes) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir / ("L.ostrelpreset.tmp" + gone + "-0")));
    EXPECT_TRUE(fs::is_directory(dir / ("F.ostrelpreset.tmp" + gone + "-0")));
    fs::remove_all(dir);
}

} // namespace

namespace {

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Clears the faults when the test is left by any return, so that they do not reach the tests that
// run after it.
struct FaultsCleared {
    ~FaultsCleared() { jx::clearWriteFaults(); }
};

} // namespace

// A full, failing or read-only disk as the writer meets it: the write
// fails with the system's reason, the old file stays whole and no
// temporary file is left; faults below another folder leave a write alone.
TEST(PlatformFileSystem, InjectedWriteFaultsFailWithTheSystemsReason) {
    filetest::TempDir dir;
    const std::string file = dir / "state.qva";
    std::ofstream(file) << "old";
    FaultsCleared cleared;
    struct Case {
        jx::WriteFaults faults;
        std::string reason;
    };
    // The first number is the error for writing the bytes, the second for bringing them to disk
    // and the fourth for creating the file; zero means no fault. The path limits the faults to one
    // folder.
    const Case cases[] = {
        {{ENOSPC, 0, 0, 0, dir.path()}, "writing failed (No space left on device)"},
        {{0, EIO, 0, 0, dir.path()}, "the bytes did not reach the disk (Input/output error)"},
        {{0, 0, 0, EROFS, dir.path()}, "the folder cannot take a new file (Read-only file system)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        jx::setWriteFaults(c.faults);
        jx::ImmutableString error;
        EXPECT_FALSE(jx::writeFileAtomically(jx::StringView(file), "new", 3, error));
        // The full message is the file's name and then the reason; `writeFailureReason` gives back
        // the part after the name.
        EXPECT_EQ(std::string(error.sv()), "Could not save '" + file + "': " + c.reason);
        EXPECT_EQ(jx::writeFailureReason(error.view()), c.reason);
        EXPECT_EQ(filetest::readText(file), "old");
        // One entry in the folder means that the temporary file was removed after the failure, or
        // was never made.
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"state.qva"});
    }
    // The faults of the last case are still in force here, so the folder refuses new files with
    // the read-only error.
    EXPECT_EQ(jx::whyFolderTakesNoFiles(dir.path()), "it takes no new files (Read-only file system)");
    // Below another folder nothing fails.
    jx::setWriteFaults({0, EIO, 0, EROFS, dir.path() + "-other"});
    jx::ImmutableString error;
    EXPECT_TRUE(jx::writeFileAtomically(jx::StringView(file), "new", 3, error)) << error.sv();
    EXPECT_EQ(filetest::readText(file), "new");
    // An empty answer means that the folder accepts new files. The listing at the end shows that
    // asking leaves no trial file behind.
    EXPECT_EQ(jx::whyFolderTakesNoFiles(dir.path()), "");
    EXPECT_EQ(jx::whyFolderTakesNoFiles(dir / "missing"), "the folder is not there");
    EXPECT_EQ(jx::whyFolderTakesNoFiles(file), "it is no folder");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"state.qva"});
}
