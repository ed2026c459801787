#pragma once
// A preset library on a temporary preset folder with the real runtime.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/disposal.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "presets/preset_library.h"

namespace presets_test {

namespace fs = std::filesystem;

inline void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Until the file system's clock has moved past the folder's times, so that
// a change made in it now gives it other times.
inline void waitForTheFileClockToPass(const std::string& folder) {
    const auto stamp = fs::last_write_time(folder);
    for (;;) {
        const std::string probe = folder + "/../.clock-probe";
        writeFile(probe, "x");
        const bool passed = fs::last_write_time(probe) > stamp;
        fs::remove(probe);
        if (passed) return;
        sched_yield();
    }
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// HOME, XDG_CONFIG_HOME and XDG_DATA_HOME (and so the desktop's Trash)
// pointed at a fresh temporary folder for the object's life, the platform file system mounted, the real
// runtime and the instrument's library configured on it.
class PresetHome {
public:
    PresetHome() {
        char name[] = "/tmp/kmo-presets-XXXXXX";
        ok = mkdtemp(name) != nullptr;
        temp_ = name;
        oldHome_ = getenv("HOME") ? getenv("HOME") : "";
        oldConfig_ = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        oldData_ = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        setenv("HOME", temp_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (temp_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp_ + "/data").c_str(), 1);
        trash = temp_ + "/data/Trash";
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
        ok = ok && runtime.initialize(ostrel::pluginEntryPoints());
        root = temp_ + "/config/KM-Ostrel/presets";
        fs::create_directories(root);
        qva::configureLibrary(lib);
        lib.runtime = &runtime;
    }
    ~PresetHome() {
        qva::setFileAccess(nullptr);
        setenv("HOME", oldHome_.c_str(), 1);
        if (oldConfig_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        if (oldData_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        fs::remove_all(temp_);
    }
    PresetHome(const PresetHome&) = delete;
    PresetHome& operator=(const PresetHome&) = delete;

    // A preset file holding the runtime's state.
    std::string savePresetFile(const std::string& relative) {
        const std::string path = root + "/" + relative + ".ostrelpreset";
        EXPECT_TRUE(runtime.saveStateFile(path));
        return path;
    }

    bool ok = false;
    qva::PluginRuntime runtime;
    qva::PresetLibrary lib;
    std::string root;
    // The desktop's Trash: files/ and info/ in it.
    std::string trash;
    // The temporary folder all of it is in.
    const std::string& temp() const { return temp_; }

private:
    std::string temp_, oldHome_, oldConfig_, oldData_;
};

// Holds a writer's thread until opened: what is handed in after it waits,
// as behind a disk that has not answered yet.
struct WriterGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    void hold(jx::BackgroundWriter& writer) {
        writer.run("gate", [this](std::string&) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return opened; });
            return true;
        });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }
    ~WriterGate() { open(); }
};

// A writer of its own held until opened.
struct HeldWriter {
    jx::BackgroundWriter writer;
    WriterGate gate;
    HeldWriter() { gate.hold(writer); }
    void open() { gate.open(); }
};

// Every job done, what they did taken in, and the metadata writes that
// taking in handed on done too: the files' writes, in their order.
inline qva::PresetLibrary::MetadataWrites settleWrites(qva::PresetLibrary& lib, HeldWriter& held) {
    held.open();
    qva::PresetLibrary::MetadataWrites all;
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(held.writer.waitForAll(std::chrono::seconds(30)));
        qva::PresetLibrary::MetadataWrites w = lib.takeMetadataWrites();
        for (auto& file : w.files) all.files.push_back(std::move(file));
    }
    return all;
}

class LibraryTest : public ::testing::Test {
    std::unique_ptr<PresetHome> home_ = std::make_unique<PresetHome>();

protected:
    void SetUp() override { ASSERT_TRUE(home_->ok); }
    qva::PluginRuntime& runtime = home_->runtime;
    qva::PresetLibrary& lib = home_->lib;
    std::string& root = home_->root;
    std::string& trash = home_->trash;
    PresetHome& home() { return *home_; }

    std::string savePresetFile(const std::string& relative) { return home_->savePresetFile(relative); }
    // The library as the next start finds it.
    std::unique_ptr<qva::PresetLibrary> nextStart() {
        auto next = std::make_unique<qva::PresetLibrary>();
        qva::configureLibrary(*next);
        next->runtime = &runtime;
        next->removeLeftTemporaries();
        next->rescan();
        return next;
    }
    // The temporary files of writes under the folder (a link not followed).
    std::vector<std::string> temporariesUnder(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            std::string_view target;
            long pid = 0;
            if (jx::parseWriteTemporaryName(e.path().filename().string(), target, pid))
                out.push_back(e.path().string());
        }
        return out;
    }
    // An empty preset folder and a library that never read it.
    void freshFolder() {
        fs::remove_all(root);
        fs::create_directories(root);
        lib = qva::PresetLibrary();
        qva::configureLibrary(lib);
        lib.runtime = &runtime;
    }
    int32_t bank(const std::string& id) const { return lib.data.bankIndexById(id); }
    int32_t preset(const std::string& relative) const {
        return lib.findUserPreset(root + "/" + relative + ".ostrelpreset");
    }
    std::vector<std::string> namesIn(const std::string& id) const {
        std::vector<std::string> out;
        const int32_t b = bank(id);
        if (b < 0) return out;
        for (int32_t p : lib.data.banks[size_t(b)].presets) out.push_back(lib.data.presets[size_t(p)].name);
        return out;
    }
    std::vector<std::string> tagsOf(int32_t p) const {
        std::vector<std::string> out;
        for (uint16_t t : lib.data.presets[size_t(p)].meta.tags) out.push_back(lib.data.tagNames[t]);
        return out;
    }
    void tag(int32_t p, const std::string& name) {
        lib.data.presets[size_t(p)].meta.tags.push_back(uint16_t(lib.data.tagIndex(name, true)));
    }
    std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A file system mounted over the others (asked first) for the object's
// life; it is handed over, and deleted at the unmount.
class MountedOver {
public:
    explicit MountedOver(jx::FileSystemFileSystemI* fileSystem) : fileSystem_(fileSystem) {
        jx::virtualFileSystem().mount(fileSystem, QVID("over"));
    }
    ~MountedOver() {
        auto& mounts = jx::virtualFileSystem().state()->mounts;
        for (auto it = mounts.begin(); it != mounts.end(); ++it)
            if (it->fileSystem == fileSystem_) {
                delete it->fileSystem;
                mounts.erase(it);
                break;
            }
    }
    MountedOver(const MountedOver&) = delete;
    MountedOver& operator=(const MountedOver&) = delete;

private:
    jx::FileSystemFileSystemI* fileSystem_;
};

// Another program saves a preset of the same new name while this one
// writes it: the file appears at the name just before the write commits.
class RacingSave : public jx::PlatformFileSystem {
public:
    explicit RacingSave(std::string name) : jx::PlatformFileSystem("./"), name_("/" + std::move(name)) {}
    bool writeWhole(jx::StringView path, jx::ByteSource& source, bool overwrite,
                    jx::ImmutableString& error) override {
        comeFirst(path);
        return jx::PlatformFileSystem::writeWhole(path, source, overwrite, error);
    }
    bool move(jx::StringView source, jx::StringView target) override {
        comeFirst(target);
        return jx::PlatformFileSystem::move(source, target);
    }
    bool moveNoReplace(jx::StringView source, jx::StringView target) override {
        comeFirst(target);
        return jx::PlatformFileSystem::moveNoReplace(source, target);
    }

private:
    void comeFirst(jx::StringView path) const {
        const std::string p(path.sv());
        if (p.size() > name_.size() && p.compare(p.size() - name_.size(), name_.size(), name_) == 0 &&
            !fs::exists(p))
            writeFile(p, "theirs");
    }
    std::string name_;
};

// A program killed at a chosen moment: the file system counts the changes
// it is asked to make (whole-file writes, new files, renames, deletes) and
// ends the process as a kill would, no destructor run and nothing more
// written, just before the chosen one.
class KillingFileSystem : public jx::PlatformFileSystem {
public:
    static constexpr int kKilled = 77;
    explicit KillingFileSystem(int killAt) : jx::PlatformFileSystem("./"), left_(killAt) {}
    bool writeWhole(jx::StringView path, jx::ByteSource& source, bool overwrite,
                    jx::ImmutableString& error) override {
        step();
        return jx::PlatformFileSystem::writeWhole(path, source, overwrite, error);
    }
    jx::FileSystemFileI* createNewFile(jx::StringView path) override {
        step();
        return jx::PlatformFileSystem::createNewFile(path);
    }
    bool move(jx::StringView source, jx::StringView target) override {
        step();
        return jx::PlatformFileSystem::move(source, target);
    }
    bool moveNoReplace(jx::StringView source, jx::StringView target) override {
        step();
        return jx::PlatformFileSystem::moveNoReplace(source, target);
    }
    bool deleteFile(jx::StringView path) override {
        step();
        return jx::PlatformFileSystem::deleteFile(path);
    }

private:
    void step() {
        if (left_-- == 0) ::_exit(kKilled);
    }
    int left_;
};

// The threads of this process, as the kernel counts them.
inline int threadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return -1;
}

// Runs the edit in a child process killed before its step-th change, for
// step = 0, 1, ... until one runs to its end, each on the fixture that
// setup() makes; check(step) then looks at what the disk holds, as the
// next start finds it.
inline void killAtEveryStep(const std::function<void()>& setup, const std::function<void()>& edit,
                            const std::function<void(int step)>& check, int most = 200) {
    constexpr int kFinished = 78;
    for (int step = 0; step < most; ++step) {
        setup();
        // A child forked beside other threads could find a lock one of
        // them held: the edits run with this thread alone.
        jx::endDisposalThread();
        // A thread joined (the disposal thread, a sync's) may still count
        // for a moment after: it is waited for.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (threadsOfThisProcess() != 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_EQ(threadsOfThisProcess(), 1) << "a thread runs beside the test";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            jx::virtualFileSystem().mount(new KillingFileSystem(step), QVID("killing"));
            edit();
            ::_exit(kFinished);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "step " << step;
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == KillingFileSystem::kKilled || code == kFinished)
            << "step " << step << ": " << code;
        SCOPED_TRACE("killed before change " + std::to_string(step) +
                     (code == kFinished ? " (it finished)" : ""));
        check(step);
        if (code == kFinished) return;
    }
    FAIL() << "the edit made more than " << most << " changes";
}

// Slots "001" to "128", files "NNN name".
inline const qva::BankLayout& testLayout() {
    static const qva::BankLayout layout = [] {
        qva::BankLayout l;
        l.name = "test128";
        l.slotCount = 128;
        l.slotLabel = [](int32_t s) {
            char b[16];
            snprintf(b, sizeof b, "%03d", s + 1);
            return std::string(b);
        };
        l.parseSlotName = [](const std::string& base, std::string& name) -> int32_t {
            if (base.size() < 4 || base[3] != ' ') return -1;
            for (int i = 0; i < 3; ++i)
                if (base[i] < '0' || base[i] > '9') return -1;
            const int n = std::stoi(base.substr(0, 3));
            if (n < 1 || n > 128) return -1;
            name = base.substr(4);
            return n - 1;
        };
        l.slotFileName = [](int32_t s, const std::string& name) {
            char b[16];
            snprintf(b, sizeof b, "%03d", s + 1);
            return std::string(b) + " " + name;
        };
        return l;
    }();
    return layout;
}

} // namespace presets_test
