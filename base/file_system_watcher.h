#pragma once
// Tells the UI that the contents of watched folders changed.
//
// Watch requests are counted per folder path and handed to a back end that
// runs one thread of its own. The back end reports the watched folder (not
// the file) that changed; changes are collected under a mutex, each folder
// once, and delivered in one batch to the listeners on the UI thread through
// postToUIThread. A burst of changes before the UI thread runs gives one
// delivery. A watch reports its folder once when it begins: the request
// reaches the back end's thread some time after the caller listed the
// folder, and a change made in between would otherwise never be told.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/file_path.h"
#include "base/immutable_string.h"

namespace qv {

class FileSystemWatcher;

// The folders of one delivery.
struct ChangedDirectories {
    const jx::ImmutableString* paths;
    size_t count;
};

class FileSystemWatcherBackend {
public:
    virtual ~FileSystemWatcherBackend() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void addWatch(const jx::ImmutableString& path, bool recursive) = 0;
    virtual void removeWatch(const jx::ImmutableString& path) = 0;
    virtual void removeAll() = 0;
};

class FileSystemWatcher {
public:
    using ListenerFunction = void (*)(void* user, ChangedDirectories changed);

    struct WatchRecord {
        jx::ImmutableString path; // without a trailing "/"
        int32_t uses = 0;
        int32_t recursiveUses = 0;
    };

    struct WatchListener {
        ListenerFunction function = nullptr;
        void* user = nullptr;
        int32_t id = 0;
    };

    // Shared with the deliveries posted to the UI thread.
    struct Shared {
        std::mutex mutex;
        std::vector<jx::ImmutableString> changed;
        std::vector<WatchListener> listeners; // UI thread
        std::atomic<uint8_t> enabled{1};
        std::atomic<uint8_t> deliveryPosted{0};

        // UI thread: hands the collected folders to the listeners.
        void deliver();
    };

    // The process-wide watcher, made on first use.
    static FileSystemWatcher& instance();

    // A watcher of its own, on the inotify back end.
    FileSystemWatcher();
    // Takes the given back end (null: none; then nothing is watched).
    explicit FileSystemWatcher(std::unique_ptr<FileSystemWatcherBackend> backend);
    ~FileSystemWatcher();
    FileSystemWatcher(const FileSystemWatcher&) = delete;
    FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

    // UI thread.
    int32_t addListener(ListenerFunction function, void* user);
    void removeListener(int32_t id);
    void watch(jx::StringView path, bool recursive);
    void watch(const jx::FilePath& path, bool recursive) { watch(path.view(), recursive); }
    void unwatch(jx::StringView path, bool recursive);
    void unwatch(const jx::FilePath& path, bool recursive) { unwatch(path.view(), recursive); }

    // Back-end thread: records a change of the folder and posts one delivery
    // per burst.
    void reportChange(const jx::ImmutableString& directory);

    const std::vector<WatchRecord>& records() const { return records_; }
    bool isStarted() const { return started_; }
    // Folders reported and not yet delivered.
    size_t undeliveredCount() const;

private:
    static jx::ImmutableString trimmed(jx::StringView path);
    WatchRecord* find(const jx::ImmutableString& path);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<FileSystemWatcherBackend> backend_;
    bool started_ = false;
    std::vector<WatchRecord> records_;
    int32_t nextListenerId_ = 1;
};

// The Linux back end: inotify on a thread of its own, commands through a
// queue that an eventfd signals. A recursive watch holds one inotify watch
// per subfolder (new subfolders are added as they appear) and reports the
// watched root. A queue overflow counts as a change of every watched folder.
std::unique_ptr<FileSystemWatcherBackend> makeInotifyWatcherBackend(FileSystemWatcher* owner);

} // namespace qv
