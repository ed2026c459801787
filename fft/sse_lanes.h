// The 128-bit lane type of the kernel templates: four floats in an SSE
// register. FUSED selects fused multiply-add (only in files built with
// -mfma: the "AVX2+FMA" 4-lane family) or a product rounded before the sum
// (SSE2 alone, which every x86-64 processor has).
#pragma once

#include <immintrin.h>

#include "fft/kernel_templates.h"

namespace qv {
namespace {

template <bool FUSED> struct Sse4Lane {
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
    static T fma(T a, T b, T c) {
        if constexpr (FUSED)
            return _mm_fmadd_ps(a, b, c);
        else
            return _mm_add_ps(_mm_mul_ps(a, b), c);
    }
    // y[k] holds output k of four consecutive groups; group j's row of R
    // outputs goes to dst[R * j .. R * j + R - 1]. Rows of 4 and 8 are
    // 4 x 4 transposes; other lengths go through memory.
    template <int R> static void storeRows(const T* y, float* dst) {
        if constexpr (R == 4 || R == 8) {
            for (int b = 0; b < R; b += 4) {
                T r0 = y[b], r1 = y[b + 1], r2 = y[b + 2], r3 = y[b + 3];
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(dst + b, r0);
                _mm_storeu_ps(dst + R + b, r1);
                _mm_storeu_ps(dst + 2 * R + b, r2);
                _mm_storeu_ps(dst + 3 * R + b, r3);
            }
        } else {
            alignas(16) float tmp[R][4];
            for (int k = 0; k < R; ++k) _mm_store_ps(tmp[k], y[k]);
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < R; ++k) dst[R * j + k] = tmp[k][j];
        }
    }
};

} // namespace
} // namespace qv
