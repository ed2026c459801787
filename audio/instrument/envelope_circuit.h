// The envelope generator circuit: a gate and trigger stage and two envelope
// channels (loudness and filter), each a 10 uF timing capacitor charged
// through an attack conductance, discharged toward a sustain level through
// a decay conductance and read out by a transistor buffer.
#pragma once

#include "audio/instrument/circuit_shell.h"

namespace ostrel {

// The inputs of EnvelopeCircuit (EnvelopeCircuit::Inputs): conductances in
// siemens, voltages in volts.
struct EnvelopeInputs {
    double loudnessAttack = 1.0 / 47000.0;
    double loudnessDecay = 1.0 / 47000.0;
    double loudnessLevelVoltage = 5.0;
    double loudnessLevelConductance = 1.0 / 5875.0;
    double filterAttack = 1.0 / 47000.0;
    double filterDecay = 1.0 / 47000.0;
    double filterLevelVoltage = 5.0;
    double filterLevelConductance = 1.0 / 7200.0;
    double decaySwitch = 1e-9;
};

class EnvelopeCircuit : public circuit::CircuitShell<EnvelopeInputs> {
public:
    // Optional per-sample arrays, one per input; a null array keeps the
    // stored input. A given array overwrites the stored input at each sample.
    struct InputArrays {
        const double* loudnessAttack = nullptr;
        const double* loudnessDecay = nullptr;
        const double* loudnessLevelVoltage = nullptr;
        const double* loudnessLevelConductance = nullptr;
        const double* filterAttack = nullptr;
        const double* filterDecay = nullptr;
        const double* filterLevelVoltage = nullptr;
        const double* filterLevelConductance = nullptr;
        const double* decaySwitch = nullptr;
    };

    // Output voltages at rest, subtracted so that both outputs rest at 0.
    static constexpr double kLoudnessRest = -0.44495797868651105;
    static constexpr double kFilterRest = 0.11305915379598817;

    EnvelopeCircuit();

    // Installs the initial record: stored operating point, default inputs,
    // last outputs 0, failure count 0, rate 44100.
    void reset();

    // gate: count gate voltages; loudness, filter: count outputs each.
    void process(const double* gate, double* loudness, double* filter, int count,
                 const InputArrays* arrays = nullptr);

    double lastLoudness() const { return lastLoudness_; }
    double lastFilter() const { return lastFilter_; }

    static const circuit::Topology& topology();
    // Writes the fixed voltages and controls of gate and inputs into engine.
    static void applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double gate);

private:
    double lastLoudness_ = 0.0;
    double lastFilter_ = 0.0;
};

} // namespace ostrel
