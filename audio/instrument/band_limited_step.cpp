#include "audio/instrument/band_limited_step.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>

#include "audio/instrument/band_limited_step_table.h"
#include "base/c_numbers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ostrel {

namespace {

using Complex = std::complex<double>;

void fftInPlace(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2.0 * M_PI / static_cast<double>(len) * (inverse ? 1.0 : -1.0);
        // Twiddles computed directly per index keep the rounding error flat
        // across the large transforms.
        const size_t half = len / 2;
        std::vector<Complex> w(half);
        for (size_t k = 0; k < half; ++k)
            w[k] =
                Complex(std::cos(angle * static_cast<double>(k)), std::sin(angle * static_cast<double>(k)));
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < half; ++k) {
                const Complex u = a[i + k];
                const Complex v = a[i + k + half] * w[k];
                a[i + k] = u + v;
                a[i + k + half] = u - v;
            }
        }
    }
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (auto& x : a) x *= scale;
    }
}

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64; ++k) {
        const double q = x / (2.0 * k);
        term *= q * q;
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The low-pass kernel: a Kaiser-windowed sinc (half-amplitude point 0.438
// of the output rate, beta 11.2) turned minimum phase through the folded
// real cepstrum, then delayed by 47 points so the step starts from rest.
std::vector<double> buildKernel() {
    constexpr double kCutoff = 0.438;
    constexpr double kBeta = 11.2;
    constexpr int kDelay = 47;
    constexpr size_t kFft = size_t(1) << 16;
    const int len = kStepLength;
    const double centre = (len - 1) / 2.0;
    const double i0Beta = besselI0(kBeta);

    std::vector<Complex> spec(kFft);
    for (int i = 0; i < len; ++i) {
        const double t = (i - centre) / kStepPointsPerSample;
        const double x = 2.0 * kCutoff * t;
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double r = (i - centre) / centre;
        const double window = besselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        spec[i] = 2.0 * kCutoff * sinc * window;
    }
    fftInPlace(spec, false);
    for (auto& v : spec) v = std::log(std::max(std::abs(v), 1e-14));
    fftInPlace(spec, true); // real cepstrum
    for (size_t n = 1; n < kFft / 2; ++n) spec[n] *= 2.0;
    for (size_t n = kFft / 2 + 1; n < kFft; ++n) spec[n] = 0.0;
    fftInPlace(spec, false);
    for (auto& v : spec) v = std::exp(v);
    fftInPlace(spec, true);

    std::vector<double> kernel(len, 0.0);
    for (int i = kDelay; i < len; ++i) kernel[i] = spec[static_cast<size_t>(i - kDelay)].real();
    return kernel;
}

std::vector<double> buildStep() {
    std::vector<double> k = buildKernel();
    double sum = 0.0;
    for (double v : k) sum += v;
    for (double& v : k) v = kStepPointsPerSample * v / sum;
    std::vector<double> s(kStepLength);
    double run = 0.0;
    for (int i = 0; i < kStepLength; ++i) {
        s[i] = (run + k[i] / 2.0) / kStepPointsPerSample;
        run += k[i];
    }
    const double total = run / kStepPointsPerSample;
    for (double& v : s) v /= total;
    s[0] = 0.0;
    s[kStepLength - 1] = 1.0;
    return s;
}

} // namespace

std::vector<double> computeBandLimitedStep() {
    const std::vector<double> s = buildStep();
    std::vector<double> guarded(s.size() + 2, 0.0);
    std::copy(s.begin(), s.end(), guarded.begin() + 1);
    guarded.back() = 1.0;
    return guarded;
}

std::string bandLimitedStepTableSource() {
    const std::vector<double> t = computeBandLimitedStep();
    std::string out = "// The band-limited step with its two guard points, written by\n"
                      "// circuit_operating_point --step-table from computeBandLimitedStep().\n"
                      "#pragma once\n\nnamespace ostrel {\n\n// clang-format off\n"
                      "inline constexpr double kBandLimitedStepTable[] = {\n";
    char buf[64];
    for (double v : t) {
        jx::snprintfC(buf, sizeof buf, "    %a,\n", v);
        out += buf;
    }
    out += "};\n// clang-format on\n\n} // namespace ostrel\n";
    return out;
}

const double* buildBandLimitedStep() {
    static_assert(sizeof(kBandLimitedStepTable) / sizeof(double) == kStepLength + 2);
    return kBandLimitedStepTable + 1;
}

namespace {

inline double correctionTerm(const double* table, double delta, double a, int i) {
    const double u = i + 5 - a;
    const double naiveStep = (i + 1 - a >= 0.0) ? 1.0 : 0.0;
    return delta * (bandLimitedStep(table, u) - naiveStep);
}

#if defined(__x86_64__)
// Four terms at a time, with each lane doing the scalar operations in the
// scalar order (no fused multiply-add), so the bits match.
__attribute__((target("avx2"))) void stepCorrectionsAvx2(const double* s, double delta, double a,
                                                         double* out) {
    const __m256d va = _mm256_set1_pd(a);
    const __m256d vdelta = _mm256_set1_pd(delta);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d points = _mm256_set1_pd(kStepPointsPerSample);
    const __m256d last = _mm256_set1_pd(kStepLength - 1);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d c25 = _mm256_set1_pd(2.5);
    const __m256d c2 = _mm256_set1_pd(2.0);
    const __m256d c15 = _mm256_set1_pd(1.5);
    const __m128i lo = _mm_setzero_si128();
    const __m128i hi = _mm_set1_epi32(kStepLength - 2);
    __m256d plus5 = _mm256_set_pd(4.0, 3.0, 2.0, 1.0);    // i + 5 for i = -4 .. -1
    __m256d plus1 = _mm256_set_pd(0.0, -1.0, -2.0, -3.0); // i + 1
    const __m256d four = _mm256_set1_pd(4.0);
    constexpr int kVectorTerms = kStepCorrections / 4 * 4;
    for (int k = 0; k < kVectorTerms; k += 4) {
        const __m256d u = _mm256_sub_pd(plus5, va);
        const __m256d naive = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(plus1, va), zero, _CMP_GE_OQ), one);
        const __m256d y = _mm256_mul_pd(u, points);
        const __m128i i0 = _mm256_cvttpd_epi32(y);
        const __m256d t = _mm256_sub_pd(y, _mm256_cvtepi32_pd(i0));
        // Lanes outside the table read a safe point and are replaced below.
        const __m128i at = _mm_min_epi32(_mm_max_epi32(i0, lo), hi);
        // Each lane's four neighbouring points are one unaligned load; a
        // transpose turns the four rows into the vectors of s0 .. s3.
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), at);
        const __m256d r0 = _mm256_loadu_pd(s - 1 + idx[0]);
        const __m256d r1 = _mm256_loadu_pd(s - 1 + idx[1]);
        const __m256d r2 = _mm256_loadu_pd(s - 1 + idx[2]);
        const __m256d r3 = _mm256_loadu_pd(s - 1 + idx[3]);
        const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
        const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
        const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
        const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
        const __m256d s0 = _mm256_permute2f128_pd(t0, t2, 0x20);
        const __m256d s1 = _mm256_permute2f128_pd(t1, t3, 0x20);
        const __m256d s2 = _mm256_permute2f128_pd(t0, t2, 0x31);
        const __m256d s3 = _mm256_permute2f128_pd(t1, t3, 0x31);
        const __m256d inner = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(s3, s0), half),
                                            _mm256_mul_pd(_mm256_sub_pd(s1, s2), c15));
        const __m256d mid =
            _mm256_sub_pd(_mm256_add_pd(_mm256_sub_pd(s0, _mm256_mul_pd(c25, s1)), _mm256_mul_pd(c2, s2)),
                          _mm256_mul_pd(half, s3));
        const __m256d outer = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(s2, s0), half),
                                            _mm256_mul_pd(t, _mm256_add_pd(mid, _mm256_mul_pd(t, inner))));
        __m256d step = _mm256_add_pd(s1, _mm256_mul_pd(t, outer));
        step = _mm256_blendv_pd(step, one, _mm256_cmp_pd(y, last, _CMP_GE_OQ));
        step = _mm256_blendv_pd(step, zero, _mm256_cmp_pd(y, zero, _CMP_LE_OQ));
        _mm256_storeu_pd(out + k, _mm256_mul_pd(vdelta, _mm256_sub_pd(step, naive)));
        plus5 = _mm256_add_pd(plus5, four);
        plus1 = _mm256_add_pd(plus1, four);
    }
    for (int k = kVectorTerms; k < kStepCorrections; ++k) out[k] = correctionTerm(s, delta, a, k - 4);
}

bool haveAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

void stepCorrectionsPortable(const double* table, double delta, double a, double* out) {
    for (int i = -4; i <= 60; ++i) out[i + 4] = correctionTerm(table, delta, a, i);
}

void stepCorrections(const double* table, double delta, double a, double* out) {
#if defined(__x86_64__)
    static const bool avx2 = haveAvx2();
    if (avx2) {
        stepCorrectionsAvx2(table, delta, a, out);
        return;
    }
#endif
    stepCorrectionsPortable(table, delta, a, out);
}

} // namespace ostrel
