// The analysis processors' costs. First the goal of the spectrum analysis:
// at 8192 and 65536 points no slower than the same analysis built on FFTW,
// both timed interleaved in CPU time of this thread (--goals_only stops
// there). Then the Google Benchmark cases: one spectrum analysis (window,
// transform, levels, publish) beside the same work done with FFTW; the UI thread's
// share of a frame (a feed pull of 8192 new samples into the spectrum
// processor and takeLatestFrame); spectrogram rows at the fastest setting,
// plain and reassigned; one correlation job. The *_pct counters give a cost
// as a percentage of one core at the rate the analyzers run it (30 spectra
// or 750 rows a second); the library prints them with an "s" suffix.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "analyzers/analysis_windows.h"
#include "analyzers/analyzer_threads.h"
#include "analyzers/oscilloscope_processor.h"
#include "analyzers/spectrogram_processor.h"
#include "analyzers/spectrum_processor.h"
#include "fft/fft_backend.h"
#include "testing/bench_timing/interleaved_timing.h"

namespace {

using namespace qv;

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> out(n);
    for (float& v : out) v = u(rng);
    return out;
}

// n samples into a listener, in blocks of 1024 frames on two channels.
void feed(AudioListener& p, const float* x, size_t n) {
    for (size_t done = 0; done < n; done += 1024) {
        AudioBlock b;
        b.channel[0] = b.channel[1] = x + done;
        b.channelCount = 2;
        b.frameCount = uint32_t(std::min<size_t>(1024, n - done));
        p.processBlock(b);
    }
}

// Ours: the processor's own analysis of the newest n samples of noise.
class OurSpectrumAnalysis {
public:
    explicit OurSpectrumAnalysis(int32_t n) : processor_(std::make_unique<SpectrumAnalyzerProcessor>()) {
        processor_->setFftSize(n);
        const std::vector<float> x = noise(size_t(n), 1);
        feed(*processor_, x.data(), x.size());
    }
    void run() {
        state_.lastStart = -1;
        benchmark::DoNotOptimize(processor_->analyzeNext(state_));
        benchmark::DoNotOptimize(processor_->takeLatestFrame());
    }

private:
    std::unique_ptr<SpectrumAnalyzerProcessor> processor_;
    SpectrumWorkerState state_;
};

// FFTW's: the same window (normalised to sum n), fftwf r2c (FFTW_MEASURE),
// single-sided levels scaled 1/n.
class FftwSpectrumAnalysis {
public:
    explicit FftwSpectrumAnalysis(int32_t n)
        : n_(n), window_(size_t(n)), x_(noise(size_t(n), 1)), in_(fftwf_alloc_real(size_t(n))),
          out_(fftwf_alloc_complex(size_t(n / 2 + 1))), bins_(size_t(n / 2 + 1)) {
        fillBlackmanWindow(window_.data(), n);
        double sum = 0.0;
        for (float w : window_) sum += w;
        for (float& w : window_) w = float(w * n / sum);
        plan_ = fftwf_plan_dft_r2c_1d(n, in_, out_, FFTW_MEASURE);
    }
    ~FftwSpectrumAnalysis() {
        fftwf_destroy_plan(plan_);
        fftwf_free(in_);
        fftwf_free(out_);
    }
    FftwSpectrumAnalysis(const FftwSpectrumAnalysis&) = delete;
    FftwSpectrumAnalysis& operator=(const FftwSpectrumAnalysis&) = delete;

    void run() {
        for (int32_t i = 0; i < n_; ++i) in_[i] = x_[size_t(i)] * window_[size_t(i)];
        fftwf_execute(plan_);
        const float scale = 1.0f / float(n_);
        for (int32_t k = 0; k <= n_ / 2; ++k) {
            const float m = std::sqrt(out_[k][0] * out_[k][0] + out_[k][1] * out_[k][1]) * scale;
            bins_[size_t(k)] = 20.0f * std::log10(std::max(k > 0 && k < n_ / 2 ? 2.0f * m : m, 1e-30f));
        }
        benchmark::DoNotOptimize(bins_.data());
    }

private:
    int32_t n_;
    std::vector<float> window_, x_;
    float* in_;
    fftwf_complex* out_;
    fftwf_plan plan_;
    std::vector<float> bins_;
};

void BM_SpectrumAnalysis(benchmark::State& st) {
    OurSpectrumAnalysis analysis(int32_t(st.range(0)));
    for (auto _ : st) analysis.run();
    st.counters["core_share_30fps_pct"] = benchmark::Counter(
        1.0 / (30.0 * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpectrumAnalysis)->Arg(8192)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The same analysis with FFTW's single-precision real transform.
void BM_FftwSpectrumAnalysis(benchmark::State& st) {
    FftwSpectrumAnalysis analysis(int32_t(st.range(0)));
    for (auto _ : st) analysis.run();
}
BENCHMARK(BM_FftwSpectrumAnalysis)->Arg(8192)->Arg(65536)->Unit(benchmark::kMicrosecond);

// A source that always has 8192 new samples since the last frame.
class RunningSource : public qva::VisualizerAudioSource {
public:
    RunningSource() : ring_(noise(32768, 2)) {}
    double sampleRate() const override { return 48000.0; }
    uint32_t channelCount() const override { return 2; }
    uint64_t writePosition() const override { return position; }
    void readSamples(uint32_t, float* d, uint64_t start, uint64_t count) const override {
        for (uint64_t i = 0; i < count; ++i) d[i] = ring_[(start + i) & 32767];
    }
    uint64_t position = 8192;

private:
    std::vector<float> ring_;
};

void BM_UiFrameShare(benchmark::State& st) {
    AnalyzerThreadStart previous =
        setAnalyzerThreadStart([](jx::Thread&, jx::Thread::Entry, void*, const char*) {});
    auto p = std::make_unique<SpectrumAnalyzerProcessor>();
    RunningSource source;
    VisualizerFeed feed;
    feed.setAudioSource(&source);
    pullSamplesInto(feed, *p); // primes
    for (auto _ : st) {
        source.position += 8192;
        pullSamplesInto(feed, *p);
        benchmark::DoNotOptimize(p->takeLatestFrame());
    }
    setAnalyzerThreadStart(previous);
}
BENCHMARK(BM_UiFrameShare)->Unit(benchmark::kMicrosecond);

// One row per iteration: 64 new samples at 48 kHz, then the worker's step.
void BM_SpectrogramRow(benchmark::State& st) {
    AnalyzerThreadStart previous =
        setAnalyzerThreadStart([](jx::Thread&, jx::Thread::Entry, void*, const char*) {});
    const bool reassign = st.range(0) != 0;
    auto p = std::make_unique<SpectrogramProcessor>();
    const int32_t width = 2000, height = 64;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    p->setSampleRate(48000.0);
    p->setFftSize(256);
    p->setHopSeconds(64.0 / 48000.0);
    p->setReassign(reassign);
    p->setOutputImage(pixels.data(), width, height);
    p->addUser();
    SpectrogramWorkerState state;
    p->beginWorker(state);
    const std::vector<float> x = noise(1 << 16, 3);
    feed(*p, x.data(), 1024);
    size_t at = 1024;
    for (auto _ : st) {
        feed(*p, x.data() + at, 64);
        at = (at + 64) & 0xFFFF;
        int64_t step = 0;
        while ((step = p->workerStep(state)) < 0) {
        }
        SpectrogramImage& image = p->image();
        image.rowsRead.store(image.rowsWritten.load());
    }
    st.counters["core_share_750rows_pct"] = benchmark::Counter(
        1.0 / (750.0 * 100.0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    p->releaseUser();
    setAnalyzerThreadStart(previous);
}
BENCHMARK(BM_SpectrogramRow)->Arg(0)->Arg(1)->ArgName("reassigned")->Unit(benchmark::kMicrosecond);

void BM_CorrelationJob(benchmark::State& st) {
    const int32_t n = int32_t(st.range(0));
    OscilloscopeCorrelation state;
    state.resize(n);
    const std::vector<float> x = noise(size_t(n) + 100, 4);
    std::copy(x.begin() + 37, x.begin() + 37 + n, state.current.begin());
    std::copy(x.begin(), x.begin() + n, state.reference.begin());
    for (auto _ : st)
        benchmark::DoNotOptimize(
            state.correlate(state.current.data(), state.reference.data(), n, n / 2, 0.0f));
}
BENCHMARK(BM_CorrelationJob)->Arg(8192)->Arg(32768)->Unit(benchmark::kMicrosecond);

void printSpectrumGoals() {
    std::printf("Goal (CPU time of this thread, medians of 41 interleaved batches)\n");
    std::printf("%-34s %6s | %10s %10s | %6s | %s\n", "path", "N", "ours us", "FFTW us", "ratio", "goal");
    bool all = true;
    for (int32_t n : {8192, 65536}) {
        OurSpectrumAnalysis ours(n);
        FftwSpectrumAnalysis fftw(n);
        const std::vector<double> t = kmo_testing::interleavedMedians(
            {[&] { ours.run(); }, [&] { fftw.run(); }}, kmo_testing::runsPerBatchFor(double(n)), 41);
        char what[64];
        std::snprintf(what, sizeof what, "spectrum analysis (%s)", backendForMode(0)->name);
        all = kmo_testing::printGoalRow(what, unsigned(n), t[0], t[1], 1.0) && all;
    }
    std::printf("goal: %s\n\n", all ? "met" : "NOT met");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bool goalsOnly = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--goals_only") == 0)
            goalsOnly = true;
        else
            args.push_back(argv[i]);
    }
    printSpectrumGoals();
    if (goalsOnly) return 0;
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
