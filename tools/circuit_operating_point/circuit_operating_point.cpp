// Computes the stored operating points of the instrument's circuits: the DC
// solution of each netlist with its default inputs, found by stepping the
// sources up from zero. Prints one C++ table per circuit, ready to replace
// the block between the OPERATING POINT markers of the circuit's source.
//
//   circuit_operating_point [amplifier|filter|envelope]
//   circuit_operating_point --elimination   (writes circuit_solver_generated.inc)
//   circuit_operating_point --step-table    (writes band_limited_step_table.h)
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/instrument/amplifier_circuit.h"
#include "audio/instrument/band_limited_step.h"
#include "audio/instrument/envelope_circuit.h"
#include "audio/instrument/filter_circuit.h"

namespace {

using ostrel::circuit::CircuitEngine;
using ostrel::circuit::Topology;

template <typename Apply> int solveAndPrint(const char* name, const Topology& t, Apply apply) {
    CircuitEngine e;
    ostrel::circuit::initEngine(e, t, {});
    apply(e);
    if (!ostrel::circuit::solveDcBySourceStepping(e)) {
        std::fprintf(stderr, "%s: source stepping did not converge\n", name);
        return 1;
    }
    const double worst = ostrel::circuit::residual(e, 0.0);
    std::printf("// %s: %d nodes, %d unknowns, %d matrix entries, %zu update operations; DC residual %.3g\n",
                name, t.nodes, t.unknowns, t.nnz, t.updateSlot.size(), worst);
    std::printf("constexpr NamedVoltage kOperatingPoint[] = {\n");
    for (int i = 0; i < t.nodes; ++i) std::printf("    {\"%s\", %.17g},\n", t.nodeNames[i].c_str(), e.x[i]);
    std::printf("};\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "all";
    if (which == "--elimination") {
        const std::string code = ostrel::circuit::generateEliminationCode(
            {&ostrel::AmplifierCircuit::topology(), &ostrel::FilterCircuit::topology(),
             &ostrel::EnvelopeCircuit::topology()});
        std::fputs(code.c_str(), stdout);
        return 0;
    }
    if (which == "--step-table") {
        std::fputs(ostrel::bandLimitedStepTableSource().c_str(), stdout);
        return 0;
    }
    int rc = 0;
    if (which == "all" || which == "amplifier")
        rc |= solveAndPrint("amplifier", ostrel::AmplifierCircuit::topology(), [](CircuitEngine& e) {
            ostrel::AmplifierCircuit::applyInputs(e, ostrel::AmplifierCircuit::Inputs{}, 0.0);
        });
    if (which == "all" || which == "filter")
        rc |= solveAndPrint("filter", ostrel::FilterCircuit::topology(), [](CircuitEngine& e) {
            ostrel::FilterCircuit::applyInputs(e, ostrel::FilterCircuit::Inputs{}, 0.0);
        });
    if (which == "all" || which == "envelope")
        rc |= solveAndPrint("envelope", ostrel::EnvelopeCircuit::topology(), [](CircuitEngine& e) {
            ostrel::EnvelopeCircuit::applyInputs(e, ostrel::EnvelopeCircuit::Inputs{}, 0.0);
        });
    return rc;
}
