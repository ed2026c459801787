// The piano roll's note drags: moves, releases, the hover read-out, the
// magic lasso, automatic scrolling and the click-and-hold functions.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/context_managers.h"

namespace qv {

using namespace pianoroll;

namespace {
// This test and the next rest on the order of the drag mode enum. Moving a mode in or out of these
// ranges changes which handler movePointer gives it to.
bool isViewDrag(uint8_t m) {
    return m == kDragPan || (m >= kDragRulerScrub && m <= kDragSeparatorDrag);
}

bool isLaneDrag(uint8_t m) {
    return m >= kDragLaneFreehand && m <= kDragLaneDeleteRange;
}

// Even-odd crossing test over the closed polygon.
bool insidePolygon(const std::vector<WidgetPoint>& path, double x, double y) {
    bool in = false;
    // j starts at the last point, which closes the polygon. With an empty path size() - 1 wraps
    // round, but the loop body never runs.
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const double xi = path[i].x, yi = path[i].y, xj = path[j].x, yj = path[j].y;
        // The first test is true only when the edge has its ends on different sides of y, so yj -
        // yi is not zero in the division. For the point 5, 5 in a square from 0 to 10, the edge at
        // x = 10 flips the result once and the one at x = 0 does not: inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}
} // namespace

// Computes the whole offset since the press, not the step since the last move, and hands it to
// moveSelection. Shift locks the pitch unless a copy is being dragged, and Ctrl locks the time.
void QVPianoRoll::dragMove(const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const bool shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    int32_t dPitch = 0;
    pitchLocked = shift && !cloneDrag;
    if (!pitchLocked) dPitch = rowAtY(e.y) - dragGrabPitch;
    timeLocked = (e.modifiers & kModCtrl) != 0;
    // dragGrabOffset keeps the grabbed point of the note under the pointer. A note at 960 held 40
    // ticks in, with the pointer at 1500, gives 1460; on a grid of 240 that snaps to 1440, so
    // dTime is 480.
    const int64_t start = snapTime(std::max<int64_t>(0, timeAtX(e.x) - dragGrabOffset), false, alt);
    const int64_t dTime = timeLocked ? 0 : start - dragAnchor;
    if (snapNotesToScale && dPitch != 0)
        dPitch = scalePitch(dragNotePitch + dPitch, dPitch > 0 ? 1 : -1) - dragNotePitch;
    if (!undoOpened) {
        // No undo step is opened until something would change. A copy opens one even at zero
        // offset.
        if (dPitch == 0 && dTime == 0 && !cloneDrag) return;
        d.beginContinuousEdit(cloneDrag ? "Clone" : "Move");
        undoOpened = 1;
    }
    d.moveSelection(dPitch, dTime, cloneDrag);
    const int32_t i = d.noteIndexById(dragNoteId);
    // For a move, the pitch is read back from the note itself, so the preview sounds what the note
    // really has. The comparison below keeps a held pitch from being struck again on each move.
    const int32_t sounding = cloneDrag || i < 0 ? dragNotePitch + dPitch : d.notes[size_t(i)].pitch;
    if (sounding != soundingKey) previewNote(sounding, d.templateNote.velocity, d.templateNote.color, false);
}

void QVPianoRoll::applyRectSelect(int32_t x, int32_t y) {
    seq::PianoRollDocument& d = *document;
    // The selection is rebuilt on each move, so notes the rectangle no longer covers are dropped.
    // In additive mode the notes of rectSelectBase are put back first; that list must be sorted by
    // id for the search.
    d.deselectAll();
    if (additiveSelect)
        for (size_t i = 0; i < d.notes.size(); ++i)
            if (std::binary_search(rectSelectBase.begin(), rectSelectBase.end(), d.notes[i].id))
                d.setNoteSelected(int32_t(i), true);
    // The pressed corner is stored as time and row and turned back into pixels with the present
    // scroll. That keeps it on the same music while autoScrollStep moves the view.
    const double px = std::round(noteAreaRect.x + (pressTickF - scrollTime) * zoomX);
    const double py = std::round(noteAreaRect.y + pressRowF * rowHeight - scrollY);
    d.selectRange(timeAtX(px), timeAtX(x), rowAtY(py), rowAtY(y), true);
    if (noteGrouping) d.selectGroups();
    invalidate();
}

void QVPianoRoll::dragStroke(const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const WidgetPoint last = strokeLast;
    // Splits the movement into steps of about dp(3), so a fast stroke does not jump over notes: 30
    // pixels with dp(3) of 3 makes 11 steps. The last step lands exactly on the pointer.
    const int32_t steps = std::max(std::abs(e.x - last.x), std::abs(e.y - last.y)) / dp(3) + 1;
    // Shift reverses the monophonicPainting setting for the length of the stroke.
    const bool mono = tool == 1 && ((e.modifiers & kModShift) != 0) != bool(monophonicPainting);
    const bool half = tool == 2 && (e.modifiers & kModAlt);
    for (int32_t s = 1; s <= steps; ++s) {
        const int32_t x = last.x + (e.x - last.x) * s / steps, y = last.y + (e.y - last.y) * s / steps;
        const int32_t pitch = rowAtY(y);
        const int64_t tick = timeAtX(x);
        if (dragMode == kDragDeleteStroke) {
            deleteNoteAt(pitch, tick);
        } else if (dragMode == kDragMuteStroke) {
            const int32_t n = d.noteAt(pitch, tick, minNoteWidthTicks());
            // Notes already in the wanted state are skipped, so crossing a note in several steps
            // does not toggle it back.
            if (n >= 0 && bool(d.notes[size_t(n)].flags & Note::kMuted) != bool(muteTarget)) d.toggleMute(n);
        } else {
            paintCell(pitch, tick, mono, half);
        }
    }
    strokeLast = {e.x, e.y};
}

void QVPianoRoll::dragNotes(const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const bool alt = e.modifiers & kModAlt;
    const int64_t t = timeAtX(e.x);
    // Alt lowers the shortest length a resize may leave from the grid length to one tick.
    const int64_t minimum = alt ? 1 : snapLengthOrDefault(t);
    switch (dragMode) {
    case kDragMoveNotes:
        dragMove(e);
        break;
    case kDragResizeStart:
        if (!undoOpened) d.beginContinuousEdit("Resize"), undoOpened = 1;
        // Here dragAnchor minus the pointer is the growth: moving the start to the left gives a
        // positive number.
        d.resizeSelection(dragAnchor - snapTime(t, false, alt), true, minimum);
        break;
    case kDragResizeEnd:
    case kDragDrawLength: {
        if (!undoOpened) d.beginContinuousEdit("Resize"), undoOpened = 1;
        // A length of 0 means it has not been read yet, so a newly drawn note supplies its own on
        // the first move.
        if (dragMode == kDragDrawLength && dragNoteLength == 0) {
            const int32_t i = d.noteIndexById(dragNoteId);
            if (i >= 0) dragNoteLength = d.notes[size_t(i)].length;
        }
        // The growth is measured from the original end: anchor 960, length 240 and a pointer
        // snapped to 1440 give 240 more ticks.
        d.resizeSelection(snapTime(t, false, alt) - dragNoteLength - dragAnchor, false, minimum);
        if (legatoFollowers.empty()) break;
        const int32_t i = d.noteIndexById(dragNoteId);
        // Taken from the note after the resize, so the followers move by what its end really did,
        // including any limit on the length.
        const int64_t shiftBy = i < 0 ? 0 : d.notes[size_t(i)].end() - (dragAnchor + dragNoteLength);
        for (Note& n : d.notes) {
            if (!std::binary_search(legatoFollowers.begin(), legatoFollowers.end(), n.id)) continue;
            const int64_t end = n.end();
            // A follower's end stays fixed while its start moves, so it grows or shrinks. It keeps
            // at least one tick and cannot start before 0.
            n.start = std::max<int64_t>(0, std::min(n.start + shiftBy, end - 1));
            n.length = end - n.start;
        }
        d.finishEdit();
        break;
    }
    case kDragStretch:
    case kDragHandleStretch: {
        if (stretchLength <= 0) break;
        if (!undoOpened) d.beginContinuousEdit("Stretch"), undoOpened = 1;
        // The ratio compares the pointer's distance from the origin with the original length:
        // origin 960, length 480 and pointer 1680 give 1.5.
        double ratio = double(snapTime(t, false, alt) - stretchOrigin) / double(stretchLength);
        // With Alt and the right Shift key the ratio goes in quarters, so 1.4 becomes 1.5.
        if (alt && keyHeld(key::kRightShift)) ratio = std::round(ratio * 4) * 0.25;
        // A pointer at or left of the origin would give zero or a negative ratio, which would
        // collapse or reverse the notes.
        ratio = std::max(0.05, ratio);
        d.scaleSelectionTime(stretchOrigin, ratio, 1);
        char text[32];
        std::snprintf(text, sizeof text, "Stretch %d%%", int32_t(std::lround(ratio * 100)));
        showStatus(text);
        break;
    }
    case kDragRectSelect:
        applyRectSelect(e.x, e.y);
        break;
    case kDragLassoSelect:
        // The path is just collected here; endLasso does the selecting at the release.
        lassoPath.push_back({e.x, e.y});
        break;
    case kDragDeleteStroke:
    case kDragMuteStroke:
    case kDragPaintStroke:
        dragStroke(e);
        break;
    case kDragPlayAtPointer:
        setPlayPosition(t);
        // The second argument is 1 while the pointer drags; endDrag passes 0 at the release.
        if (onPlayFrom) onPlayFrom(t, 1);
        break;
    default:
        break;
    }
    invalidate();
}

// Stores the hover state first, since the cursor functions and autoScrollStep read it. Without a
// drag it updates the read-outs; with one it sends the event to the view, lane or note handler.
void QVPianoRoll::movePointer(const WidgetEvent& e) {
    hoverPos = {e.x, e.y};
    hoverModifiers = e.modifiers;
    if (dragMode == kDragNone) {
        const int32_t area = areaAt(e.x, e.y);
        hoverOther(e, area);
        if (area == kAreaNoteArea)
            hoverNoteArea(e);
        else
            lassoPath.clear();
        return;
    }
    const int64_t dx = e.x - pressPos.x, dy = e.y - pressPos.y;
    // Once set, dragMoved stays set for the drag, so returning to the press position does not turn
    // it back into a click. Squared distances avoid a root.
    if (!dragMoved && dx * dx + dy * dy > int64_t(dp(3)) * dp(3)) dragMoved = 1;
    dragPos = {e.x, e.y};
    if (isViewDrag(dragMode))
        moveView(e);
    else if (isLaneDrag(dragMode))
        dragLane(e);
    else
        dragNotes(e);
    invalidate();
}

int32_t QVPianoRoll::toolbarButtonAt(int32_t x, int32_t y) const {
    int32_t button = -1;
    // The loop runs to the end, so where buttons overlap the last one wins. The result is -1 when
    // none is hit.
    for (size_t i = 0; i < toolbarButtons.size(); ++i)
        if (inRect(toolbarButtons[i].rect, x, y)) button = int32_t(i);
    return button;
}

void QVPianoRoll::onHoverChanged(bool hovered, bool byTouch) {
    QVWidget::onHoverChanged(hovered, byTouch);
    // No button stays lit once the pointer has left; the move that brings
    // it back finds its button again.
    if (hovered || hoverButton < 0) return;
    hoverButton = -1;
    invalidate();
}

void QVPianoRoll::hoverOther(const WidgetEvent& e, int32_t area) {
    const int32_t button = toolbarButtonAt(e.x, e.y);
    if (button != hoverButton) {
        hoverButton = button;
        invalidate();
        // One widget holds every button: its tooltip follows the button.
        if (TooltipManager* tips = TooltipManager::of(WidgetContext::current()))
            tips->tooltipChangedUnderPointer(this);
    }
    if (area == kAreaKeyboard) {
        showStatus(noteName(rowAtY(e.y)).c_str());
    } else if (area == kAreaCorner && inRect(colorBoxRect, e.x, e.y)) {
        char text[64];
        // Colors are stored from 0 and shown from 1; the same number serves as the MIDI channel.
        const int32_t c = document->templateNote.color + 1;
        std::snprintf(text, sizeof text, "Note color %d: MIDI channel %d", c, c);
        showStatus(text);
    } else if (button >= 0 && toolbarButtons[size_t(button)].command != 0) {
        showStatus(commandName(toolbarButtons[size_t(button)].command));
    }
}

void QVPianoRoll::hoverNoteArea(const WidgetEvent& e) {
    const int32_t n = noteUnderPointer(e.x, e.y);
    if (n >= 0) {
        showNoteInfo(n);
    } else {
        const seq::BarBeatTick b = document->barBeatTick(timeAtX(e.x));
        char text[48];
        // Bars and beats count from 0 inside: bar 4, beat 2 is shown as 5:03.
        std::snprintf(text, sizeof text, "%s  %d:%02d", noteName(rowAtY(e.y)).c_str(), int32_t(b.bar + 1),
                      int32_t(b.beat + 1));
        showStatus(text);
    }
    // From here on, the pointer's trail is gathered without any button held, as long as nothing is
    // selected.
    if (!magicLasso || document->selectedCount > 0) return;
    lassoPath.push_back({e.x, e.y});
    // Drops the oldest quarter at once, which bounds the trail without erasing on each move.
    if (lassoPath.size() > 400) lassoPath.erase(lassoPath.begin(), lassoPath.begin() + 100);
    if (lassoPath.size() <= 24) return;
    const int64_t r = int64_t(dp(10)) * dp(10);
    // Compares the pointer with points at least 24 places older than the newest. Its close
    // neighbours lie within the radius anyway and would close the loop at once.
    for (size_t k = 0; k + 24 < lassoPath.size(); ++k) {
        const int64_t dx = lassoPath[k].x - e.x, dy = lassoPath[k].y - e.y;
        if (dx * dx + dy * dy > r) continue;
        // The trail before the crossing is cut off, leaving just the closed loop as the polygon.
        lassoPath.erase(lassoPath.begin(), lassoPath.begin() + ptrdiff_t(k));
        // Poses as a finished lasso drag, so that endDrag runs endLasso, which selects the notes
        // and clears the path, and resets the drag state.
        dragMode = kDragLassoSelect;
        additiveSelect = 0;
        dragMoved = 1;
        WidgetEvent release(kEventMouseUp);
        release.x = e.x, release.y = e.y, release.modifiers = e.modifiers;
        endDrag(release, false);
        return;
    }
}

// Works by id, since an edit may have changed the notes' places in the list. selectionSnapshot
// must be sorted, and clearing the flag makes the restore happen once.
void QVPianoRoll::restoreSelection() {
    seq::PianoRollDocument& d = *document;
    d.deselectAll();
    for (size_t i = 0; i < d.notes.size(); ++i)
        if (std::binary_search(selectionSnapshot.begin(), selectionSnapshot.end(), d.notes[i].id))
            d.setNoteSelected(int32_t(i), true);
    selectionRestore = 0;
}

// The edit is committed before the selection is restored. In between, the dragged note becomes the
// template, looked up by id and passed over if it is gone.
void QVPianoRoll::endNoteDrag(uint8_t mode, const WidgetEvent&) {
    seq::PianoRollDocument& d = *document;
    if (d.continuousEdit) d.commitContinuousEdit();
    const int32_t i = d.noteIndexById(dragNoteId);
    if (mode != kDragHandleStretch && i >= 0) d.setTemplateFromNote(d.notes[size_t(i)]);
    if (selectionRestore) restoreSelection();
}

void QVPianoRoll::endLasso() {
    seq::PianoRollDocument& d = *document;
    // Fewer than three points enclose nothing, so the selection is then left as it was.
    if (lassoPath.size() >= 3) {
        if (!additiveSelect) d.deselectAll();
        int32_t first = 0, last = -1;
        d.visibleNoteRange(timeAtX(noteAreaRect.x), timeAtX(noteAreaRect.x + noteAreaRect.width), first,
                           last);
        // Starting with last at -1 makes the loop empty unless visibleNoteRange finds something.
        // Notes scrolled out of sight sideways are left to its choice of range.
        for (int32_t i = std::max(0, first); i <= last && i < int32_t(d.notes.size()); ++i) {
            const Note& n = d.notes[size_t(i)];
            const double cx = xOfTime(double(n.start) + double(n.length) / 2);
            const double cy = yOfRow(n.pitch) + rowHeight / 2.0;
            // The middle of the note decides, in the same screen coordinates as the path; a note
            // that the line merely clips is not taken.
            if (insidePolygon(lassoPath, cx, cy)) d.setNoteSelected(i, true);
        }
        if (noteGrouping) d.selectGroups();
    }
    lassoPath.clear();
}

void QVPianoRoll::endSliceOrZoom(uint8_t mode, const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    if (mode == kDragSliceLine) {
        if (dragMoved) {
            auto rowOf = [this](int32_t y) {
                // Gives a fractional row counted from the bottom, with 132 at the top edge. One
                // and a half rows down is 130.5, the middle of row 130.
                return 132.0 - (y - noteAreaRect.y + scrollY) / std::max(1, rowHeight);
            };
            const int64_t grid = (e.modifiers & kModAlt) ? 0 : snapLengthOrDefault(pressTick);
            d.slice(timeAtX(pressPos.x), rowOf(pressPos.y), timeAtX(e.x), rowOf(e.y), grid, curveMode != 0);
        }
        // Runs without a movement too, since an edit opened earlier in the drag must not stay
        // open.
        if (d.continuousEdit) d.commitContinuousEdit();
        return;
    }
    if (!dragMoved) {
        if (tool == 8 && dragButton != 3) zoomXAt(0.5, e.x);
        return;
    }
    previousZoomX = zoomX, previousScrollTime = scrollTime;
    // Times and rows are read before zoomToRange, because timeAtX and rowAtY depend on the view it
    // changes.
    const int64_t t0 = timeAtX(pressPos.x), t1 = timeAtX(e.x);
    const int32_t p0 = rowAtY(pressPos.y), p1 = rowAtY(e.y);
    zoomToRange(std::min(t0, t1), std::max(t0, t1));
    const int32_t k = std::abs(p0 - p1) + 1;
    // Rows are zoomed when the rectangle spans at least two and began in the note area; otherwise
    // just the time is. Rows 60 to 67 in 400 pixels give k = 8, a height of 50 and a scroll of
    // (131 - 67) * 50 = 3200.
    if (k > 1 && noteAreaRect.height > 0 && inRect(noteAreaRect, pressPos.x, pressPos.y)) {
        rowHeight = noteAreaRect.height / k;
        clampView();
        scrollY = double(131 - std::max(p0, p1)) * rowHeight;
        clampView();
    }
}

void QVPianoRoll::endDrag(const WidgetEvent& e, bool cancel) {
    seq::PianoRollDocument& d = *document;
    const uint8_t mode = dragMode;
    // Cleared before the work is done, which is why the helpers below take the mode as an
    // argument.
    dragMode = kDragNone;
    if (cancel) {
        // Cancelling takes back the open edit and a temporary selection. Scroll and zoom changes
        // made by moveView are not undone.
        if (d.continuousEdit) d.cancelContinuousEdit();
        if (selectionRestore) restoreSelection();
        lassoPath.clear();
    } else {
        switch (mode) {
        case kDragMoveNotes:
        case kDragResizeStart:
        case kDragResizeEnd:
        case kDragStretch:
        case kDragDrawLength:
        case kDragHandleStretch:
            endNoteDrag(mode, e);
            break;
        case kDragRectSelect: {
            // The final rectangle is applied at the release position. A click without movement
            // clears the selection, unless it was additive.
            if (dragMoved)
                applyRectSelect(e.x, e.y);
            else if (!additiveSelect)
                d.deselectAll();
            char text[49];
            selectionChordName(text, sizeof text);
            showStatus(text);
            break;
        }
        case kDragLassoSelect:
            endLasso();
            break;
        case kDragDeleteStroke:
            if (d.continuousEdit) d.commitContinuousEdit();
            // A click that deleted nothing counts as a click on empty space and clears the
            // selection.
            if (deletedCount == 0 && !dragMoved) d.deselectAll();
            break;
        case kDragSliceLine:
        case kDragZoomRect:
            endSliceOrZoom(mode, e);
            break;
        case kDragPlayAtPointer:
            if (onPlayFrom) onPlayFrom(timeAtX(e.x), 0);
            break;
        case kDragMuteStroke:
        case kDragPaintStroke:
            if (d.continuousEdit) d.commitContinuousEdit();
            break;
        default:
            endLaneDrag(mode, e);
            break;
        }
    }
    // These are reset after a cancel as well, so the next drag starts without an open edit, a copy
    // or a drawn note.
    undoOpened = cloneDrag = drawnNote = 0;
    hoverMarker = -1;
    stopPreview();
    invalidate();
}

bool QVPianoRoll::releasePointer(const WidgetEvent& e) {
    if (e.button == 2) middleHeld = 0;
    if (e.button == 3) rightHeld = 0;
    // Worked out before endDrag, which clears dragMode. A pending menu takes precedence over the
    // middle click.
    const bool middleClick = e.button == 2 && dragMode == kDragPan && !dragMoved &&
                             inRect(noteAreaRect, pressPos.x, pressPos.y) && pendingAction < 0;
    if (!middleClick && dragMode == kDragNone) {
        stopPreview();
    } else {
        // Letting go of another button does not end the drag; it belongs to the button that began
        // it.
        if (e.button == dragButton) endDrag(e, false);
        if (middleClick) runCommand(118);
    }
    if (pendingAction >= 0) {
        const int32_t kind = pendingAction;
        // Cleared before the menu opens, so one press opens it once.
        pendingAction = -1;
        openContextMenu(kind, pendingPos);
    }
    return true;
}

// ---- once a frame during a drag ----

void QVPianoRoll::autoScrollStep() {
    const uint8_t m = dragMode;
    const bool scrolls = m == kDragMoveNotes || m == kDragResizeStart || m == kDragResizeEnd ||
                         m == kDragDrawLength || m == kDragRectSelect || m == kDragPaintStroke ||
                         m == kDragSliceLine || m == kDragRulerTimeSelect;
    if (!scrolls || noteAreaRect.width <= 0 || zoomX <= 0) return;
    const jx::Rect& a = noteAreaRect;
    const int32_t margin = dp(12);
    // Signed distance past a line dp(12) inside the border, or 0 between the lines, so scrolling
    // starts before the pointer leaves. With a left border at 100 and a margin of 12, a pointer at
    // 102 gives -10.
    auto overshoot = [margin](int32_t p, int32_t lo, int32_t hi) {
        return p < lo + margin ? p - (lo + margin) : p > hi - margin ? p - (hi - margin) : 0;
    };
    const int32_t fx = overshoot(dragPos.x, a.x, a.x + a.width);
    const int32_t fy = m == kDragRulerTimeSelect ? 0 : overshoot(dragPos.y, a.y, a.y + a.height);
    if (fx == 0 && fy == 0) return;
    const double oldTime = scrollTime, oldY = scrollY;
    // Moves by 0.35 of the overshoot each step, so it is faster further out: 20 pixels past the
    // line scrolls 7. Time needs the division by zoomX to turn pixels into ticks.
    scrollY += 0.35 * fy;
    scrollTime += 0.35 * fx / zoomX;
    clampView();
    // When clampView has allowed no change, no further frame is requested and the scrolling stops.
    if (scrollTime == oldTime && scrollY == oldY) return;
    // Scrolling goes on, frame by frame, while the pointer stays there.
    wakeFrameIn(QVID("scroll"), 1.0 / 60.0);
    // The pointer has not moved but the music beneath it has, so a move event is made up to bring
    // the drag up to date.
    WidgetEvent move(kEventMouseMove);
    move.x = dragPos.x, move.y = dragPos.y, move.modifiers = hoverModifiers;
    if (m == kDragRulerTimeSelect) {
        const int64_t t = snapTime(timeAtX(dragPos.x), false, false);
        // Updates just the time range; endLaneDrag selects the notes in it at the release.
        document->setTimeSelection(std::min(dragAnchor, t), std::max(dragAnchor, t));
    } else {
        dragNotes(move);
    }
    invalidate();
}

void QVPianoRoll::clickHoldStep() {
    seq::PianoRollDocument& d = *document;
    const double now = clockNow();
    // Any real movement rules out a hold for the rest of the press.
    if (!clickAndHold || dragMoved) return;
    if (now - pressTime < clickHoldDelay) {
        // Wakes for the time still missing: with a delay of 0.5 and 0.2 gone by, in 0.3 seconds.
        wakeFrameIn(QVID("hold"), clickHoldDelay - (now - pressTime));
        return;
    }
    // A held press that has deleted nothing turns into a slice line, which endSliceOrZoom
    // finishes.
    if (dragMode == kDragDeleteStroke && deletedCount == 0 && !longPressDone) {
        longPressDone = 1;
        dragMode = kDragSliceLine;
        curveMode = 0;
        showStatus("Slice");
    } else if (dragMode == kDragMoveNotes && !drawnNote) {
        if (cloneDrag || longPressDone) return;
        // Sets both flags, so holding on an existing note switches the drag to copying and later
        // calls leave it at that.
        longPressDone = cloneDrag = 1;
        showStatus("Copy note");
    } else if (dragMode == kDragMoveNotes) {
        // A freshly drawn note changes its kind again after each further delay, so the clock is
        // restarted.
        pressTime = now;
        wakeFrameIn(QVID("hold"), clickHoldDelay);
        const int32_t i = d.noteIndexById(dragNoteId);
        if (i < 0) return;
        Note& n = d.notes[size_t(i)];
        // The kind sits in the low two bits and goes 0, 1, 2, 0; a value of 3 also returns to 0.
        // The other flags are kept.
        const uint8_t state = n.flags & 3, next = state == 0 ? 1 : state == 1 ? 2 : 0;
        n.flags = uint8_t((n.flags & ~3) | next);
        d.finishEdit();
        showStatus(next == 1 ? "Slide note" : next == 2 ? "Portamento note" : "Note");
        invalidate();
    } else if ((dragMode == kDragResizeEnd || dragMode == kDragResizeStart) && !longPressDone) {
        longPressDone = 1;
        const int32_t i = d.noteIndexById(dragNoteId);
        if (i < 0) return;
        // This and m below are copies, since the calls that follow can change the note list.
        const Note n = d.notes[size_t(i)];
        const bool atEnd = dragMode == kDragResizeEnd;
        // Looks for a neighbour at the tick where this note ends, or at the last tick before it
        // starts.
        const int32_t j = d.noteAt(n.pitch, atEnd ? n.end() : n.start - 1, 0);
        if (j < 0 || j == i) return;
        const Note m = d.notes[size_t(j)];
        // The two must have the same pitch and touch exactly; a gap or an overlap of one tick
        // prevents the glue.
        if (m.pitch != n.pitch || (atEnd ? m.start != n.end() : m.end() != n.start)) return;
        // The unfinished resize is dropped first, so that the glue is not made part of it. The
        // notes are then looked up again by id, as their places may have changed.
        if (d.continuousEdit) d.cancelContinuousEdit();
        d.deselectAll();
        d.setNoteSelected(d.noteIndexById(n.id), true);
        d.setNoteSelected(d.noteIndexById(m.id), true);
        d.glue();
        d.deselectAll();
        // Ends the drag here without endDrag, so its state is reset by hand. The later release
        // finds no drag and does not touch the glued note, and the old selection is not brought
        // back.
        dragMode = kDragNone;
        selectionRestore = 0;
        undoOpened = 0;
        stopPreview();
        notifyIfChanged();
        showStatus("Glued");
    }
}

} // namespace qv
