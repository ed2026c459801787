// Notes, selection, clipboard, time, drags and undo of the note grid model.
#include "sequencing/model/note_grid_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

int16_t clampPitch(int64_t p) {
    return int16_t(std::clamp<int64_t>(p, 0, 127));
}

// A positive delta lengthens the note at either edge. From the start, a note at 100 with length 50
// and delta 30 becomes start 70, length 80, so its end stays at 150.
void resizeNote(NoteGridNote& n, int64_t delta, bool fromStart) {
    if (!fromStart) {
        n.length = std::max<int64_t>(1, addTicks(n.length, delta));
        return;
    }
    const int64_t oldEnd = n.end();
    const int64_t newStart = std::max<int64_t>(0, subTicks(n.start, delta));
    n.length = std::max<int64_t>(1, oldEnd - newStart);
    n.start = newStart;
}

} // namespace

int64_t NoteGridNote::end() const {
    return addTicks(start, length);
}

// Must run before the first change to the notes, since the undo entry copies the list as it
// stands. Inside a drag no entry is added, because beginDrag pushed one for the whole gesture.
void NoteGridModel::beginEdit() {
    if (!dragActive) pushUndo();
    changed = true;
}

int32_t NoteGridModel::takeId() {
    const int32_t id = nextId;
    nextId = nextId == INT32_MAX ? 1 : nextId + 1;
    return id;
}

int32_t NoteGridModel::findNote(int32_t id) const {
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].id == id) return int32_t(i);
    return -1;
}

bool NoteGridModel::anySelected() const {
    return std::any_of(notes.begin(), notes.end(), [](const NoteGridNote& n) { return n.selected; });
}

// The indices hold only until notes are erased or sorted, so callers sort last.
std::vector<size_t> NoteGridModel::targets() const {
    const bool onlySelected = anySelected();
    std::vector<size_t> list;
    for (size_t i = 0; i < notes.size(); ++i)
        if (!onlySelected || notes[i].selected) list.push_back(i);
    return list;
}

// The new note wins over what it overlaps at its pitch. Returns its id, or 0 with nothing changed
// when the list is full. The id is kept aside because resolving and sorting change the note's
// index.
int32_t NoteGridModel::addNote(int32_t pitch, int64_t start, int64_t length, uint8_t velocity,
                               bool selected) {
    if (int32_t(notes.size()) >= kMaxNotes) return 0;
    beginEdit();
    NoteGridNote n;
    n.start = std::max<int64_t>(0, start);
    n.length = std::max<int64_t>(1, length);
    n.pitch = clampPitch(pitch);
    n.velocity = velocity == 0 ? 100 : std::min<uint8_t>(velocity, 127);
    n.id = takeId();
    n.selected = selected;
    const int32_t id = n.id;
    notes.push_back(std::move(n));
    resolveOverlaps(id);
    sortNotes();
    return id;
}

void NoteGridModel::deleteNote(int32_t id) {
    const int32_t at = findNote(id);
    if (at < 0) return;
    beginEdit();
    notes.erase(notes.begin() + at);
}

void NoteGridModel::deleteSelected() {
    if (!anySelected()) return;
    beginEdit();
    std::erase_if(notes, [](const NoteGridNote& n) { return n.selected; });
}

void NoteGridModel::selectNote(int32_t id, bool add) {
    if (!add) deselectAll();
    const int32_t at = findNote(id);
    if (at >= 0) notes[size_t(at)].selected = true;
}

void NoteGridModel::deselectNote(int32_t id) {
    const int32_t at = findNote(id);
    if (at >= 0) notes[size_t(at)].selected = false;
}

void NoteGridModel::selectAll() {
    for (NoteGridNote& n : notes) n.selected = true;
}

void NoteGridModel::deselectAll() {
    for (NoteGridNote& n : notes) n.selected = false;
}

void NoteGridModel::invertSelection() {
    for (NoteGridNote& n : notes) n.selected = !n.selected;
}

// The corners may come in any order. Pitches are inclusive, while times need a real overlap: for
// times 100 to 200, a note ending at 100 or starting at 200 stays out.
void NoteGridModel::selectInRect(int32_t pitchA, int32_t pitchB, int64_t timeA, int64_t timeB, bool add) {
    if (!add) deselectAll();
    const int32_t p0 = std::min(pitchA, pitchB), p1 = std::max(pitchA, pitchB);
    const int64_t t0 = std::min(timeA, timeB), t1 = std::max(timeA, timeB);
    for (NoteGridNote& n : notes)
        if (n.pitch >= p0 && n.pitch <= p1 && n.start < t1 && n.end() > t0) n.selected = true;
}

void NoteGridModel::selectMuted() {
    for (NoteGridNote& n : notes) n.selected = (n.flags & kMutedFlag) != 0;
}

void NoteGridModel::selectSamePitch() {
    bool pitches[128] = {};
    bool any = false;
    for (const NoteGridNote& n : notes) {
        if (!n.selected || n.pitch < 0 || n.pitch > 127) continue;
        pitches[n.pitch] = true;
        any = true;
    }
    if (!any) return;
    for (NoteGridNote& n : notes) n.selected = n.pitch >= 0 && n.pitch <= 127 && pitches[n.pitch];
}

int32_t NoteGridModel::selectedCount() const {
    return int32_t(
        std::count_if(notes.begin(), notes.end(), [](const NoteGridNote& n) { return n.selected; }));
}

bool NoteGridModel::selectionRange(int64_t& first, int64_t& end) const {
    if (notes.empty()) return false;
    const std::vector<size_t> list = targets();
    first = notes[list[0]].start;
    end = notes[list[0]].end();
    for (size_t i : list) {
        first = std::min(first, notes[i].start);
        end = std::max(end, notes[i].end());
    }
    return true;
}

int32_t NoteGridModel::noteAt(int32_t pitch, int64_t time) const {
    for (size_t i = notes.size(); i-- > 0;) {
        const NoteGridNote& n = notes[i];
        if (n.pitch == pitch && n.start <= time && time < n.end()) return int32_t(i);
    }
    return -1;
}

// Returns -1 for the start edge, 1 for the end edge and 0 for the body or a bad index. The start
// is tested first, so it wins on a note short enough for both tolerances to meet.
int32_t NoteGridModel::edgeAt(int32_t index, int64_t time, int64_t tolerance) const {
    if (index < 0 || size_t(index) >= notes.size()) return 0;
    const NoteGridNote& n = notes[size_t(index)];
    if (time <= addTicks(n.start, tolerance)) return -1;
    if (time >= subTicks(n.end(), tolerance)) return 1;
    return 0;
}

// Replaces the clipboard even when nothing is selected, which empties it. clipboardStart is the
// earliest start among the copies.
void NoteGridModel::copySelection() {
    clipboard.clear();
    for (const NoteGridNote& n : notes)
        if (n.selected) clipboard.push_back(n);
    clipboardStart = 0;
    for (size_t i = 0; i < clipboard.size(); ++i)
        clipboardStart = i == 0 ? clipboard[i].start : std::min(clipboardStart, clipboard[i].start);
}

void NoteGridModel::cutSelection() {
    copySelection();
    if (!clipboard.empty()) deleteSelected();
}

// Keeps the spacing of the copies: starts 480 and 720 pasted at 960 land at 960 and 1200.
// Deselecting first leaves the pasted notes as the only selection, so resolveSelectedOverlaps
// gives them precedence over the notes already there.
void NoteGridModel::paste(int64_t time) {
    if (clipboard.empty()) return;
    beginEdit();
    deselectAll();
    for (const NoteGridNote& c : clipboard) {
        if (int32_t(notes.size()) >= kMaxNotes) break;
        NoteGridNote n = c;
        n.start = std::max<int64_t>(0, addTicks(subTicks(c.start, clipboardStart), time));
        n.id = takeId();
        n.selected = true;
        notes.push_back(std::move(n));
    }
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::insertTime(int64_t at, int64_t span) {
    if (span <= 0 || at < 0) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.start >= at) n.start = addTicks(n.start, span);
    length = addTicks(length, span);
    sortNotes();
}

// With at 100 and span 50, a note starting at 120 is removed, one at 180 moves to 130, and one
// from 80 to 200 is cut to length 20.
void NoteGridModel::deleteTime(int64_t at, int64_t span) {
    if (span <= 0 || at < 0) return;
    beginEdit();
    const int64_t cutEnd = addTicks(at, span);
    // Erasing comes first: once later notes have moved left, their new starts could fall inside
    // the range and they would be removed too.
    std::erase_if(notes, [&](const NoteGridNote& n) { return n.start >= at && n.start < cutEnd; });
    for (NoteGridNote& n : notes) {
        if (n.start >= cutEnd) {
            n.start -= span;
        } else if (n.start < at && n.end() > at) {
            // A note that sounds into the deleted range ends where it
            // begins, also when it reached past the range's end.
            n.length = at - n.start;
        }
    }
    length = subTicks(length, span);
    if (length <= 0) length = 1;
    sortNotes();
}

// With at 0 and span 100, a note at 120 first moves to 220 to make room, then a note at 40 gets a
// copy at 140.
void NoteGridModel::duplicateTime(int64_t at, int64_t span) {
    if (span <= 0 || at < 0) return;
    beginEdit();
    const int64_t rangeEnd = addTicks(at, span);
    // Bounds the copy loop to the notes present before it, so appended copies are not examined.
    const size_t existing = notes.size();
    for (NoteGridNote& n : notes)
        if (n.start >= rangeEnd) n.start = addTicks(n.start, span);
    for (size_t i = 0; i < existing && int32_t(notes.size()) < kMaxNotes; ++i) {
        if (notes[i].start < at || notes[i].start >= rangeEnd) continue;
        NoteGridNote copy = notes[i];
        copy.start = addTicks(copy.start, span);
        copy.id = takeId();
        copy.selected = false;
        notes.push_back(std::move(copy));
    }
    length = addTicks(length, span);
    sortNotes();
}

void NoteGridModel::moveSelected(int64_t delta) {
    if (delta == 0 || !anySelected()) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) n.start = std::max<int64_t>(0, addTicks(n.start, delta));
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::resizeSelected(int64_t delta, bool fromStart) {
    if (delta == 0 || !anySelected()) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) resizeNote(n, delta, fromStart);
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::transposeSelected(int32_t semitones) {
    if (semitones == 0 || !anySelected()) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) n.pitch = clampPitch(int64_t(n.pitch) + semitones);
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::toggleMute() {
    if (!anySelected()) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) n.flags ^= kMutedFlag;
}

void NoteGridModel::assignGroup() {
    if (!anySelected()) return;
    // Finds the lowest number no note uses, the selected notes included: with 1, 2 and 4 in use
    // the result is 3. When all 16 are taken, nothing changes and no undo entry is made.
    bool taken[17] = {};
    for (const NoteGridNote& n : notes)
        if (n.group >= 1 && n.group <= 16) taken[n.group] = true;
    uint8_t group = 1;
    while (group <= 16 && taken[group]) ++group;
    if (group > 16) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) n.group = group;
}

void NoteGridModel::ungroup() {
    if (!anySelected()) return;
    beginEdit();
    for (NoteGridNote& n : notes)
        if (n.selected) n.group = 0;
}

// A second call during a drag is ignored, so the origin is not replaced by a half-dragged state.
void NoteGridModel::beginDrag() {
    if (dragActive) return;
    pushUndo();
    dragOrigin = notes;
    dragActive = true;
    dragApplied = false;
    lastDragStep_ = DragStep::None;
    changed = true;
}

// Returns true when the caller has nothing to do: no drag is running, or the same kind of step
// with the same values is already in place. Otherwise it resets the notes to the origin, so deltas
// count from the drag's start: a move by 10 and then by 25 ends 25 away, not 35.
bool NoteGridModel::dragSkip(DragStep kind, bool same) {
    if (!dragActive) return true;
    if (dragApplied && lastDragStep_ == kind && same) return true;
    dragApplied = true;
    lastDragStep_ = kind;
    notes = dragOrigin;
    return false;
}

// Overlaps are resolved on the rebuilt list, so a note cut in one step regains its full length
// when the drag moves on.
void NoteGridModel::finishDragStep() {
    resolveSelectedOverlaps();
    sortNotes();
    changed = true;
}

void NoteGridModel::dragMove(int32_t pitchDelta, int64_t timeDelta) {
    if (dragSkip(DragStep::Move, pitchDelta == dragPitchDelta && timeDelta == dragTimeDelta)) return;
    dragPitchDelta = pitchDelta;
    dragTimeDelta = timeDelta;
    for (NoteGridNote& n : notes) {
        if (!n.selected) continue;
        n.pitch = clampPitch(int64_t(n.pitch) + pitchDelta);
        n.start = std::max<int64_t>(0, addTicks(n.start, timeDelta));
    }
    finishDragStep();
}

void NoteGridModel::dragResize(int64_t delta, bool fromStart) {
    if (dragSkip(DragStep::Resize, delta == dragLengthDelta && fromStart == dragFromStart)) return;
    dragLengthDelta = delta;
    dragFromStart = fromStart;
    for (NoteGridNote& n : notes)
        if (n.selected) resizeNote(n, delta, fromStart);
    finishDragStep();
}

// Scales starts and lengths about the pivot: with pivot 100 and factor 2, a note at 130 moves to
// 160.
void NoteGridModel::dragStretch(int64_t pivot, double factor) {
    // The negated test also catches NaN, which a plain factor < 0.01 would let through.
    if (!(factor >= 0.01)) factor = 0.01;
    if (dragSkip(DragStep::Stretch, pivot == dragPivot && factor == dragFactor)) return;
    dragPivot = pivot;
    dragFactor = factor;
    for (NoteGridNote& n : notes) {
        if (!n.selected) continue;
        const int64_t moved = ticksFromDouble(std::round(factor * double(subTicks(n.start, pivot))));
        n.start = std::max<int64_t>(0, addTicks(pivot, moved));
        n.length = std::max<int64_t>(1, ticksFromDouble(factor * double(n.length) + 0.5));
    }
    finishDragStep();
}

// Works on the origin, so the copies show up in notes with the next step. The originals stay
// behind unselected, while the copies take over the selection and follow the drag.
void NoteGridModel::dragDuplicate() {
    if (!dragActive) return;
    const size_t count = dragOrigin.size();
    for (size_t i = 0; i < count; ++i) {
        if (!dragOrigin[i].selected || int32_t(dragOrigin.size()) >= kMaxNotes) continue;
        NoteGridNote copy = dragOrigin[i];
        dragOrigin[i].selected = false;
        copy.id = takeId();
        copy.selected = true;
        dragOrigin.push_back(std::move(copy));
    }
    // Makes the next step rebuild even when its deltas equal the last ones.
    dragApplied = false;
    changed = true;
}

void NoteGridModel::endDrag() {
    dragActive = false;
    dragOrigin.clear();
}

// Once the limit is passed the oldest entry goes. A new edit also drops the redo entries, since
// they no longer follow from the present state.
void NoteGridModel::pushUndo() {
    undoStack.push_back(NoteGridSnapshot{notes, length});
    if (undoStack.size() > kUndoLimit) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

void NoteGridModel::restore(NoteGridSnapshot&& s) {
    notes = std::move(s.notes);
    length = s.length;
}

// Undo and redo wait for the end of a drag: every drag step rebuilds the
// notes from the drag's origin and would undo them again.
void NoteGridModel::undo() {
    if (dragActive || undoStack.empty()) return;
    // Saved directly rather than through pushUndo, which would clear the redo stack. Snapshots
    // hold the selection flags, so those come back as well.
    redoStack.push_back(NoteGridSnapshot{notes, length});
    restore(std::move(undoStack.back()));
    undoStack.pop_back();
    changed = true;
}

void NoteGridModel::redo() {
    if (dragActive || redoStack.empty()) return;
    undoStack.push_back(NoteGridSnapshot{notes, length});
    restore(std::move(redoStack.back()));
    redoStack.pop_back();
    changed = true;
}

// The walk over the list looks for notes of the same pitch in a copy of the
// pitches, kept in step with the list: a dense array the scan runs through
// far faster than through the notes themselves.
void NoteGridModel::resolveAt(size_t& index, std::vector<int16_t>& pitches) {
    // Copied out before the loop, because an erase shifts the note to another index. For a note
    // from 100 to 200: one from 50 to 150 is cut to length 50, one from 120 to 180 is erased, and
    // one from 150 to 250 becomes 200 to 250. One from 50 to 250 takes the first case and loses
    // its tail.
    const int16_t pitch = notes[index].pitch;
    const int64_t start = notes[index].start, end = notes[index].end();
    for (size_t i = 0;;) {
        i = size_t(std::find(pitches.begin() + ptrdiff_t(i), pitches.end(), pitch) - pitches.begin());
        if (i >= pitches.size()) return;
        NoteGridNote& o = notes[i];
        if (i == index || o.start >= end || start >= o.end()) {
            ++i;
        } else if (o.start < start) {
            o.length = start - o.start; // cut where the note begins
            ++i;
        } else if (o.end() <= end) {
            notes.erase(notes.begin() + ptrdiff_t(i)); // covered
            pitches.erase(pitches.begin() + ptrdiff_t(i));
            // The note itself has moved down by one, and the caller's index follows through the
            // reference. i stays, as it now names the next note.
            if (i < index) --index;
        } else {
            const int64_t oldEnd = o.end(); // keeps only the part after the note
            o.start = end;
            o.length = oldEnd - end;
            ++i;
        }
    }
}

std::vector<int16_t> NoteGridModel::pitchList() const {
    std::vector<int16_t> pitches(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) pitches[i] = notes[i].pitch;
    return pitches;
}

void NoteGridModel::resolveOverlaps(int32_t id) {
    const int32_t at = findNote(id);
    if (at < 0) return;
    size_t index = size_t(at);
    std::vector<int16_t> pitches = pitchList();
    resolveAt(index, pitches);
}

// When two selected notes overlap, the one earlier in the list wins: with 0 to 100 and 50 to 150
// on one pitch, the second becomes 100 to 150. resolveAt lowers i when it erases below it, so no
// note is skipped.
void NoteGridModel::resolveSelectedOverlaps() {
    std::vector<int16_t> pitches = pitchList();
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].selected) resolveAt(i, pitches);
}

// An insertion sort: equal notes keep their order, and a list already in order costs one pass. It
// comes last in an edit, because moved starts and trimmed overlaps can both break the order.
void NoteGridModel::sortNotes() {
    for (size_t i = 1; i < notes.size(); ++i) {
        const NoteGridNote& n = notes[i];
        const NoteGridNote& p = notes[i - 1];
        if (p.start < n.start || (p.start == n.start && p.pitch <= n.pitch)) continue;
        NoteGridNote moving = std::move(notes[i]);
        size_t j = i;
        while (j > 0 && (notes[j - 1].start > moving.start ||
                         (notes[j - 1].start == moving.start && notes[j - 1].pitch > moving.pitch))) {
            notes[j] = std::move(notes[j - 1]);
            --j;
        }
        notes[j] = std::move(moving);
    }
}

} // namespace qv::seq
