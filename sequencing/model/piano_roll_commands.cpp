// The edit commands of the piano-roll document: notes, clipboard, time,
// groups, properties, slicing, markers, drags and lane edits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// Keeps a marker's name terminated, zero-filled and cut at a character.
PianoRollMarker normalized(const PianoRollMarker& m) {
    PianoRollMarker out = m;
    char text[PianoRollMarker::kNameSize];
    std::memcpy(text, m.name, sizeof text);
    // strnlen stops at the field size, so a name that fills the field without a terminator is not
    // read past its end.
    storeName(out.name, sizeof out.name, std::string_view(text, strnlen(text, sizeof text)));
    out.position = std::max<int64_t>(0, out.position);
    return out;
}

// Source group to new group, one new id per source group met.
struct GroupMap {
    // Copies stay grouped among themselves but apart from their originals. Group 0 means ungrouped
    // and stays 0. The counter may wrap to 0, which the next call takes as 1.
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    uint16_t map(uint16_t group, uint16_t& nextGroupId) {
        if (group == 0) return 0;
        for (const auto& p : pairs)
            if (p.first == group) return p.second;
        const uint16_t id = nextGroupId == 0 ? 1 : nextGroupId;
        nextGroupId = uint16_t(id + 1);
        pairs.emplace_back(group, id);
        return id;
    }
};

} // namespace

uint32_t PianoRollDocument::addNote(const PianoRollNote& note, bool selected) {
    pushUndo("Add note");
    PianoRollNote n = note;
    n.id = takeNoteId();
    n.start = std::max<int64_t>(0, n.start);
    n.length = std::max<int64_t>(0, n.length);
    n.pitch = std::min<uint8_t>(n.pitch, kPrMaxPitch);
    n.setSelected(selected);
    // Goes in behind notes with the same start, so the sort in finishEdit finds the list in order
    // and returns after one scan. The caller gets the id, since an index changes with later edits.
    auto at =
        std::upper_bound(notes.begin(), notes.end(), n,
                         [](const PianoRollNote& a, const PianoRollNote& b) { return a.start < b.start; });
    notes.insert(at, n);
    finishEdit();
    return n.id;
}

void PianoRollDocument::deleteNote(int32_t index) {
    if (index < 0 || size_t(index) >= notes.size()) return;
    pushUndo("Delete note");
    notes.erase(notes.begin() + index);
    finishEdit();
}

void PianoRollDocument::deleteSelected() {
    if (selectedCount == 0) return;
    pushUndo("Delete");
    std::erase_if(notes, [](const PianoRollNote& n) { return n.selected(); });
    finishEdit();
}

void PianoRollDocument::deleteAll() {
    // Markers survive this command, so only notes and lane points decide whether there is anything
    // to record for undo.
    const bool anyPoint =
        std::any_of(lanes.begin(), lanes.end(), [](const ControllerLane& l) { return !l.points.empty(); });
    if (notes.empty() && !anyPoint) return;
    pushUndo("Delete all");
    notes.clear();
    for (ControllerLane& l : lanes) l.points.clear();
    finishEdit();
}

bool PianoRollDocument::copy() {
    const SelectionBounds b = selectionBounds();
    if (!b.found) return false;
    // With a time selection the clip starts at the selection's edge, so silence before the first
    // note is kept; otherwise the earliest note lands at 0.
    const int64_t origin = hasTimeSelection() ? timeSelectionStart : b.start;
    NoteClipboard& clip = *clipboardInUse;
    // Cleared only after something was found in scope, so a copy of nothing leaves the previous
    // clip in place.
    clip.notes.clear();
    for (const PianoRollNote& n : notes) {
        if (!inScope(n)) continue;
        PianoRollNote c = n;
        c.start = subTicks(n.start, origin);
        c.setSelected(false);
        clip.notes.push_back(c);
    }
    clip.length = subTicks(hasTimeSelection() ? timeSelectionEnd : b.end, origin);
    return !clip.notes.empty();
}

void PianoRollDocument::cut() {
    if (!copy()) return;
    pushUndo("Cut");
    std::erase_if(notes, [this](const PianoRollNote& n) { return inScope(n); });
    finishEdit();
}

void PianoRollDocument::paste(int64_t position) {
    if (clipboardInUse->notes.empty()) return;
    pushUndo("Paste");
    for (PianoRollNote& n : notes) n.setSelected(false);
    GroupMap groups;
    for (const PianoRollNote& c : clipboardInUse->notes) {
        PianoRollNote n = c;
        n.id = takeNoteId();
        n.start = addTicks(c.start, position);
        // Clip starts are relative, so a position far enough to the left can put a note before 0;
        // such a note is left out.
        if (n.start < 0) continue;
        n.group = groups.map(c.group, nextGroupId);
        n.setSelected(true);
        notes.push_back(n);
    }
    finishEdit();
}

// Chooses the span to repeat: the time selection if there is one, else the extent of the selected
// notes, else the range passed in. The copies keep their source's group, unlike those made by
// paste.
void PianoRollDocument::duplicate(int64_t from, int64_t to) {
    int64_t c = from;
    int64_t d = to;
    if (hasTimeSelection()) {
        c = timeSelectionStart;
        d = timeSelectionEnd;
    } else if (selectedCount != 0) {
        const SelectionBounds b = selectionBounds();
        c = b.start;
        const int64_t span = b.end - c;
        const MeterSegment& seg = meterSegmentAt(c);
        // Rounds up to whole bars if the notes span more than a bar, else to whole beats. In 4/4,
        // 2.5 beats repeat after 3 beats, while 5 beats repeat after 2 bars.
        const int64_t unit = seg.barLength < span ? seg.barLength : seg.beatLength;
        d = addTicks(c, mulTicks((span + unit - 1) / unit, unit));
    }
    if (c >= d) return;
    pushUndo("Duplicate");
    const int64_t offset = d - c;
    const bool bySelection = selectedCount != 0;
    // The count is fixed before the loop so that the appended copies are not copied again. The
    // reference n is renewed on each pass because push_back may move the storage.
    const size_t count = notes.size();
    for (size_t i = 0; i < count; ++i) {
        PianoRollNote& n = notes[i];
        if (bySelection ? !n.selected() : (n.start < c || n.start >= d)) continue;
        n.setSelected(false);
        PianoRollNote copyNote = n;
        copyNote.start = addTicks(n.start, offset);
        copyNote.id = takeNoteId();
        copyNote.setSelected(true);
        notes.push_back(copyNote);
    }
    // Moves the time selection onto the copies, so calling again continues the row: 0 to 384
    // becomes 384 to 768.
    if (hasTimeSelection()) {
        timeSelectionStart = addTicks(timeSelectionStart, offset);
        timeSelectionEnd = addTicks(timeSelectionEnd, offset);
    }
    finishEdit();
}

void PianoRollDocument::transpose(int32_t semitones) {
    const SelectionBounds b = selectionBounds();
    // All or nothing: if one note would leave the pitch range, none moves, so the chord keeps its
    // shape. The sums are in 64 bits so that a huge semitone count cannot overflow.
    if (!b.found || b.minPitch + int64_t(semitones) < 0 || b.maxPitch + int64_t(semitones) > kPrMaxPitch)
        return;
    pushUndo("Transpose");
    for (PianoRollNote& n : notes)
        if (inScope(n)) n.pitch = uint8_t(n.pitch + semitones);
    finishEdit();
}

void PianoRollDocument::shift(int64_t ticks) {
    const SelectionBounds b = selectionBounds();
    if (!b.found) return;
    // Limits a move to the left by the earliest note, so spacing is kept: with the first start at
    // 96, a shift of -200 becomes -96.
    ticks = std::max(ticks, -b.start);
    if (ticks == 0) return;
    pushUndo("Shift");
    for (PianoRollNote& n : notes)
        if (inScope(n)) n.start = addTicks(n.start, ticks);
    finishEdit();
}

void PianoRollDocument::rotate(int64_t ticks) {
    if (!selectionBounds().found || ticks == 0) return;
    startTool("Rotate");
    // Measured again because startTool may just have put the base notes back, and the bars to
    // rotate in must come from those.
    const SelectionBounds sb = selectionBounds();
    const int64_t b = barStart(sb.start);
    // Steps back one tick so that notes ending exactly on a bar line do not draw in the following
    // bar. Zero-length notes at a single start have no such last tick, so the start is used.
    const int64_t e = sb.start >= sb.end ? nextBarAfter(sb.start) : nextBarAfter(sb.end - 1);
    const int64_t w = e - b;
    if (w > 0) {
        for (PianoRollNote& n : notes) {
            if (!inScope(n)) continue;
            const int64_t f = addTicks(ticks % w, n.start - b) % w;
            // The remainder keeps its sign in C++, and f + e equals b + w + f. With b 1000, w 400,
            // a start of 1050 and -100 ticks, f is -50 and the note wraps to 1350. Lengths stay as
            // they are.
            n.start = f < 0 ? f + e : f + b;
        }
    }
    finishEdit();
}

void PianoRollDocument::discardLengths(int64_t length) {
    if (notes.empty()) return;
    pushUndo("Discard lengths");
    for (PianoRollNote& n : notes)
        if (inScope(n)) n.length = std::max<int64_t>(0, length);
    finishEdit();
}

void PianoRollDocument::changeColor(int32_t color) {
    if (notes.empty()) return;
    pushUndo("Change color");
    // The mask keeps the low four bits, so colors wrap within 0 to 15: 17 becomes 1.
    for (PianoRollNote& n : notes)
        if (inScope(n)) n.color = uint8_t(color & 15);
    finishEdit();
}

void PianoRollDocument::toggleMute(int32_t index) {
    if (index < 0 || size_t(index) >= notes.size()) return;
    pushUndo("Mute");
    notes[size_t(index)].flags ^= PianoRollNote::kMuted;
    finishEdit();
}

void PianoRollDocument::setMuted(bool muted) {
    if (notes.empty()) return;
    pushUndo("Change notes");
    for (PianoRollNote& n : notes)
        if (inScope(n))
            n.flags = uint8_t(muted ? n.flags | PianoRollNote::kMuted : n.flags & ~PianoRollNote::kMuted);
    finishEdit();
}

void PianoRollDocument::group() {
    if (selectedCount <= 0) return;
    pushUndo("Group");
    const uint16_t g = newGroupId();
    for (PianoRollNote& n : notes)
        if (n.selected()) n.group = g;
    finishEdit();
}

void PianoRollDocument::ungroup() {
    if (selectedCount <= 0) return;
    pushUndo("Ungroup");
    for (PianoRollNote& n : notes)
        if (n.selected()) n.group = 0;
    finishEdit();
}

void PianoRollDocument::changeProperty(int32_t property, int32_t delta) {
    if (notes.empty()) return;
    pushUndo(notePropertyInfo(property).name);
    for (PianoRollNote& n : notes)
        if (inScope(n))
            setNoteProperty(
                n, property,
                int32_t(std::clamp<int64_t>(int64_t(noteProperty(n, property)) + delta, -1, 256)));
    finishEdit();
}

// ---- Time -----------------------------------------------------------------

void PianoRollDocument::insertSpace(int64_t at, int64_t length) {
    if (length <= 0) return;
    pushUndo("Insert space");
    for (PianoRollNote& n : notes)
        if (n.start >= at) n.start = addTicks(n.start, length);
    for (PianoRollMarker& m : markers)
        if (m.position >= at) m.position = addTicks(m.position, length);
    for (ControllerLane& l : lanes)
        for (LanePoint& p : l.points)
            if (p.position >= at) p.position = addTicks(p.position, length);
    // Markers may carry meter changes, so the segments must follow their new positions.
    rebuildMeter();
    finishEdit();
}

// Notes that start inside the gap go, later ones move left, and earlier ones that reach into it
// are shortened.
void PianoRollDocument::deleteSpace(int64_t at, int64_t length) {
    if (length < 1) return;
    pushUndo("Delete space");
    const int64_t end = addTicks(at, length);
    std::erase_if(notes, [&](const PianoRollNote& n) { return n.start >= at && n.start < end; });
    for (PianoRollNote& n : notes) {
        const int64_t noteEnd = n.end();
        if (n.start >= end)
            n.start -= length;
        else if (noteEnd > at)
            n.length = noteEnd < end ? at - n.start : n.length - length;
    }
    std::erase_if(markers, [&](const PianoRollMarker& m) { return m.position >= at && m.position < end; });
    for (PianoRollMarker& m : markers)
        if (m.position >= end) m.position -= length;
    for (ControllerLane& l : lanes) {
        std::erase_if(l.points, [&](const LanePoint& p) { return p.position >= at && p.position < end; });
        for (LanePoint& p : l.points)
            if (p.position >= end) p.position -= length;
    }
    rebuildMeter();
    finishEdit();
}

void PianoRollDocument::sliceAndInsertSpace(int64_t at, int64_t length) {
    if (length <= 0) return;
    // A continuous edit around both stages makes them one undo step, because the pushUndo inside
    // insertSpace then does nothing. An edit the caller already has open is left open.
    const bool opened = !continuousEdit;
    if (opened) beginContinuousEdit("Slice & insert space");
    const size_t count = notes.size();
    for (size_t i = 0; i < count; ++i) {
        PianoRollNote& n = notes[i];
        const int64_t end = n.end();
        if (!(n.start < at && at < end)) continue;
        n.length = at - n.start;
        PianoRollNote right = n;
        // The right half starts exactly at the point, so insertSpace moves it while the left half
        // stays.
        right.start = at;
        right.length = end - at;
        right.id = takeNoteId();
        notes.push_back(right);
    }
    finishEdit();
    insertSpace(at, length);
    if (opened) commitContinuousEdit();
}

void PianoRollDocument::trimSelection() {
    if (selectedCount < 1) return;
    const int64_t origin = hasTimeSelection() ? timeSelectionStart : selectionBounds().start;
    startTool("Trim selection");
    std::erase_if(notes, [](const PianoRollNote& n) { return !n.selected(); });
    // A kept note that starts before the origin, possible with a time selection, lands at 0.
    // Markers and lane points do not move.
    for (PianoRollNote& n : notes) n.start = n.start > origin ? n.start - origin : 0;
    finishEdit();
}

void PianoRollDocument::glue() {
    startTool("Glue");
    std::vector<size_t> order;
    for (size_t i = 0; i < notes.size(); ++i)
        if (inScope(notes[i])) order.push_back(i);
    // Sorting indices by pitch, color and start brings notes that can be joined next to each
    // other, while the notes stay in place so that prev remains valid until dropNotes.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const PianoRollNote& x = notes[a];
        const PianoRollNote& y = notes[b];
        if (x.pitch != y.pitch) return x.pitch < y.pitch;
        if (x.color != y.color) return x.color < y.color;
        return x.start < y.start;
    });
    std::vector<uint8_t> removed(notes.size(), 0);
    PianoRollNote* prev = nullptr;
    for (size_t i : order) {
        PianoRollNote& n = notes[i];
        // Touching is enough: 0 to 96 and 96 to 144 become 0 to 144. The earliest note of a run
        // keeps its id and properties, and one lying wholly inside it just disappears.
        if (prev != nullptr && prev->pitch == n.pitch && prev->color == n.color && prev->end() >= n.start) {
            if (n.end() > prev->end()) prev->length = n.end() - prev->start;
            removed[i] = 1;
        } else {
            prev = &n;
        }
    }
    dropNotes(removed);
    finishEdit();
}

// Cuts notes where the line from (t0, p0) to (t1, p1) crosses them, and returns the number of
// cuts.
int32_t PianoRollDocument::slice(int64_t t0, double p0, int64_t t1, double p1, int64_t grid,
                                 bool keepLonger) {
    startTool("Slice");
    const double pLo = std::min(p0, p1);
    const double pHi = std::max(p0, p1);
    const size_t count = notes.size();
    const bool onlySelected = selectedCount != 0;
    int32_t cuts = 0;
    for (size_t i = 0; i < count; ++i) {
        PianoRollNote& n = notes[i];
        // A note is met at the middle of its row. For a line from time 0, pitch 60 to time 100,
        // pitch 62, pitch 60 has its centre at 60.5 and is cut at 25.
        const double centre = n.pitch + 0.5;
        if ((onlySelected && !n.selected()) || n.length <= 0 || centre < pLo || centre > pHi) continue;
        int64_t v = t0;
        if (p0 != p1)
            v = ticksFromDouble(double(t0) + ((centre - p0) / (p1 - p0)) * (double(t1) - double(t0)));
        // Rounds to the nearest grid line: with grid 96, 130 goes to 96 and 150 to 192. This comes
        // before the test below, so a cut that snaps to a note's edge or beyond makes no cut.
        if (grid >= 1) v = addTicks(v, grid / 2) - (addTicks(v, grid / 2) % grid);
        const int64_t end = n.end();
        if (!(n.start < v && v < end)) continue;
        ++cuts;
        PianoRollNote right = n;
        right.start = v;
        right.length = end - v;
        right.id = takeNoteId();
        n.length = v - n.start;
        // Otherwise one piece survives, the longer one; if both are equal the left piece stays.
        if (!keepLonger)
            notes.push_back(right);
        else if (right.length > n.length)
            n = right;
    }
    finishEdit();
    return cuts;
}

// ---- Markers --------------------------------------------------------------

void PianoRollDocument::markersChanged() {
    rebuildMeter();
    ++revision;
    modified = true;
}

int32_t PianoRollDocument::addMarker(const PianoRollMarker& marker) {
    pushUndo("Add marker");
    const PianoRollMarker m = normalized(marker);
    // Markers may stand out of order during a drag, so every one is looked at.
    size_t at = 0;
    for (size_t i = 0; i < markers.size(); ++i)
        if (markers[i].position <= m.position) at = i + 1;
    markers.insert(markers.begin() + ptrdiff_t(at), m);
    markersChanged();
    return int32_t(at);
}

// Leaves the list unsorted on purpose of the index: the caller's index stays valid through a drag,
// and rebuildMeter sorts the meter markers for itself. editMarker does sort, so an index may
// change there.
void PianoRollDocument::moveMarker(int32_t index, int64_t position) {
    if (index < 0 || size_t(index) >= markers.size()) return;
    pushUndo("Move marker");
    markers[size_t(index)].position = std::max<int64_t>(0, position);
    markersChanged();
}

void PianoRollDocument::deleteMarker(int32_t index) {
    if (index < 0 || size_t(index) >= markers.size()) return;
    pushUndo("Delete marker");
    markers.erase(markers.begin() + index);
    markersChanged();
}

void PianoRollDocument::editMarker(int32_t index, const PianoRollMarker& marker) {
    if (index < 0 || size_t(index) >= markers.size()) return;
    pushUndo("Edit marker");
    markers[size_t(index)] = normalized(marker);
    std::stable_sort(markers.begin(), markers.end(), [](const PianoRollMarker& a, const PianoRollMarker& b) {
        return a.position < b.position;
    });
    markersChanged();
}

// ---- Drags ----------------------------------------------------------------

void PianoRollDocument::moveSelection(int32_t pitchDelta, int64_t timeDelta, bool asCopy) {
    restoreBase();
    if (selectedCount == 0) return;
    const SelectionBounds b = selectionBounds();
    // Limits are taken for the selection as a whole, so it stops at the edge without losing its
    // shape: with the lowest pitch at 3, a delta of -5 becomes -3.
    timeDelta = std::max(timeDelta, -b.start);
    int64_t dp = std::max<int64_t>(pitchDelta, -b.minPitch);
    dp = std::min<int64_t>(dp, kPrMaxPitch - b.maxPitch);
    const size_t count = notes.size();
    GroupMap groups;
    for (size_t i = 0; i < count; ++i) {
        PianoRollNote& n = notes[i];
        if (!n.selected()) continue;
        if (!asCopy) {
            n.start = addTicks(n.start, timeDelta);
            n.pitch = uint8_t(n.pitch + dp);
            continue;
        }
        // The original stays where it is and gives up its selection to the copy. restoreBase
        // removes these copies again on the next call, so a drag does not pile them up.
        n.setSelected(false);
        PianoRollNote c = n;
        c.start = addTicks(c.start, timeDelta);
        c.pitch = uint8_t(c.pitch + dp);
        c.id = takeNoteId();
        c.group = groups.map(c.group, nextGroupId);
        c.setSelected(true);
        notes.push_back(c);
    }
    finishEdit();
}

void PianoRollDocument::resizeSelection(int64_t delta, bool fromLeft, int64_t minLength) {
    restoreBase();
    for (PianoRollNote& n : notes) {
        if (!n.selected()) continue;
        const int64_t len = std::max(minLength, addTicks(n.length, delta));
        if (!fromLeft) {
            n.length = len;
            continue;
        }
        const int64_t end = n.end();
        // The end stays fixed and the length may not exceed it, which keeps the start at 0 or
        // later. A note from 50 to 100 with delta 80 wants 130 ticks, gets 100 and starts at 0.
        n.length = std::min(len, end);
        n.start = end - n.length;
    }
    finishEdit();
}

void PianoRollDocument::scaleSelectionTime(int64_t pivot, double factor, int64_t minLength) {
    restoreBase();
    // A negative factor would mirror the notes around the pivot; 0 puts their starts on it
    // instead. With pivot 100 and factor 2, a start of 150 scales to 200.
    const double f = std::max(0.0, factor);
    for (PianoRollNote& n : notes) {
        if (!n.selected()) continue;
        const double s = double(pivot) + f * double(n.start - pivot);
        n.start = s < 0 ? 0 : ticksFromDouble(s + 0.5);
        n.length = std::max(minLength, ticksFromDouble(double(n.length) * f + 0.5));
    }
    finishEdit();
}

// ---- Lanes ----------------------------------------------------------------

void PianoRollDocument::deleteLanePoints(int32_t lane, int64_t a, int64_t b) {
    if (lane < 0 || size_t(lane) >= lanes.size()) return;
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    std::erase_if(lanes[size_t(lane)].points,
                  [&](const LanePoint& p) { return p.position >= lo && p.position <= hi; });
    ++revision;
    modified = true;
}

// Inserts the points as one block, so the lane stays sorted only if they are in order, begin at
// from or later, and the range they cover was cleared first, as writeLaneRamp does.
void PianoRollDocument::insertLanePoints(ControllerLane& lane, int64_t from,
                                         std::vector<LanePoint>&& points) {
    auto at = std::lower_bound(lane.points.begin(), lane.points.end(), from,
                               [](const LanePoint& p, int64_t t) { return p.position < t; });
    lane.points.insert(at, points.begin(), points.end());
}

void PianoRollDocument::writeLaneRamp(int32_t lane, int64_t startTime, float startValue, int64_t endTime,
                                      float endValue, int64_t step) {
    if (lane < 0 || size_t(lane) >= lanes.size() || step <= 0) return;
    // Times and values are swapped together, so a ramp drawn from right to left keeps its shape.
    if (endTime < startTime) {
        std::swap(startTime, endTime);
        std::swap(startValue, endValue);
    }
    const int64_t s = std::max<int64_t>(startTime, 0);
    ControllerLane& l = lanes[size_t(lane)];
    const int64_t lo = std::min(endTime, s);
    const int64_t hi = std::max(endTime, s);
    std::erase_if(l.points, [&](const LanePoint& p) { return p.position >= lo && p.position <= hi; });
    std::vector<LanePoint> ramp;
    if (endTime >= s) {
        const int64_t span = endTime - s;
        // A span of 100 with step 30 gives 100 / 30 + 1 = 4 points, at 0, 30, 60 and 90 from the
        // start. The end gets its own point only if the step divides the span, and the number of
        // points is capped.
        const size_t count = size_t(std::min<int64_t>(span / step, kMaxWrittenPoints - 1)) + 1;
        ramp.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const int64_t at = s + step * int64_t(i);
            float v = startValue;
            if (span > 0) v = float(double(at - s) / double(span)) * (endValue - startValue) + startValue;
            ramp.push_back({at, std::clamp(v, 0.0f, 1.0f)});
        }
    }
    insertLanePoints(l, s, std::move(ramp));
    ++revision;
    modified = true;
}

} // namespace qv::seq
