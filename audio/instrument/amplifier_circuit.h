// The voltage-controlled amplifier circuit: a control-current-fed NPN
// differential pair followed by a PNP differential pair with a current-source
// tail, an output coupling capacitor and a divider.
#pragma once

#include "audio/instrument/circuit_solver.h"

namespace ostrel {

class AmplifierCircuit {
public:
    struct Inputs {
        double controlVoltage = 6.0; // V
    };
    struct Controls {
        const double* controlVoltage = nullptr; // count control voltages
    };

    AmplifierCircuit();

    // Initial record: stored operating point, control 6.0, last output 0,
    // failure count 0, converged flag 1, rate 44100.
    void reset();
    void setInternalRate(double hz);
    double internalRate() const { return engine_.rate; }
    double rateRatio() const { return engine_.ratio; }

    Inputs& inputs() { return inputs_; }
    const Inputs& inputs() const { return inputs_; }

    // audio: count samples, amplified in place.
    void process(double* audio, int count, const Controls* controls = nullptr);

    double lastOutput() const { return lastOutput_; }
    int consecutiveFailures() const { return engine_.failures; }

    circuit::CircuitEngine& engine() { return engine_; }
    const circuit::CircuitEngine& engine() const { return engine_; }

    static const circuit::Topology& topology();
    static void applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double in);

private:
    circuit::CircuitEngine engine_;
    Inputs inputs_;
    double lastOutput_ = 0.0;
};

} // namespace ostrel
