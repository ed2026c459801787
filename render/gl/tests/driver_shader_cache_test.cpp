// The first start on a full disk: with no shader cache of the driver's yet
// and a cache folder on a file system that cannot take a file, the device
// opens, shaders compile and draw, and the reason is told once. The full
// file system is a small tmpfs mounted in a mount namespace of a child run
// of this program (a user namespace where the user is no root).
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/gl/driver_shader_cache.h"
#include "render/gl/tests/gl_fixture.h"

namespace {

constexpr const char* kChildFolder = "KMO_FULL_CACHE_FOLDER";

bool writeFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out.flush());
}

// A mount namespace of its own, as root or through a user namespace;
// the reason when neither is allowed.
std::string enterMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return "the user namespace's maps cannot be written";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts stay shared: ") + std::strerror(errno);
    return std::string();
}

// A 256 KiB tmpfs at the folder, filled to its last block.
std::string mountFullFileSystem(const std::string& folder) {
    if (mount("kmo-full", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    std::FILE* fill = std::fopen((folder + "/fill").c_str(), "wb");
    if (!fill) return "the fill file cannot be made";
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, fill) == sizeof block) {
    }
    std::fclose(fill);
    // Single bytes into what a partly written block leaves.
    std::FILE* rest = std::fopen((folder + "/rest").c_str(), "wb");
    if (rest) {
        while (std::fputc(0, rest) != EOF && std::fflush(rest) == 0) {
        }
        std::fclose(rest);
    }
    return std::string();
}

// The child's part: the full cache folder set up before the fixture opens
// the device. Skipped unless the parent test runs it.
class FullCacheChild : public qv::test::GLTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv(kChildFolder);
        if (!folder) GTEST_SKIP() << "run by DriverShaderCache.AFullCacheFolder...";
        std::string why = enterMountNamespace();
        if (why.empty()) why = mountFullFileSystem(folder);
        if (!why.empty()) {
            std::printf("CHILD-SKIP %s\n", why.c_str());
            GTEST_SKIP() << why;
        }
        setenv("XDG_CACHE_HOME", folder, 1);
        for (const char* name :
             {"MESA_SHADER_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"})
            unsetenv(name);
        // As the program listens, before its device opens.
        qv::gl::setDriverShaderCacheListener([](const std::string& note) { heard() += note + "\n"; });
        GLTest::SetUp();
    }
    void TearDown() override {
        GLTest::TearDown();
        qv::gl::setDriverShaderCacheListener(nullptr);
    }
    static std::string& heard() {
        static std::string notes;
        return notes;
    }
};

// Disabled: only the test below runs it, in a process of its own.
TEST_F(FullCacheChild, DISABLED_DrawsWithTheDriversCacheOff) {
    viewport.clearColor = 0xFF000000;
    list().fillRect(10, 4, 20, 8, 0xFF0000FF);
    ASSERT_TRUE(capture());
    EXPECT_TRUE(qv::test::near(at(20, 8), {255, 0, 0, 255}));
    const qv::gl::DriverShaderCacheCheck& check = qv::gl::prepareDriverShaderCache();
    EXPECT_TRUE(check.switchedOff);
    EXPECT_TRUE(check.full) << check.reason;
    std::printf("CHILD-DREW\n");
    EXPECT_EQ(heard(), qv::gl::driverShaderCacheNote(check) + "\n") << "the listener hears it once";
    if (heard() == qv::gl::driverShaderCacheNote(check) + "\n") std::printf("CHILD-HEARD\n");
}

TEST(DriverShaderCache, AFullCacheFolderSwitchesTheDriversCacheOffAndTheStartGoesOn) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("kmo_full_cache_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string command = "env " + std::string(kChildFolder) + "=" + folder + " /proc/" +
                                std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=FullCacheChild.DISABLED_DrawsWithTheDriversCacheOff 2>&1";
    std::FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
    const int status = pclose(child);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (const size_t at = output.find("CHILD-SKIP "); at != std::string::npos)
        GTEST_SKIP() << output.substr(at, output.find('\n', at) - at);
    if (output.find("no EGL surfaceless") != std::string::npos && !qv::test::runningInCI())
        GTEST_SKIP() << "no EGL surfaceless OpenGL context";
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("CHILD-DREW"), std::string::npos) << output;
    EXPECT_NE(output.find("CHILD-HEARD"), std::string::npos) << output;
    // Said once, with the folder and the system's reason.
    const std::string note = "GL: the disk is full: \"" + folder +
                             "/mesa_shader_cache\" cannot take the graphics "
                             "driver's shader cache (No space left on device)";
    const size_t first = output.find(note);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(note, first + 1), std::string::npos) << "told more than once\n" << output;
}

// The note's way to the window: a listener set before the check hears it
// when it is made, one set after it hears it at the set; each note once,
// and none for a cache left on.
TEST(DriverShaderCache, TheNoteReachesTheListenerOnceWhicheverComesFirst) {
    qv::gl::DriverShaderCacheCheck full;
    full.folder = "/full/mesa_shader_cache";
    full.switchedOff = full.full = true;
    full.reason = "No space left on device";
    const std::string note = qv::gl::driverShaderCacheNote(full);
    ASSERT_EQ(note.rfind("GL: the disk is full: \"/full/mesa_shader_cache\"", 0), 0u) << note;
    enum class Order { ListenerFirst, CheckFirst, CacheLeftOn };
    for (const Order order : {Order::ListenerFirst, Order::CheckFirst, Order::CacheLeftOn}) {
        SCOPED_TRACE(int(order));
        std::vector<std::string> heard;
        const auto listen = [&heard] {
            qv::gl::setDriverShaderCacheListener([&heard](const std::string& n) { heard.push_back(n); });
        };
        if (order == Order::ListenerFirst) listen();
        qv::gl::reportDriverShaderCache(order == Order::CacheLeftOn ? qv::gl::DriverShaderCacheCheck{}
                                                                    : full);
        if (order != Order::ListenerFirst) {
            EXPECT_TRUE(heard.empty());
            listen();
        }
        const std::vector<std::string> expected =
            order == Order::CacheLeftOn ? std::vector<std::string>{} : std::vector<std::string>{note};
        EXPECT_EQ(heard, expected);
        // A listener set again hears nothing more.
        listen();
        EXPECT_EQ(heard, expected);
        qv::gl::setDriverShaderCacheListener(nullptr);
    }
}

// The check itself on folders of the machine's disk: a folder that takes
// the file keeps the cache on and leaves no file behind; a complete index
// is not tried again.
TEST(DriverShaderCache, AFolderThatTakesTheFileKeepsTheCacheOnAndClean) {
    const std::string folder =
        std::filesystem::temp_directory_path() / ("kmo_cache_" + std::to_string(getpid()));
    const char* saved = std::getenv("MESA_SHADER_CACHE_DIR");
    const std::string savedDir = saved ? saved : "";
    const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    if (off && *off) GTEST_SKIP() << "the driver's cache is off in this environment";
    setenv("MESA_SHADER_CACHE_DIR", (folder + "/deeper/cache").c_str(), 1);
    const qv::gl::DriverShaderCacheCheck check = qv::gl::checkDriverShaderCache();
    EXPECT_EQ(check.folder, folder + "/deeper/cache/mesa_shader_cache");
    EXPECT_FALSE(check.switchedOff) << check.reason;
    EXPECT_EQ(qv::gl::driverShaderCacheNote(check), "");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(check.folder)) files += e.exists();
    EXPECT_EQ(files, 0u) << "the trial file is left";
    if (saved)
        setenv("MESA_SHADER_CACHE_DIR", savedDir.c_str(), 1);
    else
        unsetenv("MESA_SHADER_CACHE_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
