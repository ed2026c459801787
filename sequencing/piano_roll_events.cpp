// The piano roll's event dispatch: menu clicks, the rename field's keys,
// keys and shortcuts, the wheel, the context-menu event and tooltips.
#include <algorithm>
#include <cmath>

#include "sequencing/model/ticks.h"
#include "sequencing/piano_roll.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {
// onEvent sorts each event by its target: a click on another widget is read as a menu choice,
// Escape and Enter in the rename field close it, and events for the roll itself or for no target
// are dispatched by type. The wheel and context-menu handlers look up the area under the pointer
// and then step a value, run a command, open a menu or move the view. After the dispatch, a
// modified document leads to one repaint and one onChanged call. The rectangle test counts the
// left and top edges in, the right and bottom ones out.
bool inside(const jx::Rect& r, int32_t x, int32_t y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Compares the id with one built from each name. The result 0 means no match, which lets onEvent
// leave the shortcut unhandled.
int32_t shortcutCommand(QVID id) {
    struct Row {
        const char* name;
        int32_t command;
    };
    static const Row kRows[] = {{"selectall", 97}, {"copy", 12}, {"paste", 13},
                                {"cut", 11},       {"undo", 8},  {"redo", 10}};
    for (const Row& r : kRows)
        if (id == QVID(r.name)) return r.command;
    return 0;
}

// Indexed by button kind. The empty entry makes getTooltipText report no tooltip.
const char* const kKindTooltips[5] = {"Piano roll menu",
                                      "Tools (right-click: chord progression, middle-click: riff machine)",
                                      "Snap to grid (right-click: default note length)", "", "Chord stamp"};
} // namespace

bool QVPianoRoll::onEvent(WidgetEvent& e) {
    bool handled = false;
    QVWidget* field = reinterpret_cast<QVWidget*>(renameField);
    if (e.type == kEventClick && e.target && e.target != this) {
        handled = handleMenuItem(e.refId);
    } else if (e.type == kEventKeyDown && field && e.target == field &&
               (e.key == key::kEsc || e.key == key::kEnter)) {
        // Other keys typed in the field match neither this branch nor the next, so they stay
        // unhandled here.
        closeRenameField(e.key == key::kEnter);
        handled = true;
    } else if (e.target == this || e.target == nullptr) {
        switch (e.type) {
        case kEventWheel:
            handled = onWheel(e);
            break;
        case kEventKeyDown:
            hoverModifiers = e.modifiers;
            handled = handleKey(e.key, e.modifiers);
            break;
        case kEventKeyUp:
            hoverModifiers = e.modifiers;
            break;
        case kEventMouseDown:
            handled = pressArea(e);
            break;
        case kEventMouseUp:
            handled = releasePointer(e);
            break;
        case kEventMouseMove:
            movePointer(e);
            handled = true;
            break;
        case kEventShortcut:
            if (const int32_t c = shortcutCommand(QVID(e.refId))) {
                runCommand(c);
                handled = true;
            }
            break;
        case kEventContextMenu:
            handled = onContextMenuEvent(e);
            break;
        default:
            break;
        }
    }
    // Checked after every event, handled or not. The flag is cleared before the callback, so a
    // change made inside onChanged is not lost; during a continuous edit it stays set until a
    // later event finds the edit over.
    if (document->modified && !document->continuousEdit) {
        document->modified = false;
        invalidate();
        if (onChanged) onChanged();
    }
    return handled;
}

// Returns false when no modifier combination applies, and onWheel then scrolls or zooms instead.
bool QVPianoRoll::wheelOverNote(const WidgetEvent& e, int32_t d) {
    const int32_t n = noteUnderPointer(e.x, e.y);
    if (n < 0 || d == 0) return false;
    closeToolPanelForEdit(false);
    seq::PianoRollDocument& doc = *document;
    const bool shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt, ctrl = e.modifiers & kModCtrl;
    if (shift && (alt || nudgeWithWheel)) {
        // shift() is given no note, so a note outside the selection is made the selection first.
        if (!doc.notes[size_t(n)].selected()) doc.selectOnly(n);
        doc.shift(-d * snapLengthOrDefault(doc.notes[size_t(n)].start));
        invalidate();
        return true;
    }
    // Targets 0 to 6 are note properties; lanes start at 100 and have no value on the note to
    // change.
    if (alt && !shift && targetControl < 7 && targetControl >= 0) {
        const seq::NotePropertyInfo& info = seq::PianoRollDocument::notePropertyInfo(targetControl);
        // A step is 1/32 of the property's range but at least 1: a range of 128 gives 4, a range
        // of 10 would give 0 and is raised to 1. Ctrl asks for single units.
        const int32_t step = ctrl ? 1 : std::max(1, (info.maximum - info.minimum) / 32);
        // Kept so that the info shown after the edit does not depend on n still being the note's
        // position.
        const uint32_t id = doc.notes[size_t(n)].id;
        if (doc.notes[size_t(n)].selected()) {
            doc.changeProperty(targetControl, -d * step);
        } else {
            // A note outside the selection is edited alone and the selection stays as it is. The
            // undo state has to be pushed before the value changes.
            doc.pushUndo(info.name);
            seq::PianoRollNote& note = doc.notes[size_t(n)];
            seq::PianoRollDocument::setNoteProperty(
                note, targetControl, seq::PianoRollDocument::noteProperty(note, targetControl) - d * step);
            doc.finishEdit();
        }
        showNoteInfo(doc.noteIndexById(id));
        invalidate();
        return true;
    }
    return false;
}

bool QVPianoRoll::onWheel(const WidgetEvent& e) {
    const float dY = e.wheelY, dX = e.wheelX;
    // Only the direction counts for stepping and note edits; plain scrolling uses the full dY.
    const int32_t d = dY > 0 ? 1 : dY < 0 ? -1 : 0;
    const int32_t area = areaAt(e.x, e.y);
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    if (area == pianoroll::kAreaLaneLabel) {
        // Properties and lanes form one ring of n entries, where lane i sits at 7 + i. With two
        // lanes n is 9: stepping back from 0 gives (9 - 1) % 9 = 8, which becomes 8 + 93 = 101,
        // the second lane; stepping on from there returns to 0.
        const int32_t n = int32_t(document->lanes.size()) + 7;
        const int32_t c = targetControl >= 100 ? 7 + targetControl - 100 : targetControl;
        const int32_t next = (n + (c + d) % n) % n;
        setTargetControl(next < 7 ? next : next + 93);
        return true;
    }
    if (area == pianoroll::kAreaToolbar && inside(channelFieldRect, e.x, e.y)) {
        stepChannel(d, !ctrl);
        return true;
    }
    if (rightHeld && d != 0) {
        // A delete stroke that has removed nothing yet is dropped, so that changing tools leaves
        // no edit open.
        if (dragMode == pianoroll::kDragDeleteStroke && deletedCount == 0) {
            document->cancelContinuousEdit();
            dragMode = pianoroll::kDragNone;
        }
        // Adding 10 before the modulo keeps the result from going negative: tool 0 stepped by -1
        // becomes 9.
        setTool(uint8_t((tool + d + 10) % 10));
        showStatus(pianoroll::commandName(158 + tool));
        return true;
    }
    // A drag holds the notes: the wheel's note edits wait for its release.
    if (area == pianoroll::kAreaNoteArea && dragMode == pianoroll::kDragNone && wheelOverNote(e, d))
        return true;
    if (area == pianoroll::kAreaNone) return false;
    // The scrolling below divides by zoomX, so without a positive zoom the event is taken and
    // nothing moves.
    if (zoomX <= 0) return true;
    if (ctrl) {
        // The two factors are reciprocal, so a step in and a step out cancel.
        zoomXAt(dY < 0 ? 1.25 : dY > 0 ? 0.8 : 1.0, e.x);
    } else if (alt) {
        zoomYAt(dY < 0 ? 1.15 : dY > 0 ? 1 / 1.15 : 1.0, e.y);
    } else if (!shift && area != pianoroll::kAreaOverview && area != pianoroll::kAreaRuler) {
        scrollY += 3.0 * rowHeight * dY;
        // zoomX is pixels per unit of time, so the division turns a pixel distance into time.
        scrollTime += dp(48) * dX / zoomX;
    } else {
        scrollTime += dp(48) * (dY != 0 ? dY : dX) / zoomX;
    }
    // The zoom and scroll steps above may overshoot; the limits are applied once here.
    clampView();
    invalidate();
    return true;
}

bool QVPianoRoll::toolbarContext(const WidgetEvent& e) {
    for (const pianoroll::ToolbarButton& b : toolbarButtons) {
        // The first button under the pointer decides, and kinds without a case are still taken
        // without effect.
        if (!inside(b.rect, e.x, e.y)) continue;
        const WidgetPoint at{b.rect.x, b.rect.y + b.rect.height};
        switch (b.kind) {
        case 0:
            openContextMenu(0, at);
            break;
        case 1:
            runCommand(37);
            break;
        case 2:
            openContextMenu(3, at);
            break;
        case 3:
            openContextMenu(4, at);
            break;
        case 4:
            openContextMenu(5, at);
            break;
        case 14:
            openContextMenu(6, at);
            break;
        case 16:
            if (playing) {
                runCommand(177);
            } else {
                setPlayPosition(0);
                if (onSeek) onSeek(0);
            }
            break;
        case 19:
            openContextMenu(13, at);
            break;
        default:
            break;
        }
        return true;
    }
    if (inside(channelFieldRect, e.x, e.y) && onOwnerCommand) onOwnerCommand(11, channelFieldRect.y, e.y);
    return true;
}

bool QVPianoRoll::onContextMenuEvent(const WidgetEvent& e) {
    const WidgetPoint at{e.x, e.y};
    switch (areaAt(e.x, e.y)) {
    case pianoroll::kAreaToolbar:
        return toolbarContext(e);
    case pianoroll::kAreaNoteArea:
    case pianoroll::kAreaLane:
        return true;
    case pianoroll::kAreaCorner:
        openContextMenu(7, at);
        return true;
    case pianoroll::kAreaRuler:
        // Markers are looked for in the upper half of the ruler only. The index is stored before
        // the menu opens because fillMarkerMenu reads it while building and markerKeyItem when an
        // item is chosen.
        contextMarker = e.y < rulerRect.y + rulerRect.height / 2 ? markerAtX(e.x) : -1;
        clickedTime = snapTime(timeAtX(e.x), false, false);
        openContextMenu(contextMarker >= 0 ? 10 : 11, at);
        return true;
    case pianoroll::kAreaKeyboard:
        // Set before the menu opens, since the rename item carries this key's name.
        contextKey = rowAtY(e.y);
        openContextMenu(12, at);
        return true;
    case pianoroll::kAreaSeparator:
        runCommand(94);
        return true;
    case pianoroll::kAreaLaneLabel:
        openContextMenu(9, at);
        return true;
    default:
        return false;
    }
}

// Leaves out untouched when it returns false, as it does during a drag or with no valid hovered
// button.
bool QVPianoRoll::getTooltipText(jx::ImmutableString& out, QVWidget**) {
    if (dragMode != pianoroll::kDragNone || hoverButton < 0 || hoverButton >= int32_t(toolbarButtons.size()))
        return false;
    const pianoroll::ToolbarButton& b = toolbarButtons[size_t(hoverButton)];
    // A button that runs a command is named after it; the menu buttons
    // (no command) have texts of their own.
    const char* t = b.command != 0 ? pianoroll::commandName(b.command)
                    : b.kind < 5   ? kKindTooltips[b.kind]
                                   : "";
    if (!*t) return false;
    out = jx::ImmutableString(t);
    return true;
}

} // namespace qv
