// Shared records of the FFT: the argument record every butterfly kernel
// receives, the real pre/post pass record and the back-end operation table.
#pragma once

#include <cstdint>

namespace qv {

// One Stockham pass of a complex plan. A pass of radix r covers
// n = r * m * l complex values; legs lie m * l elements apart and the r
// outputs of a butterfly lie m elements apart.
struct FftKernelArgs {
    const float* in0;  // real parts, or the interleaved source (first stage)
    const float* in1;  // imaginary parts; unused for an interleaved source
    float* out0;       // real parts, or the interleaved destination (last stage)
    float* out1;       // imaginary parts; unused for an interleaved destination
    const float* twRe; // r - 1 rows of l twiddle cosines
    const float* twIm; // r - 1 rows of l twiddle minus-sines
    uint64_t m;        // stride product: product of the earlier radices
    uint64_t l;        // butterflies (groups) per lane
};
static_assert(sizeof(FftKernelArgs) == 64);

using FftKernel = void (*)(const FftKernelArgs*);

// Argument record of the real forward post-pass and inverse pre-pass.
struct RealPassArgs {
    const float* inRe;
    const float* inIm;
    float* outRe;
    float* outIm;
    const float* cosTable;
    const float* sinTable;
    uint64_t half;
    float scale; // low 32 bits of the last word; 1.0 for the forward pass
    uint32_t unused = 0;
};
static_assert(sizeof(RealPassArgs) == 64);

using RealPassKernel = void (*)(const RealPassArgs*);

// Spectrum products on packed half spectra of `count` bins.
using SpectrumProduct = void (*)(const float* aRe, const float* aIm, const float* bRe, const float* bIm,
                                 float* cRe, float* cIm, uint64_t count);

using KernelChooser = FftKernel (*)(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                                    bool lastStage);

// Operation table of one kernel back end.
struct FftBackend {
    KernelChooser chooseKernel;
    RealPassKernel (*getForwardPostPass)();
    RealPassKernel (*getInversePrePass)();
    SpectrumProduct multiplyAdd;
    SpectrumProduct multiply;
    int32_t firstPassThreshold;
    const char* name;
};

// Position of a family member in its radix's list of eight:
// (inverse, firstStage, lastStage) = (1,1,1) first, (0,0,0) last.
constexpr int kernelPosition(bool inverse, bool firstStage, bool lastStage) {
    return 7 - (4 * int(inverse) + 2 * int(firstStage) + int(lastStage));
}

// Position of a first-pass member: (inverse, firstStage) = (1,1), (1,0), (0,1), (0,0).
constexpr int firstPassPosition(bool inverse, bool firstStage) {
    return 3 - (2 * int(inverse) + int(firstStage));
}

// Index of a radix in the 40-entry family tables (radix 2, 3, 4, 5, 8), or -1.
constexpr int radixSlot(uint32_t radix) {
    switch (radix) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 8:
        return 4;
    default:
        return -1;
    }
}

} // namespace qv
