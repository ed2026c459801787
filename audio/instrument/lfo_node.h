#pragma once
// The LFO node: the main LFO and the ensemble's two triangles, as control
// signals at the internal rate.

#include <cstdint>

#include "audio/instrument/param_smoother.h"

namespace ostrel {

// The main LFO (a resistor-capacitor timing model of the rate pot and wave
// switch) and the two 5.6 Hz ensemble triangles a third of a cycle apart.
class LfoNode {
public:
    static constexpr double kEnsembleHz = 5.6;

    void reset() {
        phase = 0.0;
        ensemblePhase = 0.0;
    }

    // wave: 0 triangle, 1 square, 2 ramp up, 3 ramp down.
    void process(const ParamSignal& rate, int wave, double sampleRate, uint32_t start, uint32_t count,
                 double* lfo, double* ensembleA, double* ensembleB);

    // The period in seconds of the main LFO for a rate pot position and wave.
    static double period(double rate, int wave);

    double phase = 0.0;
    double ensemblePhase = 0.0;
};

} // namespace ostrel
