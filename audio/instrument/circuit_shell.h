// What the amplifier, filter and envelope circuits share around their
// netlists: the solver engine, the stored inputs, the internal rate and the
// reset to the circuit's stored DC operating point.
#pragma once

#include "audio/instrument/circuit_solver.h"

#include <array>
#include <cstddef>

namespace ostrel::circuit {

// A compiled netlist and the full unknown vector of its stored operating
// point. Each circuit adds the slots and nodes its process() reads.
struct StoredCircuit {
    Topology topology;
    std::array<double, kMaxUnknowns> point{};
};

// The fixed voltage slots of engine, in the order the netlist declared them.
inline double* fixedVoltages(CircuitEngine& engine) {
    return engine.volt.data() + engine.topology->nodes;
}

// Returns stored with its operating point expanded from a table of named node
// voltages under Circuit's default inputs and a zero signal input.
template <class Circuit, class Stored, std::size_t N>
Stored withOperatingPoint(Stored stored, const NamedVoltage (&table)[N]) {
    CircuitEngine e;
    initEngine(e, stored.topology, {});
    Circuit::applyInputs(e, typename Circuit::Inputs{}, 0.0);
    expandNamedVoltages(e, table, N, stored.point.data());
    return stored;
}

// The base of a circuit class whose inputs are an InputValues record.
template <class InputValues> class CircuitShell {
public:
    using Inputs = InputValues;

    // Rewrites the internal rate and ratio only.
    void setInternalRate(double hz) {
        engine_.rate = hz;
        engine_.ratio = hz / 44100.0;
    }
    double internalRate() const { return engine_.rate; }
    double rateRatio() const { return engine_.ratio; }

    Inputs& inputs() { return inputs_; }
    const Inputs& inputs() const { return inputs_; }

    int consecutiveFailures() const { return engine_.failures; }

    CircuitEngine& engine() { return engine_; }
    const CircuitEngine& engine() const { return engine_; }

protected:
    // Writes the fixed voltages and controls of inputs and a signal input.
    using ApplyInputs = void (*)(CircuitEngine& engine, const Inputs& inputs, double in);

    // Installs the circuit with options, default inputs (applied with a zero
    // signal input) and its operating point; the rate goes back to 44100.
    void resetEngine(const StoredCircuit& circuit, const SolverOptions& options, ApplyInputs apply,
                     bool resetToPoint) {
        initEngine(engine_, circuit.topology, options);
        inputs_ = Inputs{};
        apply(engine_, inputs_, 0.0);
        installOperatingPoint(engine_, circuit.point.data(), resetToPoint);
    }

    CircuitEngine engine_;
    Inputs inputs_;
};

} // namespace ostrel::circuit
