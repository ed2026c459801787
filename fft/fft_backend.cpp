/*
 * Routes an FFT plan to one of three kernel tables. backendForMode weighs the requested mode
 * against the set found by a one-time look at processor and environment, then returns a pointer to
 * a process-wide table. Through that table's chooser a plan asks for the kernels of each stage:
 * first-pass requests go to the small first-pass tables, others to the widest family whose lane
 * count divides the stride m.
 */
#include "fft/fft_backend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "fft/kernel_sets.h"

namespace qv {
namespace {

// Each radix owns eight consecutive entries. A forward radix-4 kernel with split input and
// interleaved output has slot 2 and position 7 - 1 = 6, so it is table[22]. An unsupported radix
// gives null.
FftKernel pick(const FftKernel* table, uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    const int slot = radixSlot(radix);
    if (slot < 0) return nullptr;
    return table[8 * slot + kernelPosition(inverse, firstStage, lastStage)];
}

// There is no radix check: everything except 8 reads the radix-4 table, so firstPass may be set
// only for radix 4 and 8, as FftPlan::init does.
FftKernel pickFirstPass(const FftKernel* radix4, const FftKernel* radix8, uint32_t radix, bool inverse,
                        bool firstStage) {
    return (radix == 8 ? radix8 : radix4)[firstPassPosition(inverse, firstStage)];
}

RealPassKernel scalarForwardPost() {
    return &scalarRealForwardPostPass;
}
RealPassKernel scalarInversePre() {
    return &scalarRealInversePrePass;
}
RealPassKernel sse2ForwardPost() {
    return &sse2RealForwardPostPass;
}
RealPassKernel sse2InversePre() {
    return &sse2RealInversePrePass;
}
RealPassKernel avx2ForwardPost() {
    return &avx2RealForwardPostPass;
}
RealPassKernel avx2InversePre() {
    return &avx2RealInversePrePass;
}

// The number is firstPassThreshold, the smallest l for which a plan takes first-pass kernels.
// Reach these tables through their getters, which fill in the name.
FftBackend gAvx2Backend = {
    &chooseKernelAvx2, &avx2ForwardPost, &avx2InversePre, &avx2MultiplyAdd, &avx2Multiply, 8, ""};
FftBackend gSse2Backend = {
    &chooseKernelSse2, &sse2ForwardPost, &sse2InversePre, &sse2MultiplyAdd, &sse2Multiply, 4, ""};
FftBackend gScalarBackend = {
    &chooseKernelScalar, &scalarForwardPost, &scalarInversePre, &scalarMultiplyAdd, &scalarMultiply, 4, ""};
std::once_flag gAvx2Name;
std::once_flag gSse2Name;
std::once_flag gScalarName;

// The null test must precede value[0]. Only the exact text "0" is a written "off": "00" or "false"
// turns the switch on.
bool switchOn(const char* value) {
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

} // namespace

FftKernel selectScalarKernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsAnyStride, radix, inverse, firstStage, lastStage);
}
FftKernel selectScalarKernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(scalarKernelsStride4, radix, inverse, firstStage, lastStage);
}
FftKernel selectSse2KernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(sse2KernelsAnyStride, radix, inverse, firstStage, lastStage);
}
FftKernel selectSse2KernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage) {
    return pick(sse2KernelsStride4, radix, inverse, firstStage, lastStage);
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

// lastStage has no effect when firstPass is set, because the first-pass tables are not indexed by
// it.
FftKernel chooseKernelScalar(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                             bool lastStage) {
    if (firstPass)
        return pickFirstPass(scalarFirstPassRadix4, scalarFirstPassRadix8, radix, inverse, firstStage);
    if (m % 4 == 0) return selectScalarKernelStride4(radix, inverse, firstStage, lastStage);
    return selectScalarKernelAnyStride(radix, inverse, firstStage, lastStage);
}

FftKernel chooseKernelSse2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage) {
    if (firstPass) return pickFirstPass(sse2FirstPassRadix4, sse2FirstPassRadix8, radix, inverse, firstStage);
    if (m % 4 == 0) return selectSse2KernelStride4(radix, inverse, firstStage, lastStage);
    return selectSse2KernelAnyStride(radix, inverse, firstStage, lastStage);
}

FftKernel chooseKernelAvx2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage) {
    if (firstPass) return pickFirstPass(avx2FirstPassRadix4, avx2FirstPassRadix8, radix, inverse, firstStage);
    // Multiples of 8 also pass the m % 4 test, so the wider test comes first: m = 24 takes 8
    // lanes, m = 12 takes 4, m = 15 takes 1.
    if (m % 8 == 0) return selectAvx2KernelStride8(radix, inverse, firstStage, lastStage);
    if (m % 4 == 0) return selectAvx2KernelStride4(radix, inverse, firstStage, lastStage);
    return selectAvx2KernelAnyStride(radix, inverse, firstStage, lastStage);
}

const FftBackend* getAvx2FmaBackend() {
    // Concurrent first callers wait here until the name is written, so no caller receives a table
    // whose name is still changing.
    std::call_once(gAvx2Name, [] { gAvx2Backend.name = "AVX2+FMA"; });
    return &gAvx2Backend;
}

const FftBackend* getSse2Backend() {
    std::call_once(gSse2Name, [] { gSse2Backend.name = "SSE2"; });
    return &gSse2Backend;
}

const FftBackend* getScalarBackend() {
    std::call_once(gScalarName, [] { gScalarBackend.name = "scalar"; });
    return &gScalarBackend;
}

FftKernelSet decideKernelSet(bool cpuHasSse2, bool cpuHasAvx2, bool cpuHasFma, const char* forceScalar,
                             const char* forceSse2) {
    const bool scalarForced = switchOn(forceScalar);
    // AVX2 without FMA falls through to SSE2. With both switches on, scalar wins, since
    // scalarForced blocks both returns.
    if (cpuHasAvx2 && cpuHasFma && !scalarForced && !switchOn(forceSse2)) return FftKernelSet::Avx2Fma;
    if (cpuHasSse2 && !scalarForced) return FftKernelSet::Sse2;
    return FftKernelSet::Scalar;
}

FftKernelSet runnableKernelSet() {
    // Initialised once even with several threads, so later changes to the environment have no
    // effect. Off x86 the flags stay false and the result is Scalar.
    static const FftKernelSet set = [] {
        bool sse2 = false, avx2 = false, fma = false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        sse2 = __builtin_cpu_supports("sse2");
        avx2 = __builtin_cpu_supports("avx2");
        fma = __builtin_cpu_supports("fma");
#endif
        return decideKernelSet(sse2, avx2, fma, std::getenv("KMO_FFT_FORCE_SCALAR"),
                               std::getenv("KMO_FFT_FORCE_SSE2"));
    }();
    return set;
}

bool avx2FmaUsable() {
    return runnableKernelSet() == FftKernelSet::Avx2Fma;
}

const FftBackend* backendForMode(uint8_t mode) {
    if (mode == kFftModeScalar) return getScalarBackend();
    const FftKernelSet widest = runnableKernelSet();
    // An AVX2+FMA result still gives the SSE2 table; only a Scalar result overrides the request.
    if (mode == kFftModeSse2) return widest == FftKernelSet::Scalar ? getScalarBackend() : getSse2Backend();
    switch (widest) {
    case FftKernelSet::Avx2Fma:
        return getAvx2FmaBackend();
    case FftKernelSet::Sse2:
        return getSse2Backend();
    default:
        return getScalarBackend();
    }
}

} // namespace qv
