// The "AVX2+FMA" kernel set: 1-lane kernels (scalar code with hardware fused
// multiply-add), 4-lane kernels on 128-bit vectors, 8-lane kernels on 256-bit
// vectors, the first-pass kernels that run eight groups per step, the real
// passes and the spectrum products. This file is built with -mavx2 -mfma;
// nothing in it may run before the processor has been checked.
#include <immintrin.h>

#include "fft/kernel_sets.h"
#include "fft/kernel_templates.h"

namespace qv {
namespace {

struct A1 {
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
    static T fma(T a, T b, T c) { return __builtin_fmaf(a, b, c); }
    template <int R>
    static void storeRows(const T* y, float* dst) {
        for (int k = 0; k < R; ++k) dst[k] = y[k];
    }
};

struct A4 {
    using T = __m128;
    static constexpr int W = 4;
    static T load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, T v) { _mm_storeu_ps(p, v); }
    static T loadReversed(const float* p) {
        return _mm_shuffle_ps(load(p), load(p), _MM_SHUFFLE(0, 1, 2, 3));
    }
    static void storeReversed(float* p, T v) { store(p, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3))); }
    static void loadPairs(const float* p, T& re, T& im) {
        const T a = _mm_loadu_ps(p);
        const T b = _mm_loadu_ps(p + 4);
        re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void storePairs(float* p, T re, T im) {
        _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
    }
    static T set1(float v) { return _mm_set1_ps(v); }
    static T add(T a, T b) { return _mm_add_ps(a, b); }
    static T sub(T a, T b) { return _mm_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm_mul_ps(a, b); }
    static T neg(T a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
    static T fma(T a, T b, T c) { return _mm_fmadd_ps(a, b, c); }
    template <int R>
    static void storeRows(const T* y, float* dst) {
        alignas(16) float tmp[R][4];
        for (int k = 0; k < R; ++k) _mm_store_ps(tmp[k], y[k]);
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < R; ++k) dst[R * j + k] = tmp[k][j];
    }
};

struct A8 {
    using T = __m256;
    static constexpr int W = 8;
    static T load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T reverse(T v) { return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
    static T loadReversed(const float* p) { return reverse(load(p)); }
    static void storeReversed(float* p, T v) { store(p, reverse(v)); }
    static void loadPairs(const float* p, T& re, T& im) {
        const T a = _mm256_loadu_ps(p);
        const T b = _mm256_loadu_ps(p + 8);
        const T lo = _mm256_permute2f128_ps(a, b, 0x20);  // pairs 0, 1, 4, 5
        const T hi = _mm256_permute2f128_ps(a, b, 0x31);  // pairs 2, 3, 6, 7
        re = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        im = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static void storePairs(float* p, T re, T im) {
        const T lo = _mm256_unpacklo_ps(re, im);
        const T hi = _mm256_unpackhi_ps(re, im);
        _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
        _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    }
    static T set1(float v) { return _mm256_set1_ps(v); }
    static T add(T a, T b) { return _mm256_add_ps(a, b); }
    static T sub(T a, T b) { return _mm256_sub_ps(a, b); }
    static T mul(T a, T b) { return _mm256_mul_ps(a, b); }
    static T neg(T a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
    static T fma(T a, T b, T c) { return _mm256_fmadd_ps(a, b, c); }

    // y[k] holds output k of eight consecutive groups; group j's row of R
    // outputs goes to dst[R * j .. R * j + R - 1].
    template <int R>
    static void storeRows(const T* y, float* dst) {
        if constexpr (R == 8) {
            T t[8], u[8];
            for (int i = 0; i < 4; ++i) {
                t[2 * i] = _mm256_unpacklo_ps(y[2 * i], y[2 * i + 1]);
                t[2 * i + 1] = _mm256_unpackhi_ps(y[2 * i], y[2 * i + 1]);
            }
            for (int i = 0; i < 2; ++i) {
                const int b = 4 * i;
                u[b + 0] = _mm256_shuffle_ps(t[b + 0], t[b + 2], _MM_SHUFFLE(1, 0, 1, 0));
                u[b + 1] = _mm256_shuffle_ps(t[b + 0], t[b + 2], _MM_SHUFFLE(3, 2, 3, 2));
                u[b + 2] = _mm256_shuffle_ps(t[b + 1], t[b + 3], _MM_SHUFFLE(1, 0, 1, 0));
                u[b + 3] = _mm256_shuffle_ps(t[b + 1], t[b + 3], _MM_SHUFFLE(3, 2, 3, 2));
            }
            for (int j = 0; j < 4; ++j) {
                _mm256_storeu_ps(dst + 8 * j, _mm256_permute2f128_ps(u[j], u[4 + j], 0x20));
                _mm256_storeu_ps(dst + 8 * (j + 4), _mm256_permute2f128_ps(u[j], u[4 + j], 0x31));
            }
        } else if constexpr (R == 4) {
            const T t0 = _mm256_unpacklo_ps(y[0], y[1]);
            const T t1 = _mm256_unpackhi_ps(y[0], y[1]);
            const T t2 = _mm256_unpacklo_ps(y[2], y[3]);
            const T t3 = _mm256_unpackhi_ps(y[2], y[3]);
            const T r0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));  // rows 0 | 4
            const T r1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));  // rows 1 | 5
            const T r2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));  // rows 2 | 6
            const T r3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));  // rows 3 | 7
            _mm256_storeu_ps(dst + 0, _mm256_permute2f128_ps(r0, r1, 0x20));
            _mm256_storeu_ps(dst + 8, _mm256_permute2f128_ps(r2, r3, 0x20));
            _mm256_storeu_ps(dst + 16, _mm256_permute2f128_ps(r0, r1, 0x31));
            _mm256_storeu_ps(dst + 24, _mm256_permute2f128_ps(r2, r3, 0x31));
        } else {
            alignas(32) float tmp[R][8];
            for (int k = 0; k < R; ++k) _mm256_store_ps(tmp[k], y[k]);
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < R; ++k) dst[R * j + k] = tmp[k][j];
        }
    }
};

// Every family rounds the first product of a twiddle component; the 1-lane
// radix-3 kernels fuse one sqrt(3)/2 product that the vector kernels round.
using OneLane = Numerics<TwistRoundedFirst, true, true>;
using Vector = Numerics<TwistRoundedFirst, false, true>;

struct Tables {
    FftKernel anyStride[40]{};
    FftKernel stride4[40]{};
    FftKernel stride8[40]{};
    FftKernel first4[4]{};
    FftKernel first8[4]{};
};

template <class V, class N>
constexpr void fillAll(FftKernel* dst) {
    fillFamily<2, V, N>(dst + 0);
    fillFamily<3, V, N>(dst + 8);
    fillFamily<4, V, N>(dst + 16);
    fillFamily<5, V, N>(dst + 24);
    fillFamily<8, V, N>(dst + 32);
}

constexpr Tables makeTables() {
    Tables t;
    fillAll<A1, OneLane>(t.anyStride);
    fillAll<A4, Vector>(t.stride4);
    fillAll<A8, Vector>(t.stride8);
    fillFirstPass<4, A8, A1, Vector>(t.first4);
    fillFirstPass<8, A8, A1, Vector>(t.first8);
    return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

#define KMO_COPY40(src) \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], \
    src[11], src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], \
    src[21], src[22], src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], \
    src[31], src[32], src[33], src[34], src[35], src[36], src[37], src[38], src[39]

extern const FftKernel avx2KernelsAnyStride[40] = {KMO_COPY40(kTables.anyStride)};
extern const FftKernel avx2KernelsStride4[40] = {KMO_COPY40(kTables.stride4)};
extern const FftKernel avx2KernelsStride8[40] = {KMO_COPY40(kTables.stride8)};
extern const FftKernel avx2FirstPassRadix4[4] = {kTables.first4[0], kTables.first4[1],
                                                 kTables.first4[2], kTables.first4[3]};
extern const FftKernel avx2FirstPassRadix8[4] = {kTables.first8[0], kTables.first8[1],
                                                 kTables.first8[2], kTables.first8[3]};
#undef KMO_COPY40

void avx2RealForwardPostPass(const RealPassArgs* args) { realForwardPostPass<A8, A1>(args); }
void avx2RealInversePrePass(const RealPassArgs* args) { realInversePrePass<A8, A1>(args); }

void avx2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                     float* cRe, float* cIm, uint64_t count) {
    spectrumProduct<A8, A1, true>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

void avx2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                  float* cRe, float* cIm, uint64_t count) {
    spectrumProduct<A8, A1, false>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

}  // namespace qv
