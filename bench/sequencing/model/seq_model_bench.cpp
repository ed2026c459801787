// The sequencing models at their limits: every drag step of a step pattern
// or a note list rebuilds the whole state from the drag's origin and
// resolves overlaps pair by pair, so a full pattern is the worst case a
// pointer move meets. Floor: each drag step (and the note drag with its
// undo) stays under 2 ms.
#include <benchmark/benchmark.h>

#include "sequencing/model/note_grid_model.h"
#include "sequencing/model/step_cells_text.h"
#include "sequencing/model/step_edit_model.h"

namespace {

using qv::seq::NoteGridModel;
using qv::seq::StepEditModel;

// 1024 steps over 256 columns and four rows, every other one selected.
StepEditModel fullPattern() {
    StepEditModel m(256, 24);
    m.suspendUndo = 1;
    for (int32_t i = 0; i < 1024; ++i) m.addStep(i % 256, i / 256, 1 + i % 127, i % 2 == 0);
    m.suspendUndo = 0;
    return m;
}

// A drag that lands every selected step on an unselected one (offset 1) and
// then on free cells (offset 2), in turn.
void BM_StepDragTo(benchmark::State& state) {
    StepEditModel m = fullPattern();
    m.beginDrag();
    int32_t offset = 1;
    for (auto _ : state) {
        m.dragTo(offset, 0);
        offset = offset == 1 ? 2 : 1;
        benchmark::DoNotOptimize(m.steps.data());
    }
    m.endDrag();
    state.counters["steps"] = double(m.steps.size() + m.setAside.size());
}
BENCHMARK(BM_StepDragTo)->Unit(benchmark::kMicrosecond);

// 1024 notes over 128 pitches, 1000 of them selected.
NoteGridModel fullList() {
    NoteGridModel m;
    for (int32_t i = 0; i < 1024; ++i)
        m.addNote(i % 128, int64_t(i / 128) * 805306368, 201326592, 100, i < 1000);
    m.undoStack.clear();
    return m;
}

void BM_NoteDragMove(benchmark::State& state) {
    NoteGridModel m = fullList();
    m.beginDrag();
    int64_t delta = 1;
    for (auto _ : state) {
        m.dragMove(int32_t(delta % 3), delta * 100663296);
        delta = delta == 1 ? 2 : 1;
        benchmark::DoNotOptimize(m.notes.data());
    }
    m.endDrag();
}
BENCHMARK(BM_NoteDragMove)->Unit(benchmark::kMicrosecond);

// One whole gesture: begin, one move, end, then undo it.
void BM_NoteDragMoveUndo(benchmark::State& state) {
    NoteGridModel m = fullList();
    for (auto _ : state) {
        m.beginDrag();
        m.dragMove(1, 100663296);
        m.endDrag();
        m.undo();
        benchmark::DoNotOptimize(m.notes.data());
    }
}
BENCHMARK(BM_NoteDragMoveUndo)->Unit(benchmark::kMicrosecond);

void BM_StepCellsWriteAndRead(benchmark::State& state) {
    StepEditModel m = fullPattern();
    m.deselectAll();
    m.copySelection();
    StepEditModel back(256, 24);
    for (auto _ : state) {
        const jx::ImmutableString text = m.writeStepCells();
        benchmark::DoNotOptimize(qv::seq::parseStepCells(back, text.data(), text.length()));
    }
}
BENCHMARK(BM_StepCellsWriteAndRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
