// The note grid's geometry, pointer gestures, keys and shortcuts.
#include "sequencing/note_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sequencing/model/ticks.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {
constexpr int32_t kCursorCrosshair = 9, kCursorCopy = 13, kCursorGrabbing = 18, kCursorResize = 27;
enum : int32_t {
    kIdle = 0,
    kMove = 1,
    kResizeStart = 2,
    kResizeEnd = 3,
    kBand = 4,
    kPaint = 5,
    kErase = 6,
    kStretch = 7
};
constexpr int32_t kBackspace = 14, kHome = 21, kEnd = 22;
} // namespace

std::string formatNoteName(int32_t pitch) {
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int32_t c = ((pitch % 12) + 12) % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%s%d", kNames[c], pitch / 12 + 1);
    return text;
}

// ---- the view ----

void NoteGridView::resetRows() {
    rowCount = 128;
    for (int16_t i = 0; i < 128; ++i) {
        rowPitch[i] = int16_t(127 - i);
        pitchRow[i] = int16_t(127 - i);
    }
}

int32_t NoteGridView::rowAt(double y) const {
    if (rowHeight <= 0 || rowCount <= 0) return 0;
    const double v = (y + scrollY) / double(rowHeight);
    if (!(v >= 0)) return 0;
    return int32_t(std::min<double>(std::trunc(v), double(std::min(rowCount, 128) - 1)));
}

int64_t NoteGridView::snapTime(int64_t t, bool ctrl) const {
    if (ctrl == snap || gridStep <= 0 || !snap) return t;
    int64_t r = t % gridStep;
    if (r < 0) r += gridStep;
    return r < gridStep - r ? seq::subTicks(t, r) : seq::addTicks(seq::subTicks(t, r), gridStep);
}

double NoteGridView::yOfPitch(int32_t pitch) const {
    if (pitch < 0 || pitch > 127 || pitchRow[pitch] < 0) return -double(rowHeight) - scrollY;
    return double(rowHeight) * double(pitchRow[pitch]) - scrollY;
}

// ---- the widget ----

QVNoteGrid::QVNoteGrid() {
    flags |= kFocusable;
}

QVNoteGrid::~QVNoteGrid() = default;

QVID QVNoteGrid::getCssTypeId(QVID& out) {
    out = QVID("QVNoteGrid");
    return out;
}

jx::ImmutableString& QVNoteGrid::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNoteGrid");
    return out;
}

void QVNoteGrid::setModel(seq::NoteGridModel* model) {
    model_ = model;
    dragMode_ = kIdle;
    dragPending_ = false;
    invalidate();
}

int32_t QVNoteGrid::px(int32_t n) const {
    const DpiScale d = getDpi();
    return d.to == 96 ? n : (n * int32_t(d.to) + 48) / 96;
}

int64_t QVNoteGrid::timeAt(int32_t x) const {
    if (view.pixelsPerTick <= 0) return 0;
    return seq::ticksFromDouble((double(x) + view.scrollX) / view.pixelsPerTick);
}

int32_t QVNoteGrid::pitchAt(int32_t y) const {
    return view.rowPitch[view.rowAt(y)];
}

int64_t QVNoteGrid::creationSnap(int64_t t, bool ctrl) const {
    if (ctrl == view.snap || view.gridStep <= 0) return t;
    return t - t % view.gridStep;
}

int32_t QVNoteGrid::stretchHandleAt(int32_t x, int32_t y) const {
    int64_t first = 0, end = 0;
    if (!model_ || model_->selectedCount() == 0 || y < 0 || y > px(7)) return -1;
    if (!model_->selectionRange(first, end) || first >= end) return -1;
    const int32_t tolerance = px(5);
    if (std::abs(double(x) - std::trunc(view.xOf(end))) <= tolerance) return 1;
    if (std::abs(double(x) - std::trunc(view.xOf(first))) <= tolerance) return 0;
    return -1;
}

void QVNoteGrid::notifyChanged() {
    invalidate();
    if (onChanged_) onChanged_();
}

void QVNoteGrid::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    const jx::Rect c = getContentRect();
    if (visibleSpan <= 0 || c.width <= 0 || c.height <= 0) return;
    view.scrollX = 0;
    view.pixelsPerTick = double(c.width) / double(visibleSpan);
    view.rowHeight = std::max(1, c.height / std::max(visibleRows, 1));
    view.scrollY = std::max(0.0, double(view.rowHeight) * double(view.pitchRow[60]) - double(c.height) * 0.5);
    invalidate();
}

// ---- dispatch ----

bool QVNoteGrid::onEvent(WidgetEvent& e) {
    if (!model_) return false;
    bool handled = false;
    switch (e.type) {
    case kEventClick:
        if (e.target && e.target != this && e.target->id == QVID("midimenu"))
            handled = menuCommand(QVID(e.refId));
        break;
    case kEventMouseDown:
        handled = pointerPress(e);
        break;
    case kEventMouseUp:
        handled = pointerRelease(e);
        break;
    case kEventMouseMove:
        handled = pointerMove(e);
        break;
    // Keys wait for the end of a gesture: each drag step rebuilds the notes
    // from the state at its start.
    case kEventKeyDown:
        handled = dragMode_ == kIdle && keyDown(e);
        break;
    case kEventShortcut:
        handled = dragMode_ == kIdle && shortcut(QVID(e.refId));
        break;
    case kEventContextMenu:
        handled = openMenu(e);
        break;
    default:
        break;
    }
    if (model_ && model_->changed) {
        model_->changed = false;
        invalidate();
        if (onChanged_) onChanged_();
    }
    return handled;
}

bool QVNoteGrid::pointerPress(const WidgetEvent& e) {
    if (e.target != this || e.button != 1) return false;
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift;
    seq::NoteGridModel& m = *model_;
    copyMade_ = dragPending_ = false;
    const int32_t pitch = pitchAt(e.y);
    const int64_t time = std::max<int64_t>(0, timeAt(e.x));
    dragStartPitch_ = dragPitch_ = pitch;
    dragStartTime_ = dragTime_ = time;
    caretTime = creationSnap(time, ctrl);
    const int32_t h = stretchHandleAt(e.x, e.y);
    if (h >= 0) {
        int64_t first = 0, end = 0;
        m.selectionRange(first, end);
        stretchPivot_ = h == 1 ? first : end;
        stretchEdge_ = h == 1 ? end : first;
        dragPending_ = true;
        dragMode_ = kStretch;
        invalidate();
        return true;
    }
    const int32_t i = m.noteAt(pitch, time);
    auto addAtPointer = [&] {
        m.addNote(pitch, creationSnap(time, ctrl), view.gridStep, 100, true);
        if (previewOnClick && onPreviewNote_) onPreviewNote_(pitch, 100);
    };
    if (drawMode && i < 0) {
        m.beginDrag();
        addAtPointer();
        lastPaintedPitch_ = pitch;
        dragMode_ = kPaint;
    } else if (drawMode) {
        m.beginDrag();
        m.deleteNote(m.notes[size_t(i)].id);
        dragMode_ = kErase;
    } else if (e.count == 2) {
        if (i < 0)
            addAtPointer();
        else
            m.deleteNote(m.notes[size_t(i)].id);
        dragMode_ = kIdle;
    } else if (i < 0) {
        if (!shift) m.deselectAll();
        dragMode_ = kBand;
    } else {
        const seq::NoteGridNote note = m.notes[size_t(i)];
        const int32_t edge = m.edgeAt(i, time, view.gridStep / 6 + 1);
        if (!note.selected)
            m.selectNote(note.id, shift);
        else if (shift)
            m.deselectNote(note.id);
        dragPending_ = true;
        dragMode_ = edge < 0 ? kResizeStart : edge == 0 ? kMove : kResizeEnd;
        if (previewOnClick && onPreviewNote_) onPreviewNote_(note.pitch, note.velocity);
    }
    invalidate();
    return true;
}

bool QVNoteGrid::pointerMove(const WidgetEvent& e) {
    pointerX_ = e.x;
    pointerY_ = e.y;
    if (dragMode_ == kIdle) return false;
    seq::NoteGridModel& m = *model_;
    const bool ctrl = e.modifiers & kModCtrl, alt = e.modifiers & kModAlt;
    const int32_t pitch = pitchAt(e.y);
    const int64_t time = std::max<int64_t>(0, timeAt(e.x));
    dragPitch_ = pitch;
    dragTime_ = time;
    const bool pendingMode =
        dragMode_ == kMove || dragMode_ == kResizeStart || dragMode_ == kResizeEnd || dragMode_ == kStretch;
    if (pendingMode && dragPending_) {
        m.beginDrag();
        dragPending_ = false;
    }
    const int64_t startSnapped = view.snapTime(dragStartTime_, ctrl), nowSnapped = view.snapTime(time, ctrl);
    switch (dragMode_) {
    case kMove:
        if (alt && !copyMade_) {
            m.dragDuplicate();
            copyMade_ = true;
        }
        m.dragMove(pitch - dragStartPitch_, seq::subTicks(nowSnapped, startSnapped));
        break;
    case kResizeStart:
        m.dragResize(seq::subTicks(startSnapped, nowSnapped), true);
        break;
    case kResizeEnd:
        m.dragResize(seq::subTicks(nowSnapped, startSnapped), false);
        break;
    case kPaint: {
        const int32_t p = alt == paintPitchLock ? pitch : lastPaintedPitch_;
        const int64_t t = creationSnap(time, ctrl);
        if (m.noteAt(p, t) < 0 && m.addNote(p, t, view.gridStep, 100, true) != 0) lastPaintedPitch_ = p;
        break;
    }
    case kErase:
        if (const int32_t i = m.noteAt(pitch, time); i >= 0) m.deleteNote(m.notes[size_t(i)].id);
        break;
    case kStretch:
        if (stretchEdge_ != stretchPivot_)
            m.dragStretch(stretchPivot_, double(seq::subTicks(nowSnapped, stretchPivot_)) /
                                             double(seq::subTicks(stretchEdge_, stretchPivot_)));
        break;
    default:
        break;
    }
    invalidate();
    return true;
}

bool QVNoteGrid::pointerRelease(const WidgetEvent& e) {
    if (dragMode_ == kIdle) return false;
    if (dragMode_ == kBand && (dragStartTime_ != dragTime_ || dragStartPitch_ != dragPitch_))
        model_->selectInRect(dragStartPitch_, dragPitch_, dragStartTime_, dragTime_,
                             (e.modifiers & kModShift) != 0);
    if (model_->dragActive) model_->endDrag();
    dragPending_ = false;
    dragMode_ = kIdle;
    invalidate();
    return true;
}

// A release that went elsewhere ends the gesture; a rubber band selects nothing.
void QVNoteGrid::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (captured || !model_ || dragMode_ == kIdle) return;
    if (model_->dragActive) model_->endDrag();
    dragPending_ = false;
    dragMode_ = kIdle;
    invalidate();
    if (model_->changed) {
        model_->changed = false;
        if (onChanged_) onChanged_();
    }
}

// ---- keys ----

bool QVNoteGrid::shortcut(QVID id) {
    seq::NoteGridModel& m = *model_;
    if (id == QVID("undo") || id == QVID("redo")) {
        if (id == QVID("undo"))
            m.undo();
        else
            m.redo();
        notifyChanged();
        return true;
    }
    if (id == QVID("copy")) {
        m.copySelection();
        return true;
    }
    if (id == QVID("cut"))
        m.cutSelection();
    else if (id == QVID("paste"))
        m.paste(caretTime);
    else if (id == QVID("selectall"))
        m.selectAll();
    else
        return false;
    invalidate();
    return true;
}

bool QVNoteGrid::keyDown(const WidgetEvent& e) {
    seq::NoteGridModel& m = *model_;
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift;
    const int64_t step = view.gridStep;
    const bool selection = m.selectedCount() > 0;
    int32_t letter = 0;
    if (e.key >= key::kA && e.key <= key::kZ)
        letter = 'a' + (e.key - key::kA);
    else if ((e.character >= 'a' && e.character <= 'z') || (e.character >= 'A' && e.character <= 'Z'))
        letter = e.character | 0x20;
    switch (e.key) {
    case key::kEsc:
        m.deselectAll();
        break;
    case kBackspace:
    case key::kDel:
        m.deleteSelected();
        break;
    case key::kUp:
        m.transposeSelected(shift ? 12 : 1);
        break;
    case key::kDown:
        m.transposeSelected(shift ? -12 : -1);
        break;
    case key::kLeft:
        if (shift)
            m.resizeSelected(-step, false);
        else if (selection)
            m.moveSelected(ctrl ? -(step / 4) : -step);
        else
            caretTime = caretTime <= step ? 0 : caretTime - step;
        break;
    case key::kRight:
        if (shift)
            m.resizeSelected(step, false);
        else if (selection)
            m.moveSelected(ctrl ? step / 4 : step);
        else
            caretTime = seq::addTicks(caretTime, step);
        break;
    case kHome:
        caretTime = 0;
        break;
    case kEnd:
        caretTime = view.sequenceLength;
        break;
    default:
        if (e.key == key::kDigit0 || e.character == '0') {
            m.toggleMute();
        } else if (ctrl && letter == 'a') {
            if (shift)
                m.invertSelection();
            else
                m.selectAll();
        } else if (ctrl && letter == 'e') {
            if (selection)
                m.chop(step);
            else
                m.split(caretTime);
        } else if (ctrl && letter == 'j') {
            m.join();
        } else if (ctrl && letter == 'u') {
            m.quantize(step, 1.0f);
        } else {
            return false;
        }
    }
    invalidate();
    return true;
}

CursorInfo QVNoteGrid::getCursor() {
    CursorInfo info;
    switch (dragMode_) {
    case kMove:
        info.kind = copyMade_ ? kCursorCopy : kCursorGrabbing;
        return info;
    case kResizeStart:
    case kResizeEnd:
    case kStretch:
        info.kind = kCursorResize;
        return info;
    case kPaint:
    case kErase:
        info.kind = kCursorCrosshair;
        return info;
    default:
        break;
    }
    if (drawMode) {
        info.kind = kCursorCrosshair;
        return info;
    }
    if (!model_) return info;
    if (stretchHandleAt(pointerX_, pointerY_) >= 0) {
        info.kind = kCursorResize;
        return info;
    }
    const int64_t time = std::max<int64_t>(0, timeAt(pointerX_));
    const int32_t i = model_->noteAt(pitchAt(pointerY_), time);
    if (i >= 0 && model_->edgeAt(i, time, view.gridStep / 6 + 1) != 0) info.kind = kCursorResize;
    return info;
}

} // namespace qv
