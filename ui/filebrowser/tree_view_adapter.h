#pragma once
// Lets a QVTreeView answer what the file browser's source asks of the tree
// views that show it.
#include "ui/filebrowser/file_source.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

class FileBrowserTreeViewAdapter : public FileBrowserTreeViewI {
public:
    explicit FileBrowserTreeViewAdapter(QVTreeView& view) : view_(view) {}
    ItemSourceViewer* viewer() override { return &view_.viewer(); }
    // The stored expansion: expand animations are not running in this view.
    bool isShownExpanded(const ItemIndex& index) override { return view_.isExpandedOrDefault(index); }
    void scrollItemIntoView(const ItemIndex& index) override { view_.scrollItemIntoView(index); }

private:
    QVTreeView& view_;
};

} // namespace qv
