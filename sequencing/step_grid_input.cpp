// The step grid's pointer gestures, keys, shortcuts, menu and cursor.
#include <algorithm>
#include <cstdlib>

#include "sequencing/model/step_cells_text.h"
#include "sequencing/step_grid.h"
#include "ui/core/item_flags.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/menus/menu_window.h"
#include "ui/text/text_select.h"

namespace qv {

namespace {
constexpr int32_t kCursorDefault = 0, kCursorCrosshair = 9, kCursorCopy = 13, kCursorGrabbing = 18;

// Packs a key and its modifiers into one number, the key code in the low 32 bits and the modifiers
// in the high 32. The cast to uint32_t comes first so a negative code cannot sign-extend into the
// modifier half.
uint64_t shortcutChip(int32_t keyCode, uint32_t modifiers) {
    return uint64_t(uint32_t(keyCode)) | (uint64_t(modifiers) << 32);
}

// One menu line. prepareMenu and menuCommand match on the id, so a new row needs a branch in
// menuCommand too. Letter keys are counted from A: 23 is X, 2 is C and 21 is V.
struct StepMenuRow {
    const char* text;
    const char* id;
    uint64_t shortcut;
};

// The menu in order; a null text is a separator.
const StepMenuRow kStepMenu[] = {
    {"Cut", "cut", shortcutChip(key::kA + 23, kModCtrl)},
    {"Copy", "copy", shortcutChip(key::kA + 2, kModCtrl)},
    {"Paste", "paste", shortcutChip(key::kA + 21, kModCtrl)},
    {"Delete", "delete", shortcutChip(key::kDel, 0)},
    {nullptr, nullptr, 0},
    {"Select All", "selectall", shortcutChip(key::kA, kModCtrl)},
    {"Invert Selection", "invertsel", 0},
    {"Duplicate", "duplicate", 0},
    {nullptr, nullptr, 0},
    {"Reverse", "reverse", 0},
    {"Flatten", "flatten", 0},
    {"Shift Left", "shiftl", 0},
    {"Shift Right", "shiftr", 0},
    {"Transpose Up", "transup", 0},
    {"Transpose Down", "transdn", 0},
    {nullptr, nullptr, 0},
    {"Clear Pattern", "clear", 0},
};

bool keyDown(int32_t code) {
    WidgetContext* c = WidgetContext::current();
    return c && code >= 0 && code < key::kCount && c->keyStates[code].isPressed();
}
} // namespace

// One list serves every grid and is never freed. It is filled only while its root has no children.
// Its disabled flags are shared as well, which is why prepareMenu sets them again at each opening.
MenuItemSource& QVStepGrid::menuSource() {
    static MenuItemSource* source = new MenuItemSource();
    if (!source->hasChildren(source->rootIndex()))
        for (const StepMenuRow& row : kStepMenu) {
            if (!row.text) {
                source->appendItem(MenuItem::createSeparator());
                continue;
            }
            auto* item = new MenuItem();
            item->initWithData(jx::ImmutableString(row.text), QVID(row.id), row.shortcut, 0);
            source->appendItem(item);
        }
    return *source;
}

// ---- dispatch ----

bool QVStepGrid::onEvent(WidgetEvent& e) {
    // The handlers below use model_ without testing it and rely on this check.
    if (!model_) return false;
    bool handled = false;
    switch (e.type) {
    case kEventClick:
        if (e.target && e.target != this && e.target->id == QVID("stepmenu"))
            handled = menuCommand(QVID(e.refId));
        break;
    case kEventMouseDown:
        handled = pointerPress(e);
        break;
    case kEventMouseMove:
        handled = pointerMove(e);
        break;
    case kEventMouseUp:
        handled = pointerRelease();
        break;
    case kEventKeyDown:
        handled = shiftRule(e) || keyRules(e);
        break;
    case kEventKeyUp:
        handled = shiftRule(e);
        break;
    case kEventShortcut:
        handled = keyRules(e);
        break;
    case kEventContextMenu:
        handled = openMenu(e);
        break;
    default:
        break;
    }
    afterEvent();
    return handled;
}

// Turns the model's changed flag and selection revision into repaints and callbacks. Both are
// marked as seen before the callback runs, so a change made inside it is picked up by a later
// call. model_ is tested again because onChanged_ may call setModel.
void QVStepGrid::afterEvent() {
    if (!model_) return;
    if (model_->changed) {
        model_->changed = 0;
        invalidate();
        if (onChanged_) onChanged_();
    }
    if (model_ && model_->selectionRevision != seenSelectionRevision_) {
        seenSelectionRevision_ = model_->selectionRevision;
        invalidate();
        if (onSelectionChanged_) onSelectionChanged_();
    }
}

void QVStepGrid::notifyChanged() {
    invalidate();
    if (onChanged_) onChanged_();
    invalidate();
}

// ---- pointer ----

bool QVStepGrid::pointerPress(const WidgetEvent& e) {
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift;
    if (e.target != this || !(e.button == 1 || (e.button == 2 && ctrl))) return false;
    const int32_t c = columnAt(e.x), r = rowAt(e.y);
    // A press outside the cells is swallowed without starting a gesture. A gesture therefore
    // begins only with at least one column and one row, which the clamps in pointerMove need for a
    // valid upper bound.
    if (c < 0 || r < 0 || c >= model_->stepCount() || r >= model_->rowCount()) return true;
    currentRow = r;
    if (flags & kFocusable) setFocusedWidget(this, 2);
    const bool onStep = model_->findStep(c, r) >= 0;
    if (ctrl || shift || !paintMode) {
        gesture_ = Gesture::RubberBand;
        bandStartColumn_ = bandEndColumn_ = c;
        bandStartRow_ = bandEndRow_ = r;
        bandMode_ = ctrl ? 2 : shift ? 1 : 0;
        pressPoint_ = currentPoint_ = {e.x, e.y};
        invalidate();
        // With painting off, a plain press on a step replaces the band just set up with a move. An
        // unselected step is selected first so that it is what moves; pressing a selected one
        // keeps the whole selection.
        if (!paintMode && bandMode_ == 0 && onStep) {
            const int32_t at = model_->findStep(c, r);
            if (!model_->steps[size_t(at)].selected) model_->selectStep(c, r, false);
            model_->beginDrag();
            gesture_ = Gesture::Move;
            moveColumn_ = c;
            moveRow_ = r;
            copiesMade_ = false;
        }
    } else if (onStep) {
        gesture_ = Gesture::Erase;
        model_->beginDrag();
        model_->removeStep(c, r);
        lastColumn_ = c;
        lastRow_ = r;
    } else {
        gesture_ = Gesture::Paint;
        // Deselecting comes before beginDrag so that the state revertDrag restores on each stroke
        // update already has no selection.
        model_->deselectAll();
        model_->beginDrag();
        anchorColumn_ = c;
        anchorRow_ = r;
        strokeUpdate(c, r, false);
        if (previewOnPaint && onPreviewRow_) onPreviewRow_(r, paintVelocity);
    }
    invalidate();
    return true;
}

bool QVStepGrid::pointerMove(const WidgetEvent& e) {
    if (gesture_ == Gesture::None) return false;
    if (getCapturedWidget() != this) {
        pointerRelease();
        return false;
    }
    const int32_t c = std::clamp(columnAt(e.x), 0, model_->stepCount() - 1);
    const int32_t r = std::clamp(rowAt(e.y), 0, model_->rowCount() - 1);
    switch (gesture_) {
    case Gesture::RubberBand:
        bandEndColumn_ = c;
        bandEndRow_ = r;
        currentPoint_ = {std::clamp(e.x, 0, contentWidth()), std::clamp(e.y, 0, totalRowHeight())};
        break;
    case Gesture::Move:
        // Alt may be pressed at any point of the move. Without copiesMade_, each further pointer
        // event with Alt held would add another set of copies.
        if ((e.modifiers & kModAlt) && !copiesMade_) {
            model_->duplicateInDrag();
            copiesMade_ = true;
        }
        // Offsets count from the pressed cell, not from the last event: pressed at column 4 and
        // now at 7 gives 3. Shift keeps the steps in their rows.
        model_->dragTo(c - moveColumn_, (e.modifiers & kModShift) ? 0 : r - moveRow_);
        break;
    case Gesture::Erase: {
        // Walks the line from the last cell to this one so a fast pointer skips no steps. From
        // column 2, row 5 to column 6, row 7, n is 4 and the cells are (3,5), (4,6), (5,6) and
        // (6,7). The minimum of 1 avoids dividing by zero when the cell is unchanged.
        const int32_t n = std::max({std::abs(r - lastRow_), std::abs(c - lastColumn_), 1});
        bool removed = false;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t cc = lastColumn_ + i * (c - lastColumn_) / n;
            const int32_t rr = lastRow_ + i * (r - lastRow_) / n;
            if (model_->findStep(cc, rr) >= 0) {
                model_->removeStep(cc, rr);
                removed = true;
            }
        }
        lastColumn_ = c;
        lastRow_ = r;
        if (!removed) return true;
        break;
    }
    case Gesture::Paint: {
        // Left unclamped, since distance beyond the grid still sets ratchet or spacing. Above the
        // top edge the division rounds away from zero: with 16-pixel rows, y = -1 gives row -1,
        // where plain division would give 0.
        const int32_t rows = e.y >= 0 ? e.y / std::max(rowHeight, 1)
                                      : -((-e.y + std::max(rowHeight, 1) - 1) / std::max(rowHeight, 1));
        strokeUpdate(c, rows, (e.modifiers & kModShift) != 0);
        break;
    }
    case Gesture::None:
        break;
    }
    invalidate();
    return true;
}

// Rebuilds the whole stroke on each call: revertDrag restores the pattern as it was at the press,
// so a shorter or sparser stroke leaves nothing behind. rows only picks the mode by its distance
// from anchorRow_; every painted step lands in anchorRow_.
void QVStepGrid::strokeUpdate(int32_t column, int32_t rows, bool keep) {
    column = std::clamp(column, 0, model_->stepCount() - 1);
    strokeColumn_ = column;
    strokeRows_ = rows;
    const int32_t e = rows - anchorRow_;
    // With both options on, 3 rows above the anchor gives ratchet 3, and anything past 4 stays at
    // 4; 3 rows below gives spacing 3. One row either way still paints plain steps. With
    // drawRatchet_ off, dragging up sets spacing as well.
    int32_t spacing = 1, ratchet = 1;
    if (e < 0 && drawRatchet_)
        ratchet = std::min(-e, 4);
    else if (e != 0 && drawSpread_)
        spacing = std::abs(e);
    model_->revertDrag();
    const int32_t lo = std::min(anchorColumn_, column), hi = std::max(anchorColumn_, column);
    // keep is the Shift state: existing steps between the painted ones then survive. Otherwise the
    // range is emptied first, in the anchor row alone or, for a monophonic model, by whole
    // columns.
    if (!keep)
        for (int32_t c = lo; c <= hi; ++c) {
            if (model_->monophonic)
                model_->removeColumn(c);
            else
                model_->removeStep(c, anchorRow_);
        }
    const int32_t dir = column >= anchorColumn_ ? 1 : -1;
    // Counting starts at the anchor, so the far end gets a step only if the spacing reaches it:
    // columns 2 to 9 with spacing 3 fill 2, 5 and 8.
    for (int32_t c = anchorColumn_; dir > 0 ? c <= column : c >= column; c += dir * spacing) {
        model_->addStep(c, anchorRow_, paintVelocity, true);
        if (ratchet > 1) model_->setRatchet(c, anchorRow_, ratchet);
    }
}

bool QVStepGrid::pointerRelease() {
    if (gesture_ == Gesture::None) return false;
    endGesture(true);
    return true;
}

// select is false when the gesture is broken off, and a band is then dropped without selecting.
// Paint, erase and move drags are closed with endDrag in either case.
void QVStepGrid::endGesture(bool select) {
    if (gesture_ == Gesture::RubberBand) {
        if (select)
            model_->selectRect(bandStartColumn_, bandEndColumn_, bandStartRow_, bandEndRow_, bandMode_);
    } else if (model_->dragActive) {
        model_->endDrag();
    }
    gesture_ = Gesture::None;
    copiesMade_ = false;
    invalidate();
}

void QVStepGrid::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // Once a release has set gesture_ to None, a later loss of capture does nothing here.
    // afterEvent is called directly because this path does not run through onEvent.
    if (captured || !model_ || gesture_ == Gesture::None) return;
    endGesture(false);
    afterEvent();
}

// ---- keys ----

bool QVStepGrid::shiftRule(const WidgetEvent& e) {
    // Pressing or releasing Shift redoes the stroke at the last pointer position, so the existing
    // steps return or vanish without the pointer moving.
    if (gesture_ != Gesture::Paint || (e.key != key::kLeftShift && e.key != key::kRightShift)) return false;
    strokeUpdate(strokeColumn_, strokeRows_, e.type == kEventKeyDown);
    invalidate();
    return true;
}

bool QVStepGrid::runShortcut(QVID id) {
    if (id == QVID("undo") || id == QVID("redo")) {
        if (id == QVID("undo"))
            model_->undo();
        else
            model_->redo();
        notifyChanged();
        return true;
    }
    if (id == QVID("selectall")) {
        model_->selectAll();
    } else if (id == QVID("cut")) {
        model_->cutSelection();
        copyOut();
    } else if (id == QVID("copy")) {
        model_->copySelection();
        copyOut();
        return true;
    } else if (id == QVID("paste")) {
        pasteIn(0, 0);
    } else {
        return false;
    }
    invalidate();
    return true;
}

bool QVStepGrid::keyRules(const WidgetEvent& e) {
    // Keys wait for the end of a pointer gesture: its drag rebuilds every
    // step from the state at its start.
    if (gesture_ != Gesture::None) return false;
    if (e.type == kEventShortcut) return runShortcut(QVID(e.refId));
    if (e.type != kEventKeyDown) return false;
    // Tested before the modifier check, so deleting works with modifiers held, while the arrow
    // keys below act only without them.
    if (e.key == key::kDel || e.key == 14) {
        model_->deleteSelected();
        invalidate();
        return true;
    }
    if (e.modifiers != 0) return false;
    switch (e.key) {
    case key::kLeft:
        return arrowMove(-1, 0);
    case key::kRight:
        return arrowMove(1, 0);
    case key::kUp:
        return arrowMove(0, -1);
    case key::kDown:
        return arrowMove(0, 1);
    default:
        return false;
    }
}

// One key press is one undo step: with a row mask the selection travels
// on within one drag until no selected step lies on a hidden row.
bool QVStepGrid::arrowMove(int32_t columns, int32_t rows) {
    if (model_->selectedCount() == 0) return false;
    int32_t counted = 0;
    visibleRowCount(counted);
    model_->beginDrag();
    model_->dragTo(columns, rows);
    if (rows != 0 && counted) {
        int32_t offset = rows;
        // dragTo measures from the start of the drag, so the offset grows instead of repeating one
        // row. With rows 1 and 2 hidden, a step moved up from row 3 tries -1 and -2, then rests on
        // row 0 at -3. The row count bounds the loop in case some selected step stays on a hidden
        // row.
        for (int32_t i = 0; i < model_->rowCount(); ++i) {
            const bool onHidden = std::any_of(model_->steps.begin(), model_->steps.end(), [&](const auto& s) {
                return s.selected && s.row < 64 && !rowVisible(s.row);
            });
            if (!onHidden) break;
            offset += rows;
            model_->dragTo(0, offset);
        }
    }
    model_->endDrag();
    invalidate();
    return true;
}

// ---- clipboard ----

void QVStepGrid::copyOut() {
    if (model_->clipboard.empty()) return;
    const jx::ImmutableString text = model_->writeStepCells();
    copyTextToClipboard(text.sv());
}

void QVStepGrid::pasteIn(int32_t column, int32_t row) {
    // Text on the system clipboard is parsed into the model first; with none there, the model's
    // own clipboard is what gets pasted.
    const jx::ImmutableString text = readTextFromClipboard(seq::kMaxStepCellsTextBytes);
    if (!text.empty()) seq::parseStepCells(*model_, text.data(), text.length());
    model_->paste(column, row);
}

// ---- menu ----

bool QVStepGrid::openMenu(const WidgetEvent& e) {
    const int32_t n = columnCount(), w = gridWidth();
    // Maps x to a column by proportion, in 64 bits so the product cannot overflow: 16 columns over
    // 480 pixels put x = 100 at 1600 / 480 = 3. Positions past either end go to the nearest
    // column.
    int32_t column = e.x < 0 ? -1 : w == 0 ? 0 : int32_t(std::min<int64_t>(n - 1, int64_t(e.x) * n / w));
    contextColumn = std::clamp(column, 0, model_->stepCount() - 1);
    contextRow = std::clamp(rowAt(e.y), 0, model_->rowCount() - 1);
    prepareMenu();
    auto* menu = new QVMenuWindow(this, QVID("stepmenu"), 0);
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt({e.x, e.y}, 3);
    request.source = &menuSource();
    request.root = menuSource().rootIndex();
    request.initialRow = -1;
    // showMenu may destroy the menu itself, so it is deleted here only if it failed to show and
    // still exists.
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive) delete menu;
    return true;
}

void QVStepGrid::prepareMenu() {
    MenuItemSource& source = menuSource();
    const jx::ImmutableString text = readTextFromClipboard(seq::kMaxStepCellsTextBytes);
    if (!text.empty()) seq::parseStepCells(*model_, text.data(), text.length());
    const bool none = model_->selectedCount() == 0, empty = model_->steps.empty();
    MenuItem& root = source.rootItem();
    for (int32_t i = 0; i < root.childCount(); ++i) {
        MenuItem* item = root.childAt(i);
        if (item->hasFlag(kItemSeparator)) continue;
        const QVID id = item->id;
        // By default a command is off when the pattern has no steps. Those that act on the
        // selection need one, and Paste needs clipboard content.
        bool disabled = empty;
        if (id == QVID("cut") || id == QVID("copy") || id == QVID("delete") || id == QVID("duplicate") ||
            id == QVID("flatten"))
            disabled = none;
        else if (id == QVID("paste"))
            disabled = model_->clipboard.empty();
        item->flags = disabled ? (item->flags | kItemDisabled) : (item->flags & ~uint32_t(kItemDisabled));
    }
}

bool QVStepGrid::menuCommand(QVID id) {
    seq::StepEditModel& m = *model_;
    if (id == QVID("cut")) {
        m.cutSelection();
        copyOut();
    } else if (id == QVID("copy")) {
        m.copySelection();
        copyOut();
    } else if (id == QVID("paste")) {
        pasteIn(contextColumn, contextRow);
    } else if (id == QVID("delete")) {
        m.deleteSelected();
    } else if (id == QVID("selectall")) {
        m.selectAll();
    } else if (id == QVID("invertsel")) {
        m.invertSelection();
    } else if (id == QVID("duplicate")) {
        m.duplicateSelection();
    } else if (id == QVID("reverse")) {
        m.reverse();
    } else if (id == QVID("flatten")) {
        m.flatten();
    } else if (id == QVID("shiftl")) {
        m.rotate(-1);
    } else if (id == QVID("shiftr")) {
        m.rotate(1);
    } else if (id == QVID("transup")) {
        // Row 0 is at the top, so up is minus one.
        m.transpose(-1);
    } else if (id == QVID("transdn")) {
        m.transpose(1);
    } else if (id == QVID("clear")) {
        m.clearAll();
    } else {
        return false;
    }
    notifyChanged();
    return true;
}

// ---- cursor ----

bool QVStepGrid::anyModifierKeyDown() const {
    for (int32_t k :
         {key::kLeftShift, key::kRightShift, key::kLeftCtrl, key::kRightCtrl, key::kLeftWin, key::kRightWin})
        if (keyDown(k)) return true;
    return false;
}

CursorInfo QVStepGrid::getCursor() {
    CursorInfo info;
    // The crosshair shows only in paint mode and with no tested modifier down, because a press
    // with Ctrl or Shift starts a band instead of painting. Alt is not among the tested keys.
    if (gesture_ == Gesture::Move)
        info.kind = copiesMade_ ? kCursorCopy : kCursorGrabbing;
    else if (gesture_ == Gesture::RubberBand || anyModifierKeyDown())
        info.kind = kCursorDefault;
    else
        info.kind = paintMode ? kCursorCrosshair : kCursorDefault;
    return info;
}

} // namespace qv
