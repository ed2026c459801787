// The "SSE2" kernel set, for x86-64 processors without AVX2 and FMA: a
// 1-lane and a 4-lane family, 4-lane first-pass kernels, the real passes
// and the spectrum products. SSE2 has no fused multiply-add, so every fma
// of the templates is a product rounded before the sum; with the same
// numerics in both families, the two families agree bit for bit.
#include "fft/kernel_sets.h"
#include "fft/sse_lanes.h"

namespace qv {
namespace {

using S1 = FloatLane<false>;
using S4 = Sse4Lane<false>;
using Sse2Numerics = Numerics<TwistRoundedFirst, false, true>;

constexpr KernelFamily kAnyStride = makeFamily<S1, Sse2Numerics>();
constexpr KernelFamily kStride4 = makeFamily<S4, Sse2Numerics>();
constexpr FirstPassKernels kFirstPass = makeFirstPass<S4, S1, Sse2Numerics>();

} // namespace

extern const FftKernel sse2KernelsAnyStride[40] = {KMO_FFT_COPY40(kAnyStride.member)};
extern const FftKernel sse2KernelsStride4[40] = {KMO_FFT_COPY40(kStride4.member)};
extern const FftKernel sse2FirstPassRadix4[4] = {KMO_FFT_COPY4(kFirstPass.radix4)};
extern const FftKernel sse2FirstPassRadix8[4] = {KMO_FFT_COPY4(kFirstPass.radix8)};

void sse2RealForwardPostPass(const RealPassArgs* args) {
    realForwardPostPass<S4, S1>(args);
}
void sse2RealInversePrePass(const RealPassArgs* args) {
    realInversePrePass<S4, S1>(args);
}

void sse2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count) {
    spectrumProduct<S4, S1, true>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

void sse2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                  float* cIm, uint64_t count) {
    spectrumProduct<S4, S1, false>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

} // namespace qv
