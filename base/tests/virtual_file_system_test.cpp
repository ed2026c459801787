#include "base/virtual_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "base/byte_buffer.h"
#include "base/memory_file_system.h"
#include "base/node_text_parser.h"
#include "base/node_tree.h"
#include "base/platform_file_system.h"
#include "base/resource_container.h"
#include "base/tests/file_test_support.h"
#include "base/zip_file_system.h"

namespace {

using jx::EntryKind;
using jx::FilePath;
using jx::SpecialFolder;
using jx::VirtualFileSystem;

// The process registry with the default mounts, inside a temporary
// current directory.
class VirtualFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        cwd_ = std::make_unique<filetest::ScopedCwd>(dir_.path());
        vfs_.mountDefaults();
    }
    void TearDown() override {
        vfs_.unmountAll();
        cwd_.reset();
    }

    std::vector<std::string> list(const char* folder) {
        std::vector<std::string> out;
        jx::DirectoryIterator it = vfs_.openDirectory(folder);
        for (; it.isValid(); it.next()) out.emplace_back(it.path().view().sv());
        return out;
    }

    filetest::TempDir dir_;
    std::unique_ptr<filetest::ScopedCwd> cwd_;
    VirtualFileSystem vfs_ = jx::virtualFileSystem();
};

TEST_F(VirtualFileSystemTest, DefaultMountsInOrder) {
    const auto& mounts = vfs_.state()->mounts;
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].name, QVID("platform"));
    EXPECT_EQ(mounts[1].name, QVID("memory"));
    EXPECT_EQ(mounts[2].name, QVID("zip"));
    EXPECT_EQ(mounts[3].name, QVID("win32res"));
    EXPECT_EQ(mounts[0].fileSystem, vfs_.platformFileSystem());
    EXPECT_EQ(mounts[3].fileSystem, vfs_.resourceFileSystem());
    EXPECT_STREQ(vfs_.zipFileSystem()->getClassName(), "FileSystemFileSystemI");
    EXPECT_STREQ(vfs_.resourceFileSystem()->getClassName(), "Win32ResourceFileSystem");
    EXPECT_EQ(vfs_.platformFileSystem()->root().sv(), "./");
    vfs_.mountDefaults();
    EXPECT_EQ(mounts.size(), 4u);
}

TEST_F(VirtualFileSystemTest, LastMountedAnswersFirst) {
    // The same relative path on disk, in memory and among the embedded files.
    filetest::writeText(dir_ / "resources/kmo/about.txt", "from disk");
    static const char kMemory[] = "from memory";
    vfs_.addMemoryFile("/resources/kmo/about.txt", kMemory, sizeof kMemory - 1);
    std::string embedded =
        filetest::readText(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/resources/about.txt");
    EXPECT_EQ(filetest::readAll(vfs_.openRead("resources/kmo/about.txt")), embedded);

    std::unique_ptr<jx::FileSystemFileI> f(vfs_.openRead("/resources/kmo/about.txt"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->storage(), jx::FileStorage::Memory);
    EXPECT_EQ(f->data().size, int64_t(embedded.size()));
    EXPECT_TRUE(vfs_.exists("/resources/kmo/about.txt"));

    // A memory file hides a disk file of the same spelling.
    vfs_.addMemoryFile("/only/in/memory.txt", kMemory, sizeof kMemory - 1);
    filetest::writeText(dir_ / "only/in/memory.txt", "disk");
    EXPECT_EQ(filetest::readAll(vfs_.openRead("only/in/memory.txt")), "from memory");
}

TEST_F(VirtualFileSystemTest, WritesLandOnDiskAndEmbeddedStillWins) {
    {
        std::unique_ptr<jx::FileSystemFileI> w(vfs_.openWrite("resources/kmo/about.txt"));
        ASSERT_FALSE(w); // the folder does not exist on disk yet
    }
    ASSERT_TRUE(vfs_.createDirectory("resources"));
    ASSERT_TRUE(vfs_.createDirectory("resources/kmo"));
    {
        std::unique_ptr<jx::FileSystemFileI> w(vfs_.openWrite("resources/kmo/about.txt"));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->write("written", 1, 7), 7u);
    }
    EXPECT_EQ(filetest::readText(dir_ / "resources/kmo/about.txt"), "written");
    EXPECT_NE(filetest::readAll(vfs_.openRead("resources/kmo/about.txt")), "written");
    // The relative spelling is not an embedded path for stat, so the disk answers.
    EXPECT_EQ(vfs_.stat("resources/kmo/about.txt").size, 7);
}

TEST_F(VirtualFileSystemTest, MissingPathsAndActions) {
    EXPECT_EQ(vfs_.stat("no/such/file").kind, 0);
    EXPECT_FALSE(vfs_.exists("no/such/file"));
    EXPECT_TRUE(vfs_.deleteFile("no/such/file"));
    EXPECT_TRUE(vfs_.removeDirectory("no/such/folder"));
    EXPECT_FALSE(vfs_.moveFile("no/such/file", "target", true));
    EXPECT_EQ(vfs_.openRead("no/such/file"), nullptr);
    EXPECT_TRUE(vfs_.specialFolder(SpecialFolder::None).isEmpty());
    EXPECT_FALSE(vfs_.specialFolder(SpecialFolder::CurrentDirectory).isEmpty());

    filetest::writeText(dir_ / "a.txt", "A");
    filetest::writeText(dir_ / "b.txt", "B");
    EXPECT_TRUE(vfs_.copyFile("a.txt", "a.txt", false));
    EXPECT_FALSE(vfs_.copyFile("a.txt", "b.txt", false));
    EXPECT_EQ(filetest::readText(dir_ / "b.txt"), "B");
    EXPECT_TRUE(vfs_.copyFile("a.txt", "b.txt", true));
    EXPECT_EQ(filetest::readText(dir_ / "b.txt"), "A");
    // Embedded files copy to disk.
    EXPECT_TRUE(vfs_.copyFile("/resources/kmo/bytes.bin", "bytes.bin", false));
    EXPECT_EQ(filetest::readText(dir_ / "bytes.bin"),
              filetest::readText(std::string(KMO_TEST_SOURCE_DIR) + "/tests/fixtures/resources/bytes.bin"));

    EXPECT_FALSE(vfs_.moveFile("a.txt", "b.txt", false));
    EXPECT_TRUE(vfs_.moveFile("a.txt", "c.txt", false));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.txt"));
    EXPECT_TRUE(vfs_.deleteFile("c.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.txt"));

    EXPECT_TRUE(vfs_.createDirectory("made"));
    EXPECT_TRUE(vfs_.createDirectory("made")); // an existing folder counts
    EXPECT_FALSE(vfs_.createDirectory("missing/parent/child"));
    EXPECT_TRUE(vfs_.removeDirectory("made"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "made"));
    // An embedded folder cannot be removed.
    EXPECT_FALSE(vfs_.removeDirectory("/resources/kmo"));
}

// A link is deleted itself, whatever it points to: a folder, a file or
// nothing. Before, only links to files were: the others were no file to
// stat, and the delete answered true and left them.
TEST_F(VirtualFileSystemTest, DeleteFileRemovesEveryKindOfLinkItself) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "target/inner");
    filetest::writeText(dir_ / "target/inner/kept.txt", "K");
    filetest::writeText(dir_ / "file.txt", "F");
    fs::create_directory_symlink(dir_ / "target", dir_ / "to-folder");
    fs::create_symlink(dir_ / "file.txt", dir_ / "to-file");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    for (const char* link : {"to-folder", "to-file", "dangling"}) {
        EXPECT_TRUE(vfs_.deleteFile(link)) << link;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / std::string(link)))) << link;
    }
    EXPECT_EQ(filetest::readText(dir_ / "target/inner/kept.txt"), "K");
    EXPECT_EQ(filetest::readText(dir_ / "file.txt"), "F");
    // A folder is no file: it stays, and the answer says so.
    EXPECT_FALSE(vfs_.deleteFile("target"));
    EXPECT_TRUE(fs::is_directory(dir_ / "target"));
}

// One sync after a batch of new files: the disk answers for its paths,
// nothing answers for a missing one.
TEST_F(VirtualFileSystemTest, SyncToDiskAnswersForPathsThatAreThere) {
    std::unique_ptr<jx::FileSystemFileI> file(vfs_.createNewFile("batch.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write("B", 1, 1), 1u);
    EXPECT_TRUE(file->close());
    EXPECT_TRUE(vfs_.syncToDisk("batch.txt"));
    EXPECT_FALSE(vfs_.syncToDisk("no/such/folder"));
}

// The file system's own no-replace move refuses a target that appeared
// after the registry's check, for files and for folders, and leaves both.
TEST_F(VirtualFileSystemTest, MovesWithoutOverwriteNeverReplace) {
    jx::PlatformFileSystem disk("./");
    filetest::writeText(dir_ / "a.txt", "A");
    filetest::writeText(dir_ / "b.txt", "B");
    EXPECT_FALSE(disk.moveNoReplace("a.txt", "b.txt"));
    EXPECT_EQ(filetest::readText(dir_ / "a.txt"), "A");
    EXPECT_EQ(filetest::readText(dir_ / "b.txt"), "B");
    EXPECT_EQ(jx::renameNoReplace("a.txt", "b.txt"), EEXIST);
    EXPECT_TRUE(disk.moveNoReplace("a.txt", "c.txt"));
    EXPECT_EQ(filetest::readText(dir_ / "c.txt"), "A");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.txt"));

    std::filesystem::create_directory(dir_ / "d1");
    std::filesystem::create_directory(dir_ / "d2");
    filetest::writeText(dir_ / "d1/x", "X");
    EXPECT_FALSE(disk.moveNoReplace("d1", "d2"));
    EXPECT_FALSE(vfs_.moveFile("d1", "d2", false));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "d1/x"));
    EXPECT_TRUE(vfs_.moveFile("d1", "d3", false));
    EXPECT_EQ(filetest::readText(dir_ / "d3/x"), "X");
    EXPECT_FALSE(disk.moveNoReplace("missing", "free"));
}

// Files of this process cannot grow past a size: writes past it fail as
// on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit old_{};
    void (*signal_)(int) = nullptr;
};

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(VirtualFileSystemTest, FailedWritesLeaveTheOldFile) {
    const std::string good(500, 'g');
    filetest::writeText(dir_ / "tree.txt", good);
    filetest::writeText(dir_ / "copy.bin", good);
    filetest::writeText(dir_ / "big.bin", std::string(20000, 'b'));
    qv::QVNode* tree = qv::QVNode::create("");
    for (int i = 0; i < 10000; ++i) tree->addChild("node")->value().setInt(i);
    {
        ScopedFileSizeLimit limit(16384);
        jx::ImmutableString error;
        EXPECT_FALSE(tree->writeFile("tree.txt", &error));
        EXPECT_NE(std::string(error.sv()).find("tree.txt"), std::string::npos) << error.sv();
        error = jx::ImmutableString();
        EXPECT_FALSE(vfs_.copyFile("big.bin", "copy.bin", true, &error));
        EXPECT_FALSE(error.empty());
        const std::vector<uint8_t> bytes(100000, 7);
        EXPECT_FALSE(vfs_.writeWholeFile("new.bin", bytes.data(), bytes.size()));
        // A stream opened for writing tells at its close what was lost.
        jx::FileHandle handle;
        ASSERT_TRUE(handle.openWrite(FilePath::fromCString("stream.bin")));
        const size_t put = handle.write(bytes.data(), bytes.size());
        const bool closed = handle.close();
        EXPECT_FALSE(put == bytes.size() && closed);
    }
    EXPECT_EQ(filetest::readText(dir_ / "tree.txt"), good);
    EXPECT_EQ(filetest::readText(dir_ / "copy.bin"), good);
    // No temporary file is left behind, and no half-written new file.
    EXPECT_EQ(folderNames(dir_.path()),
              (std::vector<std::string>{"big.bin", "copy.bin", "stream.bin", "tree.txt"}));
    // Unlimited again, the same writes land whole.
    ASSERT_TRUE(tree->writeFile("tree.txt"));
    EXPECT_GT(filetest::readText(dir_ / "tree.txt").size(), 50000u);
    ASSERT_TRUE(vfs_.copyFile("big.bin", "copy.bin", true));
    EXPECT_EQ(filetest::readText(dir_ / "copy.bin"), std::string(20000, 'b'));
    delete tree;
}

TEST_F(VirtualFileSystemTest, WholeFileWritesKeepModeAndLinks) {
    filetest::writeText(dir_ / "private.txt", "old");
    ASSERT_EQ(chmod((dir_ / "private.txt").c_str(), 0600), 0);
    ASSERT_TRUE(vfs_.writeWholeFile("private.txt", "new", 3));
    struct stat st;
    ASSERT_EQ(stat((dir_ / "private.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(filetest::readText(dir_ / "private.txt"), "new");
    // A mode that would not let the owner read the file back is not kept:
    // the new file has the user's normal mode.
    filetest::writeText(dir_ / "locked.txt", "old");
    ASSERT_EQ(chmod((dir_ / "locked.txt").c_str(), 0), 0);
    ASSERT_TRUE(vfs_.writeWholeFile("locked.txt", "new", 3));
    ASSERT_EQ(stat((dir_ / "locked.txt").c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    // A link stays a link; the file it names gets the bytes.
    std::filesystem::create_symlink("private.txt", dir_ / "link.txt");
    ASSERT_TRUE(vfs_.writeWholeFile("link.txt", "via link", 8));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(filetest::readText(dir_ / "private.txt"), "via link");
    // Without overwrite an existing file stays.
    jx::ImmutableString error;
    EXPECT_FALSE(vfs_.writeWholeFile("private.txt", "x", 1, &error, false));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(vfs_.writeWholeFile("fresh.txt", "x", 1, nullptr, false));
    EXPECT_EQ(filetest::readText(dir_ / "fresh.txt"), "x");
    // A folder is never replaced by a file.
    std::filesystem::create_directory(dir_ / "folder");
    EXPECT_FALSE(vfs_.writeWholeFile("folder", "x", 1));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder"));
}

TEST_F(VirtualFileSystemTest, WholeFileReadsAreCapped) {
    filetest::writeText(dir_ / "ten.bin", "0123456789");
    std::vector<uint8_t> out;
    jx::ImmutableString error;
    ASSERT_TRUE(vfs_.readWholeFile("ten.bin", out, &error, 10));
    EXPECT_EQ(out.size(), 10u);
    EXPECT_FALSE(vfs_.readWholeFile("ten.bin", out, &error, 9));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(std::string(error.sv()).find("limit"), std::string::npos);
    EXPECT_FALSE(vfs_.readWholeFile("missing.bin", out, &error));
    EXPECT_TRUE(vfs_.readWholeFile("/resources/kmo/bytes.bin", out));
    EXPECT_FALSE(out.empty());
}

TEST_F(VirtualFileSystemTest, ListingsFollowMountOrder) {
    static const char kData[] = "m";
    vfs_.addMemoryFile("/resources/debug_css/a.css", kData, 1);
    vfs_.addMemoryFile("/resources/debug_css/b.css", kData, 1);
    EXPECT_EQ(list("/resources"),
              (std::vector<std::string>{"/resources/debug_css", "/resources/extra", "/resources/kmo"}));

    filetest::writeText(dir_ / "disk/one.txt", "1");
    filetest::writeText(dir_ / "disk/two.txt", "2");
    std::vector<std::string> disk = list("disk");
    std::sort(disk.begin(), disk.end());
    EXPECT_EQ(disk, (std::vector<std::string>{"disk/one.txt", "disk/two.txt"}));

    // A second platform mount with the same root adds nothing; another root does.
    vfs_.mount(new jx::PlatformFileSystem("./"), QVID("again"));
    EXPECT_EQ(list("disk").size(), 2u);
    vfs_.mount(new jx::PlatformFileSystem("/elsewhere"), QVID("other"));
    EXPECT_EQ(list("disk").size(), 4u);
    EXPECT_TRUE(list("missing").empty());
}

TEST_F(VirtualFileSystemTest, IteratorDetails) {
    filetest::writeText(dir_ / "d/file.txt", "12345");
    jx::DirectoryIterator it = vfs_.openDirectory("d");
    ASSERT_TRUE(it.isValid());
    jx::ImmutableString name;
    EXPECT_TRUE(it.displayName(name));
    EXPECT_EQ(name.sv(), "file.txt");
    // The platform gives no display name of its own.
    EXPECT_FALSE(it.fileSystemDisplayName(name));
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(it.info().entryKind(), EntryKind::File);
    EXPECT_EQ(it.info().size, 5);
    it.next();
    EXPECT_FALSE(it.isValid());
    EXPECT_FALSE(it.displayName(name));
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(it.info().kind, 0);
}

TEST_F(VirtualFileSystemTest, ExpandPath) {
    FilePath cwd = vfs_.specialFolder(SpecialFolder::CurrentDirectory);
    EXPECT_EQ(std::string(jx::expandPath("~/x").view().sv()), std::string(cwd.view().sv()) + "/x");
    EXPECT_EQ(std::string(jx::expandPath("y/z").view().sv()), std::string(cwd.view().sv()) + "/y/z");
    EXPECT_EQ(jx::expandPath("C:/x").view().sv(), "C:/x");
    EXPECT_EQ(jx::expandPath("/abs").view().sv(), "/abs");
    FilePath rel = FilePath::fromCString("sub/../f");
    rel.makeAbsolute();
    EXPECT_EQ(std::string(rel.view().sv()), std::string(cwd.view().sv()) + "/f");
}

TEST_F(VirtualFileSystemTest, FileHandles) {
    filetest::writeText(dir_ / "h.txt", "handle");
    jx::FileHandle a;
    EXPECT_FALSE(a.open(FilePath::fromCString("missing")));
    EXPECT_EQ(a.mode(), jx::FileHandle::Closed);
    ASSERT_TRUE(a.open(FilePath::fromCString("h.txt")));
    EXPECT_EQ(a.mode(), jx::FileHandle::Reading);
    EXPECT_EQ(a.size(), 6);
    jx::FileHandle b;
    b = std::move(a);
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(a.mode(), jx::FileHandle::Closed);
    EXPECT_EQ(a.read(nullptr, 1, 1), 0u);
    char buf[6];
    EXPECT_EQ(b.read(buf, 1, 6), 6u);
    a.close();
    a.close();
    jx::FileHandle& alias = b;
    b = std::move(alias); // moving a handle into itself keeps it open
    EXPECT_TRUE(b.isOpen());

    jx::FileHandle w;
    ASSERT_TRUE(w.openWrite(FilePath::fromCString("out.txt")));
    EXPECT_EQ(w.mode(), jx::FileHandle::Writing);
    EXPECT_EQ(w.write(jx::StringView("abc")), 3u);
    w.close();
    EXPECT_EQ(filetest::readText(dir_ / "out.txt"), "abc");
}

TEST_F(VirtualFileSystemTest, AppendFromFile) {
    filetest::writeText(dir_ / "content.txt", "file content");
    filetest::writeText(dir_ / "empty.txt", "");
    jx::ByteBuffer b;
    ASSERT_TRUE(b.append("head:", 5));
    EXPECT_TRUE(b.appendFromFile("content.txt"));
    EXPECT_EQ(std::string(b.data(), size_t(b.length())), "head:file content");
    EXPECT_EQ(b.data()[b.length()], 0);
    EXPECT_FALSE(b.appendFromFile("empty.txt"));
    EXPECT_FALSE(b.appendFromFile("missing.txt"));
    EXPECT_FALSE(b.appendFromFile("/resources/extra/empty.txt"));
    EXPECT_EQ(std::string(b.data(), size_t(b.length())), "head:file content");
    // Embedded files read the same way.
    jx::ByteBuffer e;
    EXPECT_TRUE(e.appendFromFile("/resources/kmo/nested/deep/note.txt"));
    EXPECT_EQ(std::string(e.data(), size_t(e.length())), "deep note\n");
}

TEST_F(VirtualFileSystemTest, NodeTextFromAFile) {
    // Lines longer than a read chunk, read through a file handle.
    std::string text;
    for (int i = 0; i < 200; ++i) text += "item" + std::to_string(i) + ": \"" + std::string(20, 'x') + "\"\n";
    filetest::writeText(dir_ / "tree.txt", text);
    struct Count : jx::ParserTarget {
        void onError(const jx::TextPosition&, jx::StringView) override { ++errors; }
        void onComment(const jx::TextPosition&, jx::StringView) override {}
        void onToken(const jx::TextPosition& p, jx::StringView name, jx::Variant& v) override {
            if (name.sv().substr(0, 4) == "item") {
                ++tokens;
                lastLine = p.line;
                lastValue = std::string(v.getString().sv());
            }
        }
        void enter() override {}
        void leave() override {}
        int tokens = 0, errors = 0, lastLine = 0;
        std::string lastValue;
    } target;
    jx::FileParserStream stream(FilePath::fromCString("tree.txt"));
    ASSERT_TRUE(stream.isOpen());
    jx::NodeTextParser parser;
    EXPECT_EQ(parser.parseStream(stream, target), 0);
    EXPECT_EQ(target.tokens, 200);
    EXPECT_EQ(target.errors, 0);
    EXPECT_EQ(target.lastLine, 200);
    EXPECT_EQ(target.lastValue, std::string(20, 'x'));
    EXPECT_FALSE(jx::FileParserStream(FilePath::fromCString("missing.txt")).isOpen());
}

TEST(VirtualFileSystemStatic, StaticTablesBecomeMemoryFiles) {
    static const char kA[] = "static a";
    static jx::StaticFileRecord records[] = {{"/static/a.txt", kA, sizeof kA - 1}, {"/static/b.txt", kA, 6}};
    static jx::StaticFileTable table{nullptr, 2, records};
    jx::addStaticFileTable(&table);
    jx::VirtualFileSystemState state;
    VirtualFileSystem vfs(&state);
    vfs.mountDefaults();
    EXPECT_EQ(filetest::readAll(vfs.openRead("/static/a.txt")), "static a");
    EXPECT_EQ(filetest::readAll(vfs.openRead("/static/b.txt")), "static");
    vfs.unmountAll();
    EXPECT_TRUE(state.mounts.empty());
    EXPECT_EQ(state.memory, nullptr);
    EXPECT_EQ(vfs.openRead("/static/a.txt"), nullptr);
}

// A table added twice (a second start of the same component) stays one
// link of the chain; linked again it pointed at itself and the chain
// never ended.
TEST(VirtualFileSystemStatic, ATableAddedTwiceIsLinkedOnce) {
    static const char kC[] = "static c";
    static jx::StaticFileRecord records[] = {{"/static/c.txt", kC, sizeof kC - 1}};
    static jx::StaticFileTable table{nullptr, 1, records};
    static jx::StaticFileTable other{nullptr, 1, records};
    jx::addStaticFileTable(&table);
    jx::addStaticFileTable(&other);
    jx::addStaticFileTable(&table);
    int links = 0, ofTable = 0;
    for (jx::StaticFileTable* t = jx::staticFileTables(); t && links < 1000; t = t->next, ++links)
        ofTable += t == &table;
    EXPECT_LT(links, 1000) << "the chain ends";
    EXPECT_EQ(ofTable, 1);
    jx::VirtualFileSystemState state;
    VirtualFileSystem vfs(&state);
    vfs.mountDefaults();
    EXPECT_EQ(filetest::readAll(vfs.openRead("/static/c.txt")), "static c");
    vfs.unmountAll();
}

} // namespace
