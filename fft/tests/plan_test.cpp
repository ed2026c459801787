// Back-end tables, kernel choice, plan factoring, buffers, twiddles and the
// complex stage runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "fft/fft_backend.h"
#include "fft/fft_plan.h"
#include "fft/kernel_sets.h"
#include "fft_reference.h"

namespace {

using fft_test::cd;
using qv::FftKernel;

// Compares table addresses rather than contents: asking twice must give the same object, because
// callers tell back ends apart by pointer. The thresholds are pinned because a plan compares the l
// of its first stage with them to decide between a first-pass kernel and a general one.
TEST(FftBackend, ModeSelectsTableAndNamesAreSet) {
    const qv::FftBackend* avx = qv::getAvx2FmaBackend();
    const qv::FftBackend* sse2 = qv::getSse2Backend();
    const qv::FftBackend* scalar = qv::getScalarBackend();
    EXPECT_EQ(avx, qv::getAvx2FmaBackend());
    EXPECT_EQ(sse2, qv::getSse2Backend());
    EXPECT_STREQ(avx->name, "AVX2+FMA");
    EXPECT_STREQ(sse2->name, "SSE2");
    EXPECT_STREQ(scalar->name, "scalar");
    EXPECT_EQ(avx->firstPassThreshold, 8);
    EXPECT_EQ(sse2->firstPassThreshold, 4);
    EXPECT_EQ(scalar->firstPassThreshold, 4);
    // The expected table is derived from the set this process may run, so the test holds with and
    // without AVX2 and also under the force switches.
    const qv::FftKernelSet set = qv::runnableKernelSet();
    const qv::FftBackend* runnable = set == qv::FftKernelSet::Avx2Fma ? avx
                                     : set == qv::FftKernelSet::Sse2  ? sse2
                                                                      : scalar;
    EXPECT_EQ(qv::avx2FmaUsable(), set == qv::FftKernelSet::Avx2Fma);
    // Modes that name no back end get the best runnable table. Mode 2 is absent from the list
    // because it selects the scalar one.
    for (int mode : {0, 1, 3, 5, 255}) EXPECT_EQ(qv::backendForMode(uint8_t(mode)), runnable) << mode;
    EXPECT_EQ(qv::backendForMode(qv::kFftModeScalar), scalar);
    // The SSE2 mode steps down from AVX2, but it cannot step up: where only the scalar set may
    // run, it yields the scalar table.
    EXPECT_EQ(qv::backendForMode(qv::kFftModeSse2), set == qv::FftKernelSet::Scalar ? scalar : sse2);
}

// The processor check: AVX2 needs AVX2 and FMA, SSE2 needs SSE2; the
// environment switches cap the choice, the scalar one winning.
TEST(FftBackend, KernelSetFollowsFeaturesAndForceSwitches) {
    using Set = qv::FftKernelSet;
    // One row per decision. A null switch stands for a variable that is not set in the
    // environment.
    struct Case {
        bool sse2, avx2, fma;
        const char* forceScalar;
        const char* forceSse2;
        Set set;
    };
    // A switch set to "0" counts as off, while "1" and "yes" both count as on. The SSE2 switch is
    // a cap and not a request: in the last row it is on, but the processor lacks SSE2, so the
    // result is Scalar even though AVX2 and FMA are reported.
    const Case cases[] = {
        {true, true, true, nullptr, nullptr, Set::Avx2Fma},
        {true, true, true, "", nullptr, Set::Avx2Fma},
        {true, true, true, "0", "0", Set::Avx2Fma},
        {true, true, true, "1", nullptr, Set::Scalar},
        {true, true, true, "yes", nullptr, Set::Scalar},
        {true, false, true, nullptr, nullptr, Set::Sse2},
        {true, true, false, nullptr, nullptr, Set::Sse2},
        {true, false, false, nullptr, nullptr, Set::Sse2},
        {true, true, true, nullptr, "1", Set::Sse2},
        {true, true, true, "", "yes", Set::Sse2},
        {true, true, true, "1", "1", Set::Scalar},
        {true, false, false, "1", nullptr, Set::Scalar},
        {false, false, false, nullptr, nullptr, Set::Scalar},
        {false, true, true, nullptr, "1", Set::Scalar},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::decideKernelSet(c.sse2, c.avx2, c.fma, c.forceScalar, c.forceSse2), c.set)
            << c.sse2 << c.avx2 << c.fma << " " << (c.forceScalar ? c.forceScalar : "(unset)") << " "
            << (c.forceSse2 ? c.forceSse2 : "(unset)");
    // The test programs run once more with each switch set (see fft.cmake).
    const char* forceScalar = std::getenv("KMO_FFT_FORCE_SCALAR");
    const char* forceSse2 = std::getenv("KMO_FFT_FORCE_SSE2");
    // With 4096 points the first stage has l = 512, above the thresholds of 4 and 8, so the plan
    // is sure to use a radix-8 first-pass kernel. That makes the kernel pointer show which back
    // end was really chosen.
    qv::FftPlan plan;
    ASSERT_TRUE(plan.init(4096, 0));
    // Tested before the SSE2 switch because the scalar one wins when both are on. Without either
    // switch only the plan's init is checked here.
    if (forceScalar != nullptr && std::strcmp(forceScalar, "1") == 0) {
        EXPECT_EQ(qv::runnableKernelSet(), Set::Scalar);
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::scalarFirstPassRadix8[2]);
    } else if (forceSse2 != nullptr && std::strcmp(forceSse2, "1") == 0) {
        EXPECT_EQ(qv::runnableKernelSet(), Set::Sse2);
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::sse2FirstPassRadix8[2]);
    }
}

// The general tables hold eight entries per radix, so an index is 8 * (rank of the radix) + 7 -
// (4a + 2b + c) for the three flags a, b, c that follow the first-pass flag. Radix 4 has rank 2,
// so with the flags clear the entry is 16 + 7 = 23.
TEST(FftBackend, ChooserPicksFamilyByStride) {
    using qv::chooseKernelAvx2;
    using qv::chooseKernelScalar;
    // AVX2: multiples of 8 -> 8-lane, 8j + 4 -> 4-lane, the rest -> 1-lane.
    for (uint64_t m : {8, 16})
        EXPECT_EQ(chooseKernelAvx2(4, m, false, false, false, false), qv::avx2KernelsStride8[23]);
    // 12 is not a multiple of 8 but leaves a remainder of 4, so it belongs with 4 and not with 8
    // or 16.
    for (uint64_t m : {4, 12})
        EXPECT_EQ(chooseKernelAvx2(4, m, false, false, false, false), qv::avx2KernelsStride4[23]);
    // Even strides such as 6 and 10 also land here, since being a multiple of 2 is not enough for
    // a lane family.
    for (uint64_t m : {1, 2, 3, 5, 6, 10})
        EXPECT_EQ(chooseKernelAvx2(4, m, false, false, false, false), qv::avx2KernelsAnyStride[23]);
    // Scalar: multiples of 4 -> four-lane, the rest -> one-lane.
    for (uint64_t m : {4, 8, 12, 16})
        EXPECT_EQ(chooseKernelScalar(4, m, false, false, false, false), qv::scalarKernelsStride4[23]);
    for (uint64_t m : {1, 2, 3, 5, 6, 10})
        EXPECT_EQ(chooseKernelScalar(4, m, false, false, false, false), qv::scalarKernelsAnyStride[23]);
    // SSE2: multiples of 4 -> 4-lane, the rest -> 1-lane.
    for (uint64_t m : {4, 8, 12, 16})
        EXPECT_EQ(qv::chooseKernelSse2(4, m, false, false, false, false), qv::sse2KernelsStride4[23]);
    for (uint64_t m : {1, 2, 3, 5, 6, 10})
        EXPECT_EQ(qv::chooseKernelSse2(4, m, false, false, false, false), qv::sse2KernelsAnyStride[23]);
    // Flag positions: (1,1,1) first ... (0,0,0) last, radices in order 2, 3, 4, 5, 8.
    EXPECT_EQ(chooseKernelAvx2(8, 1, false, true, true, true), qv::avx2KernelsAnyStride[32]);
    // Radix 8 has rank 4, so its block starts at 32; flags (0,1,0) give 7 - 2 = 5, hence 37.
    EXPECT_EQ(chooseKernelAvx2(8, 1, false, false, true, false), qv::avx2KernelsAnyStride[37]);
    // Radix 3 has rank 1, so its block starts at 8; flags (1,0,1) give 7 - 5 = 2, hence 10.
    EXPECT_EQ(chooseKernelScalar(3, 3, false, true, false, true), qv::scalarKernelsAnyStride[10]);
    // Radices without kernels.
    for (uint32_t r : {0, 1, 6, 7, 16}) {
        // The strides passed here are valid for their family, so the null result comes from the
        // radix alone.
        EXPECT_EQ(chooseKernelAvx2(r, 8, false, false, false, false), nullptr) << r;
        EXPECT_EQ(chooseKernelScalar(r, 1, false, false, false, false), nullptr) << r;
        EXPECT_EQ(qv::chooseKernelSse2(r, 4, false, false, false, false), nullptr) << r;
    }
    // First pass: radix 8 -> radix-8 set, any other radix -> radix-4 set;
    // m and lastStage are ignored.
    for (uint64_t m : {1, 4, 8, 7})
        for (bool last : {false, true}) {
            // First-pass tables have four entries, indexed by 3 - (2a + b) from the two flags
            // after the first-pass flag: (1,0) gives 1, (0,1) gives 2, (0,0) gives 3 and (1,1)
            // gives 0.
            EXPECT_EQ(chooseKernelAvx2(8, m, true, true, false, last), qv::avx2FirstPassRadix8[1]);
            EXPECT_EQ(chooseKernelAvx2(3, m, true, false, true, last), qv::avx2FirstPassRadix4[2]);
            EXPECT_EQ(chooseKernelScalar(8, m, true, false, false, last), qv::scalarFirstPassRadix8[3]);
            EXPECT_EQ(chooseKernelScalar(3, m, true, true, true, last), qv::scalarFirstPassRadix4[0]);
            EXPECT_EQ(qv::chooseKernelSse2(8, m, true, false, true, last), qv::sse2FirstPassRadix8[2]);
            EXPECT_EQ(qv::chooseKernelSse2(4, m, true, true, false, last), qv::sse2FirstPassRadix4[1]);
        }
}

std::vector<uint32_t> factors(uint32_t n) {
    // 32 slots are enough for a 32-bit size: each radix is at least 2, so a product below 2^32 has
    // at most 31 of them.
    uint32_t r[32];
    const int count = qv::fftFactorize(n, r);
    return std::vector<uint32_t>(r, r + count);
}

TEST(FftPlan, FactorsSizes) {
    struct Case {
        uint32_t n;
        std::vector<uint32_t> radices;
    };
    // Order matters, since it fixes each stage's l and m. The rows put 8s first, then 4s, 3s, 5s
    // and a single 2 at the end. A leftover 2 is merged with an 8 where possible: 8192 = 8^4 * 2
    // becomes 8, 8, 8, 4, 4. In 32768 the part left after four 8s is split into 4, 2.
    const Case cases[] = {
        {4096, {8, 8, 8, 8}},
        {8192, {8, 8, 8, 4, 4}},
        {16384, {8, 8, 8, 8, 4}},
        {32768, {8, 8, 8, 8, 4, 2}},
        {128, {8, 4, 4}},
        {32, {8, 4}},
        {16, {4, 4}},
        {4, {4}},
        {2, {2}},
        {24, {8, 3}},
        {48, {4, 4, 3}},
        {60, {4, 3, 5}},
        {10, {5, 2}},
        {6, {3, 2}},
        {1, {}},
        {15, {3, 5}},
        {20, {4, 5}},
        {40, {8, 5}},
        {65536, {8, 8, 8, 8, 4, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(factors(c.n), c.radices) << c.n;
}

TEST(FftPlan, RejectsSizesWithOtherPrimes) {
    // 0 is refused as a size of its own; the others contain a prime above 5, for example 22 = 2 *
    // 11 and 0xFFFFFFFF = 3 * 5 * 17 * 257 * 65537.
    for (uint32_t n : {0u, 7u, 14u, 49u, 22u, 0xFFFFFFFFu}) {
        qv::FftPlan plan;
        // A valid plan is built first so that the failing init has buffers and stages to drop; a
        // fresh plan would pass the checks below without doing anything.
        ASSERT_TRUE(plan.init(64, 0));
        EXPECT_FALSE(plan.init(n, 2)) << n;
        EXPECT_EQ(plan.size, 0u);
        EXPECT_EQ(plan.stageCount, 0u);
        EXPECT_EQ(plan.twiddles, nullptr);
        EXPECT_EQ(plan.work, nullptr);
        // The requested mode is stored even though the size was refused.
        EXPECT_EQ(plan.mode, 2);
    }
    EXPECT_TRUE(qv::isFftSize(1));
    EXPECT_TRUE(qv::isFftSize(2u * 2 * 3 * 3 * 5 * 5 * 1024));
    EXPECT_FALSE(qv::isFftSize(0));
    EXPECT_FALSE(qv::isFftSize(2 * 7));
}

TEST(FftPlan, StagesBuffersAndTwiddleRows) {
    qv::FftPlan plan;
    ASSERT_TRUE(plan.init(4096, 0));
    ASSERT_EQ(plan.stageCount, 4u);
    // l is the product of the radices still to come and m of those already done, so l * m * 8 =
    // 4096 holds in each stage.
    const uint32_t ls[] = {512, 64, 8, 1};
    uint64_t twiddleFloats = 0;
    for (uint32_t s = 0; s < 4; ++s) {
        EXPECT_EQ(plan.stages[s].l, ls[s]);
        EXPECT_EQ(plan.stages[s].m, 1u << (3 * s));
        EXPECT_EQ(plan.radixOf(s), 8u);
        // A radix-8 stage stores seven rows of l values, as the row for p = 0 would hold only
        // ones, and each value has a real and an imaginary float. The sum is 14 * (512 + 64 + 8 +
        // 1) = 8190.
        twiddleFloats += 2 * 7 * plan.stages[s].l;
    }
    EXPECT_EQ(twiddleFloats, 8190u);
    // The sizes fit four bytes per float plus 127, rounded down to a multiple of 64: 8190 floats
    // are 32760 bytes, plus 127 is 32887, which rounds down to 513 * 64 = 32832.
    EXPECT_EQ(qv::FftPlan::twiddleBytes(twiddleFloats), 32832u);
    EXPECT_EQ(qv::FftPlan::twiddleBytes(16382), 65600u); // 8192 = 8, 8, 8, 4, 4
    EXPECT_EQ(qv::FftPlan::workBytes(1), 1408u);
    EXPECT_EQ(qv::FftPlan::twiddleBytes(0), 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plan.twiddles) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plan.work) % 64, 0u);
    // Rows are contiguous stage after stage; stage 1's row p holds
    // fftTwiddle(p * j, 512).
    EXPECT_EQ(plan.stages[0].twRe, plan.twiddles);
    EXPECT_EQ(plan.stages[1].twRe, plan.twiddles + 2 * 7 * 512);
    const qv::FftStage& st = plan.stages[1];
    // Row p is stored at index p - 1. Steps of 9 reach both ends of the row, j = 0 and j = 63.
    for (uint32_t p = 1; p < 8; ++p)
        for (uint32_t j = 0; j < 64; j += 9) {
            double c, s;
            qv::fftTwiddle(p * j, 512, c, s);
            // Exact equality holds because the table entry is the double result rounded once to
            // float.
            EXPECT_EQ(st.twRe[(p - 1) * 64 + j], float(c));
            EXPECT_EQ(st.twIm[(p - 1) * 64 + j], float(s));
        }
    // Slots: interleaved-input kernels only in stage 0, last kernels only in the last stage.
    for (uint32_t s = 0; s < 4; ++s)
        for (int d = 0; d < 2; ++d) {
            EXPECT_NE(plan.stages[s].kernels[d][0].kernel, nullptr);
            EXPECT_EQ(plan.stages[s].kernels[d][1].kernel != nullptr, s == 0);
            EXPECT_EQ(plan.stages[s].kernels[d][0].lastKernel != nullptr, s == 3);
        }

    // One point is a valid size that needs no stage, unlike a refused size, which leaves size at
    // 0.
    qv::FftPlan one;
    ASSERT_TRUE(one.init(1, 0));
    EXPECT_EQ(one.stageCount, 0u);
    EXPECT_EQ(one.size, 1u);
}

TEST(FftPlan, FirstPassDependsOnBackendThreshold) {
    qv::FftPlan plan;
    // 16 = 4 * 4 gives the first stage l = 4, which just meets the scalar threshold of 4, so the
    // comparison includes equality.
    ASSERT_TRUE(plan.init(16, 2));
    EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::scalarFirstPassRadix4[2]);
    // Direction 1 with split input sets the first flag only, hence entry 1; the forward slot for
    // interleaved input above is entry 2.
    EXPECT_EQ(plan.stages[0].kernels[1][0].kernel, qv::scalarFirstPassRadix4[1]);
    ASSERT_TRUE(plan.init(4096, 2));
    EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::scalarFirstPassRadix8[2]);
    if (qv::runnableKernelSet() != qv::FftKernelSet::Scalar) {
        ASSERT_TRUE(plan.init(16, qv::kFftModeSse2));
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::sse2FirstPassRadix4[2]);
        ASSERT_TRUE(plan.init(8, qv::kFftModeSse2)); // 8 = 8: l = 1 is below the threshold
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::sse2KernelsAnyStride[32 + 5]);
    }
    if (qv::avx2FmaUsable()) {
        ASSERT_TRUE(plan.init(16, 0));
        // The same l = 4 is below the AVX2 threshold of 8, so the stage keeps the general radix-4
        // kernel: 16 + 5 = 21, from the any-stride table because m = 1.
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::avx2KernelsAnyStride[16 + 5]);
        ASSERT_TRUE(plan.init(4096, 0));
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::avx2FirstPassRadix8[2]);
        // 96 complex points = 8, 4, 3: the radix-8 pass has l = 12.
        ASSERT_TRUE(plan.init(96, 0));
        EXPECT_EQ(plan.stages[0].kernels[0][1].kernel, qv::avx2FirstPassRadix8[2]);
    }
}

// Radix-5 stages land in the family that the power of two of the size decides.
TEST(FftPlan, RadixFiveFamilies) {
    // Mode 0 would pick another back end's tables here, and the pointers below would not match.
    if (!qv::avx2FmaUsable()) GTEST_SKIP() << "no AVX2+FMA";
    struct Case {
        uint32_t n;
        uint32_t stage;
        const FftKernel* table;
    };
    const Case cases[] = {
        {15, 1, qv::avx2KernelsAnyStride}, // 3, 5: m = 3
        {20, 1, qv::avx2KernelsStride4},   // 4, 5: m = 4
        {40, 1, qv::avx2KernelsStride8},   // 8, 5: m = 8
        {10, 0, qv::avx2KernelsAnyStride}, // 5, 2: m = 1, forward reads pairs
    };
    for (const Case& c : cases) {
        qv::FftPlan plan;
        ASSERT_TRUE(plan.init(c.n, 0));
        const bool first = c.stage == 0;
        // Stage 0 is looked up in the interleaved-input slot, flags (0,1,0), entry 24 + 5 = 29. A
        // later stage reads split data with the flags clear, entry 24 + 7 = 31.
        EXPECT_EQ(plan.stages[c.stage].kernels[0][first ? 1 : 0].kernel, c.table[24 + (first ? 5 : 7)])
            << c.n;
    }
}

TEST(FftPlan, SameSizeAndModeKeepsTheBuffers) {
    qv::FftPlan plan;
    ASSERT_TRUE(plan.init(4096, 0));
    // Raw pointers are kept so that a repeated init can be shown to leave the buffers in place.
    const float* tw = plan.twiddles;
    const float* work = plan.work;
    const FftKernel k = plan.stages[1].kernels[0][0].kernel;
    ASSERT_TRUE(plan.init(4096, 0));
    EXPECT_EQ(plan.twiddles, tw);
    EXPECT_EQ(plan.work, work);
    ASSERT_TRUE(plan.init(4096, 2));
    // The size is unchanged, so the new kernel shows that a change of mode alone rebuilds the
    // stages. Stage 1 has m = 8, a multiple of 4, and radix 8 with clear flags is entry 39.
    EXPECT_EQ(plan.stages[1].kernels[0][0].kernel, qv::scalarKernelsStride4[39]);
    if (qv::avx2FmaUsable()) {
        // Guarded because without AVX2 the kernel from mode 0 may already be the scalar one.
        EXPECT_NE(plan.stages[1].kernels[0][0].kernel, k);
    }
    // Freeing clears the size and pointers but keeps the mode of the last init.
    plan.freeBuffers();
    EXPECT_EQ(plan.size, 0u);
    EXPECT_EQ(plan.twiddles, nullptr);
    EXPECT_EQ(plan.mode, 2);
}

TEST(FftTwiddle, OctantSymmetry) {
    double c0, s0;
    qv::fftTwiddle(5, 0, c0, s0); // no division by zero
    EXPECT_EQ(c0, 1.0);
    for (uint64_t n : {8u, 12u, 16u, 60u, 4096u, 1000u}) {
        double c, s;
        qv::fftTwiddle(0, n, c, s);
        // Bit patterns are compared because == treats 0.0 and -0.0 as equal. The sine part is
        // negated, so angle zero gives -0.0.
        EXPECT_EQ(std::bit_cast<uint64_t>(c), std::bit_cast<uint64_t>(1.0));
        EXPECT_EQ(std::bit_cast<uint64_t>(s), std::bit_cast<uint64_t>(-0.0));
        if (n % 4 == 0) {
            qv::fftTwiddle(n / 4, n, c, s);
            EXPECT_EQ(std::bit_cast<uint64_t>(c), std::bit_cast<uint64_t>(-0.0)) << n;
            EXPECT_EQ(s, -1.0);
        }
        // Half a turn must be exact, but here == accepts either sign of zero.
        qv::fftTwiddle(n / 2, n, c, s);
        EXPECT_EQ(c, -1.0);
        EXPECT_EQ(s, 0.0);
        for (uint64_t k = 0; k < n; ++k) {
            double c0, s0, c1, s1, c2, s2;
            qv::fftTwiddle(k, n, c0, s0);
            // A full extra turn must give identical doubles, so k has to be reduced modulo n in
            // integers before an angle is formed.
            qv::fftTwiddle(k + n, n, c1, s1);
            EXPECT_EQ(c0, c1);
            EXPECT_EQ(s0, s1);
            // Going backwards by k conjugates the factor: equal cosine, opposite sine. At k = 0
            // this passes n itself, which must wrap to zero.
            qv::fftTwiddle(n - k, n, c2, s2);
            EXPECT_NEAR(c0, c2, 3e-16);
            EXPECT_NEAR(s0, -s2, 3e-16);
            EXPECT_NEAR(c0, std::cos(2 * fft_test::kPi * double(k) / double(n)), 1e-15);
            EXPECT_NEAR(s0, -std::sin(2 * fft_test::kPi * double(k) / double(n)), 1e-15);
        }
    }
}

// Complex plans of many sizes on both back ends against a double DFT.
TEST(FftPlan, RunsMatchTheDft) {
    // Mixes single radices, products of 2, 3 and 5, pure powers such as 15625 = 5^6, and powers of
    // two up to 65536.
    const uint32_t sizes[] = {1,    2,    3,    4,    5,    6,    8,    9,     10,    12,    15,   16,  20,
                              24,   25,   27,   30,   32,   36,   40,   45,    48,    60,    64,   80,  96,
                              100,  120,  125,  128,  144,  240,  256,  320,   360,   500,   512,  640, 960,
                              1000, 1024, 1536, 2048, 2700, 4096, 8192, 15625, 16384, 32768, 65536};
    for (uint8_t mode : {uint8_t(0), qv::kFftModeScalar, qv::kFftModeSse2})
        for (uint32_t n : sizes) {
            SCOPED_TRACE(std::to_string(n) + " mode " + std::to_string(mode));
            qv::FftPlan plan;
            ASSERT_TRUE(plan.init(n, mode));
            const std::vector<float> in = fft_test::randomFloats(2 * n, n);
            std::vector<cd> x(n);
            for (uint32_t i = 0; i < n; ++i) x[i] = cd(in[2 * i], in[2 * i + 1]);
            // A one-point plan has no stages to run, so only its init is tested.
            if (n == 1) continue;
            std::vector<float> re(n), im(n), back(2 * n);
            // The forward run reads interleaved pairs and writes separate real and imaginary
            // arrays; the inverse below takes them back to pairs.
            plan.runForward(in.data(), re.data(), im.data());
            std::vector<cd> y(n);
            for (uint32_t i = 0; i < n; ++i) y[i] = cd(re[i], im[i]);
            // Of the listed sizes only 15625 misses this comparison; it is covered by the round
            // trip alone.
            if (n <= 4096 || (n & (n - 1)) == 0) {
                EXPECT_LT(fft_test::relativeMaxError(y, fft_test::referenceDft(x, -1)), 2e-6);
            }
            plan.runInverse(re.data(), im.data(), back.data());
            double err = 0;
            // The inverse does not scale, so a round trip returns n times the input and the
            // division happens here.
            for (uint32_t i = 0; i < 2 * n; ++i) err = std::max(err, std::abs(back[i] / double(n) - in[i]));
            EXPECT_LT(err, 2e-6);
        }
}

} // namespace
