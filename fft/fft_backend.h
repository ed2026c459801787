// The two FFT back ends and the choice between them.
#pragma once

#include <cstdint>

#include "fft/fft_types.h"

namespace qv {

// The "AVX2+FMA" table. Its kernels need a processor with AVX2 and FMA; use
// backendForMode to get a table that is safe to run.
const FftBackend* getAvx2FmaBackend();
// The portable "scalar" table.
const FftBackend* getScalarBackend();

// The back end a plan built with `mode` runs on: the scalar one for mode 2,
// and for every other mode the AVX2+FMA one when avx2FmaUsable(), otherwise
// the scalar one.
const FftBackend* backendForMode(uint8_t mode);

// True when the processor supports AVX2 and FMA and the environment variable
// KMO_FFT_FORCE_SCALAR is unset, empty or "0". Decided once per process.
bool avx2FmaUsable();

// The decision behind avx2FmaUsable, for given processor support and value
// of KMO_FFT_FORCE_SCALAR (null when unset).
bool decideAvx2FmaUsable(bool cpuHasAvx2, bool cpuHasFma, const char* forceScalar);

FftKernel chooseKernelScalar(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                             bool lastStage);
FftKernel chooseKernelAvx2(uint32_t radix, uint64_t m, bool firstPass, bool inverse, bool firstStage,
                           bool lastStage);

} // namespace qv
