#pragma once
// QVFileBrowser: a tree view over its own ItemSourceFileBrowser, in tree
// mode (an expandable tree under the root folder) or list mode (the root
// folder's content), with up to five columns. It keeps a current path,
// reveals paths as their folders finish loading, peeks into unloaded
// folders in the background so that expanders are right, and shares its
// path with the path edit and parent-folder button of its group. The
// context menu, the file clipboard, deletion and drag and drop are in
// file_browser_actions.cpp. UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/message_queue.h"
#include "ui/core/drag_drop.h"
#include "ui/core/item_source_array_list.h"
#include "ui/filebrowser/file_source.h"
#include "ui/filebrowser/tree_view_adapter.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/properties/enum_types.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/button.h"

namespace qv {

class QVMenuWindow;

// The paths copied or cut in any file browser of the process.
struct FileClipboard {
    std::vector<jx::ImmutableString> paths;
    bool cut = false;
    // Made on first use; lives for the whole process.
    static FileClipboard& instance();
};

class QVFileBrowser : public QVTreeView, public MessageHandler {
    QVOBJECT(QVFileBrowser, QVTreeView)

public:
    static constexpr size_t kMaxPeekQueue = 100000;
    static constexpr int32_t kPeeksPerScan = 16;
    static constexpr int32_t kQueuedPerScan = 128;
    static constexpr double kPeekScanDelay = 0.25;
    static constexpr double kHoverExpandDelay = 0.5;
    static constexpr int32_t kDragFeedbackOffset = 15;

    QVFileBrowser();
    // Lists through the given registry and watcher (tests).
    QVFileBrowser(jx::VirtualFileSystem files, FileSystemWatcher* watcher);
    ~QVFileBrowser() override;

    // ---- tree view hooks ----
    void setTree(bool on) override;
    void onInlineEditEnded(const ItemIndex& item, int32_t column, bool committed) override;
    void onRowBound(QVVirtualTreeRow* row) override;
    void onRowExpansionChanged(QVVirtualTreeRow* row) override;
    jx::Rect rowRectOf(QVVirtualTreeRow* row, int32_t column, QVWidget* cell) override;
    void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                          SelectReason reason) override;

    // ---- own operations, in slot order ----
    virtual jx::ImmutableString rootPath();
    virtual void setRootFolder(const jx::ImmutableString& path, bool forced);
    virtual jx::ImmutableString currentPath();
    virtual void navigateTo(const jx::ImmutableString& path, bool checkFileSystem);
    virtual void buildContextMenu(MenuItemSource& menu, const ItemIndex& item);

    // ---- widget operations ----
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override;
    bool onEvent(WidgetEvent& event) override;
    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* info) override;
    void onMessageReceived(Message& message) override;

    // ---- settings ----
    void setColumnVisibility(FileBrowserColumnVisibility columns);
    FileBrowserColumnVisibility getColumnVisibility() const { return columnVisibility_; }
    void setShowFiles(bool on);
    bool getShowFiles() const { return source_.visibility().showFiles; }
    void setShowDirs(bool on);
    bool getShowDirs() const { return source_.visibility().showFolders; }
    void setShowHidden(bool on);
    bool getShowHidden() const { return source_.visibility().showHidden; }
    // The file extensions listed (FileVisibility::patterns); re-lists.
    void setFilePatterns(std::vector<std::string> patterns);
    const std::vector<std::string>& getFilePatterns() const { return source_.visibility().patterns; }
    void setReadOnly(bool on);
    bool getReadOnly() const { return readOnly_; }
    void refreshKeepingCurrent();

    // ---- menu, clipboard and drag and drop (file_browser_actions.cpp) ----
    void openContextMenu(const ItemIndex& item, WidgetPoint position);
    void onContextAction(QVID action);
    void copySelection();
    void pasteFiles();
    void deleteSelection();
    bool handleFileDrop(WidgetEvent& event);
    void startFileDrag(bool touch);

    ItemSourceFileBrowser& fileSource() { return source_; }
    MenuItemSource& menuItems() { return menu_; }
    bool isRevealPending() const { return pending_; }
    // Whether the pending reveal scrolls animated once its item is found.
    bool revealScrollsAnimated() const { return animateScroll_; }
    const jx::FilePath& pendingPath() const { return pendingPath_; }
    size_t peekQueueSize() const { return peekQueue_.size(); }
    bool isPeekPosted() const { return peekPosted_; }

private:
    // Hears the source after the tree view has handled each notification.
    class SourceListener : public ItemSourceViewer {
    public:
        explicit SourceListener(QVFileBrowser& browser) : browser_(browser) {}
        void onSourceDeleted() override {}
        void beforeSourceChange() override {}
        void afterSourceChange() override;
        void beginReset() override {}
        void endReset() override;
        void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
        void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
        void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
        void endRemove(const ItemIndex&, const ItemRangeList&) override {}
        void beginReorder(std::span<const ItemRef>) override {}
        void endReorder(std::span<const ItemRef>) override {}

    private:
        QVFileBrowser& browser_;
    };

    void construct();
    bool qualifiesForPeek(const ItemIndex& item);
    void queuePeeks(const ItemIndex& parent, const ItemRangeList& ranges);
    void schedulePeekScan();
    void runPeekScan();
    void continueReveal();
    // Expands the item's ancestors, outermost first, then scrolls it into
    // view, animated or at once.
    void revealItem(const ItemIndex& item, bool animated);
    void scrollToItem(const ItemIndex& item, bool animated);
    // Expands the item and lists its children when they are not loaded.
    void expandFolder(const ItemIndex& item);
    void loadRoot() { source_.fetchChildren(source_.rootIndex()); }
    void setUpColumns();
    bool interactionInProgress();
    bool isRootItem(const ItemIndex& item) { return item.isRoot() || item == source_.rootIndex(); }
    jx::ImmutableString pathOfItem(const ItemIndex& item);
    void selectedItems(std::vector<ItemIndex>& out, bool withRoot);
    bool handleListModeOpen(WidgetEvent& event);
    void reportOperationFailure(jx::StringView kind, const jx::FilePath& path);
    bool acceptDrop(const ItemIndex& target, const DragFileList& files, bool move);
    void hoverExpand(const ItemIndex& target);

    ItemSourceFileBrowser source_;
    FileBrowserTreeViewAdapter adapter_{*this};
    SourceListener listener_{*this};
    MenuItemSource menu_;
    WidgetSafePtrT<QVMenuWindow> menuWindow_;
    FileBrowserColumnVisibility columnVisibility_ = FileBrowserColumnVisibility::Name;
    bool pending_ = false;
    jx::FilePath pendingPath_;
    bool scrollWhenFound_ = false;
    bool animateScroll_ = false;
    bool contextMenuAllowed_ = true;
    bool confirmDelete_ = true;
    bool backgroundPeek_ = true;
    bool readOnly_ = false;
    bool peekPosted_ = false;
    std::vector<jx::ImmutableString> peekQueue_;
    ItemRef newFolder_;
    ItemRef hoveredFolder_;
    double hoverStart_ = 0;
};

// The edit field of a path group: what is typed is handed to the group's
// browsers as a folder path; a path from the group replaces its text.
class QVFileBrowserPathEdit : public QVEditField {
    QVOBJECT(QVFileBrowserPathEdit, QVEditField)

public:
    void setText(const jx::ImmutableString& text) override;
    void onChange() override;
};

// The parent-folder button of a path group.
class QVFileBrowserButtonParentDir : public QVButton {
    QVOBJECT(QVFileBrowserButtonParentDir, QVButton)

public:
    QVFileBrowserButtonParentDir();
    bool onEvent(WidgetEvent& event) override;
    void setText(const jx::ImmutableString& text) override { path_ = text; }
    jx::ImmutableString getText() const override { return path_; }

private:
    jx::ImmutableString path_;
};

// Hands a path to every other member of the origin's group: browsers
// navigate to it unchecked, other widgets take it as their text.
void syncPathGroup(const jx::ImmutableString& path, QVWidget* origin);

PropertyTable* fileBrowserPropertyTable();

} // namespace qv
