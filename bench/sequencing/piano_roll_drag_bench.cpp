// A drag of the selection in a 1600 x 900 piano roll with 100,000 notes
// (2000 bars, pitches 36 to 95, fixed seed) and 1,000 of them selected
// across 20 bars, driven through onEvent with pointer events. Floors: the
// press, each move, the release, undo and redo under 8 ms each; a move
// with the paint of the four-bar view under 12 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/sequencing/piano_roll_bench_roll.h"
#include "ui/core/widget_event.h"

namespace {

constexpr int64_t kBar = qv::seq::kPrWholeNote;
constexpr int64_t kStep = qv::seq::kPrSixteenth;

struct Bench : bench::PianoRollBench {
    Bench() {
        qv::seq::PianoRollDocument& d = *roll.document;
        // Raw mt19937 output reduced with % is the same under each standard library, which the
        // standard's distributions don't promise, so the notes stay comparable between builds.
        std::mt19937 random(20261228u);
        for (int32_t i = 0; i < 100000; ++i) {
            qv::seq::PianoRollNote n;
            n.id = uint32_t(i + 1);
            n.pitch = uint8_t(36 + random() % 60);
            // Fifty notes share a bar: note 50,000 falls in bar 1000, the first selected one. The
            // random step leaves notes within a bar out of time order as they are appended.
            n.start = int64_t(i / 50) * kBar + int64_t(random() % 16) * kStep;
            n.length = kStep * int64_t(1 + random() % 4);
            n.color = uint8_t(i % 16);
            // Bars 1000 to 1019: 50 notes a bar.
            if (i / 50 >= 1000 && i / 50 < 1020) n.setSelected(true);
            d.notes.push_back(n);
        }
        // Has to precede the search below, since it sets the rect and zoom that the scroll and
        // grab calculations read.
        finishDocument(100001);
        // A selected note in the middle of the view: the grab point.
        for (const qv::seq::PianoRollNote& n : d.notes)
            if (n.selected() && n.start >= 1005 * kBar) {
                roll.scrollTime = double(n.start) - double(roll.visibleSpan()) / 2;
                roll.scrollY = (131 - n.pitch) * roll.rowHeight - roll.noteAreaRect.height / 2.0;
                // The grab point is read only after clamping, because its pixels depend on the
                // final scroll position.
                roll.clampView();
                // Half a step past the start lies inside even the shortest note, which is one step
                // long.
                grab = {int32_t(roll.xOfTime(double(n.start) + double(kStep) / 2)),
                        int32_t(roll.yOfRow(n.pitch)) + roll.rowHeight / 2};
                break;
            }
        // Truncating and then adding one always exceeds a step's width: 24.3 pixels would give 25.
        stepPixels = int32_t(double(kStep) * roll.zoomX) + 1;
    }
    void send(uint32_t type, int32_t x, int32_t y) {
        qv::WidgetEvent e(type);
        e.target = &roll;
        e.x = x, e.y = y, e.button = 1;
        roll.onEvent(e);
    }
    void press() { send(qv::kEventMouseDown, grab.x, grab.y); }
    // Alternately one row and one step further, back and forth.
    void move() {
        // Counting before use makes the first move leave the grab point. The phases run 1 up, 2 up
        // and right, 3 right, 0 back at the grab point, so successive moves never repeat a
        // position.
        ++moves;
        const int32_t phase = moves % 4;
        const int32_t dy = phase == 1 || phase == 2 ? -roll.rowHeight : 0;
        const int32_t dx = phase == 2 || phase == 3 ? stepPixels : 0;
        send(qv::kEventMouseMove, grab.x + dx, grab.y + dy);
    }
    // Matches the position of phase 2, however many moves came before.
    void release() { send(qv::kEventMouseUp, grab.x + stepPixels, grab.y - roll.rowHeight); }
    qv::WidgetPoint grab;
    int32_t stepPixels = 1;
    int32_t moves = 0;
};

void BM_PianoRollPressSelectedNote(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.press();
        state.PauseTiming();
        b.release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PianoRollPressSelectedNote)->Unit(benchmark::kMillisecond);

void BM_PianoRollDragMove(benchmark::State& state) {
    Bench b;
    b.press();
    for (auto _ : state) b.move();
    // Read while the button is still down, to show the state during the drag; the undo entries are
    // counted after the release.
    state.counters["selected"] = double(b.roll.document->selectedCount);
    state.counters["edit_open"] = b.roll.document->continuousEdit ? 1 : 0;
    b.release();
    state.counters["entries"] = double(b.roll.document->undoStack.size());
}
BENCHMARK(BM_PianoRollDragMove)->Unit(benchmark::kMillisecond);

void BM_PianoRollDragMoveAndPaint(benchmark::State& state) {
    Bench b;
    b.press();
    for (auto _ : state) {
        b.move();
        b.paint();
        benchmark::ClobberMemory();
    }
    b.release();
}
BENCHMARK(BM_PianoRollDragMoveAndPaint)->Unit(benchmark::kMillisecond);

void BM_PianoRollDragRelease(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        state.PauseTiming();
        b.press();
        b.move();
        b.move();
        state.ResumeTiming();
        b.release();
        state.PauseTiming();
        // Takes the move back untimed, since the next press aims at the same fixed grab point.
        b.roll.document->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PianoRollDragRelease)->Unit(benchmark::kMillisecond);

void BM_PianoRollDragUndoRedo(benchmark::State& state) {
    Bench b;
    b.press();
    b.move();
    b.move();
    b.release();
    // Argument 0 times the undo and 1 the redo. Both branches run command 9 and then 10, so each
    // pass ends with the edit applied again, ready for the next.
    const bool undo = state.range(0) == 0;
    for (auto _ : state) {
        if (!undo) {
            state.PauseTiming();
            b.roll.runCommand(9);
            state.ResumeTiming();
            b.roll.runCommand(10);
        } else {
            b.roll.runCommand(9);
            state.PauseTiming();
            b.roll.runCommand(10);
            state.ResumeTiming();
        }
    }
    state.SetLabel(undo ? "undo" : "redo");
}
BENCHMARK(BM_PianoRollDragUndoRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
