// The portable kernel set: one-lane and four-lane families, the blocked
// first-pass kernels, the real passes and the spectrum products. Plain C++
// with explicit fused multiply-adds; nothing here needs a processor feature.
#include <cmath>

#include "fft/kernel_sets.h"
#include "fft/kernel_templates.h"

namespace qv {
namespace {

struct Lane4 {
    struct T {
        float v[4];
    };
    static constexpr int W = 4;
    static T load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static void store(float* p, const T& v) {
        for (int i = 0; i < 4; ++i) p[i] = v.v[i];
    }
    static T loadReversed(const float* p) { return {{p[3], p[2], p[1], p[0]}}; }
    static void storeReversed(float* p, const T& v) {
        for (int i = 0; i < 4; ++i) p[3 - i] = v.v[i];
    }
    static void loadPairs(const float* p, T& re, T& im) {
        for (int i = 0; i < 4; ++i) {
            re.v[i] = p[2 * i];
            im.v[i] = p[2 * i + 1];
        }
    }
    static void storePairs(float* p, const T& re, const T& im) {
        for (int i = 0; i < 4; ++i) {
            p[2 * i] = re.v[i];
            p[2 * i + 1] = im.v[i];
        }
    }
    static T set1(float x) { return {{x, x, x, x}}; }
    static T add(const T& a, const T& b) {
        T r;
        for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + b.v[i];
        return r;
    }
    static T sub(const T& a, const T& b) {
        T r;
        for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] - b.v[i];
        return r;
    }
    static T mul(const T& a, const T& b) {
        T r;
        for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i];
        return r;
    }
    static T neg(const T& a) {
        T r;
        for (int i = 0; i < 4; ++i) r.v[i] = -a.v[i];
        return r;
    }
    static T fma(const T& a, const T& b, const T& c) {
        T r;
        for (int i = 0; i < 4; ++i) r.v[i] = std::fma(a.v[i], b.v[i], c.v[i]);
        return r;
    }
    template <int R> static void storeRows(const T* y, float* dst) {
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < R; ++k) dst[R * j + k] = y[k].v[j];
    }
};

// The one-lane family fuses the cosine products of its twiddle multiply and
// one sqrt(3)/2 product of radix 3; the four-lane family rounds the first
// product of each twiddle component instead. Radix 5 and radix 8 use the
// one-lane numerics in both families, so their two families agree bit for bit.
using OneLane = Numerics<TwistCosFused, true, false>;
using FourLane = Numerics<TwistRoundedFirst, false, false>;

constexpr KernelFamily kAnyStride = makeFamily<Lane1, OneLane>();
constexpr KernelFamily kStride4 = makeFamily<Lane4, FourLane, OneLane>();
constexpr FirstPassKernels kFirstPass = makeFirstPass<Lane4, Lane1, OneLane>();

} // namespace

extern const FftKernel scalarKernelsAnyStride[40] = {KMO_FFT_COPY40(kAnyStride.member)};
extern const FftKernel scalarKernelsStride4[40] = {KMO_FFT_COPY40(kStride4.member)};
extern const FftKernel scalarFirstPassRadix4[4] = {KMO_FFT_COPY4(kFirstPass.radix4)};
extern const FftKernel scalarFirstPassRadix8[4] = {KMO_FFT_COPY4(kFirstPass.radix8)};

void scalarRealForwardPostPass(const RealPassArgs* args) {
    realForwardPostPass<Lane4, Lane1>(args);
}
void scalarRealInversePrePass(const RealPassArgs* args) {
    realInversePrePass<Lane4, Lane1>(args);
}

void scalarMultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                       float* cIm, uint64_t count) {
    spectrumProduct<Lane4, Lane1, true>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

void scalarMultiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                    float* cIm, uint64_t count) {
    spectrumProduct<Lane4, Lane1, false>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

} // namespace qv
