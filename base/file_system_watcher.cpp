/*
 * Watches folders with inotify and tells listeners on the UI thread which watched folders changed.
 * The watcher counts the uses of each path and sends the back end commands, which a worker thread
 * carries out; that thread alone owns the watch tables. Events travel back through reportChange,
 * which gathers distinct folders under a mutex and posts one delivery for all of them. The records
 * and the listener list have no lock, so they belong to the UI thread. The state a posted delivery
 * needs is shared by reference count, so that it outlives the watcher if necessary.
 */
#include "base/file_system_watcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <thread>
#include <unordered_map>

#include "base/block_allocator.h"
#include "base/run_loop.h"
#include "base/string_builder.h"
#include "base/wake_up.h"

namespace qv {

using jx::ImmutableString;
using jx::StringView;

// ---- Shared / FileSystemWatcher ------------------------------------------------

void FileSystemWatcher::Shared::deliver() {
    std::vector<ImmutableString> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The flag is cleared under the same lock that takes the list. A report arriving later
        // therefore finds 0 and posts a new delivery, and no folder is left in the list without
        // one.
        deliveryPosted.store(0);
        taken.swap(changed);
    }
    // After the lock is released, so that listeners can call back into the watcher. A delivery
    // that runs once the watcher is disabled drops what it took.
    if (!enabled.load() || taken.empty()) return;
    // Listeners may add or remove listeners while being called: walk a copy
    // and skip the ones that went away meanwhile.
    const std::vector<WatchListener> copy = listeners;
    // The view points into the local vector, so a listener must copy the paths it wants to keep
    // after the call.
    const ChangedDirectories view{taken.data(), taken.size()};
    for (const WatchListener& listener : copy) {
        bool registered = false;
        for (const WatchListener& l : listeners) {
            if (l.id == listener.id) {
                registered = true;
                break;
            }
        }
        if (registered && listener.function) listener.function(listener.user, view);
    }
}

FileSystemWatcher& FileSystemWatcher::instance() {
    static FileSystemWatcher watcher;
    return watcher;
}

FileSystemWatcher::FileSystemWatcher() : shared_(std::make_shared<Shared>()) {
    backend_ = makeInotifyWatcherBackend(this);
}

FileSystemWatcher::FileSystemWatcher(std::unique_ptr<FileSystemWatcherBackend> backend)
    : shared_(std::make_shared<Shared>()), backend_(std::move(backend)) {}

FileSystemWatcher::~FileSystemWatcher() {
    // Stopping comes first because it ends the source of reportChange calls; after that nothing
    // adds to the list cleared below. A delivery already posted still holds the shared state, sees
    // enabled at 0 and returns.
    if (backend_) backend_->stop();
    started_ = false;
    shared_->enabled.store(0);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->changed.clear();
    }
    backend_.reset();
    records_.clear();
}

int32_t FileSystemWatcher::addListener(ListenerFunction function, void* user) {
    // Ids come from a counter and are not handed out again on removal, which lets deliver tell a
    // removed listener from one added during the same round.
    const int32_t id = nextListenerId_++;
    shared_->listeners.push_back({function, user, id});
    return id;
}

void FileSystemWatcher::removeListener(int32_t id) {
    auto& listeners = shared_->listeners;
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->id == id) {
            listeners.erase(it);
            return;
        }
    }
}

// "/a/" and "/a" must find the same record; "/" alone is kept.
ImmutableString FileSystemWatcher::trimmed(StringView path) {
    if (path.length() > 1 && path[path.length() - 1] == '/')
        path = StringView(path.data(), path.length() - 1);
    return ImmutableString(path);
}

// The pointer leads into records_ and is invalid as soon as a record is added or erased.
FileSystemWatcher::WatchRecord* FileSystemWatcher::find(const ImmutableString& path) {
    for (WatchRecord& record : records_) {
        if (record.path == path) return &record;
    }
    return nullptr;
}

// Adds one use of the path and starts the back end on first need. The back end is called only when
// the path is new or its first recursive use arrives: after watch("/a", false) and watch("/a",
// true) the record has 2 uses, 1 of them recursive, and the folder was added again with the
// recursive flag.
void FileSystemWatcher::watch(StringView rawPath, bool recursive) {
    if (!backend_) return;
    const ImmutableString path = trimmed(rawPath);
    if (!started_) {
        if (backend_->start()) {
            started_ = true;
            shared_->enabled.store(1);
            // If an earlier start failed, records have piled up without a watch. They are added
            // now, before the new path gets its record, so that path isn't added twice.
            for (const WatchRecord& record : records_)
                backend_->addWatch(record.path, record.recursiveUses != 0);
        }
    }
    if (WatchRecord* record = find(path)) {
        const bool wasRecursive = record->recursiveUses != 0;
        ++record->uses;
        if (recursive) ++record->recursiveUses;
        if (!wasRecursive && record->recursiveUses != 0 && started_) backend_->addWatch(path, true);
        return;
    }
    records_.push_back({path, 1, recursive ? 1 : 0});
    if (started_) backend_->addWatch(path, recursive);
}

// Must be called with the same recursive flag as the matching watch, or the two counts drift
// apart. With 2 uses, 1 of them recursive, a recursive unwatch leaves 1 and 0, and the folder is
// added again as a plain watch.
void FileSystemWatcher::unwatch(StringView rawPath, bool recursive) {
    const ImmutableString path = trimmed(rawPath);
    WatchRecord* record = find(path);
    if (!record) return;
    const bool wasRecursive = record->recursiveUses != 0;
    if (recursive && record->recursiveUses != 0) --record->recursiveUses;
    --record->uses;
    if (record->uses > 0) {
        if (wasRecursive && record->recursiveUses == 0 && started_) backend_->addWatch(path, false);
        return;
    }
    // The record is gone after this line, so the call below uses the local path.
    records_.erase(records_.begin() + (record - records_.data()));
    if (started_) backend_->removeWatch(path);
}

// Called on the back end's worker thread, so it touches only the shared state. Reports of "/a",
// "/b" and "/a" before a delivery leave two entries and post once.
void FileSystemWatcher::reportChange(const ImmutableString& directory) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        bool known = false;
        for (const ImmutableString& path : shared_->changed) {
            if (path == directory) {
                known = true;
                break;
            }
        }
        if (!known) shared_->changed.push_back(directory);
        // The exchange returns 0 only to the first report since the last delivery; later ones rely
        // on the delivery that is already posted.
        post = shared_->deliveryPosted.exchange(1) == 0;
    }
    if (post) {
        // The task captures the shared state and not this, since it may run after the watcher is
        // destroyed.
        std::shared_ptr<Shared> shared = shared_;
        async::postToUIThread([shared]() { shared->deliver(); });
    }
}

size_t FileSystemWatcher::undeliveredCount() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->changed.size();
}

// ---- inotify back end ----------------------------------------------------------

namespace {

// IN_ONLYDIR makes adding a watch fail with ENOTDIR when the path is not a folder.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct WatchCommand {
    enum Kind { kAdd, kRemove, kRemoveAll, kStop };
    Kind kind;
    ImmutableString path;
    bool recursive;
};

// The public methods merely queue commands and wake the worker; the worker turns them into inotify
// watches and reads the events. Because the tables are used on that one thread, they need no lock,
// and the command queue is the only container both sides touch.
class InotifyWatcherBackend final : public FileSystemWatcherBackend {
public:
    explicit InotifyWatcherBackend(FileSystemWatcher* owner) : owner_(owner) {}
    ~InotifyWatcherBackend() override { stop(); }

    bool start() override {
        // Joins a previous worker and closes its descriptor, so start can be called repeatedly.
        stop();
        inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotifyFd_ < 0 || !commandEvent_.isValid()) {
            closeFd();
            return false;
        }
        // Set before start returns, because addWatch drops requests while it is 0 and the watcher
        // adds its paths right after starting.
        running_.store(1);
        worker_ = std::thread([this]() { workerThread(); });
        return true;
    }

    void stop() override {
        // The exchange lets one caller post the stop command and join. The descriptor is closed
        // only after the join, as the worker polls and reads it until then.
        if (running_.exchange(0) == 1) {
            post({WatchCommand::kStop, {}, false});
            if (worker_.joinable()) worker_.join();
        }
        closeFd();
    }

    void addWatch(const ImmutableString& path, bool recursive) override {
        if (running_.load()) post({WatchCommand::kAdd, normalized(path), recursive});
    }
    void removeWatch(const ImmutableString& path) override {
        if (running_.load()) post({WatchCommand::kRemove, normalized(path), false});
    }
    void removeAll() override {
        if (running_.load()) post({WatchCommand::kRemoveAll, {}, false});
    }

private:
    // One watched folder (with its subfolders when recursive).
    struct DirectoryWatch {
        ImmutableString path;
        bool recursive = false;
        int rootWd = -1;
        std::unordered_map<int, ImmutableString> wds; // watch descriptor -> folder path
    };
    struct PendingWatch {
        ImmutableString path;
        bool recursive;
    };

    // Adding and removing both pass through here, so that the exact comparison in activeWatch
    // finds the same folder again.
    static ImmutableString normalized(const ImmutableString& path) {
        StringView v = path.view();
        if (v.length() > 1 && (v[v.length() - 1] == '/' || v[v.length() - 1] == '\\'))
            v = StringView(v.data(), v.length() - 1);
        jx::StringBuilder b(v);
        for (size_t i = 0; i < b.length(); ++i) {
            if (b.data()[i] == '\\') b.data()[i] = '/';
        }
        return b.take();
    }

    void post(WatchCommand command) {
        {
            std::lock_guard<std::mutex> lock(commandMutex_);
            commands_.push_back(std::move(command));
        }
        // Signalled after the command is queued, so a worker that wakes up finds it.
        commandEvent_.signal();
    }

    void closeFd() {
        if (inotifyFd_ >= 0) close(inotifyFd_);
        inotifyFd_ = -1;
    }

    DirectoryWatch* activeWatch(const ImmutableString& path) {
        for (auto& watch : active_) {
            if (watch->path == path) return watch.get();
        }
        return nullptr;
    }

    // Adds one inotify watch for folder to the watch; answers errno on failure.
    int addDescriptor(DirectoryWatch& watch, const ImmutableString& folder) {
        // inotify returns the existing descriptor for a folder it already watches. When "/a" is
        // watched recursively and "/a/b" on its own, both watches hold the descriptor of "/a/b",
        // and wdOwners_ lists both.
        const int wd = inotify_add_watch(inotifyFd_, folder.c_str(), kWatchMask);
        if (wd < 0) return errno;
        watch.wds[wd] = folder;
        std::vector<DirectoryWatch*>& owners = wdOwners_[wd];
        bool listed = false;
        for (DirectoryWatch* w : owners) listed = listed || w == &watch;
        if (!listed) owners.push_back(&watch);
        return 0;
    }

    // Adds every folder below the given one, which must already have its own descriptor. A folder
    // that can't be opened is skipped without an error.
    void addSubtree(DirectoryWatch& watch, const ImmutableString& folder) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        std::vector<ImmutableString> children;
        while (dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            jx::StringBuilder child(folder.view());
            if (folder.length() != 1 || folder[0] != '/') child.appendChar('/');
            child.appendCString(name);
            ImmutableString childPath = child.take();
            struct stat st {};
            // lstat: symbolic links to folders are not followed (no cycles).
            if (lstat(childPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                children.push_back(std::move(childPath));
        }
        // The names are collected and the directory closed before descending, so a deep tree
        // doesn't hold one open directory per level.
        closedir(dir);
        for (const ImmutableString& child : children) {
            // The watch comes before the listing: a subfolder made in between is then seen by the
            // listing or by an event.
            if (addDescriptor(watch, child) == 0) addSubtree(watch, child);
        }
    }

    // Gives up one watch's share of a descriptor; the kernel watch goes only with the last owner.
    // Pass false when the kernel has already dropped it. watch.wds is left alone, because
    // closeWatch is iterating over it.
    void releaseDescriptor(DirectoryWatch& watch, int wd, bool removeFromKernel) {
        auto it = wdOwners_.find(wd);
        if (it == wdOwners_.end()) return;
        std::vector<DirectoryWatch*>& owners = it->second;
        for (auto o = owners.begin(); o != owners.end(); ++o) {
            if (*o == &watch) {
                owners.erase(o);
                break;
            }
        }
        if (owners.empty()) {
            wdOwners_.erase(it);
            if (removeFromKernel) inotify_rm_watch(inotifyFd_, wd);
        }
    }

    // Erasing the entry destroys the watch, so the caller must not use the pointer afterwards. The
    // descriptors are released first, since wdOwners_ holds raw pointers to it.
    void closeWatch(DirectoryWatch* watch, bool removeFromKernel) {
        for (auto& [wd, folder] : watch->wds) releaseDescriptor(*watch, wd, removeFromKernel);
        watch->wds.clear();
        for (auto it = active_.begin(); it != active_.end(); ++it) {
            if (it->get() == watch) {
                active_.erase(it);
                return;
            }
        }
    }

    // Keeps one entry per path; a recursive request upgrades it, and a plain one doesn't take that
    // back.
    void addPending(const ImmutableString& path, bool recursive) {
        for (PendingWatch& p : pending_) {
            if (p.path == path) {
                if (recursive) p.recursive = true;
                return;
            }
        }
        pending_.push_back({path, recursive});
    }

    void forgetPending(const ImmutableString& path) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->path == path) {
                pending_.erase(it);
                return;
            }
        }
    }

    void openWatch(const ImmutableString& path, bool recursive) {
        if (DirectoryWatch* existing = activeWatch(path)) {
            // An identical watch is left running and reports nothing.
            if (existing->recursive == recursive) return;
            closeWatch(existing, true); // reopened below with the new flag
        }
        auto watch = std::make_unique<DirectoryWatch>();
        watch->path = path;
        watch->recursive = recursive;
        const int err = addDescriptor(*watch, path);
        if (err != 0) {
            for (auto& [wd, folder] : watch->wds) releaseDescriptor(*watch, wd, true);
            // A folder that is not there is not remembered; anything else
            // (no permission, out of watches) is retried after the next command.
            if (err != ENOENT && err != ENOTDIR) addPending(path, recursive);
            return;
        }
        // wds holds just the folder's own descriptor at this point; after addSubtree, begin()
        // could be any subfolder's.
        watch->rootWd = watch->wds.begin()->first;
        if (recursive) addSubtree(*watch, path);
        forgetPending(path);
        active_.push_back(std::move(watch));
        // The caller listed the folder before asking (the request reached
        // this thread later still): what changed before now is unseen, so
        // the new watch reports its folder once.
        owner_->reportChange(path);
    }

    void runCommand(const WatchCommand& command) {
        switch (command.kind) {
        case WatchCommand::kAdd:
            openWatch(command.path, command.recursive);
            break;
        case WatchCommand::kRemove:
            // Forgotten before the retry below, which would otherwise open a folder nobody watches
            // any more.
            forgetPending(command.path);
            if (DirectoryWatch* watch = activeWatch(command.path)) closeWatch(watch, true);
            break;
        case WatchCommand::kRemoveAll:
            pending_.clear();
            while (!active_.empty()) closeWatch(active_.back().get(), true);
            break;
        case WatchCommand::kStop:
            break;
        }
        std::vector<PendingWatch> retry;
        // The list is swapped out because openWatch may put a failing path back into pending_
        // while the loop runs.
        retry.swap(pending_);
        for (const PendingWatch& p : retry) openWatch(p.path, p.recursive);
    }

    // Answers false when asked to stop.
    bool drainCommands() {
        // Consumed before the queue is taken: a command posted later signals again. The other way
        // round, its signal could be cleared while it is still queued.
        commandEvent_.consume();
        std::deque<WatchCommand> commands;
        {
            std::lock_guard<std::mutex> lock(commandMutex_);
            commands.swap(commands_);
        }
        for (const WatchCommand& command : commands) {
            if (command.kind == WatchCommand::kStop) return false;
            runCommand(command);
        }
        return true;
    }

    void handleEvent(const inotify_event& event) {
        // Tested first, because an overflow event carries the descriptor -1 and would find no
        // owner.
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: every watched folder may have changed.
            for (auto& watch : active_) owner_->reportChange(watch->path);
            return;
        }
        auto it = wdOwners_.find(event.wd);
        // Events still queued for a descriptor that was released, including the IN_IGNORED its
        // removal causes, end here.
        if (it == wdOwners_.end()) return;
        // A copy, since releasing descriptors changes the vector and can erase its map entry
        // during the loops below.
        const std::vector<DirectoryWatch*> owners = it->second;
        if (event.mask & IN_IGNORED) {
            // The folder went away (or its watch was removed): a watch whose
            // root went ends; a subfolder is only forgotten.
            for (DirectoryWatch* watch : owners) {
                watch->wds.erase(event.wd);
                releaseDescriptor(*watch, event.wd, false);
                if (watch->rootWd == event.wd) closeWatch(watch, true);
            }
            return;
        }
        if (event.mask & IN_MOVE_SELF) {
            // The folder now lies elsewhere: a watch is of a path, so a watch
            // whose root moved ends as one whose root was removed (no
            // IN_IGNORED follows a move); a moved subfolder is reported by
            // its parent's events.
            for (DirectoryWatch* watch : owners)
                if (watch->rootWd == event.wd) closeWatch(watch, true);
            return;
        }
        if (event.mask & IN_DELETE_SELF) return; // IN_IGNORED follows
        for (DirectoryWatch* watch : owners) {
            if (watch->recursive && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) &&
                event.len > 0) {
                auto folder = watch->wds.find(event.wd);
                if (folder != watch->wds.end()) {
                    jx::StringBuilder child(folder->second.view());
                    child.appendChar('/');
                    child.appendCString(event.name);
                    ImmutableString childPath = child.take();
                    // The new folder may already have content, so its subtree is listed once its
                    // own watch exists.
                    if (addDescriptor(*watch, childPath) == 0) addSubtree(*watch, childPath);
                }
            }
            // Reports the path that was asked for, even when the event came from a subfolder: a
            // change in "/a/b" under a recursive "/a" is reported as "/a".
            owner_->reportChange(watch->path);
        }
    }

    void readEvents() {
        // Aligned because the bytes are read in place as inotify_event structures.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(inotifyFd_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so the loop ends when no events are left instead of
            // waiting for more.
            if (n <= 0) return;
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                handleEvent(*event);
                // Records vary in size: the name of len bytes, padding included, follows the fixed
                // part.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Waits without a timeout for commands or events. On leaving, it closes its own watches and
    // empties the queue, so that a later start begins with clear tables.
    void workerThread() {
        pollfd fds[2] = {{commandEvent_.fd(), POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        bool keepGoing = true;
        while (keepGoing) {
            const int r = poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents & POLLIN) readEvents();
            if (fds[0].revents & POLLIN) keepGoing = drainCommands();
        }
        while (!active_.empty()) closeWatch(active_.back().get(), true);
        wdOwners_.clear();
        pending_.clear();
        {
            std::lock_guard<std::mutex> lock(commandMutex_);
            commands_.clear();
        }
        jx::releaseThreadAllocator();
    }

    FileSystemWatcher* owner_;
    int inotifyFd_ = -1;
    WakeEvent commandEvent_;
    std::thread worker_;
    std::atomic<uint8_t> running_{0};
    std::mutex commandMutex_;
    std::deque<WatchCommand> commands_;
    // Worker thread only.
    std::vector<std::unique_ptr<DirectoryWatch>> active_;
    std::vector<PendingWatch> pending_;
    // Maps a descriptor to its watches, each listed once. The pointers lead into active_, or to
    // the watch openWatch is still building.
    std::unordered_map<int, std::vector<DirectoryWatch*>> wdOwners_;
};

} // namespace

std::unique_ptr<FileSystemWatcherBackend> makeInotifyWatcherBackend(FileSystemWatcher* owner) {
    return std::make_unique<InotifyWatcherBackend>(owner);
}

} // namespace qv
