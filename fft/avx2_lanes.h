// Lane types of the "AVX2+FMA" kernel set: 128-bit vectors with fused
// multiply-add (4-lane, sse_lanes.h) and 256-bit vectors (8-lane and
// first-pass kernels); the 1-lane kernels run on Lane1 of
// kernel_templates.h, whose fmaf is one instruction here.
// Include only from files built with -mavx2 -mfma (names ending in _avx2.cpp).
#pragma once

#include <immintrin.h>

#include "fft/kernel_templates.h"
#include "fft/sse_lanes.h"

namespace qv {
namespace {

using A4 = Sse4Lane<true>;

struct A8 {
    using T = __m256;
    static constexpr int W = 8;
    static T load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, T v) { _mm256_storeu_ps(p, v); }
    static T reverse(T v) { return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
    static T loadReversed(const float* p) { return reverse(load(p)); }
    static void storeReversed(float* p, T v) { store(p, reverse(v)); }
    // The 128-bit halves are regrouped while loading (an insert from memory
    // needs no shuffle unit), then the even and odd floats are picked.
    static void loadPairs(const float* p, T& re, T& im) {
        const T lo = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 8), 1);
        const T hi =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 12), 1);
        // lo holds pairs 0, 1, 4, 5 and hi pairs 2, 3, 6, 7.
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
    template <int R> static void storeRows(const T* y, float* dst) {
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
            // u[j] holds the first half rows of groups j (low) and j + 4 (high),
            // u[4 + j] their second halves: four 4 x 4 blocks, stored by halves.
            for (int j = 0; j < 4; ++j) {
                _mm_storeu_ps(dst + 8 * j, _mm256_castps256_ps128(u[j]));
                _mm_storeu_ps(dst + 8 * j + 4, _mm256_castps256_ps128(u[4 + j]));
                _mm_storeu_ps(dst + 8 * (j + 4), _mm256_extractf128_ps(u[j], 1));
                _mm_storeu_ps(dst + 8 * (j + 4) + 4, _mm256_extractf128_ps(u[4 + j], 1));
            }
        } else if constexpr (R == 4) {
            const T t0 = _mm256_unpacklo_ps(y[0], y[1]);
            const T t1 = _mm256_unpackhi_ps(y[0], y[1]);
            const T t2 = _mm256_unpacklo_ps(y[2], y[3]);
            const T t3 = _mm256_unpackhi_ps(y[2], y[3]);
            const T r0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)); // rows 0 | 4
            const T r1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)); // rows 1 | 5
            const T r2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)); // rows 2 | 6
            const T r3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)); // rows 3 | 7
            const T rows[4] = {r0, r1, r2, r3};
            for (int g = 0; g < 4; ++g) {
                _mm_storeu_ps(dst + 4 * g, _mm256_castps256_ps128(rows[g]));
                _mm_storeu_ps(dst + 4 * (g + 4), _mm256_extractf128_ps(rows[g], 1));
            }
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
using Avx2OneLane = Numerics<TwistRoundedFirst, true, true>;
using Avx2Vector = Numerics<TwistRoundedFirst, false, true>;

} // namespace
} // namespace qv
