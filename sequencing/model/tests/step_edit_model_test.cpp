#include "sequencing/model/step_edit_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

using qv::seq::EditStep;
using qv::seq::StepEditModel;

// (column, row) of every step, sorted, for comparing patterns.
std::vector<std::pair<int32_t, int32_t>> cells(const std::vector<EditStep>& steps) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const EditStep& s : steps) out.emplace_back(s.step, s.row);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<int32_t, int32_t>> selectedCells(const StepEditModel& m) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const EditStep& s : m.steps)
        if (s.selected) out.emplace_back(s.step, s.row);
    std::sort(out.begin(), out.end());
    return out;
}

const EditStep* at(const StepEditModel& m, int32_t column, int32_t row) {
    const int32_t i = m.findStep(column, row);
    return i < 0 ? nullptr : &m.steps[size_t(i)];
}

struct ShiftCase {
    int32_t rows, perOctave;
    bool wrap;
    int32_t row, offset;
    int32_t wantRow, wantOctave;
};

TEST(StepEditModelRows, RowShiftWrapsOverTheGridOrFoldsIntoTheBottomBand) {
    const ShiftCase cases[] = {
        {24, 12, false, 0, -1, 23, 0}, {24, 12, false, 23, 1, 0, 0},  {24, 12, false, 5, -30, 23, 0},
        {24, 12, true, 0, -1, 23, -1}, {24, 12, true, 23, 1, 12, -1}, {24, 12, true, 23, 13, 12, 1},
        {12, 12, true, 0, -1, 11, 1},  {12, 12, true, 11, 1, 0, -1},  {24, 12, true, 5, 3, 8, 0},
        {24, 12, true, 20, -20, 0, 0}, {24, 0, true, 0, -1, 23, 1},   {24, -3, true, 0, -1, 23, 1},
        {24, 24, true, 0, -1, 23, 1},  {24, 30, true, 23, 1, 0, -1},  {24, 12, true, 0, -25, 23, 1},
    };
    for (const ShiftCase& c : cases) {
        StepEditModel m(16, c.rows);
        m.rowsPerOctave = int16_t(c.perOctave);
        m.octaveWrap = c.wrap;
        EditStep s;
        s.row = int16_t(c.row);
        m.shiftRow(s, c.offset);
        EXPECT_EQ(s.row, c.wantRow) << c.rows << "/" << c.perOctave << " row " << c.row << " by " << c.offset;
        EXPECT_EQ(s.octave, c.wantOctave)
            << c.rows << "/" << c.perOctave << " row " << c.row << " by " << c.offset;
    }
}

TEST(StepEditModelRows, ARowInsideTheGridKeepsItsOctave) {
    StepEditModel m(16, 24);
    m.octaveWrap = 1;
    EditStep s;
    s.row = 10;
    s.octave = 1;
    m.shiftRow(s, 13);
    EXPECT_EQ(s.row, 23);
    EXPECT_EQ(s.octave, 1);
}

TEST(StepEditModelSetup, CountsAreClampedAndStepsStayInsideTheColumns) {
    EXPECT_EQ(StepEditModel(0, 0).stepCount(), 1);
    EXPECT_EQ(StepEditModel(0, 0).rowCount(), 1);
    EXPECT_EQ(StepEditModel(1000, 500).stepCount(), 256);
    EXPECT_EQ(StepEditModel(1000, 500).rowCount(), 128);
    StepEditModel m(32, 24);
    EXPECT_EQ(m.nextId, 1u);
    m.addStep(3, 0, 100, false);
    m.addStep(20, 0, 100, false);
    m.setStepCount(16);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
    m.setStepCount(-4);
    EXPECT_EQ(m.stepCount(), 1);
}

TEST(StepEditModelSteps, AddStepOnAnOccupiedCellChangesOnlyTheVelocity) {
    StepEditModel m(16, 24);
    const uint32_t id = m.addStep(2, 3, 90, true);
    m.setRatchet(2, 3, 4);
    EXPECT_EQ(m.addStep(2, 3, 500, false), id);
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].velocity, 127);
    EXPECT_EQ(m.steps[0].selected, 1);
    EXPECT_EQ(m.steps[0].ratchet, 4);
    m.deselectAll();
    m.addStep(2, 3, -5, false);
    EXPECT_EQ(m.steps[0].velocity, 1);
    EXPECT_EQ(m.steps[0].selected, 0);
    m.addStep(2, 3, 60, true);
    EXPECT_EQ(m.steps[0].selected, 1);
}

TEST(StepEditModelSteps, NewStepsTakeTheDefaultsAndRefusedCellsChangeNothing) {
    StepEditModel m(16, 24);
    m.defaultParams[0] = 7;
    m.defaultParams[7] = 200;
    const uint32_t id = m.addStep(0, 127, 100, false); // rows are not compared with the row count
    ASSERT_NE(id, 0u);
    const EditStep& s = m.steps[0];
    EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(s.ratchet, 1);
    EXPECT_EQ(s.octave, 0);
    EXPECT_EQ(s.params[0], 7);
    EXPECT_EQ(s.params[7], 200);
    EXPECT_EQ(m.nextId, id + 1);
    const size_t undo = m.undoStack.size();
    for (auto [c, r] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 128}}) {
        m.changed = 0;
        EXPECT_EQ(m.addStep(c, r, 100, false), 0u) << c << "," << r;
        EXPECT_EQ(m.undoStack.size(), undo);
        EXPECT_FALSE(m.changed);
    }
}

TEST(StepEditModelSteps, TheFullPatternRefusesANewStepAfterItsSnapshot) {
    StepEditModel m(256, 128);
    m.suspendUndo = 1;
    for (int32_t i = 0; i < 1024; ++i) ASSERT_NE(m.addStep(i % 256, i / 256, 100, false), 0u);
    m.suspendUndo = 0;
    EXPECT_EQ(m.addStep(0, 100, 100, false), 0u);
    EXPECT_EQ(m.steps.size(), 1024u);
    EXPECT_EQ(m.undoStack.size(), 1u);
    EXPECT_NE(m.addStep(0, 0, 50, false), 0u); // an occupied cell still takes a velocity
    m.beginDrag();
    const size_t undo = m.undoStack.size();
    EXPECT_EQ(m.addStep(1, 100, 100, false), 0u);
    EXPECT_EQ(m.undoStack.size(), undo);
}

TEST(StepEditModelSteps, EditsThatChangeNothingRecordNothing) {
    StepEditModel m(16, 24);
    m.addStep(1, 1, 80, false);
    const size_t undo = m.undoStack.size();
    m.setVelocity(1, 1, 80);
    m.setVelocity(5, 5, 10);
    m.setRatchet(1, 1, 1);
    m.setRatchet(1, 1, 0); // clamped to 1, the value it has
    m.removeStep(4, 4);
    m.deleteSelected();
    EXPECT_EQ(m.undoStack.size(), undo);
    m.setRatchet(1, 1, 20);
    EXPECT_EQ(m.steps[0].ratchet, 8);
    m.setVelocity(1, 1, 0);
    EXPECT_EQ(m.steps[0].velocity, 1);
    EXPECT_EQ(m.undoStack.size(), undo + 2);
    m.removeColumn(9); // always an edit
    EXPECT_EQ(m.undoStack.size(), undo + 3);
}

TEST(StepEditModelMono, AddingAStepClearsItsColumn) {
    StepEditModel m(16, 24);
    m.addStep(4, 1, 100, false);
    m.addStep(4, 2, 100, false);
    m.addStep(5, 2, 100, false);
    m.monophonic = 1;
    m.addStep(4, 9, 100, false);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{4, 9}, {5, 2}}));
}

TEST(StepEditModelMono, AMoveOntoAnOccupiedColumnSetsTheOtherAside) {
    StepEditModel m(16, 24);
    m.monophonic = 1;
    m.addStep(2, 3, 100, false);
    m.addStep(3, 10, 40, true);
    m.beginDrag();
    m.dragTo(-1, 0);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{2, 10}}));
    ASSERT_EQ(m.setAside.size(), 1u);
    EXPECT_EQ(m.setAside[0].row, 3);
    m.dragTo(0, 0);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {3, 10}}));
    EXPECT_TRUE(m.setAside.empty());
}

struct CrossFixture : ::testing::Test {
    StepEditModel m{16, 24};
    void SetUp() override {
        m.addStep(4, 5, 30, false); // the unselected step in the way
        m.addStep(3, 5, 100, true); // the selected one that crosses it
    }
    std::vector<std::pair<int32_t, int32_t>> both{{3, 5}, {4, 5}};
};

TEST_F(CrossFixture, WithinOneDragTheCoveredStepComesBack) {
    m.beginDrag();
    m.dragTo(1, 0);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{4, 5}}));
    EXPECT_EQ(at(m, 4, 5)->velocity, 100);
    m.dragTo(2, 0);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{4, 5}, {5, 5}}));
    m.dragTo(0, 0);
    EXPECT_EQ(cells(m.steps), both);
    m.endDrag();
    EXPECT_EQ(m.undoStack.size(), 3u); // two adds and the drag
}

TEST_F(CrossFixture, OverTwoDragsTheCoveredStepComesBack) {
    EXPECT_TRUE(m.moveSelectionBy(1, 0));
    EXPECT_EQ(m.setAside.size(), 1u);
    EXPECT_TRUE(m.moveSelectionBy(-1, 0));
    EXPECT_EQ(cells(m.steps), both);
    EXPECT_EQ(at(m, 4, 5)->velocity, 30);
    EXPECT_TRUE(m.setAside.empty());
}

TEST_F(CrossFixture, AnEditBetweenTheDragsDropsTheCoveredStep) {
    m.moveSelectionBy(1, 0);
    m.addStep(10, 0, 100, false);
    m.moveSelectionBy(-1, 0);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{3, 5}, {10, 0}}));
}

TEST_F(CrossFixture, ARevertedDragLeavesNoSecondCopy) {
    m.beginDrag();
    m.dragTo(1, 0);
    m.revertDrag();
    m.endDrag();
    EXPECT_EQ(cells(m.steps), both);
    m.beginDrag();
    m.endDrag();
    EXPECT_EQ(cells(m.steps), both);
}

TEST_F(CrossFixture, UndoRestoresTheStateBeforeTheDrag) {
    m.moveSelectionBy(1, 0);
    m.undo();
    EXPECT_EQ(cells(m.steps), both);
    EXPECT_TRUE(m.setAside.empty());
    m.redo();
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{4, 5}}));
    EXPECT_EQ(m.setAside.size(), 1u);
}

TEST(StepEditModelDrag, DuplicateInDragMovesCopiesAndLeavesTheSources) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, true);
    m.addStep(1, 1, 100, true);
    m.beginDrag();
    m.dragTo(4, 0);
    m.duplicateInDrag();
    m.dragTo(4, 0); // re-applied: the offset is the same but the origin grew
    m.endDrag();
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {4, 0}, {5, 1}}));
    EXPECT_EQ(selectedCells(m), (std::vector<std::pair<int32_t, int32_t>>{{4, 0}, {5, 1}}));
    std::set<uint32_t> ids;
    for (const EditStep& s : m.steps) ids.insert(s.id);
    EXPECT_EQ(ids.size(), 4u);
}

TEST(StepEditModelDrag, ColumnsWrapAndMovesWithoutSelectionAreRefused) {
    StepEditModel m(16, 24);
    m.addStep(15, 0, 100, false);
    EXPECT_FALSE(m.moveSelectionBy(1, 0));
    m.selectAll();
    EXPECT_TRUE(m.moveSelectionBy(1, -1));
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 23}}));
}

struct DuplicateCase {
    int32_t steps, lo, hi;
    bool fixed;
    int32_t wantCount;
    std::vector<int32_t> wantColumns;
};

TEST(StepEditModelDuplicate, CopiesFollowTheSelectionAndGrowThePattern) {
    const DuplicateCase cases[] = {
        {16, 2, 5, false, 16, {2, 3, 4, 5, 6, 7, 8, 9}},
        {16, 8, 15, false, 24, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {16, 8, 15, true, 16, {8, 9, 10, 11, 12, 13, 14, 15}},
        {16, 6, 9, true, 16, {6, 7, 8, 9, 10, 11, 12, 13}},
        {16, 10, 13, true, 16, {10, 11, 12, 13, 14, 15}},
    };
    for (const DuplicateCase& c : cases) {
        StepEditModel m(c.steps, 24);
        m.fixedLength = c.fixed;
        for (int32_t col = c.lo; col <= c.hi; ++col) m.addStep(col, 0, 100, true);
        m.duplicateSelection();
        EXPECT_EQ(m.stepCount(), c.wantCount) << c.lo << ".." << c.hi;
        std::vector<int32_t> columns;
        for (auto [col, row] : cells(m.steps)) columns.push_back(col);
        EXPECT_EQ(columns, c.wantColumns) << c.lo << ".." << c.hi;
        if (m.steps.size() == size_t(c.hi - c.lo + 1)) continue; // nothing fitted
        for (const EditStep& s : m.steps) EXPECT_EQ(s.selected != 0, s.step > c.hi) << s.step;
    }
}

TEST(StepEditModelDuplicate, GrowthStopsAt256Columns) {
    StepEditModel m(200, 24);
    for (int32_t col = 100; col < 200; ++col) m.addStep(col, 1, 100, true);
    m.duplicateSelection();
    EXPECT_EQ(m.stepCount(), 256);
    EXPECT_EQ(m.steps.size(), 156u);
    const size_t undo = m.undoStack.size();
    m.deselectAll();
    m.selectRect(200, 255, 0, 127, 0);
    m.duplicateSelection(); // 200 .. 255 has no room left
    EXPECT_EQ(m.undoStack.size(), undo);
    EXPECT_EQ(m.stepCount(), 256);
}

TEST(StepEditModelTransforms, ReverseMirrorsColumnsAndTakesTheTieOfThePreviousColumn) {
    StepEditModel m(16, 24);
    m.addStep(0, 2, 100, false);
    m.addStep(15, 7, 100, false);
    m.addStep(9, 4, 100, false);
    m.steps[1].flags = StepEditModel::kTieFlag | 1; // column 15 ties into column 0
    m.steps[2].flags = StepEditModel::kTieFlag;
    m.reverse();
    ASSERT_NE(at(m, 15, 2), nullptr);
    EXPECT_EQ(at(m, 15, 2)->flags, StepEditModel::kTieFlag); // from column 15
    EXPECT_EQ(at(m, 0, 7)->flags, 1);                        // column 14 had no tie
    EXPECT_EQ(at(m, 6, 4)->flags, 0);                        // column 8 had no tie
}

TEST(StepEditModelTransforms, RotateAndTransposeMoveTheSelectionOrEverything) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, false);
    m.addStep(14, 5, 100, true);
    m.rotate(3);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 5}}));
    m.deselectAll();
    m.rotate(-17);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {15, 0}}));
    const size_t undo = m.undoStack.size();
    m.transpose(0);
    EXPECT_EQ(m.undoStack.size(), undo);
    m.transpose(-1);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {15, 23}}));
}

TEST(StepEditModelTransforms, FlattenMovesTheSelectionToItsTopRowAndMergesCells) {
    StepEditModel m(16, 24);
    m.addStep(0, 3, 100, true);
    m.addStep(0, 6, 120, true);
    m.addStep(1, 8, 100, true);
    m.addStep(1, 3, 127, false);
    m.flatten();
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 3}}));
    EXPECT_EQ(at(m, 0, 3)->velocity, 120); // louder of two selected
    EXPECT_EQ(at(m, 1, 3)->selected, 1);   // selected beats unselected
    m.deselectAll();
    const size_t undo = m.undoStack.size();
    m.flatten();
    EXPECT_EQ(m.undoStack.size(), undo);
}

TEST(StepEditModelClipboard, CopyTakesTheSelectionOrEverything) {
    StepEditModel m(16, 24);
    m.addStep(4, 10, 100, false);
    m.addStep(6, 12, 90, false);
    m.cutSelection();
    EXPECT_EQ(m.steps.size(), 2u);
    ASSERT_EQ(m.clipboard.size(), 2u);
    EXPECT_EQ(m.clipboardStep, 4);
    EXPECT_EQ(m.clipboardRow, 10);
    EXPECT_EQ(cells(m.clipboard), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 2}}));
    m.selectStep(6, 12, false);
    m.cutSelection();
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{4, 10}}));
    ASSERT_EQ(m.clipboard.size(), 1u);
    EXPECT_EQ(m.clipboard[0].selected, 0);
}

TEST(StepEditModelClipboard, TheLastColumnCanBeCopied) {
    StepEditModel m(256, 128);
    m.addStep(255, 127, 100, false);
    m.copySelection();
    ASSERT_EQ(m.clipboard.size(), 1u);
    EXPECT_EQ(m.clipboardStep, 255);
    EXPECT_EQ(m.clipboardRow, 127);
}

TEST(StepEditModelClipboard, PasteSkipsOutsideCellsReplacesAndSelectsThePasted) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, false);
    m.addStep(1, 0, 100, false);
    m.addStep(2, 0, 100, false);
    m.selectAll();
    m.copySelection();
    m.clipboard[0].ratchet = 0; // as clipboard text may carry
    m.clipboard[1].velocity = 33;
    m.deselectAll();
    m.addStep(14, 126, 50, true);
    m.paste(13, 126);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{
                                  {0, 0}, {1, 0}, {2, 0}, {13, 126}, {14, 126}, {15, 126}}));
    EXPECT_EQ(selectedCells(m), (std::vector<std::pair<int32_t, int32_t>>{{13, 126}, {14, 126}, {15, 126}}));
    EXPECT_EQ(at(m, 14, 126)->velocity, 33);
    EXPECT_EQ(at(m, 13, 126)->ratchet, 1);
    const size_t before = m.steps.size();
    m.paste(15, 127); // only the first cell is inside
    EXPECT_EQ(m.steps.size(), before + 1);
    EXPECT_EQ(selectedCells(m), (std::vector<std::pair<int32_t, int32_t>>{{15, 127}}));
}

TEST(StepEditModelSelection, SelectionClearsTheSetAsideStepsAndCountsRevisions) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, false);
    m.addStep(1, 0, 100, true);
    m.moveSelectionBy(-1, 0);
    ASSERT_EQ(m.setAside.size(), 1u);
    m.changed = 0;
    const int32_t revision = m.selectionRevision;
    m.selectStep(0, 0, false);
    EXPECT_TRUE(m.changed);
    EXPECT_TRUE(m.setAside.empty());
    EXPECT_EQ(m.selectionRevision, revision + 2);
    m.selectRect(5, 0, 3, 0, 2);
    EXPECT_EQ(m.selectedCount(), 0);
    EXPECT_EQ(m.selectionRevision, revision + 3);
    m.invertSelection();
    EXPECT_EQ(m.selectedCount(), 1);
}

TEST(StepEditModelUndo, TheStackKeeps256AndANewEditEmptiesRedo) {
    StepEditModel m(256, 24);
    for (int32_t i = 0; i < 257; ++i) m.addStep(i % 256, i / 256, 100, false);
    EXPECT_EQ(m.undoStack.size(), 256u);
    EXPECT_EQ(m.undoStack.front().steps.size(), 1u); // the empty pattern was dropped
    for (int i = 0; i < 300; ++i) m.undo();
    EXPECT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.redoStack.size(), 256u);
    m.redo();
    EXPECT_EQ(m.steps.size(), 2u);
    m.addStep(100, 5, 100, false);
    EXPECT_TRUE(m.redoStack.empty());
}

TEST(StepEditModelUndo, UndoAndRedoWaitForTheEndOfADrag) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, true);
    m.addStep(5, 0, 100, false);
    m.undo();
    m.beginDrag();
    m.dragTo(2, 0);
    m.changed = 0;
    m.undo();
    m.redo();
    EXPECT_FALSE(m.changed);
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    m.endDrag();
    m.undo();
    EXPECT_EQ(cells(m.steps), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST(StepEditModelUndo, SnapshotsCarryThePatternSettingsButNotTheIdsOrClipboard) {
    StepEditModel m(16, 24);
    m.addStep(15, 0, 100, true);
    m.copySelection();
    m.extraByte = 3;
    m.extraValue1 = 11;
    m.extraValue2 = 12;
    m.duplicateSelection(); // grows by one column
    EXPECT_EQ(m.stepCount(), 17);
    m.extraByte = 9;
    m.monophonic = 1;
    const uint32_t nextId = m.nextId;
    const int32_t revision = m.selectionRevision;
    m.undo();
    EXPECT_EQ(m.stepCount(), 16);
    EXPECT_EQ(m.extraByte, 3);
    EXPECT_EQ(m.extraValue1, 11u);
    EXPECT_EQ(m.monophonic, 0);
    EXPECT_EQ(m.nextId, nextId);
    EXPECT_EQ(m.selectionRevision, revision);
    EXPECT_EQ(m.clipboard.size(), 1u);
    m.redo();
    EXPECT_EQ(m.stepCount(), 17);
    EXPECT_EQ(m.extraByte, 9);
    EXPECT_EQ(m.monophonic, 1);
}

TEST(StepEditModelUndo, SuspendedUndoRecordsNothingAndKeepsTheSetAsideSteps) {
    StepEditModel m(16, 24);
    m.addStep(0, 0, 100, false);
    m.addStep(1, 0, 100, true);
    m.moveSelectionBy(-1, 0);
    const size_t undo = m.undoStack.size();
    m.suspendUndo = 1;
    m.addStep(9, 9, 100, false);
    EXPECT_EQ(m.undoStack.size(), undo);
    EXPECT_EQ(m.setAside.size(), 1u);
    EXPECT_TRUE(m.changed);
}

} // namespace
