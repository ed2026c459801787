// The piano-roll document: statistics, sorting, meter, undo, selection and
// queries.
#include "sequencing/model/piano_roll_document.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// The row order is the property index and must match the switches in noteProperty and
// setNoteProperty. The upper limits must fit the 8-bit value stored there.
constexpr NotePropertyInfo kProperties[7] = {
    {"Note pan", 0, 128, 64, true},
    {"Note velocity", 0, 128, 102, false},
    {"Note release", 0, 128, 64, false},
    {"Note filter cutoff frequency", 0, 255, 128, true},
    {"Note filter resonance (Q)", 0, 255, 128, true},
    {"Note fine pitch", 0, 240, 120, true},
    {"Note repeat", 0, 14, 0, false},
};

MeterSegment segmentFor(int64_t start, int64_t numerator, int64_t denominator, int32_t firstBar) {
    MeterSegment s;
    s.start = start;
    s.numerator = uint32_t(numerator);
    s.denominator = uint32_t(denominator);
    // 0xC0000000 is 3 times 2 to the 30th, so powers of two, and three times those up to that
    // size, divide it exactly. Denominator 4 gives 805306368. The denominator must not be 0;
    // rebuildMeter sees to that.
    s.beatLength = int64_t(0xC0000000u / s.denominator);
    // A 3/4 bar is 2415919104 ticks, more than a signed 32-bit number holds, hence the 64-bit
    // product.
    s.barLength = s.beatLength * int64_t(s.numerator);
    s.firstBar = firstBar;
    return s;
}

bool startLess(const PianoRollNote& a, const PianoRollNote& b) {
    return a.start < b.start;
}

} // namespace

// The text must not lie inside the field, which is zeroed before the copy. One byte is kept for
// the terminator, and the text ends early at an embedded NUL.
void storeName(char* field, size_t size, std::string_view text) {
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    const size_t nul = text.substr(0, n).find('\0');
    if (nul != std::string_view::npos) n = nul;
    // Step back over continuation bytes so that no character is cut.
    if (n < text.size())
        while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

void ControllerLane::setName(std::string_view text) {
    storeName(name, kNameSize, text);
}

void GhostChannel::setText(std::string_view value) {
    storeName(text, kTextSize, value);
}

// A fixed-weight estimate, not measured memory: 100 notes, 2 markers and 10 points count as 80 +
// 3200 + 112 + 160 = 3552. It is computed again when a record leaves the stack, so a stored record
// must not change in between.
int64_t UndoRecord::size() const {
    int64_t points = 0;
    for (const auto& lane : lanePoints) points += int64_t(lane.size());
    return 80 + 32 * int64_t(notes.size()) + 56 * int64_t(markers.size()) + 16 * points;
}

PianoRollDocument::PianoRollDocument() {
    templateNote.length = kPrSixteenth;
    // Creates the first meter segment. Other methods call front() and back() on the segments
    // without checking for an empty list.
    rebuildMeter();
}

PianoRollDocument::PianoRollDocument(const PianoRollDocument& other) {
    *this = other;
}

// Members are copied by hand, so a newly added one must be listed here too, or copies will lack
// it.
PianoRollDocument& PianoRollDocument::operator=(const PianoRollDocument& other) {
    if (this == &other) return *this;
    notes = other.notes;
    baseNotes = other.baseNotes;
    markers = other.markers;
    lanes = other.lanes;
    ghostChannels = other.ghostChannels;
    meterSegments = other.meterSegments;
    undoStack = other.undoStack;
    redoStack = other.redoStack;
    pendingUndo = other.pendingUndo;
    clipboard = other.clipboard;
    // A document that used its own clipboard must point to the copy's own, not into the other
    // document; an outside clipboard stays shared.
    clipboardInUse = other.clipboardInUse == &other.clipboard ? &clipboard : other.clipboardInUse;
    templateNote = other.templateNote;
    longestNoteLength = other.longestNoteLength;
    contentEnd = other.contentEnd;
    timeSelectionStart = other.timeSelectionStart;
    timeSelectionEnd = other.timeSelectionEnd;
    undoBytes = other.undoBytes;
    nextNoteId = other.nextNoteId;
    revision = other.revision;
    selectedCount = other.selectedCount;
    meterNumerator = other.meterNumerator;
    meterDenominator = other.meterDenominator;
    nextGroupId = other.nextGroupId;
    continuousEdit = other.continuousEdit;
    modified = other.modified;
    continuousEditToken = other.continuousEditToken;
    return *this;
}

// ---- Common tail ----------------------------------------------------------

void PianoRollDocument::recomputeStats() {
    int32_t selected = 0;
    int64_t longest = 0;
    int64_t end = 0;
    for (const PianoRollNote& n : notes) {
        selected += n.selected() ? 1 : 0;
        longest = std::max(longest, n.length);
        end = std::max(end, addTicks(n.start, n.length));
    }
    selectedCount = selected;
    longestNoteLength = longest;
    contentEnd = end;
}

// Leaves the notes exactly as a stable sort by start would, without sorting
// the whole list after a small edit: the notes that break the order are
// taken out (each local descent on both sides, then whatever still falls
// below the running maximum), sorted stably, and merged back by (start,
// previous index). The notes left in place are in order by the same key.
void PianoRollDocument::sortByStart() {
    const size_t n = notes.size();
    // A list already in order costs this one scan and nothing more.
    size_t firstBad = 1;
    while (firstBad < n && notes[firstBad].start >= notes[firstBad - 1].start) ++firstBad;
    if (firstBad >= n) return;
    std::vector<uint8_t> out(n, 0);
    // For starts 0, 50, 10, 20, 60 the descent marks 50 and 10. The kept 0, 20, 60 and the sorted
    // 10, 50 then merge to 0, 10, 20, 50, 60.
    for (size_t i = 1; i < n; ++i)
        if (notes[i].start < notes[i - 1].start) out[i] = out[i - 1] = 1;
    // Catches what neighbours alone do not show: in 0, 90, 100, 10, 20, 30 only 100 and 10 are
    // marked at first, and 20 and 30 then fall below the 90 that was kept.
    int64_t runMax = INT64_MIN;
    for (size_t i = 0; i < n; ++i) {
        if (out[i]) continue;
        if (notes[i].start < runMax)
            out[i] = 1;
        else
            runMax = notes[i].start;
    }
    std::vector<std::pair<PianoRollNote, size_t>> moved;
    std::vector<std::pair<PianoRollNote, size_t>> kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) (out[i] ? moved : kept).emplace_back(notes[i], i);
    std::stable_sort(moved.begin(), moved.end(),
                     [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    // The previous index breaks ties, so notes with equal starts keep their order across the two
    // lists.
    auto key = [](const std::pair<PianoRollNote, size_t>& e) { return std::pair(e.first.start, e.second); };
    size_t a = 0;
    size_t b = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool takeKept = b >= moved.size() || (a < kept.size() && key(kept[a]) < key(moved[b]));
        notes[i] = takeKept ? kept[a++].first : moved[b++].first;
    }
}

// The flags run parallel to the notes, and notes beyond the end of the flags are kept. Counts are
// not refreshed here; the caller ends with finishEdit.
void PianoRollDocument::dropNotes(const std::vector<uint8_t>& removed) {
    size_t kept = 0;
    for (size_t i = 0; i < notes.size(); ++i)
        if (i >= removed.size() || !removed[i]) notes[kept++] = notes[i];
    notes.resize(kept);
}

// The last step of commands that change notes. Binary searches by start and the cached counts are
// valid again only after it, and the revision tells users of the document that it changed.
void PianoRollDocument::finishEdit() {
    sortByStart();
    recomputeStats();
    ++revision;
    modified = true;
}

void PianoRollDocument::rebuildMeter() {
    meterSegments.clear();
    meterSegments.push_back(segmentFor(0, std::max(1, meterNumerator), std::max(1, meterDenominator), 0));
    std::vector<const PianoRollMarker*> meter;
    for (const PianoRollMarker& m : markers)
        if (m.kind == 2) meter.push_back(&m);
    // A marker being dragged may be out of order, so the order of the list is not relied on. Only
    // pointers are sorted; the markers themselves stay put.
    std::stable_sort(meter.begin(), meter.end(), [](const PianoRollMarker* a, const PianoRollMarker* b) {
        return a->position < b->position;
    });
    for (const PianoRollMarker* m : meter) {
        MeterSegment& last = meterSegments.back();
        const int64_t num = m->numerator == 0 ? 1 : m->numerator;
        const int64_t den = m->denominator == 0 ? 1 : m->denominator;
        // A marker at 0 replaces the document's base meter, and of several at one position the
        // last one wins, so no segment is empty.
        if (m->position <= last.start) {
            last = segmentFor(last.start, num, den, last.firstBar);
            continue;
        }
        const int64_t span = m->position - last.start;
        // A bar cut short by the change still counts as one: with bars of 400 and a change at
        // 1000, the new segment begins 3 bars later.
        const int64_t bars = span / last.barLength + (span % last.barLength != 0 ? 1 : 0);
        const int64_t first = std::min<int64_t>(INT32_MAX, int64_t(last.firstBar) + bars);
        // Must come before the push_back, which may move the segments and leave last dangling.
        last.end = m->position;
        meterSegments.push_back(segmentFor(m->position, num, den, int32_t(first)));
    }
    meterSegments.back().end = kPrNoEnd;
}

// ---- Undo -----------------------------------------------------------------

UndoRecord PianoRollDocument::snapshot(const char* name) const {
    UndoRecord r;
    r.name = name != nullptr ? name : "";
    r.notes = notes;
    r.markers = markers;
    r.lanePoints.reserve(lanes.size());
    for (const ControllerLane& lane : lanes) r.lanePoints.push_back(lane.points);
    return r;
}

void PianoRollDocument::enforceBudget() {
    size_t drop = 0;
    while (undoBytes > kUndoBudget && undoStack.size() - drop > 1) undoBytes -= undoStack[drop++].size();
    undoStack.erase(undoStack.begin(), undoStack.begin() + ptrdiff_t(drop));
}

void PianoRollDocument::pushRecord(UndoRecord&& record) {
    // The size must be read before the move empties the record.
    undoBytes += record.size();
    undoStack.push_back(std::move(record));
    // A new edit branches off from the undone states, so they can no longer be redone.
    redoStack.clear();
    enforceBudget();
}

// Must be called before the change, since it stores the present state. During a continuous edit
// pendingUndo already holds the state from its start, so single steps are not recorded.
void PianoRollDocument::pushUndo(const char* name) {
    if (continuousEdit) return;
    pushRecord(snapshot(name));
}

void PianoRollDocument::applyRecord(const UndoRecord& record) {
    notes = record.notes;
    markers = record.markers;
    // Lanes are matched by index. If the number of lanes has changed since, the extra ones keep
    // their present points.
    const size_t count = std::min(lanes.size(), record.lanePoints.size());
    for (size_t i = 0; i < count; ++i) lanes[i].points = record.lanePoints[i];
    rebuildMeter();
    finishEdit();
}

void PianoRollDocument::undo() {
    // An open drag is rolled back first, so that the state saved for redo is the one from before
    // the drag.
    if (continuousEdit) cancelContinuousEdit();
    if (undoStack.empty()) return;
    UndoRecord& top = undoStack.back();
    // The present state goes to the other stack under the same name, so one name follows the edit
    // through undo and redo.
    UndoRecord current = snapshot(top.name);
    undoBytes -= top.size();
    applyRecord(top);
    undoStack.pop_back();
    redoStack.push_back(std::move(current));
}

void PianoRollDocument::redo() {
    if (redoStack.empty()) return;
    UndoRecord& top = redoStack.back();
    UndoRecord current = snapshot(top.name);
    applyRecord(top);
    redoStack.pop_back();
    undoBytes += current.size();
    // Pushed directly, because pushRecord would clear the redo stack that is being stepped
    // through.
    undoStack.push_back(std::move(current));
}

// Opens a run of changes that becomes one undo step: tools rework the notes from baseNotes on each
// call until commitContinuousEdit or cancelContinuousEdit closes it. A run still open is committed
// first.
void PianoRollDocument::beginContinuousEdit(const char* name) {
    if (continuousEdit) commitContinuousEdit();
    pendingUndo = snapshot(name);
    baseNotes = notes;
    continuousEdit = true;
    ++continuousEditToken;
}

// Field by field: the padding inside a lane point must not make equal
// edits look different.
bool PianoRollDocument::pendingDiffers() const {
    if (notes != pendingUndo.notes || markers != pendingUndo.markers) return true;
    const size_t count = std::min(lanes.size(), pendingUndo.lanePoints.size());
    for (size_t i = 0; i < count; ++i)
        if (lanes[i].points != pendingUndo.lanePoints[i]) return true;
    return false;
}

void PianoRollDocument::commitContinuousEdit() {
    if (!continuousEdit) return;
    continuousEdit = false;
    // An edit that ends where it began, such as a drag moved back, leaves no undo step and keeps
    // the redo stack.
    if (pendingDiffers()) pushRecord(std::move(pendingUndo));
    pendingUndo = UndoRecord();
    baseNotes.clear();
}

void PianoRollDocument::cancelContinuousEdit() {
    if (!continuousEdit) return;
    continuousEdit = false;
    // Uses the full record, not baseNotes, because marker and lane changes made during the edit
    // must go back too.
    applyRecord(pendingUndo);
    pendingUndo = UndoRecord();
    baseNotes.clear();
}

// Brings back the notes only, and copies them because the next call needs them again. The counts
// are refreshed at once since callers read selectedCount right after.
void PianoRollDocument::restoreBase() {
    if (!continuousEdit) return;
    notes = baseNotes;
    recomputeStats();
}

// The opening of tools that may run once or repeatedly as a preview: a single run records an undo
// step, a repeated one starts over from the base notes.
void PianoRollDocument::startTool(const char* name) {
    if (continuousEdit)
        restoreBase();
    else
        pushUndo(name);
}

// Id 0 is kept free, as the template note carries it. After 4294967295 the counter goes back to 1.
uint32_t PianoRollDocument::takeNoteId() {
    if (nextNoteId == 0) nextNoteId = 1;
    const uint32_t id = nextNoteId++;
    if (nextNoteId == 0) nextNoteId = 1;
    return id;
}

// Group 0 means ungrouped and is not handed out. After 65535 the counter wraps to 0, which the
// next call reads as 1.
uint16_t PianoRollDocument::newGroupId() {
    const uint16_t id = nextGroupId == 0 ? 1 : nextGroupId;
    nextGroupId = uint16_t(id + 1);
    return id;
}

// ---- Selection ------------------------------------------------------------

void PianoRollDocument::deselectAll() {
    if (selectedCount != 0)
        for (PianoRollNote& n : notes) n.setSelected(false);
    selectedCount = 0;
    ++revision;
}

void PianoRollDocument::selectAll() {
    for (PianoRollNote& n : notes) n.setSelected(true);
    selectedCount = int32_t(notes.size());
    ++revision;
}

void PianoRollDocument::invertSelection() {
    for (PianoRollNote& n : notes) n.setSelected(!n.selected());
    // The selected and unselected notes have swapped places, so the new count is the rest. This is
    // right only if the old count was.
    selectedCount = int32_t(notes.size()) - selectedCount;
    ++revision;
}

void PianoRollDocument::setNoteSelected(int32_t index, bool selected) {
    // A request that changes nothing stops here; otherwise the count below would drift.
    if (index < 0 || size_t(index) >= notes.size() || notes[size_t(index)].selected() == selected) return;
    notes[size_t(index)].setSelected(selected);
    selectedCount += selected ? 1 : -1;
    ++revision;
}

void PianoRollDocument::selectOnly(int32_t index) {
    deselectAll();
    setNoteSelected(index, true);
}

void PianoRollDocument::selectRange(int64_t timeA, int64_t timeB, int32_t pitchA, int32_t pitchB,
                                    bool additive) {
    if (!additive) deselectAll();
    const int64_t lo = std::min(timeA, timeB);
    const int64_t hi = std::max(timeA, timeB);
    const int32_t pLo = std::min(pitchA, pitchB);
    const int32_t pHi = std::max(pitchA, pitchB);
    // No note is longer than the longest, so one starting earlier than this cannot reach lo. The
    // notes are in start order, which also lets the loop stop at hi.
    for (size_t i = size_t(lowerBoundByStart(subTicks(lo, longestNoteLength))); i < notes.size(); ++i) {
        PianoRollNote& n = notes[i];
        if (n.start > hi) break;
        if (n.selected() || n.pitch < pLo || n.pitch > pHi) continue;
        // With lo at 100, a note from 60 to 100 only touches the range and is skipped, while one
        // from 60 to 101 is taken. The second test admits a zero-length note standing exactly at
        // lo.
        if (addTicks(n.start, n.length) > lo || n.start >= lo) {
            n.setSelected(true);
            ++selectedCount;
        }
    }
    ++revision;
}

void PianoRollDocument::selectTimeRange(int64_t from, int64_t to, bool additive) {
    // selectRange includes its upper end, so one tick is taken off to leave out notes that start
    // exactly at to.
    selectRange(from, subTicks(to, 1), 0, kPrMaxPitch, additive);
}

void PianoRollDocument::selectByColor(int32_t color, bool additive) {
    if (!additive) deselectAll();
    for (PianoRollNote& n : notes)
        if (n.color == color) n.setSelected(true);
    recomputeStats();
    ++revision;
}

void PianoRollDocument::selectByPitch(int32_t pitch, bool additive) {
    if (!additive) deselectAll();
    for (PianoRollNote& n : notes)
        if (n.pitch == pitch) n.setSelected(true);
    recomputeStats();
    ++revision;
}

void PianoRollDocument::selectMuted(bool additive) {
    if (!additive) deselectAll();
    for (PianoRollNote& n : notes)
        if (n.flags & PianoRollNote::kMuted) n.setSelected(true);
    recomputeStats();
    ++revision;
}

// Narrows the present selection if there is one, otherwise picks from all notes. Beats count from
// the start of the meter segment: with a segment at 300 and beats of 100, a start of 450 is off
// the beat and 500 is on it.
void PianoRollDocument::selectOffBeat() {
    const bool onlySelected = selectedCount != 0;
    for (PianoRollNote& n : notes) {
        bool pick = false;
        if (!onlySelected || n.selected()) {
            const MeterSegment& seg = meterSegmentAt(n.start);
            pick = seg.beatLength > 0 && (n.start - seg.start) % seg.beatLength != 0;
        }
        n.setSelected(pick);
    }
    recomputeStats();
    ++revision;
}

// Selects the surplus notes and leaves the first of each run unselected, so that deleting the
// selection keeps one. With stacked set, a note must match the reference in both start and length.
void PianoRollDocument::selectOverlapping(bool stacked) {
    std::vector<size_t> scope;
    for (size_t i = 0; i < notes.size(); ++i)
        if (inScope(notes[i])) scope.push_back(i);
    std::stable_sort(scope.begin(), scope.end(), [this](size_t a, size_t b) {
        const PianoRollNote& x = notes[a];
        const PianoRollNote& y = notes[b];
        return x.pitch != y.pitch ? x.pitch < y.pitch : x.start < y.start;
    });
    for (size_t i : scope) notes[i].setSelected(false);
    const PianoRollNote* ref = nullptr;
    int64_t extent = 0;
    for (size_t i : scope) {
        PianoRollNote& n = notes[i];
        const bool follows = ref != nullptr && ref->pitch == n.pitch;
        if (follows && !stacked && n.start < extent) {
            n.setSelected(true);
            // The extent grows with the run: after 0 to 100 and 20 to 150, a note at 120 still
            // overlaps although the first one has ended.
            extent = std::max(extent, n.end());
        } else if (follows && stacked && n.start == ref->start && n.length == ref->length) {
            n.setSelected(true);
        } else {
            ref = &n;
            extent = n.end();
        }
    }
    recomputeStats();
    ++revision;
}

void PianoRollDocument::selectGroups() {
    if (selectedCount != 0) {
        // One flag for each possible 16-bit group. Entry 0 stays clear, so ungrouped notes are not
        // drawn in.
        std::vector<uint8_t> groups(65536, 0);
        bool any = false;
        for (const PianoRollNote& n : notes)
            if (n.selected() && n.group != 0) groups[n.group] = 1, any = true;
        if (any) {
            for (PianoRollNote& n : notes)
                if (groups[n.group]) n.setSelected(true);
            recomputeStats();
        }
    }
    ++revision;
}

void PianoRollDocument::setTimeSelection(int64_t a, int64_t b) {
    timeSelectionStart = std::max<int64_t>(0, std::min(a, b));
    timeSelectionEnd = std::max<int64_t>(0, std::max(a, b));
    ++revision;
}

void PianoRollDocument::setTemplateFromNote(const PianoRollNote& note) {
    // The template keeps its own flags, so it does not take over the selected or muted state of
    // the picked note.
    const uint8_t flags = templateNote.flags;
    templateNote = note;
    templateNote.flags = flags;
    templateNote.group = 0;
    templateNote.id = 0;
}

// ---- Queries --------------------------------------------------------------

int32_t PianoRollDocument::noteIndexById(uint32_t id) const {
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].id == id) return int32_t(i);
    return -1;
}

int32_t PianoRollDocument::noteAt(int32_t pitch, int64_t time, int64_t minWidth) const {
    const int64_t reach = std::max(minWidth, longestNoteLength);
    const size_t lo = size_t(lowerBoundByStart(subTicks(time, reach)));
    const size_t hi = size_t(std::upper_bound(notes.begin(), notes.end(), time,
                                              [](int64_t t, const PianoRollNote& n) { return t < n.start; }) -
                             notes.begin());
    // Walks back from the last note that starts at or before the time, so of overlapping notes the
    // latest start wins. minWidth widens short notes: one at 100 with length 2 and minWidth 10 is
    // hit from 100 through 109.
    for (size_t i = hi; i > lo; --i) {
        const PianoRollNote& n = notes[i - 1];
        if (n.pitch == pitch && n.start <= time && time < addTicks(n.start, std::max(minWidth, n.length)))
            return int32_t(i - 1);
    }
    return -1;
}

int32_t PianoRollDocument::lowerBoundByStart(int64_t time) const {
    PianoRollNote probe;
    probe.start = time;
    return int32_t(std::lower_bound(notes.begin(), notes.end(), probe, startLess) - notes.begin());
}

// Gives the index range from first up to but not including last. It may contain notes that end
// before from, since only the longest length limits the search back.
void PianoRollDocument::visibleNoteRange(int64_t from, int64_t to, int32_t& first, int32_t& last) const {
    first = lowerBoundByStart(subTicks(from, longestNoteLength));
    last = lowerBoundByStart(to);
}

SelectionBounds PianoRollDocument::selectionBounds() const {
    SelectionBounds b;
    for (const PianoRollNote& n : notes) {
        if (!inScope(n)) continue;
        if (!b.found) b.start = n.start, b.end = n.end();
        b.start = std::min(b.start, n.start);
        b.end = std::max(b.end, n.end());
        b.minPitch = std::min<int32_t>(b.minPitch, n.pitch);
        b.maxPitch = std::max<int32_t>(b.maxPitch, n.pitch);
        b.found = true;
    }
    return b;
}

const MeterSegment& PianoRollDocument::meterSegmentAt(int64_t time) const {
    for (size_t i = meterSegments.size(); i > 1; --i)
        if (meterSegments[i - 1].start <= time) return meterSegments[i - 1];
    // Reached when no later segment has begun, which also covers times before 0.
    return meterSegments.front();
}

int64_t PianoRollDocument::barStart(int64_t time) const {
    const MeterSegment& s = meterSegmentAt(std::max<int64_t>(time, 0));
    return time - floorMod(time - s.start, s.barLength);
}

// A time on a bar line moves on to the next one: with bars of 400 from 1000, both 1400 and 1500
// give 1800. A meter change starts a bar of its own, so the result stops at the segment's end.
int64_t PianoRollDocument::nextBarAfter(int64_t time) const {
    const MeterSegment& s = meterSegmentAt(std::max<int64_t>(time, 0));
    const int64_t next = addTicks(time, s.barLength - floorMod(time - s.start, s.barLength));
    return std::min(next, s.end);
}

BarBeatTick PianoRollDocument::barBeatTick(int64_t time) const {
    time = std::max<int64_t>(time, 0);
    const MeterSegment& s = meterSegmentAt(time);
    const int64_t r = (time - s.start) % s.barLength;
    // Beat and tick count from 0. In a first segment with bars of 400 and beats of 100, time 950
    // is bar 2, beat 1, tick 50.
    return {(time - s.start) / s.barLength + s.firstBar, r / s.beatLength, r % s.beatLength};
}

// The first marker of kind 1 beyond 0 sets the length outright; otherwise the end of the notes is
// rounded up to a bar, and an empty document is one bar long.
int64_t PianoRollDocument::patternLength() const {
    for (const PianoRollMarker& m : markers)
        if (m.kind == 1 && m.position > 0) return m.position;
    const int64_t e = contentEnd;
    if (e <= 0) return meterSegments.front().barLength;
    // Looks one tick back so that content ending exactly at a meter change is measured in the
    // segment it lies in. With bars of 400, an end of 400 stays 400 and 401 becomes 800.
    const MeterSegment& s = meterSegmentAt(e - 1);
    const int64_t up = addTicks(e, s.barLength - floorMod(e - s.start - 1, s.barLength) - 1);
    return std::min(up, s.end);
}

int32_t PianoRollDocument::nextMarkerAfter(int64_t time) const {
    int32_t best = -1;
    // Every marker is looked at because a drag may leave them out of order. Of markers at one
    // position the first is returned, whereas keyMarkerAt returns the last.
    for (size_t i = 0; i < markers.size(); ++i)
        if (markers[i].position > time && (best < 0 || markers[i].position < markers[size_t(best)].position))
            best = int32_t(i);
    return best;
}

int32_t PianoRollDocument::keyMarkerAt(int64_t time) const {
    int32_t best = -1;
    for (size_t i = 0; i < markers.size(); ++i) {
        const PianoRollMarker& m = markers[i];
        if (m.kind == 5 && m.position <= time && (best < 0 || m.position >= markers[size_t(best)].position))
            best = int32_t(i);
    }
    return best;
}

float PianoRollDocument::laneValueAt(int32_t lane, int64_t time) const {
    if (lane < 0 || size_t(lane) >= lanes.size()) return 0.0f;
    const ControllerLane& l = lanes[size_t(lane)];
    auto it = std::upper_bound(l.points.begin(), l.points.end(), time,
                               [](int64_t t, const LanePoint& p) { return t < p.position; });
    // The lane holds the last point at or before the time with no interpolation, which is why a
    // ramp is written as a row of points. Before the first point the default applies.
    return it == l.points.begin() ? l.defaultValue : std::prev(it)->value;
}

const NotePropertyInfo& PianoRollDocument::notePropertyInfo(int32_t index) {
    // An index out of range falls back to row 0, the same property the default branches of
    // noteProperty and setNoteProperty use.
    return kProperties[index < 0 || index > 6 ? 0 : index];
}

int32_t PianoRollDocument::noteProperty(const PianoRollNote& n, int32_t index) {
    switch (index) {
    case 1:
        return n.velocity;
    case 2:
        return n.release;
    case 3:
        return n.cutoff;
    case 4:
        return n.resonance;
    case 5:
        return n.finePitch;
    case 6:
        return n.repeat;
    default:
        return n.pan;
    }
}

void PianoRollDocument::setNoteProperty(PianoRollNote& n, int32_t index, int32_t value) {
    const NotePropertyInfo& info = notePropertyInfo(index);
    // The clamp must come before the cast to 8 bits, or 300 would wrap to 44 instead of stopping
    // at the upper limit.
    const uint8_t v = uint8_t(std::clamp(value, info.minimum, info.maximum));
    switch (index) {
    case 1:
        n.velocity = v;
        break;
    case 2:
        n.release = v;
        break;
    case 3:
        n.cutoff = v;
        break;
    case 4:
        n.resonance = v;
        break;
    case 5:
        n.finePitch = v;
        break;
    case 6:
        n.repeat = v;
        break;
    default:
        n.pan = v;
        break;
    }
}

} // namespace qv::seq
