// The file browser's settings: its property table, its resource-text
// attributes, the column visibility and the file visibility flags.
#include "base/node_tree.h"
#include "base/process_services.h"
#include "ui/creation/widgets_reader.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/lists/lists_library.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/widgets/button_properties.h"

namespace qv {

// Publishes the browser's settings as properties and applies them, whether they come from code,
// the property table or a resource text. The show flags and file patterns live in the item
// source's FileVisibility: their setters change a copy, write it back and refresh the list when
// the value differs. Column visibility and read-only are kept in the browser and passed on to the
// columns and the editing switch. onInflate goes through the same setters, so a resource text has
// the same effect as calls from code.
#define BROWSER_PROPERTY(var, key, setter, getter, label)                                                    \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVFileBrowser");                         \
    table.addProperty(&describeProperty(var, label, nullptr))

PropertyTable* fileBrowserPropertyTable() {
    static PropertyTable table(treeViewPropertyTable());
    static TableFillOnce filled;
    // The descriptors made by the macro are statics inside this lambda, so the addresses handed to
    // the table stay good after the fill has run.
    filled.run([] {
        using B = QVFileBrowser;
        BROWSER_PROPERTY(p0, "show-files", &B::setShowFiles, &B::getShowFiles, "Show Files");
        BROWSER_PROPERTY(p1, "show-dirs", &B::setShowDirs, &B::getShowDirs, "Show Directories");
        BROWSER_PROPERTY(p2, "show-hidden", &B::setShowHidden, &B::getShowHidden, "Show Hidden");
        // Not "columns": that is the list box's column list, kept in this table.
        BROWSER_PROPERTY(p3, "columns-vis", &B::setColumnVisibility, &B::getColumnVisibility,
                         "Column Visibility");
        BROWSER_PROPERTY(p4, "read-only", &B::setReadOnly, &B::getReadOnly, "Read Only");
    });
    return &table;
}

#undef BROWSER_PROPERTY

PropertyTable* QVFileBrowser::getProperties() {
    return fileBrowserPropertyTable();
}

void QVFileBrowser::setUpColumns() {
    std::vector<ColumnInfo> list(size_t(source_.getColumnCount()));
    // The columns are described in the source's own order, so a position in the list equals the
    // source's column number. setColumnVisibility counts on that when it matches bits to columns.
    for (int32_t i = 0; i < int32_t(list.size()); ++i) source_.describeColumn(i, list[size_t(i)]);
    setColumns(list);
}

// Bit i shows column i: a value of 5, binary 101, shows columns 0 and 2 and hides the rest.
// Without a source the call is dropped and the value is not stored.
void QVFileBrowser::setColumnVisibility(FileBrowserColumnVisibility visibility) {
    if (!source()) return;
    columnVisibility_ = visibility;
    // The columns must exist before they can be hidden, so they are made here if their count
    // doesn't match yet.
    if (columnCount() != source_.getColumnCount()) setUpColumns();
    const uint32_t bits = uint32_t(visibility);
    std::vector<ListColumn>& list = columns();
    for (int32_t i = 0; i < ItemSourceFileBrowser::kColumnCount && i < int32_t(list.size()); ++i) {
        list[size_t(i)].setHidden(!(bits & (1u << i)));
        if (i == 0) list[0].setExpand(true);
    }
    invalidateColumns();
    resetView();
    invalidateLayout(3, true);
}

namespace {

// One body serves the three flags through a pointer to member. The caller learns through changed
// whether to refresh, so setting the same value again costs no rebuild.
void changeVisibility(ItemSourceFileBrowser& source, bool FileVisibility::*flag, bool on, bool& changed) {
    FileVisibility v = source.visibility();
    changed = v.*flag != on;
    if (!changed) return;
    v.*flag = on;
    source.setVisibility(v);
}

} // namespace

void QVFileBrowser::setShowFiles(bool on) {
    bool changed = false;
    changeVisibility(source_, &FileVisibility::showFiles, on, changed);
    if (changed) refreshKeepingCurrent();
}

void QVFileBrowser::setShowDirs(bool on) {
    bool changed = false;
    changeVisibility(source_, &FileVisibility::showFolders, on, changed);
    if (changed) refreshKeepingCurrent();
}

void QVFileBrowser::setShowHidden(bool on) {
    bool changed = false;
    changeVisibility(source_, &FileVisibility::showHidden, on, changed);
    if (changed) refreshKeepingCurrent();
}

void QVFileBrowser::setFilePatterns(std::vector<std::string> patterns) {
    FileVisibility v = source_.visibility();
    // The lists are compared in order, so the same patterns in another order count as a change.
    if (v.patterns == patterns) return;
    v.patterns = std::move(patterns);
    source_.setVisibility(v);
    refreshKeepingCurrent();
}

void QVFileBrowser::setReadOnly(bool on) {
    readOnly_ = on;
    setEditing(!on);
}

void QVFileBrowser::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& log = info->logger ? *info->logger : threadLogger();
        // Each read falls back on the present value, so an attribute left out changes nothing.
        setShowFiles(node.readBool("show-files", getShowFiles(), log));
        setShowDirs(node.readBool("show-dirs", getShowDirs(), log));
        setShowHidden(node.readBool("show-hidden", getShowHidden(), log));
        setReadOnly(node.readBool("read-only", readOnly_, log));
        if (node.getNodeByPath("multiselect")) {
            const bool multi = node.readBool("multiselect", getSelectMode() == ItemSelectMode::Multi, log);
            setSelectMode(multi ? ItemSelectMode::Multi : ItemSelectMode::Single);
        }
        if (node.getNodeByPath("click-expand"))
            setSingleClickExpand(node.readBool("click-expand", getSingleClickExpand(), log));
        const jx::ImmutableString text = node.readStringInto("columns", jx::ImmutableString(), log);
        // Without a column text the visibility stays as it was. The order of the words below must
        // match the column numbers: "name size modified" sets bits 0, 2 and 3, which makes 13.
        if (!text.empty()) {
            // Substring reading: each column's word anywhere in the text.
            static constexpr const char* kWords[] = {"name", "ext", "size", "modified", "created"};
            uint32_t bits = 0;
            for (uint32_t i = 0; i < 5; ++i)
                if (text.sv().find(kWords[i]) != std::string_view::npos) bits |= 1u << i;
            setColumnVisibility(FileBrowserColumnVisibility(bits));
        }
    }
    QVTreeView::onInflate(info);
}

} // namespace qv
