// The "AVX2+FMA" kernel set: its three families (one template instantiated
// on 1, 4 and 8 lanes), its first-pass kernels, the real passes and the
// spectrum products. Built with -mavx2 -mfma; nothing here may run before
// the processor has been checked (the tables themselves are plain data).
#include "fft/avx2_lanes.h"
#include "fft/kernel_sets.h"

namespace qv {
namespace {

constexpr KernelFamily kAnyStride = makeFamily<Lane1, Avx2OneLane>();
constexpr KernelFamily kStride4 = makeFamily<A4, Avx2Vector>();
constexpr KernelFamily kStride8 = makeFamily<A8, Avx2Vector>();
constexpr FirstPassKernels kFirstPass = makeFirstPass<A8, Lane1, Avx2Vector>();

} // namespace

extern const FftKernel avx2KernelsAnyStride[40] = {KMO_FFT_COPY40(kAnyStride.member)};
extern const FftKernel avx2KernelsStride4[40] = {KMO_FFT_COPY40(kStride4.member)};
extern const FftKernel avx2KernelsStride8[40] = {KMO_FFT_COPY40(kStride8.member)};
extern const FftKernel avx2FirstPassRadix4[4] = {KMO_FFT_COPY4(kFirstPass.radix4)};
extern const FftKernel avx2FirstPassRadix8[4] = {KMO_FFT_COPY4(kFirstPass.radix8)};

void avx2RealForwardPostPass(const RealPassArgs* args) {
    realForwardPostPass<A8, Lane1>(args);
}
void avx2RealInversePrePass(const RealPassArgs* args) {
    realInversePrePass<A8, Lane1>(args);
}

void avx2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count) {
    spectrumProduct<A8, Lane1, true>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

void avx2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                  float* cIm, uint64_t count) {
    spectrumProduct<A8, Lane1, false>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

} // namespace qv
