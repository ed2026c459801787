// The voltage-controlled amplifier circuit: a control-current-fed NPN
// differential pair followed by a PNP differential pair with a current-source
// tail, an output coupling capacitor and a divider.
#pragma once

#include "audio/instrument/circuit_shell.h"

namespace ostrel {

// The inputs of AmplifierCircuit (AmplifierCircuit::Inputs).
struct AmplifierInputs {
    double controlVoltage = 6.0; // V
};

class AmplifierCircuit : public circuit::CircuitShell<AmplifierInputs> {
public:
    struct Controls {
        const double* controlVoltage = nullptr; // count control voltages
    };

    AmplifierCircuit();

    // Initial record: stored operating point, control 6.0, last output 0,
    // failure count 0, converged flag 1, rate 44100.
    void reset();

    // audio: count samples, amplified in place.
    void process(double* audio, int count, const Controls* controls = nullptr);

    double lastOutput() const { return lastOutput_; }

    static const circuit::Topology& topology();
    static void applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double in);

private:
    double lastOutput_ = 0.0;
};

} // namespace ostrel
