// RealFft (mode 0 and mode 2) against FFTW's split-array real-to-complex
// transform (single precision, FFTW_MEASURE, one thread).
//
// First a side-by-side table: per size the three transforms run alternately
// on the same aligned input, in repeated timed batches; the table gives each
// one's median time per transform, the ratio ours / FFTW, and the RMS and the
// maximum error of bins 0..N/2 against a double-precision transform, both
// relative to the RMS magnitude of the reference spectrum. FFTW's plan with
// its own interleaved output is timed beside them for information. Then the
// same transforms as ordinary Google Benchmark cases (--table_only skips them).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "fft/fft_backend.h"
#include "fft/real_fft.h"

namespace {

const uint32_t kSizes[] = {96, 256, 480, 512, 1000, 1024, 2048, 3840, 4096, 8192, 16384, 32768, 46080, 65536};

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

// One size's three transforms on shared input.
struct Case {
    explicit Case(uint32_t n)
        : n(n), input(n), ourRe(n / 2), ourIm(n / 2), fftwRe(n / 2 + 1), fftwIm(n / 2 + 1),
          fftwPairs(2 * (n / 2 + 1)) {
        fftw_dim = {int(n), 1, 1};
        plan = fftwf_plan_guru_split_dft_r2c(1, &fftw_dim, 0, nullptr, input.p, fftwRe.p, fftwIm.p,
                                             FFTW_MEASURE);
        interleavedPlan = fftwf_plan_dft_r2c_1d(int(n), input.p,
                                                reinterpret_cast<fftwf_complex*>(fftwPairs.p), FFTW_MEASURE);
        mode0.init(n, 0);
        mode2.init(n, 2);
        std::mt19937 rng(n);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (uint32_t i = 0; i < n; ++i) input.p[i] = dist(rng);
    }
    ~Case() {
        fftwf_destroy_plan(plan);
        fftwf_destroy_plan(interleavedPlan);
    }

    void runOurs0() { mode0.forward(input.p, ourRe.p, ourIm.p); }
    void runOurs2() { mode2.forward(input.p, ourRe.p, ourIm.p); }
    void runFftw() { fftwf_execute_split_dft_r2c(plan, input.p, fftwRe.p, fftwIm.p); }
    void runFftwInterleaved() { fftwf_execute(interleavedPlan); }

    uint32_t n;
    AlignedFloats input, ourRe, ourIm, fftwRe, fftwIm, fftwPairs;
    fftw_iodim fftw_dim;
    fftwf_plan plan;            // split arrays: the comparison the table's ratios use
    fftwf_plan interleavedPlan; // FFTW's native interleaved output, for information
    qv::RealFft mode0, mode2;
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int printTable() {
    using clock = std::chrono::steady_clock;
    std::printf(
        "RealFft forward against FFTW (fftwf split r2c, FFTW_MEASURE, 1 thread); mode 0 back end: %s\n",
        qv::backendForMode(0)->name);
    std::printf("%7s | %10s %10s %10s | %6s %6s | %9s %9s %9s | %9s %9s %9s | %10s %6s\n", "N", "mode0 ns",
                "mode2 ns", "fftw ns", "m0/fw", "m2/fw", "rms m0", "rms m2", "rms fftw", "max m0", "max m2",
                "max fftw", "fftw-il ns", "m0/il");
    bool floorOk = true;
    for (uint32_t n : kSizes) {
        Case c(n);
        const std::vector<double> ref = referenceSpectrum(c.input.p, n);
        c.runOurs0();
        const Errors e0 = errorsOf(ref, n, [&](uint32_t k, double& re, double& im) {
            re = k == n / 2 ? c.ourIm.p[0] : c.ourRe.p[k];
            im = k == 0 || k == n / 2 ? 0.0 : c.ourIm.p[k];
        });
        c.runOurs2();
        const Errors e2 = errorsOf(ref, n, [&](uint32_t k, double& re, double& im) {
            re = k == n / 2 ? c.ourIm.p[0] : c.ourRe.p[k];
            im = k == 0 || k == n / 2 ? 0.0 : c.ourIm.p[k];
        });
        c.runFftw();
        const Errors ef = errorsOf(ref, n, [&](uint32_t k, double& re, double& im) {
            re = c.fftwRe.p[k];
            im = c.fftwIm.p[k];
        });

        // Batches of a few milliseconds (at least three transforms, so each
        // batch measures a warm cache), the transforms alternating.
        const int iters = std::max(3, int(2.0e7 / (double(n) * std::log2(double(n)))));
        const int reps = 21;
        std::vector<double> t0, t2, tf, ti;
        auto timeBatch = [&](auto&& fn) {
            const auto start = clock::now();
            for (int i = 0; i < iters; ++i) {
                fn();
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double, std::nano>(clock::now() - start).count() / iters;
        };
        for (int r = 0; r < reps; ++r) {
            t0.push_back(timeBatch([&] { c.runOurs0(); }));
            t2.push_back(timeBatch([&] { c.runOurs2(); }));
            tf.push_back(timeBatch([&] { c.runFftw(); }));
            ti.push_back(timeBatch([&] { c.runFftwInterleaved(); }));
        }
        const double m0 = median(t0), m2 = median(t2), mf = median(tf), mi = median(ti);
        std::printf("%7u | %10.0f %10.0f %10.0f | %6.2f %6.2f | %9.2e %9.2e %9.2e | %9.2e %9.2e %9.2e | "
                    "%10.0f %6.2f\n",
                    n, m0, m2, mf, m0 / mf, m2 / mf, e0.rms, e2.rms, ef.rms, e0.max, e2.max, ef.max, mi,
                    m0 / mi);
        const bool pow2 = (n & (n - 1)) == 0;
        if (pow2 && n >= 1024 && n <= 16384 && (m0 > 2 * mf || e0.rms > 2 * ef.rms || e0.max > 2 * ef.max))
            floorOk = false;
    }
    std::printf("floor (mode 0 within 2x of FFTW's time and error, powers of two 1024..16384): %s\n\n",
                floorOk ? "met" : "NOT met");
    std::fflush(stdout);
    return floorOk ? 0 : 1;
}

void BM_RealFft(benchmark::State& state, uint8_t mode) {
    Case c(uint32_t(state.range(0)));
    for (auto _ : state) {
        mode == 0 ? c.runOurs0() : c.runOurs2();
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

BENCHMARK_CAPTURE(BM_RealFft, mode0, uint8_t(0))->Apply(sizes);
BENCHMARK_CAPTURE(BM_RealFft, mode2, uint8_t(2))->Apply(sizes);
BENCHMARK(BM_Fftw)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    bool tableOnly = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--table_only") == 0)
            tableOnly = true;
        else
            args.push_back(argv[i]);
    }
    printTable();
    if (tableOnly) return 0;
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
