// The solver kernel built for AVX2 with hardware fused multiply-add.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "audio/instrument/circuit_solver.h"

namespace ostrel::circuit::detail {
namespace {
#include "audio/instrument/circuit_solver_kernel.h"
} // namespace

bool solveSampleAvx2(CircuitEngine& engine) {
    return kernelSolveSample(engine);
}

} // namespace ostrel::circuit::detail
