// The 1-lane kernels of the "AVX2+FMA" set (strides that are not multiples
// of 4), the real passes and the spectrum products.
// Built with -mavx2 -mfma; nothing here may run before the processor has
// been checked (the tables themselves are plain data).
#include "fft/avx2_lanes.h"
#include "fft/kernel_sets.h"

namespace qv {
namespace {

struct Tables {
    FftKernel family[40]{};
};

constexpr Tables makeTables() {
    Tables t;
    fillFamily<2, A1, Avx2OneLane>(t.family + 0);
    fillFamily<3, A1, Avx2OneLane>(t.family + 8);
    fillFamily<4, A1, Avx2OneLane>(t.family + 16);
    fillFamily<5, A1, Avx2OneLane>(t.family + 24);
    fillFamily<8, A1, Avx2OneLane>(t.family + 32);
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

#define KMO_COPY40(src)                                                                                      \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], src[11],        \
        src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], src[21], src[22],   \
        src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], src[31], src[32], src[33],   \
        src[34], src[35], src[36], src[37], src[38], src[39]

extern const FftKernel avx2KernelsAnyStride[40] = {KMO_COPY40(kTables.family)};
#undef KMO_COPY40

void avx2RealForwardPostPass(const RealPassArgs* args) {
    realForwardPostPass<A8, A1>(args);
}
void avx2RealInversePrePass(const RealPassArgs* args) {
    realInversePrePass<A8, A1>(args);
}

void avx2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count) {
    spectrumProduct<A8, A1, true>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

void avx2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                  float* cIm, uint64_t count) {
    spectrumProduct<A8, A1, false>(aRe, aIm, bRe, bIm, cRe, cIm, count);
}

} // namespace qv
