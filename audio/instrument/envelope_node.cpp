#include "audio/instrument/envelope_node.h"

#include <cmath>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp_impl.h"

namespace ostrel {

namespace {
constexpr double kLn81 = 4.394449154672439;

// One pot-driven input: a per-sample array while its parameter moves, else
// one scalar stored in the circuit.
template <class F>
const double* driveInput(const OstrelDSP::Impl& s, int p, F formula, std::vector<double>& array,
                         double& scalar, uint32_t start, uint32_t count) {
    const ParamSignal sig = s.param(p);
    if (!sig.active()) {
        scalar = formula(sig.value);
        return nullptr;
    }
    for (uint32_t j = start; j < start + count; ++j) array[j] = formula(sig.buffer[j]);
    return array.data() + start;
}
} // namespace

double envelopeTimeConductance(double c) {
    return 1.0 / ((std::exp(c * kLn81) - 1.0) / 80.0 * 470000.0 + 1.0);
}
double loudnessLevelConductance(double c) {
    return 1.0 / ((1.0 - c) * (c * 4700.0) + 4700.0);
}
double filterLevelConductance(double c) {
    return 1.0 / (c * 10000.0 * (1.0 - c) + 4700.0);
}

void envNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    EnvelopeCircuit::Inputs& in = s.envelope.inputs();
    EnvelopeCircuit::InputArrays arrays;
    arrays.loudnessAttack =
        driveInput(s, kAmpAttack, envelopeTimeConductance, s.loudAttack, in.loudnessAttack, start, count);
    arrays.loudnessDecay =
        driveInput(s, kAmpDecay, envelopeTimeConductance, s.loudDecay, in.loudnessDecay, start, count);
    arrays.loudnessLevelVoltage =
        driveInput(s, kAmpLevel, envelopeLevelVoltage, s.loudLevelV, in.loudnessLevelVoltage, start, count);
    arrays.loudnessLevelConductance = driveInput(s, kAmpLevel, loudnessLevelConductance, s.loudLevelG,
                                                 in.loudnessLevelConductance, start, count);
    arrays.filterAttack =
        driveInput(s, kFilterAttack, envelopeTimeConductance, s.filtAttack, in.filterAttack, start, count);
    arrays.filterDecay =
        driveInput(s, kFilterDecay, envelopeTimeConductance, s.filtDecay, in.filterDecay, start, count);
    arrays.filterLevelVoltage =
        driveInput(s, kFilterLevel, envelopeLevelVoltage, s.filtLevelV, in.filterLevelVoltage, start, count);
    arrays.filterLevelConductance = driveInput(s, kFilterLevel, filterLevelConductance, s.filtLevelG,
                                               in.filterLevelConductance, start, count);
    in.decaySwitch = s.stepped[kDecaySwitch] != 0 ? 1.0 : 1e-9;

    s.envelope.process(s.gate.data() + start, s.loudnessEnv.data() + start, s.filterEnv.data() + start,
                       static_cast<int>(count), &arrays);
    for (uint32_t j = start; j < start + count; ++j) {
        s.ampControl[j] = s.loudnessEnv[j] + kAmplifierControlOffset;
        s.filterEnv[j] = s.filterEnv[j] + kFilterEnvelopeOffset;
    }
}

void vcaNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    AmplifierCircuit::Controls controls;
    controls.controlVoltage = s.ampControl.data() + start;
    s.amplifier.process(s.audio.data() + start, static_cast<int>(count), &controls);
}

} // namespace ostrel
