/*
 * Turns folder listings read on pool threads into rows of the browser's tree. A worker in
 * threadTask builds nodes for the entries the visibility lets through, sorts them by name into a
 * shared Task, marks it done and posts synchronize. On the UI thread, synchronize appends first
 * listings in batches through takeRows, while a re-scan is merged against the rows already there
 * by mergeLevel. Tree nodes are changed on the UI thread alone; workers use just the task's path,
 * visibility and result lists. The loader's mutex guards the task lists and each task's node
 * pointer, and a task's cancelled flag tells its worker to give up.
 */
#include "ui/filebrowser/file_loader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "base/run_loop.h"

namespace qv {

namespace {

FileBrowserHost gHost;

// Dropped from a folder's flags once a real listing starts, since the listing itself tells whether
// the folder has entries.
constexpr int32_t kPeekBits = FileNodeFlags::Peeking | FileNodeFlags::PeekedEmpty |
                              FileNodeFlags::PeekedNonEmpty | FileNodeFlags::RecheckAfterPeek;

// Matches "/" and three-character paths such as "C:/"; "C:" and "C:/x" are not roots.
bool isDriveRoot(jx::StringView p) {
    return p == jx::StringView("/") || (p.size() == 3 && p[1] == ':' && p[2] == '/');
}

// The node of one listed entry, or null when the listing does not show it.
// Its name shares the path's text.
ItemNodeFileBrowser* nodeForEntry(jx::DirectoryIterator& it, const FileVisibility& visibility,
                                  FileNodeReserve* reserve) {
    const jx::FilePath& entryPath = it.path();
    const bool root = isDriveRoot(entryPath.view());
    jx::ImmutableString name;
    if (root) {
        name = jx::ImmutableString(entryPath.directoryPart());
    } else {
        if (!entryPath.endsWithSlash()) {
            name = entryPath.fileNameText();
        } else {
            // The slash comes off a copy because the node is made with the entry's path as listed.
            jx::FilePath normal = entryPath;
            normal.removeTrailingSlash();
            name = jx::ImmutableString(normal.fileName());
        }
        if (name.sv() == "." || name.sv() == ".." || name.empty()) return nullptr;
    }
    const jx::StatInfo info = it.info();
    if (!info.isFile() && !info.isDirectory()) return nullptr;
    // Roots are exempt from the system test here and from the hidden test below, so a drive
    // carrying either attribute is still listed.
    if (!root && (info.attributes & jx::kStatSystem)) return nullptr;
    const bool shown =
        (visibility.showFolders && info.isDirectory()) || (visibility.showFiles && info.isFile());
    // Name patterns apply to files only; a folder is shown whatever its name, so the user can
    // still walk into it.
    if (!shown || (info.isFile() && !visibility.fileNameMatches(name.sv()))) return nullptr;
    if ((info.attributes & jx::kStatHidden) && !root && !visibility.showHidden) return nullptr;
    // Without a display name of its own the entry shows its name.
    jx::ImmutableString label;
    it.fileSystemDisplayName(label);
    // A drive root without a display name gets its name minus the slash: "C:/" is labelled "C:".
    if (root && label.empty() && name.size() == 3 && name.sv()[1] == ':' && name.sv()[2] == '/')
        label = jx::ImmutableString(jx::StringView(name.data(), 2));
    return ItemNodeFileBrowser::make(info, std::move(name), std::move(label), entryPath, reserve);
}

// The eight bytes from p as one number in their byte order.
uint64_t bigEndianWord(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

// A listing's nodes of one kind, put in order of names. Each name's natural
// key is made as its node comes (while the name is at hand) into one
// buffer; names the natural order holds equal (they differ in the case of
// a letter) go in byte order: a total order, so the sort gives the same
// list whatever order the folder listed them in. The prefix all keys share
// is passed over and the next 16 bytes of each are held as two numbers
// (zero past the key's end, which orders as the end does), so most
// comparisons are two integer compares.
class NameOrder {
public:
    NameOrder() = default;
    NameOrder(const NameOrder&) = delete;
    NameOrder& operator=(const NameOrder&) = delete;
    ~NameOrder() { discard(); }

    void add(ItemNodeFileBrowser* node) {
        // The key is remembered as an offset, not a pointer, because keys_ may move its text as it
        // grows.
        const size_t at = keys_.size();
        appendNaturalKey(node->name, keys_);
        keyed_.push_back({{0, 0}, uint32_t(at), uint32_t(keys_.size() - at), node});
    }
    // Deletes the nodes.
    void discard() {
        std::vector<ItemNodeFileBrowser*> nodes;
        nodes.reserve(keyed_.size());
        for (const Keyed& k : keyed_) nodes.push_back(k.node);
        keyed_.clear();
        ItemNodeFileBrowser::deleteAll(nodes);
    }
    // The nodes in order; they are the caller's.
    std::vector<ItemNodeFileBrowser*> take() {
        sort();
        std::vector<ItemNodeFileBrowser*> nodes;
        nodes.reserve(keyed_.size());
        for (const Keyed& k : keyed_) nodes.push_back(k.node);
        keyed_.clear();
        return nodes;
    }

private:
    struct Keyed {
        uint64_t head[2];
        uint32_t at, length;
        ItemNodeFileBrowser* node;
    };

    void sort() {
        // Besides saving work, this guards the access to the first element below.
        if (keyed_.size() < 2) return;
        const char* base = keys_.data();
        const Keyed& first = keyed_[0];
        // Shrinks to the prefix shared by all keys. For keys "abcd", "abxy" and "ab" it goes 4, 2,
        // 2. It never exceeds the shortest key, so the subtraction k.length - common below cannot
        // wrap.
        size_t common = first.length;
        for (const Keyed& k : keyed_) {
            common = std::min<size_t>(common, k.length);
            common = size_t(std::mismatch(base + first.at, base + first.at + common, base + k.at).first -
                            (base + first.at));
        }
        for (Keyed& k : keyed_) {
            unsigned char head[16] = {};
            std::memcpy(head, base + k.at + common, std::min<size_t>(16, k.length - common));
            k.head[0] = bigEndianWord(head);
            k.head[1] = bigEndianWord(head + 8);
        }
        std::sort(keyed_.begin(), keyed_.end(), [base, common](const Keyed& a, const Keyed& b) {
            if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
            return tailBefore(a, b, base, common);
        });
    }

    // Keys whose heads are equal: the bytes both hold up to there are.
    [[gnu::noinline]] static bool tailBefore(const Keyed& a, const Keyed& b, const char* base,
                                             size_t common) {
        // A key may end inside the 16 head bytes, so the skip is capped by both lengths. With
        // common 2 and lengths 10 and 30 it is 10: the first key has nothing left, the second has
        // 20 bytes, and the shorter one goes first. string_view compares bytes as unsigned, which
        // matches the order of the heads.
        const size_t skip = std::min<size_t>({common + 16, a.length, b.length});
        const int c = std::string_view(base + a.at + skip, a.length - skip)
                          .compare(std::string_view(base + b.at + skip, b.length - skip));
        return c != 0 ? c < 0 : a.node->name.sv() < b.node->name.sv();
    }

    std::string keys_;
    std::vector<Keyed> keyed_;
};

// A node counts as below itself, so cancelling under a folder includes the folder's own load.
bool below(const ItemNodeFileBrowser* node, const ItemNodeFileBrowser* ancestor) {
    for (const ItemNodeFileBrowser* n = node; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

} // namespace

void setFileBrowserHost(const FileBrowserHost& host) {
    gHost = host;
}

namespace {

// The loaders' pool without a host: never destroyed, so a load that ends at
// exit still finds it.
async::ThreadPool& ownPool() {
    static async::ThreadPool* own = new async::ThreadPool(0);
    return *own;
}

} // namespace

// The host is asked on each call; when it has no function set or answers null, the own pool is
// grown and used instead.
async::ThreadPool& fileBrowserThreadPool(uint32_t workers) {
    if (gHost.poolWithWorkers)
        if (async::ThreadPool* pool = gHost.poolWithWorkers(workers)) return *pool;
    async::ThreadPool& own = ownPool();
    own.grow(workers);
    return own;
}

// Concerns the own pool only: jobs running on a pool lent by the host are not waited for here. The
// reopen is what lets the pool take later loads after the shutdown.
void finishFileBrowserLoads() {
    async::ThreadPool& own = ownPool();
    own.shutdown();
    own.reopen();
}

// takeRows hands rows over from the front, so the first foldersTaken and filesTaken nodes belong
// to the tree and deletion starts after them.
FileSourceLoader::Task::~Task() {
    ItemNodeFileBrowser::deleteAll(folders, size_t(foldersTaken));
    ItemNodeFileBrowser::deleteAll(files, size_t(filesTaken));
}

FileSourceLoader::FileSourceLoader(FileLoaderClient* source, jx::VirtualFileSystem files,
                                   async::ThreadPool& pool)
    : source_(source), files_(files), loadPool_(pool, 2), peekPool_(pool, 1) {}

FileSourceLoader::~FileSourceLoader() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadTasks_.clear();
    reconcileTasks_.clear();
}

size_t FileSourceLoader::loadTaskCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadTasks_.size();
}

size_t FileSourceLoader::reconcileTaskCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reconcileTasks_.size();
}

void FileSourceLoader::submitTask(const TaskPtr& task) {
    // Needs the loader to be held by a shared_ptr already; shared_from_this throws otherwise, so
    // no task can be submitted from the constructor.
    std::shared_ptr<FileSourceLoader> self = shared_from_this();
    loadPool_.submit([self, task]() { threadTask(self, task); });
}

void FileSourceLoader::addLoadTask(ItemNodeFileBrowser* node, const jx::FilePath& path,
                                   FileVisibility visibility) {
    auto task = std::make_shared<Task>(path, node, visibility, false);
    node->flags = (node->flags & ~(FileNodeFlags::Unloaded | FileNodeFlags::Loading | kPeekBits)) |
                  FileNodeFlags::Loading;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loadTasks_.push_back(task);
    }
    submitTask(task);
}

void FileSourceLoader::submitReconcile(ItemNodeFileBrowser* node) {
    if (!source_ || !node) return;
    // One re-scan per folder runs at a time. Further requests meanwhile collapse into one flag:
    // three changes during a scan cause a single new scan, started by applyReconcileResult when
    // the current one is merged.
    if (node->flags & FileNodeFlags::Reconciling) {
        node->flags |= FileNodeFlags::ReconcileAgain;
        return;
    }
    node->flags |= FileNodeFlags::Reconciling;
    auto task = std::make_shared<Task>(node->path, node, source_->visibility(), true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reconcileTasks_.push_back(task);
    }
    submitTask(task);
}

void FileSourceLoader::threadTask(const std::shared_ptr<FileSourceLoader>& loader, const TaskPtr& task) {
    if (task->cancelled.load()) return;
    // Both own their nodes until take, so each early return below frees whatever was listed so
    // far.
    NameOrder folderOrder, fileOrder;
    {
        FileNodeReserve reserve;
        jx::DirectoryIterator it(loader->files_, task->path);
        for (; it.isValid() && !task->cancelled.load(); it.next()) {
            if (ItemNodeFileBrowser* node = nodeForEntry(it, task->visibility, &reserve))
                (node->isFolder() ? folderOrder : fileOrder).add(node);
        }
    }
    if (task->cancelled.load()) return;
    std::vector<ItemNodeFileBrowser*> folders = folderOrder.take(), files = fileOrder.take();
    {
        // The lists must be in place before done is set: takeRows reads them without this lock,
        // relying on having seen done first.
        std::lock_guard<std::mutex> lock(task->mutex);
        task->folders.swap(folders);
        task->files.swap(files);
    }
    task->done.exchange(1);
    loader->postSynchronize();
}

void FileSourceLoader::postSynchronize() {
    // Workers that finish close together share one posted call; the flag is cleared as synchronize
    // starts.
    if (syncPosted_.exchange(true)) return;
    std::shared_ptr<FileSourceLoader> self = shared_from_this();
    async::postToUIThread([self]() { self->synchronize(); });
}

bool FileSourceLoader::hasVisibleEntries(const jx::FilePath& path, FileVisibility visibility,
                                         uint32_t generation) const {
    for (jx::DirectoryIterator it(files_, path); it.isValid(); it.next()) {
        if (generation_.load() != generation) return false;
        // Uses the same filter as a listing, so a peek and a later load agree on what is shown.
        // The node is made just to get that answer and is deleted at once.
        if (ItemNodeFileBrowser* node = nodeForEntry(it, visibility, nullptr)) {
            delete node;
            return true;
        }
    }
    return false;
}

void FileSourceLoader::submitPeek(const std::shared_ptr<FileSourceLoader>& loader, const jx::FilePath& path,
                                  FileVisibility visibility) {
    // The generation is taken at submission and compared before, during and after the job. If it
    // was 4 and advanceGeneration makes it 5, the job stops with false, and the check in then
    // discards that false instead of reporting the folder as empty.
    const uint32_t generation = loader->generation_.load();
    std::shared_ptr<FileSourceLoader> self = loader;
    loader->peekPool_
        .submit([self, path, visibility, generation]() {
            if (self->generation_.load() != generation) return false;
            return self->hasVisibleEntries(path, visibility, generation);
        })
        .then([self, path, generation](const bool& found) {
            if (self->source_ && self->generation_.load() == generation)
                self->source_->applyPeekResult(path, found);
        });
}

void FileSourceLoader::submitDelete(const std::shared_ptr<FileSourceLoader>& loader,
                                    const jx::FilePath& path) {
    std::shared_ptr<FileSourceLoader> self = loader;
    loader->loadPool_.submit([self, path]() {
        const bool deleted = deletePathRecursive(self->files_, path);
        async::postToUIThread([self, path, deleted]() {
            // The source is looked at only here on the UI thread; it may have been detached while
            // the delete ran, and the result is then dropped.
            if (self->source_) self->source_->finishDelete(path, deleted);
        });
    });
}

void FileSourceLoader::submitTransfer(const std::shared_ptr<FileSourceLoader>& loader,
                                      const jx::FilePath& source, const jx::FilePath& destination, bool move,
                                      bool overwrite, bool removeSource) {
    std::shared_ptr<FileSourceLoader> self = loader;
    // The paths are captured by value because the caller's references need not last until the job
    // runs.
    loader->loadPool_.submit([self, source, destination, move, overwrite, removeSource]() {
        const TransferOutcome outcome = transferPath(self->files_, source, destination, move, overwrite);
        async::postToUIThread([self, source, destination, move, removeSource, outcome]() {
            if (self->source_)
                self->source_->finishTransfer(destination, removeSource, source, move, outcome);
        });
    });
}

void FileSourceLoader::cancelLoadTasks() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TaskPtr& task : loadTasks_) {
        task->cancelled.store(1);
        // The worker never touches the node, so its flags can be reset here while the listing is
        // still running; the worker notices cancelled at its next entry.
        if (task->node) task->node->flags = FileNodeFlags::Unloaded;
        task->node = nullptr;
    }
    loadTasks_.clear();
}

void FileSourceLoader::cancelReconcileTasks() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TaskPtr& task : reconcileTasks_) task->cancelled.store(1);
    reconcileTasks_.clear();
}

void FileSourceLoader::cancelLoadsUnder(ItemNodeFileBrowser* node, bool restore) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const TaskPtr& task : loadTasks_) {
        // Follows the parent links, so it has to run while the nodes and their ancestors still
        // exist.
        if (!task->node || !below(task->node, node)) continue;
        task->cancelled.store(1);
        if (restore) {
            // The subtree lives on: a folder part-filled by the load starts
            // again from nothing.
            task->node->clearChildren();
            task->node->flags = FileNodeFlags::Unloaded;
        }
        task->node = nullptr;
    }
    // Re-scans find their folder by path; only their flags live on the node.
    if (restore) node->flags &= ~(FileNodeFlags::Reconciling | FileNodeFlags::ReconcileAgain);
}

void FileSourceLoader::relistUnder(ItemNodeFileBrowser* node) {
    std::vector<ItemNodeFileBrowser*> folders;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const TaskPtr& task : loadTasks_) {
            if (!task->node || !below(task->node, node)) continue;
            task->cancelled.store(1);
            folders.push_back(task->node);
            // With its node cleared the task stays in the list until a later synchronize removes
            // it; rows it had not handed over are freed with it.
            task->node = nullptr;
        }
    }
    // Done after the lock is released, because submitReconcile takes the same non-recursive mutex.
    for (ItemNodeFileBrowser* folder : folders) {
        // Loading has to go before the re-scan is submitted: applyReconcileResult drops results
        // for a folder that is still loading. The other flags are made to match the rows that had
        // arrived.
        int32_t flags = folder->flags & ~(FileNodeFlags::Loading | FileNodeFlags::Empty);
        if (folder->folders.count() > 0) flags |= FileNodeFlags::HasFolders;
        if (folder->files.count() > 0) flags |= FileNodeFlags::HasFiles;
        if (folder->childCount() == 0) flags |= FileNodeFlags::Empty;
        folder->flags = flags;
        if (source_) source_->watchFolder(folder->path);
        submitReconcile(folder);
    }
}

void FileSourceLoader::removeTask(std::vector<TaskPtr>& list, const TaskPtr& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

void FileSourceLoader::synchronize() {
    // Cleared before the tasks are looked at. A worker that finishes during this pass then posts a
    // new call; cleared at the end, that worker's post could be swallowed and its rows left
    // waiting.
    syncPosted_.store(false);
    if (!source_) return;
    drainReconcileTasks();
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Works on a copy, since removeTask changes the list during the loop. The copy also keeps
        // a removed task alive until the pass ends.
        tasks = loadTasks_;
    }
    uint32_t budget = kRowsPerSync;
    bool more = false;
    for (const TaskPtr& task : tasks) {
        // Tested again for each task because the calls into the source may lead to its being
        // detached.
        if (!source_) return;
        ItemNodeFileBrowser* node;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            node = task->node;
        }
        if (!node || task->cancelled.load()) {
            if (node) node->flags &= ~FileNodeFlags::Loading;
            removeTask(loadTasks_, task);
            continue;
        }
        // Still being listed: it stays in the list, and its worker posts another synchronize when
        // done.
        if (!task->done.load()) continue;
        if (takeRows(*task, budget))
            more = true;
        else
            removeTask(loadTasks_, task);
    }
    // The rest comes in a newly posted call rather than a loop, so other UI work gets a turn
    // between batches.
    if (more) postSynchronize();
}

// The budget is shared by all tasks of one pass. With 700 folders and 100 files, the first pass
// takes 512 folders and no files; the second takes the remaining 188 folders and then, with 324
// left, all 100 files. A finished listing without rows completes even when the budget is used up.
bool FileSourceLoader::takeRows(Task& task, uint32_t& budget) {
    ItemNodeFileBrowser* node = task.node;
    const int32_t before = node->flags;
    const ItemIndex index = source_->indexOfNode(node);
    auto take = [&](std::vector<ItemNodeFileBrowser*>& from, uint64_t& taken, bool folders) {
        if (budget == 0 || taken >= from.size()) return;
        const uint32_t n = uint32_t(std::min<uint64_t>(from.size() - taken, budget));
        node->flags = (node->flags & ~FileNodeFlags::Empty) |
                      (folders ? FileNodeFlags::HasFolders : FileNodeFlags::HasFiles);
        jx::ListAutoDeleteOf<ItemNodeFileBrowser>& list = folders ? node->folders : node->files;
        // Files are numbered after all folders. As files wait until the last folder is in, each
        // batch is a plain append and no existing row moves.
        const int32_t at = folders ? node->folders.count() : node->childCount();
        // Viewers hear the range before the lists change and the end after it; in the second pass
        // of the example the folder range starts at 512 with 188 rows.
        source_->beginLoadedRows(index, ItemRangeList{{at, int32_t(n)}});
        list.reserve(list.count() + int32_t(n));
        for (uint32_t i = 0; i < n; ++i) {
            ItemNodeFileBrowser* child = from[size_t(taken + i)];
            child->parent = node;
            list.add(child);
        }
        taken += n;
        budget -= n;
        source_->endLoadedRows();
    };
    take(task.folders, task.foldersTaken, true);
    if (task.foldersTaken >= task.folders.size()) take(task.files, task.filesTaken, false);
    const bool untaken = task.foldersTaken < task.folders.size() || task.filesTaken < task.files.size();
    if (!untaken) {
        node->flags &= ~FileNodeFlags::Loading;
        // An empty folder is left with exactly this flag; all others are dropped.
        if (node->childCount() == 0) node->flags = FileNodeFlags::Empty;
        source_->watchFolder(node->path);
    }
    if (node->flags != before && !index.isRoot() && index.isValid()) source_->nodeChanged(index);
    return untaken;
}

void FileSourceLoader::drainReconcileTasks() {
    std::vector<TaskPtr> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks = reconcileTasks_;
    }
    for (const TaskPtr& task : tasks) {
        if (!source_) return;
        if (task->cancelled.load()) {
            removeTask(reconcileTasks_, task);
        } else if (task->done.load()) {
            // Off the list before it is applied, since applying may submit a new re-scan that is
            // added to the same list.
            removeTask(reconcileTasks_, task);
            applyReconcileResult(*task);
        }
    }
}

void FileSourceLoader::applyReconcileResult(Task& task) {
    // Looked up by path, not through the task's node pointer, because the node may have been
    // deleted during the scan. If the folder is gone or no longer loaded, the result is dropped
    // and the task frees its nodes.
    ItemNodeFileBrowser* node = source_->nodeAtPath(task.path);
    if (!node || !node->isFolder() || (node->flags & (FileNodeFlags::Unloaded | FileNodeFlags::Loading)))
        return;
    const int32_t before = node->flags;
    const bool again = node->flags & FileNodeFlags::ReconcileAgain;
    node->flags &= ~(FileNodeFlags::Reconciling | FileNodeFlags::ReconcileAgain);
    std::vector<ItemNodeFileBrowser*> folders, files;
    {
        std::lock_guard<std::mutex> lock(task.mutex);
        folders.swap(task.folders);
        files.swap(task.files);
    }
    mergeLevel(node, true, folders);
    mergeLevel(node, false, files);
    int32_t flags =
        node->flags & ~(FileNodeFlags::Empty | FileNodeFlags::HasFiles | FileNodeFlags::HasFolders);
    if (node->folders.count() > 0) flags |= FileNodeFlags::HasFolders;
    if (node->files.count() > 0) flags |= FileNodeFlags::HasFiles;
    if (node->childCount() == 0) flags |= FileNodeFlags::Empty;
    node->flags = flags;
    const ItemIndex index = source_->indexOfNode(node);
    // The two re-scan bits are masked out of the old flags, so a scan that found nothing new does
    // not report the folder as changed.
    if ((before & ~(FileNodeFlags::Reconciling | FileNodeFlags::ReconcileAgain)) != node->flags &&
        index.isValid() && !index.isRoot())
        source_->nodeChanged(index);
    // Works only because Reconciling was cleared above; otherwise the call would merely set the
    // flag again.
    if (again) submitReconcile(node);
}

// Walks two lists in natural order side by side. Existing a, c against scanned a, b gives a
// matched, b added and c vanished. The tree is changed only after the walk, as removing or
// inserting rows would shift the index e. Both lists must be sorted, or entries still present
// would be taken for vanished.
void FileSourceLoader::mergeLevel(ItemNodeFileBrowser* folder, bool folderList,
                                  std::vector<ItemNodeFileBrowser*>& scanned) {
    jx::ListAutoDeleteOf<ItemNodeFileBrowser>& existing = folderList ? folder->folders : folder->files;
    std::vector<std::pair<ItemNodeFileBrowser*, ItemNodeFileBrowser*>> matched;
    std::vector<ItemNodeFileBrowser*> vanished, added;
    int32_t e = 0;
    size_t s = 0;
    while (e < existing.count() || s < scanned.size()) {
        if (s == scanned.size()) {
            vanished.push_back(existing.get(e++));
        } else if (e == existing.count()) {
            added.push_back(scanned[s++]);
        } else {
            const int32_t c = naturalCompare(existing.get(e)->name, scanned[s]->name);
            if (c < 0)
                vanished.push_back(existing.get(e++));
            else if (c > 0)
                added.push_back(scanned[s++]);
            else
                matched.emplace_back(existing.get(e++), scanned[s++]);
        }
    }
    // Every scanned node is now in matched or added, which decide its fate below; the caller's
    // list must not keep them too.
    scanned.clear();
    for (auto& [old, fresh] : matched) {
        const jx::StatInfo& a = old->entry;
        const jx::StatInfo& b = fresh->entry;
        const bool same = a.size == b.size && a.modificationTime == b.modificationTime &&
                          a.creationTime == b.creationTime && a.kind == b.kind && old->label == fresh->label;
        if (!same) {
            // The old node stays and takes over the new facts, so its place in the tree and any
            // children already loaded survive the re-scan. The scanned twin is deleted either way.
            old->entry = b;
            old->label = fresh->label;
            source_->nodeChanged(source_->indexOfNode(old));
        }
        delete fresh;
    }
    for (ItemNodeFileBrowser* gone : vanished) {
        if (!source_) break;
        // The watch is ended while the node and its path are still at hand, before the node is
        // removed.
        if (folderList) source_->unwatchTree(gone->path);
        source_->removeGoneNode(source_->indexOfNode(gone));
    }
    // Taken after the removals, so that the index fits the tree the new rows go into.
    const ItemIndex parent = source_ ? source_->indexOfNode(folder) : ItemIndex{};
    for (ItemNodeFileBrowser* fresh : added) {
        if (source_)
            source_->insertNodeSorted(parent, fresh);
        else
            delete fresh;
    }
}

} // namespace qv
