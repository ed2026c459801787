// Butterfly kernels of both back ends against a double-precision pass.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fft/fft_types.h"
#include "fft/kernel_sets.h"
#include "fft_reference.h"

namespace {

using fft_test::cd;
using qv::FftKernel;
using qv::FftKernelArgs;

constexpr uint32_t kRadices[] = {2, 3, 4, 5, 8};
constexpr float kSentinel = 1.0e30f;
constexpr size_t kGuard = 24;

struct Flags {
    bool inverse, firstStage, lastStage;
};

std::string describe(const char* set, uint32_t r, uint64_t m, uint64_t l, Flags f) {
    return std::string(set) + " r=" + std::to_string(r) + " m=" + std::to_string(m) +
           " l=" + std::to_string(l) + " inv=" + std::to_string(f.inverse) +
           " first=" + std::to_string(f.firstStage) + " last=" + std::to_string(f.lastStage);
}

// Twiddle rows as the plan stores them; entry 0 of every row replaced by
// `entry0` (the plan's own (1, -0) when null).
struct Twiddles {
    std::vector<float> re, im;
};
Twiddles makeTwiddles(uint32_t r, uint64_t l, const float* entry0 = nullptr) {
    Twiddles t;
    t.re.resize((r - 1) * l);
    t.im.resize((r - 1) * l);
    for (uint32_t p = 1; p < r; ++p)
        for (uint64_t j = 0; j < l; ++j) {
            const cd w = fft_test::root(int64_t(p * j), int64_t(r * l), -1);
            t.re[(p - 1) * l + j] = float(w.real());
            t.im[(p - 1) * l + j] = j == 0 ? -0.0f : float(w.imag());
            if (j == 0) t.re[(p - 1) * l] = 1.0f;
            if (j == 0 && entry0) {
                t.re[(p - 1) * l] = entry0[0];
                t.im[(p - 1) * l] = entry0[1];
            }
        }
    return t;
}

// The stage formula in double precision, twiddles taken from the float rows;
// group 0 is multiplied only when `twiddleGroup0` is set.
std::vector<cd> referencePass(uint32_t r, uint64_t m, uint64_t l, bool inverse, const std::vector<cd>& x,
                              const Twiddles& tw, bool twiddleGroup0) {
    std::vector<cd> y(x.size());
    const int sign = inverse ? 1 : -1;
    for (uint64_t j = 0; j < l; ++j)
        for (uint64_t k = 0; k < m; ++k)
            for (uint32_t p = 0; p < r; ++p) {
                cd acc = 0;
                for (uint32_t q = 0; q < r; ++q)
                    acc += x[k + m * (j + l * q)] * fft_test::root(p * q, r, sign);
                if (p > 0 && (j > 0 || twiddleGroup0)) {
                    cd t(tw.re[(p - 1) * l + j], tw.im[(p - 1) * l + j]);
                    acc *= inverse ? std::conj(t) : t;
                }
                y[k + m * (r * j + p)] = acc;
            }
    return y;
}

// Runs one kernel on `x` with the given layouts, float offset `shift` on
// every data pointer. Checks the guard zones and returns the output values.
std::vector<cd> runKernel(FftKernel kernel, const std::vector<cd>& x, uint64_t m, uint64_t l, Flags f,
                          const Twiddles& tw, size_t shift) {
    const size_t n = x.size();
    std::vector<float> inA(2 * n + shift + kGuard, kSentinel), inB(n + shift + kGuard, kSentinel);
    std::vector<float> outA(2 * n + shift + kGuard, kSentinel), outB(n + shift + kGuard, kSentinel);
    for (size_t e = 0; e < n; ++e) {
        if (f.firstStage) {
            inA[shift + 2 * e] = float(x[e].real());
            inA[shift + 2 * e + 1] = float(x[e].imag());
        } else {
            inA[shift + e] = float(x[e].real());
            inB[shift + e] = float(x[e].imag());
        }
    }
    FftKernelArgs a{};
    a.in0 = inA.data() + shift;
    a.in1 = f.firstStage ? nullptr : inB.data() + shift;
    a.out0 = outA.data() + shift;
    a.out1 = f.lastStage ? nullptr : outB.data() + shift;
    a.twRe = tw.re.empty() ? nullptr : tw.re.data();
    a.twIm = tw.im.empty() ? nullptr : tw.im.data();
    a.m = m;
    a.l = l;
    kernel(&a);
    const size_t usedA = f.lastStage ? 2 * n : n;
    for (size_t i = 0; i < shift; ++i) EXPECT_EQ(outA[i], kSentinel) << "written before the destination";
    for (size_t i = shift + usedA; i < outA.size(); ++i) EXPECT_EQ(outA[i], kSentinel) << "written past out0";
    if (f.lastStage) {
        for (float v : outB) EXPECT_EQ(v, kSentinel) << "out1 written with interleaved output";
    } else {
        for (size_t i = shift + n; i < outB.size(); ++i) EXPECT_EQ(outB[i], kSentinel) << "written past out1";
    }
    std::vector<cd> y(n);
    for (size_t e = 0; e < n; ++e)
        y[e] = f.lastStage ? cd(outA[shift + 2 * e], outA[shift + 2 * e + 1])
                           : cd(outA[shift + e], outB[shift + e]);
    return y;
}

std::vector<cd> randomComplex(size_t n, uint32_t seed) {
    const std::vector<float> v = fft_test::randomFloats(2 * n, seed);
    std::vector<cd> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = cd(v[2 * i], v[2 * i + 1]);
    return x;
}

bool sameBits(const std::vector<cd>& a, const std::vector<cd>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const float ar = float(a[i].real()), ai = float(a[i].imag());
        const float br = float(b[i].real()), bi = float(b[i].imag());
        if (std::bit_cast<uint32_t>(ar) != std::bit_cast<uint32_t>(br) ||
            std::bit_cast<uint32_t>(ai) != std::bit_cast<uint32_t>(bi))
            return false;
    }
    return true;
}

double maxAbsError(const std::vector<cd>& a, const std::vector<cd>& b) {
    double e = 0;
    for (size_t i = 0; i < a.size(); ++i) e = std::max(e, std::abs(a[i] - b[i]));
    return e;
}

struct FamilySet {
    const char* name;
    const FftKernel* table;
    std::vector<uint64_t> strides;
    bool avx2;
};

std::vector<FamilySet> familySets() {
    return {
        {"scalar one-lane", qv::scalarKernelsAnyStride, {1, 2, 3, 5, 6, 7}, false},
        {"scalar four-lane", qv::scalarKernelsStride4, {4, 8, 12}, false},
        {"sse2 1-lane", qv::sse2KernelsAnyStride, {1, 2, 3, 5, 6, 7, 10}, false},
        {"sse2 4-lane", qv::sse2KernelsStride4, {4, 8, 12}, false},
        {"avx2 1-lane", qv::avx2KernelsAnyStride, {1, 2, 3, 5, 6, 7, 10}, true},
        {"avx2 4-lane", qv::avx2KernelsStride4, {4, 12, 8}, true},
        {"avx2 8-lane", qv::avx2KernelsStride8, {8, 16, 24}, true},
    };
}

FftKernel member(const FftKernel* table, uint32_t r, Flags f) {
    return table[8 * qv::radixSlot(r) + qv::kernelPosition(f.inverse, f.firstStage, f.lastStage)];
}

// Every member of every family: the stage formula within single-precision
// rounding, with NaN in the group-0 twiddle entries (never read), data
// pointers shifted to 4-byte alignment giving the same bits, null second
// pointers on interleaved sides, and nothing written outside the destination.
// The four layout variants of one direction give the same bits.
TEST(FftKernels, FamiliesMatchTheStageFormula) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    const float nanEntry[2] = {std::nanf(""), std::nanf("")};
    for (const FamilySet& set : familySets()) {
        if (set.avx2 && !avx2) continue;
        for (uint32_t r : kRadices)
            for (uint64_t m : set.strides)
                for (uint64_t l : {1, 2, 3}) {
                    const size_t n = r * m * l;
                    const std::vector<cd> x = randomComplex(n, uint32_t(n * 31 + r));
                    const Twiddles tw = makeTwiddles(r, l, nanEntry);
                    for (bool inverse : {false, true}) {
                        const std::vector<cd> ref = referencePass(r, m, l, inverse, x, tw, false);
                        std::vector<cd> first;
                        for (int layout = 0; layout < 4; ++layout) {
                            const Flags f{inverse, (layout & 2) != 0, (layout & 1) != 0};
                            SCOPED_TRACE(describe(set.name, r, m, l, f));
                            const FftKernel k = member(set.table, r, f);
                            ASSERT_NE(k, nullptr);
                            const std::vector<cd> y = runKernel(k, x, m, l, f, tw, 0);
                            EXPECT_LT(maxAbsError(y, ref), 2e-6 * r) << "differs from the stage formula";
                            EXPECT_TRUE(sameBits(y, runKernel(k, x, m, l, f, tw, 1)))
                                << "4-byte-aligned pointers change the result";
                            if (layout == 0)
                                first = y;
                            else
                                EXPECT_TRUE(sameBits(y, first)) << "layout variants disagree";
                        }
                    }
                }
    }
}

// Families that must agree bit for bit on a stride every family accepts:
// all AVX2 families for radix 2, 4, 5 and 8; the AVX2 4-lane and 8-lane
// radix-3 kernels; both scalar families for radix 8; both SSE2 families
// for every radix.
TEST(FftKernels, FamiliesAgreeBitForBitWhereRequired) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    struct Case {
        uint32_t radix;
        std::vector<const FftKernel*> tables;
        bool avx2;
    };
    const std::vector<Case> cases = {
        {2, {qv::avx2KernelsAnyStride, qv::avx2KernelsStride4, qv::avx2KernelsStride8}, true},
        {4, {qv::avx2KernelsAnyStride, qv::avx2KernelsStride4, qv::avx2KernelsStride8}, true},
        {5, {qv::avx2KernelsAnyStride, qv::avx2KernelsStride4, qv::avx2KernelsStride8}, true},
        {8, {qv::avx2KernelsAnyStride, qv::avx2KernelsStride4, qv::avx2KernelsStride8}, true},
        {3, {qv::avx2KernelsStride4, qv::avx2KernelsStride8}, true},
        {8, {qv::scalarKernelsAnyStride, qv::scalarKernelsStride4}, false},
        {2, {qv::sse2KernelsAnyStride, qv::sse2KernelsStride4}, false},
        {3, {qv::sse2KernelsAnyStride, qv::sse2KernelsStride4}, false},
        {4, {qv::sse2KernelsAnyStride, qv::sse2KernelsStride4}, false},
        {5, {qv::sse2KernelsAnyStride, qv::sse2KernelsStride4}, false},
        {8, {qv::sse2KernelsAnyStride, qv::sse2KernelsStride4}, false},
    };
    for (const Case& c : cases) {
        if (c.avx2 && !avx2) continue;
        const uint64_t m = 8, l = 5;
        const size_t n = c.radix * m * l;
        const std::vector<cd> x = randomComplex(n, 77 + c.radix);
        const Twiddles tw = makeTwiddles(c.radix, l);
        for (bool inverse : {false, true}) {
            const Flags f{inverse, false, false};
            SCOPED_TRACE(describe("cross-family", c.radix, m, l, f));
            const std::vector<cd> base = runKernel(member(c.tables[0], c.radix, f), x, m, l, f, tw, 0);
            for (size_t t = 1; t < c.tables.size(); ++t)
                EXPECT_TRUE(sameBits(base, runKernel(member(c.tables[t], c.radix, f), x, m, l, f, tw, 0)))
                    << "family " << t << " differs";
        }
    }
}

struct FirstPassSet {
    const char* name;
    const FftKernel* table;
    uint32_t radix;
    const FftKernel* oneLane; // the family that serves the same pass with m = 1
    bool avx2;
    bool matchesOneLane; // the same values as oneLane with the plan's twiddles
};

std::vector<FirstPassSet> firstPassSets() {
    return {
        {"scalar first-pass", qv::scalarFirstPassRadix4, 4, qv::scalarKernelsAnyStride, false, false},
        {"scalar first-pass", qv::scalarFirstPassRadix8, 8, qv::scalarKernelsAnyStride, false, false},
        {"sse2 first-pass", qv::sse2FirstPassRadix4, 4, qv::sse2KernelsAnyStride, false, true},
        {"sse2 first-pass", qv::sse2FirstPassRadix8, 8, qv::sse2KernelsAnyStride, false, true},
        {"avx2 first-pass", qv::avx2FirstPassRadix4, 4, qv::avx2KernelsAnyStride, true, true},
        {"avx2 first-pass", qv::avx2FirstPassRadix8, 8, qv::avx2KernelsAnyStride, true, true},
    };
}

// First-pass kernels apply entry 0 of every row, ignore m, and cover blocks
// plus single groups (l below, at and above multiples of the block width).
TEST(FftKernels, FirstPassMatchesTheStageFormulaWithGroupZeroTwiddles) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    const float entry0[2] = {0.6f, -0.8f};
    for (const FirstPassSet& set : firstPassSets()) {
        if (set.avx2 && !avx2) continue;
        const uint32_t r = set.radix;
        for (uint64_t l : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 25}) {
            const size_t n = r * l;
            const std::vector<cd> x = randomComplex(n, uint32_t(n + 5));
            const Twiddles tw = makeTwiddles(r, l, entry0);
            const Twiddles plain = makeTwiddles(r, l);
            for (bool inverse : {false, true}) {
                const std::vector<cd> ref = referencePass(r, 1, l, inverse, x, tw, true);
                std::vector<cd> first;
                for (bool firstStage : {false, true}) {
                    const Flags f{inverse, firstStage, false};
                    SCOPED_TRACE(describe(set.name, r, 1, l, f));
                    const FftKernel k = set.table[qv::firstPassPosition(inverse, firstStage)];
                    // A stride of 7 must be ignored: the pass is the one of m = 1.
                    const std::vector<cd> y = runKernel(k, x, 7, l, f, tw, 1);
                    EXPECT_LT(maxAbsError(y, ref), 2e-6 * r);
                    if (!firstStage)
                        first = y;
                    else
                        EXPECT_TRUE(sameBits(y, first)) << "interleaved input changes the values";
                    if (set.matchesOneLane) {
                        // With the plan's (1, -0) entries the 1-lane kernel's values
                        // come out, up to the sign of a zero.
                        const std::vector<cd> a = runKernel(k, x, 1, l, f, plain, 0);
                        const std::vector<cd> b = runKernel(member(set.oneLane, r, f), x, 1, l, f, plain, 0);
                        for (size_t i = 0; i < n; ++i) {
                            EXPECT_EQ(float(a[i].real()), float(b[i].real())) << i;
                            EXPECT_EQ(float(a[i].imag()), float(b[i].imag())) << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(FftKernels, FirstPassNanInGroupZeroEntryReachesOnlyGroupZero) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    const float nanEntry[2] = {std::nanf(""), std::nanf("")};
    for (const FirstPassSet& set : firstPassSets()) {
        if (set.avx2 && !avx2) continue;
        const uint32_t r = set.radix;
        const uint64_t l = 9;
        const std::vector<cd> x = randomComplex(r * l, 3);
        const Flags f{false, false, false};
        const FftKernel k = set.table[qv::firstPassPosition(false, false)];
        const std::vector<cd> clean = runKernel(k, x, 1, l, f, makeTwiddles(r, l), 0);
        const std::vector<cd> y = runKernel(k, x, 1, l, f, makeTwiddles(r, l, nanEntry), 0);
        SCOPED_TRACE(set.name);
        EXPECT_FALSE(std::isnan(y[0].real()));
        for (uint32_t p = 1; p < r; ++p) EXPECT_TRUE(std::isnan(y[p].real())) << p;
        for (size_t i = r; i < y.size(); ++i) {
            EXPECT_EQ(y[i].real(), clean[i].real());
            EXPECT_EQ(y[i].imag(), clean[i].imag());
        }
    }
}

// Exact butterfly values on impulses, for every family (each lane of a
// vector step gets the same legs).
TEST(FftKernels, ImpulsesGiveExactRoots) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    const float s = std::bit_cast<float>(0x3F3504F3u);
    const float h = std::bit_cast<float>(0x3F5DB3D7u);
    const float c1 = std::bit_cast<float>(0x3E9E377Au), c2 = std::bit_cast<float>(0xBF4F1BBDu);
    const float s1 = std::bit_cast<float>(0x3F737871u), s2 = std::bit_cast<float>(0x3F167918u);
    struct Case {
        uint32_t radix;
        std::vector<cd> legs;
        std::vector<cd> forward; // the inverse gives the conjugates
    };
    const std::vector<Case> cases = {
        {2, {1, 2}, {3, -1}},
        {3, {0, 1, 0}, {1, cd(-0.5, -h), cd(-0.5, h)}},
        {4, {0, 1, 0, 0}, {1, cd(0, -1), -1, cd(0, 1)}},
        {4, {1, 0, 0, 0}, {1, 1, 1, 1}},
        {5, {0, 1, 0, 0, 0}, {1, cd(c1, -s1), cd(c2, -s2), cd(c2, s2), cd(c1, s1)}},
        {5, {1, 1, 1, 1, 1}, {5, 0, 0, 0, 0}},
        {8,
         {0, 1, 0, 0, 0, 0, 0, 0},
         {1, cd(s, -s), cd(0, -1), cd(-s, -s), -1, cd(-s, s), cd(0, 1), cd(s, s)}},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const FamilySet& set : familySets()) {
        if (set.avx2 && !avx2) continue;
        const uint64_t m = set.strides.front();
        for (const Case& c : cases) {
            std::vector<cd> x(c.radix * m);
            for (uint32_t p = 0; p < c.radix; ++p)
                for (uint64_t q = 0; q < m; ++q) x[q + m * p] = c.legs[p];
            for (bool inverse : {false, true}) {
                const Flags f{inverse, false, true};
                SCOPED_TRACE(describe(set.name, c.radix, m, 1, f));
                const std::vector<cd> y = runKernel(member(set.table, c.radix, f), x, m, 1, f, {}, 0);
                for (uint32_t p = 0; p < c.radix; ++p) {
                    const cd want = inverse ? std::conj(c.forward[p]) : c.forward[p];
                    for (uint64_t q = 0; q < m; ++q) {
                        EXPECT_EQ(float(y[q + m * p].real()), float(want.real())) << "output " << p;
                        EXPECT_EQ(float(y[q + m * p].imag()), float(want.imag())) << "output " << p;
                    }
                }
            }
        }
    }
}

// Stage chains with the plan's twiddle rows give whole transforms in natural
// order: 12 = 4 (one-lane) then 3 (four-lane), 100 = 4, 5, 5, 48 = 4, 4, 3.
TEST(FftKernels, ChainedStagesGiveTheTransform) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    struct Chain {
        const char* name;
        std::vector<uint32_t> radices;
        std::vector<const FftKernel*> tables;
        bool avx2;
    };
    const std::vector<Chain> chains = {
        {"scalar 12", {4, 3}, {qv::scalarKernelsAnyStride, qv::scalarKernelsStride4}, false},
        {"scalar 100",
         {4, 5, 5},
         {qv::scalarKernelsAnyStride, qv::scalarKernelsStride4, qv::scalarKernelsStride4},
         false},
        {"scalar 25", {5, 5}, {qv::scalarKernelsAnyStride, qv::scalarKernelsAnyStride}, false},
        {"avx2 48",
         {4, 4, 3},
         {qv::avx2FirstPassRadix4, qv::avx2KernelsStride4, qv::avx2KernelsStride8},
         true},
        {"avx2 64", {8, 8}, {qv::avx2FirstPassRadix8, qv::avx2KernelsStride8}, true},
        {"sse2 48",
         {4, 4, 3},
         {qv::sse2FirstPassRadix4, qv::sse2KernelsStride4, qv::sse2KernelsStride4},
         false},
        {"sse2 64", {8, 8}, {qv::sse2FirstPassRadix8, qv::sse2KernelsStride4}, false},
        {"sse2 30",
         {3, 5, 2},
         {qv::sse2KernelsAnyStride, qv::sse2KernelsAnyStride, qv::sse2KernelsAnyStride},
         false},
    };
    for (const Chain& c : chains) {
        if (c.avx2 && !avx2) continue;
        SCOPED_TRACE(c.name);
        size_t n = 1;
        for (uint32_t r : c.radices) n *= r;
        const std::vector<cd> x = randomComplex(n, 11);
        for (bool inverse : {false, true}) {
            std::vector<cd> data = x;
            uint64_t m = 1;
            for (size_t s = 0; s < c.radices.size(); ++s) {
                const uint32_t r = c.radices[s];
                const uint64_t l = n / (m * r);
                const Flags f{inverse, false, false};
                const bool firstPass =
                    s == 0 &&
                    (c.tables[0] == qv::avx2FirstPassRadix4 || c.tables[0] == qv::avx2FirstPassRadix8 ||
                     c.tables[0] == qv::sse2FirstPassRadix4 || c.tables[0] == qv::sse2FirstPassRadix8);
                const FftKernel k = firstPass ? c.tables[0][qv::firstPassPosition(inverse, false)]
                                              : member(c.tables[s], r, f);
                data = runKernel(k, data, m, l, f, makeTwiddles(r, l), 0);
                m *= r;
            }
            EXPECT_LT(fft_test::relativeMaxError(data, fft_test::dft(x, inverse ? 1 : -1)), 1e-6);
        }
    }
}

// Forward then inverse member with l = 1 returns r times the input.
TEST(FftKernels, ForwardThenInverseScalesByRadix) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    for (const FamilySet& set : familySets()) {
        if (set.avx2 && !avx2) continue;
        const uint64_t m = set.strides.front();
        for (uint32_t r : kRadices) {
            SCOPED_TRACE(describe(set.name, r, m, 1, {}));
            const std::vector<cd> x = randomComplex(r * m, r);
            const std::vector<cd> y =
                runKernel(member(set.table, r, {false, false, false}), x, m, 1, {false, false, false}, {}, 0);
            const std::vector<cd> z =
                runKernel(member(set.table, r, {true, false, false}), y, m, 1, {true, false, false}, {}, 0);
            for (size_t i = 0; i < x.size(); ++i) EXPECT_LT(std::abs(z[i] - double(r) * x[i]), 4e-6 * r);
        }
    }
}

// ---- The written operation graphs, one rounding at a time ----

struct Fc {
    float re, im;
};
Fc operator+(Fc a, Fc b) {
    return {a.re + b.re, a.im + b.im};
}
Fc operator-(Fc a, Fc b) {
    return {a.re - b.re, a.im - b.im};
}
Fc minusI(Fc a, Fc b) { // a - i*b
    return {a.re + b.im, a.im - b.re};
}
Fc plusI(Fc a, Fc b) { // a + i*b
    return {a.re - b.im, a.im + b.re};
}

// How a kernel set rounds where the written forms differ between sets.
struct Rounding {
    bool cosFused;    // twiddle: fma(c, y.re, -(s*y.im)) ... instead of fma(-y.im, s, round(y.re*c)) ...
    bool fusedRadix3; // the 1-lane radix-3 form: the product by h that lands in re (forward) / im (inverse)
    bool avxRadix5;   // radix-5 Q2 = fma(-s1, B2, s2*B1) instead of fma(s2, B1, -(s1*B2))
};

Fc twistRef(Fc y, float c, float s, bool inv, const Rounding& k) {
    using std::fma;
    if (k.cosFused)
        return inv ? Fc{fma(s, y.im, c * y.re), fma(c, y.im, -(s * y.re))}
                   : Fc{fma(c, y.re, -(s * y.im)), fma(c, y.im, s * y.re)};
    return inv ? Fc{fma(y.im, s, y.re * c), fma(-y.re, s, y.im * c)}
               : Fc{fma(-y.im, s, y.re * c), fma(y.im, c, y.re * s)};
}

void radix3Ref(const Fc* x, Fc* y, bool inv, const Rounding& k) {
    using std::fma;
    const float h = std::bit_cast<float>(0x3F5DB3D7u);
    const Fc s = x[1] + x[2], d = x[1] - x[2];
    y[0] = x[0] + s;
    const Fc mid{fma(-s.re, 0.5f, x[0].re), fma(-s.im, 0.5f, x[0].im)};
    const float hr = h * d.re, hi = h * d.im;
    if (k.fusedRadix3 && !inv) {
        y[1] = {fma(d.im, h, mid.re), mid.im - hr};
        y[2] = {fma(-d.im, h, mid.re), mid.im + hr};
    } else if (k.fusedRadix3) {
        y[1] = {mid.re - hi, fma(d.re, h, mid.im)};
        y[2] = {mid.re + hi, fma(-d.re, h, mid.im)};
    } else {
        const Fc a{mid.re + hi, mid.im - hr}, b{mid.re - hi, mid.im + hr};
        y[1] = inv ? b : a;
        y[2] = inv ? a : b;
    }
}

void radix5Ref(const Fc* x, Fc* y, bool inv, const Rounding& k) {
    using std::fma;
    const float c1 = std::bit_cast<float>(0x3E9E377Au), c2 = std::bit_cast<float>(0xBF4F1BBDu);
    const float s1 = std::bit_cast<float>(0x3F737871u), s2 = std::bit_cast<float>(0x3F167918u);
    const Fc a1 = x[1] + x[4], a2 = x[2] + x[3], b1 = x[1] - x[4], b2 = x[2] - x[3];
    y[0] = (a1 + a2) + x[0];
    const Fc p1{fma(a2.re, c2, fma(a1.re, c1, x[0].re)), fma(a2.im, c2, fma(a1.im, c1, x[0].im))};
    const Fc p2{fma(a2.re, c1, fma(a1.re, c2, x[0].re)), fma(a2.im, c1, fma(a1.im, c2, x[0].im))};
    const Fc q1{fma(s2, b2.re, s1 * b1.re), fma(s2, b2.im, s1 * b1.im)};
    const Fc q2 = k.avxRadix5 ? Fc{fma(-s1, b2.re, s2 * b1.re), fma(-s1, b2.im, s2 * b1.im)}
                              : Fc{fma(s2, b1.re, -(s1 * b2.re)), fma(s2, b1.im, -(s1 * b2.im))};
    const Fc f[4] = {minusI(p1, q1), minusI(p2, q2), plusI(p2, q2), plusI(p1, q1)};
    for (int p = 1; p <= 4; ++p) y[p] = inv ? f[4 - p] : f[p - 1];
}

void radix8Ref(const Fc* x, Fc* y, bool inv) {
    using std::fma;
    const float c8 = std::bit_cast<float>(0x3F3504F3u);
    Fc a[4], b[4];
    for (int q = 0; q < 4; ++q) {
        a[q] = x[q] + x[q + 4];
        b[q] = x[q] - x[q + 4];
    }
    const Fc e0 = a[0] + a[2], e1 = a[1] + a[3], d0 = a[0] - a[2], d1 = a[1] - a[3];
    y[0] = e0 + e1;
    y[4] = e0 - e1;
    Fc u, u2, v, v2;
    if (!inv) {
        y[2] = minusI(d0, d1);
        y[6] = plusI(d0, d1);
        u = minusI(b[0], b[2]);
        u2 = plusI(b[0], b[2]);
        const Fc z = minusI(b[1], b[3]), z2 = plusI(b[1], b[3]);
        v = {z.im + z.re, z.im - z.re};
        v2 = {z2.im - z2.re, -(z2.im + z2.re)};
    } else {
        y[2] = plusI(d0, d1);
        y[6] = minusI(d0, d1);
        u = plusI(b[0], b[2]);
        u2 = minusI(b[0], b[2]);
        const Fc z = plusI(b[1], b[3]), z2 = minusI(b[1], b[3]);
        v = {z.re - z.im, z.re + z.im};
        v2 = {-(z2.re + z2.im), z2.re - z2.im};
    }
    y[1] = {fma(v.re, c8, u.re), fma(v.im, c8, u.im)};
    y[5] = {fma(-v.re, c8, u.re), fma(-v.im, c8, u.im)};
    y[3] = {fma(v2.re, c8, u2.re), fma(v2.im, c8, u2.im)};
    y[7] = {fma(-v2.re, c8, u2.re), fma(-v2.im, c8, u2.im)};
}

void butterflyRef(uint32_t r, const Fc* x, Fc* y, bool inv, const Rounding& k) {
    if (r == 2) {
        y[0] = x[0] + x[1];
        y[1] = x[0] - x[1];
    } else if (r == 3) {
        radix3Ref(x, y, inv, k);
    } else if (r == 4) {
        const Fc a0 = x[0] + x[2], a1 = x[0] - x[2], b0 = x[1] + x[3], b1 = x[1] - x[3];
        y[0] = a0 + b0;
        y[2] = a0 - b0;
        y[1] = inv ? plusI(a1, b1) : minusI(a1, b1);
        y[3] = inv ? minusI(a1, b1) : plusI(a1, b1);
    } else if (r == 5) {
        radix5Ref(x, y, inv, k);
    } else {
        radix8Ref(x, y, inv);
    }
}

// One stage in single precision with the written roundings; group 0 is
// multiplied by its row entries only for first-pass kernels.
std::vector<cd> writtenPass(uint32_t r, uint64_t m, uint64_t l, bool inv, const std::vector<cd>& in,
                            const Twiddles& tw, const Rounding& k, bool twiddleGroup0) {
    std::vector<cd> out(in.size());
    Fc x[8], y[8];
    for (uint64_t j = 0; j < l; ++j)
        for (uint64_t q = 0; q < m; ++q) {
            for (uint32_t p = 0; p < r; ++p) {
                const cd v = in[q + m * (j + l * p)];
                x[p] = {float(v.real()), float(v.imag())};
            }
            butterflyRef(r, x, y, inv, k);
            for (uint32_t p = 0; p < r; ++p) {
                Fc v = y[p];
                if (p > 0 && (j > 0 || twiddleGroup0))
                    v = twistRef(v, tw.re[(p - 1) * l + j], tw.im[(p - 1) * l + j], inv, k);
                out[q + m * (r * j + p)] = cd(v.re, v.im);
            }
        }
    return out;
}

// Every member whose roundings are written out gives exactly the bits of
// the written operation graph: the AVX2+FMA families and first-pass kernels
// for every radix, and the portable families where they are fixed (radix 2
// in both, radix 5 and 8 with the cosine-fused twiddle in both).
TEST(FftKernels, MembersFollowTheWrittenRoundings) {
    const bool avx2 = fft_test::cpuHasAvx2Fma();
    const Rounding avx1{false, true, true}, avxVector{false, false, true};
    const Rounding scalarOne{true, false, false}, scalarFour{false, false, false};
    struct Case {
        const char* name;
        const FftKernel* table;
        std::vector<uint32_t> radices;
        std::vector<uint64_t> strides;
        Rounding rounding;
        bool avx2;
    };
    const std::vector<Case> cases = {
        {"avx2 1-lane", qv::avx2KernelsAnyStride, {2, 3, 4, 5, 8}, {1, 3, 6}, avx1, true},
        {"avx2 4-lane", qv::avx2KernelsStride4, {2, 3, 4, 5, 8}, {4, 12}, avxVector, true},
        {"avx2 8-lane", qv::avx2KernelsStride8, {2, 3, 4, 5, 8}, {8, 16}, avxVector, true},
        {"scalar one-lane", qv::scalarKernelsAnyStride, {2, 5, 8}, {1, 3, 6}, scalarOne, false},
        {"scalar four-lane", qv::scalarKernelsStride4, {2}, {4, 8}, scalarFour, false},
        {"scalar four-lane", qv::scalarKernelsStride4, {5, 8}, {4, 8}, scalarOne, false},
    };
    for (const Case& c : cases) {
        if (c.avx2 && !avx2) continue;
        for (uint32_t r : c.radices)
            for (uint64_t m : c.strides)
                for (uint64_t l : {1, 3})
                    for (bool inverse : {false, true}) {
                        const Flags f{inverse, false, false};
                        SCOPED_TRACE(describe(c.name, r, m, l, f));
                        const std::vector<cd> x = randomComplex(r * m * l, uint32_t(r * 100 + m * 10 + l));
                        const Twiddles tw = makeTwiddles(r, l);
                        EXPECT_TRUE(sameBits(runKernel(member(c.table, r, f), x, m, l, f, tw, 0),
                                             writtenPass(r, m, l, inverse, x, tw, c.rounding, false)));
                    }
    }
    if (!avx2) return;
    const float entry0[2] = {0.6f, -0.8f};
    for (const FftKernel* table : {qv::avx2FirstPassRadix4, qv::avx2FirstPassRadix8})
        for (uint64_t l : {3, 8, 11})
            for (bool inverse : {false, true}) {
                const uint32_t r = table == qv::avx2FirstPassRadix4 ? 4 : 8;
                const Flags f{inverse, false, false};
                SCOPED_TRACE(describe("avx2 first-pass", r, 1, l, f));
                const std::vector<cd> x = randomComplex(r * l, uint32_t(l + r));
                const Twiddles tw = makeTwiddles(r, l, entry0);
                EXPECT_TRUE(
                    sameBits(runKernel(table[qv::firstPassPosition(inverse, false)], x, 1, l, f, tw, 0),
                             writtenPass(r, 1, l, inverse, x, tw, avxVector, true)));
            }
}

} // namespace
