#include "base/file_system_watcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/run_loop.h"
#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;
using qv::ChangedDirectories;
using qv::FileSystemWatcher;

struct Deliveries {
    std::vector<std::vector<std::string>> calls;
    static void record(void* user, ChangedDirectories changed) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < changed.count; ++i) paths.emplace_back(changed.paths[i].sv());
        static_cast<Deliveries*>(user)->calls.push_back(paths);
    }
};

// Records what the watcher asks of its back end.
class RecordingBackend : public qv::FileSystemWatcherBackend {
public:
    explicit RecordingBackend(std::vector<std::string>* log) : log_(log) {}
    bool start() override {
        log_->push_back("start");
        return true;
    }
    void stop() override {}
    void addWatch(const jx::ImmutableString& path, bool recursive) override {
        log_->push_back(std::string(recursive ? "add-r " : "add ") + std::string(path.sv()));
    }
    void removeWatch(const jx::ImmutableString& path) override {
        log_->push_back("remove " + std::string(path.sv()));
    }
    void removeAll() override { log_->push_back("remove all"); }

private:
    std::vector<std::string>* log_;
};

TEST(FileSystemWatcher, WatchRequestsAreCountedPerFolder) {
    std::vector<std::string> log;
    FileSystemWatcher watcher(std::make_unique<RecordingBackend>(&log));
    watcher.watch(jx::StringView("/data/presets/"), false);
    watcher.watch(jx::StringView("/data/presets"), false);
    ASSERT_EQ(watcher.records().size(), 1u);
    EXPECT_EQ(watcher.records()[0].uses, 2);
    watcher.watch(jx::FilePath::fromCString("/data/presets"), true); // becomes recursive: reopened
    watcher.unwatch(jx::StringView("/data/presets"), true);          // no longer recursive
    watcher.unwatch(jx::StringView("/data/presets/"), false);
    ASSERT_EQ(watcher.records().size(), 1u); // one use left: still watched
    EXPECT_EQ(watcher.records()[0].uses, 1);
    watcher.unwatch(jx::StringView("/data/presets"), false);
    EXPECT_TRUE(watcher.records().empty());
    watcher.unwatch(jx::StringView("/not/watched"), false); // ignored
    EXPECT_EQ(log, (std::vector<std::string>{"start", "add /data/presets", "add-r /data/presets",
                                             "add /data/presets", "remove /data/presets"}));
}

TEST(FileSystemWatcher, OneDeliveryPerBurstAndListenersRemovedMidDeliveryAreSkipped) {
    BoundBackend bound;
    FileSystemWatcher watcher(nullptr);
    Deliveries first, third;
    struct Remover {
        FileSystemWatcher* watcher;
        int32_t victim = 0;
        int calls = 0;
        static void run(void* user, ChangedDirectories) {
            auto* self = static_cast<Remover*>(user);
            ++self->calls;
            self->watcher->removeListener(self->victim);
        }
    } remover{&watcher};
    watcher.addListener(&Deliveries::record, &first);
    watcher.addListener(&Remover::run, &remover);
    remover.victim = watcher.addListener(&Deliveries::record, &third);

    std::thread backendThread([&]() {
        watcher.reportChange(jx::ImmutableString("/a"));
        watcher.reportChange(jx::ImmutableString("/b"));
        watcher.reportChange(jx::ImmutableString("/a"));
    });
    backendThread.join();
    EXPECT_EQ(qv::async::postedToUIThreadCount(), 1u); // one posted delivery for the burst
    EXPECT_EQ(watcher.undeliveredCount(), 2u);
    qv::async::RunLoop::current().pump();
    EXPECT_EQ(first.calls, (std::vector<std::vector<std::string>>{{"/a", "/b"}}));
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(third.calls.empty());
    EXPECT_EQ(watcher.undeliveredCount(), 0u);
}

class InotifyWatcherTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmo_watch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        const std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string dir(const std::string& name) {
        const std::string path = root + "/" + name;
        mkdir(path.c_str(), 0700);
        return path;
    }
    static void writeFile(const std::string& path, const char* text) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // Waits until the back end has reported n folders (inotify keeps the
    // order of events, so a change written last is reported last).
    // The delivery is posted just after the folder is recorded, so wait for
    // both.
    static bool waitForReports(const FileSystemWatcher& watcher, size_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (watcher.undeliveredCount() < n || qv::async::postedToUIThreadCount() == 0) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Writes the probe until the back end reports it (the watch is then in
    // place), then delivers and lets late reports of the probe settle.
    static void establish(FileSystemWatcher& watcher, const std::string& probe, Deliveries& deliveries) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (watcher.undeliveredCount() == 0 && std::chrono::steady_clock::now() < limit) {
            writeFile(probe, "probe");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(waitForReports(watcher, 1));
        settle(watcher);
        deliveries.calls.clear();
    }
    static void settle(FileSystemWatcher& watcher) {
        do {
            qv::async::RunLoop::current().pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (watcher.undeliveredCount() > 0 || qv::async::postedToUIThreadCount() > 0);
    }

    BoundBackend bound;
    std::string root;
};

TEST_F(InotifyWatcherTest, ABurstOfWritesGivesOneChangeOnTheUIThread) {
    const std::string a = dir("a"), b = dir("b");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView(a.c_str()), false);
    watcher.watch(jx::StringView((b + "/").c_str()), false);
    ASSERT_TRUE(watcher.isStarted());
    // Commands travel to the back-end thread in order: once b reports, a is
    // watched too.
    establish(watcher, b + "/probe", deliveries);

    for (int i = 0; i < 20; ++i) writeFile(a + "/file" + std::to_string(i % 3), "burst");
    writeFile(b + "/last", "x");
    ASSERT_TRUE(waitForReports(watcher, 2));
    EXPECT_TRUE(deliveries.calls.empty()); // only the UI thread delivers
    qv::async::RunLoop::current().pump();
    ASSERT_EQ(deliveries.calls.size(), 1u);
    EXPECT_EQ(std::set<std::string>(deliveries.calls[0].begin(), deliveries.calls[0].end()),
              (std::set<std::string>{a, b}));
    EXPECT_EQ(deliveries.calls[0].size(), 2u);
}

// A folder listed before its watch begins may change before the back end's
// thread starts the watch: the new watch reports it once, unasked, and a
// folder that is not there reports nothing.
TEST_F(InotifyWatcherTest, ANewWatchReportsItsFolderOnceWithoutAChange) {
    const std::string quiet = dir("quiet");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView((root + "/missing").c_str()), false);
    watcher.watch(jx::StringView((quiet + "/").c_str()), false);
    ASSERT_TRUE(waitForReports(watcher, 1)) << "the new watch reported nothing";
    settle(watcher);
    EXPECT_EQ(deliveries.calls, (std::vector<std::vector<std::string>>{{quiet}}));
}

TEST_F(InotifyWatcherTest, RecursiveWatchReportsTheRootForNewAndOldSubfolders) {
    const std::string top = dir("top");
    dir("top/old");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView(top.c_str()), true);

    // A change deep in an old subfolder reports the watched root.
    establish(watcher, top + "/old/deep", deliveries);
    writeFile(top + "/old/deep", "again");
    ASSERT_TRUE(waitForReports(watcher, 1));
    qv::async::RunLoop::current().pump();
    EXPECT_EQ(deliveries.calls, (std::vector<std::vector<std::string>>{{top}}));

    // A folder made after the watch began is watched once it is reported.
    dir("top/new");
    ASSERT_TRUE(waitForReports(watcher, 1));
    settle(watcher);
    deliveries.calls.clear();
    writeFile(top + "/new/file", "2");
    ASSERT_TRUE(waitForReports(watcher, 1));
    qv::async::RunLoop::current().pump();
    EXPECT_EQ(deliveries.calls, (std::vector<std::vector<std::string>>{{top}}));
}

TEST_F(InotifyWatcherTest, BecomingRecursiveReopensTheWatchWithItsSubfolders) {
    const std::string top = dir("top"), probe = dir("probe");
    dir("top/sub");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView(top.c_str()), false);
    watcher.watch(jx::StringView(probe.c_str()), false);
    establish(watcher, probe + "/p", deliveries);

    writeFile(top + "/sub/file", "not seen"); // a subfolder of a plain watch
    writeFile(probe + "/p", "1");
    ASSERT_TRUE(waitForReports(watcher, 1));
    settle(watcher);
    ASSERT_FALSE(deliveries.calls.empty());
    // One write may reach the back end as several events, so a probe can
    // give more than one delivery; none may name the plain watch.
    for (const auto& call : deliveries.calls) EXPECT_EQ(call, (std::vector<std::string>{probe}));

    watcher.watch(jx::StringView(top.c_str()), true);
    ASSERT_EQ(watcher.records().size(), 2u);
    deliveries.calls.clear();
    // The reopening happens on the back-end thread: write until it shows.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (watcher.undeliveredCount() == 0 && std::chrono::steady_clock::now() < limit) {
        writeFile(top + "/sub/file", "seen");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(waitForReports(watcher, 1));
    settle(watcher);
    ASSERT_FALSE(deliveries.calls.empty());
    for (const auto& call : deliveries.calls) EXPECT_EQ(call, (std::vector<std::string>{top}));
}

TEST_F(InotifyWatcherTest, RemovingAWatchedFolderEndsItsWatch) {
    const std::string gone = dir("gone"), probe = dir("probe");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView(gone.c_str()), false);
    watcher.watch(jx::StringView(probe.c_str()), false);
    watcher.watch(jx::StringView((root + "/missing").c_str()), false); // not there: ignored
    establish(watcher, probe + "/p", deliveries);

    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // The same name again, and the missing folder made late: neither is watched.
    dir("gone");
    dir("missing");
    writeFile(gone + "/after", "x");
    writeFile(root + "/missing/after", "x");
    writeFile(probe + "/p", "2");
    ASSERT_TRUE(waitForReports(watcher, 1));
    qv::async::RunLoop::current().pump();
    ASSERT_EQ(deliveries.calls.size(), 1u);
    EXPECT_EQ(deliveries.calls[0], (std::vector<std::string>{probe}));

    watcher.unwatch(jx::StringView(gone.c_str()), false); // a watch that already ended
    EXPECT_EQ(watcher.records().size(), 2u);
}

// A watch is of a path: a folder moved elsewhere is no longer watched
// there (its changes are not reported under the old path), as a removed
// one.
TEST_F(InotifyWatcherTest, MovingAWatchedFolderAwayEndsItsWatch) {
    const std::string gone = dir("gone"), probe = dir("probe");
    FileSystemWatcher watcher;
    Deliveries deliveries;
    watcher.addListener(&Deliveries::record, &deliveries);
    watcher.watch(jx::StringView(gone.c_str()), true);
    watcher.watch(jx::StringView(probe.c_str()), false);
    establish(watcher, probe + "/p", deliveries);

    const std::string moved = root + "/moved";
    ASSERT_EQ(rename(gone.c_str(), moved.c_str()), 0);
    writeFile(moved + "/after", "x");
    writeFile(probe + "/p", "2");
    ASSERT_TRUE(waitForReports(watcher, 1));
    settle(watcher);
    ASSERT_FALSE(deliveries.calls.empty());
    for (const auto& call : deliveries.calls) EXPECT_EQ(call, (std::vector<std::string>{probe}));
}

} // namespace
