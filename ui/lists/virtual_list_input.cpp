// The virtual list's input: hovering, presses and clicks by click mode,
// selection with modifier keys, item activation, keyboard and gamepad
// navigation with optional wrap-around, page and home/end navigation,
// select-all and the drag start over selected rows.
#include <algorithm>

#include "base/process_services.h"
#include "base/ui_config.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/lists/view_key_routing.h"

namespace qv {

namespace {

constexpr int32_t kKeyHome = 21, kKeyEnd = 22;

// The thread's own configuration wins; a thread without one reads a default-built copy that lives
// for the whole program, so the returned reference does not dangle.
const UIConfig& uiConfig() {
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? *c : defaults;
}

bool isGamepadKey(int32_t k) {
    return k >= key::kGamepadFirst && k <= key::kGamepadLast;
}

} // namespace

bool QVListViewVirtual::takeOverDrag(WidgetEvent& event) {
    // A drag that began on a row's content turns into scrolling the list:
    // the view takes the pointer and moves on from the press.
    KineticScroller* k = QVWidget::getScrollPoolEntry(this);
    QVWidget* captured = QVWidget::getCapturedWidget();
    // Once the list itself holds the capture this answers false. That ends the recursion: the copy
    // sent below comes back through onEvent as a mouse move, fails this test, is turned down by
    // handlePointer because its target is the list, and reaches the base class.
    if (!k || k->state() != KineticScroller::kDragging || !captured || captured == this) return false;
    WidgetContext* c = WidgetContext::current();
    QVWidget::setCapturedWidget(this, c ? c->capturedButton : 1, event.touch != 0);
    WidgetEvent copy = event;
    copy.target = this;
    const WidgetPoint press = QVWidget::getPressPositionInRoot();
    copy.x = press.x, copy.y = press.y;
    invokeEvent(this, copy);
    return true;
}

// Pointer events are offered to the rows first and fall back to the base class when no row takes
// them; what the switch leaves over goes through the shared key routing. Events aimed outside the
// list skip all of this.
bool QVListViewVirtual::onEvent(WidgetEvent& event) {
    if (event.target != this && !QVWidget::isAncestorOf(this, event.target))
        return QVListBoxBase::onEvent(event);
    switch (event.type) {
    case kEventHoverChanged: {
        QVVirtualListRow* row = resizing ? nullptr : rowOfWidget(QVWidget::getHoveredWidget());
        QVWidget* captured = QVWidget::getCapturedWidget();
        // While a widget outside the rows holds the pointer, such as during a drag that began
        // elsewhere, no row counts as hovered.
        if (row && captured && !QVWidget::isAncestorOf(&rowContainer, captured)) row = nullptr;
        setHoveredRow(row, event.touch != 0);
        return true;
    }
    case kEventMouseMove:
        if (takeOverDrag(event)) return true;
        [[fallthrough]];
    case kEventClick:
    case kEventMouseDown:
    case kEventMouseUp:
        if (handlePointer(event)) return true;
        return QVListBoxBase::onEvent(event);
    default:
        break;
    }
    // The second callback answers false for every key, so a key the list took brings the focus
    // back to it whatever the key opened.
    const std::optional<bool> routed = routeViewKey(
        *this, root, event, [this](WidgetEvent& e) { return handleKey(e); }, [] { return false; });
    return routed ? *routed : QVListBoxBase::onEvent(event);
}

// Moves the hover from one row to another and, with selectOnHover, the selection with it. A touch
// records the row in hoveredRow without giving it the hovered look; the early return for an
// unchanged row keeps repeated hover events from selecting again.
void QVListViewVirtual::setHoveredRow(QVVirtualListRow* row, bool touch) {
    if ((flags & kIgnoreInput) || hoveredRow == row) return;
    if (hoveredRow) setRowState(hoveredRow, kStateHovered, false);
    if (row && !touch) setRowState(row, kStateHovered, true);
    hoveredRow = row;
    syncRows();
    const ItemIndex item = row && isItemNavigable(row->item) ? row->item : ItemIndex::invalid();
    hoveredItemRef = item;
    // Leaving the rows, or hovering one that is not navigable, yields an invalid item.
    // SingleNoDeselect skips the call then and keeps its selection; the other modes pass the
    // invalid item on as the new current one.
    if (selectOnHover && selection.canSelectFor(source(), selectMode, SelectReason::Hover) &&
        (selectMode != ItemSelectMode::SingleNoDeselect || item.isValid()))
        selection.setCurrentItem(item, SelectActionReplace, SelectReason::Hover, false);
}

// Offers a drag of the selected rows by sending the list a custom drag_start event that carries
// the row's item. A row that is not selected starts no drag, so the move stays free for other
// uses.
bool QVListViewVirtual::dragStartFrom(WidgetEvent& event, QVVirtualListRow* row) {
    WidgetContext* ctx = WidgetContext::current();
    const bool primaryDown = ctx && ctx->pointerState.pressed[1];
    // A mouse drags with the primary button held; a touch always drags.
    if (!(event.touch || primaryDown) || !selection.isItemSelected(row->item)) return false;
    const UIConfig& c = uiConfig();
    const int32_t d = event.touch ? c.touchDragThreshold : c.mouseDragThreshold;
    const int32_t t = getDpi().scaleLength(d * d);
    if (QVWidget::getPressTravelSquared() < t) return false;
    QVWidget* target = event.target;
    WidgetEvent drag(kEventCustom);
    drag.target = this;
    drag.refId = QVID("drag_start").value;
    drag.item = row->item;
    drag.touch = event.touch;
    invokeEvent(this, drag);
    // Success is read from the capture, not from an answer to the event: whoever starts the drag
    // takes the pointer away from the widget that had the move. If the capture is still there,
    // nobody did, and the move goes on as usual.
    return QVWidget::getCapturedWidget() != target;
}

// Turns a press, release or click on a row into at most one selection followed by at most one
// activation, as the click mode asks. Both can run foreign code that destroys the row, so the row
// is watched and checked after each step; once it is gone the event counts as taken and nothing
// touches the row again.
bool QVListViewVirtual::handlePointer(WidgetEvent& event) {
    if (event.target == this) return false;
    QVVirtualListRow* row = rowOfWidget(event.target);
    if (!row) return false;
    WidgetSafePtrT<QVWidget> alive(row);
    syncRows();
    if (!alive) return true;
    if (event.type == kEventMouseMove) {
        if (QVWidget::getCapturedWidget() && dragStartFrom(event, row)) return true;
        return false;
    }
    const bool selectable =
        selection.canSelectFor(source(), selectMode, SelectReason::Click) && isItemNavigable(row->item);
    const int32_t n = event.count, b = event.button;
    // Counts 2, 4 and so on are the second press of a pair. In a quick run of three presses, the
    // first is a single press, the second activates with count 2, and the third does neither.
    const bool evenPress = event.type == kEventMouseDown && b == 1 && n >= 2 && n % 2 == 0;
    const bool singlePress = event.type == kEventMouseDown && n == 1 && b == 1;
    // With ContentDown the target decides: a press on a widget inside the row acts at once, while
    // one on the bare row waits for the click.
    const bool pressDriven =
        clickMode == ListClickMode::Down || (clickMode == ListClickMode::ContentDown && event.target != row);
    bool selects = false;
    int32_t activateCount = 0;
    // Tested first, so a double press activates in every click mode. It leaves the selection
    // alone, since the first press or click has already dealt with that.
    if (evenPress) {
        activateCount = 2;
    } else if (pressDriven) {
        if (singlePress) selects = true, activateCount = 1;
    } else if (selectOnHover) {
        // Here the press selects and the release activates, unless the click was cancelled in
        // between.
        if (singlePress) selects = true;
        if (event.type == kEventMouseUp && !QVWidget::getCancelClick()) activateCount = 1;
    } else if (event.type == kEventClick) {
        // Any click activates, but the selection changes just for a first click of button 1, so
        // later clicks of a run do not toggle a ctrl-selected row back.
        activateCount = 1;
        selects = n == 1 && b == 1;
    }
    bool result = false;
    if (selects && selectable) {
        result = selectByClick(row->item, event.modifiers);
        if (!alive) return true;
    }
    if (activateCount > 0) {
        // With selectOnHover the selected item is activated, which need not be the one in the
        // pressed row; the row is still passed along as the widget.
        const ItemIndex item = selectOnHover ? firstSelectedItemRef.index() : row->item;
        const bool activated = activateItemAt(item, row, activateCount, event.modifiers);
        if (!alive) return true;
        result = result || activated;
        // With ContentDown the release can land on the bare row, where pressDriven is false. If
        // selectOnHover is set too, that release would activate a second time without this flag,
        // which the mouse-up case above tests.
        if (pressDriven && singlePress) QVWidget::setCancelClick(true);
    }
    return result;
}

// Tells three parties in turn: the source, the handler, then listeners through a click event. A
// source that handled the item suppresses the event but not the handler. The answer is false only
// for an invalid item or one from another source.
bool QVListViewVirtual::activateItemAt(const ItemIndex& item, QVVirtualListRow* row, int32_t count,
                                       int32_t modifiers) {
    if (!item.isValid() || item.source != source()) return false;
    WidgetSafePtrT<QVWidget> alive(this);
    const bool sourceHandled = source()->activateItem(item, row, this, modifiers);
    if (handler) handler(this, item, count > 1);
    if (!alive || sourceHandled) return true;
    WidgetEvent click(kEventClick);
    click.target = this;
    click.item = item;
    click.count = count;
    click.refId = source()->getItemId(item).value;
    invokeEvent(this, click);
    return true;
}

// Maps modifiers to a selection change. Without shift, a plain click or key replaces the
// selection, ctrl with a click toggles the item, and ctrl with a key moves the current item
// without selecting it.
bool QVListViewVirtual::selectWithModifiers(const ItemIndex& item, int32_t mods, SelectReason reason) {
    // Nothing changes with this modifier held; a click still counts as taken, a key does not.
    if (mods & kModWin) return reason == SelectReason::Click;
    const bool ctrl = mods & kModCtrl, shift = mods & kModShift;
    if (!shift)
        return selection.setCurrentItem(
            item,
            ctrl ? (reason == SelectReason::Key ? SelectActionNone : SelectActionToggle)
                 : SelectActionReplace,
            reason, false);
    // Shift moves the current item first, selecting nothing by itself; the range added below does
    // the selecting.
    selection.setCurrentItem(item, SelectActionNone, reason, true);
    SelectionRangeSet range;
    const int32_t anchor = selection.anchorItem().isEmpty() ? item.row : selection.anchorItem().index().row;
    // With the anchor at row 3 and the item at row 7 the ends passed are 7 and 3, so they may come
    // in descending order. Without an anchor both ends are the item's row and the range holds that
    // row alone.
    range.append(SelectionRange::fromRows(rootItem(), item.row, anchor));
    return selection.selectRangeTo(range, SelectActionAdd, reason, !ctrl);
}

// Outside Multi, ctrl and shift are masked off, so such a click replaces the selection like a
// plain one and cannot toggle or extend it.
bool QVListViewVirtual::selectByClick(const ItemIndex& item, int32_t mods) {
    if (!selection.canSelectFor(source(), selectMode, SelectReason::Click)) return false;
    mods = selectMode == ItemSelectMode::Multi ? (mods & ~kModAlt) : (mods & kModWin);
    return selectWithModifiers(item, mods, SelectReason::Click);
}

// SingleNoDeselect drops all modifiers, so the selection follows the current item. Single keeps
// just ctrl, which lets the current item move away from the selected one; Multi also extends with
// shift.
bool QVListViewVirtual::selectByKey(const ItemIndex& item, int32_t mods) {
    if (!selection.canSelectFor(source(), selectMode, SelectReason::Key)) return false;
    if (selectMode == ItemSelectMode::SingleNoDeselect)
        return selection.setCurrentItem(item, SelectActionReplace, SelectReason::Key, false);
    mods = selectMode == ItemSelectMode::Single ? (mods & kModCtrl) : (mods & ~kModAlt);
    if (mods & kModWin) return false;
    return selectWithModifiers(item, mods, SelectReason::Key);
}

ItemIndex QVListViewVirtual::firstNavigableChild() {
    ItemSource* src = source();
    ItemIndex i = src ? src->firstChild(rootItem()) : ItemIndex::invalid();
    while (i.isValid() && !isItemNavigable(i)) i = src->nextSibling(i);
    return i;
}

ItemIndex QVListViewVirtual::navigableSibling(ItemIndex from, bool forward) {
    ItemSource* src = source();
    if (!src || !from.isValid()) return ItemIndex::invalid();
    ItemIndex i = forward ? src->nextSibling(from) : src->previousSibling(from);
    while (i.isValid() && !isItemNavigable(i)) i = forward ? src->nextSibling(i) : src->previousSibling(i);
    return i;
}

// Steps to the next navigable item, wrapping at the ends if the setting for the key's device,
// gamepad or keyboard, allows it. True means there was somewhere to go, even if the selection then
// refused the item.
bool QVListViewVirtual::moveToItem(const WidgetEvent& event, bool forward) {
    if (!selection.canSelectFor(source(), selectMode, SelectReason::Key)) return false;
    syncRows();
    const ItemIndex current = currentItemRef.isEmpty() ? ItemIndex::invalid() : currentItemRef.index();
    ItemIndex candidate = navigableSibling(current, forward);
    const bool wrap = isGamepadKey(event.key) ? gamepadCycle : keyCycle;
    if (!candidate.isValid() && wrap) {
        ItemSource* src = source();
        candidate = forward ? src->firstChild(rootItem()) : src->lastChild(rootItem());
        // The item at the far end may be one to skip: moving down from the last row when row 0 is
        // not navigable lands on row 1, if that one is.
        if (candidate.isValid() && !isItemNavigable(candidate))
            candidate = navigableSibling(candidate, forward);
    }
    // Wrapping in a list with a single navigable item leads back to that item, which counts as no
    // move.
    if (!candidate.isValid() || candidate == current) return false;
    if (selectByKey(candidate, event.modifiers)) {
        // Takes the highlight off the row under a resting pointer. With selectOnHover a change of
        // hover selects as well and could overwrite what the key has just selected, so the hover
        // stays.
        if (!selectOnHover) QVWidget::setHoveredWidget(nullptr, false);
        scrollToCurrentItem();
    }
    return true;
}

bool QVListViewVirtual::activateCurrentItem(const WidgetEvent& event) {
    if (!(flags & kClickOnCommitKey)) return false;
    // A held key is swallowed after its first press, so it activates once and its repeats do not
    // travel further.
    if (event.repeat) return true;
    syncRows();
    const ItemIndex item =
        selection.currentItem().isEmpty() ? ItemIndex::invalid() : selection.currentItem().index();
    // The count of 2 makes the handler see a commit key as a double click.
    return activateItemAt(item, currentRow, 2, event.modifiers);
}

bool QVListViewVirtual::selectAll(SelectReason reason) {
    if (!selection.canSelectFor(source(), selectMode, reason)) return false;
    const ItemIndex root = rootItem();
    // Single modes cannot hold every row, so an empty selection gets the first navigable item and
    // an existing one is left as it is.
    if (selectMode == ItemSelectMode::Single || selectMode == ItemSelectMode::SingleNoDeselect) {
        if (!selection.isSelectionEmpty()) return false;
        if (root.isValid())
            selection.setCurrentItem(firstNavigableChild(), SelectActionReplace, reason, false);
        return true;
    }
    ItemSource* src = source();
    if (selectMode != ItemSelectMode::Multi || !src->firstChild(root).isValid()) return false;
    SelectionRangeSet all;
    // Rows are inclusive: 5 children give 0 to 4. The firstChild test above keeps an empty list
    // from asking for 0 to -1.
    all.append(SelectionRange::fromRows(root, 0, src->childCount(root) - 1));
    selection.selectRangeTo(all, SelectActionReplace, reason, false);
    return true;
}

// Selects just past the edge of the visible rows, if selectOnPageNav is set, and then scrolls by
// one height either way. The edge must be found before the scroll, because it is measured at the
// current offset.
void QVListViewVirtual::pageMove(bool down) {
    if (selectOnPageNav && rowContainer.firstChild()) {
        const int32_t V = rowContainer.viewportHeight();
        QVWidget* edge = nullptr;
        if (down) {
            // rowOffset plus a row's y is its place in the viewport. With V 100, an offset of -30
            // and 40-high rows at 0, 40, 80 and 120, the tops are -30, 10, 50 and 90, so the row
            // at 120 is the edge though only partly visible.
            for (QVWidget* w = rowContainer.lastChild(); w; w = w->previousSibling())
                if (rowContainer.rowOffset + w->rect.y < V) {
                    edge = w;
                    break;
                }
        } else {
            for (QVWidget* w = rowContainer.firstChild(); w; w = w->nextSibling())
                if (rowContainer.rowOffset + w->rect.y + w->rect.height > 0) {
                    edge = w;
                    break;
                }
        }
        if (!edge) edge = rowContainer.firstChild();
        const ItemIndex at = static_cast<QVVirtualListRow*>(edge)->item;
        ItemIndex candidate = navigableSibling(at, down);
        // At the end of the list the edge row itself is the candidate; if it cannot be navigated
        // to, the search turns round and takes the nearest navigable row behind it.
        if (!candidate.isValid()) candidate = at;
        if (!isItemNavigable(candidate)) candidate = navigableSibling(candidate, !down);
        if (candidate.isValid() && selection.canSelectFor(source(), selectMode, SelectReason::Key))
            selection.setCurrentItem(candidate, SelectActionReplace, SelectReason::Key, false);
    }
    const int32_t h = rowContainer.getContentRect().height;
    QVWidget::scrollByDelta(this, {0, down ? h : -h}, 1.0, 1.0);
}

// The order of the tests matters: arrows are settled first, for all three key event types, then
// the commit keys, and the rest reacts to key down alone. False lets the caller know the key is
// still free.
bool QVListViewVirtual::handleKey(WidgetEvent& event) {
    ItemSource* src = source();
    if (!src) return false;
    // Compares the mode's numeric value, so the order of the ItemSelectMode values counts here.
    const bool multiOk = selection.source() == src && int32_t(selectMode) > 1;
    if (event.type == kEventShortcut)
        return event.refId == QVID("selectall").value && multiOk && selectAll(SelectReason::Key);
    const int32_t k = event.key;
    const bool vertical = k == key::kUp || k == key::kDown || k == key::kGamepadUp || k == key::kGamepadDown;
    const bool horizontal =
        k == key::kLeft || k == key::kRight || k == key::kGamepadLeft || k == key::kGamepadRight;
    // With no current item, the first up or down press selects the first navigable item, whichever
    // the direction. Keys other than arrows fall through to the handling below.
    if (selection.currentItem().isEmpty() || !selection.currentItem().index().isValid()) {
        if (vertical) {
            if (event.type == kEventKeyDown && multiOk &&
                selection.canSelectFor(src, selectMode, SelectReason::Key)) {
                selection.setCurrentItem(firstNavigableChild(), SelectActionReplace, SelectReason::Key,
                                         false);
                if (!selection.currentItem().isEmpty() && selection.currentItem().index().isValid())
                    return true;
            }
            return consumeArrows;
        }
        if (horizontal) return consumeArrows;
    }
    if (horizontal) return consumeArrows;
    if (vertical) {
        const bool forward = k == key::kDown || k == key::kGamepadDown;
        if (event.type == kEventKeyDown && moveToItem(event, forward)) return true;
        return consumeArrows;
    }
    // These two act on the key-pressed event and leave their key down and key up untaken, whereas
    // Enter acts on key down.
    if (k == key::kSpace || k == key::kGamepadCommit)
        return event.type == kEventKeyPressed && activateCurrentItem(event);
    if (event.type != kEventKeyDown) return false;
    // Home and End keep the horizontal position. The inner max keeps the bounds in order, as
    // std::clamp requires: with xMin 0 and xMax -20, an x of 15 becomes 0.
    const int32_t x = int32_t(std::clamp(info_.x, info_.xMin, std::max(info_.xMin, info_.xMax)));
    switch (k) {
    case key::kEnter:
        return activateCurrentItem(event);
    case kKeyHome:
        if (selectOnPageNav) {
            const ItemIndex first = firstNavigableChild();
            if (first.isValid() && selection.canSelectFor(src, selectMode, SelectReason::Key))
                selection.setCurrentItem(first, SelectActionReplace, SelectReason::Key, false);
        }
        QVWidget::scrollToAnimated(this, {x, 0});
        return true;
    case kKeyEnd:
        if (selectOnPageNav) {
            ItemIndex last = src->lastChild(rootItem());
            // Searches backwards from the end, so a trailing separator or other skipped row does
            // not stop End from selecting.
            if (last.isValid() && !isItemNavigable(last)) last = navigableSibling(last, false);
            if (last.isValid() && selection.canSelectFor(src, selectMode, SelectReason::Key))
                selection.setCurrentItem(last, SelectActionReplace, SelectReason::Key, false);
        }
        QVWidget::scrollToAnimated(this, {x, int32_t(info_.yMax)});
        return true;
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

} // namespace qv
