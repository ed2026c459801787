#pragma once
// The note list behind a note grid: at most 1024 notes in ticks and pitches,
// with the edits the grid's pointer, keys and menu make (clipboard, time
// insertion and removal, chop, split, join, legato, quantize, humanize,
// velocity randomisation, arpeggiate, strum, glide, reverse, grouping and
// muting), whole-list snapshot undo (at most 256 entries) and a drag
// protocol that rebuilds every drag step from the state at its start.
//
// A plain class on the UI thread: no locks, no observers. Every edit sets
// `changed`; the grid reads and clears it after each event.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::seq {

// A point of a note's curve, in ticks from the note's start.
struct NoteCurvePoint {
    int64_t offset = 0;
    float value = 0.0f;
    uint8_t kind = 0; // 0: pitch offset in semitones
};

struct NoteGridNote {
    int64_t start = 0;  // ticks, never negative after an edit
    int64_t length = 1; // ticks, at least 1 after an edit
    int16_t pitch = 60; // 0 .. 127
    uint8_t velocity = 100;
    uint8_t percent = 100;
    uint8_t spareA = 0; // carried unchanged by every edit
    uint8_t flags = 0;  // bit 0: muted
    uint8_t spareB = 0; // carried unchanged by every edit
    uint8_t group = 0;  // 0: none; 1 .. 16
    int32_t id = 0;
    bool selected = false;
    std::vector<NoteCurvePoint> curve;

    int64_t end() const;
};

struct NoteGridSnapshot {
    std::vector<NoteGridNote> notes;
    int64_t length = 0;
};

class NoteGridModel {
public:
    static constexpr int32_t kMaxNotes = 1024;
    static constexpr size_t kUndoLimit = 256;
    static constexpr int64_t kWholeNote = 3221225472;
    static constexpr uint8_t kMutedFlag = 1;

    // Notes and selection.
    int32_t addNote(int32_t pitch, int64_t start, int64_t length, uint8_t velocity, bool selected = false);
    void deleteNote(int32_t id);
    void deleteSelected();
    void selectNote(int32_t id, bool add);
    void deselectNote(int32_t id);
    void selectAll();
    void deselectAll();
    void invertSelection();
    void selectInRect(int32_t pitchA, int32_t pitchB, int64_t timeA, int64_t timeB, bool add);
    void selectMuted();
    void selectSamePitch();

    // Queries.
    int32_t selectedCount() const;
    bool selectionRange(int64_t& first, int64_t& end) const;
    int32_t noteAt(int32_t pitch, int64_t time) const;
    int32_t edgeAt(int32_t index, int64_t time, int64_t tolerance) const;

    // Clipboard.
    void copySelection();
    void cutSelection();
    void paste(int64_t time);

    // Time, over every note.
    void insertTime(int64_t at, int64_t span);
    void deleteTime(int64_t at, int64_t span);
    void duplicateTime(int64_t at, int64_t span);

    // Edits of the selection.
    void moveSelected(int64_t delta);
    void resizeSelected(int64_t delta, bool fromStart);
    void transposeSelected(int32_t semitones);
    void toggleMute();
    void assignGroup();
    void ungroup();
    void join();

    // Generators and transforms of the selection, or of every note when none
    // is selected.
    void chop(int64_t step);
    void split(int64_t time);
    void legato(int64_t limit);
    void quantize(int64_t grid, float strength);
    void humanize(int64_t range, int32_t seed);
    void randomizeVelocities(int32_t range, int32_t seed);
    void reverse();
    void arpeggiate(int64_t step, bool descending);
    void strum(int64_t step, bool descending);
    void glide(int64_t time);

    // Drags: one undo entry from beginDrag to endDrag.
    void beginDrag();
    void dragMove(int32_t pitchDelta, int64_t timeDelta);
    void dragResize(int64_t delta, bool fromStart);
    void dragStretch(int64_t pivot, double factor);
    void dragDuplicate();
    void endDrag();

    void pushUndo();
    void undo();
    void redo();

    // The finishing steps of the edits.
    void resolveOverlaps(int32_t id);
    void resolveSelectedOverlaps();
    void sortNotes();

    // The pseudo-random offsets of humanize and randomizeVelocities; they
    // depend only on the seed and the note's pitch and start.
    static int64_t humanizeOffset(int64_t range, int32_t seed, int32_t pitch, int64_t start);
    static int32_t randomVelocity(int32_t range, int32_t seed, int32_t pitch, int64_t start,
                                  int32_t velocity);

    std::vector<NoteGridNote> notes; // sorted by start, then pitch, after edits that move notes
    std::vector<NoteGridNote> dragOrigin;
    bool dragApplied = false;
    int32_t dragPitchDelta = 0;
    int64_t dragTimeDelta = 0;
    int64_t dragLengthDelta = 0;
    bool dragFromStart = false;
    int64_t dragPivot = 0;
    double dragFactor = 1.0;
    std::vector<NoteGridSnapshot> undoStack; // oldest first
    std::vector<NoteGridSnapshot> redoStack;
    std::vector<NoteGridNote> clipboard;
    bool dragActive = false;
    int64_t clipboardStart = 0;
    int64_t length = kWholeNote; // one bar
    int32_t nextId = 1;
    bool changed = false;

private:
    enum class DragStep : uint8_t { None, Move, Resize, Stretch };

    void beginEdit();
    int32_t takeId();
    int32_t findNote(int32_t id) const;
    bool anySelected() const;
    // Indices of the selected notes, or of every note when none is selected.
    std::vector<size_t> targets() const;
    void resolveAt(size_t& index, std::vector<int16_t>& pitches);
    std::vector<int16_t> pitchList() const;
    void restore(NoteGridSnapshot&& s);
    bool dragSkip(DragStep kind, bool same);
    void finishDragStep();

    DragStep lastDragStep_ = DragStep::None;
};

} // namespace qv::seq
