/*
 * Generates the main LFO and two ensemble triangles by advancing phases measured in cycles. timing
 * turns the pot position and wave into rise and fall seconds, from which process derives a phase
 * step and the rising share of the cycle. Both phases live in the object, so successive ranges
 * continue without a jump.
 */
#include "audio/instrument/lfo_node.h"

#include <cmath>

namespace ostrel {

namespace {

constexpr double kLn81 = 4.394449154672439;
constexpr double kPot = 470000.0;
constexpr double kShunt = 4700.0;
constexpr double kRampReturn = 0.0059;

struct Timing {
    double rise;
    double fall;
};

inline Timing timing(double c, int wave) {
    // An exponential pot taper: d is 1 at c = 0, 0.1 at c = 0.5 and 0 at c = 1. Over that travel
    // the triangle's period falls from about 4.94 s to 0.059 s.
    const double d = (std::exp((1.0 - c) * kLn81) - 1.0) / 80.0;
    const double lower = (1.0 - d) * kPot;
    const double r = d * kPot + (lower * kShunt) / (lower + kShunt) - kShunt;
    double e = (r * 4.9326 / kPot + 0.0594) * 0.5;
    if (wave == 2 || wave == 3) e *= 1.09;
    return {wave == 3 ? kRampReturn : e, wave == 2 ? kRampReturn : e};
}

inline double triangle(double m) {
    return m < 0.5 ? 4.0 * m - 1.0 : 3.0 - 4.0 * m;
}

} // namespace

double LfoNode::period(double rate, int wave) {
    const Timing t = timing(rate, wave);
    return t.rise + t.fall;
}

void LfoNode::process(const ParamSignal& rate, int wave, double sampleRate, uint32_t start, uint32_t count,
                      double* lfo, double* ensembleA, double* ensembleB) {
    const double ensembleStep = kEnsembleHz / sampleRate;
    // A rate pot at rest gives one timing for the whole range.
    double phaseStep = 0.0, duty = 0.0;
    auto time = [&](double c) {
        const Timing t = timing(c, wave);
        const double p = t.rise + t.fall;
        phaseStep = 1.0 / (p * sampleRate);
        duty = t.rise / p;
    };
    if (!rate.active()) time(rate.value);
    for (uint32_t j = start; j < start + count; ++j) {
        // A moving pot changes only the step and the duty; phase itself is kept.
        if (rate.active()) time(rate.buffer[j]);
        phase += phaseStep;
        if (phase >= 1.0) phase -= std::floor(phase);
        double out;
        if (wave == 1) {
            out = phase < duty ? -1.0 : 1.0;
        } else {
            const double y =
                phase < duty ? 2.0 * phase / duty - 1.0 : 1.0 - 2.0 * (phase - duty) / (1.0 - duty);
            out = (wave == 2 || wave == 3) ? 0.857 * y : 0.499 * y;
        }
        lfo[j] = out;

        ensemblePhase += ensembleStep;
        if (ensemblePhase >= 1.0) ensemblePhase -= 1.0;
        const double m = ensemblePhase - std::floor(ensemblePhase);
        ensembleA[j] = triangle(m);
        double lag = ensemblePhase - 1.0 / 3.0;
        // Wraps a negative lag back into one cycle: phase 0.1 gives -0.233, then 0.767.
        lag -= std::floor(lag);
        ensembleB[j] = triangle(lag);
    }
}

} // namespace ostrel
