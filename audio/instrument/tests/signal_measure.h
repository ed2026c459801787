#pragma once
// Measurements on rendered signals shared by the instrument's tests.

#include <cmath>
#include <cstddef>
#include <vector>

namespace ostrel::test {

// Frequency from the rising crossings of the signal's mean level, with the
// crossing instants interpolated between samples. Answers 0 without at least
// two crossings.
inline double measureFrequency(const std::vector<double>& x, double rate, size_t skip = 0) {
    if (x.size() <= skip + 2) return 0.0;
    double mean = 0.0;
    for (size_t i = skip; i < x.size(); ++i) mean += x[i];
    mean /= static_cast<double>(x.size() - skip);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = skip + 1; i < x.size(); ++i) {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0) {
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (crossings == 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * rate / (last - first);
}

// Magnitude of the signal's component at a frequency (single-bin DFT,
// Hann window), relative to the amplitude of a full-scale sine.
inline double toneLevel(const std::vector<double>& x, double hz, double rate, size_t skip = 0) {
    double re = 0.0, im = 0.0, wsum = 0.0;
    const size_t n = x.size() - skip;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
        const double ph = 2.0 * M_PI * hz * static_cast<double>(i) / rate;
        re += w * x[skip + i] * std::cos(ph);
        im -= w * x[skip + i] * std::sin(ph);
        wsum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

} // namespace ostrel::test
