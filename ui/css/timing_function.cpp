// Timing functions of transitions and keyframe animations.
#include <algorithm>
#include <cmath>

#include "base/easing.h"
#include "ui/css/animated_value.h"

namespace qv::css {

namespace {

// One coordinate of the curve: ((a·t + b)·t + c)·t, and its slope.
struct BezierAxis {
    double a, b, c;
    // The curve's ends are fixed at 0 and 1, so only the two inner control values come in; a is
    // chosen to make at(1) equal 1. For 0.25 and 0.75, c = 0.75, b = 0.75 and a = -0.5, so at(0.5)
    // = 0.5.
    BezierAxis(double p1, double p2) : c(3.0 * p1) {
        b = std::fma(3.0, p2 - p1, -c);
        a = 1.0 - c - b;
    }
    double at(double t) const { return std::fma(std::fma(a, t, b), t, c) * t; }
    double slope(double t) const { return std::fma(std::fma(3.0 * a, t, 2.0 * b), t, c); }
};

} // namespace

double solveCubicBezier(double x1, double y1, double x2, double y2, double x) {
    // The negated test also sends NaN to 0.
    if (!(x > 0.0)) return 0.0;
    if (x >= 1.0) return 1.0;
    constexpr double kEpsilon = 1e-6;
    const BezierAxis X(x1, x2), Y(y1, y2);
    double t = x;
    if (std::fabs(X.at(t) - x) < kEpsilon) return Y.at(t);
    // Newton's method from t = x usually converges within a few rounds.
    for (int i = 0; i < 7; ++i) {
        const double d = X.slope(t);
        // Dividing by a nearly flat slope would throw t far off, so bisection takes over.
        if (std::fabs(d) < kEpsilon) break;
        t -= (X.at(t) - x) / d;
        if (std::fabs(X.at(t) - x) < kEpsilon) return Y.at(t);
    }
    // Bisection relies on X rising over 0..1, which holds when x1 and x2 lie in that range.
    double lo = 0.0, hi = 1.0;
    t = x;
    for (int i = 0; i < 32; ++i) {
        const double xt = X.at(t);
        if (std::fabs(xt - x) < kEpsilon) return Y.at(t);
        (xt < x ? lo : hi) = t;
        t = (lo + hi) * 0.5;
    }
    return Y.at((lo + hi) * 0.5);
}

// With 4 steps at x = 0.5, k is 2: jump-start gives 3/4, jump-end 2/4, jump-none 2/3 and jump-both
// 3/5.
double evaluateSteps(uint16_t stepCount, uint8_t jumpTerm, double x) {
    x = std::clamp(x, 0.0, 1.0);
    // NaN passes through clamp unchanged, so it is caught here.
    if (std::isnan(x)) x = 0.0;
    const double n = std::max<double>(stepCount, 1.0);
    const double k = std::floor(n * x);
    switch (jumpTerm) {
    case kJumpStart:
        return std::min(k + 1.0, n) / n;
    case kJumpEnd:
        return (x >= 1.0 ? n : k) / n;
    case kJumpNone:
        // Fewer than two steps would make the divisor below zero or negative.
        if (stepCount < 2) return x >= 1.0 ? 1.0 : 0.0;
        return std::min(k, double(stepCount - 1)) / double(stepCount - 1);
    case kJumpBoth:
        return std::min(k + 1.0, n + 1.0) / (n + 1.0);
    default:
        return x;
    }
}

double evaluateTransitionTiming(uint8_t kind, uint8_t jumpTerm, uint16_t stepCount, float x1, float y1,
                                float x2, float y2, double progress) {
    switch (kind) {
    case kTimingCubicBezier:
        return solveCubicBezier(x1, y1, x2, y2, progress);
    case kTimingStepStart:
        return evaluateSteps(1, kJumpStart, progress);
    case kTimingStepEnd:
        return evaluateSteps(1, kJumpEnd, progress);
    case kTimingSteps:
        return evaluateSteps(stepCount, jumpTerm, progress);
    default:
        return progress;
    }
}

double evaluateTimingFunction(const TimingFunction& t, double progress) {
    if (t.kind == kTimingEasing) {
        // Named easings come from a table; a null curve means linear progress.
        const jx::EasingFunction curve = jx::easingFunction(int(t.timingVariant));
        return curve ? curve(progress) : progress;
    }
    if (t.kind > kTimingSteps) return progress;
    return evaluateTransitionTiming(t, progress);
}

} // namespace qv::css
