/*
 * Mixes four tones into one bus voltage per sample and reports the bus conductance. input reduces
 * each branch to a conductance and a weighted gain; process sums the conductances and divides the
 * weighted tones by the total. Nothing is kept between calls.
 */
#include "audio/instrument/mixing_bus.h"

namespace ostrel {

namespace {

constexpr double kPot[4] = {47000.0, 47000.0, 47000.0, 10000.0};
constexpr double kSource[4] = {1304.3478260869565, 1304.3478260869565, 1304.3478260869565, 2500.0};
constexpr double kSeries = 10000.0;

} // namespace

MixingBus::Input MixingBus::input(int k, double a, bool on) {
    const double p = kPot[k];
    // A voice switched off adds no signal, but its pot and series resistor still load the bus, so
    // its level goes on affecting the other inputs.
    if (!on) return {1.0 / (p * a + kSeries), 0.0};
    const double upper = p * (1.0 - a) + kSource[k];
    const double lower = p * a;
    const double sum = upper + lower;
    // For input 0 at a = 0.5, r comes to about 22067 Ohm and lower / sum to about 0.4865.
    const double r = lower * upper / sum + kSeries;
    return {1.0 / r, (lower / sum) / r};
}

bool MixingBus::process(const ParamSignal levels[4], const bool on[3], const double* const tones[4],
                        uint32_t start, uint32_t count, double* audio, double* conductance, double& lastG) {
    const bool varies = levels[0].active() || levels[1].active() || levels[2].active() || levels[3].active();
    Input in[4];
    auto compute = [&](uint32_t j) {
        for (int k = 0; k < 4; ++k) in[k] = input(k, levels[k].at(j), k < 3 ? on[k] : true);
    };
    compute(start);
    double g = in[0].conductance + in[1].conductance + in[2].conductance + in[3].conductance;
    for (uint32_t j = start; j < start + count; ++j) {
        if (varies) {
            compute(j);
            g = in[0].conductance + in[1].conductance + in[2].conductance + in[3].conductance;
        }
        audio[j] = (in[0].weight * tones[0][j] + in[1].weight * tones[1][j] + in[2].weight * tones[2][j] +
                    in[3].weight * tones[3][j]) /
                   g;
        conductance[j] = g;
    }
    lastG = g;
    return varies;
}

} // namespace ostrel
