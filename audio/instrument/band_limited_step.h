#pragma once

namespace ostrel {

// Band-limited unit step used to correct the edges of the divider counters.
// The table holds 4161 points, 64 per output sample over 65 samples, from 0
// at point 0 to 1 at point 4160; it is the running integral of a
// minimum-phase low-pass kernel (flat to 0.4 of the rate, below -110 dB from
// 0.5 up), so it reaches one half about 4.3 samples after its start and
// overshoots to about 1.22 before settling.
constexpr int kStepPointsPerSample = 64;
constexpr int kStepLength = 4161;

// The step table, built on first use (thread-safe) and kept for the process.
const double* buildBandLimitedStep();

// The step at u samples after its start, by Catmull-Rom interpolation of the
// table; 0 before the start, 1 after the end.
double bandLimitedStep(const double* table, double u);

}  // namespace ostrel
