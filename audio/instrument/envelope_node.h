#pragma once
// Pot and resistor formulas between the envelope's knobs and its circuit:
// the attack and decay conductances, the level networks, and the offsets
// from the envelope outputs to the amplifier's and filter's controls.

namespace ostrel {

// Conductance of a 470 kOhm audio-taper attack or decay pot in series with
// 1 Ohm, for the knob position c (1 S at 0, 1/470001 S at 1).
double envelopeTimeConductance(double c);
// Thevenin voltage of a level pot across the 10 V reference.
inline double envelopeLevelVoltage(double c) {
    return 10.0 * c;
}
// Thevenin conductance of the 4.7 kOhm loudness level pot plus 4.7 kOhm.
double loudnessLevelConductance(double c);
// Thevenin conductance of the 10 kOhm filter level pot plus 4.7 kOhm.
double filterLevelConductance(double c);

// Offsets from the envelope outputs to the control signals.
constexpr double kAmplifierControlOffset = -0.432;
constexpr double kFilterEnvelopeOffset = 0.095;

} // namespace ostrel
