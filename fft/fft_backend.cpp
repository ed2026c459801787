#include "fft/fft_backend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "fft/kernel_sets.h"

namespace qv {
namespace {

FftKernel pick(const FftKernel* table, uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    const int slot = radixSlot(radix);
    if (slot < 0) return nullptr;
    return table[8 * slot + kernelPosition(inverse, firstStage, lastStage)];
}

RealPassKernel scalarForwardPost() {
    return &scalarRealForwardPostPass;
}
RealPassKernel scalarInversePre() {
    return &scalarRealInversePrePass;
}
RealPassKernel avx2ForwardPost() {
    return &avx2RealForwardPostPass;
}
RealPassKernel avx2InversePre() {
    return &avx2RealInversePrePass;
}

FftBackend gAvx2Backend = {
    &chooseKernelAvx2, &avx2ForwardPost, &avx2InversePre, &avx2MultiplyAdd, &avx2Multiply, 8, ""};
FftBackend gScalarBackend = {
    &chooseKernelScalar, &scalarForwardPost, &scalarInversePre, &scalarMultiplyAdd, &scalarMultiply, 4, ""};
std::once_flag gAvx2Name;
std::once_flag gScalarName;

} // namespace

FftKernel selectScalarKernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsAnyStride, radix, inverse, firstStage, lastStage);
}
FftKernel selectScalarKernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsStride4, radix, inverse, firstStage, lastStage);
}
FftKernel selectAvx2KernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(avx2KernelsAnyStride, radix, inverse, firstStage, lastStage);
}
FftKernel selectAvx2KernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(avx2KernelsStride4, radix, inverse, firstStage, lastStage);
}
FftKernel selectAvx2KernelStride8(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(avx2KernelsStride8, radix, inverse, firstStage, lastStage);
}

FftKernel chooseKernelScalar(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                             bool lastStage) {
    if (firstPass) {
        const FftKernel* set = radix == 8 ? scalarFirstPassRadix8 : scalarFirstPassRadix4;
        return set[firstPassPosition(inverse, firstStage)];
    }
    if (m % 4 == 0) return selectScalarKernelStride4(radix, inverse, firstStage, lastStage);
    return selectScalarKernelAnyStride(radix, inverse, firstStage, lastStage);
}

FftKernel chooseKernelAvx2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage) {
    if (firstPass) {
        const FftKernel* set = radix == 8 ? avx2FirstPassRadix8 : avx2FirstPassRadix4;
        return set[firstPassPosition(inverse, firstStage)];
    }
    if (m % 8 == 0) return selectAvx2KernelStride8(radix, inverse, firstStage, lastStage);
    if (m % 4 == 0) return selectAvx2KernelStride4(radix, inverse, firstStage, lastStage);
    return selectAvx2KernelAnyStride(radix, inverse, firstStage, lastStage);
}

const FftBackend* getAvx2FmaBackend() {
    std::call_once(gAvx2Name, [] { gAvx2Backend.name = "AVX2+FMA"; });
    return &gAvx2Backend;
}

const FftBackend* getScalarBackend() {
    std::call_once(gScalarName, [] { gScalarBackend.name = "scalar"; });
    return &gScalarBackend;
}

bool decideAvx2FmaUsable(bool cpuHasAvx2, bool cpuHasFma, const char* forceScalar) {
    const bool forced =
        forceScalar != nullptr && forceScalar[0] != '\0' && std::strcmp(forceScalar, "0") != 0;
    return cpuHasAvx2 && cpuHasFma && !forced;
}

bool avx2FmaUsable() {
    static const bool usable = [] {
        bool avx2 = false, fma = false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        avx2 = __builtin_cpu_supports("avx2");
        fma = __builtin_cpu_supports("fma");
#endif
        return decideAvx2FmaUsable(avx2, fma, std::getenv("KMO_FFT_FORCE_SCALAR"));
    }();
    return usable;
}

const FftBackend* backendForMode(uint8_t mode) {
    if (mode == 2 || !avx2FmaUsable()) return getScalarBackend();
    return getAvx2FmaBackend();
}

} // namespace qv
