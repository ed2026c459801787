// The background loader: slices of at most 512 rows, cancelling, re-scans,
// peeks, and nodes leaving the tree while their listing runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/wake_up.h"
#include "ui/filebrowser/tests/fb_fixture.h"

namespace qv::fbtest {
namespace {

using Flags = FileNodeFlags;

void makeEntries(const std::string& folder, int folders, int files) {
    fs::create_directories(folder);
    for (int i = 0; i < folders; ++i) fs::create_directory(folder + "/d" + std::to_string(i));
    for (int i = 0; i < files; ++i) writeFile(folder + "/f" + std::to_string(i), 0);
}

class LoaderTest : public FileBrowserTest {};

TEST(FileNodePool, ReusesFreedRecordsAndGrowsByBlocks) {
    FileNodePool& pool = FileNodePool::instance();
    auto* a = new ItemNodeFileBrowser;
    delete a;
    auto* b = new ItemNodeFileBrowser;
    EXPECT_EQ(a, b); // the freed record is used first
    // Deleting a node deletes its children back into the pool.
    b->folders.add(new ItemNodeFileBrowser);
    b->files.add(new ItemNodeFileBrowser);
    const size_t free = pool.freeCount();
    delete b;
    EXPECT_EQ(pool.freeCount(), free + 3);
    const size_t blocks = pool.blockCount();
    std::vector<ItemNodeFileBrowser*> many;
    const size_t past = pool.freeCount() + 1;
    for (size_t i = 0; i < past; ++i) many.push_back(new ItemNodeFileBrowser);
    EXPECT_EQ(pool.blockCount(), blocks + 1);
    for (ItemNodeFileBrowser* n : many) delete n;
}

// Records in batches: one call takes or gives back many; a reserve hands
// out its batch and returns what it did not use.
TEST(FileNodePool, BatchesAndReserves) {
    FileNodePool& pool = FileNodePool::instance();
    void* records[10];
    ASSERT_EQ(pool.allocateMany(records, 10), 10u);
    const size_t free = pool.freeCount();
    std::set<void*> distinct(records, records + 10);
    EXPECT_EQ(distinct.size(), 10u);
    pool.releaseMany(records, 10);
    EXPECT_EQ(pool.freeCount(), free + 10);
    std::vector<ItemNodeFileBrowser*> nodes;
    {
        FileNodeReserve reserve;
        jx::StatInfo info;
        info.kind = uint8_t(jx::EntryKind::File);
        for (int i = 0; i < 100; ++i)
            nodes.push_back(ItemNodeFileBrowser::make(info, jx::ImmutableString("n"), jx::ImmutableString(),
                                                      jx::FilePath::fromCString("/n"), &reserve));
    }
    EXPECT_EQ(pool.freeCount() + 100, free + 10);
    delete nodes.back(); // a reserved record goes back as any other
    nodes.pop_back();
    // From the 50th on they go together; the ones before are left alone.
    std::vector<ItemNodeFileBrowser*> kept(nodes.begin(), nodes.begin() + 49);
    ItemNodeFileBrowser::deleteAll(nodes, 49);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(pool.freeCount() + 49, free + 10);
    EXPECT_EQ(kept[48]->name.sv(), "n");
    ItemNodeFileBrowser::deleteAll(kept);
    EXPECT_EQ(pool.freeCount(), free + 10);
}

// The program lends its thread pool; the loader grows it to two workers.
TEST_F(LoaderTest, HostThreadPoolRunsTheJobs) {
    static async::ThreadPool* lent = nullptr;
    async::ThreadPool pool(4);
    lent = &pool;
    setFileBrowserHost({[](uint32_t count) {
        lent->grow(count);
        return lent;
    }});
    makeEntries(dir_, 3, 0);
    ItemSourceFileBrowser& s = makeSource();
    EXPECT_EQ(pool.workerCount(), 2u);
    load(s.rootIndex());
    EXPECT_EQ(s.rootItem().folders.count(), 3);
    source_.reset();
    setFileBrowserHost({});
    // Every job and answer of that loader is gone before the pool is.
    ASSERT_TRUE(pumpUntil([] { return async::postedToUIThreadCount() == 0; }));
    pool.shutdown();
}

// A back end whose wake takes a while and tells when it began.
class SlowWakeBackend : public BackendI {
public:
    void wake() override {
        entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wakes.fetch_add(1);
    }
    double clock() override { return 0.0; }
    void writeText(const char*) override {}

    std::atomic<bool> entered{false};
    std::atomic<int> wakes{0};
};

// A file dialog closed at exit, an editor closed in a host: its owner
// unbinds and destroys the back end while a listing's worker is waking the
// UI thread through it. The pool outlives that UI and never reaches the
// destroyed back end; the listing still ends on the UI thread.
TEST_F(LoaderTest, BackEndDestroyedWhileALoadWakesTheUIIsNotReached) {
    BackendI* const before = boundBackend();
    makeEntries(dir_, 20, 20);
    auto backend = std::make_unique<SlowWakeBackend>();
    bindBackend(backend.get());
    resetWakeFlags();
    ItemSourceFileBrowser& s = makeSource();
    s.fetchChildren(s.rootIndex());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!backend->entered.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(backend->entered.load());
    bindBackend(nullptr);
    EXPECT_EQ(backend->wakes.load(), 1) << "unbound while a worker was still inside it";
    backend.reset();
    ItemNodeFileBrowser& root = s.rootItem();
    EXPECT_TRUE(pumpUntil([&] { return !(root.flags & Flags::Loading); }));
    EXPECT_EQ(root.folders.count(), 20);
    bindBackend(before);
    resetWakeFlags();
}

TEST_F(LoaderTest, LargeFolderFillsInSlices) {
    makeEntries(dir_, 800, 500);
    ItemSourceFileBrowser& s = makeSource();
    ItemNodeFileBrowser& root = s.rootItem();
    s.fetchChildren(s.rootIndex());
    EXPECT_EQ(root.flags, Flags::Loading);
    // The listing is done once its synchronize call and its job end are posted.
    ASSERT_TRUE(waitPosted(2));
    async::RunLoop::current().pump();
    EXPECT_EQ(root.folders.count(), 512);
    EXPECT_EQ(root.files.count(), 0);
    EXPECT_TRUE(root.flags & Flags::Loading);
    async::RunLoop::current().pump();
    EXPECT_EQ(root.folders.count(), 800);
    EXPECT_EQ(root.files.count(), 224);
    EXPECT_TRUE(root.flags & Flags::Loading);
    async::RunLoop::current().pump();
    EXPECT_EQ(root.files.count(), 500);
    EXPECT_EQ(root.flags, Flags::HasFolders | Flags::HasFiles);
    // Natural order: d2 before d10.
    EXPECT_EQ(root.folders.get(2)->name.sv(), "d2");
    EXPECT_EQ(root.files.get(10)->name.sv(), "f10");
    ASSERT_EQ(s.watchedFolders().size(), 1u);
    EXPECT_EQ(s.watchedFolders()[0].sv(), dir_);
}

// Names whose sort keys share a long prefix, agree for more than the 16
// bytes after it or differ only in case come in the order of naturalCompare,
// ties in byte order.
TEST_F(LoaderTest, ListingComesInNaturalOrder) {
    const std::vector<std::string> names = {"Take 10 a much longer middle part 2.wav",
                                            "Take 10 a much longer middle part 10.wav",
                                            "Take 10 a much longer middle part 1.wav",
                                            "take 10 a much longer middle part 1.wav",
                                            "Take 9.wav",
                                            "Take 09.wav",
                                            "Take 9",
                                            "Take 10",
                                            "TAKE 10",
                                            "Take 010",
                                            "Take 10 a"};
    for (const std::string& n : names) writeFile(path(n), 0);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        const int32_t c = naturalCompare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<std::string> listed;
    for (ItemNodeFileBrowser* n : s.rootItem().files) listed.emplace_back(n->name.sv());
    EXPECT_EQ(listed, expected);
    // The name shows when the file system gives no display name.
    EXPECT_EQ(s.getItemString(child("Take 9"), 0).sv(), "Take 9");
}

TEST_F(LoaderTest, ALinkToAFolderIsListedAndOpensAsAFolder) {
    fs::create_directory(path("real"));
    writeFile(path("real/inside.wav"), 3);
    fs::create_directory_symlink(path("real"), path("linked"));
    fs::create_symlink(path("real/inside.wav"), path("take.wav"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    std::vector<std::string> folders, files;
    for (ItemNodeFileBrowser* n : s.rootItem().folders) folders.emplace_back(n->name.sv());
    for (ItemNodeFileBrowser* n : s.rootItem().files) files.emplace_back(n->name.sv());
    EXPECT_EQ(folders, (std::vector<std::string>{"linked", "real"}));
    EXPECT_EQ(files, (std::vector<std::string>{"take.wav"}));
    load(child("linked"));
    ASSERT_EQ(s.nodeOf(child("linked"))->files.count(), 1);
    EXPECT_EQ(s.getItemString(child("inside.wav", child("linked")), 0).sv(), "inside.wav");
}

TEST_F(LoaderTest, TwoFinishedLoadsShareTheBudget) {
    makeEntries(path("one"), 0, 400);
    makeEntries(path("two"), 0, 400);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    ItemNodeFileBrowser* one = s.nodeOf(child("one"));
    ItemNodeFileBrowser* two = s.nodeOf(child("two"));
    s.fetchChildren(child("one"));
    s.fetchChildren(child("two"));
    // One synchronize call and two job ends.
    ASSERT_TRUE(waitPosted(3));
    async::RunLoop::current().pump();
    EXPECT_EQ(one->childCount(), 400);
    EXPECT_EQ(two->childCount(), 112);
    EXPECT_FALSE(one->flags & Flags::Loading);
    EXPECT_TRUE(two->flags & Flags::Loading);
    async::RunLoop::current().pump();
    EXPECT_EQ(two->childCount(), 400);
    EXPECT_EQ(two->flags, Flags::HasFiles);
}

TEST_F(LoaderTest, RefreshDuringLoadCancelsIt) {
    makeEntries(dir_, 0, 3000);
    ItemSourceFileBrowser& s = makeSource();
    LogViewer viewer(&s);
    s.fetchChildren(s.rootIndex());
    s.refresh();
    EXPECT_EQ(s.rootItem().flags, Flags::Unloaded);
    EXPECT_EQ(s.loader()->loadTaskCount(), 0u);
    settle();
    EXPECT_EQ(s.rootItem().childCount(), 0);
    EXPECT_EQ(viewer.count("insert"), 0);
    EXPECT_EQ(s.rootItem().flags, Flags::Unloaded);
}

// Nodes that leave the tree while their listing runs are never written.
TEST_F(LoaderTest, NodesLeavingTheTreeCancelTheirLoads) {
    makeEntries(path("big"), 0, 5000);
    fs::create_directories(path("big2/inner"));
    makeEntries(path("big2/inner"), 0, 2000);
    fs::create_directory(path("keep"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    LogViewer viewer(&s);

    // Removed: the node is freed at once.
    s.fetchChildren(child("big"));
    s.removeItem(child("big"), false);

    // Detached below: the subtree lives on, the waiting folder is exactly
    // Unloaded and stays empty.
    load(child("big2"));
    viewer.log.clear();
    s.fetchChildren(child("inner", child("big2")));
    ItemNodeFileBrowser* inner = s.nodeOf(child("inner", child("big2")));
    ItemNodeFileBrowser* detached = s.detachNode(child("big2"));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(inner->flags, Flags::Unloaded);
    settle();
    EXPECT_EQ(inner->childCount(), 0);
    EXPECT_EQ(inner->flags, Flags::Unloaded);
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"remove root 0:0"}));
    delete detached;

    // Cleared.
    s.fetchChildren(child("keep"));
    s.clearItems();
    settle();
    EXPECT_EQ(viewer.count("insert"), 0);
    EXPECT_EQ(s.rootItem().childCount(), 0);
}

TEST_F(LoaderTest, FolderRenamedWhileListedGivesRowsItsNewPath) {
    makeEntries(path("old"), 600, 10);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    ItemNodeFileBrowser* folder = s.nodeOf(child("old"));
    s.fetchChildren(child("old"));
    ASSERT_TRUE(s.renameNode(child("old"), "new"));
    ASSERT_TRUE(pumpUntil([&] { return !(folder->flags & Flags::Loading); }));
    settle();
    ASSERT_EQ(folder->childCount(), 610);
    for (int32_t row = 0; row < folder->childCount(); ++row) {
        const ItemNodeFileBrowser* c = folder->childAt(row);
        EXPECT_EQ(c->path.view().sv(), path("new/") + std::string(c->name.sv()) + (c->isFolder() ? "/" : ""));
    }
    EXPECT_EQ(s.watchedFolders().back().sv(), path("new"));
}

TEST_F(LoaderTest, ChangeDuringRescanGivesOneMoreRescan) {
    writeFile(path("a"), 1);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    const jx::ImmutableString changed[] = {jx::ImmutableString(jx::StringView(dir_))};
    s.onPathsChanged({changed, 1});
    EXPECT_EQ(s.rootItem().flags & (Flags::Reconciling | Flags::ReconcileAgain), Flags::Reconciling);
    s.onPathsChanged({changed, 1});
    s.onPathsChanged({changed, 1});
    EXPECT_TRUE(s.rootItem().flags & Flags::ReconcileAgain);
    EXPECT_EQ(s.loader()->reconcileTaskCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !(s.rootItem().flags & Flags::ReconcileAgain); }));
    // The first is merged and exactly one more is under way.
    EXPECT_TRUE(s.rootItem().flags & Flags::Reconciling);
    EXPECT_EQ(s.loader()->reconcileTaskCount(), 1u);
    settle();
    EXPECT_FALSE(s.rootItem().flags & Flags::Reconciling);
    EXPECT_EQ(s.loader()->reconcileTaskCount(), 0u);
}

TEST_F(LoaderTest, RescanMergesChangesInPlace) {
    writeFile(path("grow.txt"), 10);
    writeFile(path("old.txt"), 10);
    writeFile(path("same.txt"), 10);
    fs::create_directory(path("dir"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    LogViewer viewer(&s);
    const jx::ImmutableString changed[] = {jx::ImmutableString(jx::StringView(dir_))};

    s.onPathsChanged({changed, 1}); // nothing changed
    settle();
    EXPECT_TRUE(viewer.log.empty()) << viewer.log[0];

    ItemNodeFileBrowser* grow = s.nodeOf(child("grow.txt"));
    writeFile(path("grow.txt"), 5000);
    fs::rename(path("old.txt"), path("new.txt"));
    s.onPathsChanged({changed, 1});
    settle();
    EXPECT_EQ(viewer.log,
              (std::vector<std::string>{"changed root 1:1", "remove root 2:2", "insert root 2:1"}));
    EXPECT_EQ(s.nodeOf(child("grow.txt")), grow); // updated, not replaced
    EXPECT_EQ(s.getItemString(child("grow.txt"), 2).sv(), "5 KB");
    EXPECT_EQ(names(), (std::vector<std::string>{"dir", "grow.txt", "new.txt", "same.txt"}));
}

TEST_F(LoaderTest, PeekAnsweredAfterRefreshIsIgnored) {
    writeFile(path("x"), 1);
    ItemSourceFileBrowser& s = makeSource();
    s.requestPeek(s.rootIndex());
    EXPECT_TRUE(s.rootItem().flags & Flags::Peeking);
    s.refresh();
    settle();
    EXPECT_EQ(s.rootItem().flags, Flags::Unloaded);
    // Without a refresh the answer lands.
    s.requestPeek(s.rootIndex());
    settle();
    EXPECT_EQ(s.rootItem().flags, Flags::Unloaded | Flags::PeekedNonEmpty);
}

TEST_F(LoaderTest, ChangeDuringPeekChecksAgain) {
    fs::create_directory(path("sub"));
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    const ItemIndex sub = child("sub");
    s.requestPeek(sub);
    const jx::ImmutableString changed[] = {jx::ImmutableString(jx::StringView(path("sub")))};
    s.onPathsChanged({changed, 1});
    EXPECT_TRUE(s.nodeOf(sub)->flags & Flags::RecheckAfterPeek);
    writeFile(path("sub/late"), 1);
    settle();
    EXPECT_EQ(s.nodeOf(sub)->flags, Flags::Unloaded | Flags::PeekedNonEmpty);
}

TEST_F(LoaderTest, ListingTheFileSystemRootWritesNothing) {
    size_t expected = 0;
    for (const fs::directory_entry& e :
         fs::directory_iterator("/", fs::directory_options::skip_permission_denied))
        if (std::error_code error; fs::is_directory(e.path(), error)) ++expected; // links followed
    source_ = std::make_unique<ItemSourceFileBrowser>(files(), &watcher_);
    ItemSourceFileBrowser& s = *source_;
    EXPECT_EQ(s.rootPath().view(), jx::StringView("/"));
    load(s.rootIndex());
    EXPECT_EQ(s.rootItem().folders.count(), int32_t(expected));
    EXPECT_EQ(s.rootItem().files.count(), 0);
    for (ItemNodeFileBrowser* folder : s.rootItem().folders) {
        EXPECT_EQ(folder->flags, Flags::Unloaded);
        EXPECT_EQ(folder->path.view().sv().back(), '/');
    }
}

// The process-wide watcher reports a change made outside; the row follows.
TEST_F(LoaderTest, ProcessWatcherBringsOutsideChanges) {
    writeFile(path("first"), 1);
    source_ = std::make_unique<ItemSourceFileBrowser>(files());
    ItemSourceFileBrowser& s = *source_;
    s.setVisibility({true, true, true});
    s.setRootPath(jx::FilePath::fromView(dir_));
    load(s.rootIndex());
    if (!FileSystemWatcher::instance().isStarted()) GTEST_SKIP() << "no inotify here";
    // The watch reaches inotify on the watcher's thread a little later:
    // touch the folder until a change comes through.
    int round = 0;
    EXPECT_TRUE(pumpUntil([&] {
        if (round++ % 500 == 0) writeFile(path("second"), 1);
        return child("second").isValid();
    }));
    fs::remove(path("first"));
    EXPECT_TRUE(pumpUntil([&] { return !child("first").isValid(); }));
    source_.reset();
    // The listener and the watch went with the source.
    for (const FileSystemWatcher::WatchRecord& r : FileSystemWatcher::instance().records())
        EXPECT_NE(r.path.sv(), dir_);
}

// A move that the file system cannot do in one step is a copy and a delete.
TEST_F(LoaderTest, MoveAcrossFileSystems) {
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || access("/dev/shm", W_OK) != 0 || stat(dir_.c_str(), &a) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second writable file system for temporary folders";
    char pattern[] = "/dev/shm/kmo-fb-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    fs::create_directories(other + "/tree/sub");
    writeFile(other + "/tree/sub/f", 100);
    ItemSourceFileBrowser& s = makeSource();
    load(s.rootIndex());
    s.transferPaths(s.rootIndex(), {jx::ImmutableString(jx::StringView(other + "/tree"))}, true, false);
    settle();
    EXPECT_EQ(readFile(path("tree/sub/f")).size(), 100u);
    EXPECT_FALSE(fs::exists(other + "/tree"));
    EXPECT_EQ(names(), (std::vector<std::string>{"tree"}));
    fs::remove_all(other);
}

} // namespace
} // namespace qv::fbtest
