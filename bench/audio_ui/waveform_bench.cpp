// Waveform columns over a 10-minute stereo recording at 48 kHz: building
// the peak pyramid, 1,000 random views decimated and painted into a draw
// list, the same views replayed into GPU batches (strokes tessellated), and
// the whole-recording view by the exact scan beside the pyramid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "audio_ui/peak_pyramid.h"
#include "audio_ui/waveform_decimation.h"
#include "audio_ui/waveform_trace.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/renderer.h"
#include "render/tests/recording_renderer.h"

namespace {

using namespace qv;

// Samples per channel: 600 s at 48,000 per second.
constexpr uint32_t kLength = 28800000;
constexpr int32_t kWidth = 2000;

// The two channels and the pyramid built from them, kept together so that views can be decimated
// from either.
struct Recording {
    std::vector<float> left, right;
    PeakPyramid pyramid;
    Recording() : left(kLength), right(kLength) {
        // The seed fixes the generator's sequence, but normal_distribution may turn it into
        // different values on another standard library.
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        for (uint32_t i = 0; i < kLength; ++i) {
            const float t = static_cast<float>(i) / 48000.0f;
            left[i] = 0.5f * std::sin(6.2831853f * 220.0f * t) + noise(rng);
            right[i] = 0.4f * std::sin(6.2831853f * 330.0f * t) + noise(rng);
        }
        // Has to come last, since the pyramid summarises the samples the loop has just written.
        pyramid.build(data(), 16, 2);
    }
    // Passes pointers into the two vectors, not a copy of the samples, so a descriptor must not be
    // used after the Recording is gone.
    PlotDataDescriptor data() const { return {left.data(), right.data(), 2, kLength}; }
};

const Recording& recording() {
    // Built on the first call and shared by the benchmarks after that. They call it before their
    // timed loop, so filling 57.6 million floats stays out of the results.
    static const Recording r;
    return r;
}

std::vector<SampleRange> randomViews() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<SampleRange> views(1000);
    for (SampleRange& v : views) {
        // Spans are spread evenly on a logarithmic scale, so close and wide views are equally
        // common: a draw of 0 gives 500 samples, 0.5 gives 500 * sqrt(57600) = 120,000, and draws
        // near 1 approach the whole recording.
        const double span = 500.0 * std::pow(kLength / 500.0, unit(rng));
        // The start is drawn from what the span leaves free, so a view never runs past the end of
        // the recording.
        const double start = unit(rng) * (kLength - span);
        v = {start, start + span};
    }
    return views;
}

void BM_PyramidBuild(benchmark::State& state) {
    const Recording& r = recording();
    // Kept across iterations, so builds after the first replace levels that are already there.
    PeakPyramid p;
    for (auto _ : state) {
        p.build(r.data(), 16, 2);
        benchmark::DoNotOptimize(p.levels.data());
    }
}
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond);

// A draw context current on this thread with one root list; its renderer
// side is the tests' recording renderer, whose batch hand-over counts what
// it gets and gives the pages back.
struct TraceTarget {
    TraceTarget() {
        context = DrawContext::create(nullptr, nullptr);
        RendererCallbacks cb = makeRendererCallbacks(&renderer, nullptr, nullptr);
        // The user pointer becomes this object instead of the renderer, so the callbacks below
        // cast it back to TraceTarget and forward to the member renderer where needed. The
        // object's address must therefore stay the same while the context lives.
        cb.user = this;
        cb.renderBatches = [](void* user, DrawContext& c) {
            auto& self = *static_cast<TraceTarget*>(user);
            ViewportFrame& f = c.frame();
            // The totals grow over successive frames and are not reset here.
            self.batches += f.batchCount;
            for (uint32_t i = 0; i < f.batchCount; ++i) self.vertices += f.batches[i].vertexCount;
            // Pages and the index buffer are returned within the callback, so a pass of 1,000
            // frames does not pile up buffers.
            for (uint32_t i = 0; i < f.pageCount; ++i) c.releasePageBlocks(i);
            c.releaseIndexBuffer(f.currentIndexBuffer);
        };
        cb.createTexture = [](void* user, const TextureEntry& e, const void* px) {
            return static_cast<TraceTarget*>(user)->renderer.createTexture(e, px);
        };
        cb.deleteTexture = [](void* user, void* t) {
            static_cast<TraceTarget*>(user)->renderer.deleteTexture(t);
        };
        cb.updateTexture = [](void* user, const TextureEntry& e, int32_t x, int32_t y, int32_t w, int32_t h,
                              uint32_t stride, const void* px) {
            return static_cast<TraceTarget*>(user)->renderer.updateTexture(e, x, y, w, h, stride, px);
        };
        // These have no forwarding version here. Anything left in them would get a TraceTarget
        // where it expects the renderer.
        cb.queryLimits = nullptr;
        cb.createMesh = nullptr;
        cb.deleteBuffer = nullptr;
        cb.detach = nullptr;
        context->setRendererCallbacks(cb);
        DrawContext::setCurrent(context);
        // The handle ties the list to this context; replay() names the list by the same handle.
        list.listHandle = context->allocateList(2);
        style.fillTopColour = 0xFF2080FFu;
        style.fillBottomColour = 0xFF1040A0u;
        style.upperEdgeColour = style.lowerEdgeColour = 0xFFFFFFFFu;
    }
    ~TraceTarget() {
        // The list is cleared while its context is still current and alive, and the context is
        // destroyed last. The renderer, being a member, outlives this body and can still serve
        // callbacks made by destroy().
        list.clear();
        DrawContext::setCurrent(nullptr);
        context->destroy();
    }
    // Both channels decimated (pyramid where it applies, scan limit 40
    // otherwise) and painted as plain bands with fill and both edges.
    void record(const Recording& r, const SampleRange& v) {
        // Fills c0 and c1 for this view, overwriting the columns of the one before.
        decimateChannelsFromPeaks(r.data(), r.pyramid, v, c0, c1, kDrawModeLinear, 40, nullptr);
        list.clear();
        // The channels sit one above the other, at y 0 to 200 and 200 to 400, which together fill
        // the 400-pixel frame that replay() opens.
        columnsToPixels(list, {0, 0, kWidth, 200}, -1.0f, 1.0f, c0.data(), kWidth, style);
        columnsToPixels(list, {0, 200, kWidth, 200}, -1.0f, 1.0f, c1.data(), kWidth, style);
    }
    // Draws what the last record() left in the list as one complete frame. The batches reach the
    // renderBatches callback above, which adds them to the totals.
    void replay() {
        context->beginViewportFrame(kWidth, 400, 1.0f);
        context->replayList(list.listHandle);
        context->endViewportFrame();
        context->nextFrame();
    }

    test::RecordingRenderer renderer;
    DrawContext* context = nullptr;
    DrawList list;
    PixelColumns c0{PixelColumns(kWidth)}, c1{PixelColumns(kWidth)};
    TraceStyle style;
    uint64_t batches = 0, vertices = 0;
};

// Per-view times of one pass over the 1,000 views, in milliseconds: the
// median and the slowest go to the counters.
template <class F> void timeViews(benchmark::State& state, F&& perView) {
    const std::vector<SampleRange> views = randomViews();
    std::vector<double> ms(views.size());
    for (auto _ : state) {
        for (size_t i = 0; i < views.size(); ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            perView(views[i]);
            // Each pass overwrites the times of the last one, so with more than one iteration the
            // counters would describe the final pass alone.
            ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    std::sort(ms.begin(), ms.end());
    // For 1,000 sorted times this is index 500, the upper of the two middle values.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["slowest_ms"] = ms.back();
}

void BM_DecimateAndPaintViews(benchmark::State& state) {
    const Recording& r = recording();
    TraceTarget target;
    timeViews(state, [&](const SampleRange& v) {
        target.record(r, v);
        benchmark::DoNotOptimize(target.c1.data());
    });
}
// One iteration is one pass over the views, which is what the counters describe; the three
// repetitions show how much they vary.
BENCHMARK(BM_DecimateAndPaintViews)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ViewsReplayedIntoBatches(benchmark::State& state) {
    const Recording& r = recording();
    TraceTarget target;
    timeViews(state, [&](const SampleRange& v) {
        target.record(r, v);
        target.replay();
    });
    // The target is new for each run of this function, so a repetition's totals start from zero.
    state.counters["batches"] = double(target.batches);
    state.counters["vertices"] = double(target.vertices);
}
BENCHMARK(BM_ViewsReplayedIntoBatches)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_WholeViewExactScan(benchmark::State& state) {
    const Recording& r = recording();
    PixelColumns c0(kWidth), c1(kWidth);
    for (auto _ : state) {
        // Each of the 2,000 columns covers 14,400 samples per channel, so this is the costly case
        // the pyramid is measured against.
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
// Reported in microseconds, while the exact scan is in milliseconds; convert before comparing the
// two.
BENCHMARK(BM_WholeViewPyramid)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
