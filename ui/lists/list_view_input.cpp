// The hierarchical list view's input: event routing (header sorting, keys
// typed anywhere in the view, pointer events of the rows' widgets), the
// key handler with moves in display order, activation by key, the
// modifier mapping of keyboard and pointer selection, the selection
// operations other code calls, the activation notifications and pointer
// targeting around separator rows.
#include <algorithm>

#include "ui/core/widget_event.h"
#include "ui/lists/list_view.h"

namespace qv {

namespace {

constexpr int32_t kKeyHome = 21, kKeyEnd = 22;

bool isKeyEvent(uint32_t t) {
    return t == kEventKeyDown || t == kEventKeyUp || t == kEventKeyPressed;
}

// Both ends of the range count as gamepad keys. The row moves use this to choose between
// gamepadCycle and keyCycle.
bool isGamepadKey(int32_t k) {
    return k >= key::kGamepadFirst && k <= key::kGamepadLast;
}

// Gives null for a null widget and for one that is not a row, so callers can walk along parents or
// siblings without testing the type first.
QVSubtreeLayout* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVSubtreeLayout>(w) : nullptr;
}

// An empty reference becomes an invalid index, so callers need only test isValid() and index() is
// not called on an empty reference.
ItemIndex indexOf(const ItemRef& ref) {
    return ref.isEmpty() ? ItemIndex::invalid() : ref.index();
}

} // namespace

// ---- routing ----

bool QVListView::sortByHeader(WidgetEvent& event) {
    ItemSource* src = source();
    auto* button = jx::typedObjectCast<QVColumnButton>(event.target);
    if (src && button && src->isSortable()) {
        int32_t column = button->columnIndex;
        int32_t order;
        // Clicks on one column run through three states. With column 2 unsorted, the first click
        // gives order 1, the second order 2 and the third column -1 with order 1. Since -1 no
        // longer matches column 2, the click after that starts at order 1 again.
        if (column != header.sortColumn || header.sortDirection == 0)
            order = 1;
        else if (header.sortDirection == 1)
            order = 2;
        else
            column = -1, order = 1;
        // The indicator moves only when the source reports success. Otherwise the header keeps its
        // old state and the next click asks for the same order again.
        if (src->sortByColumn(order, column)) header.setSortIndicator(column, order);
    }
    requestFullRebuild();
    return false;
}

// Events from outside the view's subtree go straight to the base class. Inside it, only a key or
// shortcut event aimed at the view itself ends here with handleKey's result; header clicks and
// pointer events are acted on and then still reach QVListBox::onEvent.
bool QVListView::onEvent(WidgetEvent& event) {
    if (event.target != this && !QVWidget::isAncestorOf(this, event.target)) return QVListBox::onEvent(event);
    if (event.type == kEventClick && event.target && event.target->id == QVID("HeaderButton")) {
        sortByHeader(event);
    } else if ((isKeyEvent(event.type) || event.type == kEventShortcut) &&
               !QVWidget::isAncestorOf(&root, event.target)) {
        // A key event from an inner widget is sent again as a copy with the view as target. The
        // copy re-enters onEvent and takes the branch below to handleKey. If nobody handles it,
        // the original goes on to the base class.
        if (event.target != this) {
            WidgetEvent copy = event;
            copy.target = this;
            if (invokeEvent(this, copy)) return true;
        } else {
            return handleKey(event);
        }
    } else if ((event.type == kEventMouseDown || event.type == kEventMouseUp ||
                event.type == kEventMouseMove || event.type == kEventContextMenu) &&
               event.target != this) {
        WidgetEvent copy = event;
        // The event's coordinates are relative to its target, so they pass through root
        // coordinates to become relative to the view. Without this the view would read a position
        // inside a row as one near its own corner.
        const WidgetPoint p = convertFromRoot(event.target->convertToRoot({event.x, event.y}));
        copy.x = p.x;
        copy.y = p.y;
        copy.target = this;
        invokeEvent(this, copy);
    }
    return QVListBox::onEvent(event);
}

// ---- keys ----

bool QVListView::handleKey(WidgetEvent& event) {
    ItemSource* src = source();
    if (!src) return false;
    if (event.type == kEventShortcut)
        return event.refId == QVID("selectall").value && selectAll(SelectReason::Key);
    const int32_t k = event.key;
    const bool down = event.type == kEventKeyDown;
    const bool vertical = k == key::kUp || k == key::kDown || k == key::kGamepadUp || k == key::kGamepadDown;
    const bool horizontal =
        k == key::kLeft || k == key::kRight || k == key::kGamepadLeft || k == key::kGamepadRight;
    // Without a current item there is no row to move from, so an arrow press selects the first
    // selectable item instead. A flat list leaves the horizontal arrows unhandled. If nothing can
    // be selected, or the event is not a key down, consumeArrows decides the result.
    if (!indexOf(selection.currentItem()).isValid() && (vertical || horizontal)) {
        if (horizontal && !tree) return false;
        return (down && selectFirstSelectable(SelectReason::Key)) || consumeArrows;
    }
    if (vertical) {
        // Only key down moves. The other events of the same key are still reported as handled when
        // consumeArrows is set, so that they do not reach another handler alone.
        if (!down) return consumeArrows;
        const bool next = k == key::kDown || k == key::kGamepadDown;
        return (next ? moveToNextRow(event) : moveToPreviousRow(event)) || consumeArrows;
    }
    if (horizontal) {
        if (!down) return consumeArrows && tree;
        const bool right = k == key::kRight || k == key::kGamepadRight;
        return (right ? expandOrMoveToChild(event) : collapseOrMoveToParent(event)) ||
               (consumeArrows && tree);
    }
    // The gamepad's commit key acts on the pressed event, unlike Enter and Space below, which act
    // on key down. It must therefore be tested before the exit for events that are not key down.
    if (k == key::kGamepadCommit) return event.type == kEventKeyPressed && activateCurrentRow(event);
    if (!down) return false;
    const ScrollInfo s = getScrollInfo();
    // Home and End scroll without changing the selection and keep the horizontal position. The
    // inner max keeps the upper bound from falling below xMin, which std::clamp requires.
    const int32_t x = int32_t(std::clamp(s.x, s.xMin, std::max(s.xMin, s.xMax)));
    switch (k) {
    case kKeyHome:
        return QVWidget::scrollToAnimated(this, {x, 0});
    case kKeyEnd:
        return QVWidget::scrollToAnimated(this, {x, int32_t(s.yMax)});
    case key::kPgUp:
    case key::kPgDn: {
        const int32_t h = getContentRoot()->getContentRect().height;
        return QVWidget::scrollByDelta(this, {0, k == key::kPgUp ? -h : h}, 0, 0);
    }
    case key::kEnter:
    case key::kSpace:
        return activateCurrentRow(event);
    default:
        return false;
    }
}

// Rows are synchronised first because pending source changes may replace them. A true result means
// currentRow is set, which the move methods rely on when they dereference it.
bool QVListView::ensureCurrentRow() {
    syncRows();
    if (currentRow) return true;
    // A selection made in code leaves no row behind: the current item's
    // row is found (its path built) before the move starts from it.
    const ItemIndex cur = indexOf(selection.currentItem());
    if (!cur.isValid()) return false;
    currentRow = rowOfItem(cur, true);
    if (QVSubtreeLayout* r = currentRow.get())
        setRowState(&r->row, kStateFocused, QVWidget::getFocusedWidget() == this);
    return bool(currentRow);
}

// Brings the result of a key action into view. A null row means the current row; wholeSubtree
// reveals the children as well, as after an expansion. Pending layout runs before revealChild,
// since rows just built or expanded have no final position until then.
void QVListView::finishKeyMove(QVSubtreeLayout* row, bool wholeSubtree) {
    if (!selectOnHover) QVWidget::setHoveredWidget(currentRow ? &currentRow->row : nullptr, false);
    QVSubtreeLayout* r = row ? row : currentRow.get();
    if (!r) return;
    runPendingLayout();
    QVWidget::revealChild(this, wholeSubtree ? static_cast<QVWidget*>(r) : &r->row, 3, 3);
}

// Returns false for a missing target or the current row itself, which happens when a cycling move
// finds no other row. handleKey then falls back to consumeArrows.
bool QVListView::moveTo(QVSubtreeLayout* target, const WidgetEvent& event) {
    if (!target || target == currentRow.get()) return false;
    selectRowByKey(target, event.modifiers);
    finishKeyMove(nullptr, false);
    return true;
}

bool QVListView::moveToNextRow(const WidgetEvent& event) {
    if (!ensureCurrentRow()) return false;
    QVSubtreeLayout* target = currentRow->nextNavigableRow(true);
    const bool cycle = isGamepadKey(event.key) ? gamepadCycle : keyCycle;
    // Past the last row, cycling restarts at the first top-level row. That row may itself be
    // unsuitable, so it is tested with its item and, if it fails, the search continues forward
    // from it.
    if (!target && cycle) {
        target = asRow(rowLayout.firstChild());
        if (target &&
            (!isRowInteractive(target) || !isRowInteractive(&target->row) || !isItemNavigable(target->item)))
            target = target->nextNavigableRow(true);
    }
    return moveTo(target, event);
}

bool QVListView::moveToPreviousRow(const WidgetEvent& event) {
    if (!ensureCurrentRow()) return false;
    QVSubtreeLayout* target = currentRow->previousNavigableRow(true);
    const bool cycle = isGamepadKey(event.key) ? gamepadCycle : keyCycle;
    if (!target && cycle) {
        target = asRow(rowLayout.lastChild());
        // The last row in display order is not always the last top-level row. While a row is
        // expanded and has children, the walk descends to its last child: with A and B at the top
        // and B expanded over B1 and B2, it ends at B2.
        while (target && target->expanded && asRow(target->childrenLayout.lastChild()))
            target = asRow(target->childrenLayout.lastChild());
        if (target &&
            (!isRowInteractive(target) || !isRowInteractive(&target->row) || !isItemNavigable(target->item)))
            target = target->previousNavigableRow(true);
    }
    return moveTo(target, event);
}

// An expanded row is collapsed first and stays current; only the next press moves to the parent. A
// row without a parent row moves to the one before it in display order.
bool QVListView::collapseOrMoveToParent(const WidgetEvent& event) {
    if (!tree || !ensureCurrentRow()) return false;
    QVSubtreeLayout* cur = currentRow.get();
    if (isItemExpandable(cur->item) && cur->expanded) {
        cur->setExpanded(false, true);
        finishKeyMove(cur, false);
        return true;
    }
    QVSubtreeLayout* target = cur->parentRow();
    if (!target) target = cur->previousRowInOrder(true);
    if (!target) return false;
    selectRowByKey(target, event.modifiers);
    finishKeyMove(nullptr, false);
    return true;
}

// A collapsed row is expanded and stays current, with its new children scrolled into view.
// Otherwise the move goes to the next row in display order, which is the first child of an
// expanded row but may be a sibling or another parent's row after a leaf.
bool QVListView::expandOrMoveToChild(const WidgetEvent& event) {
    if (!tree || !ensureCurrentRow()) return false;
    QVSubtreeLayout* cur = currentRow.get();
    if (isItemExpandable(cur->item) && !cur->expanded) {
        cur->setExpanded(true, true);
        finishKeyMove(cur, true);
        return true;
    }
    QVSubtreeLayout* target = cur->nextRowInOrder(true);
    if (!target) return false;
    selectRowByKey(target, event.modifiers);
    finishKeyMove(nullptr, false);
    return true;
}

// One press does one thing, tried in this order: select an unselected row, toggle an expandable
// item, activate. Space stops before the last step, which is left to Enter and the gamepad commit
// key.
bool QVListView::activateCurrentRow(const WidgetEvent& event) {
    if (!(flags & kClickOnCommitKey)) return false;
    // Auto-repeat is swallowed, so a held key does not toggle a subtree over and over.
    if (event.repeat) return true;
    ensureCurrentRow();
    // Synchronising rows and changing the selection can destroy the row, so it is held by a safe
    // pointer and tested again after those calls.
    WidgetSafePtrT<QVSubtreeLayout> row(currentRow.get());
    if (row && !(row->row.widgetState & kStateSelected)) {
        syncRows();
        if (!row) return false;
        if (selectRowByKey(row.get(), event.modifiers)) return true;
        if (!row) return false;
    }
    const ItemIndex cur = indexOf(selection.currentItem());
    if (tree && cur.isValid() && isItemExpandable(cur)) {
        syncRows();
        if (!row) return false;
        row->setExpanded(!row->expanded, true);
        finishKeyMove(row.get(), row->expanded);
        return true;
    }
    if (event.key != key::kEnter && event.key != key::kGamepadCommit) return false;
    syncRows();
    if (row && row.get() == currentRow.get()) notifyItemActivated(row.get(), event.modifiers);
    return true;
}

// ---- selection ----

bool QVListView::selectRowByKey(QVSubtreeLayout* row, int32_t modifiers) {
    if (!selectable || !row) return false;
    // Storing the row in actionRow before syncRows shows whether it survived. If the pointer no
    // longer matches, the row's item must not be read.
    actionRow = row;
    syncRows();
    if (actionRow.get() != row) return false;
    return selectItemByKey(row->item, modifiers);
}

// Alt is ignored and the Win key refuses the selection. Ctrl alone moves the current item without
// selecting it, even in single selection, where only Shift is dropped. Ctrl with Shift adds the
// one item; Shift alone adds the range from the anchor.
bool QVListView::selectItemByKey(const ItemIndex& item, int32_t mods) {
    if (!source() || !selectable) return false;
    mods &= multiselect ? ~kModAlt : ~(kModShift | kModAlt);
    if (mods & kModWin) return false;
    const bool ctrl = mods & kModCtrl, shift = mods & kModShift;
    if (ctrl && shift) return selection.setCurrentItem(item, SelectActionAdd, SelectReason::Key, false);
    if (ctrl) return selection.setCurrentItem(item, SelectActionNone, SelectReason::Key, false);
    if (!shift) return selection.setCurrentItem(item, SelectActionReplace, SelectReason::Key, false);
    // The anchor is read before the current item moves, so the range starts where it stood until
    // now. Without an anchor the range covers just the item.
    const ItemIndex anchor = indexOf(selection.anchorItem());
    selection.setCurrentItem(item, SelectActionNone, SelectReason::Key, true);
    SelectionRangeSet ranges;
    ListviewTreeState::rangesBetween(treeState, anchor.isValid() ? anchor : item, item, ranges);
    return selection.selectRangeTo(ranges, SelectActionAdd, SelectReason::Key, true);
}

// Differs from keys in two ways: Ctrl toggles the item, and single selection drops Ctrl too, so a
// Ctrl click there selects like a plain one.
bool QVListView::selectItemByClick(const ItemIndex& item, int32_t mods) {
    if (!source() || !selectable) return false;
    mods &= multiselect ? ~kModAlt : ~(kModCtrl | kModShift | kModAlt);
    if (mods & kModWin) return false;
    const bool ctrl = mods & kModCtrl, shift = mods & kModShift;
    if (ctrl && !shift) return selection.setCurrentItem(item, SelectActionToggle, SelectReason::Click, false);
    if (!shift) return selection.setCurrentItem(item, SelectActionReplace, SelectReason::Click, false);
    const ItemIndex anchor = indexOf(selection.anchorItem());
    selection.setCurrentItem(item, SelectActionNone, SelectReason::Click, true);
    SelectionRangeSet ranges;
    ListviewTreeState::rangesBetween(treeState, anchor.isValid() ? anchor : item, item, ranges);
    return selection.selectRangeTo(ranges, SelectActionAdd, SelectReason::Click, !ctrl);
}

bool QVListView::selectAll(SelectReason reason) {
    ItemSource* src = source();
    if (!src || !selectable) return false;
    const ItemIndex root = rootItem();
    // Single selection cannot hold all items, so the first child is chosen, and only if nothing is
    // selected yet.
    if (!multiselect) {
        if (!selection.isSelectionEmpty()) return false;
        if (root.isValid())
            selection.setCurrentItem(src->firstChild(root), SelectActionReplace, reason, false);
        return true;
    }
    SelectionRangeSet all;
    if (tree) {
        treeState.rangesOfAllRows(all);
    } else {
        if (!src->firstChild(root).isValid() || !src->lastChild(root).isValid()) return false;
        // Row ranges include both ends: five children give rows 0 to 4. The test above keeps an
        // empty list from producing a range ending at -1.
        all.append(SelectionRange::fromRows(root, 0, src->childCount(root) - 1));
    }
    selection.selectRangeTo(all, SelectActionReplace, reason, false);
    return true;
}

bool QVListView::selectFirstSelectable(SelectReason reason) {
    ItemSource* src = source();
    if (!src || !selectable) return false;
    const ItemIndex base = indexOf(rootItemRef).isValid() ? rootItemRef.index() : src->rootIndex();
    const ItemIndex first = base.firstSelectableChild();
    selection.setCurrentItem(first, SelectActionReplace, reason, false);
    return first.isValid();
}

void QVListView::selectItemWithKind(const ItemIndex& item, QVSubtreeLayout* row, SelectReason reason,
                                    int32_t kind) {
    ItemSource* src = source();
    // The item must belong to the bound source and lie within the shown root; an index from
    // another source would corrupt the selection.
    if (!src || !selectable || item.source != src || !src->isItemOrAncestor(item, rootItem())) return;
    actionRow = row;
    SelectionRangeSet ranges;
    switch (kind) {
    case 0:
    case 1: {
        const ItemIndex cur = indexOf(selection.currentItem());
        // Ranges here start at the current item, not at the anchor that key and click selection
        // use. Kind 0 replaces the selection with the range and kind 1 adds it.
        ListviewTreeState::rangesBetween(treeState, cur.isValid() ? cur : item, item, ranges);
        selection.selectRangeTo(ranges, kind == 0 ? SelectActionReplace : SelectActionAdd, reason, true);
        break;
    }
    case 2:
        selection.setCurrentItem(item, SelectActionReplace, reason, false);
        break;
    case 3:
        selection.setCurrentItem(item, SelectActionToggle, reason, false);
        break;
    default:
        break;
    }
}

void QVListView::selectItemById(QVID id) {
    ItemSource* src = source();
    if (!src || !selectable) return;
    const ItemIndex item = src->findItemById(id);
    if (isItemNavigable(item))
        selection.setCurrentItem(item, SelectActionReplace, SelectReason::Unknown, false);
}

// ---- activation ----

namespace {

// The source is asked first, then itemHandler runs whatever the source answered, and a click event
// follows only if the source did not take the item. Its count is 2 for an activation and 1 for a
// click.
bool notifyItem(QVListView* view, QVSubtreeLayout* row, bool activation, int32_t modifiers) {
    ItemSource* src = view->source();
    if (!src || !row) return false;
    const ItemIndex item = row->item;
    // Both the source and the handler may destroy the view or the row. The item and row id are
    // therefore copied beforehand, and a destroyed view ends the call with true.
    WidgetSafePtrT<QVWidget> alive(view);
    const QVID rowId = row->row.id;
    const bool taken = src->activateItem(item, &row->row, view, modifiers);
    if (alive && view->itemHandler) view->itemHandler(view, item, activation);
    if (!alive) return true;
    if (taken) return true;
    WidgetEvent click(kEventClick);
    click.target = view;
    click.count = activation ? 2 : 1;
    click.refId = rowId.value;
    click.item = item;
    return QVWidget::invokeEvent(view, click);
}

} // namespace

bool QVListView::notifyItemClicked(QVSubtreeLayout* row, int32_t modifiers) {
    return notifyItem(this, row, false, modifiers);
}

bool QVListView::notifyItemActivated(QVSubtreeLayout* row, int32_t modifiers) {
    return notifyItem(this, row, true, modifiers);
}

// ---- pointer targeting ----

QVWidget* QVListView::getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded) {
    QVWidget* hit = QVListBox::getWidgetAt(x, y, deep, excluded);
    QVSubtreeLayout* r = nullptr;
    for (QVWidget* w = hit; w && w != this; w = w->parent)
        if ((r = asRow(w))) break;
    if (!r || !(r->itemFlags & 0x02u)) return hit;
    const jx::Rect box = r->convertRectToAncestor({0, 0, r->rect.width, r->rect.height}, this, false);
    // The upper half of a separator passes the pointer to the row before it, the lower half to the
    // one after. With a top of 40 and a height of 10, y 44 goes up and y 45 goes down.
    const bool up = y < box.y + box.height / 2;
    QVWidget* w = up ? r->previousSibling() : r->nextSibling();
    // Adjacent separators are skipped in the same direction. The walk stays among siblings, and
    // null is returned if it runs out of them.
    while (w) {
        QVSubtreeLayout* s = asRow(w);
        if (!s || !(s->itemFlags & 0x02u)) return w;
        w = up ? w->previousSibling() : w->nextSibling();
    }
    return nullptr;
}

} // namespace qv
