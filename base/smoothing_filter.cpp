/*
 * Runs the low-pass on the target's offset from base, so moving base and target together leaves
 * the states s1 and s2 valid.
 */
#include "base/smoothing_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jx {

void SmoothingFilter::reset(double value) {
    base = value;
    s1 = 0.0;
    s2 = 0.0;
    parameter = 0.1;
    firstStep = true;
}

double SmoothingFilter::accumulate(double delta) {
    base += delta;
    return base;
}

double SmoothingFilter::step(double target, double frameSeconds) {
    if (firstStep) {
        firstStep = false;
        frameSeconds = kFirstStepSeconds;
    }
    // Keeping the per-sub-step normalised frequency below 0.47 keeps tan()
    // finite and the filter stable for long frames.
    const double g = std::tan(std::numbers::pi * std::min(kCutoff * frameSeconds / kSubSteps, 0.47));
    // At 1/60 s the frequency is 20 / 60 / 8 = 0.0417, so g is about 0.132 and m about 1.149.
    const double m = 1.0 + g + g * g;
    double u = target - base;
    double lp = 0.0;
    for (int i = 0; i < kSubSteps; ++i) {
        const double hp = (u - (1.0 + g) * s1 - s2) / m;
        const double bp = s1 + g * hp;
        lp = s2 + g * bp;
        s1 += 2.0 * g * hp;
        s2 += 2.0 * g * bp;
        // Later sub-steps filter the previous output, not the target.
        u = lp;
    }
    return base + lp;
}

} // namespace jx
