// The spectrum view's share of a UI frame on a 1920 x 400 plot: the grid
// with its ticks kept (the usual frame) and rebuilt (a zoom every frame),
// the keyboard strip, and the peak search with its labels over a noisy
// spectrum of 4097 bins, with the registry's placeholder font for the texts.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "analyzers/keyboard_strip.h"
#include "analyzers/peak_labels.h"
#include "analyzers/spectrum_grid.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"

namespace {

using namespace qv;

// 8192 / 2 + 1, the bin count of a real transform of 8192 points; over 0 to 24000 Hz that is about
// 5.86 Hz a bin.
constexpr uint32_t kBins = 4097;

struct Stage {
    Stage() : spectrum(kBins) {
        context = DrawContext::create(nullptr, nullptr);
        DrawContext::setCurrent(context);
        list.listHandle = context->allocateList(0);
        // The fixed seed gives each Stage the same noise, so the benchmarks draw the same
        // spectrum.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-100.0f, -70.0f);
        for (float& v : spectrum) v = u(rng);
        // Bins 40, 437 and so on up to 4010: 11 peaks at -20, at least 50 above the noise around
        // them.
        for (uint32_t k = 40; k < kBins; k += 397) spectrum[k] = -20.0f;
        root.setRect({0, 0, 1920, 400});
        root.setLogFrequency(true);
        root.setRangeY(-120.0f, 6.0f);
        PlotDataDescriptor d;
        d.channel0 = spectrum.data();
        d.channelCount = 1;
        d.length = kBins;
        d.spectral = 1;
        root.setSpectrumData(d, true, {0.0, 24000.0}, {20.0, 20000.0});
        root.setBottomInset(34);
        root.addLayer(&grid);
        root.addLayer(&keyboard);
        root.addLayer(&labels);
        labels.sampleRate = 48000;
        // One full paint before the timed loops, so that they don't count the layers' first paint.
        paint();
    }
    ~Stage() {
        // The layers are declared after root and so are destroyed before it; removing them here
        // leaves root no pointers to dead layers.
        root.layers().removeAll();
        // The list member is destroyed only after this body has destroyed the context its handle
        // came from, so it is emptied while that context still exists.
        list.clear();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    void paint() {
        list.clear();
        PaintProps props;
        root.onPaint(list, props);
    }
    // Declared first, so it is set up before the plot and its layers and outlives them.
    ScopedWidgetContext scoped;
    DrawContext* context = nullptr;
    DrawList list;
    std::vector<float> spectrum;
    QVWaveformPlotRoot root;
    PlotLayerLogFreqGrid grid;
    PianoKeyboardLayer keyboard;
    PlotLayerPeakLabels labels;
};

void BM_GridKeptTicks(benchmark::State& state) {
    Stage s;
    s.keyboard.setEnabled(false);
    s.labels.setEnabled(false);
    const jx::Rect plot = s.root.getPlotRect();
    for (auto _ : state) {
        // Emptied each frame, or the commands of earlier iterations would pile up.
        s.list.clear();
        s.grid.paintUnder(s.list, plot);
    }
    state.counters["lines"] = double(s.grid.frequencyTicks.lines.size());
}
BENCHMARK(BM_GridKeptTicks);

void BM_GridRebuiltTicks(benchmark::State& state) {
    Stage s;
    const jx::Rect plot = s.root.getPlotRect();
    double hi = 20000;
    for (auto _ : state) {
        // Runs 15000, 15001 and on to 19001, then back to 15000, so the range differs from the
        // previous frame's in every iteration and kept ticks can't be reused.
        hi = hi > 19000 ? 15000 : hi + 1;
        s.root.setVisibleValueRange(20, hi);
        s.list.clear();
        s.grid.paintUnder(s.list, plot);
    }
}
BENCHMARK(BM_GridRebuiltTicks);

void BM_KeyboardStrip(benchmark::State& state) {
    Stage s;
    const jx::Rect plot = s.root.getPlotRect();
    for (auto _ : state) {
        s.list.clear();
        s.keyboard.paintOver(s.list, plot);
    }
}
BENCHMARK(BM_KeyboardStrip);

void BM_PeakLabels(benchmark::State& state) {
    Stage s;
    const jx::Rect plot = s.root.getPlotRect();
    for (auto _ : state) {
        s.list.clear();
        s.labels.paintOver(s.list, plot);
    }
    // The labels of the last frame painted; the spectrum and range stay the same throughout the
    // loop.
    state.counters["labels"] = double(s.labels.placed.size());
}
BENCHMARK(BM_PeakLabels);

} // namespace

BENCHMARK_MAIN();
