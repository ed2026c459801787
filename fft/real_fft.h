// Real-input FFT of N points (N even, N/2 with no prime factor but 2, 3, 5)
// over a complex plan of N/2 points, with a packed half spectrum:
// re[0] = X[0] (DC), im[0] = X[N/2] (Nyquist), (re[k], im[k]) = X[k] else.
// One RealFft serves one thread at a time; it takes no lock.
#pragma once

#include <cstdint>

#include "fft/fft_plan.h"
#include "fft/fft_types.h"

namespace qv {

class RealFft {
public:
    RealFft() = default;
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // Prepares the transform for n real points on the back end of `mode`
    // (backendForMode: 2 portable, 4 SSE2, any other the widest set the
    // processor runs). False (and empty) for n < 2, odd n or n/2 not
    // 2-3-5-smooth.
    bool init(uint32_t n, uint8_t mode);
    // Packed half spectrum of n samples, unscaled. Nothing when not built.
    void forward(const float* input, float* outRe, float* outIm);
    // output[j] = scale * sum_k X[k] e^(+2 pi i k j / n); scale 1/n undoes
    // forward. Nothing when not built.
    void inverse(const float* inRe, const float* inIm, float* output, float scale);
    void release();

    FftPlan plan;
    uint32_t size = 0;
    float* twiddles = nullptr; // cosTable (n/4 + 17 values), then sinTable
    float* work = nullptr;     // half-size spectrum: re at [0, h), im at [h, 2h)
    RealPassKernel forwardPostPass = nullptr;
    RealPassKernel inversePrePass = nullptr;
    uint8_t mode = 0;

    static uint64_t twiddleBytes(uint64_t n) { return (8 * (n / 4) + 199) & ~uint64_t(63); }
    static uint64_t workBytes(uint64_t n) { return (4 * n + 127) & ~uint64_t(63); }
    const float* cosTable() const { return twiddles; }
    const float* sinTable() const { return twiddles + size / 4 + 17; }
};

// values[k] *= x for k < count.
void scaleFloats(float* values, float x, uint64_t count);

// out[k] = a[k] * b[k] for k < count (out may be a or b).
void multiplyFloats(const float* a, const float* b, float* out, uint64_t count);

// Amplitudes of a packed half spectrum of `half` bins (half >= 1), scaled:
// amplitude[0] = |scale re[0]| (DC), amplitude[half] = |scale im[0]|
// (Nyquist), and for 0 < k < half, with r = scale re[k], i = scale im[k]:
// amplitude[k] = sqrt(r r + i i), each step rounded to float as written.
void packedAmplitudes(const float* re, const float* im, uint64_t half, float scale, float* amplitude);

} // namespace qv
