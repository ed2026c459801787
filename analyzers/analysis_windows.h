#pragma once
// Window functions of the spectral analyzers: the Blackman window and the
// two windows the spectrogram's reassignment derives from it.
#include <cstdint>

namespace qv {

// w[i] = 0.42 - 0.5 cos(2 pi i / (n - 1)) + 0.08 cos(4 pi i / (n - 1)), in
// double precision; every element 1 for n <= 1.
void fillBlackmanWindow(float* w, int32_t n);
// The window's central difference (one-sided at both ends); 0 for n = 1,
// nothing for n <= 0.
void derivativeWindow(float* d, const float* w, int32_t n);
// t[i] = w[i] * (i - (n - 1) / 2).
void timeRampWindow(float* t, const float* w, int32_t n);

} // namespace qv
