#pragma once
// The pattern behind a step grid: occupied cells of a grid of columns (steps
// in time) and rows, with every edit the grid and its value lanes make on
// it. Selection, live drags that set covered steps aside instead of deleting
// them, duplication, mirroring, rotation, transposition with optional octave
// wrap, flattening, a clipboard of relative cells, and whole-snapshot undo
// (one entry per gesture, at most 256).
//
// A plain class on the UI thread: no locks, no observers. Every edit sets
// the one-shot `changed` flag; the widget that handled the event clears it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"

namespace qv::seq {

// One occupied cell; a plain value copied freely.
struct EditStep {
    int32_t step = 0; // column, 0 .. stepCount - 1
    int16_t row = 0;  // row, 0 (top) .. 127
    uint8_t velocity = 100;
    uint8_t flags = 0;   // bit 0: drawn over two columns; bit 1: tie into the next step
    uint8_t ratchet = 1; // repeats inside the step, 1 .. 8
    int8_t octave = 0;   // octave shift; octave wrap keeps it in -1 .. 1
    int16_t reserved = 0;
    uint8_t params[8] = {};
    uint32_t id = 0;
    uint8_t selected = 0;
};

// One undo or redo entry.
struct StepSnapshot {
    std::vector<EditStep> steps;
    std::vector<EditStep> setAside;
    uint8_t extraByte = 0;
    int32_t stepCount = 0;
    uint32_t extraValue1 = 0;
    uint32_t extraValue2 = 0;
    uint8_t monophonic = 0;
};

class StepEditModel {
public:
    static constexpr int32_t kMaxSteps = 1024;  // occupied cells of one pattern
    static constexpr int32_t kMaxColumns = 256; // also Duplicate's growth limit
    static constexpr int32_t kMaxRows = 128;    // rows 0 .. 127
    static constexpr size_t kUndoLimit = 256;
    static constexpr uint8_t kTieFlag = 2;

    // The step count is clamped to 1 .. 256, the row count to 1 .. 128.
    StepEditModel(int32_t stepCount, int32_t rowCount);

    int32_t stepCount() const { return stepCount_; }
    // Clamped to 1 .. 256; steps (and set-aside steps) beyond the new last
    // column are dropped, so every step stays inside the columns.
    void setStepCount(int32_t count);
    int32_t rowCount() const { return rowCount_; }
    // Clamped to 1 .. 128: row shifts stay inside the rows a cell can hold.
    void setRowCount(int32_t count);

    // Steps.
    uint32_t addStep(int32_t column, int32_t row, int32_t velocity, bool select);
    void removeStep(int32_t column, int32_t row);
    void removeColumn(int32_t column);
    void setVelocity(int32_t column, int32_t row, int32_t value);
    void setRatchet(int32_t column, int32_t row, int32_t count);
    void clearAll();
    void deleteSelected();
    int32_t findStep(int32_t column, int32_t row) const;
    int32_t selectedCount() const;

    // Selection; never recorded in undo.
    void selectStep(int32_t column, int32_t row, bool toggle);
    void selectRect(int32_t columnA, int32_t columnB, int32_t rowA, int32_t rowB, int32_t mode);
    void selectAll();
    void deselectAll();
    void invertSelection();

    // Clipboard; the text form is in step_cells_text.h.
    void copySelection();
    void cutSelection();
    void paste(int32_t columnOffset, int32_t rowOffset);
    jx::ImmutableString writeStepCells() const;

    // Transforms of the selection (or of every step when none is selected).
    void duplicateSelection();
    void reverse();
    void rotate(int32_t columnOffset);
    void transpose(int32_t rowOffset);
    void flatten();

    // Live moves of the selection; one undo entry from beginDrag to endDrag.
    void beginDrag();
    void dragTo(int32_t columnOffset, int32_t rowOffset);
    void duplicateInDrag();
    void revertDrag();
    void endDrag();
    bool moveSelectionBy(int32_t columnOffset, int32_t rowOffset);

    void pushUndo();
    void undo();
    void redo();

    // Row shift with optional octave wrap (used by drags and Transpose).
    void shiftRow(EditStep& step, int32_t offset) const;

    std::vector<EditStep> steps;      // insertion order, at most kMaxSteps
    std::vector<EditStep> dragOrigin; // steps as the current drag began
    std::vector<EditStep> setAside;   // covered by moved steps in the last drag
    std::vector<StepSnapshot> undoStack;
    std::vector<StepSnapshot> redoStack;
    std::vector<EditStep> clipboard; // positions relative to the copied block
    int32_t clipboardStep = 0;
    int32_t clipboardRow = 0;
    uint8_t extraByte = 0;
    uint8_t fixedLength = 0; // Duplicate never grows the pattern
    uint32_t extraValue1 = 0;
    uint32_t extraValue2 = 0;
    uint8_t monophonic = 0; // at most one step per column
    uint8_t octaveWrap = 0; // row shifts fold into the bottom octave band
    uint8_t defaultParams[8] = {};
    int16_t rowsPerOctave = 12;
    uint8_t dragActive = 0;
    uint8_t suspendUndo = 0; // edits record no undo and keep setAside
    uint8_t dragApplied = 0;
    int32_t dragStepDelta = 0;
    int32_t dragRowDelta = 0;
    int32_t selectionRevision = 0;
    uint32_t nextId = 1;
    uint8_t changed = 0;

private:
    void editRule();
    StepSnapshot snapshot() const;
    void restore(StepSnapshot&& s);
    void selectionPreamble();
    uint32_t takeId();
    std::vector<EditStep> takeAffected();
    void replaceSteps(std::vector<EditStep>&& list);
    // Pairs that share a column (and a row when byRow) keep one survivor in
    // the earlier place; with keepCovered a survivor chosen by selection
    // sets the other aside instead of dropping it.
    void mergePairs(bool byRow, bool keepCovered);
    void mergeColumns();
    void applyDrag(int32_t columnOffset, int32_t rowOffset);

    int32_t stepCount_ = 16;
    int32_t rowCount_ = 1;
};

} // namespace qv::seq
