// The wavetable view's column rebuild for a one-minute sample at 48 kHz
// (2,880,000 values) in a 600-pixel view: the whole sample, and views of
// 1 % of it at changing positions (each one a new cache key).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio_ui/wavetable_view.h"

namespace {

using namespace qv;

constexpr int32_t kLength = 2880000;

const std::vector<float>& sample() {
    static const std::vector<float> values = [] {
        std::vector<float> v(static_cast<size_t>(kLength));
        for (int32_t i = 0; i < kLength; ++i) v[size_t(i)] = 0.8f * std::sin(float(i) * 0.0287f);
        return v;
    }();
    return values;
}

void prepare(QVWavetableView& view) {
    view.samples = sample().data();
    view.sampleCount = kLength;
    view.sampleMode = true;
}

void BM_ColumnsWholeSample(benchmark::State& state) {
    QVWavetableView view;
    prepare(view);
    for (auto _ : state) {
        view.markSamplesChanged();
        view.updateColumns(600);
        benchmark::DoNotOptimize(view.columnMaxima()[300]);
    }
}
BENCHMARK(BM_ColumnsWholeSample)->Unit(benchmark::kMillisecond);

void BM_ColumnsOnePercentView(benchmark::State& state) {
    QVWavetableView view;
    prepare(view);
    int32_t step = 0;
    for (auto _ : state) {
        const float start = float(step++ % 99) / 100.0f;
        view.setView(start, start + 0.01f);
        view.updateColumns(600);
        benchmark::DoNotOptimize(view.columnMaxima()[300]);
    }
}
BENCHMARK(BM_ColumnsOnePercentView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
