#include "presets/preset_folder_watch.h"

#include "base/file_system_watcher.h"
#include "base/platform_file_system.h"
#include "presets/preset_files.h"

namespace qva {

namespace {

std::string watchedPath(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The nearest folder above path that is there; empty when none is.
std::string nearestFolderAbove(const std::string& path) {
    for (std::string up = parentFolderOf(path); !up.empty();
         up = up == "/" ? std::string() : parentFolderOf(up))
        if (isFolder(up)) return up;
    return {};
}

} // namespace

PresetFolderWatch::~PresetFolderWatch() {
    stop();
}

void PresetFolderWatch::start(qv::FileSystemWatcher& watcher, const std::string& folder) {
    stop();
    folder_ = watchedPath(folder);
    if (folder_.empty()) return;
    watcher_ = &watcher;
    listener_ = watcher.addListener(&PresetFolderWatch::delivered, this);
    // The nearest folder above that is there tells when the folder is made,
    // moved away, removed or put back; the folder itself, while it is
    // there, tells of its contents.
    watchAbove();
    if (isFolder(folder_)) watchFolder();
}

void PresetFolderWatch::watchAbove() {
    const std::string above = nearestFolderAbove(folder_);
    if (parentWatched_ && above == parent_) return;
    if (parentWatched_) watcher_->unwatch(jx::StringView(parent_.c_str()), false);
    parentWatched_ = false;
    parent_ = above;
    if (parent_.empty()) return;
    watcher_->watch(jx::StringView(parent_.c_str()), false);
    parentWatched_ = true;
    // A folder made between the check and the watch: the new watch's first
    // report finds it.
}

void PresetFolderWatch::stop() {
    if (!watcher_) return;
    watcher_->removeListener(listener_);
    if (folderWatched_) watcher_->unwatch(jx::StringView(folder_.c_str()), true);
    if (parentWatched_) watcher_->unwatch(jx::StringView(parent_.c_str()), false);
    watcher_ = nullptr;
    listener_ = 0;
    folderWatched_ = parentWatched_ = changed_ = false;
}

bool PresetFolderWatch::takeChange() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

void PresetFolderWatch::watchFolder() {
    watcher_->watch(jx::StringView(folder_.c_str()), true);
    folderWatched_ = true;
    jx::fileIdentity(folder_, identity_);
}

void PresetFolderWatch::delivered(void* user, qv::ChangedDirectories changed) {
    static_cast<PresetFolderWatch*>(user)->onDelivery(changed);
}

// The folder went (moved away or removed), came (made, moved or put back)
// or was replaced by another of its name: its watch follows the path, and
// the change is told.
void PresetFolderWatch::followFolder() {
    jx::FileIdentity now;
    const bool there = isFolder(folder_) && jx::fileIdentity(folder_, now);
    const bool same = there && now.device == identity_.device && now.inode == identity_.inode;
    if (folderWatched_ && !same) {
        watcher_->unwatch(jx::StringView(folder_.c_str()), true);
        folderWatched_ = false;
        changed_ = true;
    }
    if (!folderWatched_ && there) {
        watchFolder();
        changed_ = true;
    }
    watchAbove();
}

void PresetFolderWatch::onDelivery(qv::ChangedDirectories changed) {
    bool follow = false;
    for (size_t i = 0; i < changed.count; ++i) {
        const jx::StringView path = changed.paths[i].view();
        const std::string_view p(path.data(), path.length());
        if (folderWatched_ && p == folder_) changed_ = true;
        follow = follow || (parentWatched_ && p == parent_) || p == folder_;
    }
    if (follow) followFolder();
}

} // namespace qva
