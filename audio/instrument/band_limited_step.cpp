#include "audio/instrument/band_limited_step.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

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
            w[k] = Complex(std::cos(angle * static_cast<double>(k)), std::sin(angle * static_cast<double>(k)));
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
    fftInPlace(spec, true);  // real cepstrum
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

}  // namespace

const double* buildBandLimitedStep() {
    static const std::vector<double> table = [] {
        const std::vector<double> s = buildStep();
        std::vector<double> guarded(s.size() + 2, 0.0);
        std::copy(s.begin(), s.end(), guarded.begin() + 1);
        guarded.back() = 1.0;
        return guarded;
    }();
    return table.data() + 1;
}

}  // namespace ostrel
