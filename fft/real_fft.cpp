/*
 * Treats n real samples as n/2 complex points, runs them through the complex plan and uses a
 * backend pass to convert between that spectrum and the packed real one. init builds the tables
 * and picks the passes; forward runs plan then pass, inverse runs pass then plan, both through the
 * shared work buffer. A zero size marks an unbuilt object and turns both into no-ops.
 */
#include "fft/real_fft.h"

#include <cmath>
#include <cstdlib>

#include "fft/fft_backend.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace qv {

RealFft::~RealFft() {
    release();
}

void RealFft::release() {
    std::free(twiddles);
    std::free(work);
    twiddles = nullptr;
    work = nullptr;
    size = 0;
    plan.freeBuffers();
}

bool RealFft::init(uint32_t n, uint8_t newMode) {
    // A failed init leaves size at 0, so a retry with the same arguments never stops here.
    if (n == size && n != 0 && newMode == mode) return true;
    std::free(twiddles);
    std::free(work);
    twiddles = nullptr;
    work = nullptr;
    size = 0;
    mode = newMode;
    if (n < 2 || n % 2 != 0 || !isFftSize(n / 2)) {
        plan.freeBuffers();
        return false;
    }
    const bool ownBackend = newMode == kFftModeScalar || newMode == kFftModeSse2;
    if (!plan.init(n / 2, ownBackend ? newMode : 1)) return false;
    const FftBackend* backend = backendForMode(newMode);
    twiddles = static_cast<float*>(std::aligned_alloc(64, twiddleBytes(n)));
    work = static_cast<float*>(std::aligned_alloc(64, workBytes(n)));
    if (twiddles == nullptr || work == nullptr) {
        release();
        return false;
    }
    // The sine table starts right after these entries, so sinTable() must use the same offset: for
    // n = 16, 21 floats in.
    const uint32_t count = n / 4 + 17;
    float* cosT = twiddles;
    float* sinT = twiddles + count;
    for (uint32_t k = 0; k < count; ++k) {
        double c, s;
        fftTwiddle(k, n, c, s);
        cosT[k] = float(c);
        sinT[k] = float(s);
    }
    forwardPostPass = backend->getForwardPostPass();
    inversePrePass = backend->getInversePrePass();
    // Set last, because a nonzero size tells forward and inverse that the buffers and passes are
    // ready.
    size = n;
    return true;
}

void RealFft::forward(const float* input, float* outRe, float* outIm) {
    if (size == 0) return;
    const uint32_t h = size / 2;
    float* zr = work;
    float* zi = work + h;
    // With n = 2 the single complex point is its own transform: input 3, 1 gives outRe[0] = 4 and
    // outIm[0] = 2, and inverse with scale 0.5 restores 3, 1.
    if (plan.stageCount == 0) {
        zr[0] = input[0];
        zi[0] = input[1];
    } else {
        plan.runForward(input, zr, zi);
    }
    RealPassArgs a{zr, zi, outRe, outIm, cosTable(), sinTable(), h, 1.0f};
    forwardPostPass(&a);
}

void RealFft::inverse(const float* inRe, const float* inIm, float* output, float scale) {
    if (size == 0) return;
    const uint32_t h = size / 2;
    float* zr = work;
    float* zi = work + h;
    RealPassArgs a{inRe, inIm, zr, zi, cosTable(), sinTable(), h, scale};
    inversePrePass(&a);
    if (plan.stageCount == 0) {
        output[0] = zr[0];
        output[1] = zi[0];
    } else {
        plan.runInverse(zr, zi, output);
    }
}

void scaleFloats(float* values, float x, uint64_t count) {
    for (uint64_t k = 0; k < count; ++k) values[k] = x * values[k];
}

// Four at a time where SSE2 is there (the same roundings as the single
// steps: every operation is correctly rounded in both), the rest one by one.
void multiplyFloats(const float* a, const float* b, float* out, uint64_t count) {
    uint64_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
#endif
    for (; k < count; ++k) out[k] = a[k] * b[k];
}

void packedAmplitudes(const float* re, const float* im, uint64_t half, float scale, float* amplitude) {
    // Both are read before any store, so amplitude may start at re or im. It needs half + 1
    // floats.
    const float dc = scale * re[0], nyquist = scale * im[0];
    uint64_t k = 1;
#if defined(__SSE2__)
    const __m128 s = _mm_set1_ps(scale);
    // Blocks start at bin 1: half = 10 takes bins 1 to 4 and 5 to 8 here, leaving bin 9 to the
    // single loop.
    for (; k + 4 <= half; k += 4) {
        const __m128 r = _mm_mul_ps(s, _mm_loadu_ps(re + k));
        const __m128 i = _mm_mul_ps(s, _mm_loadu_ps(im + k));
        _mm_storeu_ps(amplitude + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(r, r), _mm_mul_ps(i, i))));
    }
#endif
    for (; k < half; ++k) {
        const float r = scale * re[k], i = scale * im[k];
        amplitude[k] = std::sqrt(r * r + i * i);
    }
    amplitude[0] = std::fabs(dc);
    amplitude[half] = std::fabs(nyquist);
}

} // namespace qv
