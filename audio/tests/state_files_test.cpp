#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/memory_file_system.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace {

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/kmo-files-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Restores an environment variable when the test ends.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The state files go through the process's virtual file system; the
// disk is mounted as a plug-in runtime mounts it.
class StateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
    }
};

std::vector<std::string> gCreated;
bool recordDirectory(const std::string& path) {
    gCreated.push_back(path);
    return true;
}

TEST_F(StateFiles, CreatesEveryParentPrefix) {
    qva::FileAccess recording = qva::virtualFileAccess();
    recording.createDirectory = recordDirectory;
    qva::setFileAccess(&recording);
    gCreated.clear();
    qva::createParentFolders("a/b\\c");
    qva::createParentFolders("");
    qva::setFileAccess(nullptr);
    EXPECT_EQ(gCreated, (std::vector<std::string>{"a", "a/b", "a/b\\c"}));
    EXPECT_EQ(qva::parentPath("/x/y/state.qva"), "/x/y");
    EXPECT_EQ(qva::parentPath("/state.qva"), "/");
    EXPECT_EQ(qva::parentPath("state.qva"), "");
}

TEST_F(StateFiles, WritesAtomicallyAndReadsWholeFiles) {
    TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const std::string file = tmp.path() + "/one/two/blob.bin";
    const std::vector<uint8_t> bytes = {1, 2, 3, 0, 255};
    ASSERT_TRUE(qva::writeFileCreatingFolders(file, bytes.data(), bytes.size()));
    std::vector<uint8_t> back{9};
    ASSERT_TRUE(qva::readFileToVector(file, back));
    EXPECT_EQ(back, bytes);
    // Replacing keeps no temporary files behind.
    const std::vector<uint8_t> second = {4};
    ASSERT_TRUE(qva::writeFileCreatingFolders(file, second.data(), second.size()));
    std::vector<std::string> entries;
    EXPECT_EQ(qva::listFilesWithExtension(tmp.path() + "/one/two", "", entries), 1u);

    EXPECT_FALSE(qva::writeFileCreatingFolders(file, nullptr, 3));
    EXPECT_FALSE(qva::writeFileCreatingFolders(file, second.data(), 0));
    EXPECT_FALSE(qva::readFileToVector(tmp.path() + "/missing", back));
    EXPECT_TRUE(back.empty());
    { std::ofstream(tmp.path() + "/empty"); }
    EXPECT_FALSE(qva::readFileToVector(tmp.path() + "/empty", back));
    EXPECT_FALSE(qva::readFileToVector(tmp.path(), back)); // a folder is no file
    // A file where a folder should be: the write fails and reports it.
    EXPECT_FALSE(qva::writeFileCreatingFolders(file + "/below", bytes.data(), bytes.size()));
    ASSERT_TRUE(qva::readFileToVector(file, back));
    EXPECT_EQ(back, second);
}

TEST(StateFilesMount, APluginRuntimeMountsTheDiskWhenNothingIsMounted) {
    jx::VirtualFileSystem files = jx::virtualFileSystem();
    files.unmountAll();
    qva::PluginRuntime runtime;
    EXPECT_FALSE(runtime.initialize(qva::PluginEntryPoints{})); // no descriptor
    ASSERT_EQ(files.state()->mounts.size(), 1u);
    EXPECT_EQ(files.state()->mounts[0].name, QVID("platform"));
    EXPECT_TRUE(files.state()->mounts[0].fileSystem->isOfType<jx::PlatformFileSystem>());
    runtime.initialize(qva::PluginEntryPoints{});
    EXPECT_EQ(files.state()->mounts.size(), 1u) << "mounted once";
    files.unmountAll();
}

TEST_F(StateFiles, GoThroughTheVirtualFileSystem) {
    // A file only the memory file system holds is read like any other.
    auto* memory = new jx::MemoryFileSystem();
    static const uint8_t kBlob[] = {7, 8, 9};
    memory->addBlock("/memory/state.qva", kBlob, 3);
    jx::virtualFileSystem().mount(memory, QVID("memory"));
    std::vector<uint8_t> back;
    ASSERT_TRUE(qva::readFileToVector("/memory/state.qva", back));
    EXPECT_EQ(back, (std::vector<uint8_t>{7, 8, 9}));
    jx::virtualFileSystem().unmountAll();
}

TEST_F(StateFiles, AFailedWriteKeepsTheOldFile) {
    TempFolder tmp;
    const std::string file = tmp.path() + "/state.qva";
    const std::vector<uint8_t> good(500, 1), big(100000, 2);
    ASSERT_TRUE(qva::writeFileCreatingFolders(file, good.data(), good.size()));
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 65536; // writes past it fail as on a full disk
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = qva::writeFileCreatingFolders(file, big.data(), big.size());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    std::vector<uint8_t> back;
    ASSERT_TRUE(qva::readFileToVector(file, back));
    EXPECT_EQ(back, good);
    std::vector<std::string> entries;
    EXPECT_EQ(qva::listFilesWithExtension(tmp.path(), "", entries), 1u) << "no temporary file left";
    // A write that lands keeps the file's permissions.
    ASSERT_TRUE(qva::writeFileCreatingFolders(file, big.data(), big.size()));
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(StateFiles, ListsBySuffixInByteOrder) {
    TempFolder tmp;
    for (const char* name : {"b.qva", "a.qva", "c.txt", "ab.qva", "a.qvax"})
        std::ofstream(tmp.path() + "/" + name) << "x";
    std::vector<std::string> list = {"zzz-kept-first"};
    EXPECT_EQ(qva::listFilesWithExtension(tmp.path(), ".qva", list), 3u);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], "zzz-kept-first");
    EXPECT_EQ(list[1], tmp.path() + "/a.qva");
    EXPECT_EQ(list[2], tmp.path() + "/ab.qva");
    EXPECT_EQ(list[3], tmp.path() + "/b.qva");
    EXPECT_EQ(qva::listFilesWithExtension(tmp.path() + "/nowhere", ".qva", list), 0u);
}

TEST_F(StateFiles, UserFoldersFollowXdg) {
    TempFolder tmp;
    EnvVar home("HOME", tmp.path().c_str());
    {
        EnvVar xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(qva::userDataFolder("KM-Ostrel"), tmp.path() + "/.config/KM-Ostrel");
        EXPECT_EQ(qva::userPresetFolder("KM-Ostrel"), tmp.path() + "/.config/KM-Ostrel/presets");
        EXPECT_EQ(qva::userMusicFolder("KM-Ostrel"), tmp.path() + "/Music/KM-Ostrel");
    }
    const std::string config = tmp.path() + "/cfg";
    mkdir(config.c_str(), 0700);
    EnvVar xdg("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(qva::userDataFolder("KM-Ostrel"), config + "/KM-Ostrel");
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              << "XDG_MUSIC_DIR=\"$HOME/Musik/\"\n";
    EXPECT_EQ(qva::userMusicFolder("KM-Ostrel"), tmp.path() + "/Musik/KM-Ostrel");
    std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"/srv/sound\"\n";
    EXPECT_EQ(qva::userMusicFolder("X"), "/srv/sound/X");
    std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=relative\n";
    EXPECT_EQ(qva::userMusicFolder("X"), tmp.path() + "/Music/X");
}

TEST_F(StateFiles, TheCacheFolderFollowsXdgCacheHome) {
    TempFolder tmp;
    EnvVar home("HOME", tmp.path().c_str());
    const struct {
        const char* xdg;
        std::string want;
    } cases[] = {{nullptr, tmp.path() + "/.cache/KM-Ostrel"},
                 {"", tmp.path() + "/.cache/KM-Ostrel"},
                 {"relative/cache", tmp.path() + "/.cache/KM-Ostrel"},
                 {"/srv/cache", "/srv/cache/KM-Ostrel"}};
    for (const auto& c : cases) {
        EnvVar xdg("XDG_CACHE_HOME", c.xdg);
        EXPECT_EQ(qva::userCacheFolder("KM-Ostrel"), c.want) << (c.xdg ? c.xdg : "unset");
    }
}

} // namespace
