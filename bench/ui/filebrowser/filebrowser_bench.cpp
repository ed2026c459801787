// The file browser's loader beside the standard library, in temporary
// folders: listing a folder of 10,000 files (the listing job and every
// 512-row synchronize slice into a viewer that reads each new row, as a
// view does), copying a tree of 1,000 files of 1 KiB in 50 folders and
// deleting it again.
//
// After the benchmarks, the goal: listing, copying and deleting each cost
// at most what std::filesystem's do. Ours and the standard library's run
// interleaved, round after round (which goes first alternates), and the
// medians of the calling thread's CPU time (user and system: what the
// work costs, whoever else shares the core) are compared; wall-clock
// medians are printed beside them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/platform_file_system.h"
#include "base/run_loop.h"
#include "bench/side_by_side.h"
#include "ui/filebrowser/file_source.h"

namespace {

namespace fs = std::filesystem;
using qv::ItemIndex;
using qv::ItemRangeList;
using qv::ItemRef;

// A temporary folder for the whole run.
struct Scratch {
    // Makes the folder and mounts the platform's file system into the shared state. Later
    // VirtualFileSystem objects are built over the same state and so see this mount.
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset and falls back to /tmp.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmo-fb-bench-XXXXXX";
        // mkdtemp replaces the six X characters in place, hence the writable buffer. If it fails,
        // path stays empty, and the destructor then removes nothing.
        if (mkdtemp(pattern.data())) path = pattern;
        jx::VirtualFileSystem(&state).mount(new jx::PlatformFileSystem("/"), QVID("platform"));
    }
    ~Scratch() {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string path;
    jx::VirtualFileSystemState state;
};

// Created on first use and destroyed at program exit, so the folders built below serve the
// benchmarks and the goal run alike.
Scratch& scratch() {
    static Scratch s;
    return s;
}

const std::string& flatFolder() {
    static std::string folder = [] {
        std::string f = scratch().path + "/flat";
        fs::create_directories(f);
        // Each stream is a temporary that closes its file at the end of the statement, so no more
        // than one is open at a time.
        for (int i = 0; i < 10000; ++i) std::ofstream(f + "/sample " + std::to_string(i) + ".wav") << "x";
        return f;
    }();
    return folder;
}

const std::string& copyTree() {
    static std::string tree = [] {
        std::string t = scratch().path + "/tree";
        const std::string kib(1024, 'k');
        // 50 folders with 20 files each give the 1,000 files that the copy and delete benchmarks
        // report as items.
        for (int d = 0; d < 50; ++d) {
            const std::string folder = t + "/bank " + std::to_string(d);
            fs::create_directories(folder);
            for (int i = 0; i < 20; ++i) std::ofstream(folder + "/patch " + std::to_string(i)) << kib;
        }
        return t;
    }();
    return tree;
}

// Reads every new row's name, extension and size, as a view realising it.
struct ReadingViewer : qv::ItemSourceViewer {
    // The summed length of the strings read, not a number of cells. It gives the reads a result
    // that can be kept from the optimiser.
    int64_t cells = 0;
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    // Reading waits for the end of the insertion, when the new rows can be asked for. A range is a
    // first row and a count: (512, 512) covers rows 512 to 1023.
    void endInsert(const ItemIndex& parent, const ItemRangeList& r) override {
        for (const auto& [at, n] : r.pairs())
            for (int32_t row = at; row < at + n; ++row) {
                const ItemIndex item = source()->childAt(row, parent);
                for (int32_t c = 0; c < 3; ++c) cells += int64_t(source()->getItemString(item, c).size());
            }
    }
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}
};

// Runs the work posted to the calling thread until the condition holds, yielding in between so
// that the pool thread can get on. There is no time limit: a condition that never comes true hangs
// the run.
void pumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        qv::async::RunLoop::current().pump();
        std::this_thread::yield();
    }
}

// The whole load: the listing job, the hand-over and every slice.
void BM_LoadFolder_FileBrowser(benchmark::State& state) {
    // Declares the calling thread the UI thread before a source is created, as the loader's
    // results are handed over to that thread and pumped here.
    qv::async::markUIThread();
    const std::string& folder = flatFolder();
    // The watcher gets a null backend, so the benchmark runs without one watching the folder.
    qv::FileSystemWatcher watcher{std::unique_ptr<qv::FileSystemWatcherBackend>()};
    for (auto _ : state) {
        qv::ItemSourceFileBrowser source(jx::VirtualFileSystem(&scratch().state), &watcher);
        source.setVisibility({true, true, true});
        source.setRootPath(jx::FilePath::fromView(folder));
        ReadingViewer viewer;
        viewer.setSource(&source);
        // Starts the load; the Loading flag on the root item tells when the last slice is in.
        source.fetchChildren(source.rootIndex());
        pumpUntil([&] { return !(source.rootItem().flags & qv::FileNodeFlags::Loading); });
        benchmark::DoNotOptimize(viewer.cells);
        // Detaches the viewer while both objects are still alive.
        viewer.setSource(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
// Part of the load runs on a pool thread, which the calling thread's CPU time would leave out, so
// real time is used.
BENCHMARK(BM_LoadFolder_FileBrowser)->Unit(benchmark::kMillisecond)->UseRealTime();

// The listing job alone (what runs on the pool thread).
void BM_ListFolder_FileBrowser(benchmark::State& state) {
    const std::string& folder = flatFolder();
    qv::FileSystemWatcher watcher{std::unique_ptr<qv::FileSystemWatcherBackend>()};
    // Needed only for its loader; no root path is set and nothing is fetched through it.
    qv::ItemSourceFileBrowser source(jx::VirtualFileSystem(&scratch().state), &watcher);
    for (auto _ : state) {
        auto task = std::make_shared<qv::FileSourceLoader::Task>(jx::FilePath::fromView(folder), nullptr,
                                                                 qv::FileVisibility{true, true, true}, false);
        // Called directly, so the job runs on this thread and its CPU time is counted.
        qv::FileSourceLoader::threadTask(source.loader(), task);
        benchmark::DoNotOptimize(task->files.size());
    }
    // Drops what the jobs left queued for the UI thread, while the source is still alive.
    // Otherwise a later benchmark's pump would find it.
    qv::async::discardPostedToUIThread();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListFolder_FileBrowser)->Unit(benchmark::kMillisecond);

void BM_ListFolder_StdFilesystem(benchmark::State& state) {
    const std::string& folder = flatFolder();
    for (auto _ : state) {
        size_t files = 0;
        // Asking for the status by path makes a file system query for each entry, instead of using
        // a type the iterator may have cached. Links are not followed.
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            files += fs::symlink_status(e.path()).type() == fs::file_type::regular;
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListFolder_StdFilesystem)->Unit(benchmark::kMillisecond);

// One synchronize call: 512 rows inserted and read by the viewer.
void BM_SynchronizeSlice(benchmark::State& state) {
    qv::async::markUIThread();
    const std::string& folder = flatFolder();
    qv::FileSystemWatcher watcher{std::unique_ptr<qv::FileSystemWatcherBackend>()};
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that it can be destroyed inside the paused part.
        auto source =
            std::make_unique<qv::ItemSourceFileBrowser>(jx::VirtualFileSystem(&scratch().state), &watcher);
        source->setVisibility({true, true, true});
        source->setRootPath(jx::FilePath::fromView(folder));
        ReadingViewer viewer;
        viewer.setSource(source.get());
        // The wait that follows keeps the listing out of the timing: the clock resumes only when
        // at least two entries are queued for the UI thread.
        source->fetchChildren(source->rootIndex());
        while (qv::async::postedToUIThreadCount() < 2) std::this_thread::yield();
        state.ResumeTiming();
        qv::async::RunLoop::current().pump(); // the first slice
        state.PauseTiming();
        // The remaining slices are inserted untimed. The load has to end before the source is
        // destroyed, and the next iteration should not inherit its queued work.
        pumpUntil([&] { return !(source->rootItem().flags & qv::FileNodeFlags::Loading); });
        viewer.setSource(nullptr);
        source.reset();
        state.ResumeTiming();
    }
    // Counts the one timed slice, not the whole folder of 10,000 files, which takes 20 slices.
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_SynchronizeSlice)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CopyTree_FileBrowser(benchmark::State& state) {
    const jx::VirtualFileSystem files(&scratch().state);
    const jx::FilePath source = jx::FilePath::fromView(copyTree());
    const jx::FilePath destination = jx::FilePath::fromView(scratch().path + "/copy");
    for (auto _ : state) {
        std::vector<jx::FilePath> created;
        benchmark::DoNotOptimize(qv::copyPathRecursive(files, source, destination, false, created));
        state.PauseTiming();
        // The copy is removed untimed, so each iteration creates its files anew instead of meeting
        // those of the last one.
        fs::remove_all(destination.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CopyTree_FileBrowser)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyTree_StdFilesystem(benchmark::State& state) {
    const std::string destination = scratch().path + "/copy";
    for (auto _ : state) {
        // No option for existing files is given, so a leftover file at the destination would make
        // fs::copy throw. That is why the removal below has to happen in every iteration.
        fs::copy(copyTree(), destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CopyTree_StdFilesystem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteTree_FileBrowser(benchmark::State& state) {
    const jx::VirtualFileSystem files(&scratch().state);
    const std::string destination = scratch().path + "/doomed";
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting uses the tree up, so a new one is copied in before each run, outside the
        // timing. The standard library makes it for both delete benchmarks, so they start from the
        // same kind of tree.
        fs::copy(copyTree(), destination, fs::copy_options::recursive);
        state.ResumeTiming();
        benchmark::DoNotOptimize(qv::deletePathRecursive(files, jx::FilePath::fromView(destination)));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DeleteTree_FileBrowser)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteTree_StdFilesystem(benchmark::State& state) {
    const std::string destination = scratch().path + "/doomed";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy(copyTree(), destination, fs::copy_options::recursive);
        state.ResumeTiming();
        // remove_all returns the number of entries removed: 1,000 files, 50 folders and the top
        // folder give 1,051.
        benchmark::DoNotOptimize(fs::remove_all(destination));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DeleteTree_StdFilesystem)->Unit(benchmark::kMillisecond)->UseRealTime();

// The goal run ------------------------------------------------------------

double wallSeconds() {
    // The clock's zero point is arbitrary, so only differences between two calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One entry per round in each vector, in seconds.
struct Cost {
    std::vector<double> cpu, wall;
};

// One timed run of the step; before and after run untimed.
void timeOnce(Cost& cost, const std::function<void()>& before, const std::function<void()>& step,
              const std::function<void()>& after) {
    // Preparation ends before the clocks are read, and the clean-up starts after both have been
    // read again.
    before();
    const double c0 = kmo_bench::threadSeconds(), w0 = wallSeconds();
    step();
    cost.cpu.push_back(kmo_bench::threadSeconds() - c0);
    cost.wall.push_back(wallSeconds() - w0);
    after();
}

// One comparison. The same before and after surround both sides, so each step finds the same
// starting state and must leave one that after can clear.
struct Contest {
    const char* name;
    std::function<void()> before, ours, theirs, after;
};

bool runContest(const Contest& c, int rounds) {
    Cost ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        // Even rounds run ours first, odd rounds theirs; either way both run once per round. With
        // 15 rounds ours goes first 8 times.
        if (r % 2 == 0) timeOnce(ours, c.before, c.ours, c.after);
        timeOnce(theirs, c.before, c.theirs, c.after);
        if (r % 2 == 1) timeOnce(ours, c.before, c.ours, c.after);
    }
    const double oursCpu = kmo_bench::median(ours.cpu), theirsCpu = kmo_bench::median(theirs.cpu);
    const double oursWall = kmo_bench::median(ours.wall), theirsWall = kmo_bench::median(theirs.wall);
    // Ratios of medians, below 1 when ours is cheaper: 8 ms against 10 ms gives 0.80. CPU time
    // alone decides the goal. The verdict uses the unrounded value, so 1.004 is printed as 1.00
    // and still missed.
    const double cpu = oursCpu / theirsCpu, wall = oursWall / theirsWall;
    std::printf(
        "%-10s CPU ms ours %7.2f std %7.2f ratio %.2f | wall ms ours %7.2f std %7.2f ratio %.2f | %s\n",
        c.name, oursCpu * 1e3, theirsCpu * 1e3, cpu, oursWall * 1e3, theirsWall * 1e3, wall,
        cpu <= 1.0 ? "met" : "missed");
    return cpu <= 1.0;
}

// Runs the three comparisons and prints the verdict. The steps capture the locals by reference, so
// the contests must not outlive this function.
bool reportGoal() {
    const jx::VirtualFileSystem files(&scratch().state);
    const std::string& folder = flatFolder();
    const std::string copy = scratch().path + "/copy", doomed = scratch().path + "/doomed";
    qv::FileSystemWatcher watcher{std::unique_ptr<qv::FileSystemWatcherBackend>()};
    qv::ItemSourceFileBrowser source(files, &watcher);
    auto nothing = [] {};
    const Contest contests[] = {
        {"list 10k", nothing,
         [&] {
             auto task = std::make_shared<qv::FileSourceLoader::Task>(
                 jx::FilePath::fromView(folder), nullptr, qv::FileVisibility{true, true, true}, false);
             qv::FileSourceLoader::threadTask(source.loader(), task);
             benchmark::DoNotOptimize(task->files.size());
         },
         [&] {
             size_t n = 0;
             for (const fs::directory_entry& e : fs::directory_iterator(folder))
                 n += fs::symlink_status(e.path()).type() == fs::file_type::regular;
             benchmark::DoNotOptimize(n);
         },
         nothing},
        {"copy 1k", nothing,
         [&] {
             std::vector<jx::FilePath> created;
             qv::copyPathRecursive(files, jx::FilePath::fromView(copyTree()), jx::FilePath::fromView(copy),
                                   false, created);
         },
         [&] { fs::copy(copyTree(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks); },
         [&] { fs::remove_all(copy); }},
        {"delete 1k", [&] { fs::copy(copyTree(), doomed, fs::copy_options::recursive); },
         [&] { qv::deletePathRecursive(files, jx::FilePath::fromView(doomed)); },
         [&] { fs::remove_all(doomed); }, nothing},
    };
    std::printf("goal: ours at most 1.0x std::filesystem (medians of 15 interleaved rounds)\n");
    bool all = true;
    // runContest stands to the left of &&, so a missed goal does not stop the remaining contests
    // from running.
    for (const Contest& c : contests) all = runContest(c, 15) && all;
    // The listing steps leave work queued for the UI thread; it is dropped before the source and
    // the watcher go out of scope.
    qv::async::discardPostedToUIThread();
    std::printf("goal %s\n", all ? "met" : "missed");
    return all;
}

} // namespace

// Written out instead of BENCHMARK_MAIN because the goal run follows the benchmarks. It runs
// whatever benchmark filter was given, building any missing folders on first use.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The result is only printed: the exit code stays 0 when the goal is missed, so a script has
    // to read the output.
    reportGoal();
    return 0;
}
