// The no-follow entry operations of the platform file system as the
// registry hands them out: entry types, links, exclusive creation and
// removal of an entry itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/platform_file_system.h"
#include "base/tests/file_test_support.h"
#include "base/virtual_file_system.h"

namespace {

using jx::EntryType;

// files() builds a new handle for each call around the fixture's one state, so what SetUp() mounts
// through a temporary handle is there for the handles the tests use. The tests look at the disk a
// second time through std::filesystem and readText(), past the code under test.
class EntryOperations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        jx::VirtualFileSystem(&state).mount(new jx::PlatformFileSystem("/"), QVID("platform"));
        // The stream is a temporary, closed at the end of the statement, so "abc" is on disk
        // before a test runs.
        std::ofstream(dir / "file") << "abc";
        std::filesystem::create_directory(dir / "folder");
        ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "to-file").c_str()), 0);
        ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "to-folder").c_str()), 0);
        // symlink() does not look at its target, so a link to a name that was never made is
        // created all the same.
        ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
        ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    }
    jx::VirtualFileSystem files() { return jx::VirtualFileSystem(&state); }
    filetest::TempDir dir;
    jx::VirtualFileSystemState state;
};

TEST_F(EntryOperations, TypesNeverFollowLinks) {
    const std::pair<const char*, EntryType> cases[] = {
        {"file", EntryType::File},
        {"folder", EntryType::Directory},
        {"to-file", EntryType::SymbolicLink},
        {"to-folder", EntryType::SymbolicLink},
        {"dangling", EntryType::SymbolicLink},
        {"pipe", EntryType::Special},
        {"missing", EntryType::Missing},
        {"file/below", EntryType::Missing},
    };
    // "file/below" asks for a child of a plain file; it counts as Missing just like a name that is
    // not there, while the empty path gives Unknown.
    for (const auto& [name, type] : cases) EXPECT_EQ(files().entryType(dir / name), type) << name;
    EXPECT_EQ(files().entryType(""), EntryType::Unknown);
}

TEST_F(EntryOperations, LinksAreReadAndMade) {
    jx::ImmutableString target;
    ASSERT_TRUE(files().readSymbolicLink(dir / "dangling", target));
    EXPECT_EQ(target.sv(), dir / "nowhere");
    EXPECT_FALSE(files().readSymbolicLink(dir / "file", target));
    EXPECT_TRUE(files().createSymbolicLink(dir / "new-link", "relative/target"));
    ASSERT_TRUE(files().readSymbolicLink(dir / "new-link", target));
    EXPECT_EQ(target.sv(), "relative/target");
    EXPECT_FALSE(files().createSymbolicLink(dir / "file", "x"));
}

TEST_F(EntryOperations, ExclusiveCreationRefusesEveryEntry) {
    for (const char* name : {"file", "folder", "to-file", "to-folder", "dangling", "pipe"}) {
        std::unique_ptr<jx::FileSystemFileI> f(files().createNewFile(dir / name));
        EXPECT_EQ(f, nullptr) << name;
        EXPECT_FALSE(files().createNewDirectory(dir / name)) << name;
    }
    // The dangling link is the telling case: a create that followed it would make "nowhere" and
    // succeed, so its absence shows that the link itself stood in the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    EXPECT_EQ(filetest::readText(dir / "file"), "abc");
    std::unique_ptr<jx::FileSystemFileI> f(files().createNewFile(dir / "fresh"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->write("xy", 1, 2), 2u);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(filetest::readText(dir / "fresh"), "xy");
    EXPECT_TRUE(files().createNewDirectory(dir / "fresh-folder"));
}

TEST_F(EntryOperations, RemoveEntryTakesTheEntryItself) {
    for (const char* name : {"to-file", "to-folder", "dangling", "pipe"}) {
        EXPECT_TRUE(files().removeEntry(dir / name)) << name;
        EXPECT_EQ(files().entryType(dir / name), EntryType::Missing) << name;
    }
    EXPECT_EQ(filetest::readText(dir / "file"), "abc");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    // A folder is refused even when empty, as this one is; the link to it above was removed as a
    // link.
    EXPECT_FALSE(files().removeEntry(dir / "folder"));
    EXPECT_FALSE(files().removeEntry(dir / "missing"));
    EXPECT_TRUE(files().removeEntry(dir / "file"));
}

} // namespace
