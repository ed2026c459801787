/*
 * Turns a root path into rows, cell widgets and sorted children, and leaves the disk listing to a
 * FileSourceLoader. A node starts as Unloaded; a peek can first record whether it has anything to
 * show, and fetchChildren then queues the real listing. Each node keeps its folders and files in
 * two lists, and a row number counts through the folders first and then the files. Watcher reports
 * and peek results come back as paths, which are looked up again in the tree, so a node removed in
 * the meantime is simply not found. Load tasks are given node pointers instead, so they have to be
 * cancelled before nodes are freed.
 */
#include "ui/filebrowser/file_source.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "ui/core/box_layout.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

using Flags = FileNodeFlags;

// The normal form of a path without a trailing "/" (but "/" itself).
jx::ImmutableString comparable(const jx::FilePath& path) {
    jx::FilePath p = path;
    p.normalize();
    p.removeTrailingSlash();
    return p.text();
}

// Accepts null. A folder that has only been peeked at still carries Unloaded, so it does not count
// as loaded.
bool isLoadedFolder(const ItemNodeFileBrowser* node) {
    return node && node->isFolder() && !(node->flags & (Flags::Unloaded | Flags::Loading));
}

// Searches depth first and tests the widget itself before its children, so both a bare icon and an
// icon nested in a cell are found.
QVIcon* firstIconIn(QVWidget* widget) {
    if (!widget) return nullptr;
    if (auto* icon = jx::typedObjectCast<QVIcon>(widget)) return icon;
    for (QVWidget* child = widget->firstChild(); child; child = child->nextSibling())
        if (QVIcon* icon = firstIconIn(child)) return icon;
    return nullptr;
}

// The name column's cell: the entry's icon, then its name. The plain
// image-and-text row of the item source draws neither.
class FileNameCell : public QVBoxLayout {
    QVOBJECT(FileNameCell, QVBoxLayout)

public:
    FileNameCell() : QVBoxLayout(kAxisX) {
        setSpacing(4);
        setCrossAxisAlign(0);
        setGravity(kGravityLeft | kGravityRight);
        flags |= kIgnoreInput;
        icon.flags |= kIgnoreInput;
        name.flags |= kIgnoreInput;
        // A long name may shrink below its full width and then ends in an ellipsis, while the icon
        // keeps its size.
        name.setSqueezable(true);
        name.setEllipsisMode(kEllipsisEnd);
        name.setGravity(kGravityLeft | kGravityRight);
        insertChild(&icon, 0, nullptr, 0);
        insertChild(&name, 0, nullptr, 0);
    }
    // The icon and label are members, not heap objects. Members are destroyed before the base
    // class, so they must leave the child list here or the box would still hold pointers to dead
    // widgets.
    ~FileNameCell() override {
        if (name.parent) removeChild(&name, 0);
        if (icon.parent) removeChild(&icon, 0);
    }

    QVIcon icon;
    QVLabel name;
};

} // namespace

// A null watcher selects the process-wide one. The listener is registered last because
// onPathsChanged uses loader_, which must exist by then.
ItemSourceFileBrowser::ItemSourceFileBrowser(jx::VirtualFileSystem files, FileSystemWatcher* watcher)
    : files_(files), watcher_(watcher ? watcher : &FileSystemWatcher::instance()) {
    Node& root = rootItem();
    root.path = jx::FilePath::fromCString("/");
    root.entry.kind = uint8_t(jx::EntryKind::Directory);
    root.flags = Flags::Unloaded;
    loader_ = std::make_shared<FileSourceLoader>(this, files, fileBrowserThreadPool(2));
    listenerId_ = watcher_->addListener(&watcherListener, this);
}

// The listener goes first so that no change report reaches a half-destroyed source. Peeks are
// submitted with the shared_ptr itself, so the loader can outlive this object; detachSource
// therefore has to run before the pointer is dropped. The rows are cleared inside a reset so that
// attached views learn of it.
ItemSourceFileBrowser::~ItemSourceFileBrowser() {
    watcher_->removeListener(listenerId_);
    listenerId_ = 0;
    unwatchAll();
    stopAll();
    loader_->detachSource();
    loader_.reset();
    Node& root = rootItem();
    if (root.childCount() > 0) {
        beginReset();
        root.clearChildren();
        endReset();
    }
}

// Needs loader_ to be set, so the destructor calls it before the reset of that pointer.
// setRootPath and refresh call it before they free nodes.
void ItemSourceFileBrowser::stopAll() {
    loader_->cancelLoadTasks();
    loader_->cancelReconcileTasks();
    loader_->advanceGeneration();
}

// A static function with the plain signature addListener takes; user is the this pointer passed at
// registration.
void ItemSourceFileBrowser::watcherListener(void* user, ChangedDirectories changed) {
    static_cast<ItemSourceFileBrowser*>(user)->onPathsChanged(changed);
}

// ---- column texts ----

jx::ImmutableString ItemSourceFileBrowser::formatSize(int64_t size) {
    if (size == 0 || size == -1) return jx::ImmutableString();
    char text[32];
    std::snprintf(text, sizeof text, "%ju KB", uintmax_t((uint64_t(size) + 512) / 1024));
    return jx::ImmutableString(text);
}

// Local time, as the locale's date followed by hours and minutes. strftime returns 0 when the text
// does not fit, which gives an empty string; longer results are cut to 80 bytes.
jx::ImmutableString ItemSourceFileBrowser::formatFileTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm local;
    if (!localtime_r(&t, &local)) return jx::ImmutableString();
    char text[96];
    size_t n = std::strftime(text, sizeof text, "%x %R", &local);
    if (n > 80) n = 80;
    return jx::ImmutableString(jx::StringView(text, n));
}

// A missing node or a column outside 0 to 4 gives an unset variant. The label, when there is one,
// is shown in place of the name, but compareItems still sorts by the name.
jx::Variant ItemSourceFileBrowser::getItemValue(ItemIndex index, int32_t column) {
    jx::Variant v;
    const Node* node = itemOf(index);
    if (!node || column < 0 || column >= kColumnCount) return v;
    switch (column) {
    case 0:
        v.setString(node->label.empty() ? node->name : node->label);
        break;
    case 1:
        if (!node->isFolder()) v.setString(jx::ImmutableString(nameExtension(node->name)));
        break;
    case 2:
        v.setString(formatSize(node->entry.size));
        break;
    case 3:
        v.setString(formatFileTime(node->entry.modificationTime));
        break;
    default:
        v.setString(formatFileTime(node->entry.creationTime));
        break;
    }
    return v;
}

// An out-of-range column leaves out untouched. Only the name is writable, which matches
// setItemValue refusing the other columns.
void ItemSourceFileBrowser::describeColumn(int32_t column, ColumnInfo& out) {
    static const char* const kNames[kColumnCount] = {"Name", "Ext", "Size", "Modified", "Created"};
    if (column < 0 || column >= kColumnCount) return;
    out.name = jx::ImmutableString(kNames[column]);
    out.setReadOnly(column != 0);
}

uint32_t ItemSourceFileBrowser::getItemFlags(ItemIndex index) {
    const Node* node = itemOf(index);
    if (!node) return 0;
    // A peek that found nothing settles a folder just as a finished listing does, although the
    // folder is still marked Unloaded.
    const bool settled =
        !(node->flags & (Flags::Unloaded | Flags::Loading)) || (node->flags & Flags::PeekedEmpty);
    if (settled) return node->isFolder() ? 0x800 : 0;
    return node->isFolder() ? 0x900 : 0x100;
}

QVID ItemSourceFileBrowser::getItemImage(ItemIndex index, int32_t column) {
    const Node* node = itemOf(index);
    if (!node || column != 0) return QVID();
    // The drive type is tested before the folder flag, so a drive keeps its drive image even
    // though it can be opened like a folder.
    switch (node->entry.driveType) {
    case 1:
    case 2:
    case 3:
    case 5:
        return QVID("QVFileBrowser.DriveIcon");
    case 4:
        return QVID("QVFileBrowser.NetworkDriveIcon");
    default:
        return node->isFolder() ? QVID("QVFileBrowser.FolderIcon") : QVID("QVFileBrowser.FileIcon");
    }
}

// A reuse widget of another type, or null, fails the cast and a new widget is made. The text and
// icon classes are set on every call because a recycled widget may still show another item.
// Columns other than name and extension go to the base class.
QVWidget* ItemSourceFileBrowser::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                  ItemSourceViewer* viewer, int32_t& extra) {
    if (column == 1) {
        auto* label = jx::typedObjectCast<QVLabel>(reuse);
        if (!label) {
            label = new QVLabel;
            label->setSqueezable(true);
            label->setTextAlign(3);
        }
        label->setText(getItemString(index, 1));
        return label;
    }
    if (column != 0) return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    auto* cell = jx::typedObjectCast<FileNameCell>(reuse);
    if (!cell) cell = new FileNameCell;
    cell->name.setText(getItemString(index, 0));
    {
        const Node* node = itemOf(index);
        bool expanded = false;
        // Several views can share this source and differ in what they have open, so the state is
        // taken from the view whose viewer asked for the cell. With no match the folder is drawn
        // closed.
        if (node && node->isFolder())
            for (FileBrowserTreeViewI* view : treeViews_)
                if (view->viewer() == viewer) expanded = view->isShownExpanded(index);
        if (QVIcon* icon = firstIconIn(cell)) applyIconClass(icon, node, expanded);
    }
    return cell;
}

void ItemSourceFileBrowser::updateIcon(QVWidget* cell, ItemIndex index, bool expanded) {
    if (QVIcon* icon = firstIconIn(cell)) applyIconClass(icon, itemOf(index), expanded);
}

// The hook is asked first, and an empty answer falls through to the built-in classes. A null node
// skips the hook and gets just "fb-icon". The drive type outranks the rest: a folder with
// driveType 4 gets "fb-icon drive network" whether or not it is expanded.
void ItemSourceFileBrowser::applyIconClass(QVWidget* icon, const Node* node, bool expanded) {
    const char* classes = "fb-icon";
    if (node && iconHook_.function) {
        // Emptied before the call so that the answer for the previous item cannot pass for this
        // one's when the hook writes nothing.
        iconClasses_ = jx::ImmutableString();
        iconHook_.function(iconHook_.user, node, expanded, iconClasses_);
        if (!iconClasses_.empty()) {
            icon->setCssClass(iconClasses_);
            return;
        }
    }
    if (node) {
        const uint8_t drive = node->entry.driveType;
        if (drive == 4)
            classes = "fb-icon drive network";
        else if (drive == 1 || drive == 2 || drive == 3 || drive == 5)
            classes = "fb-icon drive";
        else if (!node->isFolder())
            classes = "fb-icon file";
        else
            classes = expanded ? "fb-icon folder open" : "fb-icon folder closed";
    }
    icon->setCssClass(jx::ImmutableString(classes));
}

// Does nothing for a folder that is no longer Unloaded. The task receives the node pointer, which
// is why removeItem and clearItems cancel load tasks before they free nodes.
void ItemSourceFileBrowser::fetchChildren(ItemIndex index) {
    Node* node = itemOf(index);
    if (node && (node->flags & Flags::Unloaded)) loader_->addLoadTask(node, node->path, visibility_);
}

uint32_t ItemSourceFileBrowser::getItemCapabilities(ItemIndex, int32_t) {
    return 1;
}

bool ItemSourceFileBrowser::setItemValue(ItemIndex index, int32_t column, const jx::Variant& value) {
    if (column != 0) return false;
    // A value that is not a string reaches renameNode as an empty name.
    return renameNode(index,
                      value.type() == jx::kVariantString ? value.stringRef().view() : jx::StringView());
}

// Null and repeated views are ignored. The views are not owned, and createItemWidget calls them,
// so each must be removed before it is destroyed.
void ItemSourceFileBrowser::addTreeView(FileBrowserTreeViewI* view) {
    if (view && std::find(treeViews_.begin(), treeViews_.end(), view) == treeViews_.end())
        treeViews_.push_back(view);
}

void ItemSourceFileBrowser::removeTreeView(FileBrowserTreeViewI* view) {
    treeViews_.erase(std::remove(treeViews_.begin(), treeViews_.end(), view), treeViews_.end());
}

// ---- navigation ----

ItemIndex ItemSourceFileBrowser::childAt(int32_t row, ItemIndex parent) {
    const Node* p = itemOf(parent);
    const Node* child = p ? p->childAt(row) : nullptr;
    return child ? ItemIndex{keyOf(child), this, row, 0} : ItemIndex{};
}

// An empty folder asks childAt for row -1, and sibling can likewise step one past either end; both
// rely on the node returning null for such rows.
ItemIndex ItemSourceFileBrowser::lastChild(ItemIndex parent) {
    const Node* p = itemOf(parent);
    return p ? childAt(p->childCount() - 1, parent) : ItemIndex{};
}

ItemIndex ItemSourceFileBrowser::sibling(ItemIndex index, int32_t step) {
    const Node* node = itemOf(index);
    if (!node || index.isRoot() || !node->parent) return {};
    // Steps from the row stored in the index without searching for the node, so an index kept
    // across an insert, removal or sort would lead to the wrong neighbour.
    const int32_t row = index.row + step;
    const Node* next = node->parent->childAt(row);
    return next ? ItemIndex{keyOf(next), this, row, 0} : ItemIndex{};
}

ItemIndex ItemSourceFileBrowser::parentOf(ItemIndex index) {
    const Node* node = itemOf(index);
    if (!node || index.isRoot()) return {};
    return indexOfNode(node->parent);
}

int32_t ItemSourceFileBrowser::childCount(ItemIndex parent) {
    const Node* p = itemOf(parent);
    return p ? p->childCount() : 0;
}

// An Unloaded folder has no child nodes yet, so the peek result stands in for them. Until a peek
// has found something, the answer is false.
bool ItemSourceFileBrowser::hasChildren(ItemIndex parent) {
    const Node* p = itemOf(parent);
    if (!p) return false;
    if (p->childCount() > 0) return true;
    return (p->flags & Flags::Unloaded) && (p->flags & Flags::PeekedNonEmpty);
}

// The root has no parent row and gets its own index. A node without a parent, such as one returned
// by detachNode, has row -1 and yields an invalid index.
ItemIndex ItemSourceFileBrowser::indexOfNode(const Node* node) {
    if (!node) return {};
    if (node == &rootItem()) return rootIndex();
    const int32_t row = rowOfNode(node);
    return row < 0 ? ItemIndex{} : ItemIndex{keyOf(node), this, row, 0};
}

int32_t ItemSourceFileBrowser::rowOfNode(const Node* node) {
    if (node == &rootItem()) return 0;
    return node && node->parent ? node->parent->rowOf(node) : -1;
}

// A folder maps to itself and a file to the folder that holds it; an index without a node falls
// back to the root.
ItemIndex ItemSourceFileBrowser::folderIndexFor(ItemIndex index) {
    const Node* node = itemOf(index);
    if (!node) return rootIndex();
    return node->isFolder() ? index : parentOf(index);
}

// ---- storage ----

ItemIndex ItemSourceFileBrowser::insertItemBefore(ItemIndex sibling, Node* node, bool silent) {
    Node* s = itemOf(sibling);
    Node* p = s ? s->parent : nullptr;
    if (!s || sibling.isRoot() || !p) {
        delete node;
        return {};
    }
    const ItemIndex parent = indexOfNode(p);
    const int32_t row = sibling.row;
    if (!silent) beginInsert(parent, ItemRangeList{{row, 1}});
    // Turns the combined row into a slot in one of the two lists: with 3 folders, row 1 is folder
    // slot 1 and row 5 is file slot 5 - 3 = 2.
    if (row < p->folders.count())
        p->folders.insertAt(node, row);
    else
        p->files.insertAt(node, row - p->folders.count());
    node->parent = p;
    if (!silent) endInsert();
    return {keyOf(node), this, row, 0};
}

ItemIndex ItemSourceFileBrowser::appendItem(ItemIndex parent, Node* node, bool silent) {
    Node* p = itemOf(parent);
    if (!p) {
        delete node;
        return {};
    }
    // A new folder goes after the last folder and so ahead of the files; a new file goes at the
    // very end. With 3 folders and 4 files the rows are 3 and 7.
    const int32_t row = node->isFolder() ? p->folders.count() : p->childCount();
    if (!silent) beginInsert(parent, ItemRangeList{{row, 1}});
    p->listFor(node).add(node);
    node->parent = p;
    if (!silent) endInsert();
    return {keyOf(node), this, row, 0};
}

void ItemSourceFileBrowser::removeItem(ItemIndex index, bool silent) {
    Node* node = itemOf(index);
    if (!node || index.isRoot() || !node->parent) return;
    Node* p = node->parent;
    const int32_t row = p->rowOf(node);
    if (row < 0) return;
    // No load task may write into the subtree once it is freed.
    loader_->cancelLoadsUnder(node, false);
    // Looked up before the node leaves its list, since the notification must describe the tree as
    // it still stands.
    const ItemIndex parent = indexOfNode(p);
    if (!silent) beginRemove(parent, ItemRangeList{{row, row}});
    p->listFor(node).removeAt(node->isFolder() ? row : row - p->folders.count());
    if (!silent) endRemove();
    // removeAt only takes the node out of the list, as detachNode also relies on, so it is freed
    // here, after the views have been told.
    delete node;
}

// Removes the node from the tree without freeing it: the caller owns the result and must insert or
// delete it. Null means that there was nothing to detach, and the root cannot be detached.
ItemSourceFileBrowser::Node* ItemSourceFileBrowser::detachNode(ItemIndex index) {
    Node* node = itemOf(index);
    if (!node || index.isRoot() || !node->parent) return nullptr;
    Node* p = node->parent;
    const int32_t row = p->rowOf(node);
    if (row < 0) return nullptr;
    beginRemove(indexOfNode(p), ItemRangeList{{row, row}});
    p->listFor(node).removeAt(node->isFolder() ? row : row - p->folders.count());
    endRemove();
    node->parent = nullptr;
    loader_->cancelLoadsUnder(node, true);
    return node;
}

// Load tasks are cancelled before the nodes they point to are freed. The root path stays, and
// marking the root Unloaded lets the next fetchChildren list it afresh.
void ItemSourceFileBrowser::clearItems() {
    unwatchAll();
    loader_->cancelLoadTasks();
    Node& root = rootItem();
    if (root.childCount() > 0) {
        beginReset();
        root.clearChildren();
        endReset();
    }
    root.flags = Flags::Unloaded;
}

// ---- order ----

int32_t ItemSourceFileBrowser::compareItems(Node* a, Node* b, int32_t column) {
    // Folders come before files whatever the column is.
    if (a->isFolder() != b->isFolder()) return a->isFolder() ? -1 : 1;
    switch (column) {
    case 0:
        return naturalCompare(a->name, b->name);
    case 1:
        return compareTexts(nameExtension(a->name).sv(), nameExtension(b->name).sv());
    case 2: {
        // The unsigned comparison makes a size of -1 the largest value, so such entries sort after
        // all others in ascending order.
        const auto sa = uint64_t(a->entry.size), sb = uint64_t(b->entry.size);
        return sa < sb ? -1 : (sa > sb ? 1 : 0);
    }
    case 3:
    case 4: {
        const int64_t ta = column == 3 ? a->entry.modificationTime : a->entry.creationTime;
        const int64_t tb = column == 3 ? b->entry.modificationTime : b->entry.creationTime;
        return ta < tb ? -1 : (ta > tb ? 1 : 0);
    }
    default:
        return 0;
    }
}

// Order 0 leaves the children alone, 2 sorts descending and other values ascending. The two lists
// are sorted apart, so folders stay on top in descending order too. The caller has to announce the
// reorder, as sortByColumn does.
bool ItemSourceFileBrowser::sortItemChildren(Node* node, int32_t order, int32_t column) {
    if (!node || order == 0) return false;
    auto sortList = [&](jx::ListAutoDeleteOf<Node>& list) {
        if (list.count() <= 1) return;
        std::stable_sort(list.begin(), list.end(), [&](Node* a, Node* b) {
            const int32_t c = compareItems(a, b, column);
            // Descending tests c > 0 and not "not less": equal items must compare false both ways
            // for std::stable_sort, and they keep their current order.
            return order == 2 ? c > 0 : c < 0;
        });
    };
    sortList(node->folders);
    sortList(node->files);
    return true;
}

bool ItemSourceFileBrowser::sortByColumn(int32_t order, int32_t column) {
    // A negative column means no sorting, which is reported as success without disturbing the
    // views.
    if (column < 0) return true;
    // Every view re-reads the root's rows after the reorder.
    beginReorder(ItemRefList{});
    const bool sorted = sortItemChildren(&rootItem(), order, column);
    endReorder();
    return sorted;
}

// The name filter applies to files only, and an entry that is neither a folder nor a regular file
// is not shown. The hidden test then applies to folders and files alike.
bool ItemSourceFileBrowser::isShown(const Node* node) const {
    const bool kindShown = node->isFolder() ? visibility_.showFolders
                                            : (node->entry.isFile() && visibility_.showFiles &&
                                               visibility_.fileNameMatches(node->name.sv()));
    if (!kindShown) return false;
    return !(node->entry.attributes & jx::kStatHidden) || visibility_.showHidden;
}

// Takes ownership of node. It is deleted, and an invalid index returned, when the parent is
// missing, the visibility settings hide the node, or the parent is not listed yet; adding a row to
// an unlisted folder would make it look partly filled.
ItemIndex ItemSourceFileBrowser::insertNodeSorted(ItemIndex parent, Node* node) {
    Node* p = itemOf(parent);
    if (!node) return {};
    if (!p || !isShown(node) || (p->flags & (Flags::Unloaded | Flags::Loading))) {
        delete node;
        return {};
    }
    jx::ListAutoDeleteOf<Node>& list = p->listFor(node);
    // The scan passes every name that sorts before the new one and stops at the first equal or
    // later name. With a.txt and c.txt present, b.txt gets slot 1, and 2 folders above make that
    // row 3.
    int32_t at = 0;
    while (at < list.count() && naturalCompare(list.get(at)->name, node->name) < 0) ++at;
    const int32_t row = node->isFolder() ? at : p->folders.count() + at;
    beginInsert(parent, ItemRangeList{{row, 1}});
    list.insertAt(node, at);
    node->parent = p;
    p->flags = (p->flags & ~Flags::Empty) | (node->isFolder() ? Flags::HasFolders : Flags::HasFiles);
    endInsert();
    return {keyOf(node), this, row, 0};
}

// Reads the entry from the file system now, on the calling thread. Returns null when the path does
// not exist; otherwise the caller owns the new node, for example to pass it to insertNodeSorted.
ItemSourceFileBrowser::Node* ItemSourceFileBrowser::nodeFromPath(const jx::FilePath& path) {
    jx::FilePath p = path;
    p.normalize();
    const jx::StatInfo info = files_.stat(p.view());
    if (!info.exists()) return nullptr;
    jx::FilePath bare = p;
    bare.removeTrailingSlash();
    return Node::make(info, jx::ImmutableString(bare.fileName()), jx::ImmutableString(), bare);
}

// ---- paths ----

ItemIndex ItemSourceFileBrowser::findNodeByPath(const jx::FilePath& path) {
    jx::FilePath wanted = path;
    wanted.normalize();
    const std::vector<jx::ImmutableString> parts = wanted.split();
    const std::vector<jx::ImmutableString> rootParts = rootItem().path.split();
    if (rootParts.size() > parts.size()) return {};
    for (size_t i = 0; i < rootParts.size(); ++i)
        if (!(rootParts[i] == parts[i])) return {};
    Node* node = &rootItem();
    for (size_t i = rootParts.size(); i < parts.size(); ++i) {
        Node* next = nullptr;
        for (int32_t row = 0; row < node->childCount() && !next; ++row)
            if (node->childAt(row)->name == parts[i]) next = node->childAt(row);
        if (!next) break;
        node = next;
    }
    return indexOfNode(node);
}

ItemSourceFileBrowser::Node* ItemSourceFileBrowser::nodeAtPath(const jx::FilePath& path) {
    Node* node = itemOf(findNodeByPath(path));
    // The comparison rejects the partial matches findNodeByPath returns, so in that case /a/b/c
    // gives null and not b.
    return node && comparable(node->path) == comparable(path) ? node : nullptr;
}

// Paths are stored in comparable form, so "/a/b" and "/a/b/" count as one folder and it is
// registered with the watcher just once.
void ItemSourceFileBrowser::watchFolder(const jx::FilePath& path) {
    const jx::ImmutableString p = comparable(path);
    if (std::find(watched_.begin(), watched_.end(), p) != watched_.end()) return;
    watched_.push_back(p);
    watcher_->watch(p.view(), false);
}

void ItemSourceFileBrowser::unwatchTree(const jx::FilePath& path) {
    const jx::ImmutableString p = comparable(path);
    jx::FilePath prefix = jx::FilePath::fromString(p);
    auto under = [&](const jx::ImmutableString& w) { return w == p || prefix.isPrefixOf(w.view()); };
    // The watcher is told before the list is compacted, because remove_if leaves the entries
    // behind its new end unspecified.
    for (const jx::ImmutableString& w : watched_)
        if (under(w)) watcher_->unwatch(w.view(), false);
    watched_.erase(std::remove_if(watched_.begin(), watched_.end(), under), watched_.end());
}

void ItemSourceFileBrowser::unwatchAll() {
    for (const jx::ImmutableString& w : watched_) watcher_->unwatch(w.view(), false);
    watched_.clear();
}

// A listed folder is rescanned. For an unlisted one only the peek matters: a running peek is
// marked to be repeated, and a finished one is dropped and asked for again. Paths that are not in
// the tree are skipped.
void ItemSourceFileBrowser::onPathsChanged(ChangedDirectories changed) {
    for (size_t i = 0; i < changed.count; ++i) {
        Node* node = nodeAtPath(jx::FilePath::fromString(changed.paths[i]));
        if (!node || !node->isFolder()) continue;
        if (isLoadedFolder(node)) {
            loader_->submitReconcile(node);
        } else if (node->flags & Flags::Peeking) {
            node->flags |= Flags::RecheckAfterPeek;
        } else if (node->flags & (Flags::PeekedEmpty | Flags::PeekedNonEmpty)) {
            node->flags &= ~(Flags::PeekedEmpty | Flags::PeekedNonEmpty);
            requestPeek(indexOfNode(node));
        }
    }
}

// ---- checks, root and refresh ----

void ItemSourceFileBrowser::requestPeek(ItemIndex index) {
    Node* node = itemOf(index);
    // Under the 0x385 mask no bit but Unloaded may be set, so a folder with any other of these
    // bits is refused. That is why onPathsChanged clears the old result before it calls this.
    if (!node || !node->isFolder() || (node->flags & 0x385) != Flags::Unloaded) return;
    node->flags |= Flags::Peeking;
    FileSourceLoader::submitPeek(loader_, node->path, visibility_);
}

// Finds the node by path, since it may have been removed or replaced while the peek ran. The
// result is also ignored if the folder is no longer Unloaded, as its real children then decide.
void ItemSourceFileBrowser::applyPeekResult(const jx::FilePath& path, bool found) {
    Node* node = nodeAtPath(path);
    if (!node) return;
    // Peeking is left out so that its removal alone does not count as a change. A first peek that
    // finds something goes from Unloaded to Unloaded plus PeekedNonEmpty, which differs and so
    // redraws the row.
    const int32_t before = node->flags & ~Flags::Peeking;
    node->flags &= ~Flags::Peeking;
    if (!(node->flags & Flags::Unloaded)) return;
    // The folder changed while the peek was running, so this answer may be out of date; it is
    // thrown away and a new peek started.
    if (node->flags & Flags::RecheckAfterPeek) {
        node->flags &= ~Flags::RecheckAfterPeek;
        requestPeek(indexOfNode(node));
        return;
    }
    node->flags &= ~(Flags::PeekedEmpty | Flags::PeekedNonEmpty);
    node->flags |= found ? Flags::PeekedNonEmpty : Flags::PeekedEmpty;
    const ItemIndex index = indexOfNode(node);
    if (node->flags != before && index.isValid() && !index.isRoot()) notifyItemChanged(index);
}

// Setting the current root again does nothing, so refresh is the way to force a new listing.
// Otherwise tasks stop before the old nodes are freed, and the whole change sits inside one reset
// so that views do not read a half-updated root. The new root starts Unloaded, with no folder
// watched.
void ItemSourceFileBrowser::setRootPath(const jx::FilePath& path) {
    jx::FilePath p = path;
    p.normalize();
    // The stored root path ends in "/", so the early return below also catches the same folder
    // given without it.
    p.withTrailingSlash();
    Node& root = rootItem();
    if (root.path == p) return;
    beginReset();
    stopAll();
    root.clearChildren();
    root.path = p;
    root.entry = jx::StatInfo{};
    root.entry.kind = uint8_t(jx::EntryKind::Directory);
    jx::FilePath bare = p;
    bare.removeTrailingSlash();
    root.name = jx::ImmutableString(bare.fileName());
    root.flags = Flags::Unloaded;
    unwatchAll();
    endReset();
}

// stopAll adds what clearItems does not do itself: it cancels reconcile tasks and advances the
// loader's generation before the nodes go.
void ItemSourceFileBrowser::refresh() {
    stopAll();
    clearItems();
}

} // namespace qv
