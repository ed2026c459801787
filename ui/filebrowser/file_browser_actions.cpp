// What a user does to files through the browser: the context menu and its
// actions, copy, cut and paste through the file clipboard, deletion after
// a confirmation, new folders named at once, failures shown in a dialog,
// and file drags out of and into the browser.
#include <cmath>
#include <cstdio>

#include "base/file_drag.h"
#include "base/wake_up.h"
#include "ui/filebrowser/file_browser.h"
#include "ui/menus/menu_window.h"
#include "ui/text/text_select.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

// Carries out what menu picks, confirmations and drags ask for, through the browser's item source.
// The ids given to the menu rows are the ones onContextAction tells apart, and it acts on the
// current item or the selection. Copy and cut fill the shared FileClipboard and paste reads it
// back, so files can pass from one browser to another. Pastes and drops both end in transferPaths,
// while deleting a selection is confirmed first and then goes to deleteNodes. Items that must last
// through a dialog, an inline edit or a hover are held as ItemRef and turned back into an index
// when needed.
const QVID kContextMenuId("filebrowser_ctxmenu");
constexpr uint32_t kSeparator = 2;
constexpr uint32_t kDisabled = 0x20;

void addRow(MenuItemSource& menu, const char* text, const char* id, uint32_t flags = 0) {
    menu.appendItem(menu.rootIndex(), new MenuItem(jx::ImmutableString(text), QVID(id), flags), false);
}

void addSeparator(MenuItemSource& menu) {
    menu.appendItem(menu.rootIndex(), new MenuItem(jx::ImmutableString("-"), QVID(), kSeparator), false);
}

// Lets two spellings of one folder compare equal: "/a/b/" and "/a/b" both become "/a/b".
// acceptDrop needs this for its comparisons.
jx::FilePath normalised(jx::StringView text) {
    jx::FilePath path = jx::FilePath::fromView(text);
    path.removeTrailingSlash();
    return path;
}

} // namespace

// ---- selection ----

void QVFileBrowser::selectedItems(std::vector<ItemIndex>& out, bool withRoot) {
    std::vector<ItemIndex> all;
    getSelectedItems(all);
    out.clear();
    for (const ItemIndex& item : all) {
        // The root is tested for by itself, so it gets past this line whatever isValid() says of
        // it. The next line then decides: copying and deleting leave the root out, a drag takes it
        // in.
        if (!item.isValid() && !item.isRoot()) continue;
        if (isRootItem(item) && !withRoot) continue;
        out.push_back(item);
    }
}

// ---- context menu ----

void QVFileBrowser::buildContextMenu(MenuItemSource& menu, const ItemIndex& item) {
    // A click on the root or on no item offers just Paste and New Folder, since the other actions
    // need an item to work on.
    const bool forItem = item.isValid() && !isRootItem(item);
    if (forItem) {
        addRow(menu, "Rename", "fb_rename");
        addSeparator(menu);
        addRow(menu, "Cut", "fb_cut");
        addRow(menu, "Copy", "fb_copy");
    }
    // Paste stays visible but disabled while the clipboard is empty. This is settled when the menu
    // is built, so pasteFiles checks for itself again.
    addRow(menu, "Paste", "fb_paste", FileClipboard::instance().paths.empty() ? kDisabled : 0);
    if (forItem) addRow(menu, "Delete", "fb_delete");
    addSeparator(menu);
    addRow(menu, "New Folder", "fb_newfolder");
}

void QVFileBrowser::openContextMenu(const ItemIndex& item, WidgetPoint position) {
    // A menu that is still open may be reading menu_, so it is detached before the rows are
    // cleared. Otherwise it would be left with indices of rows that are gone.
    if (QVMenuWindow* open = menuWindow_.get()) open->setSource(nullptr, ItemIndex::invalid());
    menu_.clearItems();
    buildContextMenu(menu_, item);
    if (menu_.childCount(menu_.rootIndex()) == 0) return;
    auto* window = new QVMenuWindow(this, kContextMenuId, 0);
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt(convertFromRoot(position), PopupPlacement::kBelow);
    request.source = &menu_;
    request.root = menu_.rootIndex();
    // Showing the menu can end with the window destroyed, so a guarded pointer is taken before the
    // call.
    WidgetSafePtrT<QVWidget> alive(window);
    menuWindow_ = window;
    if (window->showMenu(request)) return;
    // After a failed show the window is deleted here just when it still exists and no parent has
    // taken it; in the other cases a delete would be a second one.
    if (alive && !window->parent) delete window;
}

void QVFileBrowser::onContextAction(QVID action) {
    if (action == QVID("fb_newfolder")) {
        // The new folder goes into the folder the source names for the current item. Failing that,
        // the current item itself is the target, or the root when nothing is current.
        ItemIndex target = source_.folderIndexFor(currentItem());
        if (!target.isValid()) target = currentItem().isValid() ? currentItem() : source_.rootIndex();
        // The target is opened first, so that the new folder has a row that can be scrolled to and
        // edited.
        if (target.isValid() && !isRootItem(target)) expandFolder(target);
        const ItemIndex created = source_.createFolder(target);
        if (!created.isValid()) return;
        selectItem(created, SelectReason::Unknown);
        scrollItemIntoView(created);
        // Editing happens in the row's widget, and row changes wait until they are flushed. The
        // order is therefore select, scroll, flush, edit.
        flushPendingRowUpdates();
        // Set before the edit starts, so that onInlineEditEnded can tell the naming of a new
        // folder from a plain rename.
        newFolder_ = created;
        startInlineEdit(created, 0);
    } else if (action == QVID("fb_paste")) {
        pasteFiles();
    } else if (action == QVID("fb_delete")) {
        deleteSelection();
    } else if (action == QVID("fb_rename")) {
        const ItemIndex item = currentItem();
        if (!item.isValid() || isRootItem(item)) return;
        // Waiting row updates are applied before the lookup. If the item still has no row widget,
        // it is scrolled into view and the rows are flushed once more, so that the edit has a
        // widget to work in.
        flushPendingRowUpdates();
        if (!rowWidgetOf(item)) {
            scrollItemIntoView(item);
            flushPendingRowUpdates();
        }
        startInlineEdit(item, 0);
    } else if (action == QVID("fb_cut")) {
        copySelection();
        // This must follow copySelection(), which resets the flag to false.
        FileClipboard::instance().cut = true;
    } else if (action == QVID("fb_copy")) {
        copySelection();
    }
}

// Abandoning the name of a new folder removes that folder again, without a question. The mark is
// cleared at the end of whichever edit comes first, so it can't carry over to a later rename, and
// the comparison with item keeps an abandoned rename of something else from deleting anything.
void QVFileBrowser::onInlineEditEnded(const ItemIndex& item, int32_t column, bool committed) {
    QVTreeView::onInlineEditEnded(item, column, committed);
    const ItemIndex created = newFolder_.index();
    newFolder_ = ItemRef();
    if (!committed && created.isValid() && created == item) source_.deleteNodes({created});
}

// ---- clipboard ----

void QVFileBrowser::copySelection() {
    FileClipboard& clipboard = FileClipboard::instance();
    // The old contents go first, so copying with nothing selected leaves the file clipboard empty.
    clipboard.paths.clear();
    clipboard.cut = false;
    std::vector<ItemIndex> items;
    selectedItems(items, false);
    std::string text;
    for (const ItemIndex& item : items) {
        const jx::ImmutableString path = pathOfItem(item);
        if (path.empty()) continue;
        clipboard.paths.push_back(path);
        text.append(path.sv());
        text.push_back('\n');
    }
    // The paths also go out as plain text, each ended by a newline. With no path to copy, the text
    // clipboard keeps what it had.
    if (!clipboard.paths.empty()) copyTextToClipboard(jx::StringView(text.data(), text.size()));
}

void QVFileBrowser::pasteFiles() {
    FileClipboard& clipboard = FileClipboard::instance();
    if (clipboard.paths.empty()) return;
    ItemIndex target = source_.folderIndexFor(currentItem());
    if (!target.isValid()) target = currentItem().isValid() ? currentItem() : source_.rootIndex();
    source_.transferPaths(target, clipboard.paths, clipboard.cut, false);
    // A cut is good for one paste, since its paths name the places the files were moved from. A
    // copy stays and can be pasted again.
    if (clipboard.cut) {
        clipboard.paths.clear();
        clipboard.cut = false;
    }
}

// ---- deletion ----

void QVFileBrowser::deleteSelection() {
    std::vector<ItemIndex> items;
    selectedItems(items, false);
    if (items.empty()) return;
    // Indices can go stale while the question is open, so references are kept and resolved when
    // the answer comes.
    std::vector<ItemRef> refs(items.begin(), items.end());
    const ItemNodeFileBrowser* first = source_.nodeOf(items.front());
    MessageDialog dialog(MessageDialog::kYesNo, QVID());
    dialog.title = jx::ImmutableString("Delete");
    if (items.size() == 1) {
        dialog.message = jx::ImmutableString("Permanently delete '" + std::string(first->name.sv()) +
                                             "'? This cannot be undone.");
    } else {
        // The fixed text takes 49 characters, so even a ten-digit count fits with its terminator:
        // 60 of 96 bytes.
        char text[96];
        std::snprintf(text, sizeof text, "Permanently delete %d items? This cannot be undone.",
                      int(items.size()));
        dialog.message = jx::ImmutableString(text);
    }
    // The dialog may outlive the browser: its answer then deletes nothing.
    WidgetSafePtrT<QVFileBrowser> self(this);
    dialog.callback = [self, refs](QVID answer, QVMessageDialog*) {
        QVFileBrowser* browser = self.get();
        if (!browser || answer != QVID(MessageDialog::kYesId)) return;
        std::vector<ItemIndex> alive;
        // Items that vanished in the meantime are skipped, and if none is left the source isn't
        // called.
        for (const ItemRef& ref : refs)
            if (ref.index().isValid()) alive.push_back(ref.index());
        if (!alive.empty()) browser->source_.deleteNodes(alive);
    };
    dialog.showForWidget(this);
}

// Picks the text by the step that failed. A kind other than the three named gets the plain move
// message, so a new kind needs its own branch. "move-source" is the half-done move, where the file
// has arrived but the original is still there.
void QVFileBrowser::reportOperationFailure(jx::StringView kind, const jx::FilePath& path) {
    jx::FilePath bare = path;
    bare.removeTrailingSlash();
    const std::string name(bare.fileName().sv());
    MessageDialog dialog(MessageDialog::kOk, QVID());
    if (kind == jx::StringView("delete")) {
        dialog.title = jx::ImmutableString("Delete");
        dialog.message = jx::ImmutableString("Could not delete '" + name + "'.");
    } else if (kind == jx::StringView("copy")) {
        dialog.title = jx::ImmutableString("Copy");
        dialog.message = jx::ImmutableString("Could not copy '" + name + "'.");
    } else if (kind == jx::StringView("move-source")) {
        dialog.title = jx::ImmutableString("Move");
        dialog.message = jx::ImmutableString("Moved '" + name + "', but the original could not be removed.");
    } else {
        dialog.title = jx::ImmutableString("Move");
        dialog.message = jx::ImmutableString("Could not move '" + name + "'.");
    }
    dialog.showForWidget(this);
}

// ---- drag and drop ----

void QVFileBrowser::startFileDrag(bool touch) {
    std::vector<ItemIndex> items;
    selectedItems(items, true);
    std::vector<jx::ImmutableString> paths;
    for (const ItemIndex& item : items) {
        const jx::ImmutableString path = isRootItem(item) ? rootPath() : pathOfItem(item);
        if (!path.empty()) paths.push_back(path);
    }
    if (paths.empty()) return;
    // A mouse drag is offered to the platform first and falls back to the in-app drag if that
    // declines. A touch drag goes straight to the in-app one.
    if (!touch && qv::startFileDrag(paths, this)) return;
    // Adding 0.5 before the floor rounds the scaled offset to the nearest whole pixel: 12.5
    // becomes 13.
    const int32_t offset = int32_t(std::floor(float(kDragFeedbackOffset) * scale + 0.5f));
    QVDragHandlerWidget::startDrag(this, new DragFileList(std::move(paths)), new QVDragInfoTextWidget,
                                   {offset, offset});
}

// Tells whether a drop would do anything, without touching a file. One path that is the target or
// leads to it refuses the whole drop, as a folder can't go into itself. Moving something to where
// it already lies doesn't count, though copying it there does. Moving /a/x and /b/y onto /a is
// accepted because of y; moving x alone is not.
bool QVFileBrowser::acceptDrop(const ItemIndex& target, const DragFileList& files, bool move) {
    const ItemNodeFileBrowser* folder = source_.nodeOf(target);
    if (!folder || !folder->isFolder()) return false;
    const jx::FilePath targetPath = normalised(folder->path.view());
    bool counted = false;
    for (const jx::ImmutableString& text : files.paths) {
        if (text.empty()) continue;
        const jx::FilePath path = normalised(text.view());
        if (path == targetPath || path.isPrefixOf(targetPath)) return false;
        if (!move || !(normalised(path.parentPath()) == targetPath)) counted = true;
    }
    return counted;
}

// Opens a folder the drag rests on. No timer runs here: the first call notes folder and time, and
// a later call on the same folder expands it once kHoverExpandDelay has passed. Another folder
// starts the wait afresh.
void QVFileBrowser::hoverExpand(const ItemIndex& target) {
    const ItemNodeFileBrowser* node = source_.nodeOf(target);
    // The child count of an unloaded folder says nothing yet, so such a folder counts as
    // expandable unless a peek found it empty.
    const bool mayHaveChildren =
        node && node->isFolder() &&
        ((node->flags & FileNodeFlags::Unloaded) ? !(node->flags & FileNodeFlags::PeekedEmpty)
                                                 : node->childCount() > 0);
    if (!target.isValid() || isRootItem(target) || !mayHaveChildren || isExpandedOrDefault(target)) {
        hoveredFolder_ = ItemRef();
        return;
    }
    const double now = currentTime();
    if (hoveredFolder_.index() == target) {
        if (now - hoverStart_ >= kHoverExpandDelay) {
            expandFolder(target);
            hoveredFolder_ = ItemRef();
        }
        return;
    }
    hoveredFolder_ = target;
    hoverStart_ = now;
}

bool QVFileBrowser::handleFileDrop(WidgetEvent& event) {
    DragSession* session = getDragFiles(event);
    const auto* files = session ? jx::typedObjectCast<DragFileList>(session->getDragData()) : nullptr;
    // A drag without files is left to other handling; from here on the event is consumed, even
    // when the drop is refused.
    if (!files || files->paths.empty()) return false;
    if (event.type == kEventDragLeave) {
        clearDropTarget();
        hoveredFolder_ = ItemRef();
        return true;
    }
    ItemIndex row;
    int32_t position = 0;
    ItemIndex target;
    if (rowItemFromEvent(event, row, position) && row.isValid())
        target = source_.folderIndexFor(row);
    else
        target = currentItem().isValid() ? currentItem() : source_.rootIndex();
    // The type of the drag's source decides, so a drag from another file browser is a move too,
    // unless the modifiers ask for a copy. Files from elsewhere are copied.
    const bool fromBrowser = jx::typedObjectCast<QVFileBrowser>(session->getDragSource()) != nullptr;
    const bool move = fromBrowser && dropEffectFromModifiers(event.modifiers) != kDropCopy;
    const bool accepted = acceptDrop(target, *files, move);
    // Target and effect were worked out again from this very event, so the modifiers held at the
    // release are the ones that count.
    if (event.type == kEventDragDrop) {
        clearDropTarget();
        hoveredFolder_ = ItemRef();
        if (accepted) source_.transferPaths(target, files->paths, move, false);
        return true;
    }
    if (accepted) {
        if (isRootItem(target))
            clearDropTarget();
        else
            setDropTarget(target, kDropOnRow);
        session->setDropEffect(move ? kDropMove : kDropCopy);
        hoverExpand(target);
    } else {
        clearDropTarget();
        session->setDropEffect(kDropNone);
        hoveredFolder_ = ItemRef();
    }
    return true;
}

} // namespace qv
