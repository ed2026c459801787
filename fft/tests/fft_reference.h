// Double-precision references for the FFT tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace fft_test {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

inline bool cpuHasAvx2Fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

inline std::vector<float> randomFloats(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (auto& x : v) x = dist(rng);
    return v;
}

// e^(sign * 2 pi i * k / n) with k reduced first, so the angle stays exact.
inline cd root(int64_t k, int64_t n, int sign) {
    const int64_t kr = ((k % n) + n) % n;
    const double a = sign * 2.0 * kPi * double(kr) / double(n);
    return {std::cos(a), std::sin(a)};
}

// Direct DFT; sign -1 forward, +1 inverse; unscaled.
inline std::vector<cd> dft(const std::vector<cd>& x, int sign) {
    const int64_t n = int64_t(x.size());
    std::vector<cd> table(n);
    for (int64_t k = 0; k < n; ++k) table[k] = root(k, n, sign);
    std::vector<cd> y(n);
    for (int64_t k = 0; k < n; ++k) {
        cd acc = 0;
        for (int64_t j = 0; j < n; ++j) acc += x[j] * table[(k * j) % n];
        y[k] = acc;
    }
    return y;
}

// Iterative radix-2 FFT for powers of two; sign -1 forward.
inline std::vector<cd> fftPow2(std::vector<cd> a, int sign) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        std::vector<cd> w(half);
        for (size_t k = 0; k < half; ++k) w[k] = root(int64_t(k), int64_t(len), sign);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < half; ++k) {
                const cd u = a[i + k];
                const cd v = a[i + k + half] * w[k];
                a[i + k] = u + v;
                a[i + k + half] = u - v;
            }
    }
    return a;
}

inline std::vector<cd> referenceDft(const std::vector<cd>& x, int sign) {
    const size_t n = x.size();
    if ((n & (n - 1)) == 0 && n > 1024) return fftPow2(x, sign);
    return dft(x, sign);
}

// Max |a - b| over RMS |b|.
inline double relativeMaxError(const std::vector<cd>& a, const std::vector<cd>& b) {
    double maxErr = 0, power = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        maxErr = std::max(maxErr, std::abs(a[i] - b[i]));
        power += std::norm(b[i]);
    }
    const double rms = std::sqrt(power / double(b.size()));
    return rms > 0 ? maxErr / rms : maxErr;
}

} // namespace fft_test
