// The piano roll's view drags, the ruler and its markers, the controller
// lane drawn by hand, the pointer cursor and the commands a drag lets run.
#include <algorithm>
#include <cmath>

#include "sequencing/piano_roll.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

using namespace pianoroll;

namespace {
// Framework cursor kinds by name index.
enum : int32_t {
    // These numbers fill CursorInfo::kind. The small kinds customCursorKind returns are a separate
    // numbering for toolCursor, so the two must not be mixed.
    kCursorDefault = 0,
    kCursorPointer = 5,
    kCursorCrosshair = 9,
    kCursorCopy = 13,
    kCursorMove = 14,
    kCursorEwResize = 27,
    kCursorNsResize = 28,
    kCursorAllScroll = 33,
    kCursorZoomIn = 34,
};
} // namespace

// Works from the values saved at the press, so the result depends on the pointer position and not
// on the number of moves. The fractional row r under anchorY stays put: with a saved height of 16,
// a saved scroll of 220 and an anchor 100 pixels down, r is 20, so a height of 20 gives scroll 400
// - 100 = 300. The first clampView comes before scrollY so that the scroll is computed from the
// row height it leaves.
void QVPianoRoll::zoomRows(int32_t anchorY, int32_t y) {
    if (savedRowHeight < 1) return;
    const double r = (anchorY - noteAreaRect.y + savedScrollY) / savedRowHeight;
    rowHeight = savedRowHeight + int32_t(std::lround(double(pressPos.y - y) / dp(6)));
    clampView();
    scrollY = r * rowHeight - (anchorY - noteAreaRect.y);
    clampView();
}

// Offsets are measured from pressPos and applied to the saved view values, so rounding does not
// add up over a long drag. Cases that edit the document or the selection use the snapped time
// instead.
void QVPianoRoll::moveView(const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const int32_t dx = e.x - pressPos.x, dy = e.y - pressPos.y;
    const bool alt = e.modifiers & kModAlt;
    switch (dragMode) {
    case kDragPan:
        // zoomX is in pixels per tick: at 0.5, dragging 100 pixels to the right shows the music
        // 200 ticks earlier.
        if (zoomX > 0) scrollTime = savedScrollTime - dx / zoomX;
        scrollY = savedScrollY - dy;
        clampView();
        break;
    case kDragRulerScrub: {
        const int64_t t = snapTime(timeAtX(e.x), false, alt);
        setPlayPosition(t);
        if (onSeek) onSeek(t);
        break;
    }
    case kDragRulerTimeSelect: {
        const int64_t t = snapTime(timeAtX(e.x), false, alt);
        // dragAnchor stays where the press was, so dragging to its left swaps the two ends. The
        // start is held at 0 or later, and an empty range drops the note selection.
        const int64_t a = std::max<int64_t>(0, std::min(dragAnchor, t)), b = std::max(dragAnchor, t);
        d.setTimeSelection(a, b);
        if (a < b)
            d.selectTimeRange(a, b, false);
        else
            d.deselectAll();
        break;
    }
    case kDragMoveMarker:
        if (!dragMoved || hoverMarker < 0 || hoverMarker >= int32_t(d.markers.size())) break;
        // The undo step opens on the first real movement, so a plain click on a marker leaves
        // none. endLaneDrag commits it.
        if (!undoOpened) d.beginContinuousEdit("Move marker"), undoOpened = 1;
        d.moveMarker(hoverMarker, snapTime(timeAtX(e.x), false, alt));
        break;
    case kDragKeyboardAudition:
        // The height alone is enough: a pointer that slips off the keys sideways goes on playing
        // the row it is level with, while one above or below them plays nothing new.
        if (inRect(keyboardRect, e.x, e.y) ||
            (e.y >= keyboardRect.y && e.y < keyboardRect.y + keyboardRect.height))
            previewNote(rowAtY(e.y), d.templateNote.velocity, d.templateNote.color, true);
        break;
    case kDragKeyboardPitchSelect: {
        const int32_t p = rowAtY(e.y);
        // The time bounds reach from 0 to 2^60 ticks, so in practice pitch alone decides. The
        // pitches are put in order because the drag can go up or down from the grabbed row.
        d.selectRange(0, 0x1000000000000000, std::min(p, dragGrabPitch), std::max(p, dragGrabPitch),
                      additiveSelect);
        break;
    }
    case kDragKeyboardZoom:
        // Keeps the pressed row in place, whereas the next case keeps the row in the middle of the
        // note area.
        zoomRows(pressPos.y, e.y);
        break;
    case kDragRowZoomDrag:
        zoomRows(noteAreaRect.y + noteAreaRect.height / 2, e.y);
        break;
    case kDragOverviewDrag:
        // overviewScale is in pixels per tick of the overview. The view follows the pointer here,
        // so the sign is the opposite of the pan's.
        scrollTime = savedScrollTime + dx / overviewScale;
        clampView();
        break;
    case kDragOverviewLeftEdge:
    case kDragOverviewRightEdge: {
        if (savedZoomX <= 0) break;
        // span is the number of ticks visible at the press. With a width of 800 and a saved zoom
        // of 0.5 it is 1600; at an overview scale of 0.1, a 40 pixel drag is a shift of 400.
        const double shift = dx / overviewScale, span = noteAreaRect.width / savedZoomX;
        if (dragMode == kDragOverviewRightEdge) {
            // The right edge changes the span alone: 1600 + 400 ticks in 800 pixels gives a zoom
            // of 0.4. The floor of one tick keeps the divisor positive when the edge is dragged
            // past the other one.
            zoomX = noteAreaRect.width / std::max(1.0, span + shift);
        } else {
            // The left edge moves the start by the amount the span loses, so the right end holds
            // still: 400 ticks later with 1200 visible ends at the same tick as before.
            zoomX = noteAreaRect.width / std::max(1.0, span - shift);
            scrollTime = savedScrollTime + shift;
        }
        clampView();
        break;
    }
    case kDragScrollbarDrag:
        // The whole pitch range is 132 rows high. At 20 pixels a row that is 2640 pixels, so on a
        // bar of 264 pixels one pixel of drag scrolls by ten.
        scrollY = savedScrollY + dy * (rowHeight * 132.0) / std::max(1, scrollBarRect.height);
        clampView();
        break;
    case kDragLaneScaleDrag:
        // Dragging up by dp(40) adds 1 to the scale, which stays between 1 and 4.
        laneScale = std::clamp(savedLaneScale - float(dy) / float(dp(40)), 1.0f, 4.0f);
        break;
    case kDragSeparatorDrag:
        // Dragging up enlarges the lane, or shrinks it when swapPanels is set. The areas are laid
        // out again before the view is clamped, because the new height changes their rectangles.
        laneHeight = std::max(dp(24), laneHeightAtDrag + (swapPanels ? dy : -dy));
        layoutAreas();
        clampView();
        break;
    default:
        break;
    }
    invalidate();
}

// Ctrl or a double click selects time, a plain press scrubs, and a press on a marker either
// selects the section after it or starts to move it. moveView carries on whichever drag mode is
// set here.
void QVPianoRoll::pressRuler(const WidgetEvent& e, bool rightButton) {
    if (rightButton) return;
    seq::PianoRollDocument& d = *document;
    const bool select = (e.modifiers & kModCtrl) || e.count == 2;
    const int64_t t = snapTime(timeAtX(e.x), false, e.modifiers & kModAlt);
    // Markers answer in the upper half of the ruler; in its lower half the press falls through to
    // selecting or scrubbing.
    const int32_t m = e.y < rulerRect.y + rulerRect.height / 2 ? markerAtX(e.x) : -1;
    if (m >= 0) {
        if (select) {
            const int64_t from = d.markers[size_t(m)].position;
            const int32_t next = d.nextMarkerAfter(from);
            // The last marker has no successor, so its section runs to the end of the pattern. No
            // drag mode is set in this branch: the selection is complete at the press.
            const int64_t to = next >= 0 ? d.markers[size_t(next)].position : d.patternLength();
            d.setTimeSelection(from, to);
            d.selectTimeRange(from, to, false);
        } else {
            dragMode = kDragMoveMarker;
            hoverMarker = m;
            // Left at 0 so that moveView opens the edit once the marker has really moved.
            undoOpened = 0;
        }
    } else if (select) {
        dragMode = kDragRulerTimeSelect;
        dragAnchor = t;
        // Starts as an empty range. If the pointer never widens it, endLaneDrag resets the
        // selection to 0, 0.
        d.setTimeSelection(t, t);
    } else {
        dragMode = kDragRulerScrub;
        setPlayPosition(t);
        if (onSeek) onSeek(t);
    }
    invalidate();
}

// Maps a height in the lane to 0..1, leaving out dp(3) at the bottom and dp(4) at the top. A
// larger laneScale spreads the low values over the lane: 50 pixels above the bottom of a 100 pixel
// span is 0.5 at scale 1 and 0.25 at scale 2. Positions outside the span are clamped.
float QVPianoRoll::laneValueAtY(int32_t y) const {
    const int32_t bottom = laneRect.y + laneRect.height - dp(3);
    const double span = double(bottom - (laneRect.y + dp(4))) * laneScale;
    if (span <= 0) return 0;
    return float(std::clamp((bottom - y) / span, 0.0, 1.0));
}

// The order of the tests decides: tool 8 zooms, then Ctrl or tool 7 selects time, and what remains
// edits data. The edit opened here stays open through the drag until endLaneDrag commits it or
// endDrag cancels it.
void QVPianoRoll::pressLane(const WidgetEvent& e, bool rightButton) {
    seq::PianoRollDocument& d = *document;
    const bool shift = e.modifiers & kModShift, alt = e.modifiers & kModAlt;
    // The first stroke starts and ends at the press, so a click without movement still writes a
    // value there.
    laneLastTick = pressTick = timeAtX(e.x);
    undoOpened = 0;
    laneLastValue = laneValueAtY(e.y);
    if (tool == 8) {
        if (rightButton)
            zoomXAt(0.5, e.x);
        else
            dragMode = kDragZoomRect;
        return;
    }
    if ((e.modifiers & kModCtrl) || (tool == 7 && !rightButton)) {
        dragMode = kDragLaneTimeSelect;
        dragAnchor = snapTime(pressTick, false, alt);
        d.setTimeSelection(dragAnchor, dragAnchor);
        invalidate();
        return;
    }
    // targetControl holds a lane index plus 100, or a note property from 0 to 6; 102 is lane 2.
    // With other values the press does nothing.
    if (targetControl >= 100) {
        const int32_t lane = targetControl - 100;
        if (lane >= int32_t(d.lanes.size())) return;
        d.beginContinuousEdit(d.lanes[size_t(lane)].name);
        undoOpened = 1;
        // A copy, because the line drag puts these points back before it draws the line again.
        lanePointsBackup = d.lanes[size_t(lane)].points;
        // Both range modes change nothing while the pointer moves; endLaneDrag does their work
        // from pressTick to the release. The right button with tool 5 asks for a curve in place of
        // a straight ramp.
        if ((tool == 3 && !rightButton) || tool == 5) {
            dragMode = tool == 3 ? kDragLaneDeleteRange : kDragLaneInterpolateRange;
            curveMode = tool == 5 && rightButton;
            return;
        }
    } else if (targetControl >= 0 && targetControl < 7) {
        d.beginContinuousEdit(seq::PianoRollDocument::notePropertyInfo(targetControl).name);
        undoOpened = 1;
    } else {
        return;
    }
    if (rightButton) {
        dragMode = kDragLaneLine;
        return;
    }
    dragMode = shift ? kDragLaneFreehandHold : kDragLaneFreehand;
    laneStroke(e.x, e.y, shift, alt);
}

// Covers the stretch from the previous pointer position to this one, so a fast stroke leaves no
// gaps. With hold set, the value stays the one taken at the press.
void QVPianoRoll::laneStroke(int32_t x, int32_t y, bool hold, bool erase) {
    seq::PianoRollDocument& d = *document;
    const int64_t t = timeAtX(x);
    const float v = hold ? laneLastValue : laneValueAtY(y);
    const int64_t a = std::min(laneLastTick, t), b = std::max(laneLastTick, t);
    if (targetControl >= 100) {
        const int32_t lane = targetControl - 100;
        if (lane >= int32_t(d.lanes.size())) return;
        const bool draw = tool == 0;
        // Tool 0 writes points on the grid. The others space them by at least a pixel: at a zoom
        // of 0.25 the step is 1 + 4 = 5 ticks.
        const int64_t step = draw        ? snapLengthOrDefault(t)
                             : zoomX > 0 ? 1 + int64_t(std::floor(1 / zoomX))
                                         : 1;
        if (erase) {
            d.deleteLanePoints(lane, a, b);
        } else {
            // laneLastTick itself is kept unsnapped and is snapped here for the ramp, so slow
            // movement within a grid cell still adds up.
            const int64_t from = draw ? snapTime(laneLastTick, true, false) : laneLastTick;
            const int64_t to = draw ? snapTime(t, true, false) : t;
            d.writeLaneRamp(lane, from, laneLastValue, to, v, step);
        }
        d.finishEdit();
    } else if (targetControl >= 0 && targetControl < 7) {
        const seq::NotePropertyInfo& info = seq::PianoRollDocument::notePropertyInfo(targetControl);
        // Notes starting up to dp(5) beside the stroke are caught too, so a thin stem need not be
        // hit exactly. At a zoom of 0.25 and dp(5) of 5 pixels, that is 20 ticks.
        const int64_t tolerance = zoomX > 0 ? int64_t(dp(5) / zoomX) : 0;
        // Scales 0..1 to the property's own range: 0.5 on a range of 0 to 127 rounds to 64.
        // Erasing writes the default instead.
        const int32_t value =
            erase ? info.defaultValue
                  : info.minimum + int32_t(std::lround((info.maximum - info.minimum) * double(v)));
        bool changed = false;
        for (Note& n : d.notes) {
            if (n.start < a - tolerance || n.start > b + tolerance) continue;
            // Once something is selected, the stroke leaves unselected notes alone.
            if (d.selectedCount > 0 && !n.selected()) continue;
            seq::PianoRollDocument::setNoteProperty(n, targetControl, value);
            changed = true;
        }
        if (changed) d.finishEdit();
        if (hold) {
            laneLastTick = t;
            return;
        }
    }
    laneLastValue = v;
    laneLastTick = t;
    invalidate();
}

void QVPianoRoll::dragLane(const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const int64_t t = timeAtX(e.x);
    switch (dragMode) {
    case kDragLaneFreehand:
        laneStroke(e.x, e.y, false, e.modifiers & kModAlt);
        break;
    case kDragLaneFreehandHold:
        laneStroke(e.x, e.y, true, false);
        break;
    case kDragLaneLine: {
        const float a0 = laneValueAtY(pressPos.y), v = laneValueAtY(e.y);
        if (targetControl >= 100) {
            const int32_t lane = targetControl - 100;
            if (lane >= int32_t(d.lanes.size())) break;
            // The line is drawn afresh from the press on each move. Without putting the saved
            // points back, ramps for earlier pointer positions would remain in the lane.
            d.lanes[size_t(lane)].points = lanePointsBackup;
            d.writeLaneRamp(lane, pressTick, a0, t, v, snapLengthOrDefault(pressTick));
        } else if (targetControl >= 0 && targetControl < 7) {
            d.restoreBase();
            const seq::NotePropertyInfo& info = seq::PianoRollDocument::notePropertyInfo(targetControl);
            const int64_t lo = std::min(pressTick, t), hi = std::max(pressTick, t);
            for (Note& n : d.notes) {
                if (n.start < lo || n.start > hi || (d.selectedCount > 0 && !n.selected())) continue;
                // The note's place between press and pointer gives the value: from 0.2 at tick 100
                // to 0.8 at tick 300, a note at 200 gets 0.5. The test for equal ticks avoids
                // dividing by zero.
                const double f = t == pressTick ? 0 : double(n.start - pressTick) / double(t - pressTick);
                const double value = a0 + (v - a0) * f;
                seq::PianoRollDocument::setNoteProperty(
                    n, targetControl,
                    info.minimum + int32_t(std::lround((info.maximum - info.minimum) * value)));
            }
        }
        d.finishEdit();
        break;
    }
    case kDragLaneTimeSelect: {
        const int64_t s = snapTime(t, false, e.modifiers & kModAlt);
        d.setTimeSelection(std::min(dragAnchor, s), std::max(dragAnchor, s));
        break;
    }
    default:
        break;
    }
    invalidate();
}

// Two passes of a moving mean over the inner points of [a, b].
void QVPianoRoll::smoothLane(int32_t lane, int64_t a, int64_t b) {
    std::vector<seq::LanePoint>& pts = document->lanes[size_t(lane)].points;
    // The binary searches rely on the points being sorted by position. Points exactly at a or b
    // are included.
    const auto first = std::lower_bound(pts.begin(), pts.end(), a,
                                        [](const seq::LanePoint& p, int64_t t) { return p.position < t; });
    const auto last = std::upper_bound(first, pts.end(), b,
                                       [](int64_t t, const seq::LanePoint& p) { return t < p.position; });
    const int32_t n = int32_t(last - first);
    if (n <= 2) return;
    const double pixels = double(b - a) * zoomX;
    // Half the window width in points, about dp(14) on screen: 200 points over 400 pixels with
    // dp(14) of 14 gives 7. It is at least 1, also when the range is narrower than a pixel.
    const int32_t h = pixels >= 1 ? std::max(1, int32_t(n / pixels * dp(14))) : 1;
    std::vector<float> v(static_cast<size_t>(n)), next;
    for (int32_t i = 0; i < n; ++i) v[size_t(i)] = first[i].value;
    for (int pass = 0; pass < 2; ++pass) {
        // The copy keeps the two end points unchanged and lets the pass read old values while it
        // writes new ones.
        next = v;
        for (int32_t i = 1; i <= n - 2; ++i) {
            // The window shrinks near the ends so that it stays symmetric and inside the range:
            // the second point is averaged with one neighbour on either side, whatever h is.
            const int32_t u = std::min({i, h, n - 1 - i});
            double sum = 0;
            for (int32_t k = i - u; k <= i + u; ++k) sum += v[size_t(k)];
            next[size_t(i)] = float(sum / (2 * u + 1));
        }
        v.swap(next);
    }
    for (int32_t i = 0; i < n; ++i) first[i].value = v[size_t(i)];
}

// Takes the mode as an argument because endDrag has already cleared dragMode. It also closes the
// ruler and marker drags, which reach it through endDrag's default case.
void QVPianoRoll::endLaneDrag(uint8_t mode, const WidgetEvent& e) {
    seq::PianoRollDocument& d = *document;
    const int64_t t = timeAtX(e.x);
    const int64_t a = std::min(pressTick, t), b = std::max(pressTick, t);
    const int32_t lane = targetControl - 100;
    const bool validLane = targetControl >= 100 && lane < int32_t(d.lanes.size());
    switch (mode) {
    case kDragLaneFreehand:
    case kDragLaneFreehandHold:
    case kDragLaneLine:
        // Smoothing comes before the commit, so it belongs to the same undo step as the stroke.
        // Held strokes and lines are left as drawn.
        if (mode == kDragLaneFreehand && validLane && autoSmoothing) {
            smoothLane(lane, a, b);
            d.finishEdit();
        }
        if (d.continuousEdit) d.commitContinuousEdit();
        break;
    case kDragLaneDeleteRange:
    case kDragLaneInterpolateRange:
        // A click without a drag changes no points, but the edit pressLane opened must still be
        // closed below.
        if (dragMoved && validLane) {
            if (mode == kDragLaneDeleteRange) {
                d.deleteLanePoints(lane, a, b);
            } else {
                // Both end values are read before the ramp overwrites the points they come from.
                const float va = d.laneValueAt(lane, a), vb = d.laneValueAt(lane, b);
                d.writeLaneRamp(lane, a, va, b, vb, zoomX > 0 ? 1 + int64_t(std::floor(2 / zoomX)) : 1);
                // Bends the ramp so that it leaves and arrives flat: a quarter of the way along it
                // has covered about 0.16 of the difference, halfway 0.5. Requiring a < b keeps the
                // divisor from being zero.
                if (curveMode && a < b)
                    for (seq::LanePoint& p : d.lanes[size_t(lane)].points) {
                        if (p.position < a || p.position > b) continue;
                        const double w = double(p.position - a) / double(b - a);
                        p.value = float(va + (vb - va) * w * w * (3 - 2 * w));
                    }
            }
            d.finishEdit();
        }
        if (d.continuousEdit) d.commitContinuousEdit();
        break;
    case kDragRulerTimeSelect:
    case kDragLaneTimeSelect:
        if (d.timeSelectionStart < d.timeSelectionEnd)
            d.selectTimeRange(d.timeSelectionStart, d.timeSelectionEnd, false);
        else
            d.setTimeSelection(0, 0);
        break;
    case kDragMoveMarker:
        if (d.continuousEdit) d.commitContinuousEdit();
        break;
    default:
        break;
    }
}

// ---- cursor ----

int32_t QVPianoRoll::customCursorKind() const {
    switch (dragMode) {
    case kDragNone:
        break;
    case kDragMoveNotes:
        return cloneDrag ? 10 : 0;
    case kDragRectSelect:
    case kDragLassoSelect:
    case kDragRulerTimeSelect:
    case kDragKeyboardPitchSelect:
        return 7;
    case kDragDeleteStroke:
        return 4;
    case kDragMuteStroke:
        return tool == 2 ? 3 : 5;
    case kDragPaintStroke:
        return tool == 2 ? 3 : 2;
    case kDragSliceLine:
        return 6;
    case kDragZoomRect:
        return 8;
    case kDragPlayAtPointer:
        return 9;
    default:
        return 0;
    }
    if (!inRect(noteAreaRect, hoverPos.x, hoverPos.y)) return 0;
    jx::Rect handle;
    if (const_cast<QVPianoRoll*>(this)->stretchHandleRect(handle) && inRect(handle, hoverPos.x, hoverPos.y))
        return 0;
    // The live key state is asked as well, because hoverModifiers is as old as the last pointer
    // move and misses a Ctrl pressed while the pointer rests.
    const bool ctrl = (hoverModifiers & kModCtrl) || keyHeld(key::kLeftCtrl) || keyHeld(key::kRightCtrl);
    if (ctrl && tool != 8) return 7;
    // Tools 0 and 1 show their own cursor over empty cells. Over a note they return 0, so the
    // framework's move or resize cursor appears.
    if (tool <= 1) return noteUnderPointer(hoverPos.x, hoverPos.y) < 0 ? tool + 1 : 0;
    // Indexed by tool, which must lie in 0..9. The first two entries are not reached, and the zero
    // for tool 5 selects the framework cursor.
    static const int8_t kByTool[10] = {0, 0, 3, 4, 5, 0, 6, 7, 8, 9};
    return kByTool[tool];
}

int32_t QVPianoRoll::frameworkCursor() const {
    switch (dragMode) {
    case kDragMoveNotes:
        return cloneDrag ? kCursorCopy : kCursorMove;
    case kDragResizeStart:
    case kDragResizeEnd:
    case kDragStretch:
    case kDragDrawLength:
    case kDragMoveMarker:
    case kDragOverviewLeftEdge:
    case kDragOverviewRightEdge:
    case kDragHandleStretch:
        return kCursorEwResize;
    case kDragZoomRect:
        return kCursorZoomIn;
    case kDragPan:
        return kCursorAllScroll;
    case kDragKeyboardZoom:
    case kDragRowZoomDrag:
    case kDragLaneScaleDrag:
    case kDragSeparatorDrag:
        return kCursorNsResize;
    default:
        return kCursorCrosshair;
    }
}

int32_t QVPianoRoll::idleFrameworkCursor() const {
    const int32_t x = hoverPos.x, y = hoverPos.y;
    switch (areaAt(x, y)) {
    case kAreaNone:
    case kAreaOverview:
    case kAreaScrollBar:
        return kCursorDefault;
    case kAreaRulerCorner:
    case kAreaSeparator:
    case kAreaLaneCorner:
        return kCursorNsResize;
    case kAreaRuler:
        // Uses the same upper half as pressRuler, so the resize cursor appears exactly where a
        // press can take hold of a marker.
        return y < rulerRect.y + rulerRect.height / 2 && const_cast<QVPianoRoll*>(this)->markerAtX(x) >= 0
                   ? kCursorEwResize
                   : kCursorDefault;
    case kAreaLane:
        return kCursorCrosshair;
    case kAreaNoteArea:
        break;
    default:
        return kCursorPointer;
    }
    jx::Rect handle;
    if (const_cast<QVPianoRoll*>(this)->stretchHandleRect(handle) && inRect(handle, x, y))
        return kCursorEwResize;
    if (tool == 8) return kCursorZoomIn;
    const int32_t n = noteUnderPointer(x, y);
    if (tool > 1 || n < 0) return kCursorCrosshair;
    return noteHitPart(n, x) != kHitBody ? kCursorEwResize : kCursorMove;
}

CursorInfo QVPianoRoll::getCursor() {
    // A tool cursor loaded from its file, else the framework kind.
    CursorInfo c;
    // kind is filled in even when a tool cursor is set after it.
    c.kind = dragMode != kDragNone ? frameworkCursor() : idleFrameworkCursor();
    if (const int32_t kind = customCursorKind()) c.cursor = toolCursor(kind);
    return c;
}

// ---- commands during a drag ----

bool QVPianoRoll::commandRunsDuringDrag(int32_t id) {
    // Commands that reach the document, open a panel, a field or a script,
    // or go to the owner wait until the drag ends.
    static const int16_t kHeld[] = {
        1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,
        21,  22,  23,  24,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
        43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  61,  81,  87,  96,  97,  98,
        99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 110, 111, 120, 121, 122, 123, 124, 125, 126, 127,
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 144, 151, 152, 153, 154, 155};
    // An id that is not in the table runs during a drag, so a new command that edits the document
    // has to be added there. The search is linear and does not depend on the order.
    return std::find(std::begin(kHeld), std::end(kHeld), id) == std::end(kHeld);
}

} // namespace qv
