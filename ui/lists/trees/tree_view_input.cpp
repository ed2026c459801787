// The tree view's input and selection reactions: hover, presses and clicks
// by click mode, expansion by double press, sorting by a header click, the
// context menu with the row's item, keyboard and gamepad navigation, page
// and home/end keys, activation and the hit test past separators.
#include <algorithm>

#include "ui/core/widget_event.h"
#include "ui/lists/selection_range.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/lists/view_key_routing.h"

namespace qv {

namespace {

constexpr int32_t kKeyHome = 21, kKeyEnd = 22, kKeyF2 = 38;
constexpr int32_t kFocusReasonOther = 4;

bool isVertical(int32_t k) {
    return k == key::kUp || k == key::kDown || k == key::kGamepadUp || k == key::kGamepadDown;
}

bool isHorizontal(int32_t k) {
    return k == key::kLeft || k == key::kRight || k == key::kGamepadLeft || k == key::kGamepadRight;
}

} // namespace

// This is the inverse of the id that selectionChanged puts into an event's refId. It hashes the
// name of each reason from 0 through ItemsLoaded and returns the first match, so a reason numbered
// after ItemsLoaded would come back as Unknown, as does an id that matches no name.
SelectReason QVTreeView::selectReasonFromId(QVID id) {
    for (int32_t r = 0; r <= int32_t(SelectReason::ItemsLoaded); ++r)
        if (QVID(selectReasonName(SelectReason(r))) == id) return SelectReason(r);
    return SelectReason::Unknown;
}

// ---- selection reactions ----

void QVTreeView::refreshRowStates() {
    const bool focused = QVWidget::getFocusedWidget() == this;
    // Both pointers are cleared before the walk, because the current or first selected item may
    // have no row at the moment. They then stay null, and activateCurrent passes that null on as
    // the row.
    currentRow = nullptr;
    firstSelectedRow = nullptr;
    const ItemIndex current = selection.currentItem().index();
    const ItemIndex first = selection.firstSelectedItem().index();
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(false)) {
        // The validity test keeps a row without an item from matching when there is no current
        // item either, since two empty indexes could compare equal.
        const bool isCurrent = r->item.isValid() && r->item == current;
        if (isCurrent) currentRow = r;
        if (r->item.isValid() && r->item == first) firstSelectedRow = r;
        r->innerRow.setStateBits(kStateFocused, isCurrent && focused);
        r->innerRow.setStateBits(kStateSelected, r->item.isValid() && selection.isItemSelected(r->item));
    }
}

// Rows are brought up to date first and the Changed event goes out last, so its handlers find the
// row states either refreshed or marked stale.
void QVTreeView::selectionChanged(const SelectionRangeSet&, const SelectionRangeSet&, SelectReason reason) {
    if (engine.passContext) engine.passContext->forget();
    // A selection still bound to another source describes items this view does not show, so
    // neither rows nor listeners hear of it.
    if (!source() || selection.source() != source()) return;
    // While changes are pending the rows may not match the items yet. The refresh is then put off
    // by setting rowStatesStale instead of walking the rows now.
    if (!engine.changesPending)
        refreshRowStates();
    else
        rowStatesStale = 1;
    // Inserting, removing and sorting items shift the selection without the user choosing
    // anything. The rows are updated above, but no Changed event is sent.
    if (reason == SelectReason::ItemsInserted || reason == SelectReason::ItemsRemoved ||
        reason == SelectReason::ItemsSorted)
        return;
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.item = selection.firstSelectedItem().index();
    changed.refId = QVID(selectReasonName(reason)).value;
    invokeEvent(this, changed);
}

void QVTreeView::currentItemChanged(const ItemIndex&, const ItemIndex&, SelectReason) {
    if (!source() || selection.source() != source()) return;
    if (!engine.changesPending)
        refreshRowStates();
    else
        rowStatesStale = 1;
}

void QVTreeView::onFocusChanged(bool focused, int32_t reason) {
    QVListBoxBase::onFocusChanged(focused, reason);
    // The base class reacts first. Just the current row carries the focused state, so it is the
    // one row to update when the view gains or loses the keyboard.
    if (QVVirtualTreeRow* r = currentRow.get()) r->innerRow.setStateBits(kStateFocused, focused);
}

// ---- helpers ----

bool QVTreeView::isNavigable(const ItemIndex& item) const {
    // Any one of the bits in 0x63 rules an item out. Flags of 0x900 pass, because 0x900 & 0x63 is
    // 0, while 0x902 leaves 0x2 and fails.
    return item.isValid() && item.source && !(item.source->getItemFlags(item) & 0x63);
}

bool QVTreeView::selectable(SelectReason reason) const {
    return selection.canSelectFor(source(), selectMode, reason);
}

// Climbs from the widget through its parents and lets the nearest row decide. If that row belongs
// to another view, such as one nested in a cell, the result is null and the climb does not go on
// to an outer row.
QVVirtualTreeRow* QVTreeView::rowOfWidget(QVWidget* w) {
    for (; w && w != this; w = w->parent)
        if (auto* r = jx::typedObjectCast<QVVirtualTreeRow>(w)) return r->view == this ? r : nullptr;
    return nullptr;
}

// The outermost subtree that is closing around the item, if any.
static const TreeExpandAnim* closingAround(const std::vector<TreeExpandAnim*>& runs, const ItemIndex& item) {
    const TreeExpandAnim* found = nullptr;
    for (const TreeExpandAnim* a : runs) {
        const ItemIndex head = a->item.index();
        if (a->expanding || !head.isValid() || !isItemAncestor(head, item)) continue;
        // A candidate that lies above the one found so far replaces it, so nested closing runs
        // give the outermost item whatever their order in the list.
        if (!found || isItemAncestor(head, found->item.index())) found = a;
    }
    return found;
}

// A subtree that is closing keeps its rows until the run ends, but the keys
// never land in it: going back stops on its item, going on skips it.
ItemIndex QVTreeView::navigationTarget(const ItemIndex& item, bool forward) {
    ItemIndex target = item;
    // Going forward, each round skips one closing subtree and may land in the next one, so two
    // closing neighbours take two rounds. The number of runs bounds the loop.
    for (size_t tries = expandAnimations.size(); tries > 0 && target.isValid(); --tries) {
        const TreeExpandAnim* closing = closingAround(expandAnimations, target);
        if (!closing) break;
        const ItemIndex head = closing->item.index();
        // One round is enough going back: the head is that of the outermost closing subtree, so no
        // other closing run surrounds it.
        if (!forward) return head;
        const ItemIndex last = treeState.lastVisibleDescendant(head);
        // Steps from the last row of the closing subtree to the next navigable item. When nothing
        // follows, the target becomes invalid, and callers have to test for that.
        target = treeState.nextNavigableItem(last.isValid() ? last : head);
    }
    return target;
}

ItemIndex QVTreeView::currentItem() const {
    return selection.currentItem().isEmpty() ? ItemIndex{} : selection.currentItem().index();
}

void QVTreeView::scrollCurrentIntoView() {
    const ItemIndex c = currentItem();
    if (!c.isValid()) return;
    // Pending row updates are applied before scrolling, so the engine works out the position from
    // the present rows.
    flushPendingRowUpdates();
    engine.scrollIntoView(c, scaledExtent(focusScrollPadding));
}

// ---- dispatcher ----

bool QVTreeView::onEvent(WidgetEvent& event) {
    // A drag that was handed over is settled on the next mouse move or release, before the target
    // is looked at, so this also happens when the event belongs to a widget outside the view.
    if (dragHandedOver.get() && (event.type == kEventMouseMove || event.type == kEventMouseUp))
        settleHandedOverDrag();
    if (event.target != this && !QVWidget::isAncestorOf(this, event.target))
        return QVListBoxBase::onEvent(event);
    // An open inline editor gets the event ahead of everything below. What it does not take goes
    // on to the normal handling, unless the event came from inside the editor.
    if (editColumn >= 0) {
        if (onEditingEvent(event)) return true;
        // Keys typed into the editor are the editor's, not navigation.
        if (QVWidget* e = editor.get(); e && QVWidget::isAncestorOf(e, event.target) && event.target != this)
            return QVListBoxBase::onEvent(event);
    }
    switch (event.type) {
    case kEventHoverChanged: {
        // A column divider being dragged keeps the rows from lighting up.
        QVVirtualTreeRow* row = resizing ? nullptr : rowOfWidget(QVWidget::getHoveredWidget());
        QVWidget* captured = QVWidget::getCapturedWidget();
        // While a widget outside the rows holds the mouse capture, for example during a drag
        // elsewhere, no row lights up under the pointer.
        if (row && captured && !QVWidget::isAncestorOf(&rowContainer, captured)) row = nullptr;
        if (row && !QVWidget::isAncestorOf(&rowContainer, row)) row = nullptr;
        setHoverRow(row, event.touch != 0);
        return true;
    }
    case kEventDragEnter:
    case kEventDragOver:
    case kEventDragDrop:
    case kEventDragLeave:
        if (onDragEvent(event)) return true;
        break;
    case kEventContextMenu:
        // contextMenuOnRow sends a copy of the event with the view as its target. Leaving out
        // events aimed at the view keeps that copy from being handled here again.
        if (event.target != this && QVWidget::isAncestorOf(&rowContainer, event.target) &&
            contextMenuOnRow(event))
            return true;
        break;
    case kEventClick:
        // A header click that does not sort falls through to the pointer handling, which ignores
        // it because the header is not inside a row.
        if (event.target && event.target->id == QVID("HeaderButton") && sortByHeader(event)) return true;
        [[fallthrough]];
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMove:
        if (onPointer(event)) return true;
        return QVListBoxBase::onEvent(event);
    default:
        break;
    }
    // A key that opened an inline editor leaves the focus in it.
    const std::optional<bool> routed = routeViewKey(
        *this, rowContainer, event, [this](WidgetEvent& e) { return onKey(e); },
        [this] { return editColumn >= 0; });
    // An empty result means the key routing had no answer for this event, so the base class
    // decides. Otherwise its true or false is final.
    return routed ? *routed : QVListBoxBase::onEvent(event);
}

bool QVTreeView::contextMenuOnRow(WidgetEvent& event) {
    QVVirtualTreeRow* row = rowOfWidget(event.target);
    if (!row) return false;
    // Flushing can destroy the row or give it another item. The guard and the item test after the
    // flush have to come before any further use of the row.
    WidgetSafePtrT<QVVirtualTreeRow> alive(row);
    flushPendingRowUpdates();
    if (!alive || !row->item.isValid()) return false;
    WidgetEvent copy = event;
    copy.target = this;
    copy.item = row->item;
    // The event's point is relative to the widget that was hit. Listeners get the view as target,
    // so the point is converted to the view's coordinates.
    const WidgetPoint p = convertBetween(event.target, {event.x, event.y}, this);
    copy.x = p.x;
    copy.y = p.y;
    invokeEvent(this, copy);
    return true;
}

bool QVTreeView::sortByHeader(WidgetEvent& event) {
    ItemSource* src = source();
    auto* button = jx::typedObjectCast<QVColumnButton>(event.target);
    if (!src || !src->isSortable() || !button) return false;
    // Clicks on one header go through three states. With column 3 and no sorting, the first click
    // gives column 3 with direction 1, the second gives direction 2, and the third gives column
    // -1, which is no sorting. Clicking a different column starts again at direction 1.
    const int32_t c = button->columnIndex, s = header.sortColumn;
    const int32_t d = s < 0 ? 0 : header.sortDirection;
    int32_t column = c, direction = 1;
    if (c == s && d == 1) direction = 2;
    if (c == s && d == 2) column = -1, direction = 1;
    // The indicator follows the source: it changes when the source accepts the sort and stays as
    // it was when the source refuses. The click counts as handled in both cases.
    if (src->sortByColumn(direction, column)) header.setSortIndicator(column, column < 0 ? 0 : direction);
    return true;
}

// ---- hover and pointer ----

void QVTreeView::setHoverRow(QVVirtualTreeRow* row, bool touch) {
    if ((flags & kIgnoreInput) || hoveredRow.get() == row) return;
    if (QVVirtualTreeRow* old = hoveredRow.get()) old->innerRow.setStateBits(kStateHovered, false);
    // A touch still makes the row the hovered one, but without the highlight.
    if (row) row->innerRow.setStateBits(kStateHovered, !touch);
    hoveredRow = row;
    flushPendingRowUpdates();
    const ItemIndex item = row && isNavigable(row->item) ? row->item : ItemIndex{};
    hoveredItem = item;
    // Leaving the rows, or hovering an item that is not navigable, passes an empty item to the
    // selection. SingleNoDeselect skips that call, so its selection survives the pointer moving
    // away.
    if (selectOnHover && selectable(SelectReason::Hover) &&
        (selectMode != ItemSelectMode::SingleNoDeselect || item.isValid()))
        selection.setCurrentItem(item, SelectActionReplace, SelectReason::Hover, false);
}

// Decides what one pointer event means for a row: select, activate or double press. onPointer runs
// for press, release and click alike, so each mode has to pick its event here, or a single click
// would act more than once.
QVTreeView::PointerFlags QVTreeView::pointerFlags(const WidgetEvent& event, QVVirtualTreeRow* row) {
    PointerFlags f;
    const int32_t n = event.count, b = event.button;
    const bool press = event.type == kEventMouseDown && b == 1;
    // Even counts from 2 up are double presses, so four quick presses make two of them. The third
    // press is neither a single nor a double press.
    const bool doublePress = press && n >= 2 && n % 2 == 0, singlePress = press && n == 1;
    // ContentDown acts on the press just for widgets inside the row. A press on the bare row or
    // its inner row waits for the click.
    const bool down =
        clickMode == TreeClickMode::Down ||
        (clickMode == TreeClickMode::ContentDown && event.target != row && event.target != &row->innerRow);
    if (doublePress) {
        f.doublePress = true;
    } else if (down) {
        if (singlePress) f.select = f.activate = true;
        // Pressing an already selected row without modifiers does not select yet, since that would
        // reduce the selection to one row before a drag of several could start. The selection is
        // made on the click instead.
        if (selectMode == ItemSelectMode::Multi && !event.modifiers && selection.isItemSelected(row->item))
            f.select = event.type == kEventClick && n == 1 && b == 1;
    } else if (selectOnHover) {
        f.select = singlePress;
        // With selection on hover, the release activates, unless the click has been cancelled in
        // the meantime.
        f.activate = event.type == kEventMouseUp && !QVWidget::getCancelClick();
    } else if (event.type == kEventClick) {
        f.select = n == 1 && b == 1;
        f.activate = true;
    }
    return f;
}

bool QVTreeView::onPointer(WidgetEvent& event) {
    // The view sends its own click events with itself as target, from activateItem. Turning them
    // away here keeps them from being taken for input on a row.
    if (event.target == this) return false;
    QVVirtualTreeRow* row = rowOfWidget(event.target);
    // Events on the expander are left to the expander, so pressing it neither selects nor
    // activates the row.
    if (!row || !QVWidget::isAncestorOf(&rowContainer, row) ||
        QVWidget::isAncestorOf(&row->expander, event.target))
        return false;
    WidgetSafePtrT<QVVirtualTreeRow> alive(row);
    flushPendingRowUpdates();
    if (!alive || !row->item.isValid()) return false;
    if (event.type == kEventMouseMove) return beginDragIfMoved(event, row);
    if (event.type == kEventMouseDown) notePressForDrag(event, row);
    // A press on a row's content gives the view the keyboard.
    if (event.type == kEventMouseDown && QVWidget::getFocusedWidget() != this)
        QVWidget::setFocusedWidget(this, kFocusReasonOther);
    // The item is copied because the handlers called below can destroy the row or give it another
    // item. The copy is what the row is compared with afterwards.
    const ItemIndex item = row->item;
    const PointerFlags f = pointerFlags(event, row);
    if (f.select && selectable(SelectReason::Click) && isNavigable(item)) {
        selectByClick(item, event.modifiers);
        if (!alive || !(row->item == item)) return true;
    }
    // A double press starts editing on items without children. In a tree, an item with children is
    // left for the expansion below.
    if (f.doublePress && editing && !event.modifiers && !(tree && source()->hasChildren(item))) {
        const int32_t column = columnOfCell(row, event.target);
        if (column >= 0 && startInlineEdit(item, column)) return true;
        if (!alive) return true;
    }
    const bool toggles = singleClickExpand ? event.type == kEventClick : f.doublePress;
    if (toggles && tree && !event.modifiers && row->canExpand()) {
        if (row->expanded)
            collapseRow(row);
        else
            row->setExpanded(true, true);
        if (!alive) return true;
    }
    // Without activation the event still counts as handled if it asked for a selection or was the
    // kind that toggles, even when the row had nothing to expand.
    if (!f.activate && !f.doublePress) return f.select || toggles;
    // With selection on hover the selected item is activated, which need not be the item under the
    // pointer.
    const ItemIndex target = selectOnHover ? selection.firstSelectedItem().index() : item;
    // The row is passed along just while it still shows the same item. A double press reports a
    // count of 2, anything else 1.
    const bool activated = activateItem(target, alive && row->item == item ? row : nullptr,
                                        f.doublePress ? 2 : 1, event.modifiers);
    // The press has done the activation already, so the click that would follow it is cancelled.
    if (f.activate && event.type == kEventMouseDown && event.target == row) QVWidget::setCancelClick(true);
    return activated || !alive;
}

bool QVTreeView::selectByClick(const ItemIndex& item, int32_t mods) {
    if (!selectable(SelectReason::Click)) return false;
    // Just Multi uses modifiers, and even there Alt is dropped. In the single modes Ctrl with a
    // click therefore replaces the selection like a plain click.
    mods = selectMode == ItemSelectMode::Multi ? (mods & ~kModAlt) : 0;
    return selectWithModifiers(item, mods, SelectReason::Click);
}

bool QVTreeView::selectWithModifiers(const ItemIndex& item, int32_t mods, SelectReason reason) {
    const bool ctrl = mods & kModCtrl, shift = mods & kModShift;
    // Other modifiers do nothing; a click still counts as taken.
    if (mods & ~(kModCtrl | kModShift)) return reason != SelectReason::Key;
    if (!shift) {
        // Ctrl means different things by input: with a key it moves the current item and leaves
        // the selection alone, with a click it toggles the item.
        const SelectAction a = !ctrl                         ? SelectActionReplace
                               : reason == SelectReason::Key ? SelectActionNone
                                                             : SelectActionToggle;
        return selection.setCurrentItem(item, a, reason, false);
    }
    // The anchor is read before the current item moves. Without one the item is its own anchor,
    // and the range covers that item alone.
    const ItemIndex anchor = selection.anchorItem().isEmpty() ? item : selection.anchorItem().index();
    selection.setCurrentItem(item, SelectActionNone, reason, true);
    SelectionRangeSet ranges;
    // In a tree the rows between two items can lie under several parents, so a set of ranges is
    // collected. A flat list needs one range under the root.
    if (tree)
        ListviewTreeState::rangesBetween(treeState, anchor, item, ranges);
    else
        ranges.append(SelectionRange::fromRows(rootItem(), anchor.row, item.row));
    return selection.selectRangeTo(ranges, SelectActionAdd, reason, !ctrl);
}

bool QVTreeView::activateItem(const ItemIndex& item, QVVirtualTreeRow* row, int32_t count,
                              int32_t modifiers) {
    if (!item.isValid() || item.source != source()) return false;
    // The source's own activation runs foreign code that may destroy the view. After that no
    // member may be touched, and the event counts as handled.
    WidgetSafePtrT<QVWidget> alive(this);
    // The source has the first say. If it takes the activation, no click event is sent to
    // listeners.
    if (source()->activateItem(item, row, &viewer(), modifiers)) return true;
    if (!alive) return true;
    WidgetEvent click(kEventClick);
    click.target = this;
    click.item = item;
    click.count = count;
    click.modifiers = modifiers;
    click.refId = source()->getItemId(item).value;
    invokeEvent(this, click);
    return true;
}

// ---- keyboard ----

bool QVTreeView::moveCurrentByKey(const ItemIndex& item, int32_t mods) {
    if (!selectable(SelectReason::Key)) return false;
    // This mode needs a selected item at all times, so modifiers are ignored and every move by key
    // replaces the selection.
    if (selectMode == ItemSelectMode::SingleNoDeselect)
        return selection.setCurrentItem(item, SelectActionReplace, SelectReason::Key, false);
    // Single drops Shift but keeps Ctrl, so Ctrl with an arrow moves the current item without
    // selecting it. Multi keeps Shift too, for extending a range.
    mods &= selectMode == ItemSelectMode::Single ? ~(kModShift | kModAlt) : ~kModAlt;
    return selectWithModifiers(item, mods, SelectReason::Key);
}

ItemIndex QVTreeView::firstNavigable() {
    ItemSource* src = source();
    const ItemIndex first = src ? src->firstChild(rootItem()) : ItemIndex{};
    return isNavigable(first) ? first : treeState.nextNavigableItem(first);
}

ItemIndex QVTreeView::lastNavigable() {
    // In a tree the last row is the deepest one at the end: if the last top item is open with
    // three children, it is the third child or a row below it. A flat list takes the last child of
    // the root and needs a source.
    const ItemIndex last =
        tree ? treeState.lastVisibleDescendant(rootItem()) : source()->lastChild(rootItem());
    return isNavigable(last) ? last : treeState.previousNavigableItem(last);
}

bool QVTreeView::afterMove(bool changed) {
    // Once the keyboard has moved the selection, the hover is dropped so that two rows are not
    // highlighted. With selection on hover it stays.
    if (changed && !selectOnHover) QVWidget::setHoveredWidget(nullptr, false);
    scrollCurrentIntoView();
    return true;
}

bool QVTreeView::moveVertical(const WidgetEvent& event, bool down) {
    if (!selectable(SelectReason::Key)) return false;
    flushPendingRowUpdates();
    const ItemIndex current = currentItem();
    ItemIndex target = down ? treeState.nextNavigableItem(current) : treeState.previousNavigableItem(current);
    // Keys from kGamepadFirst upwards follow the gamepad's wrap setting, the others the
    // keyboard's.
    const bool cycle = event.key >= key::kGamepadFirst ? gamepadCycle : keyCycle;
    // At the last row, Down finds no next item and wraps to the first. The wrapped target still
    // goes through navigationTarget, since it can lie in a closing subtree.
    if (!target.isValid() && cycle) target = down ? firstNavigable() : lastNavigable();
    target = navigationTarget(target, down);
    // Nothing to move to, or wrapping back onto the same item, returns false. onKey then lets
    // consumeArrows decide whether the key is used up.
    if (!target.isValid() || target == current) return false;
    return afterMove(moveCurrentByKey(target, event.modifiers));
}

bool QVTreeView::moveHorizontal(const WidgetEvent& event, bool right) {
    if (!tree) return false;
    flushPendingRowUpdates();
    const ItemIndex current = currentItem();
    if (!current.isValid()) return false;
    ItemSource* src = source();
    const bool branch = src->hasChildren(current) || (src->getItemFlags(current) & 0x900);
    const bool open = isExpandedOrDefault(current);
    // Right on a closed branch opens it and Left on an open branch closes it, with the current
    // item staying put. Right on an open branch, or Left on a closed one or a leaf, moves on
    // below.
    if (branch && right != open) {
        setExpanded(current, right);
        return afterMove(true);
    }
    ItemIndex target;
    if (right) {
        target = treeState.nextNavigableItem(current);
    } else {
        target = src->parentOf(current);
        // A top item has the root as its parent, which is no row. There, and when the parent is
        // not navigable, Left goes to the previous navigable item.
        if (!target.isValid() || target == rootItem() || !isNavigable(target))
            target = treeState.previousNavigableItem(current);
    }
    target = navigationTarget(target, right);
    if (!target.isValid()) return false;
    return afterMove(moveCurrentByKey(target, event.modifiers));
}

void QVTreeView::setExpanded(const ItemIndex& item, bool on) {
    if (!tree || !item.isValid() || item.source != source()) return;
    // An item with a row is changed through the row, as a click would do it. While a reset is
    // pending the rows are not consulted and the state is changed directly.
    if (QVVirtualTreeRow* r = engine.resetPending ? nullptr : engine.realisedRowOf(item)) {
        if (on)
            r->setExpanded(true, true);
        else
            collapseRow(r);
        return;
    }
    // A run without its row: one heading the other way ends where it is.
    if (TreeExpandAnim* a = findExpandAnimation(item)) {
        if (bool(a->expanding) == on) return;
        cancelExpandAnimation(a);
        ++structureGeneration;
        engine.extentsChanged = 1;
    }
    // An item without state opens by default when its row comes.
    const ListviewTreeState::Node n = treeState.findNode(item);
    const bool current = n.isNull() ? engine.opensByDefault(item) : n.data().data.expanded;
    if (current == on) return;
    if (on) {
        // Fetching children can run code that destroys the view or replaces its source. Both are
        // checked before the expanded state is written.
        WidgetSafePtrT<QVWidget> alive(this);
        item.source->fetchChildren(item);
        if (!alive || item.source != source()) return;
        treeState.setExpanded(item, true);
    } else {
        // The node records the collapse: the row stays closed when it comes.
        treeState.setNodeExpanded(treeState.nodeForItem(item), false);
    }
    noteStructureChange();
    if (animationCount() > 0) requestAnimatedPass();
    engine.rowsToRefresh.emplace_back(item);
    engine.extentsChanged = 1;
    invalidateLayout(1, true);
}

bool QVTreeView::isExpanded(const ItemIndex& item) {
    if (!item.isValid() || item.source != source()) return false;
    // During a run its direction is the answer: a subtree still closing counts as collapsed
    // although its rows are on screen.
    if (TreeExpandAnim* a = findExpandAnimation(item)) return a->expanding;
    return treeState.isExpanded(item);
}

void QVTreeView::pageMove(bool down) {
    flushPendingRowUpdates();
    if (selectOnPageNav) {
        // The edge row is taken before the scroll at the end, so the step starts from what the
        // user sees now.
        QVVirtualTreeRow* edge = down ? lastVisibleRow() : firstVisibleRow();
        if (edge) {
            const ItemIndex at = edge->item;
            // The target is one row past the edge: with rows 0 to 9 in sight, page down takes row
            // 10. At the very end it stays on the edge row.
            ItemIndex t = down ? treeState.nextVisibleItem(at) : treeState.previousVisibleItem(at);
            if (!t.isValid()) t = at;
            // If that item cannot be navigated to, the search turns back towards the visible rows.
            if (!isNavigable(t))
                t = down ? treeState.previousNavigableItem(t) : treeState.nextNavigableItem(t);
            const ItemIndex from = t;
            t = navigationTarget(from, down);
            // Forward ends with nothing past a closing subtree at the end:
            // the closing item itself is taken.
            if (down && !t.isValid()) t = navigationTarget(from, false);
            if (t.isValid() && selectable(SelectReason::Key))
                selection.setCurrentItem(t, SelectActionReplace, SelectReason::Key, false);
        }
    }
    const int32_t h = rowContainer.rect.height;
    // The view scrolls by the height of the rows even when no item was selected. A height of 400
    // gives 400 for down and -400 for up.
    QVWidget::scrollByDelta(this, {0, down ? h : -h}, 1.0, 1.0);
}

bool QVTreeView::homeEnd(bool end) {
    if (selectOnPageNav && selectable(SelectReason::Key)) {
        // Home looks forward from the first item and End looks back from the last, hence the
        // inverted direction.
        const ItemIndex t = navigationTarget(end ? lastNavigable() : firstNavigable(), !end);
        if (t.isValid()) selection.setCurrentItem(t, SelectActionReplace, SelectReason::Key, false);
    }
    QVWidget::scrollToAnimated(this, {int32_t(info_.x), end ? int32_t(info_.yMax) : 0});
    return true;
}

bool QVTreeView::activateCurrent(const WidgetEvent& event) {
    if (!(flags & kClickOnCommitKey)) return false;
    // Repeats from a held key are swallowed, otherwise a branch would keep opening and closing.
    if (event.repeat) return true;
    flushPendingRowUpdates();
    const ItemIndex item = currentItem();
    if (!item.isValid()) return false;
    ItemSource* src = source();
    // Children not known yet count: a lazily loading source gets asked.
    if (tree && (src->hasChildren(item) || (src->getItemFlags(item) & 0x900))) {
        const bool opening = !isExpandedOrDefault(item);
        setExpanded(item, opening);
        if (opening) scrollCurrentIntoView();
        if (!selectOnHover) setHoverRow(nullptr, false);
        return true;
    }
    // An item that is no branch is activated with a count of 2, the same as by a double press. The
    // row may be null when the item has none.
    return activateItem(item, currentRow.get(), 2, 0);
}

bool QVTreeView::onKey(WidgetEvent& event) {
    ItemSource* src = source();
    if (!src) return false;
    // The selection has to be on this source and the mode must allow selecting before select all,
    // or the first arrow key, may set anything.
    const bool bound = selection.source() == src && int32_t(selectMode) >= int32_t(ItemSelectMode::Single);
    if (event.type == kEventShortcut)
        return event.refId == QVID("selectall").value && bound && selectAll(SelectReason::Key);
    const int32_t k = event.key;
    const bool vertical = isVertical(k), horizontal = isHorizontal(k);
    if (vertical || horizontal) {
        if (event.type != kEventKeyDown) return consumeArrows;
        // Without a current item, Up and Down both go to the first navigable item. Left and Right
        // have nothing to start from.
        if (!currentItem().isValid()) {
            if (vertical && bound && selectable(SelectReason::Key)) {
                selection.setCurrentItem(firstNavigable(), SelectActionReplace, SelectReason::Key, false);
                if (currentItem().isValid()) return true;
            }
            return consumeArrows;
        }
        const bool forward =
            k == key::kDown || k == key::kGamepadDown || k == key::kRight || k == key::kGamepadRight;
        const bool moved = vertical ? moveVertical(event, forward) : moveHorizontal(event, forward);
        return moved || consumeArrows;
    }
    // These keys act on the pressed event, while Enter below acts on key down.
    if (k == key::kSpace || k == key::kGamepadCommit)
        return event.type == kEventKeyPressed && activateCurrent(event);
    if (event.type != kEventKeyDown) return false;
    switch (k) {
    case key::kEnter:
        return activateCurrent(event);
    case kKeyF2:
        return editByKey();
    case kKeyHome:
        return homeEnd(false);
    case kKeyEnd:
        return homeEnd(true);
    case key::kPgUp:
        pageMove(false);
        return true;
    case key::kPgDn:
        pageMove(true);
        return true;
    default:
        return false;
    }
}

bool QVTreeView::selectAll(SelectReason reason) {
    if (!selectable(reason)) return false;
    // The single modes cannot hold more than one item, so the first navigable top item is
    // selected, and just when nothing is selected yet.
    if (selectMode == ItemSelectMode::Single || selectMode == ItemSelectMode::SingleNoDeselect) {
        if (!selection.isSelectionEmpty()) return false;
        ItemIndex first = source()->firstChild(rootItem());
        while (first.isValid() && !isNavigable(first)) first = source()->nextSibling(first);
        if (!first.isValid()) return false;
        selection.setCurrentItem(first, SelectActionReplace, reason, false);
        return true;
    }
    if (selectMode != ItemSelectMode::Multi) return false;
    SelectionRangeSet all;
    if (tree) {
        treeState.rangesOfAllRows(all);
    } else {
        // Row ranges include both ends: 5 children give rows 0 to 4. An empty list returns false
        // before a range ending at -1 could be made.
        const int32_t count = source()->childCount(rootItem());
        if (count <= 0) return false;
        all.append(SelectionRange::fromRows(rootItem(), 0, count - 1));
    }
    selection.selectRangeTo(all, SelectActionReplace, reason, false);
    return true;
}

// ---- hit test ----

QVWidget* QVTreeView::getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded) {
    // A hit on a separator is redirected to a neighbouring row, so pointing at one acts on a real
    // item. Other hits are returned unchanged.
    QVWidget* hit = QVListBoxBase::getWidgetAt(x, y, deep, excluded);
    QVVirtualTreeRow* row = rowOfWidget(hit);
    if (!row || !(row->itemFlags & 0x2)) return hit;
    // The half of the separator that was hit sets the first direction. If it spans 100 to 110 in
    // the view, the middle is 105: y of 103 looks upwards, y of 105 or more looks downwards.
    const WidgetPoint middle = convertBetween(row, {0, row->ownHeight() / 2}, this);
    const bool up = y < middle.y;
    // The nearest row that is no separator, towards the point first, then
    // the other way; the separator itself when there is none.
    for (const bool upwards : {up, !up}) {
        QVVirtualTreeRow* r = row;
        do {
            // Each direction starts again at the separator and steps over further separators in a
            // run.
            r = upwards ? previousRowInOrder(r) : r->nextRowInOrder(true);
        } while (r && (r->itemFlags & 0x2));
        if (r) return &r->innerRow;
    }
    return &row->innerRow;
}

// Walks from the first row and remembers the one before, so the cost grows with the row's
// position. The first row gives null. It steps with the same argument as the downward search in
// getWidgetAt, so both directions see the same rows.
QVVirtualTreeRow* QVTreeView::previousRowInOrder(QVVirtualTreeRow* row) {
    QVVirtualTreeRow* prev = nullptr;
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r && r != row; r = r->nextRowInOrder(true)) prev = r;
    return prev;
}

} // namespace qv
