// The solver kernel built for the baseline instruction set, with the
// entry points the rest of the solver and the tests use.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/instrument/circuit_solver.h"

namespace ostrel::circuit::detail {
namespace {
#include "audio/instrument/circuit_solver_kernel.h"
} // namespace

// Searches the table from the front and returns the position of the first match, or -1 when there
// is none. A hash of 0 never matches, even if the table holds a 0 entry.
int generatedEliminationIndex(std::uint64_t hash) {
    for (int i = 0; i < static_cast<int>(sizeof kGeneratedHashes / sizeof kGeneratedHashes[0]); ++i)
        if (kGeneratedHashes[i] == hash && hash != 0) return i;
    return -1;
}
// The kernel header is included inside the unnamed namespace, so its functions have internal
// linkage. Other translation units reach them only through wrappers such as this one.
bool solveSampleBaseline(CircuitEngine& engine) {
    return kernelSolveSample(engine);
}
void junctionExpsBaseline(const Topology& t, const double* v, double* e, double* de, int count) {
    kernelJunctionExps(t, v, e, de, count);
}
double fastExpBaseline(double x) {
    return kernelFastExp(x);
}
LimitedExp limitedExpBaseline(double v, double nvt, double vc, double expVc) {
    LimitedExp r{};
    kernelLimitedExp(v, nvt, vc, expVc, r.value, r.slope);
    return r;
}
// Evaluates the circuit first, then scans the arrays in the engine's scratch storage for the
// largest magnitude. Each scan stops at the count taken from the topology, not at the array's own
// size.
double evaluateBaseline(CircuitEngine& engine, double gcScale) {
    kernelEvaluate(engine, gcScale);
    const Topology& t = *engine.topology;
    double worst = 0.0;
    auto scan = [&](const double* r, int count) {
        for (int i = 0; i < count; ++i) {
            const double a = std::fabs(r[i]);
            if (!(a <= worst)) worst = a;
        }
    };
    scan(engine.scratch.f.data(), t.nodes);
    scan(engine.scratch.jdef.data(), static_cast<int>(t.junctions.size()));
    scan(engine.scratch.brdef.data(), static_cast<int>(t.capacitors.size()));
    return worst;
}
// Evaluation and step must get the same gcScale.
bool stepBaseline(CircuitEngine& engine, double gcScale) {
    kernelEvaluate(engine, gcScale);
    return kernelStep(engine, gcScale);
}
bool newtonBaseline(CircuitEngine& engine, double gcScale, bool loose, int& iterations) {
    return kernelNewton(engine, gcScale, loose, iterations);
}

} // namespace ostrel::circuit::detail
