#pragma once
// The file browser's background work: first listings and re-scans of
// folders, checks whether an unexpanded folder shows anything, deletes,
// copies and moves. Jobs run on two sub-pools of a shared thread pool (at
// most two jobs and one job at a time); listings are handed back in shared
// task records and merged into the tree on the UI thread by synchronize, at
// most 512 new rows per call. Every other result comes back as a call
// posted to the UI thread. Jobs hold the loader by shared ownership, so it
// outlives its source while they run; their results then find no source.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/file_path.h"
#include "base/thread_pool.h"
#include "base/virtual_file_system.h"
#include "ui/core/item_source.h"
#include "ui/filebrowser/file_node.h"

namespace qv {

// How a background transfer ended.
enum class TransferOutcome : uint8_t {
    Done = 0,
    CopyFailed = 1,       // nothing of the job's own is left at the destination
    SourceNotRemoved = 2, // the copy is complete, the source (or part of it) is still there
};

// What a loader asks of the item source it fills, on the UI thread: the
// source implements it, so the loader needs nothing of the source's own.
class FileLoaderClient {
public:
    virtual ~FileLoaderClient() = default;
    virtual const FileVisibility& visibility() const = 0;
    virtual ItemNodeFileBrowser* nodeAtPath(const jx::FilePath& path) = 0;
    virtual ItemIndex indexOfNode(const ItemNodeFileBrowser* node) = 0;
    virtual ItemIndex insertNodeSorted(ItemIndex parent, ItemNodeFileBrowser* node) = 0;
    // Rows of a folder's new children, told to the source's viewers.
    virtual void beginLoadedRows(ItemIndex parent, const ItemRangeList& ranges) = 0;
    virtual void endLoadedRows() = 0;
    virtual void nodeChanged(ItemIndex index) = 0;
    virtual void removeGoneNode(ItemIndex index) = 0;
    virtual void watchFolder(const jx::FilePath& path) = 0;
    virtual void unwatchTree(const jx::FilePath& path) = 0;
    // Posted back when background work ends.
    virtual void applyPeekResult(const jx::FilePath& path, bool found) = 0;
    virtual void finishDelete(const jx::FilePath& path, bool deleted) = 0;
    virtual void finishTransfer(const jx::FilePath& destination, bool removeSource,
                                const jx::FilePath& source, bool move, TransferOutcome outcome) = 0;
    virtual void afterRename(const jx::FilePath& path) = 0;
};

// What the program lends the file browser: the process thread pool grown
// to at least `count` workers. Without a host the loaders share a pool of
// their own.
struct FileBrowserHost {
    async::ThreadPool* (*poolWithWorkers)(uint32_t count) = nullptr;
};
void setFileBrowserHost(const FileBrowserHost& host);
async::ThreadPool& fileBrowserThreadPool(uint32_t workers);
// Lets the loads already queued on the loaders' own pool finish (their
// workers are joined), so the file systems they read can be unmounted;
// later loads start workers anew. Not on a loader's worker.
void finishFileBrowserLoads();

class FileSourceLoader : public std::enable_shared_from_this<FileSourceLoader> {
public:
    static constexpr uint32_t kRowsPerSync = 512;

    // One listing, shared by the UI thread and one job.
    struct Task {
        Task(const jx::FilePath& p, ItemNodeFileBrowser* n, FileVisibility v, bool isReconcile)
            : path(p), node(n), visibility(v), reconcile(isReconcile ? 1 : 0) {}
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        // Frees the nodes the tree never took.
        ~Task();

        jx::FilePath path;
        std::vector<ItemNodeFileBrowser*> folders; // natural order
        std::vector<ItemNodeFileBrowser*> files;
        uint64_t foldersTaken = 0;
        uint64_t filesTaken = 0;
        std::mutex mutex; // held by the worker while it publishes the lists
        // The folder being filled (UI thread, under the loader's mutex);
        // cleared when the load is cancelled.
        ItemNodeFileBrowser* node = nullptr;
        FileVisibility visibility;
        std::atomic<uint8_t> done{0};
        std::atomic<uint8_t> cancelled{0};
        uint8_t reconcile = 0;
    };
    using TaskPtr = std::shared_ptr<Task>;

    FileSourceLoader(FileLoaderClient* source, jx::VirtualFileSystem files, async::ThreadPool& pool);
    ~FileSourceLoader();
    FileSourceLoader(const FileSourceLoader&) = delete;
    FileSourceLoader& operator=(const FileSourceLoader&) = delete;

    // UI thread.
    void addLoadTask(ItemNodeFileBrowser* node, const jx::FilePath& path, FileVisibility visibility);
    void submitReconcile(ItemNodeFileBrowser* node);
    static void submitPeek(const std::shared_ptr<FileSourceLoader>& loader, const jx::FilePath& path,
                           FileVisibility visibility);
    static void submitDelete(const std::shared_ptr<FileSourceLoader>& loader, const jx::FilePath& path);
    static void submitTransfer(const std::shared_ptr<FileSourceLoader>& loader, const jx::FilePath& source,
                               const jx::FilePath& destination, bool move, bool overwrite, bool removeSource);
    void cancelLoadTasks();
    void cancelReconcileTasks();
    // A node leaves the tree: every load task of it or of a node below it is
    // cancelled; with `restore` (a detached node that lives on) the node
    // goes back to exactly Unloaded.
    void cancelLoadsUnder(ItemNodeFileBrowser* node, bool restore);
    // A folder's path changed (a rename): every load of it or below it
    // lists a path that is gone, so each becomes a re-scan at the node's
    // new path, merged with the rows that arrived already.
    void relistUnder(ItemNodeFileBrowser* node);
    void synchronize();

    // Pool thread: the body of load and re-scan jobs.
    static void threadTask(const std::shared_ptr<FileSourceLoader>& loader, const TaskPtr& task);
    // Pool thread: whether the folder shows anything; false as soon as the
    // generation moves away from `generation`.
    bool hasVisibleEntries(const jx::FilePath& path, FileVisibility visibility, uint32_t generation) const;

    FileLoaderClient* source() const { return source_; }
    void detachSource() { source_ = nullptr; }
    void advanceGeneration() { generation_.fetch_add(1); }
    uint32_t generation() const { return generation_.load(); }
    jx::VirtualFileSystem files() const { return files_; }
    size_t loadTaskCount() const;
    size_t reconcileTaskCount() const;
    // Jobs submitted and not finished (both sub-pools; UI thread).
    uint32_t runningJobs() const { return loadPool_.running() + peekPool_.running(); }
    size_t pendingJobs() const { return loadPool_.pendingCount() + peekPool_.pendingCount(); }

private:
    void submitTask(const TaskPtr& task);
    void postSynchronize();
    void drainReconcileTasks();
    void applyReconcileResult(Task& task);
    // Inserts up to `budget` of the task's rows; true when it still holds
    // untaken nodes.
    bool takeRows(Task& task, uint32_t& budget);
    void mergeLevel(ItemNodeFileBrowser* folder, bool folderList, std::vector<ItemNodeFileBrowser*>& scanned);
    void removeTask(std::vector<TaskPtr>& list, const TaskPtr& task);

    mutable std::mutex mutex_;
    std::vector<TaskPtr> loadTasks_;
    std::vector<TaskPtr> reconcileTasks_;
    std::atomic<bool> syncPosted_{false};
    std::atomic<uint32_t> generation_{0};
    FileLoaderClient* source_;
    jx::VirtualFileSystem files_;
    async::SubPool loadPool_;
    async::SubPool peekPool_;
};

// ---- the tree walks of the jobs (any thread) ----

// Removes the path and everything below it. A link is removed itself and
// never followed; only real folders are descended. A path that is not
// there counts as removed; a folder goes only when all of its entries did.
bool deletePathRecursive(const jx::VirtualFileSystem& files, const jx::FilePath& path);

// Copies the path to the destination: folders and files are created new
// (an entry in the way fails the copy unless overwrite lets a file or link
// replace a file or link, or a folder merge into a folder), links are made
// again with the same target text, fifos, sockets and devices fail it.
// Every entry the copy creates is appended to `created` in creation order.
bool copyPathRecursive(const jx::VirtualFileSystem& files, const jx::FilePath& source,
                       const jx::FilePath& destination, bool overwrite, std::vector<jx::FilePath>& created);

// Removes what a failed copy created, deepest first.
void removeCreatedEntries(const jx::VirtualFileSystem& files, const std::vector<jx::FilePath>& created);

// The whole move or copy of a transfer job.
TransferOutcome transferPath(const jx::VirtualFileSystem& files, const jx::FilePath& source,
                             const jx::FilePath& destination, bool move, bool overwrite);

} // namespace qv
