#pragma once
// What UI code fills in to ask for a file dialog: texts, filters, the owner
// that must still exist when the answer comes, and one completion callback.
#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

#include "base/immutable_string.h"

namespace qv {

enum class FileDialogKind : int32_t { OpenFile = 0, OpenFiles = 1, SaveFile = 2, PickFolder = 3 };

struct FileDialogResult {
    int32_t kind = 0;
    std::vector<jx::ImmutableString> paths;
    bool accepted = false;
};

class FileDialogOwnerLink;

// What a dialog owner (a widget) offers: it links a listener and tells it
// when it is deleted (FileDialogOwnerLink::ownerDeleted).
class FileDialogOwnerI {
public:
    virtual ~FileDialogOwnerI() = default;
    // False when the owner refuses (it is being deleted).
    virtual bool addListener(FileDialogOwnerLink* link) = 0;
    virtual void removeListener(FileDialogOwnerLink* link) = 0;
};

// A safe pointer to the owner: null once the owner was deleted.
class FileDialogOwnerLink {
public:
    FileDialogOwnerLink() = default;
    FileDialogOwnerLink(const FileDialogOwnerLink& other) { set(other.owner_); }
    FileDialogOwnerLink& operator=(const FileDialogOwnerLink& other) {
        if (this != &other) set(other.owner_);
        return *this;
    }
    ~FileDialogOwnerLink() { set(nullptr); }

    void set(FileDialogOwnerI* owner) {
        if (owner == owner_) return;
        if (owner_) owner_->removeListener(this);
        owner_ = owner;
        if (owner_ && !owner_->addListener(this)) owner_ = nullptr;
    }
    FileDialogOwnerI* get() const { return owner_; }
    // Called by the owner while it is deleted; then runs the deletion
    // callback, which may destroy this link.
    void ownerDeleted() {
        owner_ = nullptr;
        std::function<void()> callback = onDeleted_;
        if (callback) callback();
    }
    // Runs when the owner is deleted; a copy of the link has none.
    void setDeletedCallback(std::function<void()> callback) { onDeleted_ = std::move(callback); }

private:
    FileDialogOwnerI* owner_ = nullptr;
    std::function<void()> onDeleted_;
};

// An owner that is no widget: it ties dialogs to the object that holds
// it, and drops their answers once released (at the latest when the owner
// itself goes). UI thread only, as the answers are.
class FileDialogOwnerList : public FileDialogOwnerI {
public:
    FileDialogOwnerList() = default;
    FileDialogOwnerList(const FileDialogOwnerList&) = delete;
    FileDialogOwnerList& operator=(const FileDialogOwnerList&) = delete;
    ~FileDialogOwnerList() override { release(); }
    bool addListener(FileDialogOwnerLink* link) override;
    void removeListener(FileDialogOwnerLink* link) override;
    // Every pending answer is dropped; no new dialog binds.
    void release();

private:
    std::vector<FileDialogOwnerLink*> links_;
    bool released_ = false;
};

} // namespace qv

namespace qv::platform {

struct FileDialogFilter {
    jx::ImmutableString name;
    std::vector<jx::ImmutableString> patterns; // extensions without "*."
};

struct FileDialogOptions {
    jx::ImmutableString title;
    int32_t kind = 0;
    jx::ImmutableString folder;
    jx::ImmutableString fileName;
    std::vector<FileDialogFilter> filters;
};

} // namespace qv::platform

namespace qv {

// The folder the last accepted dialog chose in: a dialog asked for without
// a start folder opens there, as a desktop's own chooser does.
class FileDialogFolderMemory {
public:
    // Gives options without a folder the remembered one.
    void startIn(platform::FileDialogOptions& options) const;
    // Notes the folder of an accepted answer: the chosen folder itself for
    // a folder dialog, else the first path's folder.
    void remember(int32_t kind, std::span<const jx::ImmutableString> paths);
    const jx::ImmutableString& folder() const { return folder_; }
    // The folder a program kept from an earlier run.
    void setFolder(jx::ImmutableString folder) { folder_ = std::move(folder); }

private:
    jx::ImmutableString folder_;
};

class FileDialogRequest;
// Hands a request to whoever shows dialogs (the UI context); answers
// whether the dialog was asked for. Unset: nothing is shown.
using FileDialogPresenter = std::function<bool(FileDialogRequest& request)>;
void setFileDialogPresenter(FileDialogPresenter presenter);

class FileDialogRequest {
public:
    using ResultCallback = std::function<void(const FileDialogResult&)>;
    using PathCallback = std::function<void(const jx::ImmutableString&)>;
    using PathsCallback = std::function<void(std::span<const jx::ImmutableString>)>;

    explicit FileDialogRequest(FileDialogKind kind = FileDialogKind::OpenFile);

    platform::FileDialogOptions& options() { return options_; }
    const platform::FileDialogOptions& options() const { return options_; }
    FileDialogOwnerI* owner() const { return owner_.get(); }
    // 0 none, 1 result, 2 one path, 3 all paths.
    size_t callbackIndex() const { return callback_.index(); }

    void setTitle(jx::StringView title) { options_.title = jx::ImmutableString(title); }
    void addFilter(jx::StringView name, std::span<const jx::StringView> patterns);
    // The folder, and for a path that is not a folder also the file name.
    void setInitialPath(jx::StringView path);

    bool showWithResultCallback(FileDialogOwnerI* widget, ResultCallback callback);
    bool showWithPathCallback(FileDialogOwnerI* widget, PathCallback callback);
    bool showWithPathsCallback(FileDialogOwnerI* widget, PathsCallback callback);

    void deliverResult(bool accepted, std::span<const jx::ImmutableString> paths);

private:
    bool bindOwner(FileDialogOwnerI* widget);
    bool present();

    platform::FileDialogOptions options_;
    FileDialogOwnerLink owner_;
    std::variant<std::monostate, ResultCallback, PathCallback, PathsCallback> callback_;
};

} // namespace qv
