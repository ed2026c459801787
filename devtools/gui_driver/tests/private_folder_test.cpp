// The private folder's checks and its file operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "devtools/gui_driver/private_folder.h"
#include "driver_fixture.h"

namespace qv::test {
namespace {

class PrivateFolderTest : public ::testing::Test {
protected:
    PrivateFolderTest() {
        char pattern[] = "/tmp/qv2-folder-XXXXXX";
        base = mkdtemp(pattern);
    }
    ~PrivateFolderTest() override {
        std::string command = "rm -rf '" + base + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE();
    }
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    std::string base;
};

TEST_F(PrivateFolderTest, CreatesAMissingFolder0700) {
    PrivateFolder folder;
    ASSERT_TRUE(folder.open(base + "/qv2"));
    EXPECT_EQ(modeOf(base + "/qv2"), 0700u);
    EXPECT_EQ(folder.path(), base + "/qv2");
    PrivateFolder apps;
    ASSERT_TRUE(apps.openSubfolder(folder, "qv2_apps"));
    EXPECT_EQ(modeOf(base + "/qv2/qv2_apps"), 0700u);
}

TEST_F(PrivateFolderTest, RefusesFoldersThatAreNotPrivate) {
    const std::string open = base + "/open", link = base + "/link", good = base + "/good";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const std::string file = base + "/file";
    close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    for (const std::string& path : {open, link, file, base + "/missing/parent"}) {
        PrivateFolder folder;
        EXPECT_FALSE(folder.open(path)) << path;
        EXPECT_FALSE(folder.isOpen());
    }
    EXPECT_EQ(modeOf(open), 0755u);
    if (getuid() == 0) {
        const std::string other = base + "/other";
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        ASSERT_EQ(chown(other.c_str(), 12345, 12345), 0);
        PrivateFolder folder;
        EXPECT_FALSE(folder.open(other));
    }
}

TEST_F(PrivateFolderTest, WritesThrough0600TemporaryFilesAndFollowsNoLink) {
    PrivateFolder folder;
    ASSERT_TRUE(folder.open(base + "/qv2"));
    const std::string target = base + "/target";
    close(::open(target.c_str(), O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(symlink(target.c_str(), (base + "/qv2/reply.tmp").c_str()), 0);
    ASSERT_TRUE(folder.writeFile("reply", "hello\n", 6));
    EXPECT_EQ(readWhole(base + "/qv2/reply"), "hello\n");
    EXPECT_EQ(modeOf(base + "/qv2/reply"), 0600u);
    EXPECT_EQ(readWhole(target), "");
    EXPECT_FALSE(exists(base + "/qv2/reply.tmp"));
}

TEST_F(PrivateFolderTest, ReadsOnlyRegularFilesOfThisUser) {
    PrivateFolder folder;
    ASSERT_TRUE(folder.open(base + "/qv2"));
    const std::string target = base + "/secret";
    {
        std::ofstream out(target);
        out << "QUIT\n";
    }
    ASSERT_EQ(symlink(target.c_str(), (base + "/qv2/link").c_str()), 0);
    ASSERT_EQ(mkfifo((base + "/qv2/fifo").c_str(), 0600), 0);
    jx::ByteBuffer buffer;
    using R = PrivateFolder::ReadResult;
    EXPECT_EQ(folder.readFile("link", buffer, nullptr), R::NotRegular);
    EXPECT_EQ(folder.readFile("fifo", buffer, nullptr), R::NotRegular);
    EXPECT_EQ(folder.readFile("absent", buffer, nullptr), R::Absent);
    ASSERT_TRUE(folder.writeFile("empty", "", 0));
    EXPECT_EQ(folder.readFile("empty", buffer, nullptr), R::Empty);
    ASSERT_TRUE(folder.writeFile("cmd", "WAIT 2\n", 7));
    ASSERT_EQ(folder.readFile("cmd", buffer, nullptr), R::Read);
    EXPECT_EQ(std::string(buffer.data(), size_t(buffer.length())), "WAIT 2\n");
    if (getuid() == 0) {
        ASSERT_EQ(chown((base + "/qv2/cmd").c_str(), 12345, 12345), 0);
        EXPECT_EQ(folder.readFile("cmd", buffer, nullptr), R::NotRegular);
    }
    EXPECT_EQ(readWhole(target), "QUIT\n");
}

} // namespace
} // namespace qv::test
