// The real transform on both back ends, its passes and the spectrum products.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fft/fft_backend.h"
#include "fft/fft_plan.h"
#include "fft/kernel_sets.h"
#include "fft/real_fft.h"
#include "fft_reference.h"

namespace {

using fft_test::cd;

// Mode 0 takes the best set the process may run, while the other two name a back end. Where SSE2
// may not run, its mode repeats the scalar case.
constexpr uint8_t kModes[] = {0, qv::kFftModeScalar, qv::kFftModeSse2};

TEST(RealFft, InitRejectsUnsupportedSizes) {
    // The size must be even with a half made of 2, 3 and 5 only: 1, 3 and 4095 are odd, while 14,
    // 22 and 98 have halves of 7, 11 and 49.
    for (uint32_t n : {0u, 1u, 3u, 14u, 22u, 4095u, 2u * 49u}) {
        qv::RealFft fft;
        // Starts from a working transform so that the refused init must clear it. The arrays below
        // fit 64 points, so leftover state would show up as overwritten 7s.
        ASSERT_TRUE(fft.init(64, 0));
        EXPECT_FALSE(fft.init(n, 0)) << n;
        EXPECT_EQ(fft.size, 0u);
        EXPECT_EQ(fft.twiddles, nullptr);
        EXPECT_EQ(fft.work, nullptr);
        // An empty transform writes nothing.
        std::vector<float> in(64, 1.0f), re(32, 7.0f), im(32, 7.0f), out(64, 7.0f);
        fft.forward(in.data(), re.data(), im.data());
        fft.inverse(re.data(), im.data(), out.data(), 1.0f);
        for (float v : re) EXPECT_EQ(v, 7.0f);
        for (float v : out) EXPECT_EQ(v, 7.0f);
    }
}

TEST(RealFft, SameSizeAndModeReallocatesNothing) {
    qv::RealFft fft;
    ASSERT_TRUE(fft.init(8192, 0));
    // For 8192 points this is 16384 + 199 = 16583, rounded down to 259 * 64 = 16576 bytes.
    EXPECT_EQ(qv::RealFft::twiddleBytes(8192), (8u * 2048 + 199) / 64 * 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fft.twiddles) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fft.work) % 64, 0u);
    const float* tw = fft.twiddles;
    // The nested plan has its own table, tracked separately because the two can be rebuilt
    // independently.
    const float* planTw = fft.plan.twiddles;
    ASSERT_TRUE(fft.init(8192, 0));
    EXPECT_EQ(fft.twiddles, tw);
    // Mode 3 rebuilds the tables but not the plan (asked for mode 1 both times).
    ASSERT_TRUE(fft.init(8192, 3));
    EXPECT_EQ(fft.plan.twiddles, planTw);
    EXPECT_EQ(fft.mode, 3);
    // Mode 2 reaches both layers: the post pass becomes the scalar one and the nested plan is
    // rebuilt with mode 2 as well.
    ASSERT_TRUE(fft.init(8192, 2));
    EXPECT_EQ(fft.forwardPostPass, &qv::scalarRealForwardPostPass);
    EXPECT_EQ(fft.plan.mode, 2);
    // Releasing must also empty the nested plan, not only the tables held here.
    fft.release();
    EXPECT_EQ(fft.size, 0u);
    EXPECT_EQ(fft.plan.size, 0u);
    EXPECT_EQ(fft.twiddles, nullptr);
}

TEST(RealFft, SmallSizesAndExactValues) {
    for (uint8_t mode : kModes) {
        SCOPED_TRACE(mode);
        qv::RealFft fft;
        // N = 2: no plan stages.
        ASSERT_TRUE(fft.init(2, mode));
        // Bin 0 packs two real values: the sum 3 - 1.25 = 1.75 goes to re and the difference 3 +
        // 1.25 = 4.25, the Nyquist bin, to im. Back with scale 0.5: (1.75 + 4.25) / 2 = 3 and
        // (1.75 - 4.25) / 2 = -1.25, all exact in float.
        float x[2] = {3.0f, -1.25f}, re = 0, im = 0, back[2];
        fft.forward(x, &re, &im);
        EXPECT_EQ(re, 1.75f);
        EXPECT_EQ(im, 4.25f);
        fft.inverse(&re, &im, back, 0.5f);
        EXPECT_EQ(back[0], 3.0f);
        EXPECT_EQ(back[1], -1.25f);

        // Constant and alternating inputs of 8192 points.
        const uint32_t n = 8192;
        ASSERT_TRUE(fft.init(n, mode));
        // A constant has energy in the DC bin only, with value 8192 * 0.375 = 3072, which must
        // come out exactly.
        std::vector<float> in(n, 0.375f), outRe(n / 2), outIm(n / 2);
        fft.forward(in.data(), outRe.data(), outIm.data());
        EXPECT_EQ(outRe[0], 8192.0f * 0.375f);
        EXPECT_NEAR(outIm[0], 0.0f, 1e-3);
        for (uint32_t k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(outRe[k], 0.0f, 1e-3) << k;
            ASSERT_NEAR(outIm[k], 0.0f, 1e-3) << k;
        }
        // Alternating signs are the Nyquist frequency, so the whole sum of 8192 appears in the
        // imaginary part of bin 0 and the DC value vanishes.
        for (uint32_t i = 0; i < n; ++i) in[i] = i % 2 ? -1.0f : 1.0f;
        fft.forward(in.data(), outRe.data(), outIm.data());
        EXPECT_EQ(outIm[0], float(n));
        EXPECT_NEAR(outRe[0], 0.0f, 1e-3);
        for (uint32_t k = 1; k < n / 2; ++k) ASSERT_NEAR(std::abs(cd(outRe[k], outIm[k])), 0.0, 1e-3) << k;
    }
}

TEST(RealFft, ForwardThenInverseReturnsTheInput) {
    for (uint8_t mode : kModes)
        for (uint32_t n : {2u, 4u, 6u, 10u, 12u, 60u, 1024u, 8192u, 96u, 46080u}) {
            SCOPED_TRACE(std::to_string(n) + " mode " + std::to_string(mode));
            qv::RealFft fft;
            ASSERT_TRUE(fft.init(n, mode));
            const std::vector<float> x = fft_test::randomFloats(n, n + 1);
            std::vector<float> re(n / 2), im(n / 2), back(n);
            fft.forward(x.data(), re.data(), im.data());
            // The scale is applied inside the inverse, so 1/n makes the round trip return the
            // input, unlike the complex plan, whose caller divides.
            fft.inverse(re.data(), im.data(), back.data(), 1.0f / float(n));
            for (uint32_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], 2e-6) << i;
        }
}

// Every even N up to 4096 whose half is 2-3-5-smooth, and the powers of two
// up to 131072, against a double transform; the inverse against the samples.
TEST(RealFft, AgreesWithDoubleTransform) {
    std::vector<uint32_t> sizes;
    // Step 2 keeps n even, and the filter tests n / 2 because the complex plan underneath runs on
    // half the points.
    for (uint32_t n = 2; n <= 4096; n += 2)
        if (qv::isFftSize(n / 2)) sizes.push_back(n);
    for (uint32_t n = 8192; n <= 131072; n *= 2) sizes.push_back(n);
    for (uint32_t n : sizes) {
        const std::vector<float> x = fft_test::randomFloats(n, 3 * n);
        std::vector<cd> in(n);
        for (size_t i = 0; i < n; ++i) in[i] = x[i];
        // Computed once per size and shared by the modes, since it depends only on the input.
        const std::vector<cd> ref = fft_test::referenceDft(in, -1);
        for (uint8_t mode : kModes) {
            SCOPED_TRACE(std::to_string(n) + " mode " + std::to_string(mode));
            qv::RealFft fft;
            ASSERT_TRUE(fft.init(n, mode));
            std::vector<float> re(n / 2), im(n / 2), back(n);
            fft.forward(x.data(), re.data(), im.data());
            // n real samples have n / 2 + 1 distinct bins, one more than the arrays hold, because
            // DC and Nyquist share slot 0.
            std::vector<cd> got(n / 2 + 1), want(ref.begin(), ref.begin() + n / 2 + 1);
            // Unpacks the shared slot: bin 0 is re[0] and bin n / 2 is im[0]. The end bin needs
            // its own case, as re[n / 2] would be past the array.
            for (size_t k = 0; k <= n / 2; ++k)
                got[k] = k == 0 ? cd(re[0]) : k == n / 2 ? cd(im[0]) : cd(re[k], im[k]);
            EXPECT_LT(fft_test::relativeMaxError(got, want), 3e-6);
            // Inverse of the exact spectrum, scale 1/N, gives the samples.
            std::vector<float> xr(n / 2), xi(n / 2);
            for (size_t k = 0; k < n / 2; ++k) {
                xr[k] = float(ref[k].real());
                xi[k] = float(ref[k].imag());
            }
            // Must follow the loop, which put the imaginary part of DC here; the packed format
            // wants the Nyquist value in this slot.
            xi[0] = float(ref[n / 2].real());
            // Feeding the reference spectrum tests the inverse on its own, so an error shared by
            // forward and inverse cannot cancel out.
            fft.inverse(xr.data(), xi.data(), back.data(), 1.0f / float(n));
            double err = 0;
            for (size_t i = 0; i < n; ++i) err = std::max(err, std::abs(double(back[i]) - x[i]));
            EXPECT_LT(err, 3e-6);
        }
    }
}

// The back ends agree up to rounding on the same transform: the default
// mode's and the SSE2 one against the portable kernels.
TEST(RealFft, BackendsAgree) {
    for (uint8_t mode : {uint8_t(0), qv::kFftModeSse2})
        for (uint32_t n : {16u, 480u, 3840u, 65536u}) {
            // If the mode resolves to the scalar table, both transforms would use the same kernels
            // and the comparison would prove nothing.
            if (qv::backendForMode(mode) == qv::getScalarBackend()) continue;
            SCOPED_TRACE(mode);
            qv::RealFft a, b;
            ASSERT_TRUE(a.init(n, mode));
            ASSERT_TRUE(b.init(n, qv::kFftModeScalar));
            const std::vector<float> x = fft_test::randomFloats(n, 9);
            std::vector<float> ar(n / 2), ai(n / 2), br(n / 2), bi(n / 2);
            a.forward(x.data(), ar.data(), ai.data());
            b.forward(x.data(), br.data(), bi.data());
            for (uint32_t k = 0; k < n / 2; ++k) {
                // The bins of random input grow roughly with the square root of n, so the absolute
                // tolerance does too: 1.6e-5 for 16 points and about 1e-3 for 65536.
                ASSERT_NEAR(ar[k], br[k], 1e-6 * std::sqrt(double(n)) * 4) << n << " " << k;
                ASSERT_NEAR(ai[k], bi[k], 1e-6 * std::sqrt(double(n)) * 4) << n << " " << k;
            }
        }
}

TEST(SpectrumProducts, BinZeroIsRealTimesRealAndOthersAreComplex) {
    std::vector<const qv::FftBackend*> backends = {qv::getScalarBackend(), qv::getSse2Backend()};
    // AVX2 kernels are added only where they can run; elsewhere their instructions would fault.
    if (qv::avx2FmaUsable()) backends.push_back(qv::getAvx2FmaBackend());
    for (const qv::FftBackend* be : backends) {
        SCOPED_TRACE(be->name);
        // Counts on both sides of 8 cover the vector loop and its remainder; 21 is two groups of 8
        // and 5 left over.
        for (uint64_t count : {1u, 2u, 7u, 8u, 9u, 21u}) {
            const std::vector<float> a = fft_test::randomFloats(2 * count, 1),
                                     b = fft_test::randomFloats(2 * count, 2);
            const std::vector<float> c0 = fft_test::randomFloats(2 * count, 3);
            // Each array holds count real parts followed by count imaginary parts, so index count
            // is the imaginary part of bin 0.
            const float* aRe = a.data();
            const float* aIm = a.data() + count;
            const float* bRe = b.data();
            const float* bIm = b.data() + count;
            for (bool accumulate : {false, true}) {
                // The output starts with random values in both cases, so a plain multiply has to
                // overwrite them and the accumulating one has to add to them.
                std::vector<float> c = c0;
                (accumulate ? be->multiplyAdd : be->multiply)(aRe, aIm, bRe, bIm, c.data(), c.data() + count,
                                                              count);
                const double baseRe0 = accumulate ? c0[0] : 0, baseIm0 = accumulate ? c0[count] : 0;
                // Slot 0 holds two independent real bins, DC and Nyquist, so re multiplies re and
                // im multiplies im with no cross terms.
                EXPECT_NEAR(c[0], baseRe0 + aRe[0] * bRe[0], 1e-6);
                EXPECT_NEAR(c[count], baseIm0 + aIm[0] * bIm[0], 1e-6);
                for (uint64_t k = 1; k < count; ++k) {
                    const cd want = (accumulate ? cd(c0[k], c0[count + k]) : cd(0)) +
                                    cd(aRe[k], aIm[k]) * cd(bRe[k], bIm[k]);
                    EXPECT_NEAR(c[k], want.real(), 1e-6) << k;
                    EXPECT_NEAR(c[count + k], want.imag(), 1e-6) << k;
                }
            }
            // The product may be written over an operand.
            std::vector<float> inPlace = a;
            be->multiply(inPlace.data(), inPlace.data() + count, bRe, bIm, inPlace.data(),
                         inPlace.data() + count, count);
            std::vector<float> separate(2 * count);
            be->multiply(aRe, aIm, bRe, bIm, separate.data(), separate.data() + count, count);
            // Exact equality is required: writing over an operand must not change even the
            // rounding, so both parts of a bin have to be read before either is stored.
            EXPECT_EQ(inPlace, separate);
        }
        // count 0 touches nothing.
        float v = 5.0f;
        be->multiply(nullptr, nullptr, nullptr, nullptr, &v, &v, 0);
        EXPECT_EQ(v, 5.0f);
    }
}

TEST(ScaleFloats, ScalesInPlace) {
    std::vector<float> v = {1.0f, -2.0f, 0.5f};
    // The count of 2 is smaller than the array, so the third element shows that scaling stops in
    // time.
    qv::scaleFloats(v.data(), 4.0f, 2);
    EXPECT_EQ(v, (std::vector<float>{4.0f, -8.0f, 0.5f}));
    // With a count of zero the pointer must not be read.
    qv::scaleFloats(nullptr, 2.0f, 0);
}

// Counts around the vector width, so the one-by-one tail is covered too;
// the products are those of single steps, also written over an operand.
TEST(MultiplyFloats, ProductsOfSingleSteps) {
    for (uint64_t count : {0u, 1u, 3u, 4u, 5u, 8u, 11u}) {
        const std::vector<float> a = fft_test::randomFloats(count + 1, 4),
                                 b = fft_test::randomFloats(count + 1, 5);
        // The arrays have one element more than count, and the 7 in the last one reveals a write
        // past the end.
        std::vector<float> out(count + 1, 7.0f), inPlace = a;
        qv::multiplyFloats(a.data(), b.data(), out.data(), count);
        qv::multiplyFloats(inPlace.data(), b.data(), inPlace.data(), count);
        for (uint64_t k = 0; k < count; ++k) {
            // Exact comparison works because a product is a single rounding, the same in a vector
            // lane as in scalar code.
            EXPECT_EQ(out[k], a[k] * b[k]) << count << " " << k;
            EXPECT_EQ(inPlace[k], a[k] * b[k]) << count << " " << k;
        }
        EXPECT_EQ(out[count], 7.0f) << "written past the end";
    }
}

// DC and Nyquist from the packed bin 0, the inner bins as the formula
// rounds them, for half sizes around the vector width; scaling by a power
// of two keeps tiny and huge parts (no overflow of the squares).
TEST(PackedAmplitudes, DcNyquistAndInnerBinsAsWritten) {
    for (uint64_t half : {1u, 2u, 4u, 5u, 6u, 9u, 16u}) {
        std::vector<float> re = fft_test::randomFloats(half, 6), im = fft_test::randomFloats(half, 7);
        // Both packed values are negative so that the test sees the absolute value being taken: -3
        // must give 3 * scale.
        re[0] = -3.0f;
        im[0] = -0.5f;
        // Index 2 exists only for three or more bins, and bin 0 must keep its packed values.
        if (half > 2) {
            re[1] = 1e20f; // squared, 1e40 overflows float; scaled first it does not
            // The square of the scaled value, near 1e-66, underflows to zero in float, so this
            // bin's amplitude comes from its real part alone.
            im[2] = -1e-30f;
        }
        const float scale = 1.0f / 1024.0f;
        // Half a spectrum yields half + 1 amplitudes, from DC to Nyquist; the extra element is a
        // guard.
        std::vector<float> amp(half + 2, 9.0f);
        qv::packedAmplitudes(re.data(), im.data(), half, scale, amp.data());
        EXPECT_EQ(amp[0], 3.0f * scale) << half;
        EXPECT_EQ(amp[half], 0.5f * scale) << half;
        for (uint64_t k = 1; k < half; ++k) {
            // Scaling before squaring keeps bin 1 finite: 1e20 / 1024 is about 1e17, and its
            // square, about 1e34, fits in a float.
            const float r = scale * re[k], i = scale * im[k];
            EXPECT_EQ(amp[k], std::sqrt(r * r + i * i)) << half << " " << k;
        }
        if (half > 2) {
            // Checked against the plain value as well, since two infinities would compare equal
            // above.
            EXPECT_NEAR(amp[1], 1e20 / 1024.0, 1e20 / 1024.0 * 1e-6);
        }
        EXPECT_EQ(amp[half + 1], 9.0f) << "written past the end";
    }
}

} // namespace
