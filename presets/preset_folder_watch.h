#pragma once
// Notices changes of the preset folder made by another program (a second
// instance on the same configuration folder, a file manager, a restore):
// new, renamed or deleted presets and banks, its writes of the metadata
// file, and the folder itself moved away, removed or put back.
//
// The folder and its bank sub-folders are watched through the file-system
// watcher; its deliveries (one per burst, on the UI thread) only mark the
// change, and the library's owner reloads when it next refreshes, so a
// flood of events costs one reload. A folder that is not there yet is
// waited for through the nearest folder above it that is there. Changes the program makes itself
// are reported too: the reload they cause writes nothing, so it ends there.
#include <cstdint>
#include <string>

#include "base/platform_file_system.h"

namespace qv {
class FileSystemWatcher;
struct ChangedDirectories;
} // namespace qv

namespace qva {

class PresetFolderWatch {
public:
    PresetFolderWatch() = default;
    ~PresetFolderWatch();
    PresetFolderWatch(const PresetFolderWatch&) = delete;
    PresetFolderWatch& operator=(const PresetFolderWatch&) = delete;

    // UI thread. Watches folder (a previous watch ends).
    void start(qv::FileSystemWatcher& watcher, const std::string& folder);
    void stop();
    // A change was delivered since the last take; the mark is cleared.
    bool takeChange();
    bool changePending() const { return changed_; }
    bool isWatching() const { return watcher_ != nullptr; }

private:
    static void delivered(void* user, qv::ChangedDirectories changed);
    void onDelivery(qv::ChangedDirectories changed);
    void watchFolder();
    void watchAbove();
    void followFolder();

    qv::FileSystemWatcher* watcher_ = nullptr;
    std::string folder_;
    std::string parent_;
    int32_t listener_ = 0;
    bool folderWatched_ = false;
    bool parentWatched_ = false;
    bool changed_ = false;
    // The watched folder's identity (its device and inode count): another
    // folder put at its path is watched anew.
    jx::FileIdentity identity_;
};

} // namespace qva
