// The voltage-controlled low-pass filter circuit: a four-stage transistor
// ladder driven by a differential pair whose tail current comes from an
// exponential converter, with resonance fed back from the output stage, and
// a two-stage differential output amplifier.
#pragma once

#include "audio/instrument/circuit_shell.h"

namespace ostrel {

// The inputs of FilterCircuit (FilterCircuit::Inputs).
struct FilterInputs {
    double sharpness = 2.105263157894737e-05;         // S
    double cutoffVoltage = 0.0;                       // V
    double cutoffConductance = 0.0005813265333227083; // S
    double biasVoltage = 0.85;                        // V
    double biasConductance = 1.319609395618897e-4;    // S
    double busConductance = 0.0004;                   // S
};

class FilterCircuit : public circuit::CircuitShell<FilterInputs> {
public:
    struct InputArrays {
        const double* sharpness = nullptr;
        const double* cutoffVoltage = nullptr;
        const double* cutoffConductance = nullptr;
        const double* biasVoltage = nullptr;
        const double* biasConductance = nullptr;
        const double* busConductance = nullptr;
    };

    FilterCircuit();

    // Initial record: stored operating point, default inputs (including the
    // bias), last output 0, failure count 0, converged flag 1, rate 44100.
    void reset();

    // audio: count samples, filtered in place.
    void process(double* audio, int count, const InputArrays* arrays = nullptr);

    double lastOutput() const { return lastOutput_; }

    static const circuit::Topology& topology();
    static void applyInputs(circuit::CircuitEngine& engine, const Inputs& inputs, double in);

private:
    double lastOutput_ = 0.0;
};

} // namespace ostrel
