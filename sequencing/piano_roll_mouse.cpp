// The piano roll's pointer presses: the note-area tools and the presses in
// the other areas. Every edit a press starts lives in one continuous edit
// of the document that the drag re-applies and the release commits.
#include <algorithm>
#include <cmath>

#include "sequencing/model/piano_roll_tools.h"
#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace pianoroll {
bool inRect(const jx::Rect& r, int32_t x, int32_t y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

double clockNow() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->clock : 0.0;
}
} // namespace pianoroll

using namespace pianoroll;

namespace {
int64_t distanceSquared(WidgetPoint a, WidgetPoint b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

bool QVPianoRoll::keyHeld(int32_t code) const {
    WidgetContext* c = WidgetContext::current();
    return c && code >= 0 && code < key::kCount && c->keyStates[code].isPressed();
}

bool QVPianoRoll::sliceKey(int32_t modifiers) const {
    return (modifiers & kModShift) && keyHeld(key::kRightShift);
}

int32_t QVPianoRoll::ghostNoteAt(int32_t x, int32_t y, int32_t* noteIndex) const {
    if (!inRect(noteAreaRect, x, y)) return -1;
    const int32_t pitch = rowAtY(y);
    const int64_t tick = timeAtX(x);
    const auto& ghosts = document->ghostChannels;
    for (size_t g = 0; g < ghosts.size(); ++g) {
        if (g < 64 && (hiddenGhostChannels >> g) & 1) continue;
        const auto& notes = ghosts[g].notes;
        for (size_t i = 0; i < notes.size() && notes[i].start <= tick; ++i) {
            if (notes[i].pitch != pitch || tick >= notes[i].end()) continue;
            if (noteIndex) *noteIndex = int32_t(i);
            return int32_t(g);
        }
    }
    return -1;
}

// A ghost note of an editable channel selects that channel.
bool QVPianoRoll::selectGhostChannelAt(int32_t x, int32_t y) {
    const int32_t g = ghostNoteAt(x, y, nullptr);
    if (g < 0) return false;
    const seq::GhostChannel& c = document->ghostChannels[size_t(g)];
    if (c.channelIndex < 0 || c.locked) return false;
    setCurrentChannel(c.channelIndex, true);
    return true;
}

void QVPianoRoll::deleteNoteAt(int32_t pitch, int64_t tick) {
    seq::PianoRollDocument& d = *document;
    const int32_t i = d.noteAt(pitch, tick, minNoteWidthTicks());
    if (i < 0) return;
    const uint16_t group = d.notes[size_t(i)].group;
    if (noteGrouping && group != 0) {
        std::erase_if(d.notes, [group](const Note& n) { return n.group == group; });
        d.finishEdit();
    } else {
        d.deleteNote(i);
    }
    ++deletedCount;
    invalidate();
}

void QVPianoRoll::paintCell(int32_t pitch, int64_t tick, bool monophonic, bool half) {
    seq::PianoRollDocument& d = *document;
    const Note& t = d.templateNote;
    const int64_t g = tool == 2 || t.length < 1 ? snapLengthOrDefault(tick) : t.length;
    const int64_t h = half ? g / 2 : g;
    if (h <= 0) return;
    if (!monophonic) pitch = paintLastPitch;
    const int64_t rel = tick - dragAnchor;
    const int64_t k = rel >= 0 ? rel / h : -((-rel + h - 1) / h);
    const int64_t c = dragAnchor + h * k;
    if (c < 0 || (c == paintLastTick && pitch == paintLastPitch)) return;
    const int32_t q = scalePitch(pitch, 1);
    if (monophonic) {
        std::erase_if(d.notes, [&](const Note& n) { return n.start < c + h && n.end() > c; });
        d.finishEdit();
    } else if (d.noteAt(q, c + h / 2, 0) >= 0) {
        paintLastTick = c;
        return;
    }
    Note n = t;
    n.pitch = uint8_t(q);
    n.start = c;
    n.length = h;
    n.flags = uint8_t(n.flags & ~Note::kSelected);
    d.addNote(n, false);
    if (q != paintLastPitch || paintLastTick < 0) previewNote(q, t.velocity, t.color, false);
    paintLastPitch = q;
    paintLastTick = c;
}

void QVPianoRoll::addNoteAtPointer(int32_t pitch, int64_t tick, bool noSnap, bool select, int64_t length) {
    seq::PianoRollDocument& d = *document;
    Note n = d.templateNote;
    n.flags = uint8_t(n.flags & ~Note::kSelected);
    n.pitch = uint8_t(scalePitch(pitch, 1));
    n.start = snapTime(tick, true, noSnap);
    n.length = length > 0 ? length : n.length;
    if (n.length <= 0 && tool != 2) n.length = snapLengthOrDefault(n.start);
    d.beginContinuousEdit("Add note");
    undoOpened = 1;
    const uint32_t id = d.addNote(n, false);
    const int32_t i = d.noteIndexById(id);
    if (i < 0) return;
    previewNote(n.pitch, n.velocity, n.color, false);
    if (!select) return;
    selectionSnapshot.clear();
    for (const Note& m : d.notes)
        if (m.selected()) selectionSnapshot.push_back(m.id);
    std::sort(selectionSnapshot.begin(), selectionSnapshot.end());
    selectionRestore = 1;
    d.selectOnly(i);
    d.commitContinuousEdit();
    d.beginContinuousEdit("Add note");
    const Note& added = d.notes[size_t(d.noteIndexById(id))];
    dragNotePitch = added.pitch;
    dragNoteLength = added.length;
    dragAnchor = added.start;
    dragGrabOffset = tick - added.start;
    dragNoteId = id;
    dragGrabPitch = pitch;
    dragMode = kDragMoveNotes;
    drawnNote = 1;
    pitchLocked = timeLocked = 0;
}

void QVPianoRoll::beginNoteDrag(int32_t index, uint8_t mode, const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const Note n = d.notes[size_t(index)];
    selectionRestore = 0;
    if (n.selected()) {
        if (noteGrouping) d.selectGroups();
    } else {
        selectionSnapshot.clear();
        for (const Note& m : d.notes)
            if (m.selected()) selectionSnapshot.push_back(m.id);
        std::sort(selectionSnapshot.begin(), selectionSnapshot.end());
        selectionRestore = 1;
        d.selectOnly(d.noteIndexById(n.id));
        if (noteGrouping) d.selectGroups();
    }
    dragNoteId = n.id;
    dragNotePitch = n.pitch;
    dragNoteLength = n.length;
    dragAnchor = n.start;
    dragMode = mode;
    dragGrabOffset = timeAtX(e.x) - n.start;
    dragGrabPitch = rowAtY(e.y);
    undoOpened = pitchLocked = timeLocked = 0;
    d.setTemplateFromNote(n);
    previewNote(n.pitch, n.velocity, n.color, false);
}

void QVPianoRoll::clickSelect(int32_t index, bool add, bool toggle) {
    seq::PianoRollDocument& d = *document;
    if (index < 0 || index >= int32_t(d.notes.size())) return;
    if (toggle)
        d.setNoteSelected(index, !d.notes[size_t(index)].selected());
    else if (add)
        d.setNoteSelected(index, true);
    else
        d.selectOnly(index);
    if (noteGrouping && d.notes[size_t(index)].selected()) d.selectGroups();
}

// Shift on an end edge: notes that start where a selected note ends follow it.
void QVPianoRoll::markLegatoFollowers() {
    seq::PianoRollDocument& d = *document;
    const int32_t di = d.noteIndexById(dragNoteId);
    if (selectionRestore && di >= 0) {
        const Note dn = d.notes[size_t(di)];
        for (size_t i = 0; i < d.notes.size(); ++i)
            if (d.notes[i].start == dn.start && d.notes[i].end() == dn.end())
                d.setNoteSelected(int32_t(i), true);
    }
    for (const Note& s : d.notes) {
        if (!s.selected()) continue;
        for (const Note& f : d.notes)
            if (!f.selected() && f.pitch == s.pitch && f.start == s.end()) legatoFollowers.push_back(f.id);
    }
    std::sort(legatoFollowers.begin(), legatoFollowers.end());
    legatoFollowers.erase(std::unique(legatoFollowers.begin(), legatoFollowers.end()), legatoFollowers.end());
}

bool QVPianoRoll::pressNoteArea(const WidgetEvent& e, bool rightButton) {
    dragGrabPitch = rowAtY(e.y);
    pressTick = timeAtX(e.x);
    dragAnchor = snapTime(pressTick, true, e.modifiers & kModAlt);
    undoOpened = cloneDrag = drawnNote = selectionRestore = 0;
    curveMode = 0;
    deletedCount = 0;
    lassoPath.clear();
    legatoFollowers.clear();
    const int32_t n = noteUnderPointer(e.x, e.y);
    if (rightButton)
        pressRightNoteArea(e, n);
    else
        pressLeftNoteArea(e, n);
    invalidate();
    return true;
}

void QVPianoRoll::startSelection(const WidgetEvent& e, bool noteHit) {
    const bool ctrl = e.modifiers & kModCtrl;
    additiveSelect = (e.modifiers & kModShift) || noteHit;
    dragMode = magicLasso && tool == 7 && !ctrl ? kDragLassoSelect : kDragRectSelect;
    rectSelectBase.clear();
    for (const Note& m : document->notes)
        if (m.selected()) rectSelectBase.push_back(m.id);
    std::sort(rectSelectBase.begin(), rectSelectBase.end());
    if (dragMode == kDragLassoSelect) lassoPath.push_back({e.x, e.y});
}

void QVPianoRoll::pressLeftNoteArea(const WidgetEvent& e, int32_t n) {
    seq::PianoRollDocument& d = *document;
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    jx::Rect handle;
    if (stretchHandleRect(handle) && inRect(handle, e.x, e.y)) {
        const seq::SelectionBounds b = d.selectionBounds();
        dragMode = kDragHandleStretch;
        stretchOrigin = b.start;
        stretchLength = b.end - b.start;
        return;
    }
    if (sliceKey(e.modifiers) && n >= 0) {
        if (!ctrl) {
            const int64_t t = snapTime(pressTick, false, alt);
            d.slice(t, dragGrabPitch, t, dragGrabPitch + 1, 0, false);
            return;
        }
        clickSelect(n, shift, shift);
        showNoteInfo(n);
        startSelection(e, true);
        return;
    }
    if (!ctrl && tool != 7) {
        if (n < 0 && showGhostChannels && editableGhosts && selectGhostChannelAt(e.x, e.y)) return;
        if (tool <= 1) {
            if (pressDrawPaint(e, n)) return;
        } else {
            const int32_t pitch = dragGrabPitch;
            switch (tool) {
            case 2:
                if (n >= 0) {
                    d.beginContinuousEdit("Mute");
                    undoOpened = 1;
                    muteTarget = !(d.notes[size_t(n)].flags & Note::kMuted);
                    d.toggleMute(n);
                    dragMode = kDragMuteStroke;
                } else {
                    d.beginContinuousEdit("Paint");
                    undoOpened = 1;
                    dragMode = kDragPaintStroke;
                    paintLastTick = -1;
                    paintLastPitch = pitch;
                    dragAnchor = snapTime(pressTick, true, false);
                    paintCell(pitch, pressTick, false, alt);
                }
                return;
            case 3:
                d.beginContinuousEdit("Delete");
                undoOpened = 1;
                dragMode = kDragDeleteStroke;
                deleteNoteAt(pitch, pressTick);
                return;
            case 4:
                d.beginContinuousEdit("Mute");
                undoOpened = 1;
                muteTarget = 1;
                if (n >= 0) {
                    muteTarget = !(d.notes[size_t(n)].flags & Note::kMuted);
                    d.toggleMute(n);
                }
                dragMode = kDragMuteStroke;
                return;
            case 6:
                if (shift) {
                    const int64_t t = snapTime(pressTick, false, alt);
                    d.slice(t, 0, t, 132, 0, false);
                } else {
                    dragMode = kDragSliceLine;
                }
                return;
            case 8:
                dragMode = kDragZoomRect;
                return;
            case 9:
                if (n >= 0) {
                    const Note& m = d.notes[size_t(n)];
                    previewNote(m.pitch, m.velocity, m.color, false);
                }
                dragMode = kDragPlayAtPointer;
                if (onPlayFrom) onPlayFrom(pressTick, 1);
                return;
            default: // Interpolate works in the lane only.
                return;
            }
        }
    }
    if (n >= 0) {
        clickSelect(n, shift, shift);
        showNoteInfo(n);
    }
    startSelection(e, n >= 0);
}

// The Draw and Paint tools; false when the press falls through to a selection.
bool QVPianoRoll::pressDrawPaint(const WidgetEvent& e, int32_t n) {
    seq::PianoRollDocument& d = *document;
    const bool shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    if (n >= 0) {
        if (e.count == 2) {
            if (!d.notes[size_t(n)].selected()) d.selectOnly(n);
            d.setTemplateFromNote(d.notes[size_t(n)]);
            runCommand(56);
            return true;
        }
        const int32_t part = noteHitPart(n, e.x);
        showNoteInfo(n);
        if (part == kHitEndEdge && d.notes[size_t(n)].selected() && sliceKey(e.modifiers) &&
            d.selectedCount > 1) {
            beginNoteDrag(n, kDragStretch, e);
            const seq::SelectionBounds b = d.selectionBounds();
            stretchOrigin = b.start;
            stretchLength = b.end - b.start;
            return true;
        }
        const uint8_t mode = part == kHitStartEdge ? kDragResizeStart
                             : part == kHitEndEdge ? kDragResizeEnd
                                                   : kDragMoveNotes;
        beginNoteDrag(n, mode, e);
        cloneDrag = shift && part == kHitBody;
        if (shift && part == kHitEndEdge) markLegatoFollowers();
        return true;
    }
    if (stamp != -1) {
        pressStamp(dragGrabPitch);
        return true;
    }
    if (tool == 1) {
        d.beginContinuousEdit("Paint");
        undoOpened = 1;
        dragMode = kDragPaintStroke;
        paintLastTick = -1;
        paintLastPitch = dragGrabPitch;
        paintCell(dragGrabPitch, pressTick, shift != bool(monophonicPainting), false);
    } else if (shift) {
        const int64_t length = alt ? 1 : snapLengthOrDefault(snapTime(pressTick, true, false));
        addNoteAtPointer(dragGrabPitch, pressTick, alt, true, length);
        dragMode = kDragDrawLength;
        dragNoteLength = 0;
    } else {
        addNoteAtPointer(dragGrabPitch, pressTick, alt, true, 0);
    }
    return true;
}

void QVPianoRoll::pressStamp(int32_t pointerPitch) {
    seq::PianoRollDocument& d = *document;
    const Note t = d.templateNote;
    const int64_t start = dragAnchor;
    const int64_t length = t.length >= 1 ? t.length : snapLengthOrDefault(start);
    const int32_t pitch = scalePitch(pointerPitch, 1);
    if (stamp == -2 || stamp == -3) {
        d.stampScaleChord(pitch, start, length, t, scaleRoot, std::max(0, scale), stamp == -2);
    } else {
        const uint32_t mask = snapNotesToScale ? seq::scaleMask(scaleRoot, scale) : 4095u;
        d.stampPattern(stamp, pitch, start, length, snapLengthOrDefault(start), t, mask, true);
    }
    previewNote(pitch, t.velocity, t.color, false);
    dragMode = kDragKeyboardAudition;
    if (stampOnlyOne) stamp = -1;
}

void QVPianoRoll::pressRightNoteArea(const WidgetEvent& e, int32_t n) {
    seq::PianoRollDocument& d = *document;
    const bool ctrl = e.modifiers & kModCtrl, shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    const double now = clockNow();
    const WidgetPoint at{e.x, e.y};
    const int64_t near = int64_t(dp(5)) * dp(5);
    if (e.count == 2 || (now - lastRightClickTime < 0.45 && distanceSquared(at, lastRightClickPos) <= near)) {
        lastRightClickTime = -10;
        lastRightClickPos = at;
        if (n < 0 && selectGhostChannelAt(e.x, e.y)) return;
    } else {
        lastRightClickTime = now;
        lastRightClickPos = at;
    }
    if (ctrl) {
        dragMode = kDragZoomRect;
    } else if (!alt) {
        if (sliceKey(e.modifiers) && n >= 0) {
            const int64_t t = snapTime(pressTick, false, false);
            d.slice(t, dragGrabPitch, t, dragGrabPitch + 1, 0, true);
        } else if (shift) {
            dragMode = kDragPan;
        } else if (tool == 8) {
            std::swap(zoomX, previousZoomX);
            std::swap(scrollTime, previousScrollTime);
            if (zoomX <= 0) {
                std::swap(zoomX, previousZoomX);
                std::swap(scrollTime, previousScrollTime);
            }
            clampView();
        } else {
            d.beginContinuousEdit("Delete");
            undoOpened = 1;
            dragMode = kDragDeleteStroke;
            deleteNoteAt(dragGrabPitch, pressTick);
        }
    } else if (n >= 0 && keyHeld(key::kRightAlt)) {
        if (!d.notes[size_t(n)].selected()) d.selectOnly(n);
        runCommand(40);
    } else {
        dragMode = kDragPlayAtPointer;
        if (onPlayFrom) onPlayFrom(pressTick, 1);
    }
}

// ---- the other areas ----

void QVPianoRoll::pressToolbar(const WidgetEvent& e) {
    for (const ToolbarButton& b : toolbarButtons) {
        if (!inRect(b.rect, e.x, e.y)) continue;
        if (e.button == 2) {
            if (b.kind == 1) runCommand(36);
        } else if (e.button == 1) {
            static const int8_t kPopup[5] = {0, 1, 2, -1, 5};
            if (b.kind < 5 && kPopup[b.kind] >= 0) {
                pendingAction = kPopup[b.kind];
                pendingPos = {b.rect.x, b.rect.y + b.rect.height};
            } else {
                runCommand(b.command);
            }
        }
        return;
    }
    if (e.button == 1 && inRect(channelFieldRect, e.x, e.y) && !channels.empty()) {
        pendingAction = 8;
        pendingPos = {channelFieldRect.x, channelFieldRect.y + channelFieldRect.height};
    }
}

void QVPianoRoll::pressCorner(const WidgetEvent& e) {
    if (e.button != 1) return;
    if (inRect(portamentoButtonRect, e.x, e.y)) {
        runCommand(168);
    } else if (inRect(slideButtonRect, e.x, e.y)) {
        runCommand(169);
    } else {
        pendingAction = 7;
        pendingPos = {colorBoxRect.x, colorBoxRect.y + colorBoxRect.height};
    }
}

void QVPianoRoll::pressOverview(const WidgetEvent& e) {
    if (e.button == 3) {
        dragMode = kDragPan;
        return;
    }
    const int64_t end = scrollEnd();
    const double s = end < 1 ? 0 : double(overviewRect.width) / double(end);
    const double u = overviewRect.x + s * scrollTime;
    const double w = std::max(double(visibleSpan()) * s, double(dp(16)));
    overviewScale = s <= 0 ? 1 : s;
    if (e.x >= u && e.x <= u + w) {
        dragMode = e.x <= u + dp(5)       ? kDragOverviewLeftEdge
                   : e.x >= u + w - dp(5) ? kDragOverviewRightEdge
                                          : kDragOverviewDrag;
    } else if (incrementalScrolling) {
        scrollTime += (e.x < u ? -0.9 : 0.9) * double(visibleSpan());
        clampView();
    } else {
        scrollTime = (e.x - overviewRect.x - w / 2) / overviewScale;
        clampView();
        savedScrollTime = scrollTime;
        dragMode = kDragOverviewDrag;
    }
}

void QVPianoRoll::pressScrollBar(const WidgetEvent& e) {
    if (e.button == 3) {
        dragMode = kDragPan;
        return;
    }
    const double total = double(rowHeight) * 132;
    const double z = scrollBarRect.y, o = scrollBarRect.height;
    if (total > 0 && o > 0) {
        const double top = z + o * scrollY / total, length = o * o / total;
        if (e.y < top || e.y > top + length) {
            scrollY = (e.y - z - length / 2) / o * total;
            clampView();
            savedScrollY = scrollY;
        }
    }
    dragMode = kDragScrollbarDrag;
}

void QVPianoRoll::pressKeyboard(const WidgetEvent& e) {
    dragGrabPitch = rowAtY(e.y);
    if (e.button == 3) return;
    if (e.button == 2) {
        dragMode = kDragKeyboardZoom;
    } else if (e.modifiers & kModCtrl) {
        dragMode = kDragKeyboardPitchSelect;
        additiveSelect = (e.modifiers & kModShift) != 0;
        document->selectByPitch(dragGrabPitch, additiveSelect);
    } else {
        dragMode = kDragKeyboardAudition;
        const Note& t = document->templateNote;
        previewNote(dragGrabPitch, t.velocity, t.color, true);
    }
}

bool QVPianoRoll::pressArea(const WidgetEvent& e) {
    const int32_t b = e.button;
    const int32_t area = areaAt(e.x, e.y);
    if (b == 4) {
        if (area == kAreaNoteArea) selectGhostChannelAt(e.x, e.y);
        return true;
    }
    if (b < 1 || b > 3) return false;
    if (renameField) closeRenameField(true);
    if (WidgetContext* c = WidgetContext::current(); c && c->pointerState.pressed[b]) {
        middleHeld = c->pointerState.pressed[2] && b != 2;
        rightHeld = c->pointerState.pressed[3] && b != 3;
    }
    if (b == 3 && middleHeld) {
        endDrag(e, true);
        pendingAction = 14;
        pendingPos = {e.x, e.y};
        return true;
    }
    if (dragMode != kDragNone) return true;
    setFocusedWidget(this, 2);
    pressPos = dragPos = strokeLast = {e.x, e.y};
    pressTickF = scrollTime + (zoomX > 0 ? (e.x - noteAreaRect.x) / zoomX : 0);
    pressRowF = rowHeight >= 1 ? (e.y - noteAreaRect.y + scrollY) / rowHeight : 0;
    dragMoved = 0;
    dragButton = b;
    pressTime = clockNow();
    longPressDone = 0;
    connectFrames();
    if (clickAndHold) wakeFrameIn(QVID("hold"), clickHoldDelay);
    pendingAction = -1;
    if (b == 2) middleHeld = 1;
    if (b == 3) rightHeld = 1;
    savedZoomX = zoomX, savedRowHeight = rowHeight;
    savedScrollTime = scrollTime, savedScrollY = scrollY;
    // A tool panel holds its own continuous edit: a pointer edit closes it first (keeping
    // its result), so the new edit starts from the notes the panel left.
    const bool editArea = area == kAreaNoteArea || area == kAreaLane;
    if (b == 2 && (editArea || area == kAreaRuler)) {
        dragMode = kDragPan;
        invalidate();
        return true;
    }
    if (toolPanel && editArea) closeToolPanelForEdit(false);
    switch (area) {
    case kAreaToolbar:
        pressToolbar(e);
        break;
    case kAreaCorner:
        pressCorner(e);
        break;
    case kAreaOverview:
        pressOverview(e);
        break;
    case kAreaRulerCorner:
        dragMode = kDragRowZoomDrag;
        break;
    case kAreaRuler:
        pressRuler(e, b == 3);
        break;
    case kAreaKeyboard:
        pressKeyboard(e);
        break;
    case kAreaNoteArea:
        pressNoteArea(e, b == 3);
        break;
    case kAreaScrollBar:
        pressScrollBar(e);
        break;
    case kAreaSeparator:
        if (b != 3) laneHeightAtDrag = laneHeight, dragMode = kDragSeparatorDrag;
        break;
    case kAreaLaneLabel:
        if (b == 1) pendingAction = 9, pendingPos = {e.x, e.y};
        break;
    case kAreaLane:
        pressLane(e, b == 3);
        break;
    case kAreaLaneCorner:
        savedLaneScale = laneScale;
        dragMode = kDragLaneScaleDrag;
        break;
    case kAreaGhostPanel: {
        const int32_t k = (e.y - ghostPanelRect.y) / dp(18) - 1;
        if (k >= 0 && k < int32_t(document->ghostChannels.size()) && k < 64)
            hiddenGhostChannels ^= uint64_t(1) << k;
        break;
    }
    default:
        break;
    }
    invalidate();
    return true;
}

} // namespace qv
