#pragma once
// ItemSourceFileBrowser: the folders and files under a root path as a
// lazily filled tree. A folder's children are listed when a view asks for
// them, by the background loader; every listed folder is watched and
// re-scanned when the watcher reports a change. The browser's file
// operations (new folder, rename, delete, copy, move) live here too. UI
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/file_path.h"
#include "base/file_system_watcher.h"
#include "base/virtual_file_system.h"
#include "ui/core/item_source_array_list.h"
#include "ui/filebrowser/file_loader.h"
#include "ui/filebrowser/file_node.h"

namespace qv {

// What the source needs of a tree view that shows it: whether it shows an
// item expanded (its running expand animation's target state, else its
// stored state) and scrolling an item into view. The file browser widget
// registers an adapter over its tree view.
class FileBrowserTreeViewI {
public:
    virtual ~FileBrowserTreeViewI() = default;
    // The viewer the tree view is attached to the source with.
    virtual ItemSourceViewer* viewer() = 0;
    virtual bool isShownExpanded(const ItemIndex& index) = 0;
    virtual void scrollItemIntoView(const ItemIndex& index) = 0;
};

class ItemSourceFileBrowser : public ItemSourceArrayListBaseT<ItemNodeFileBrowser>, public FileLoaderClient {
    QVOBJECT(ItemSourceFileBrowser, ItemSourceArrayListBaseT<ItemNodeFileBrowser>)
    using Base = ItemSourceArrayListBaseT<ItemNodeFileBrowser>;

public:
    using FileVisibility = qv::FileVisibility;
    using Node = ItemNodeFileBrowser;

    // Sets the icon's class text; a non-empty text replaces the built-in
    // classes.
    struct IconClassHook {
        void (*function)(uint64_t user, const Node* node, bool expanded,
                         jx::ImmutableString& classes) = nullptr;
        uint64_t user = 0;
    };
    // kind: "delete", "copy", "move" or "move-source"; the path that failed.
    using OperationFailedCallback = std::function<void(jx::StringView kind, const jx::FilePath& path)>;

    static constexpr int32_t kColumnCount = 5;

    // Lists through the given registry (the process's by default) and is
    // told of changes by the given watcher (the process-wide one by default).
    explicit ItemSourceFileBrowser(jx::VirtualFileSystem files = jx::virtualFileSystem(),
                                   FileSystemWatcher* watcher = nullptr);
    ~ItemSourceFileBrowser() override;

    // ---- item source ----
    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return kColumnCount; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    uint32_t getItemFlags(ItemIndex index) override;
    QVID getItemImage(ItemIndex index, int32_t column) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    void fetchChildren(ItemIndex index) override;
    uint32_t getItemCapabilities(ItemIndex index, int32_t column) override;
    bool setItemValue(ItemIndex index, int32_t column, const jx::Variant& value) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override { return sibling(index, 1); }
    ItemIndex previousSibling(ItemIndex index) override { return sibling(index, -1); }
    ItemIndex parentOf(ItemIndex index) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;
    bool sortByColumn(int32_t order, int32_t column) override;
    ItemIndex insertItemBefore(ItemIndex sibling, Node* node, bool silent) override;
    ItemIndex appendItem(ItemIndex parent, Node* node, bool silent) override;
    void removeItem(ItemIndex index, bool silent) override;
    void clearItems() override;
    bool sortItemChildren(Node* node, int32_t order, int32_t column) override;
    int32_t compareItems(Node* a, Node* b, int32_t column) override;

    // ---- own operations ----
    void setRootPath(const jx::FilePath& path);
    const jx::FilePath& rootPath() { return rootItem().path; }
    void refresh();
    void setVisibility(FileVisibility visibility) { visibility_ = std::move(visibility); }
    const FileVisibility& visibility() const override { return visibility_; }
    void requestPeek(ItemIndex index);
    // Gives the first QVIcon under the cell widget its icon classes.
    void updateIcon(QVWidget* cell, ItemIndex index, bool expanded);
    // A null function removes the hook.
    void setIconClassHook(decltype(IconClassHook::function) function, uint64_t user) {
        iconHook_ = IconClassHook{function, user};
    }
    void setOperationFailedCallback(OperationFailedCallback callback) { onFailed_ = std::move(callback); }
    void addTreeView(FileBrowserTreeViewI* view);
    void removeTreeView(FileBrowserTreeViewI* view);

    // File operations.
    ItemIndex createFolder(ItemIndex index);
    bool renameNode(ItemIndex index, jx::StringView text);
    void deleteNodes(const std::vector<ItemIndex>& items);
    void transferPaths(ItemIndex target, const std::vector<jx::ImmutableString>& paths, bool move,
                       bool overwrite);
    // The folder joined with the name, or the first free "name copy",
    // "name copy 2" ... "name copy 99999"; the empty path when all are taken.
    jx::FilePath uniqueCopyPath(const jx::FilePath& folder, jx::StringView name);

    // Posted back by the loader.
    void finishTransfer(const jx::FilePath& destination, bool removeSource, const jx::FilePath& source,
                        bool move, TransferOutcome outcome) override;
    void finishDelete(const jx::FilePath& path, bool deleted) override;
    void afterRename(const jx::FilePath& path) override;
    void applyPeekResult(const jx::FilePath& path, bool found) override;
    void onPathsChanged(ChangedDirectories changed);

    // ---- shared with the loader and the file operations ----
    ItemIndex findNodeByPath(const jx::FilePath& path);
    // The node at exactly this path (trailing "/" aside), or null.
    Node* nodeAtPath(const jx::FilePath& path) override;
    ItemIndex indexOfNode(const Node* node) override;
    int32_t rowOfNode(const Node* node);
    ItemIndex folderIndexFor(ItemIndex index);
    ItemIndex insertNodeSorted(ItemIndex parent, Node* node) override;
    void beginLoadedRows(ItemIndex parent, const ItemRangeList& ranges) override {
        beginInsert(parent, ranges);
    }
    void endLoadedRows() override { endInsert(); }
    void nodeChanged(ItemIndex index) override { notifyItemChanged(index); }
    void removeGoneNode(ItemIndex index) override { removeItem(index, false); }
    Node* detachNode(ItemIndex index);
    Node* nodeFromPath(const jx::FilePath& path);
    void unwatchTree(const jx::FilePath& path) override;
    void watchFolder(const jx::FilePath& path) override;
    const std::vector<jx::ImmutableString>& watchedFolders() const { return watched_; }
    bool isShown(const Node* node) const;
    Node* nodeOf(const ItemIndex& index) { return itemOf(index); }
    const std::shared_ptr<FileSourceLoader>& loader() const { return loader_; }
    jx::VirtualFileSystem files() const { return files_; }

    // Column texts.
    static jx::ImmutableString formatSize(int64_t size);
    static jx::ImmutableString formatFileTime(int64_t seconds);

private:
    ItemIndex sibling(ItemIndex index, int32_t step);
    void unwatchAll();
    void stopAll();
    void applyIconClass(QVWidget* icon, const Node* node, bool expanded);
    void reportFailure(jx::StringView kind, const jx::FilePath& path);
    void rescanFolderOf(const jx::FilePath& path);
    bool moveShownNode(Node* node, const jx::FilePath& destination, ItemIndex target);
    static void watcherListener(void* user, ChangedDirectories changed);

    FileVisibility visibility_;
    std::shared_ptr<FileSourceLoader> loader_;
    int32_t listenerId_ = 0;
    std::vector<jx::ImmutableString> watched_;
    IconClassHook iconHook_;
    jx::ImmutableString iconClasses_;
    jx::VirtualFileSystem files_;
    FileSystemWatcher* watcher_;
    OperationFailedCallback onFailed_;
    std::vector<FileBrowserTreeViewI*> treeViews_;
};

} // namespace qv
