/*
 * Carries a file dialog request from the caller to the installed presenter and the answer back to
 * one stored callback. A show call binds the owner, stores its callback and calls present;
 * deliverResult later picks the callback by its variant index. The owner link is what ties the two
 * halves together: once it is null, the answer is dropped. The presenter is shared by all requests
 * and guarded by a mutex.
 */
#include "platform/file_dialog_request.h"

#include <algorithm>
#include <mutex>

#include "base/file_path.h"
#include "base/virtual_file_system.h"

namespace qv {

namespace {
std::mutex gPresenterMutex;
FileDialogPresenter gPresenter;
} // namespace

void setFileDialogPresenter(FileDialogPresenter presenter) {
    std::lock_guard<std::mutex> lock(gPresenterMutex);
    gPresenter = std::move(presenter);
}

FileDialogRequest::FileDialogRequest(FileDialogKind kind) {
    options_.kind = static_cast<int32_t>(kind);
}

void FileDialogRequest::addFilter(jx::StringView name, std::span<const jx::StringView> patterns) {
    platform::FileDialogFilter filter;
    filter.name = jx::ImmutableString(name);
    for (jx::StringView p : patterns) filter.patterns.emplace_back(p);
    options_.filters.push_back(std::move(filter));
}

void FileDialogRequest::setInitialPath(jx::StringView text) {
    jx::FilePath path = jx::expandPath(text);
    jx::StatInfo info = jx::virtualFileSystem().stat(path.view());
    if (!info.isDirectory()) {
        // The file name must be taken before path is cut down to its directory part on the next
        // line.
        options_.fileName = jx::ImmutableString(path.fileName());
        path = jx::FilePath::fromView(path.directoryPart());
    }
    path.normalize();
    options_.folder = path.nativeText();
}

void FileDialogFolderMemory::startIn(platform::FileDialogOptions& options) const {
    if (options.folder.empty()) options.folder = folder_;
}

void FileDialogFolderMemory::remember(int32_t kind, std::span<const jx::ImmutableString> paths) {
    if (paths.empty() || paths[0].empty()) return;
    jx::FilePath path = jx::FilePath::fromView(paths[0].view());
    // A picked folder is itself the folder to remember; for other kinds the last part of the path
    // is a file name and is cut off.
    if (kind != int32_t(FileDialogKind::PickFolder)) path = jx::FilePath::fromView(path.directoryPart());
    path.normalize();
    // An empty result leaves the earlier folder in place.
    if (!path.nativeText().empty()) folder_ = path.nativeText();
}

bool FileDialogOwnerList::addListener(FileDialogOwnerLink* link) {
    if (released_) return false;
    links_.push_back(link);
    return true;
}

void FileDialogOwnerList::removeListener(FileDialogOwnerLink* link) {
    std::erase(links_, link);
}

void FileDialogOwnerList::release() {
    // Set before the links are told, so that addListener refuses a link which a deletion callback
    // tries to bind here.
    released_ = true;
    const std::vector<FileDialogOwnerLink*> links = std::move(links_);
    links_.clear();
    for (FileDialogOwnerLink* link : links) link->ownerDeleted();
}

bool FileDialogRequest::bindOwner(FileDialogOwnerI* widget) {
    // A null widget stops the show call before its callback is stored or a presenter runs.
    if (!widget) return false;
    owner_.set(widget);
    return true;
}

bool FileDialogRequest::present() {
    // The presenter is copied under the lock and called outside it, so it can itself call
    // setFileDialogPresenter without deadlock.
    FileDialogPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(gPresenterMutex);
        presenter = gPresenter;
    }
    return presenter ? presenter(*this) : false;
}

bool FileDialogRequest::showWithResultCallback(FileDialogOwnerI* widget, ResultCallback callback) {
    if (!bindOwner(widget)) return false;
    callback_.emplace<1>(std::move(callback));
    return present();
}

bool FileDialogRequest::showWithPathCallback(FileDialogOwnerI* widget, PathCallback callback) {
    if (!bindOwner(widget)) return false;
    callback_.emplace<2>(std::move(callback));
    return present();
}

bool FileDialogRequest::showWithPathsCallback(FileDialogOwnerI* widget, PathsCallback callback) {
    if (!bindOwner(widget)) return false;
    callback_.emplace<3>(std::move(callback));
    return present();
}

void FileDialogRequest::deliverResult(bool accepted, std::span<const jx::ImmutableString> paths) {
    if (!owner_.get()) return;
    switch (callback_.index()) {
    case 1: {
        // Only this callback also hears of a cancelled or failed dialog, with accepted false; the
        // two path callbacks run just for an accepted answer with at least one path.
        FileDialogResult result;
        result.kind = options_.kind;
        result.paths.assign(paths.begin(), paths.end());
        result.accepted = accepted;
        if (auto& cb = std::get<1>(callback_)) cb(result);
        break;
    }
    case 2:
        if (accepted && !paths.empty())
            if (auto& cb = std::get<2>(callback_)) cb(paths[0]);
        break;
    case 3:
        if (accepted && !paths.empty())
            if (auto& cb = std::get<3>(callback_)) cb(paths);
        break;
    default:
        break;
    }
}

} // namespace qv
