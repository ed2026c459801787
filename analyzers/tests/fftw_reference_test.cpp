// The spectrum analyzer's and the spectrogram's levels against transforms
// made with FFTW from the same samples and the same window.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "analyzers/spectrogram_processor.h"
#include "analyzers/spectrum_processor.h"
#include "analyzers/tests/analyzer_test_support.h"

namespace qv {
namespace {

// Levels of bins 0 .. n/2 in dB of x[0 .. n) under the Blackman window,
// scaled 1/n; normalised (window summing to n, inner bins doubled) as the
// spectrum analyzer reads them, or plain as the spectrogram does.
std::vector<double> reference(const float* x, int32_t n, bool normalised) {
    // The weights come first and the samples are scaled in a second loop, because the normalised
    // form needs the finished sum. n must be at least 2, as the window divides by n - 1.
    std::vector<double> w(static_cast<size_t>(n));
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / (n - 1);
        w[size_t(i)] = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
        sum += w[size_t(i)];
    }
    float* in = fftwf_alloc_real(size_t(n));
    // Real input gives a spectrum whose upper half mirrors the lower, so FFTW writes only n/2 + 1
    // bins.
    fftwf_complex* out = fftwf_alloc_complex(size_t(n / 2 + 1));
    // The plan is made before the input is filled, an order that also holds for planner flags that
    // overwrite the arrays.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int32_t i = 0; i < n; ++i) in[i] = x[i] * float(normalised ? w[size_t(i)] * n / sum : w[size_t(i)]);
    fftwf_execute(plan);
    std::vector<double> levels(size_t(n / 2 + 1));
    for (int32_t k = 0; k <= n / 2; ++k) {
        const double m = std::hypot(double(out[k][0]), double(out[k][1])) / n;
        // An inner bin holds half of a real tone's amplitude and its mirror the other half, so a
        // full-scale sine centred on a bin reads 0.5 before doubling and 1.0, or 0 dB, after. Bins
        // 0 and n/2 have no mirror and stay as they are.
        const double factor = normalised && k > 0 && k < n / 2 ? 2.0 : 1.0;
        // The floor turns an empty bin into -600 dB instead of the logarithm of zero.
        levels[size_t(k)] = 20.0 * std::log10(std::max(m * factor, 1e-30));
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return levels;
}

// Within 0.01 dB above -60 dB, within 0.2 dB down to -100 dB.
void expectAgreement(const std::vector<double>& ref, const std::function<double(int32_t)>& ours,
                     const char* what, int32_t n) {
    // Counts the bins really checked, so a reference that is nearly all below -100 dB can't pass
    // without comparing anything.
    int32_t compared = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        if (ref[k] <= -100.0) continue;
        const double tolerance = ref[k] > -60.0 ? 0.01 : 0.2;
        // A failure returns from this helper only; the calling test carries on with its next
        // signal.
        ASSERT_NEAR(ours(int32_t(k)), ref[k], tolerance) << what << " n " << n << " bin " << k;
        ++compared;
    }
    EXPECT_GE(compared, 3) << what << " n " << n;
}

std::vector<std::vector<float>> signals(size_t length, int32_t n) {
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> noise(length);
    for (float& v : noise) v = u(rng);
    // The noise reaches all bins. The first sine makes a whole number of cycles in n samples and
    // sits exactly on bin n/16, which is bin 16 for n = 256. The second falls between bins, at
    // about 31.6 for the same n, and so shows the window's leakage.
    return {noise, kmo_test::sine(length, double(n / 16) / n), kmo_test::sine(length, 0.1234567, 0.3, 0.7)};
}

using kmo_test::feed;

TEST(FftwReference, SpectrumFramesAgreeBinByBin) {
    for (int32_t n : {256, 8192, 65536}) {
        for (const std::vector<float>& x : signals(size_t(n), n)) {
            auto p = std::make_unique<SpectrumAnalyzerProcessor>();
            p->setFftSize(n);
            SpectrumWorkerState state;
            // prepare is not called; the test runs the analysis itself on its own thread with its
            // own state. Both channels carry x because the reference is made from that one signal.
            feed(*p, x, &x);
            ASSERT_TRUE(p->analyzeNext(state));
            const SpectrumFrame* f = p->takeLatestFrame();
            ASSERT_NE(f, nullptr);
            const std::vector<double> ref = reference(x.data(), n, true);
            expectAgreement(
                ref, [&](int32_t k) { return double(f->bins[size_t(k)]); }, "spectrum", n);
        }
    }
}

TEST(FftwReference, SpectrogramLevelsAndTexelsAgree) {
    kmo_test::ThreadStartHook pretend(&kmo_test::ThreadStartHook::pretend);
    for (int32_t n : {256, 8192, 65536}) {
        // The 100 extra samples leave room for a transform that doesn't start at sample 0. The
        // reference must use the same n samples, so it begins at the lastStart the step reports.
        const std::vector<std::vector<float>> xs = signals(size_t(n) + 100, n);
        for (size_t s = 0; s < xs.size(); ++s) {
            const std::vector<float>& left = xs[s];
            // The right channel takes the next signal, the last one wrapping round to the first,
            // so swapped channels would show.
            const std::vector<float>& right = xs[(s + 1) % xs.size()];
            // A linear axis of one pixel per bin: pixel i reads midway
            // between bins i and i + 1.
            const int32_t bins = n / 2 + 1, width = bins + 1;
            // Declared before the processor that writes into it, so it is destroyed later.
            std::vector<uint8_t> pixels(size_t(width) * 4);
            auto p = std::make_unique<SpectrogramProcessor>();
            p->setFftSize(n);
            p->setLogFrequency(false);
            p->setOutputImage(pixels.data(), width, 1);
            p->addUser();
            SpectrogramWorkerState state;
            // The test plays the worker: it begins, feeds, then makes one step, and only after
            // that reads levels and pixels.
            p->beginWorker(state);
            feed(*p, left, &right);
            ASSERT_EQ(p->workerStep(state), -1);
            const int64_t start = state.lastStart;
            for (int32_t c = 0; c < 2; ++c) {
                const std::vector<float>& x = c ? right : left;
                const std::vector<double> ref = reference(x.data() + start, n, false);
                expectAgreement(
                    ref, [&](int32_t k) { return double(p->level(c, k)); }, "spectrogram", n);
                for (int32_t i = 0; i < bins; ++i) {
                    const double a = ref[size_t(i)], b = ref[size_t(std::min(i + 1, bins - 1))];
                    // Below -60 dB the levels themselves may differ by 0.2 dB, too much for the
                    // tolerance of one encoded step used here.
                    if (a <= -60.0 || b <= -60.0) continue;
                    const int32_t expected = SpectrogramProcessor::encodeLevel((a + b) / 2.0);
                    // A pixel is two 16-bit levels, left then right, high byte first: pixel 3 of
                    // the right channel is in bytes 14 and 15.
                    const size_t at = size_t(i) * 4 + size_t(2 * c);
                    const int32_t got = pixels[at] << 8 | pixels[at + 1];
                    ASSERT_LE(std::abs(got - expected), 1) << "n " << n << " pixel " << i << " channel " << c;
                }
            }
            p->releaseUser();
        }
    }
}

} // namespace
} // namespace qv
