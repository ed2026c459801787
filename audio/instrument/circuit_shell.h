// What the amplifier, filter and envelope circuits share around their
// netlists: the solver engine, the stored inputs, the internal rate, the
// reset to the circuit's stored DC operating point and the per-sample run
// (optional input arrays, the signal input, a solve, the outputs).
#pragma once

#include "audio/instrument/circuit_solver.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace ostrel::circuit {

// A compiled netlist and the full unknown vector of its stored operating
// point. Each circuit adds the slots and nodes its process() reads.
struct StoredCircuit {
    Topology topology;
    std::array<double, kMaxUnknowns> point{};

    // The voltage slot of a fixed voltage and the unknown of a node, by name.
    int fixedSlot(const std::string& name) const { return topology.nodes + topology.fixedIndex(name); }
    int nodeSlot(const std::string& name) const { return topology.nodeIndex(name); }
};

// Writes the fixed voltages of engine, in the order the netlist declared them.
inline void setFixedVoltages(CircuitEngine& engine, std::initializer_list<double> volts) {
    std::copy(volts.begin(), volts.end(), engine.volt.begin() + engine.topology->nodes);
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

// Circuit's netlist, made by build on first use, with its operating point
// from table (withOperatingPoint); one for each Circuit.
template <class Circuit, class Stored, std::size_t N>
const Stored& storedCircuit(Stored (*build)(), const NamedVoltage (&table)[N]) {
    static const Stored stored = withOperatingPoint<Circuit>(build(), table);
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

    // One optional per-sample array of a circuit's Arrays record and the
    // stored input it overwrites at each sample.
    template <class Arrays> struct InputLink {
        const double* Arrays::*array;
        double Inputs::*input;
    };

    // Runs count samples. The stored inputs are written in first (with a zero
    // signal input); at each sample the arrays links names that arrays gives
    // overwrite their stored inputs, which are written in again, setSignal(i)
    // writes the signal input into the engine's voltages, the engine solves,
    // and takeOutputs(i, solved) reads the outputs (solved is false when every
    // attempt failed: the engine's unknowns are then not a solution).
    template <class Arrays, std::size_t N, class SetSignal, class TakeOutputs>
    void runSamples(int count, ApplyInputs apply, const Arrays* arrays, const InputLink<Arrays> (&links)[N],
                    SetSignal setSignal, TakeOutputs takeOutputs) {
        if (count <= 0) return;
        const double* given[N] = {};
        double Inputs::*into[N] = {};
        std::size_t n = 0;
        for (const InputLink<Arrays>& link : links)
            if (arrays && arrays->*link.array) {
                given[n] = arrays->*link.array;
                into[n++] = link.input;
            }
        apply(engine_, inputs_, 0.0);
        for (int i = 0; i < count; ++i) {
            if (n > 0) {
                for (std::size_t k = 0; k < n; ++k) inputs_.*into[k] = given[k][i];
                apply(engine_, inputs_, 0.0);
            }
            setSignal(i);
            takeOutputs(i, solveSample(engine_));
        }
    }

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
