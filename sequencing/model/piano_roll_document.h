#pragma once
// The piano-roll document: notes with seven per-note properties, markers
// and the meter they define, controller lanes, ghost channels, selection,
// a note clipboard, a template note and named snapshot undo within a memory
// budget. Continuous edits let a drag or a tool panel re-apply one
// operation to the notes as they were when it began and leave one entry.
//
// A plain class on the UI thread. Every edit ends in finishEdit, which keeps
// the notes stably sorted by start and the cached statistics true.
#include <cstdint>
#include <vector>

#include "sequencing/model/piano_roll_tools.h"
#include "sequencing/model/piano_roll_types.h"

namespace qv::seq {

struct SelectionBounds {
    int64_t start = 0;
    int64_t end = 0;
    int32_t minPitch = kPrKeys;
    int32_t maxPitch = -1;
    bool found = false;
};

struct BarBeatTick {
    int64_t bar = 0;
    int64_t beat = 0;
    int64_t tick = 0;
};

class PianoRollDocument {
public:
    static constexpr int64_t kUndoBudget = 50331648;
    // A ramp or a wave writes at most this many lane points.
    static constexpr int64_t kMaxWrittenPoints = int64_t(1) << 22;

    PianoRollDocument();

    // Common tail of every edit.
    void finishEdit();
    void recomputeStats();
    void rebuildMeter();

    // Undo.
    void pushUndo(const char* name);
    void undo();
    void redo();
    void applyRecord(const UndoRecord& record);
    void beginContinuousEdit(const char* name);
    void commitContinuousEdit();
    void cancelContinuousEdit();
    void restoreBase();

    // Selection.
    void deselectAll();
    void selectAll();
    void invertSelection();
    void setNoteSelected(int32_t index, bool selected);
    void selectOnly(int32_t index);
    void selectRange(int64_t timeA, int64_t timeB, int32_t pitchA, int32_t pitchB, bool additive);
    void selectTimeRange(int64_t from, int64_t to, bool additive);
    void selectByColor(int32_t color, bool additive);
    void selectByPitch(int32_t pitch, bool additive);
    void selectMuted(bool additive);
    void selectOffBeat();
    void selectOverlapping(bool stacked);
    void selectGroups();
    void setTimeSelection(int64_t a, int64_t b);
    void setTemplateFromNote(const PianoRollNote& note);
    bool hasTimeSelection() const { return timeSelectionStart < timeSelectionEnd; }

    // Queries.
    int32_t noteIndexById(uint32_t id) const;
    int32_t noteAt(int32_t pitch, int64_t time, int64_t minWidth) const;
    int32_t lowerBoundByStart(int64_t time) const;
    void visibleNoteRange(int64_t from, int64_t to, int32_t& first, int32_t& last) const;
    SelectionBounds selectionBounds() const;
    const MeterSegment& meterSegmentAt(int64_t time) const;
    int64_t barStart(int64_t time) const;
    int64_t nextBarAfter(int64_t time) const;
    BarBeatTick barBeatTick(int64_t time) const;
    int64_t patternLength() const;
    int32_t nextMarkerAfter(int64_t time) const;
    int32_t keyMarkerAt(int64_t time) const;
    float laneValueAt(int32_t lane, int64_t time) const;
    static int32_t noteProperty(const PianoRollNote& note, int32_t index);
    static void setNoteProperty(PianoRollNote& note, int32_t index, int32_t value);
    static const NotePropertyInfo& notePropertyInfo(int32_t index);
    uint16_t newGroupId();

    // Edit commands.
    uint32_t addNote(const PianoRollNote& note, bool selected);
    void deleteNote(int32_t index);
    void deleteSelected();
    void deleteAll();
    bool copy();
    void cut();
    void paste(int64_t position);
    void duplicate(int64_t from, int64_t to);
    void transpose(int32_t semitones);
    void shift(int64_t ticks);
    void rotate(int64_t ticks);
    void discardLengths(int64_t length);
    void changeColor(int32_t color);
    void toggleMute(int32_t index);
    void setMuted(bool muted);
    void group();
    void ungroup();
    void changeProperty(int32_t property, int32_t delta);
    void insertSpace(int64_t at, int64_t length);
    void deleteSpace(int64_t at, int64_t length);
    void sliceAndInsertSpace(int64_t at, int64_t length);
    void trimSelection();
    void glue();
    int32_t slice(int64_t t0, double p0, int64_t t1, double p1, int64_t grid, bool keepLonger);
    int32_t addMarker(const PianoRollMarker& marker);
    void moveMarker(int32_t index, int64_t position);
    void deleteMarker(int32_t index);
    void editMarker(int32_t index, const PianoRollMarker& marker);

    // Dragging edits (the caller's continuous edit holds the undo entry).
    void moveSelection(int32_t pitchDelta, int64_t timeDelta, bool asCopy);
    void resizeSelection(int64_t delta, bool fromLeft, int64_t minLength);
    void scaleSelectionTime(int64_t pivot, double factor, int64_t minLength);

    // Lane edits (no undo entry of their own).
    void deleteLanePoints(int32_t lane, int64_t a, int64_t b);
    void writeLaneRamp(int32_t lane, int64_t startTime, float startValue, int64_t endTime, float endValue,
                       int64_t step);

    // Timing tools.
    void quantize(const QuantizeParams& p, int64_t step);
    void chop(const ChopParams& p, int64_t step);
    void articulate(const ArticulateParams& p);
    void chopChords();
    void strum(const StrumParams& p, int64_t unit);
    void flam(const FlamParams& p, int64_t relativeUnit, int64_t absoluteUnit);
    void clawMachine(const ClawMachineParams& p);

    // Arpeggiator.
    void arpeggiate(const ArpeggiateParams& p, int64_t step);

    // Pitch and level tools.
    void limit(const LimitParams& p);
    void flip(const FlipParams& p);
    static float levelCurve(float x, const LevelScalingParams& p);
    void scaleLevels(const LevelScalingParams& p, int32_t property);
    void scaleLaneLevels(const LevelScalingParams& p, int32_t lane, int64_t from, int64_t to);
    void writeLfo(const LfoParams& p, int32_t lane, int64_t from, int64_t to, int64_t step, int64_t unit);

    // Generators and chords.
    int32_t stampPattern(int32_t index, int32_t pitch, int64_t start, int64_t length, int64_t step,
                         const PianoRollNote& templ, uint32_t keyMask, bool makeGroup);
    int32_t stampScaleChord(int32_t pitch, int64_t start, int64_t length, const PianoRollNote& templ,
                            int32_t root, int32_t scale, bool topDown);
    void chordProgression(const ChordProgressionParams& p, int64_t start, const PianoRollNote& templ);
    void randomize(const RandomizeParams& p, int64_t step, int64_t from, int64_t to,
                   const PianoRollNote& templ);
    void riffMachine(const RiffMachineParams& p, int64_t step, const PianoRollNote& templ);
    void chordName(char* buffer, int32_t size) const;
    bool detectKey(int32_t& root, int32_t& scale) const;

    std::vector<PianoRollNote> notes;
    std::vector<PianoRollNote> baseNotes;
    std::vector<PianoRollMarker> markers;
    std::vector<ControllerLane> lanes;
    std::vector<GhostChannel> ghostChannels;
    std::vector<MeterSegment> meterSegments;
    std::vector<UndoRecord> undoStack; // oldest first
    std::vector<UndoRecord> redoStack;
    UndoRecord pendingUndo;
    NoteClipboard clipboard;
    NoteClipboard* clipboardInUse = &clipboard;
    PianoRollNote templateNote;
    int64_t longestNoteLength = 0;
    int64_t contentEnd = 0;
    int64_t timeSelectionStart = 0;
    int64_t timeSelectionEnd = 0;
    int64_t undoBytes = 0;
    uint32_t nextNoteId = 1;
    uint32_t revision = 1;
    int32_t selectedCount = 0;
    int32_t meterNumerator = 4;
    int32_t meterDenominator = 4;
    uint16_t nextGroupId = 1;
    bool continuousEdit = false;
    bool modified = false;
    // Changes each time a continuous edit opens, so its owner can tell
    // whether the open edit is still the one it began.
    uint32_t continuousEditToken = 0;

    PianoRollDocument(const PianoRollDocument& other);
    PianoRollDocument& operator=(const PianoRollDocument& other);

private:
    UndoRecord snapshot(const char* name) const;
    void pushRecord(UndoRecord&& record);
    void enforceBudget();
    bool pendingDiffers() const;
    // restoreBase with an open continuous edit, else pushUndo (name).
    void startTool(const char* name);
    uint32_t takeNoteId();
    bool inScope(const PianoRollNote& n) const { return selectedCount == 0 || n.selected(); }
    void sortByStart();
    // Removes the notes whose flag is set, keeping the order of the rest.
    void dropNotes(const std::vector<uint8_t>& removed);
    void markersChanged();
    void insertLanePoints(ControllerLane& lane, int64_t from, std::vector<LanePoint>&& points);

    // The tools' operations without their undo step.
    void quantizeOp(const QuantizeParams& p, int64_t step);
    void chopOp(const ChopParams& p, int64_t step);
    void articulateOp(const ArticulateParams& p);
    void strumOp(const StrumParams& p, int64_t unit);
    void flamOp(const FlamParams& p, int64_t relativeUnit, int64_t absoluteUnit);
    void clawMachineOp(const ClawMachineParams& p);
    void arpeggiateOp(const ArpeggiateParams& p, int64_t step);
    void limitOp(const LimitParams& p);
    void flipOp(const FlipParams& p);
    void randomizeNotesOp(const RandomizeParams& p, int64_t step, int64_t from, int64_t to,
                          const PianoRollNote& templ, std::vector<uint32_t>& generated);
    void randomizeLevelsOp(const RandomizeParams& p, const std::vector<uint32_t>& generated,
                           bool wasSelection);
    void riffChordStage(const RandomizeParams& p, int32_t chordSize);
};

} // namespace qv::seq
