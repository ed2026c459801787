// The three FFT back ends and the choice between them.
#pragma once

#include <cstdint>

#include "fft/fft_types.h"

namespace qv {

// The "AVX2+FMA" table. Its kernels need a processor with AVX2 and FMA; use
// backendForMode to get a table that is safe to run.
const FftBackend* getAvx2FmaBackend();
// The "SSE2" table, for x86-64 processors without AVX2 or FMA.
const FftBackend* getSse2Backend();
// The portable "scalar" table.
const FftBackend* getScalarBackend();

// The widest kernel set a processor can run.
enum class FftKernelSet : uint8_t { Scalar, Sse2, Avx2Fma };

// Modes of FftPlan::init and RealFft::init with a back end of their own;
// every other mode runs on the widest set (runnableKernelSet).
constexpr uint8_t kFftModeScalar = 2;
constexpr uint8_t kFftModeSse2 = 4;

// The back end a plan built with `mode` runs on: the scalar one for
// kFftModeScalar; the SSE2 one for kFftModeSse2 where that set is runnable
// (scalar where it is not); for every other mode the one of
// runnableKernelSet().
const FftBackend* backendForMode(uint8_t mode);

// The kernel set of every mode but 2, decided once per process from the
// processor and the environment switches KMO_FFT_FORCE_SCALAR and
// KMO_FFT_FORCE_SSE2 (see decideKernelSet).
FftKernelSet runnableKernelSet();
// True when runnableKernelSet() is the AVX2+FMA one.
bool avx2FmaUsable();

// The decision behind runnableKernelSet, for given processor support and
// values of the two switches (null when unset; a switch is on unless unset,
// empty or "0"): AVX2+FMA when the processor has both and no switch is on;
// otherwise SSE2 when the processor has it and KMO_FFT_FORCE_SCALAR is off;
// otherwise scalar.
FftKernelSet decideKernelSet(bool cpuHasSse2, bool cpuHasAvx2, bool cpuHasFma, const char* forceScalar,
                             const char* forceSse2);

FftKernel chooseKernelScalar(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                             bool lastStage);
FftKernel chooseKernelSse2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage);
FftKernel chooseKernelAvx2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage);

} // namespace qv
