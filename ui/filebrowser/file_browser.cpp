// The file browser widget: construction, root and current path, navigation
// and reveal, the background peeks into unloaded folders, and the event
// dispatch. Its settings are in file_browser_properties.cpp, its group in
// file_browser_group.cpp, its file actions in file_browser_actions.cpp.
#include "ui/filebrowser/file_browser.h"

#include "base/animation_manager.h"
#include "ui/core/widget_event.h"
#include "ui/menus/menu_window.h"
#include "ui/text/label.h"

namespace qv {

namespace {

const QVID kPeekScanMessage("fb_peek_scan");
const QVID kContextMenuId("filebrowser_ctxmenu");

jx::FilePath parentFolderOf(const jx::FilePath& path) {
    return jx::FilePath::fromView(path.parentPath());
}

// Works on copies because removing the slash changes the path. "/a/b/" and "/a/b" count as the
// same.
bool samePath(const jx::FilePath& a, const jx::FilePath& b) {
    jx::FilePath x = a, y = b;
    x.removeTrailingSlash();
    y.removeTrailingSlash();
    return x == y;
}

} // namespace

QVFileBrowser::QVFileBrowser() : source_(jx::virtualFileSystem(), nullptr) {
    construct();
}

QVFileBrowser::QVFileBrowser(jx::VirtualFileSystem files, FileSystemWatcher* watcher)
    : source_(files, watcher) {
    construct();
}

void QVFileBrowser::construct() {
    // The listener goes first so that it hears each notification after the
    // tree view (the last viewer attached is told first when a batch ends).
    listener_.setSource(&source_);
    setSource(&source_);
    source_.addTreeView(&adapter_);
    // The callback captures this, so the destructor takes it back before anything else of the
    // source is detached.
    source_.setOperationFailedCallback(
        [this](jx::StringView kind, const jx::FilePath& path) { reportOperationFailure(kind, path); });
    setColumnSizing(ColumnSizing::HeaderFixed);
    setKeyCycle(false);
    setColumnDistribution(LayoutDistribution::Gravity);
    setPaintRowSpaces(false);
    setSelectMode(ItemSelectMode::Single);
    setStickyScroll(true);
    setRowSpacing(0);
    setEditing(true);
    dropMode = 1;
    setShowExpanderWhenUnknown(true);
    setDragContentOnly(true);
    setColumnVisibility(columnVisibility_);
}

// Undoes construct() in reverse order while all members are still alive. Messages go first, so
// that no delayed peek scan reaches a destroyed browser. The menu window is held only by a safe
// pointer and may outlive the browser, so it loses its source here.
QVFileBrowser::~QVFileBrowser() {
    deleteAllMessages();
    if (QVMenuWindow* menu = menuWindow_.get()) menu->setSource(nullptr, ItemIndex::invalid());
    source_.setOperationFailedCallback(nullptr);
    source_.removeTreeView(&adapter_);
    setSource(nullptr);
    listener_.setSource(nullptr);
}

// ---- tree view hooks ----

void QVFileBrowser::setTree(bool on) {
    if (on == getTree()) return;
    QVTreeView::setTree(on);
    // Forced, because the root path is unchanged and setRootFolder would otherwise return early.
    setRootFolder(rootPath(), true);
}

void QVFileBrowser::onRowBound(QVVirtualTreeRow* row) {
    QVTreeView::onRowBound(row);
    // Binding a row only schedules a scan. The scan looks up the visible rows itself, so many rows
    // bound together cost one message.
    if (row && getTree() && backgroundPeek_ && qualifiesForPeek(row->item)) schedulePeekScan();
}

void QVFileBrowser::onRowExpansionChanged(QVVirtualTreeRow* row) {
    QVTreeView::onRowExpansionChanged(row);
    if (!row) return;
    if (isExpandedOrDefault(row->item)) source_.fetchChildren(row->item);
    if (QVWidget* cell = cellOfColumn(row, 0))
        source_.updateIcon(cell, row->item, isExpandedOrDefault(row->item));
}

jx::Rect QVFileBrowser::rowRectOf(QVVirtualTreeRow* row, int32_t column, QVWidget* cell) {
    jx::Rect rect = QVTreeView::rowRectOf(row, column, cell);
    if (column != 0 || !row || !cell) return rect;
    // Scrolling into view aligns to the item's text, not its icon.
    for (QVWidget* w = cell; w; w = QVWidget::nextInTree(w, cell, 0)) {
        if (!jx::typedObjectCast<QVLabel>(w)) continue;
        // With the cell at x 100 and its first label at x 124 the offset is 24: a 200 wide
        // rectangle moves right by 24 and shrinks to 176. A cell without a label keeps the full
        // rectangle.
        const int32_t offset = w->getRectInRoot().x - cell->getRectInRoot().x;
        rect.x += offset;
        rect.width = std::max(0, rect.width - offset);
        break;
    }
    return rect;
}

void QVFileBrowser::selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                                     SelectReason reason) {
    QVTreeView::selectionChanged(deselected, selected, reason);
    // ItemsLoaded is the reason continueReveal gives for its own selection; the group was already
    // told that path when the reveal began. Any other reason means a new choice, which cancels a
    // pending reveal.
    if (reason == SelectReason::ItemsLoaded) return;
    pending_ = false;
    if (getTree()) syncPathGroup(currentPath(), this);
}

// ---- paths ----

jx::ImmutableString QVFileBrowser::pathOfItem(const ItemIndex& item) {
    const ItemNodeFileBrowser* node = source_.nodeOf(item);
    return node ? node->path.text() : jx::ImmutableString();
}

jx::ImmutableString QVFileBrowser::rootPath() {
    return source_.rootPath().text();
}

void QVFileBrowser::setRootFolder(const jx::ImmutableString& path, bool forced) {
    jx::FilePath wanted = jx::FilePath::fromString(path);
    // Roots are compared with a trailing slash, so "/a" and "/a/" are the same root.
    wanted.withTrailingSlash();
    if (!forced && wanted == source_.rootPath()) return;
    if (wanted == source_.rootPath()) {
        // The same root reopened: the rows and expansion of the old mode
        // must not survive.
        source_.refresh();
        resetView();
    } else {
        source_.setRootPath(wanted);
    }
    loadRoot();
    // In list mode the root is the current path. In tree mode the selection is, and
    // selectionChanged tells the group.
    if (!getTree()) syncPathGroup(wanted.text(), this);
}

jx::ImmutableString QVFileBrowser::currentPath() {
    if (!getTree()) return rootPath();
    // While folders are still loading the target already counts as the current path, so the group
    // shows where the browser is heading.
    if (pending_) return pendingPath_.text();
    return pathOfItem(currentItem());
}

bool QVFileBrowser::interactionInProgress() {
    QVWidget* focused = QVWidget::getFocusedWidget();
    QVWidget* captured = QVWidget::getCapturedWidget();
    return (focused && (focused == this || QVWidget::isAncestorOf(this, focused))) ||
           (captured && (captured == this || QVWidget::isAncestorOf(this, captured)));
}

// Selects the path at once when its node is loaded; otherwise it stores the path as pending, and
// continueReveal finishes the work as listings arrive. A new call replaces an earlier pending
// reveal.
void QVFileBrowser::navigateTo(const jx::ImmutableString& text, bool checkFileSystem) {
    pending_ = false;
    pendingPath_ = jx::FilePath();
    jx::FilePath path = jx::FilePath::fromString(text);
    path.makeAbsolute();
    // Unchecked, the trailing slash alone tells a folder from a file: in list mode "/a/b/" opens
    // b, while "/a/b" opens "/a/" and looks for b in it.
    bool folder = path.endsWithSlash();
    if (checkFileSystem) {
        const jx::StatInfo info = source_.files().stat(path.view());
        // A path that does not exist leaves root and selection as they were.
        if (!info.exists()) return;
        folder = info.kind == uint8_t(jx::EntryKind::Directory);
        if (folder) path.withTrailingSlash();
    }
    const bool interaction = interactionInProgress();
    // An instant scope (a test driver, a layout pass that must not move)
    // suppresses the scroll animations.
    const AnimationManager* animations = animationManagerIfAny();
    const bool animate = !animations || animations->instantDepth() == 0;
    jx::FilePath wanted = path;
    if (getTree()) {
        // A file that the tree does not list is replaced by the folder holding it.
        if (!folder && !getShowFiles()) wanted = parentFolderOf(path);
    } else {
        setRootFolder(folder ? path.text() : parentFolderOf(path).text(), false);
    }
    const ItemIndex found = source_.findNodeByPath(wanted);
    const ItemNodeFileBrowser* node = source_.nodeOf(found);
    // The lookup may return a loaded ancestor instead of the path itself, so the node's own path
    // has to be compared.
    const bool exact = node && samePath(node->path, wanted);
    if (!exact) {
        selection.clearSelection(true);
        // Set after clearSelection, since selectionChanged resets pending_, and before
        // syncPathGroup, so that currentPath gives the new target.
        pending_ = true;
        pendingPath_ = wanted;
        scrollWhenFound_ = !interaction;
        animateScroll_ = animate;
        syncPathGroup(currentPath(), this);
    } else if (!isRootItem(found)) {
        selectItem(found, SelectReason::Unknown);
    }
    // While focus or mouse capture is inside the browser, nothing is expanded or scrolled here, so
    // the view does not move under the user's hands.
    if (interaction) return;
    const bool shown = found.isValid() && !isRootItem(found);
    if (getTree()) {
        // For an inexact match this lists the nearest loaded folder, and that listing brings
        // continueReveal its next step. An exact match on a folder is opened as well.
        if (shown && node->isFolder()) expandFolder(found);
        if (exact) {
            if (shown) revealItem(found, animate);
            return;
        }
    }
    if (shown) scrollItemIntoView(found);
}

void QVFileBrowser::revealItem(const ItemIndex& item, bool animated) {
    std::vector<ItemIndex> ancestors;
    for (ItemIndex p = source_.parentOf(item); p.isValid() && !isRootItem(p); p = source_.parentOf(p))
        ancestors.push_back(p);
    // The ancestors were gathered from the inside out, so they are walked backwards: for "/a/b/c"
    // below the root "/", first a, then b. The item itself is not expanded here.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) expandFolder(*it);
    scrollToItem(item, animated);
}

void QVFileBrowser::scrollToItem(const ItemIndex& item, bool animated) {
    if (animated)
        animateScrollToItem(item);
    else
        scrollItemIntoView(item);
}

void QVFileBrowser::expandFolder(const ItemIndex& item) {
    // The fetch below does not depend on this test, because an item can count as expanded by
    // default before its children are listed.
    if (!isExpandedOrDefault(item)) setExpanded(item, true);
    source_.fetchChildren(item);
}

// Takes one step of a pending reveal after each insert. If "/a/b/c" is wanted and only a is
// loaded, a's listing yields b, b is expanded, and its listing calls this again to find c. The
// reveal stays pending as long as the path is not found.
void QVFileBrowser::continueReveal() {
    if (!pending_) return;
    const ItemIndex found = source_.findNodeByPath(pendingPath_);
    const ItemNodeFileBrowser* node = source_.nodeOf(found);
    if (!node) return;
    if (!samePath(node->path, pendingPath_)) {
        // List mode shows only the root's content, so there is nothing deeper to open and the
        // reveal just waits.
        if (getTree() && !isRootItem(found)) expandFolder(found);
        return;
    }
    // Cleared before selecting, so that currentPath reads the selection again.
    pending_ = false;
    if (isRootItem(found)) return;
    if (!(currentItem() == found)) selectItem(found, SelectReason::ItemsLoaded);
    if (!scrollWhenFound_) return;
    if (getTree())
        revealItem(found, animateScroll_);
    else
        scrollToItem(found, animateScroll_);
}

void QVFileBrowser::setText(const jx::ImmutableString& text) {
    navigateTo(text, true);
}

jx::ImmutableString QVFileBrowser::getText() const {
    return const_cast<QVFileBrowser*>(this)->currentPath();
}

void QVFileBrowser::refreshKeepingCurrent() {
    // Kept as text because the refresh replaces the nodes that the item index refers to.
    const jx::ImmutableString current = pathOfItem(currentItem());
    source_.refresh();
    resetView();
    loadRoot();
    // Without a current item, or with the root as current, there is nothing to find again.
    if (current.empty() || samePath(jx::FilePath::fromString(current), source_.rootPath())) return;
    pendingPath_ = jx::FilePath::fromString(current);
    pending_ = true;
    scrollWhenFound_ = true;
    animateScroll_ = true;
}

// ---- peeks ----

bool QVFileBrowser::qualifiesForPeek(const ItemIndex& item) {
    const ItemNodeFileBrowser* node = source_.nodeOf(item);
    if (!node || !node->isFolder() || node->entry.driveType != 0) return false;
    // Each of these flags means the answer is known or on its way, so a folder is not asked about
    // twice.
    const int32_t busy = FileNodeFlags::Loading | FileNodeFlags::Peeking | FileNodeFlags::PeekedEmpty |
                         FileNodeFlags::PeekedNonEmpty;
    return (node->flags & FileNodeFlags::Unloaded) && !(node->flags & busy);
}

void QVFileBrowser::queuePeeks(const ItemIndex& parent, const ItemRangeList& ranges) {
    bool queued = false;
    for (const auto& [first, count] : ranges.pairs()) {
        for (int32_t row = first; row < first + count; ++row) {
            const ItemIndex child = source_.childAt(row, parent);
            const ItemNodeFileBrowser* node = source_.nodeOf(child);
            // Ends this range at its first item that is not a folder, which relies on folders
            // coming before files. A folder further on is still peeked once its row is bound.
            if (!node || !node->isFolder()) break;
            // Folders beyond the queue limit are skipped, not stored; they too get their peek when
            // their rows come into view.
            if (!qualifiesForPeek(child) || peekQueue_.size() >= kMaxPeekQueue) continue;
            // The path is queued, not the index, because rows may shift before the scan runs.
            peekQueue_.push_back(node->path.text());
            queued = true;
        }
    }
    if (queued) schedulePeekScan();
}

void QVFileBrowser::schedulePeekScan() {
    if (peekPosted_) return;
    // At most one scan message is under way. The flag takes the result of the post, so after a
    // failed post the next call tries again.
    peekPosted_ = postMessageDelayed(kPeekScanMessage, nullptr, kPeekScanDelay);
}

void QVFileBrowser::runPeekScan() {
    // Cleared first, or the rescheduling at the end would do nothing.
    peekPosted_ = false;
    if (!getTree()) {
        peekQueue_.clear();
        return;
    }
    // One budget serves visible rows first and the queue second: with 10 visible folders to peek,
    // 6 of the 16 requests remain for queued ones.
    int32_t budget = kPeeksPerScan;
    QVVirtualTreeRow* last = lastVisibleRow();
    for (QVVirtualTreeRow* row = firstVisibleRow(); row && budget > 0; row = row->nextRowInOrder(true)) {
        if (!isRootItem(row->item) && qualifiesForPeek(row->item)) {
            source_.requestPeek(row->item);
            --budget;
        }
        if (row == last) break;
    }
    // Entries are taken from the back, newest first. One that no longer qualifies uses no budget,
    // so the separate limit of 128 bounds the lookups in a single scan.
    for (int32_t taken = 0; taken < kQueuedPerScan && budget > 0 && !peekQueue_.empty(); ++taken) {
        const jx::FilePath path = jx::FilePath::fromString(peekQueue_.back());
        peekQueue_.pop_back();
        const ItemIndex found = source_.findNodeByPath(path);
        if (!isRootItem(found) && qualifiesForPeek(found)) {
            source_.requestPeek(found);
            --budget;
        }
    }
    if (!peekQueue_.empty()) schedulePeekScan();
}

void QVFileBrowser::onMessageReceived(Message& message) {
    if (QVID(message.id) == kPeekScanMessage) runPeekScan();
}

void QVFileBrowser::SourceListener::afterSourceChange() {
    browser_.setColumnVisibility(browser_.columnVisibility_);
}

void QVFileBrowser::SourceListener::endReset() {
    // The queued paths belong to the content just replaced.
    browser_.peekQueue_.clear();
}

void QVFileBrowser::SourceListener::endInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    // Peeks are queued before the reveal goes on, because the reveal may start loading one of
    // these folders. The tree view has already taken in the new rows, so they can be selected and
    // expanded.
    if (browser_.backgroundPeek_) browser_.queuePeeks(parent, ranges);
    browser_.continueReveal();
}

// ---- events ----

bool QVFileBrowser::handleListModeOpen(WidgetEvent& event) {
    if (getTree() || !source()) return false;
    ItemIndex item;
    if (event.type == kEventKeyDown && (event.key == key::kEnter))
        item = currentItem();
    else if (event.type == kEventClick && event.target == this && event.count % 2 == 0)
        item = event.item;
    else
        return false;
    const ItemNodeFileBrowser* node = source_.nodeOf(item);
    // Files are not handled here; the event goes on to the tree view.
    if (!node || !node->isFolder() || isRootItem(item)) return false;
    setRootFolder(node->path.text(), false);
    return true;
}

// The browser's own handling comes before the tree view's, and returning true keeps an event from
// it. Read-only mode blocks drops, the context menu, the shortcuts and dragging out, but folders
// can still be opened in list mode.
bool QVFileBrowser::onEvent(WidgetEvent& event) {
    const uint32_t type = event.type;
    if (!readOnly_ && type >= kEventDragEnter && type <= kEventDragDrop && handleFileDrop(event)) return true;
    if (contextMenuAllowed_ && !readOnly_ && type == kEventContextMenu && event.target == this) {
        const ItemIndex item = event.item;
        // An item outside the selection becomes the selection before the menu opens. One inside it
        // keeps the whole selection, so an action can cover several files.
        if (item.isValid() && !isRootItem(item) && !selection.isItemSelected(item))
            selectItem(item, SelectReason::Unknown);
        openContextMenu(item, {event.x, event.y});
        return true;
    }
    if (type == kEventClick && event.target && event.target->id == kContextMenuId) {
        // The clicked index belongs to the menu's items, not to the file source, so it is resolved
        // through menu_.
        onContextAction(menu_.getItemId(event.item));
        return true;
    }
    if (!readOnly_ && type == kEventShortcut) {
        const QVID command(uint32_t(event.refId));
        if (command == QVID("delete")) {
            deleteSelection();
            return true;
        }
        if (command == QVID("paste")) {
            pasteFiles();
            return true;
        }
        if (command == QVID("copy") || command == QVID("cut")) {
            copySelection();
            // A cut is a copy with a mark on the process-wide clipboard, set once the paths have
            // been copied.
            if (command == QVID("cut")) FileClipboard::instance().cut = true;
            return true;
        }
    }
    if (handleListModeOpen(event)) return true;
    if (!readOnly_ && type == kEventCustom && event.refId == QVID("drag_start").value &&
        event.target == this) {
        startFileDrag(event.touch != 0);
        return true;
    }
    return QVTreeView::onEvent(event);
}

} // namespace qv
