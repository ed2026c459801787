#include "fft/real_fft.h"

#include <cstdlib>

#include "fft/fft_backend.h"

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
    size = n;
    return true;
}

void RealFft::forward(const float* input, float* outRe, float* outIm) {
    if (size == 0) return;
    const uint32_t h = size / 2;
    float* zr = work;
    float* zi = work + h;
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

} // namespace qv
