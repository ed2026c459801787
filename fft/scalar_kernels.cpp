// The portable kernel set: one-lane and four-lane families, the blocked
// first-pass kernels, the real passes and the spectrum products. Plain C++
// with explicit fused multiply-adds; nothing here needs a processor feature.
#include <cmath>

#include "fft/kernel_sets.h"
#include "fft/kernel_templates.h"

namespace qv {
namespace {

struct Lane1 {
    using T = float;
    static constexpr int W = 1;
    static T load(const float* p) { return *p; }
    static void store(float* p, T v) { *p = v; }
    static T loadReversed(const float* p) { return *p; }
    static void storeReversed(float* p, T v) { *p = v; }
    static void loadPairs(const float* p, T& re, T& im) {
        re = p[0];
        im = p[1];
    }
    static void storePairs(float* p, T re, T im) {
        p[0] = re;
        p[1] = im;
    }
    static T set1(float v) { return v; }
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T neg(T a) { return -a; }
    static T fma(T a, T b, T c) { return std::fma(a, b, c); }
    template <int R> static void storeRows(const T* y, float* dst) {
        for (int k = 0; k < R; ++k) dst[k] = y[k];
    }
};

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

struct Tables {
    FftKernel anyStride[40]{};
    FftKernel stride4[40]{};
    FftKernel first4[4]{};
    FftKernel first8[4]{};
};

constexpr Tables makeTables() {
    Tables t;
    fillFamily<2, Lane1, OneLane>(t.anyStride + 0);
    fillFamily<3, Lane1, OneLane>(t.anyStride + 8);
    fillFamily<4, Lane1, OneLane>(t.anyStride + 16);
    fillFamily<5, Lane1, OneLane>(t.anyStride + 24);
    fillFamily<8, Lane1, OneLane>(t.anyStride + 32);
    fillFamily<2, Lane4, FourLane>(t.stride4 + 0);
    fillFamily<3, Lane4, FourLane>(t.stride4 + 8);
    fillFamily<4, Lane4, FourLane>(t.stride4 + 16);
    fillFamily<5, Lane4, OneLane>(t.stride4 + 24);
    fillFamily<8, Lane4, OneLane>(t.stride4 + 32);
    fillFirstPass<4, Lane4, Lane1, OneLane>(t.first4);
    fillFirstPass<8, Lane4, Lane1, OneLane>(t.first8);
    return t;
}

constexpr Tables kTables = makeTables();

FftKernel pick(const FftKernel* table, uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    const int slot = radixSlot(radix);
    if (slot < 0) return nullptr;
    return table[8 * slot + kernelPosition(inverse, firstStage, lastStage)];
}

} // namespace

#define KMO_COPY40(src)                                                                                      \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], src[11],        \
        src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], src[21], src[22],   \
        src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], src[31], src[32], src[33],   \
        src[34], src[35], src[36], src[37], src[38], src[39]

extern const FftKernel scalarKernelsAnyStride[40] = {KMO_COPY40(kTables.anyStride)};
extern const FftKernel scalarKernelsStride4[40] = {KMO_COPY40(kTables.stride4)};
extern const FftKernel scalarFirstPassRadix4[4] = {kTables.first4[0], kTables.first4[1], kTables.first4[2],
                                                   kTables.first4[3]};
extern const FftKernel scalarFirstPassRadix8[4] = {kTables.first8[0], kTables.first8[1], kTables.first8[2],
                                                   kTables.first8[3]};
#undef KMO_COPY40

FftKernel selectScalarKernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsAnyStride, radix, inverse, firstStage, lastStage);
}

FftKernel selectScalarKernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsStride4, radix, inverse, firstStage, lastStage);
}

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
