// The piano-roll document at the size the mouse tools must handle within a
// frame: 100,000 notes with 1,000 selected, inside an open continuous edit.
// Floor: each step below (a drag step, a commit, an undo, a redo, a
// quantize or a chop over the selection) stays under 6 ms.
#include <benchmark/benchmark.h>

#include "sequencing/model/piano_roll_document.h"

namespace {

using qv::seq::ChopParams;
using qv::seq::PianoRollDocument;
using qv::seq::PianoRollNote;
using qv::seq::QuantizeParams;

constexpr int64_t k16 = qv::seq::kPrSixteenth;

// Four notes per 16th over 48 pitches; every hundredth note selected and
// set slightly off the grid, so a quantize has work to do.
PianoRollDocument bigDocument() {
    PianoRollDocument d;
    d.notes.reserve(100000);
    for (int32_t i = 0; i < 100000; ++i) {
        PianoRollNote n;
        n.start = int64_t(i / 4) * k16 + (i % 100 == 0 ? k16 / 5 : 0);
        n.length = 2 * k16;
        n.pitch = uint8_t(36 + (i * 7) % 48);
        n.id = uint32_t(i + 1);
        n.setSelected(i % 100 == 0);
        d.notes.push_back(n);
    }
    d.nextNoteId = 100001;
    d.finishEdit();
    return d;
}

void BM_DragMoveStep(benchmark::State& state) {
    PianoRollDocument d = bigDocument();
    d.beginContinuousEdit("Move");
    int32_t row = 1;
    for (auto _ : state) {
        // moveSelection starts with restoreBase and ends with finishEdit.
        d.moveSelection(row, row * k16, false);
        row = row == 1 ? 2 : 1;
        benchmark::DoNotOptimize(d.notes.data());
    }
    d.commitContinuousEdit();
}
BENCHMARK(BM_DragMoveStep)->Unit(benchmark::kMillisecond);

void BM_CommitAfterMove(benchmark::State& state) {
    PianoRollDocument d = bigDocument();
    for (auto _ : state) {
        state.PauseTiming();
        d.undoStack.clear();
        d.undoBytes = 0;
        d.beginContinuousEdit("Move");
        d.moveSelection(1, k16, false);
        state.ResumeTiming();
        d.commitContinuousEdit();
    }
}
BENCHMARK(BM_CommitAfterMove)->Unit(benchmark::kMillisecond);

void BM_UndoRedo(benchmark::State& state) {
    PianoRollDocument d = bigDocument();
    d.beginContinuousEdit("Move");
    d.moveSelection(1, k16, false);
    d.commitContinuousEdit();
    const bool doUndo = state.range(0) == 0;
    for (auto _ : state) {
        if (doUndo) {
            d.undo();
            state.PauseTiming();
            d.redo();
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            d.undo();
            state.ResumeTiming();
            d.redo();
        }
    }
}
BENCHMARK(BM_UndoRedo)->Arg(0)->Arg(1)->ArgNames({"redo"})->Unit(benchmark::kMillisecond);

void BM_QuantizeSelection(benchmark::State& state) {
    PianoRollDocument d = bigDocument();
    d.beginContinuousEdit("Quantize");
    QuantizeParams p;
    p.mode = 0;
    p.duration = 1.0f;
    for (auto _ : state) {
        d.quantize(p, k16);
        benchmark::DoNotOptimize(d.notes.data());
    }
    d.commitContinuousEdit();
}
BENCHMARK(BM_QuantizeSelection)->Unit(benchmark::kMillisecond);

void BM_ChopSelection(benchmark::State& state) {
    PianoRollDocument d = bigDocument();
    d.beginContinuousEdit("Chop");
    for (auto _ : state) {
        d.chop(ChopParams{}, k16 / 2);
        benchmark::DoNotOptimize(d.notes.data());
    }
    d.commitContinuousEdit();
}
BENCHMARK(BM_ChopSelection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
