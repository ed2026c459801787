/*
 * Runs a file browser source without any widget against a real temporary folder, with failures a
 * test can switch on. SetUp mounts the failing wrapper, makeSource builds the source on it, and
 * load or settle pump the UI thread until the loader's answers have arrived. LogViewer turns the
 * source's notifications into lines a test can compare. TearDown drops the source first and then
 * waits for its jobs, since these still use the registry, the wrapper and the folder. The free
 * helpers for pumping and files serve the widget fixture as well.
 */
#pragma once
// Helpers of the file browser tests: a temporary folder per test (with HOME
// and XDG_* pointed into it), a registry that reaches the disk through a
// wrapper that fails chosen operations, a watcher without back end, a
// viewer that logs notifications and a pump of the UI thread's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_system_watcher.h"
#include "base/platform_file_system.h"
#include "base/run_loop.h"
#include "base/virtual_file_system.h"
#include "ui/filebrowser/file_source.h"

namespace qv::fbtest {

namespace fs = std::filesystem;

// The platform file system with failures on demand: an operation fails for
// paths the predicate names.
class FailingFileSystem : public jx::FileSystemFileSystemI {
public:
    using Predicate = std::function<bool(std::string_view op, std::string_view path)>;
    // Gets the operation's name and the path; left empty, nothing fails. Loader jobs call it from
    // their own threads, so set or clear it while the loader is idle.
    Predicate fail;
    // Paths reported as folders that are not on the disk.
    std::function<bool(std::string_view path)> phantom;

    // A refused open looks like any failed one, a null file, and the disk is not touched.
    jx::FileSystemFileI* openRead(jx::StringView p) override {
        return failed("openRead", p) ? nullptr : inner_.openRead(p);
    }
    jx::FileSystemFileI* openWrite(jx::StringView p) override {
        return failed("openWrite", p) ? nullptr : inner_.openWrite(p);
    }
    bool deleteFile(jx::StringView p) override { return !failed("deleteFile", p) && inner_.deleteFile(p); }
    bool removeDirectory(jx::StringView p) override {
        return !failed("removeDirectory", p) && inner_.removeDirectory(p);
    }
    bool createDirectory(jx::StringView p) override {
        return !failed("createDirectory", p) && inner_.createDirectory(p);
    }
    // Both kinds of move are announced as "move" and with the source path. A predicate that looks
    // for the destination will not match them.
    bool move(jx::StringView s, jx::StringView t) override { return !failed("move", s) && inner_.move(s, t); }
    bool moveNoReplace(jx::StringView s, jx::StringView t) override {
        return !failed("move", s) && inner_.moveNoReplace(s, t);
    }
    jx::StatInfo stat(jx::StringView p) override { return inner_.stat(p); }
    // A phantom path is a folder here only: stat() and the listing still ask the disk, which knows
    // nothing of it.
    jx::EntryType entryType(jx::StringView p) override {
        return phantom && phantom(p.sv()) ? jx::EntryType::Directory : inner_.entryType(p);
    }
    bool readSymbolicLink(jx::StringView p, jx::ImmutableString& t) override {
        return inner_.readSymbolicLink(p, t);
    }
    bool createSymbolicLink(jx::StringView p, jx::StringView t) override {
        return !failed("createSymbolicLink", p) && inner_.createSymbolicLink(p, t);
    }
    // Announced under the same name as createDirectory, so one predicate stops both.
    bool createNewDirectory(jx::StringView p) override {
        return !failed("createDirectory", p) && inner_.createNewDirectory(p);
    }
    jx::FileSystemFileI* createNewFile(jx::StringView p) override {
        return failed("createNewFile", p) ? nullptr : inner_.createNewFile(p);
    }
    // Listing has no failure switch; opening, reading and closing a listing go straight to the
    // disk.
    bool firstEntry(ListingHandle& h, jx::StringView folder, jx::FilePath& e) override {
        return inner_.firstEntry(h, folder, e);
    }
    bool nextEntry(ListingHandle& h, jx::StringView folder, jx::FilePath& e) override {
        return inner_.nextEntry(h, folder, e);
    }
    bool closeListing(ListingHandle& h) override { return inner_.closeListing(h); }
    bool writeWhole(jx::StringView p, jx::ByteSource& s, bool o, jx::ImmutableString& e) override {
        return !failed("writeWhole", p) && inner_.writeWhole(p, s, o, e);
    }

private:
    // The first test is needed because calling an empty std::function throws.
    bool failed(std::string_view op, jx::StringView p) const { return fail && fail(op, p.sv()); }
    jx::PlatformFileSystem inner_{"/"};
};

// Logs the source's notifications: "insert <parent name> <ranges>" etc.
class LogViewer : public ItemSourceViewer {
public:
    explicit LogViewer(ItemSourceFileBrowser* source) : source_(source) { setSource(source); }
    // Detaches from the source, which would otherwise go on notifying a destroyed viewer.
    ~LogViewer() override { setSource(nullptr); }
    std::vector<std::string> log;
    // rfind with position 0 matches at the start of the line only, and the comparison adds 1 or 0.
    // The prefix need not end at a word: "insert a" also counts "insert ab 0:1".
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override { log.push_back("reset"); }
    void endReset() override {}
    // Changes, inserts, removals and reorders are logged when they are announced; the matching end
    // calls log nothing, so one change gives one line.
    void itemsChanged(const ItemIndex& p, const ItemRangeList& r) override { put("changed", p, r); }
    void beginInsert(const ItemIndex& p, const ItemRangeList& r) override { put("insert", p, r); }
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex& p, const ItemRangeList& r) override { put("remove", p, r); }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override { log.push_back("reorder"); }
    void endReorder(std::span<const ItemRef>) override {}

private:
    // Builds lines such as "insert root 0:2" or "remove sub 1:1 4:5". The pairs appear just as the
    // range list holds them, and the name is the parent's text in column 0.
    void put(const char* what, const ItemIndex& p, const ItemRangeList& r) {
        std::string line =
            std::string(what) + " " + (p.isRoot() ? "root" : std::string(source_->getItemString(p, 0).sv()));
        for (const auto& [a, b] : r.pairs()) line += " " + std::to_string(a) + ":" + std::to_string(b);
        log.push_back(line);
    }
    ItemSourceFileBrowser* source_;
};

// Runs the UI thread's queue until the condition holds; false after the
// time-out (a hang, not a speed goal).
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    // The calling thread becomes the UI thread, whose queue is pumped below.
    async::markUIThread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the first pump, so one that already holds returns without
    // running any posted call.
    while (!done()) {
        async::RunLoop::current().pump();
        if (std::chrono::steady_clock::now() > deadline) return false;
        // A short sleep leaves the processor to the worker threads being waited for.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Waits, without pumping, until n calls are posted to the UI thread.
inline bool waitPosted(size_t n, int timeoutMs = 20000) {
    // Nothing runs the posted calls meanwhile, so a test can look at the state between a job's end
    // and its answer. More than n calls also satisfy the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (async::postedToUIThreadCount() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Replaces an existing file; size 0 leaves an empty one. The parent folder must exist, because a
// stream creates none.
inline void writeFile(const std::string& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
}

// A missing file reads as an empty string, just like an empty file, so check existence separately
// where that matters.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary folder, HOME and XDG_* inside it, a registry with the
// failing wrapper mounted alone, and a source rooted at the folder.
class FileBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        async::markUIThread();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmo-fb-XXXXXX";
        // mkdtemp replaces the X's in the pattern, which then holds the folder's real name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        // The source is rooted one level below the temporary folder, so the env folders made
        // beside it do not show up in its rows.
        dir_ = base_ + "/root";
        fs::create_directories(dir_);
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            fs::create_directories(base_ + "/env/" + name);
            const char* old = std::getenv(name);
            // The old value is copied before setenv, which may invalidate the pointer getenv
            // returned. nullopt records a variable that was not set, so TearDown can unset it
            // rather than leave it empty.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, (base_ + "/env/" + name).c_str(), 1);
        }
        failing_ = new FailingFileSystem;
        jx::VirtualFileSystem(&state_).mount(failing_, QVID("failing"));
    }
    void TearDown() override {
        // Jobs still running hold the loader and reach the registry: wait
        // until the last of them and its answer are gone.
        std::weak_ptr<FileSourceLoader> loader = source_ ? source_->loader() : nullptr;
        // Only the source's own hold on the loader ends here; running jobs can keep it alive,
        // which is why a weak pointer was taken first.
        source_.reset();
        EXPECT_TRUE(pumpUntil([&] { return loader.expired() && async::postedToUIThreadCount() == 0; }));
        std::error_code ec;
        fs::remove_all(base_, ec);
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Replaces any earlier source, so references and indexes from a previous call are no longer
    // valid. The visibility is set before the root path and thus holds from the first load on.
    ItemSourceFileBrowser& makeSource(FileVisibility visibility = {true, true, true}) {
        source_ = std::make_unique<ItemSourceFileBrowser>(files(), &watcher_);
        source_->setVisibility(visibility);
        source_->setRootPath(jx::FilePath::fromView(dir_));
        return *source_;
    }
    jx::VirtualFileSystem files() { return jx::VirtualFileSystem(&state_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Loads a folder and waits until every row is in.
    void load(ItemIndex index) {
        // The index must belong to a node of the source, as the node is used unchecked.
        // fetchChildren only starts the load; the Loading flag drops once the rows are in, and
        // settle() then waits for any jobs that follow.
        source_->fetchChildren(index);
        ItemNodeFileBrowser* node = source_->nodeOf(index);
        ASSERT_TRUE(pumpUntil([&] { return !(node->flags & FileNodeFlags::Loading); }));
        settle();
    }
    // Waits until the loader has no job running or queued.
    void settle() {
        // All three counts must be zero together: a finished job may still have its answer in the
        // queue, and that answer may start another job.
        ASSERT_TRUE(pumpUntil([&] {
            return source_->loader()->runningJobs() == 0 && source_->loader()->pendingJobs() == 0 &&
                   async::postedToUIThreadCount() == 0;
        }));
    }
    // Looks through the rows already there and starts no load, so the parent has to be loaded
    // first. An invalid parent means the root, also when it comes from a lookup that failed.
    ItemIndex child(const std::string& name, ItemIndex parent = {}) {
        if (!parent.isValid()) parent = source_->rootIndex();
        for (ItemIndex i = source_->firstChild(parent); i.isValid(); i = source_->nextSibling(i))
            if (source_->getItemString(i, 0).sv() == name) return i;
        return {};
    }
    // Keeps the source's row order, so a test can check sorting with it. An invalid parent again
    // means the root.
    std::vector<std::string> names(ItemIndex parent = {}) {
        if (!parent.isValid()) parent = source_->rootIndex();
        std::vector<std::string> out;
        for (ItemIndex i = source_->firstChild(parent); i.isValid(); i = source_->nextSibling(i))
            out.emplace_back(source_->getItemString(i, 0).sv());
        return out;
    }

    std::string base_, dir_;
    // Declared before the watcher and the source, and so destroyed after both, which hold pointers
    // or handles into this fixture.
    jx::VirtualFileSystemState state_;
    FailingFileSystem* failing_ = nullptr;
    FileSystemWatcher watcher_{std::unique_ptr<FileSystemWatcherBackend>()};
    std::unique_ptr<ItemSourceFileBrowser> source_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace qv::fbtest
