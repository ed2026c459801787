// RealFft (the default mode, the portable mode 2 and the SSE2 mode 4)
// against FFTW's split-array real-to-complex transform (single precision,
// FFTW_MEASURE, one thread).
//
// Every comparison runs its transforms alternately on the same aligned
// input in repeated timed batches and takes each one's median time per run,
// as CPU time of this thread (a shared core's other work is not counted).
// First the goal of the SSE2 kernels (the back end of processors without
// AVX2): within 2x of FFTW at N 1024 and 65536; each row says whether it
// is met (--goals_only stops there). Then a table per size: time and ratio to FFTW,
// and the RMS and the maximum error of bins 0..N/2 against a
// double-precision transform, both relative to the RMS magnitude of the
// reference spectrum; FFTW's plan with its own interleaved output is timed
// beside them for information. Then the same transforms as ordinary Google
// Benchmark cases (--table_only skips them).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "fft/fft_backend.h"
#include "fft/real_fft.h"
#include "testing/bench_timing/interleaved_timing.h"

namespace {

const uint32_t kSizes[] = {96, 256, 480, 512, 1000, 1024, 2048, 3840, 4096, 8192, 16384, 32768, 46080, 65536};
const uint8_t kModes[] = {0, qv::kFftModeScalar, qv::kFftModeSse2};
constexpr int kModeCount = 3;

struct AlignedFloats {
    explicit AlignedFloats(size_t n) : p(fftwf_alloc_real(n)), size(n) {
        std::memset(p, 0, n * sizeof(float));
    }
    ~AlignedFloats() { fftwf_free(p); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;
    float* p;
    size_t size;
};

// One size's transforms on shared input.
struct Case {
    explicit Case(uint32_t n)
        : n(n), input(n), ourRe(n / 2), ourIm(n / 2), fftwRe(n / 2 + 1), fftwIm(n / 2 + 1),
          fftwPairs(2 * (n / 2 + 1)) {
        fftw_dim = {int(n), 1, 1};
        plan = fftwf_plan_guru_split_dft_r2c(1, &fftw_dim, 0, nullptr, input.p, fftwRe.p, fftwIm.p,
                                             FFTW_MEASURE);
        interleavedPlan = fftwf_plan_dft_r2c_1d(int(n), input.p,
                                                reinterpret_cast<fftwf_complex*>(fftwPairs.p), FFTW_MEASURE);
        for (int m = 0; m < kModeCount; ++m) ours[m].init(n, kModes[m]);
        std::mt19937 rng(n);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (uint32_t i = 0; i < n; ++i) input.p[i] = dist(rng);
    }
    ~Case() {
        fftwf_destroy_plan(plan);
        fftwf_destroy_plan(interleavedPlan);
    }

    void runOurs(int m) { ours[m].forward(input.p, ourRe.p, ourIm.p); }
    void runFftw() { fftwf_execute_split_dft_r2c(plan, input.p, fftwRe.p, fftwIm.p); }
    void runFftwInterleaved() { fftwf_execute(interleavedPlan); }

    uint32_t n;
    AlignedFloats input, ourRe, ourIm, fftwRe, fftwIm, fftwPairs;
    fftw_iodim fftw_dim;
    fftwf_plan plan;            // split arrays: the comparison the ratios use
    fftwf_plan interleavedPlan; // FFTW's native interleaved output, for information
    qv::RealFft ours[kModeCount];
};

struct Errors {
    double rms = 0, max = 0;
};

// Reference bins 0..N/2 in double precision.
std::vector<double> referenceSpectrum(const float* x, uint32_t n) {
    std::vector<double> in(x, x + n);
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan p = fftw_plan_dft_r2c_1d(int(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(p);
    fftw_destroy_plan(p);
    std::vector<double> r(2 * (n / 2 + 1));
    for (uint32_t k = 0; k <= n / 2; ++k) {
        r[2 * k] = out[k][0];
        r[2 * k + 1] = out[k][1];
    }
    return r;
}

Errors errorsOf(const std::vector<double>& ref, uint32_t n,
                const std::function<void(uint32_t, double&, double&)>& bin) {
    double power = 0, errPower = 0, maxErr = 0;
    for (uint32_t k = 0; k <= n / 2; ++k) {
        double re, im;
        bin(k, re, im);
        const double dr = re - ref[2 * k], di = im - ref[2 * k + 1];
        const double e2 = dr * dr + di * di;
        errPower += e2;
        maxErr = std::max(maxErr, std::sqrt(e2));
        power += ref[2 * k] * ref[2 * k] + ref[2 * k + 1] * ref[2 * k + 1];
    }
    const double rms = std::sqrt(power / (n / 2 + 1));
    return {std::sqrt(errPower / power), maxErr / rms};
}

Errors oursErrors(Case& c, int m, const std::vector<double>& ref) {
    c.runOurs(m);
    const uint32_t n = c.n;
    return errorsOf(ref, n, [&](uint32_t k, double& re, double& im) {
        re = k == n / 2 ? c.ourIm.p[0] : c.ourRe.p[k];
        im = k == 0 || k == n / 2 ? 0.0 : c.ourIm.p[k];
    });
}

using kmo_testing::interleavedMedians;
using kmo_testing::runsPerBatchFor;

int printGoals() {
    std::printf("Goals (CPU time of this thread, medians of 41 interleaved batches)\n");
    std::printf("%-34s %6s | %10s %10s | %6s | %s\n", "path", "N", "ours us", "FFTW us", "ratio", "goal");
    bool all = true;
    for (uint32_t n : {1024u, 65536u}) {
        Case c(n);
        const std::vector<double> t = interleavedMedians(
            {[&] { c.runOurs(2); }, [&] { c.runFftw(); }, [&] { c.runOurs(1); }}, runsPerBatchFor(n), 41);
        all = kmo_testing::printGoalRow("real forward, SSE2 (mode 4)", n, t[0], t[1], 2.0) && all;
        std::printf("%-34s %6u | %10.1f %10.1f | %6.3f | (before: portable kernels)\n",
                    "real forward, portable (mode 2)", n, t[2] / 1000.0, t[1] / 1000.0, t[2] / t[1]);
    }
    std::printf("goals: %s\n\n", all ? "all met" : "NOT all met");
    std::fflush(stdout);
    return all ? 0 : 1;
}

void printTable() {
    std::printf(
        "RealFft forward against FFTW (fftwf split r2c, FFTW_MEASURE, 1 thread); mode 0 back end: %s\n",
        qv::backendForMode(0)->name);
    std::printf("%7s | %9s %9s %9s %9s | %5s %5s %5s | %8s %8s %8s %8s | %8s %8s %8s %8s | %9s\n", "N",
                "m0 ns", "m2 ns", "m4 ns", "fftw ns", "m0/fw", "m2/fw", "m4/fw", "rms m0", "rms m2", "rms m4",
                "rms fw", "max m0", "max m2", "max m4", "max fw", "fw-il ns");
    bool floorOk = true;
    for (uint32_t n : kSizes) {
        Case c(n);
        const std::vector<double> ref = referenceSpectrum(c.input.p, n);
        Errors e[kModeCount];
        for (int m = 0; m < kModeCount; ++m) e[m] = oursErrors(c, m, ref);
        c.runFftw();
        const Errors ef = errorsOf(ref, n, [&](uint32_t k, double& re, double& im) {
            re = c.fftwRe.p[k];
            im = c.fftwIm.p[k];
        });
        const std::vector<double> t =
            interleavedMedians({[&] { c.runOurs(0); }, [&] { c.runOurs(1); }, [&] { c.runOurs(2); },
                                [&] { c.runFftw(); }, [&] { c.runFftwInterleaved(); }},
                               runsPerBatchFor(n), 21);
        std::printf(
            "%7u | %9.0f %9.0f %9.0f %9.0f | %5.2f %5.2f %5.2f | %8.2e %8.2e %8.2e %8.2e | %8.2e %8.2e "
            "%8.2e %8.2e | %9.0f\n",
            n, t[0], t[1], t[2], t[3], t[0] / t[3], t[1] / t[3], t[2] / t[3], e[0].rms, e[1].rms, e[2].rms,
            ef.rms, e[0].max, e[1].max, e[2].max, ef.max, t[4]);
        const bool pow2 = (n & (n - 1)) == 0;
        if (pow2 && n >= 1024 && n <= 16384 &&
            (t[0] > 2 * t[3] || e[0].rms > 2 * ef.rms || e[0].max > 2 * ef.max))
            floorOk = false;
    }
    std::printf("floor (mode 0 within 2x of FFTW's time and error, powers of two 1024..16384): %s\n\n",
                floorOk ? "met" : "NOT met");
    std::fflush(stdout);
}

void BM_RealFft(benchmark::State& state, int m) {
    Case c(uint32_t(state.range(0)));
    for (auto _ : state) {
        c.runOurs(m);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Fftw(benchmark::State& state) {
    Case c(uint32_t(state.range(0)));
    for (auto _ : state) {
        c.runFftw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (uint32_t n : kSizes) b->Arg(n);
}

BENCHMARK_CAPTURE(BM_RealFft, mode0, 0)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RealFft, mode2, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RealFft, mode4_sse2, 2)->Apply(sizes);
BENCHMARK(BM_Fftw)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    bool tableOnly = false, goalsOnly = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--table_only") == 0)
            tableOnly = true;
        else if (std::strcmp(argv[i], "--goals_only") == 0)
            goalsOnly = true;
        else
            args.push_back(argv[i]);
    }
    printGoals();
    if (goalsOnly) return 0;
    printTable();
    if (tableOnly) return 0;
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
