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
void junctionExpsAvx2(const Topology& t, const double* v, double* e, double* de, int count) {
    kernelJunctionExps(t, v, e, de, count);
}

} // namespace ostrel::circuit::detail
