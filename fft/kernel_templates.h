// Butterfly kernels written once over a lane type and a numerics policy.
//
// A lane type V describes how many values one step handles and how they are
// moved and combined:
//   using T;  static constexpr int W;              lane count
//   T load(const float*), void store(float*, T)    W consecutive floats
//   loadReversed, storeReversed                    the same in reverse lane order
//   void loadPairs(const float*, T& re, T& im)     W interleaved (re, im) pairs
//   void storePairs(float*, T re, T im)
//   T set1(float)                                  broadcast
//   T add(T, T), sub(T, T), mul(T, T), neg(T)      one rounding each; neg flips the sign bit
//   T fma(T a, T b, T c)                           a * b + c: one rounding where the lanes
//                                                  fuse, else the product rounded first (SSE2)
//   void storeRows<R>(const T* y, float* dst)      dst[R * j + k] = lane j of y[k]
//
// A numerics policy N fixes the roundings that differ between kernel families:
//   twist<V, INV>(y, c, s)   the twiddle multiply (one product and one fma per part)
//   kFusedRadix3             radix 3 fuses one of its two products by sqrt(3)/2
//   kAvxRadix5               radix-5 second sine term as fma(-s1, B2, s2 * B1)
//
// Every translation unit that includes this file compiles its own copy of
// the templates (internal linkage), so sets built with different processor
// flags never share an instantiation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fft/fft_types.h"

namespace qv {
namespace {

template <class V> struct Cx { typename V::T re, im; };

template <class V> inline Cx<V> cadd(const Cx<V>& a, const Cx<V>& b) {
    return {V::add(a.re, b.re), V::add(a.im, b.im)};
}
template <class V> inline Cx<V> csub(const Cx<V>& a, const Cx<V>& b) {
    return {V::sub(a.re, b.re), V::sub(a.im, b.im)};
}
// a - i*b and a + i*b, one addition or subtraction per part.
template <class V> inline Cx<V> subI(const Cx<V>& a, const Cx<V>& b) {
    return {V::add(a.re, b.im), V::sub(a.im, b.re)};
}
template <class V> inline Cx<V> addI(const Cx<V>& a, const Cx<V>& b) {
    return {V::sub(a.re, b.im), V::add(a.im, b.re)};
}

// Twiddle multiply with the cosine product fused:
// forward re = fma(c, y.re, -(s*y.im)), im = fma(c, y.im, s*y.re);
// inverse re = fma(s, y.im, c*y.re),    im = fma(c, y.im, -(s*y.re)).
struct TwistCosFused {
    template <class V, bool INV> static Cx<V> twist(const Cx<V>& y, typename V::T c, typename V::T s) {
        if constexpr (!INV)
            return {V::fma(c, y.re, V::neg(V::mul(s, y.im))), V::fma(c, y.im, V::mul(s, y.re))};
        else
            return {V::fma(s, y.im, V::mul(c, y.re)), V::fma(c, y.im, V::neg(V::mul(s, y.re)))};
    }
};

// Twiddle multiply with the first product rounded on its own:
// forward re = fma(-y.im, s, y.re*c), im = fma(y.im, c, y.re*s);
// inverse re = fma(y.im, s, y.re*c),  im = fma(-y.re, s, y.im*c).
struct TwistRoundedFirst {
    template <class V, bool INV> static Cx<V> twist(const Cx<V>& y, typename V::T c, typename V::T s) {
        if constexpr (!INV)
            return {V::fma(V::neg(y.im), s, V::mul(y.re, c)), V::fma(y.im, c, V::mul(y.re, s))};
        else
            return {V::fma(y.im, s, V::mul(y.re, c)), V::fma(V::neg(y.re), s, V::mul(y.im, c))};
    }
};

template <class Twist, bool FusedRadix3, bool AvxRadix5> struct Numerics : Twist {
    static constexpr bool kFusedRadix3 = FusedRadix3;
    static constexpr bool kAvxRadix5 = AvxRadix5;
};

// Single-precision constants, given by their bits.
constexpr float kHalf = 0.5f;
constexpr float kSqrt3Half = 0.866025388240814208984375f; // 0x3F5DB3D7
constexpr float kSqrtHalf = 0.707106769084930419921875f;  // 0x3F3504F3
constexpr float kC1 = 0.309017002582550048828125f;        // 0x3E9E377A  cos(2pi/5)
constexpr float kC2 = -0.809017002582550048828125f;       // 0xBF4F1BBD  cos(4pi/5)
constexpr float kS1 = 0.951056540012359619140625f;        // 0x3F737871  sin(2pi/5)
constexpr float kS2 = 0.587785243988037109375f;           // 0x3F167918  sin(4pi/5)

template <int R, class V, class N, bool INV> inline void butterfly(const Cx<V>* x, Cx<V>* y) {
    using T = typename V::T;
    if constexpr (R == 2) {
        y[0] = cadd(x[0], x[1]);
        y[1] = csub(x[0], x[1]);
    } else if constexpr (R == 3) {
        const T half = V::set1(kHalf);
        const T h = V::set1(kSqrt3Half);
        const Cx<V> s = cadd(x[1], x[2]);
        const Cx<V> d = csub(x[1], x[2]);
        y[0] = cadd(x[0], s);
        const Cx<V> mid = {V::fma(V::neg(s.re), half, x[0].re), V::fma(V::neg(s.im), half, x[0].im)};
        if constexpr (N::kFusedRadix3) {
            if constexpr (!INV) {
                const T hr = V::mul(h, d.re);
                y[1] = {V::fma(d.im, h, mid.re), V::sub(mid.im, hr)};
                y[2] = {V::fma(V::neg(d.im), h, mid.re), V::add(mid.im, hr)};
            } else {
                const T hi = V::mul(h, d.im);
                y[1] = {V::sub(mid.re, hi), V::fma(d.re, h, mid.im)};
                y[2] = {V::add(mid.re, hi), V::fma(V::neg(d.re), h, mid.im)};
            }
        } else {
            const Cx<V> hd = {V::mul(h, d.re), V::mul(h, d.im)};
            if constexpr (!INV) {
                y[1] = subI(mid, hd);
                y[2] = addI(mid, hd);
            } else {
                y[1] = addI(mid, hd);
                y[2] = subI(mid, hd);
            }
        }
    } else if constexpr (R == 4) {
        const Cx<V> a0 = cadd(x[0], x[2]);
        const Cx<V> a1 = csub(x[0], x[2]);
        const Cx<V> b0 = cadd(x[1], x[3]);
        const Cx<V> b1 = csub(x[1], x[3]);
        y[0] = cadd(a0, b0);
        y[2] = csub(a0, b0);
        if constexpr (!INV) {
            y[1] = subI(a1, b1);
            y[3] = addI(a1, b1);
        } else {
            y[1] = addI(a1, b1);
            y[3] = subI(a1, b1);
        }
    } else if constexpr (R == 5) {
        const T c1 = V::set1(kC1), c2 = V::set1(kC2), s1 = V::set1(kS1), s2 = V::set1(kS2);
        const Cx<V> a1 = cadd(x[1], x[4]);
        const Cx<V> a2 = cadd(x[2], x[3]);
        const Cx<V> b1 = csub(x[1], x[4]);
        const Cx<V> b2 = csub(x[2], x[3]);
        y[0] = cadd(cadd(a1, a2), x[0]);
        Cx<V> p1, p2, q1, q2;
        p1.re = V::fma(a2.re, c2, V::fma(a1.re, c1, x[0].re));
        p1.im = V::fma(a2.im, c2, V::fma(a1.im, c1, x[0].im));
        p2.re = V::fma(a2.re, c1, V::fma(a1.re, c2, x[0].re));
        p2.im = V::fma(a2.im, c1, V::fma(a1.im, c2, x[0].im));
        q1.re = V::fma(s2, b2.re, V::mul(s1, b1.re));
        q1.im = V::fma(s2, b2.im, V::mul(s1, b1.im));
        if constexpr (N::kAvxRadix5) {
            q2.re = V::fma(V::neg(s1), b2.re, V::mul(s2, b1.re));
            q2.im = V::fma(V::neg(s1), b2.im, V::mul(s2, b1.im));
        } else {
            q2.re = V::fma(s2, b1.re, V::neg(V::mul(s1, b2.re)));
            q2.im = V::fma(s2, b1.im, V::neg(V::mul(s1, b2.im)));
        }
        const Cx<V> f1 = subI(p1, q1); // forward y1
        const Cx<V> f2 = subI(p2, q2); // forward y2
        const Cx<V> f3 = addI(p2, q2); // forward y3
        const Cx<V> f4 = addI(p1, q1); // forward y4
        if constexpr (!INV) {
            y[1] = f1;
            y[2] = f2;
            y[3] = f3;
            y[4] = f4;
        } else {
            y[1] = f4;
            y[2] = f3;
            y[3] = f2;
            y[4] = f1;
        }
    } else if constexpr (R == 8) {
        const T s = V::set1(kSqrtHalf);
        Cx<V> a[4], b[4];
        for (int p = 0; p < 4; ++p) {
            a[p] = cadd(x[p], x[p + 4]);
            b[p] = csub(x[p], x[p + 4]);
        }
        const Cx<V> e0 = cadd(a[0], a[2]);
        const Cx<V> e2 = csub(a[0], a[2]);
        const Cx<V> o0 = cadd(a[1], a[3]);
        const Cx<V> o2 = csub(a[1], a[3]);
        Cx<V> e1, e3, p1, p3;
        y[0] = cadd(e0, o0);
        y[4] = csub(e0, o0);
        if constexpr (!INV) {
            e1 = subI(b[0], b[2]);
            e3 = addI(b[0], b[2]);
            const Cx<V> o1 = subI(b[1], b[3]);
            const Cx<V> o3 = addI(b[1], b[3]);
            y[2] = subI(e2, o2);
            y[6] = addI(e2, o2);
            p1 = {V::add(o1.re, o1.im), V::sub(o1.im, o1.re)};
            p3 = {V::sub(o3.im, o3.re), V::neg(V::add(o3.re, o3.im))};
        } else {
            e1 = addI(b[0], b[2]);
            e3 = subI(b[0], b[2]);
            const Cx<V> o1 = addI(b[1], b[3]);
            const Cx<V> o3 = subI(b[1], b[3]);
            y[2] = addI(e2, o2);
            y[6] = subI(e2, o2);
            p1 = {V::sub(o1.re, o1.im), V::add(o1.re, o1.im)};
            p3 = {V::neg(V::add(o3.re, o3.im)), V::sub(o3.re, o3.im)};
        }
        y[1] = {V::fma(p1.re, s, e1.re), V::fma(p1.im, s, e1.im)};
        y[5] = {V::fma(V::neg(p1.re), s, e1.re), V::fma(V::neg(p1.im), s, e1.im)};
        y[3] = {V::fma(p3.re, s, e3.re), V::fma(p3.im, s, e3.im)};
        y[7] = {V::fma(V::neg(p3.re), s, e3.re), V::fma(V::neg(p3.im), s, e3.im)};
    } else {
        static_assert(R == 2, "unsupported radix");
    }
}

// The one-lane type: plain floats, one value per step. fma is fused
// (fmaf: one instruction where the file is built with -mfma, the library
// routine elsewhere) or, with FUSED false, a product rounded before the sum.
template <bool FUSED> struct FloatLane {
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
    static T fma(T a, T b, T c) {
        if constexpr (FUSED)
            return __builtin_fmaf(a, b, c);
        else
            return a * b + c; // two roundings: the files are built without contraction
    }
    template <int R> static void storeRows(const T* y, float* dst) {
        for (int k = 0; k < R; ++k) dst[k] = y[k];
    }
};
using Lane1 = FloatLane<true>;

template <class V, bool IL> inline Cx<V> loadC(const float* re, const float* im, size_t e) {
    Cx<V> c;
    if constexpr (IL)
        V::loadPairs(re + 2 * e, c.re, c.im);
    else
        c = {V::load(re + e), V::load(im + e)};
    return c;
}

template <class V, bool IL> inline void storeC(float* re, float* im, size_t e, const Cx<V>& c) {
    if constexpr (IL) {
        V::storePairs(re + 2 * e, c.re, c.im);
    } else {
        V::store(re + e, c.re);
        V::store(im + e, c.im);
    }
}

// One Stockham pass over lanes: group 0 without twiddles, then every later
// group with its twiddles loaded (and broadcast) once for all lanes. The
// stride m must be a multiple of the lane count W.
template <int R, class V, class N, bool INV, bool IIN, bool IOUT> void familyKernel(const FftKernelArgs* a) {
    using T = typename V::T;
    const float* const in0 = a->in0;
    const float* const in1 = a->in1;
    float* const out0 = a->out0;
    float* const out1 = a->out1;
    const size_t m = a->m;
    const size_t L = a->l;
    const size_t B = m * L;
    Cx<V> x[R], y[R];
    for (size_t q = 0; q < m; q += V::W) {
        for (int p = 0; p < R; ++p) x[p] = loadC<V, IIN>(in0, in1, q + B * p);
        butterfly<R, V, N, INV>(x, y);
        for (int k = 0; k < R; ++k) storeC<V, IOUT>(out0, out1, q + m * k, y[k]);
    }
    for (size_t l = 1; l < L; ++l) {
        T c[R - 1], s[R - 1];
        for (int k = 1; k < R; ++k) {
            c[k - 1] = V::set1(a->twRe[(k - 1) * L + l]);
            s[k - 1] = V::set1(a->twIm[(k - 1) * L + l]);
        }
        const size_t src = m * l;
        const size_t dst = R * m * l;
        for (size_t q = 0; q < m; q += V::W) {
            for (int p = 0; p < R; ++p) x[p] = loadC<V, IIN>(in0, in1, src + q + B * p);
            butterfly<R, V, N, INV>(x, y);
            storeC<V, IOUT>(out0, out1, dst + q, y[0]);
            for (int k = 1; k < R; ++k)
                storeC<V, IOUT>(out0, out1, dst + q + m * k,
                                N::template twist<V, INV>(y[k], c[k - 1], s[k - 1]));
        }
    }
}

// Stage 0 (m = 1, not read) vectorised over groups: W consecutive groups per
// step, each with its own twiddles (entry 0 included), outputs transposed so
// every group's R results leave as one row. The last L mod W groups run one
// at a time on the scalar lane type S, before the blocks.
template <int R, class V, class S, class N, bool INV, bool IIN> void firstPassKernel(const FftKernelArgs* a) {
    using T = typename V::T;
    const float* const in0 = a->in0;
    const float* const in1 = a->in1;
    float* const out0 = a->out0;
    float* const out1 = a->out1;
    const float* const twRe = a->twRe;
    const float* const twIm = a->twIm;
    const size_t L = a->l;
    const size_t LB = L - L % V::W;
    for (size_t l = LB; l < L; ++l) {
        Cx<S> x[R], y[R];
        for (int p = 0; p < R; ++p) x[p] = loadC<S, IIN>(in0, in1, l + L * p);
        butterfly<R, S, N, INV>(x, y);
        storeC<S, false>(out0, out1, R * l, y[0]);
        for (int k = 1; k < R; ++k) {
            const size_t t = (k - 1) * L + l;
            storeC<S, false>(out0, out1, R * l + k,
                             N::template twist<S, INV>(y[k], S::set1(twRe[t]), S::set1(twIm[t])));
        }
    }
    for (size_t l0 = 0; l0 < LB; l0 += V::W) {
        Cx<V> x[R], y[R];
        for (int p = 0; p < R; ++p) x[p] = loadC<V, IIN>(in0, in1, l0 + L * p);
        butterfly<R, V, N, INV>(x, y);
        for (int k = 1; k < R; ++k) {
            const size_t t = (k - 1) * L + l0;
            y[k] = N::template twist<V, INV>(y[k], V::load(twRe + t), V::load(twIm + t));
        }
        T rows[R];
        for (int k = 0; k < R; ++k) rows[k] = y[k].re;
        V::template storeRows<R>(rows, out0 + R * l0);
        for (int k = 0; k < R; ++k) rows[k] = y[k].im;
        V::template storeRows<R>(rows, out1 + R * l0);
    }
}

// The eight members of one radix and family, in chooser order.
template <int R, class V, class N> constexpr void fillFamily(FftKernel* dst) {
    dst[0] = &familyKernel<R, V, N, true, true, true>;
    dst[1] = &familyKernel<R, V, N, true, true, false>;
    dst[2] = &familyKernel<R, V, N, true, false, true>;
    dst[3] = &familyKernel<R, V, N, true, false, false>;
    dst[4] = &familyKernel<R, V, N, false, true, true>;
    dst[5] = &familyKernel<R, V, N, false, true, false>;
    dst[6] = &familyKernel<R, V, N, false, false, true>;
    dst[7] = &familyKernel<R, V, N, false, false, false>;
}

// A family table: the eight members of radix 2, 3, 4, 5 and 8 in turn,
// radix 5 and 8 on the numerics N58 (N unless given).
struct KernelFamily {
    FftKernel member[40]{};
};

template <class V, class N, class N58 = N> constexpr KernelFamily makeFamily() {
    KernelFamily f;
    fillFamily<2, V, N>(f.member + 0);
    fillFamily<3, V, N>(f.member + 8);
    fillFamily<4, V, N>(f.member + 16);
    fillFamily<5, V, N58>(f.member + 24);
    fillFamily<8, V, N58>(f.member + 32);
    return f;
}

template <int R, class V, class S, class N> constexpr void fillFirstPass(FftKernel* dst) {
    dst[0] = &firstPassKernel<R, V, S, N, true, true>;
    dst[1] = &firstPassKernel<R, V, S, N, true, false>;
    dst[2] = &firstPassKernel<R, V, S, N, false, true>;
    dst[3] = &firstPassKernel<R, V, S, N, false, false>;
}

// The first-pass tables of one kernel set: radix 4 and radix 8.
struct FirstPassKernels {
    FftKernel radix4[4]{};
    FftKernel radix8[4]{};
};

template <class V, class S, class N> constexpr FirstPassKernels makeFirstPass() {
    FirstPassKernels t;
    fillFirstPass<4, V, S, N>(t.radix4);
    fillFirstPass<8, V, S, N>(t.radix8);
    return t;
}

// Real forward post-pass and inverse pre-pass. The first
// ((h + 1) / 2 - 1) mod W bins run on the scalar lanes S, the rest W at a
// time on V; the mirror bins h - k are read and written in reverse lane order.
template <class V, class S> void realForwardPostPass(const RealPassArgs* a) {
    const float* zr = a->inRe;
    const float* zi = a->inIm;
    float* outRe = a->outRe;
    float* outIm = a->outIm;
    const size_t h = a->half;
    const float r0 = zr[0], i0 = zi[0];
    outRe[0] = r0 + i0;
    outIm[0] = r0 - i0;
    if (h < 2) return;
    const size_t end = (h + 1) / 2;
    const size_t singles = (end - 1) % V::W;
    auto step = [&](auto lanes, size_t k) {
        using L = decltype(lanes);
        using T = typename L::T;
        const size_t j = h - k - (L::W - 1); // first mirror element of the step
        const T half = L::set1(kHalf);
        const T ar = L::load(zr + k), ai = L::load(zi + k);
        const T br = L::loadReversed(zr + j), bi = L::loadReversed(zi + j);
        const T c = L::load(a->cosTable + k), s = L::load(a->sinTable + k);
        const T t = L::mul(half, L::sub(ar, br));
        const T o = L::mul(half, L::add(ai, bi));
        const T u = L::fma(c, o, L::mul(s, t));
        const T g = L::fma(c, t, L::neg(L::mul(s, o)));
        const T er = L::mul(half, L::add(ar, br));
        const T ei = L::mul(half, L::sub(ai, bi));
        L::store(outRe + k, L::add(er, u));
        L::store(outIm + k, L::sub(ei, g));
        L::storeReversed(outRe + j, L::sub(er, u));
        L::storeReversed(outIm + j, L::neg(L::add(ei, g)));
    };
    size_t k = 1;
    for (; k < 1 + singles; ++k) step(S{}, k);
    for (; k < end; k += V::W) step(V{}, k);
    if (h % 2 == 0) {
        outRe[h / 2] = zr[h / 2];
        outIm[h / 2] = -zi[h / 2];
    }
}

template <class V, class S> void realInversePrePass(const RealPassArgs* a) {
    const float* xr = a->inRe;
    const float* xi = a->inIm;
    float* zr = a->outRe;
    float* zi = a->outIm;
    const size_t h = a->half;
    const float sc = a->scale;
    const float r0 = xr[0], i0 = xi[0];
    zr[0] = (r0 + i0) * sc;
    zi[0] = (r0 - i0) * sc;
    if (h < 2) return;
    const size_t end = (h + 1) / 2;
    const size_t singles = (end - 1) % V::W;
    auto step = [&](auto lanes, size_t k) {
        using L = decltype(lanes);
        using T = typename L::T;
        const size_t j = h - k - (L::W - 1);
        const T sv = L::set1(sc);
        const T ar = L::load(xr + k), ai = L::load(xi + k);
        const T br = L::loadReversed(xr + j), bi = L::loadReversed(xi + j);
        const T c = L::load(a->cosTable + k), s = L::load(a->sinTable + k);
        const T da = L::mul(L::sub(ar, br), sv);
        const T db = L::mul(L::add(ai, bi), sv);
        const T t = L::fma(s, da, L::neg(L::mul(c, db)));
        const T g = L::fma(s, db, L::mul(c, da));
        const T sr = L::add(ar, br);
        const T di = L::sub(ai, bi);
        L::store(zr + k, L::fma(sv, sr, t));
        L::store(zi + k, L::fma(sv, di, g));
        L::storeReversed(zr + j, L::fma(sv, sr, L::neg(t)));
        L::storeReversed(zi + j, L::fma(L::neg(sv), di, g));
    };
    size_t k = 1;
    for (; k < 1 + singles; ++k) step(S{}, k);
    for (; k < end; k += V::W) step(V{}, k);
    if (h % 2 == 0) {
        zr[h / 2] = (sc + sc) * xr[h / 2];
        zi[h / 2] = (sc * -2.0f) * xi[h / 2];
    }
}

// c = a * b (ACCUMULATE false) or c += a * b on packed half spectra; bin 0
// multiplies DC by DC and Nyquist by Nyquist.
template <class V, class S, bool ACCUMULATE>
void spectrumProduct(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count) {
    if (count == 0) return;
    const float dc = aRe[0] * bRe[0];
    const float ny = aIm[0] * bIm[0];
    if constexpr (ACCUMULATE) {
        cRe[0] = cRe[0] + dc;
        cIm[0] = cIm[0] + ny;
    } else {
        cRe[0] = dc;
        cIm[0] = ny;
    }
    auto step = [&](auto lanes, size_t k) {
        using L = decltype(lanes);
        using T = typename L::T;
        const T ar = L::load(aRe + k), ai = L::load(aIm + k);
        const T br = L::load(bRe + k), bi = L::load(bIm + k);
        T re = L::fma(ar, br, L::neg(L::mul(ai, bi)));
        T im = L::fma(ar, bi, L::mul(ai, br));
        if constexpr (ACCUMULATE) {
            re = L::add(L::load(cRe + k), re);
            im = L::add(L::load(cIm + k), im);
        }
        L::store(cRe + k, re);
        L::store(cIm + k, im);
    };
    size_t k = 1;
    for (; k + V::W <= count; k += V::W) step(V{}, k);
    for (; k < count; ++k) step(S{}, k);
}

} // namespace
} // namespace qv

// The brace list of a 40-entry extern table copied from a constant array
// (an array cannot be initialised from another array).
#define KMO_FFT_COPY40(src)                                                                                  \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], src[11],        \
        src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], src[21], src[22],   \
        src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], src[31], src[32], src[33],   \
        src[34], src[35], src[36], src[37], src[38], src[39]
// The same for a 4-entry first-pass table.
#define KMO_FFT_COPY4(src) src[0], src[1], src[2], src[3]
