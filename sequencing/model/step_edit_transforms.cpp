// Transforms, drags and the clipboard of the step edit model.
#include <algorithm>
#include <utility>

#include "sequencing/model/step_edit_model.h"

namespace qv::seq {

namespace {

// In C++ the remainder of a negative number is negative, so count is added and the remainder taken
// again: column -1 of 16 gives -1, then 15. The 64-bit argument lets callers add offsets without
// overflow.
int32_t wrapColumn(int64_t column, int32_t count) {
    if (count <= 0) return 0;
    return int32_t(((column % count) + count) % count);
}

} // namespace

// With nothing selected, every step counts as affected. Walking from the back keeps the indices
// still to be visited valid after each erase, and leaves the returned list in reverse order.
std::vector<EditStep> StepEditModel::takeAffected() {
    const bool onlySelected = selectedCount() > 0;
    std::vector<EditStep> taken;
    for (size_t i = steps.size(); i-- > 0;) {
        if (onlySelected && !steps[i].selected) continue;
        taken.push_back(steps[i]);
        steps.erase(steps.begin() + ptrdiff_t(i));
    }
    return taken;
}

void StepEditModel::duplicateSelection() {
    int32_t lo = kMaxColumns, hi = -1;
    for (const EditStep& s : steps) {
        if (!s.selected) continue;
        lo = std::min(lo, s.step);
        hi = std::max(hi, s.step);
    }
    if (hi < 0) return;
    const int32_t span = hi - lo + 1;
    // Selected columns 2 to 5 span 4, so the limit is 5 + 4 + 1 = 10 and the copies land in 6 to
    // 9. With fixedLength the present count is the limit instead.
    const int32_t limit = fixedLength ? stepCount_ : std::clamp(hi + span + 1, 1, kMaxColumns);
    const bool fits = std::any_of(steps.begin(), steps.end(),
                                  [&](const EditStep& s) { return s.selected && s.step + span < limit; });
    if (!fits) return;
    editRule();
    stepCount_ = std::max(stepCount_, limit);
    std::vector<EditStep> copies;
    for (EditStep& s : steps) {
        if (!s.selected) continue;
        s.selected = 0;
        if (s.step + span >= stepCount_) continue;
        EditStep c = s;
        c.step += span;
        c.id = takeId();
        c.selected = 1;
        copies.push_back(c);
    }
    replaceSteps(std::move(copies));
}

void StepEditModel::reverse() {
    if (steps.empty()) return;
    editRule();
    std::vector<uint8_t> tied(size_t(stepCount_), 0); // columns holding a tie before the change
    for (const EditStep& s : steps)
        if ((s.flags & kTieFlag) && s.step >= 0 && s.step < stepCount_) tied[size_t(s.step)] = 1;
    std::vector<EditStep> list = takeAffected();
    for (EditStep& s : list) {
        // A tie points to the next column, so mirroring must hand it to the step on its other
        // side. With 16 columns, a tie in 3 joins it to 4; they land in 12 and 11, and the step
        // now in 11 carries the tie.
        const bool tie = tied[size_t(wrapColumn(int64_t(s.step) - 1, stepCount_))] != 0;
        s.step = stepCount_ - 1 - s.step;
        s.flags = uint8_t(tie ? (s.flags | kTieFlag) : (s.flags & ~kTieFlag));
    }
    replaceSteps(std::move(list));
}

void StepEditModel::rotate(int32_t columnOffset) {
    if (steps.empty()) return;
    editRule();
    std::vector<EditStep> list = takeAffected();
    for (EditStep& s : list) s.step = wrapColumn(int64_t(s.step) + columnOffset, stepCount_);
    replaceSteps(std::move(list));
}

void StepEditModel::transpose(int32_t rowOffset) {
    if (steps.empty() || rowOffset == 0) return;
    editRule();
    std::vector<EditStep> list = takeAffected();
    for (EditStep& s : list) shiftRow(s, rowOffset);
    replaceSteps(std::move(list));
}

void StepEditModel::flatten() {
    int32_t top = kMaxRows;
    for (const EditStep& s : steps)
        if (s.selected) top = std::min<int32_t>(top, s.row);
    // Rows end at 127, so kMaxRows here means that nothing is selected. Unlike reverse and
    // transpose, flatten then does nothing rather than taking every step.
    if (top == kMaxRows) return;
    editRule();
    for (EditStep& s : steps)
        if (s.selected) s.row = int16_t(top);
    mergePairs(true, false);
    mergeColumns();
}

void StepEditModel::beginDrag() {
    if (dragActive) return;
    // The snapshot comes first, while the steps covered by the last drag are still apart. They
    // then rejoin the list, so one reappears when the step covering it moves away.
    pushUndo();
    steps.insert(steps.end(), setAside.begin(), setAside.end());
    setAside.clear();
    dragOrigin = steps;
    dragActive = 1;
    dragApplied = 0;
    changed = 1;
}

void StepEditModel::applyDrag(int32_t columnOffset, int32_t rowOffset) {
    dragStepDelta = columnOffset;
    dragRowDelta = rowOffset;
    dragApplied = 1;
    // Each call starts over from dragOrigin, so offsets count from the start of the drag: 2 and
    // then 3 ends 3 columns away, not 5.
    steps = dragOrigin;
    setAside.clear();
    for (EditStep& s : steps) {
        if (!s.selected) continue;
        s.step = wrapColumn(int64_t(s.step) + columnOffset, stepCount_);
        shiftRow(s, rowOffset);
    }
    mergePairs(!monophonic, true);
    changed = 1;
}

void StepEditModel::dragTo(int32_t columnOffset, int32_t rowOffset) {
    if (!dragActive) return;
    // The deltas outlive a drag, so dragApplied tells whether they belong to the steps as they
    // stand.
    if (dragApplied && dragStepDelta == columnOffset && dragRowDelta == rowOffset) return;
    applyDrag(columnOffset, rowOffset);
}

void StepEditModel::duplicateInDrag() {
    if (!dragActive) return;
    // The count is fixed up front so that the appended copies are not copied again. At the step
    // limit, a step without a copy stays selected and moves itself.
    const size_t count = dragOrigin.size();
    for (size_t i = 0; i < count; ++i) {
        if (!dragOrigin[i].selected || int32_t(dragOrigin.size()) >= kMaxSteps) continue;
        EditStep copy = dragOrigin[i];
        dragOrigin[i].selected = 0;
        copy.id = takeId();
        copy.selected = 1;
        dragOrigin.push_back(copy);
    }
    dragApplied = 0;
    changed = 1;
}

void StepEditModel::revertDrag() {
    if (!dragActive) return;
    steps = dragOrigin;
    // The origin holds every step the drag began with, covered ones too.
    setAside.clear();
    dragApplied = 0;
    changed = 1;
}

void StepEditModel::endDrag() {
    dragActive = 0;
    dragOrigin.clear();
}

bool StepEditModel::moveSelectionBy(int32_t columnOffset, int32_t rowOffset) {
    if (selectedCount() == 0) return false;
    beginDrag();
    dragTo(columnOffset, rowOffset);
    endDrag();
    return true;
}

void StepEditModel::copySelection() {
    clipboard.clear();
    const bool onlySelected = selectedCount() > 0;
    int32_t column = kMaxColumns, row = kMaxRows;
    for (const EditStep& s : steps) {
        if (onlySelected && !s.selected) continue;
        column = std::min(column, s.step);
        row = std::min<int32_t>(row, s.row);
    }
    if (column == kMaxColumns) return;
    // Cells at column 4, row 7 and column 6, row 5 give the corner 4, 5 and are stored as 0, 2 and
    // 2, 0.
    clipboardStep = column;
    clipboardRow = row;
    for (const EditStep& s : steps) {
        if (onlySelected && !s.selected) continue;
        EditStep c = s;
        c.step -= column;
        c.row = int16_t(c.row - row);
        c.selected = 0;
        clipboard.push_back(c);
    }
}

void StepEditModel::cutSelection() {
    copySelection();
    // With nothing selected the whole pattern has been copied, but nothing is removed.
    if (selectedCount() == 0) return;
    editRule();
    std::erase_if(steps, [](const EditStep& s) { return s.selected != 0; });
}

void StepEditModel::paste(int32_t columnOffset, int32_t rowOffset) {
    if (clipboard.empty()) return;
    editRule();
    setAside.clear();
    ++selectionRevision;
    for (EditStep& s : steps) s.selected = 0;
    std::vector<EditStep> gathered;
    for (const EditStep& e : clipboard) {
        if (steps.size() + gathered.size() >= size_t(kMaxSteps)) break;
        // The offsets place the block's corner, so clipboardStep and clipboardRow put it back
        // where it came from. Cells that fall outside the limits are left out one by one.
        const int64_t c = int64_t(columnOffset) + e.step;
        const int64_t r = int64_t(rowOffset) + e.row;
        if (c < 0 || c >= stepCount_ || r < 0 || r >= kMaxRows) continue;
        EditStep s = e;
        s.step = int32_t(c);
        s.row = int16_t(r);
        // Clipboard text may carry ratchet 0, which no step of a pattern has.
        if (s.ratchet == 0) s.ratchet = 1;
        s.id = takeId();
        s.selected = 1;
        gathered.push_back(s);
    }
    replaceSteps(std::move(gathered));
}

} // namespace qv::seq
