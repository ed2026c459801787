#pragma once
// Control formulas of the filter: the cutoff voltage for a frequency, the
// key-tracking voltage of a note and the resonance path's conductance.

namespace ostrel {

// The cutoff control voltage at which the ladder filter's cutoff reaches a
// frequency: interpolated logarithmically between measured points; 1e9 (no
// limit) from 25410 Hz up, -0.077 V at 118 Hz and below.
double cutoffVoltageForFrequency(double hz);

// Key-tracking voltage of a note, through the tone generator's semitone
// dividers and the per-octave voltages of the key network.
double keyTrackVoltage(int note);

// Conductance of the resonance path for a "Filter Sharpness" position.
inline double sharpnessConductance(double u) {
    return 1.0 / ((1.0 - u) * 47000.0 + 500.0);
}

} // namespace ostrel
