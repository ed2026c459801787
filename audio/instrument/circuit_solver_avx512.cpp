// The solver kernel built for AVX-512 (foundation, vector length, double and
// byte/word extensions) on top of AVX2 and fused multiply-add. The source is
// the AVX2 build's; the wider register file lets the straight-line
// eliminations and evaluations keep more values in registers. Every lane
// computes what the AVX2 build computes, bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "audio/instrument/circuit_solver.h"

namespace ostrel::circuit::detail {
namespace {
#include "audio/instrument/circuit_solver_kernel.h"
} // namespace

bool solveSampleAvx512(CircuitEngine& engine) {
    return kernelSolveSample(engine);
}
void junctionExpsAvx512(const Topology& t, const double* v, double* e, double* de, int count) {
    kernelJunctionExps(t, v, e, de, count);
}

} // namespace ostrel::circuit::detail
