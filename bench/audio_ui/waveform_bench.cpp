// Waveform columns over a 10-minute stereo recording at 48 kHz: building
// the peak pyramid, 1,000 random views decimated and painted into a draw
// list, and the whole-recording view by the exact scan beside the pyramid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio_ui/peak_pyramid.h"
#include "audio_ui/waveform_decimation.h"
#include "audio_ui/waveform_trace.h"
#include "render/draw_context.h"
#include "render/draw_list.h"

namespace {

using namespace qv;

constexpr uint32_t kLength = 28800000;
constexpr int32_t kWidth = 2000;

struct Recording {
    std::vector<float> left, right;
    PeakPyramid pyramid;
    Recording() : left(kLength), right(kLength) {
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (uint32_t i = 0; i < kLength; ++i) {
            const float t = static_cast<float>(i) / 48000.0f;
            left[i] = 0.5f * std::sin(6.2831853f * 220.0f * t) + noise(rng);
            right[i] = 0.4f * std::sin(6.2831853f * 330.0f * t) + noise(rng);
        }
        pyramid.build(data(), 16, 2);
    }
    PlotDataDescriptor data() const { return {left.data(), right.data(), 2, kLength}; }
};

const Recording& recording() {
    static const Recording r;
    return r;
}

std::vector<SampleRange> randomViews() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<SampleRange> views(1000);
    for (SampleRange& v : views) {
        const double span = 500.0 * std::pow(kLength / 500.0, unit(rng));
        const double start = unit(rng) * (kLength - span);
        v = {start, start + span};
    }
    return views;
}

void BM_PyramidBuild(benchmark::State& state) {
    const Recording& r = recording();
    PeakPyramid p;
    for (auto _ : state) {
        p.build(r.data(), 16, 2);
        benchmark::DoNotOptimize(p.levels.data());
    }
}
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond);

void BM_DecimateAndPaintViews(benchmark::State& state) {
    const Recording& r = recording();
    const std::vector<SampleRange> views = randomViews();
    DrawContext* context = DrawContext::create(nullptr, nullptr);
    DrawContext::setCurrent(context);
    DrawList list;
    list.listHandle = context->allocateList(0);
    PixelColumns c0(kWidth), c1(kWidth);
    TraceStyle style;
    style.fillTopColour = 0xFF2080FFu;
    style.fillBottomColour = 0xFF1040A0u;
    style.upperEdgeColour = style.lowerEdgeColour = 0xFFFFFFFFu;
    size_t i = 0;
    for (auto _ : state) {
        const SampleRange& v = views[i++ % views.size()];
        decimateChannelsFromPeaks(r.data(), r.pyramid, v, c0, c1, kDrawModeLinear, 40, nullptr);
        applyTraceFill(kFillToNone, c0, -1.0f, 1.0f);
        list.clear();
        columnsToPixels(list, {0, 0, kWidth, 200}, -1.0f, 1.0f, c0.data(), kWidth, style);
        columnsToPixels(list, {0, 200, kWidth, 200}, -1.0f, 1.0f, c1.data(), kWidth, style);
        benchmark::DoNotOptimize(c1.data());
    }
    list.clear();
    DrawContext::setCurrent(nullptr);
    context->destroy();
}
BENCHMARK(BM_DecimateAndPaintViews)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(3);

void BM_WholeViewExactScan(benchmark::State& state) {
    const Recording& r = recording();
    PixelColumns c0(kWidth), c1(kWidth);
    for (auto _ : state) {
        decimateChannels(r.data(), {0.0, double(kLength)}, c0, c1, false, kDrawModeLinear, 0, nullptr);
        benchmark::DoNotOptimize(c1.data());
    }
}
BENCHMARK(BM_WholeViewExactScan)->Unit(benchmark::kMillisecond);

void BM_WholeViewPyramid(benchmark::State& state) {
    const Recording& r = recording();
    PixelColumns c0(kWidth), c1(kWidth);
    for (auto _ : state) {
        decimateChannelsFromPeaks(r.data(), r.pyramid, {0.0, double(kLength)}, c0, c1, kDrawModeLinear, 0,
                                  nullptr);
        benchmark::DoNotOptimize(c1.data());
    }
}
BENCHMARK(BM_WholeViewPyramid)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
