#pragma once
// The mixing bus: the passive resistor mixer of the three voices and the
// unison tone, with the conductance it presents to the filter.

#include <cstdint>

#include "audio/instrument/param_smoother.h"

namespace ostrel {

// Passive resistor mixer of the four tone outputs: each input reaches the
// bus through a level pot and a 10 kOhm series resistor; the bus voltage is
// the conductance-weighted average of the inputs' Thevenin voltages.
struct MixingBus {
    struct Input {
        double conductance;
        double weight; // weighted gain W = (lower / sum) / R
    };

    // Input k (0..3) at level a; inputs 0..2 have 47 kOhm pots behind
    // 1304 Ohm sources, input 3 a 10 kOhm pot behind 2500 Ohm.
    static Input input(int k, double level, bool on);

    // levels: the three voice levels and "Unison 16"; on: the voice switches.
    // Writes audio and the bus conductance for samples start .. start+count-1
    // and answers whether the conductance varied within the range; lastG
    // receives the conductance of the last sample.
    static bool process(const ParamSignal levels[4], const bool on[3], const double* const tones[4],
                        uint32_t start, uint32_t count, double* audio, double* conductance, double& lastG);
};

} // namespace ostrel
