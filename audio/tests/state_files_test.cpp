#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/state_files.h"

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

std::vector<std::string> gCreated;
bool recordDirectory(const std::string& path) {
    gCreated.push_back(path);
    return true;
}

TEST(StateFiles, CreatesEveryParentPrefix) {
    qva::FileAccess recording = qva::platformFileAccess();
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

TEST(StateFiles, WritesAtomicallyAndReadsWholeFiles) {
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

TEST(StateFiles, ListsBySuffixInByteOrder) {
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

TEST(StateFiles, UserFoldersFollowXdg) {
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

} // namespace
