// The piano roll with 100,000 notes in a 1600 x 900 roll: one full paint
// into a draw list at a four-bar view (floor 4 ms), and the same with every
// note in view after "Zoom out far" (floor 16 ms).
#include <benchmark/benchmark.h>

#include "bench/sequencing/piano_roll_bench_roll.h"

namespace {

constexpr int64_t kStep = qv::seq::kPrSixteenth;

struct Bench : bench::PianoRollBench {
    Bench() {
        qv::seq::PianoRollDocument& d = *roll.document;
        for (int32_t i = 0; i < 100000; ++i) {
            qv::seq::PianoRollNote n;
            n.id = uint32_t(i + 1);
            n.pitch = uint8_t(36 + (i * 7) % 48);
            n.start = int64_t(i) * kStep / 8; // 781 bars: all in view at the widest zoom
            n.length = kStep;
            n.color = uint8_t(i % 16);
            n.velocity = uint8_t(1 + i % 127);
            if (i % 10 == 0) n.setSelected(true);
            d.notes.push_back(n);
        }
        finishDocument(100001);
    }
};

void BM_PianoRollPaintFourBars(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.paint();
        benchmark::ClobberMemory();
    }
    state.counters["span_bars"] = double(b.roll.visibleSpan()) / double(qv::seq::kPrWholeNote);
}
BENCHMARK(BM_PianoRollPaintFourBars)->Unit(benchmark::kMicrosecond);

void BM_PianoRollPaintEveryNote(benchmark::State& state) {
    Bench b;
    b.roll.runCommand(118);
    for (auto _ : state) {
        b.paint();
        benchmark::ClobberMemory();
    }
    int32_t first = 0, last = 0;
    b.roll.document->visibleNoteRange(0, b.roll.visibleSpan(), first, last);
    state.counters["notes_in_view"] = double(last - first);
}
BENCHMARK(BM_PianoRollPaintEveryNote)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
