#include "audio/instrument/filter_node.h"

#include <algorithm>
#include <cmath>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp_impl.h"

namespace ostrel {

namespace {

struct CutoffPoint {
    double hz;
    double volts;
};
constexpr CutoffPoint kCutoffTable[] = {{118, -0.077}, {556, -0.03},   {1572, 0.0},    {4414, 0.03},
                                        {7586, 0.046}, {12434, 0.061}, {20444, 0.077}, {25410, 0.12}};

constexpr double kFixedLoad = 1.0 / 1800.0;

double octaveVoltage(int k) {
    switch (k) {
    case 3:
        return 0.0;
    case 4:
        return 0.1008;
    case 5:
        return 0.2128;
    case 6:
        return 0.3271;
    default:
        return k < 3 ? (k - 3) * 0.1008 : (k - 6) * 0.1143 + 0.3271;
    }
}

inline double rangeConductance(double m) {
    return 1.0 / (220000.0 + (1.0 - m) * m * 10000.0);
}
inline double depthConductance(double d) {
    return 1.0 / (47000.0 + (1.0 - d) * d * 10000.0);
}
inline double tremoloConductance(double b) {
    return 1.0 / (82000.0 + (1.0 - b) * b * 10000.0);
}

} // namespace

double cutoffVoltageForFrequency(double hz) {
    if (hz >= 25410.0) return 1e9;
    if (hz <= 118.0) return -0.077;
    for (size_t i = 1; i < std::size(kCutoffTable); ++i) {
        const CutoffPoint a = kCutoffTable[i - 1], b = kCutoffTable[i];
        if (hz > a.hz && hz <= b.hz)
            return a.volts + (b.volts - a.volts) * std::log(hz / a.hz) / std::log(b.hz / a.hz);
    }
    return 1e9;
}

double keyTrackVoltage(int note) {
    const int q = note - 5;
    const int k = q >= 0 ? q / 12 : -((-q + 11) / 12);
    const int s = q - 12 * k;
    return ((512 - OscillatorBank::kDividers[s]) * 0.00039375 + octaveVoltage(k)) * 3.5;
}

void vcfNode(OstrelDSP::Impl& s, uint32_t start, uint32_t count) {
    FilterCircuit::Inputs& in = s.filter.inputs();
    FilterCircuit::InputArrays arrays;
    const ParamSignal range = s.param(kFilterRange);
    const ParamSignal depth = s.param(kFilterDepth);
    const ParamSignal trem = s.param(kTremoloDepth);
    const ParamSignal sharp = s.param(kFilterSharpness);
    const bool tremoloOn = s.stepped[kTremolo] != 0;
    const int keyTracks = (s.stepped[kKeyTrack1] != 0 ? 1 : 0) + (s.stepped[kKeyTrack2] != 0 ? 1 : 0);
    const double* env = s.filterEnv.data();
    const double* lfo = s.lfoOut.data();
    double* cv = s.cutoffVoltage.data();

    if (!range.active() && !depth.active() && !trem.active() && keyTracks == 0) {
        const double m = range.value, d = depth.value, b = trem.value;
        const double gr = rangeConductance(m), gd = depthConductance(d), gt = tremoloConductance(b);
        const double g = gr + kFixedLoad + gd + gt;
        in.cutoffConductance = g;
        const double e = (gd * d) / g;
        const double c = (gr * (1.0 - 2.0 * m) * 10.0) / g;
        const double t = tremoloOn ? (gt * b * 4.84) / g : 0.0;
        for (uint32_t j = start; j < start + count; ++j) cv[j] = e * env[j] + c + t * lfo[j];
    } else {
        double* cg = s.cutoffConductance.data();
        const double keyR = keyTracks > 0 ? 82000.0 / keyTracks + 7500.0 : 0.0;
        const double keyG = keyTracks > 0 ? 1.0 / keyR : 0.0;
        for (uint32_t j = start; j < start + count; ++j) {
            const double m = range.at(j), d = depth.at(j), b = trem.at(j);
            const double gr = rangeConductance(m), gd = depthConductance(d), gt = tremoloConductance(b);
            double g = gr + kFixedLoad + gd + gt;
            double sum =
                (1.0 - 2.0 * m) * 10.0 * gr + d * env[j] * gd + (tremoloOn ? b * 4.84 * lfo[j] : 0.0) * gt;
            if (keyTracks > 0) {
                g += keyG;
                sum += keyTrackVoltage(s.note[j]) * keyG;
            }
            cg[j] = g;
            cv[j] = sum / g;
        }
        arrays.cutoffConductance = cg + start;
    }
    arrays.cutoffVoltage = cv + start;

    double* sh = s.sharpness.data();
    bool sharpArray = false;
    double sharpScalar = 0.0;
    if (sharp.active()) {
        for (uint32_t j = start; j < start + count; ++j) sh[j] = sharpnessConductance(sharp.buffer[j]);
        sharpArray = true;
    } else {
        sharpScalar = sharpnessConductance(sharp.value);
    }

    double cmax = -1e9;
    for (uint32_t j = start; j < start + count; ++j) cmax = std::max(cmax, cv[j]);
    const double lo = s.cutoffLow, hi = s.cutoffHigh;
    if (cmax > lo) {
        for (uint32_t j = start; j < start + count; ++j) {
            double lim;
            if (cv[j] <= lo) {
                lim = 0.002;
            } else {
                const double r = (cv[j] - lo) / (hi - lo);
                const double sm = r >= 1.0 ? 1.0 : (3.0 - 2.0 * r) * r * r;
                lim = 1.0 / (sm * 3500.0 + 500.0);
            }
            sh[j] = std::min(lim, sharpArray ? sh[j] : sharpScalar);
        }
        sharpArray = true;
    }
    if (sharpArray)
        arrays.sharpness = sh + start;
    else
        in.sharpness = sharpScalar;
    if (s.busVaries) arrays.busConductance = s.busConductance.data() + start;

    s.filter.process(s.audio.data() + start, static_cast<int>(count), &arrays);
}

} // namespace ostrel
