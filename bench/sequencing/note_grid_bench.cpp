// The note grid with 1024 notes (the model's cap) in a one-bar view: one
// paint into a draw list, one MouseMove step of a drag of 1000 selected
// notes through onEvent, and the release followed by undo. Floor: each
// under 4 ms.
#include <benchmark/benchmark.h>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "sequencing/note_grid.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/style/paint_props.h"

namespace {

using qv::QVNoteGrid;
using qv::WidgetEvent;
using qv::seq::NoteGridModel;

constexpr int64_t kThirtySecond = NoteGridModel::kWholeNote / 32;

// 32 columns of 32 pitches, the first 1000 selected.
void fill(NoteGridModel& m) {
    for (int32_t i = 0; i < NoteGridModel::kMaxNotes; ++i)
        m.addNote(40 + i % 32, int64_t(i / 32) * kThirtySecond, kThirtySecond, uint8_t(1 + i % 127),
                  i < 1000);
    m.undoStack.clear();
}

struct Bench {
    Bench() {
        context = qv::DrawContext::create(nullptr, nullptr);
        qv::DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
        fill(model);
        grid.setModel(&model);
        grid.visibleSpan = NoteGridModel::kWholeNote;
        grid.visibleRows = 32;
        grid.setRect({0, 0, 1600, 768});
        grid.drawMode = false;
    }
    ~Bench() {
        grid.setModel(nullptr);
        list.clear();
        qv::DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    void send(uint32_t type, int32_t x, int32_t y) {
        WidgetEvent e(type);
        e.target = &grid;
        e.button = 1;
        e.x = x, e.y = y;
        grid.onEvent(e);
    }
    // A press in the middle of the first (selected) note.
    void press() {
        const int32_t y = int32_t(grid.view.yOfPitch(model.notes[0].pitch)) + 2;
        send(qv::kEventMouseDown, int32_t(grid.view.xOf(model.notes[0].start)) + 20, y);
    }
    qv::ScopedWidgetContext scoped;
    qv::DrawContext* context = nullptr;
    qv::DrawList list;
    NoteGridModel model;
    QVNoteGrid grid;
};

void BM_NoteGridPaint(benchmark::State& state) {
    Bench b;
    qv::PaintProps props;
    for (auto _ : state) {
        b.list.clear();
        b.grid.onPaint(b.list, props);
        benchmark::ClobberMemory();
    }
    state.counters["notes"] = double(b.model.notes.size());
}
BENCHMARK(BM_NoteGridPaint)->Unit(benchmark::kMicrosecond);

// Each step moves the selection to a new offset, so every step rebuilds.
void BM_NoteGridDragStep(benchmark::State& state) {
    Bench b;
    b.press();
    const int32_t y = int32_t(b.grid.view.yOfPitch(b.model.notes[0].pitch)) + 2;
    int32_t x = 20;
    for (auto _ : state) {
        x = x == 20 ? 120 : 20;
        b.send(qv::kEventMouseMove, x, y);
        benchmark::DoNotOptimize(b.model.notes.data());
    }
    b.send(qv::kEventMouseUp, x, y);
    state.counters["selected"] = double(b.model.selectedCount());
}
BENCHMARK(BM_NoteGridDragStep)->Unit(benchmark::kMicrosecond);

void BM_NoteGridReleaseAndUndo(benchmark::State& state) {
    Bench b;
    const int32_t y = int32_t(b.grid.view.yOfPitch(b.model.notes[0].pitch)) + 2;
    for (auto _ : state) {
        state.PauseTiming();
        b.press();
        b.send(qv::kEventMouseMove, 120, y);
        state.ResumeTiming();
        b.send(qv::kEventMouseUp, 120, y);
        b.model.undo();
        benchmark::DoNotOptimize(b.model.notes.data());
    }
}
BENCHMARK(BM_NoteGridReleaseAndUndo)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
