// Steps, selection, undo and the pair merges of the step edit model.
#include "sequencing/model/step_edit_model.h"

#include <algorithm>
#include <utility>

namespace qv::seq {

namespace {

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The later of two steps on one cell survives when it is selected and the
// earlier is not, or when both share the selection and it is louder.
bool laterWins(const EditStep& earlier, const EditStep& later) {
    const bool a = earlier.selected != 0, b = later.selected != 0;
    if (a != b) return b;
    // Equal velocities keep the earlier step.
    return later.velocity > earlier.velocity;
}

} // namespace

StepEditModel::StepEditModel(int32_t stepCount, int32_t rowCount) {
    // Both counts are at least 1, so rowCount_ can serve as a divisor in shiftRow.
    stepCount_ = clampInt(stepCount, 1, kMaxColumns);
    rowCount_ = clampInt(rowCount, 1, kMaxRows);
}

void StepEditModel::setStepCount(int32_t count) {
    // The new count must be in place before the erasing below, because the test reads stepCount_.
    // With a count of 16, steps in columns 16 and up go. No snapshot is taken here.
    stepCount_ = clampInt(count, 1, kMaxColumns);
    auto outside = [this](const EditStep& s) { return s.step >= stepCount_; };
    std::erase_if(steps, outside);
    std::erase_if(setAside, outside);
}

void StepEditModel::setRowCount(int32_t count) {
    rowCount_ = clampInt(count, 1, kMaxRows);
}

// Has to run before the edit it announces, since the snapshot must hold the state that undo
// returns to. It leaves steps alone, so an index found beforehand stays valid.
void StepEditModel::editRule() {
    if (!suspendUndo) {
        // During a drag the single edits add no undo entries of their own. The snapshot comes
        // before setAside is cleared, so undo brings those steps back too.
        if (!dragActive) pushUndo();
        setAside.clear();
    }
    changed = 1;
}

StepSnapshot StepEditModel::snapshot() const {
    // Filled by position, so this order must follow the members of StepSnapshot. Row count,
    // clipboard and nextId are left out: undo does not change them, and ids given out before an
    // undo are not handed out again by it.
    return StepSnapshot{steps, setAside, extraByte, stepCount_, extraValue1, extraValue2, monophonic};
}

void StepEditModel::restore(StepSnapshot&& s) {
    steps = std::move(s.steps);
    setAside = std::move(s.setAside);
    extraByte = s.extraByte;
    stepCount_ = s.stepCount;
    extraValue1 = s.extraValue1;
    extraValue2 = s.extraValue2;
    monophonic = s.monophonic;
}

void StepEditModel::pushUndo() {
    undoStack.push_back(snapshot());
    // Drops the oldest entry once the limit is passed.
    if (undoStack.size() > kUndoLimit) undoStack.erase(undoStack.begin());
    // A fresh edit starts a new line of history, so the undone states no longer follow from it.
    redoStack.clear();
}

void StepEditModel::undo() {
    if (dragActive || undoStack.empty()) return;
    // The current state is saved first because restore overwrites it. The entry is moved from and
    // then popped, so its lists are not copied.
    redoStack.push_back(snapshot());
    restore(std::move(undoStack.back()));
    undoStack.pop_back();
    changed = 1;
}

void StepEditModel::redo() {
    if (dragActive || redoStack.empty()) return;
    undoStack.push_back(snapshot());
    restore(std::move(redoStack.back()));
    redoStack.pop_back();
    changed = 1;
}

uint32_t StepEditModel::takeId() {
    return nextId++;
}

// Returns the id of the new or already present step, or 0 when nothing was placed. An occupied
// cell keeps its step, id and parameters and takes only the new velocity, clamped to 1..127, and
// the selection if asked.
uint32_t StepEditModel::addStep(int32_t column, int32_t row, int32_t velocity, bool select) {
    if (column < 0 || column >= stepCount_ || row < 0 || row >= kMaxRows) return 0;
    editRule();
    const uint8_t v = uint8_t(clampInt(velocity, 1, 127));
    const int32_t at = findStep(column, row);
    if (at >= 0) {
        EditStep& s = steps[size_t(at)];
        s.velocity = v;
        if (select) s.selected = 1;
        return s.id;
    }
    if (int32_t(steps.size()) >= kMaxSteps) return 0;
    EditStep s;
    s.step = column;
    s.row = int16_t(row);
    s.velocity = v;
    std::copy(std::begin(defaultParams), std::end(defaultParams), s.params);
    s.id = takeId();
    s.selected = select ? 1 : 0;
    steps.push_back(s);
    if (monophonic) {
        const uint32_t id = s.id;
        // In monophonic mode the new step replaces the rest of its column. It is told apart by id,
        // since the column is the same for all of them.
        std::erase_if(steps, [&](const EditStep& e) { return e.step == column && e.id != id; });
    }
    return s.id;
}

void StepEditModel::removeStep(int32_t column, int32_t row) {
    const int32_t at = findStep(column, row);
    if (at < 0) return;
    editRule();
    steps.erase(steps.begin() + at);
}

void StepEditModel::removeColumn(int32_t column) {
    editRule();
    std::erase_if(steps, [&](const EditStep& s) { return s.step == column; });
}

void StepEditModel::setVelocity(int32_t column, int32_t row, int32_t value) {
    const int32_t at = findStep(column, row);
    if (at < 0) return;
    const uint8_t v = uint8_t(clampInt(value, 1, 127));
    // Compared after clamping, so asking for 200 on a step already at 127 is no edit and adds no
    // undo entry.
    if (steps[size_t(at)].velocity == v) return;
    editRule();
    steps[size_t(at)].velocity = v;
}

void StepEditModel::setRatchet(int32_t column, int32_t row, int32_t count) {
    const int32_t at = findStep(column, row);
    if (at < 0) return;
    const uint8_t r = uint8_t(clampInt(count, 1, 8));
    if (steps[size_t(at)].ratchet == r) return;
    editRule();
    steps[size_t(at)].ratchet = r;
}

void StepEditModel::clearAll() {
    if (steps.empty()) return;
    editRule();
    steps.clear();
}

void StepEditModel::deleteSelected() {
    // Tested before editRule, so an empty selection costs no undo entry.
    if (selectedCount() == 0) return;
    editRule();
    std::erase_if(steps, [](const EditStep& s) { return s.selected != 0; });
}

int32_t StepEditModel::findStep(int32_t column, int32_t row) const {
    // Scans in list order, so with two steps on one cell the earlier one is found.
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == column && steps[i].row == row) return int32_t(i);
    return -1;
}

int32_t StepEditModel::selectedCount() const {
    int32_t n = 0;
    for (const EditStep& s : steps) n += s.selected ? 1 : 0;
    return n;
}

// Changing the selection gives up the steps set aside by a merge, without an undo entry, and
// raises the revision so that a stored value shows the selection was touched.
void StepEditModel::selectionPreamble() {
    if (!setAside.empty()) {
        setAside.clear();
        changed = 1;
    }
    ++selectionRevision;
}

void StepEditModel::selectStep(int32_t column, int32_t row, bool toggle) {
    selectionPreamble();
    if (!toggle) {
        ++selectionRevision;
        for (EditStep& s : steps) s.selected = 0;
    }
    const int32_t at = findStep(column, row);
    // A plain click on an empty cell still clears the selection, because that happened above.
    if (at < 0) return;
    EditStep& s = steps[size_t(at)];
    s.selected = toggle ? uint8_t(s.selected ? 0 : 1) : uint8_t(1);
}

void StepEditModel::selectRect(int32_t columnA, int32_t columnB, int32_t rowA, int32_t rowB, int32_t mode) {
    selectionPreamble();
    if (mode == 0) {
        ++selectionRevision;
        for (EditStep& s : steps) s.selected = 0;
    }
    // The corners may come in any order, and both edges count as inside.
    const int32_t c0 = std::min(columnA, columnB), c1 = std::max(columnA, columnB);
    const int32_t r0 = std::min(rowA, rowB), r1 = std::max(rowA, rowB);
    for (EditStep& s : steps) {
        if (s.step < c0 || s.step > c1 || s.row < r0 || s.row > r1) continue;
        // Mode 2 flips the steps inside; the other modes select them, and only mode 0 cleared the
        // rest first.
        s.selected = mode == 2 ? uint8_t(s.selected ? 0 : 1) : uint8_t(1);
    }
}

void StepEditModel::selectAll() {
    selectionPreamble();
    for (EditStep& s : steps) s.selected = 1;
}

void StepEditModel::deselectAll() {
    selectionPreamble();
    for (EditStep& s : steps) s.selected = 0;
}

void StepEditModel::invertSelection() {
    selectionPreamble();
    for (EditStep& s : steps) s.selected = s.selected ? 0 : 1;
}

// The pair scan runs over a dense copy of the cells' keys (column, and row
// when byRow), kept in step with the steps.
void StepEditModel::mergePairs(bool byRow, bool keepCovered) {
    std::vector<uint64_t> keys(steps.size());
    // The step sits above the low 16 bits and the row within them, so different cells get
    // different keys: step 3, row 5 gives 0x30005. Without byRow the low bits are 0 and a whole
    // column shares one key.
    for (size_t k = 0; k < steps.size(); ++k)
        keys[k] = uint64_t(uint32_t(steps[k].step)) << 16 | (byRow ? uint16_t(steps[k].row) : 0u);
    for (size_t i = 0; i < steps.size(); ++i) {
        // j is not advanced after a removal, since the next element slides into its place.
        for (size_t j = i + 1;;) {
            j = size_t(std::find(keys.begin() + ptrdiff_t(j), keys.end(), keys[i]) - keys.begin());
            if (j >= keys.size()) break;
            const bool later = laterWins(steps[i], steps[j]);
            // When the selection differs, the selected step wins, so what is set aside is the
            // unselected loser. An unselected step at velocity 100 yields to a later selected one
            // at 60.
            if (keepCovered && (steps[i].selected != 0) != (steps[j].selected != 0))
                setAside.push_back(later ? steps[i] : steps[j]);
            // The winner takes the earlier slot, whose key still fits because both keys were
            // equal. Both lists must then lose the same index to stay aligned.
            if (later) steps[i] = steps[j];
            steps.erase(steps.begin() + ptrdiff_t(j));
            keys.erase(keys.begin() + ptrdiff_t(j));
        }
    }
}

void StepEditModel::mergeColumns() {
    if (monophonic) mergePairs(false, false);
}

void StepEditModel::replaceSteps(std::vector<EditStep>&& list) {
    // Existing steps on the same cells go first, so the incoming ones replace them whatever their
    // velocity. In monophonic mode the merge then judges the rest of the column, where an older
    // step in another row can still win by selection or velocity.
    std::erase_if(steps, [&](const EditStep& s) {
        for (const EditStep& e : list)
            if (e.step == s.step && e.row == s.row) return true;
        return false;
    });
    steps.insert(steps.end(), list.begin(), list.end());
    mergeColumns();
}

void StepEditModel::shiftRow(EditStep& s, int32_t offset) const {
    const int64_t rows = rowCount_;
    if (rows <= 0) return;
    const int64_t p = int64_t(s.row) + offset;
    if (!octaveWrap) {
        // The added rows keep the remainder from being negative: with 16 rows, position -1 becomes
        // 15.
        s.row = int16_t(((p % rows) + rows) % rows);
        return;
    }
    // An octave that is unset or not smaller than the grid falls back to the full row count.
    const int64_t band = (rowsPerOctave > 0 && rowsPerOctave < rows) ? rowsPerOctave : rows;
    const int64_t u = rows - 1 - p; // distance from the bottom row
    if (u >= 0 && u < rows) {
        s.row = int16_t(p);
        return;
    }
    const int64_t k = u >= 0 ? u / band : -((-u + band - 1) / band); // floor(u / band)
    // Leaves the row within the bottom band. With 24 rows and a band of 12, moving row 23 down by
    // one gives p 24, u -1 and k -1, so it lands on row 12 with the octave one lower.
    s.row = int16_t(p + band * k);
    // The octave cycles through -1, 0 and 1, so raising 1 by one gives -1.
    s.octave = int8_t((((s.octave + 1 + k) % 3) + 3) % 3 - 1);
}

} // namespace qv::seq
