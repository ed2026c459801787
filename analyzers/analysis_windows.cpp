/*
 * Fills caller-owned float arrays with a symmetric Blackman window, and derives from a finished
 * window its slope and its copy weighted by the distance from the middle.
 */
#include "analyzers/analysis_windows.h"

#include <cmath>
#include <numbers>

namespace qv {

void fillBlackmanWindow(float* w, int32_t n) {
    if (n <= 1) {
        for (int32_t i = 0; i < n; ++i) w[i] = 1.0f;
        return;
    }
    const double step = 2.0 * std::numbers::pi / double(n - 1);
    for (int32_t i = 0; i < n; ++i) {
        const double a = step * double(i);
        w[i] = static_cast<float>(0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a));
    }
}

void derivativeWindow(float* d, const float* w, int32_t n) {
    if (n <= 0) return;
    if (n == 1) {
        d[0] = 0.0f;
        return;
    }
    d[0] = w[1] - w[0];
    // d must not be w itself, since w[i - 1] is read after d[i - 1] was written.
    for (int32_t i = 1; i < n - 1; ++i) d[i] = (w[i + 1] - w[i - 1]) * 0.5f;
    d[n - 1] = w[n - 1] - w[n - 2];
}

void timeRampWindow(float* t, const float* w, int32_t n) {
    // For n = 4 the centre is 1.5, giving weights -1.5, -0.5, 0.5 and 1.5.
    const double centre = (double(n) - 1.0) / 2.0;
    for (int32_t i = 0; i < n; ++i) t[i] = static_cast<float>(double(w[i]) * (double(i) - centre));
}

} // namespace qv
