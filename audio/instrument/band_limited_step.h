#pragma once
// The band-limited step that smooths the tone generator's counter edges:
// the embedded table, how it was computed (for the tool that writes
// band_limited_step_table.h), its interpolation and the per-edge
// corrections, scalar and AVX2.

#include <string>
#include <vector>

namespace ostrel {

// Band-limited unit step used to correct the edges of the divider counters.
// The table holds 4161 points, 64 per output sample over 65 samples, from 0
// at point 0 to 1 at point 4160; it is the running integral of a
// minimum-phase low-pass kernel (flat to 0.4 of the rate, below -110 dB from
// 0.5 up), so it reaches one half about 4.3 samples after its start and
// overshoots to about 1.22 before settling.
constexpr int kStepPointsPerSample = 64;
constexpr int kStepLength = 4161;

// The step table, embedded in the program (band_limited_step_table.h).
// One guard point sits on either side of it: 0 before point 0 and 1 after
// the last point, so that the interpolation reads past its ends unchecked.
const double* buildBandLimitedStep();

// The table with its guard points as the embedded one was made: the kernel
// designed and integrated through transforms of 65536 points (slow).
std::vector<double> computeBandLimitedStep();
// C++ source of band_limited_step_table.h from computeBandLimitedStep().
std::string bandLimitedStepTableSource();

// The step at u samples after its start, by Catmull-Rom interpolation of the
// table; 0 before the start, 1 after the end. Inline: the tone generator
// evaluates it 65 times for every edge.
inline double bandLimitedStep(const double* s, double u) {
    const double y = u * kStepPointsPerSample;
    if (y <= 0.0) return 0.0;
    if (y >= kStepLength - 1) return 1.0;
    const int i0 = static_cast<int>(y);
    const double t = y - i0;
    const double s0 = s[i0 - 1]; // the guard point 0 when i0 is 0
    const double s1 = s[i0];
    const double s2 = s[i0 + 1];
    const double s3 = s[i0 + 2]; // the guard point 1 past the end
    return s1 + t * ((s2 - s0) * 0.5 +
                     t * ((s0 - 2.5 * s1 + 2.0 * s2 - 0.5 * s3) + t * ((s3 - s0) * 0.5 + (s1 - s2) * 1.5)));
}

// The correction an edge of height delta at fraction a of a sample adds to
// the 65 output samples around it: out[i + 4] = delta·(step(i + 5 − a) −
// [i + 1 − a ≥ 0]) for i = −4 .. 60. Uses AVX2 where the machine has it;
// both builds give the same bits.
constexpr int kStepCorrections = 65;
void stepCorrections(const double* table, double delta, double a, double* out);
// The same without vector instructions, whatever the machine.
void stepCorrectionsPortable(const double* table, double delta, double a, double* out);

} // namespace ostrel
