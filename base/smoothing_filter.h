#pragma once
// SmoothingFilter follows a per-frame target with a soft motion that does not
// depend on the frame rate: a two-state state-variable low-pass with
// trapezoidal (tan-prewarped) integrators, run in eight sub-steps per frame.
namespace jx {

class SmoothingFilter {
public:
    SmoothingFilter() = default;

    // Restarts at `value`: the states clear and the next step is a first step.
    void reset(double value);
    // Moves the base (for content that shifted under the filter); returns the new base.
    double accumulate(double delta);
    // Advances one frame toward `target`. The first step after construction or
    // reset runs with 1/240 s whatever `frameSeconds` says, so a long pause
    // before the first frame does not make the output jump.
    double step(double target, double frameSeconds);

    double base = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    // Free for the owner's use; the filter only resets it.
    double parameter = 0.1;
    bool flag = false;
    bool firstStep = true;

    static constexpr double kCutoff = 20.0;
    static constexpr double kFirstStepSeconds = 1.0 / 240.0;
    static constexpr int kSubSteps = 8;
};

} // namespace jx
