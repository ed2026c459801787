#include "audio/instrument/tone_generator.h"

#include <algorithm>
#include <cmath>

#include "audio/instrument/band_limited_step.h"

namespace ostrel {

namespace {

constexpr double kUnisonWeights[4] = {0.6086956521739131, 0.6086956521739131, 0.6086956521739131,
                                      1.1666666666666667};
constexpr double kMod1x3Depth = 0.06333729472774416;

// Naive level (in step units) of a voice's counter for its wave and shift.
inline int waveLevel(int counter, int wave, int shift) {
    const int c = counter >> shift;
    switch (wave) {
    case 0:
        return (c & 4) ? 4 : 0; // square
    case 1:
        return (c & 7) ? 4 : 0; // 7/8 pulse
    default:
        return c & 7; // 8-step rising staircase
    }
}

// Whether the pulse of unison output k is high: any of bits k..k+2 set.
inline int unisonBit(int counter, int k) {
    return (counter >> k) & 7 ? 1 : 0;
}

inline void pushSample(OscillatorBank::Channel& ch, double value, double& out) {
    ch.naive[ch.pos] = value;
    int read = ch.pos + OscillatorBank::kReadOffset;
    if (read >= OscillatorBank::kRing) read -= OscillatorBank::kRing;
    out = ch.naive[read] + ch.correction[read];
    ch.correction[read] = 0.0;
    // The position wraps inside the ring so that it never overflows however
    // long the instrument runs.
    ch.pos = ch.pos + 1 == OscillatorBank::kRing ? 0 : ch.pos + 1;
}

} // namespace

OscillatorBank::OscillatorBank() : step_(buildBandLimitedStep()) {
    reset();
}

void OscillatorBank::reset() {
    for (int v = 0; v < 3; ++v) {
        position_[v] = 0.0;
        counter_[v] = 37 * v;
    }
    for (auto& ch : channels_) ch = Channel{};
    modSource_ = 0.0;
}

void OscillatorBank::addStep(Channel& ch, double delta, double a) {
    // The 65 correction terms first, then added into the ring as its two
    // contiguous runs: slots pos - 4 .. pos + 60, wrapped.
    static_assert(kStepCorrections == kRing);
    double c[kRing];
    stepCorrections(step_, delta, a, c);
    int slot = ch.pos - 4;
    if (slot < 0) slot += kRing;
    const int run = kRing - slot;
    double* corr = ch.correction;
    for (int k = 0; k < run; ++k) corr[slot + k] += c[k];
    for (int k = run; k < kRing; ++k) corr[k - run] += c[k];
}

void OscillatorBank::insertEdge(int voice, const ToneConfig& cfg, int shift, int from, int to, double a) {
    if (!cfg.unison) {
        const double d =
            (waveLevel(to, cfg.wave[voice], shift) - waveLevel(from, cfg.wave[voice], shift)) * kStepUnit;
        if (d != 0.0) addStep(channels_[voice], d, a);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const double d = kUnisonWeights[k] * (unisonBit(to, k) - unisonBit(from, k));
        if (d != 0.0) addStep(channels_[3 + k], d, a);
    }
}

void OscillatorBank::renderSample(int note, const ToneConfig& cfg, const double pitch[3], double out[4]) {
    const int q = note - 5;
    const int octave = q >= 0 ? q / 12 : -((-q + 11) / 12);
    const int semitone = q - 12 * octave;
    const int32_t divider = kDividers[semitone];
    const double f = octave < 6 ? 0.5 : 256.0 / divider;
    double sums[4] = {0.0, 0.0, 0.0, 0.0};

    for (int v = 2; v >= 0; --v) {
        double g = pitch[v];
        if (v == 0 && cfg.mod1x3) g += kMod1x3Depth * modSource_;
        // The pitch of a voice mostly holds still from sample to sample.
        if (g != lastPitch_[v] || divider != lastDivider_[v] || octave != lastOctave_[v] ||
            rate_ != lastRate_[v]) {
            lastPitch_[v] = g;
            lastDivider_[v] = divider;
            lastOctave_[v] = octave;
            lastRate_[v] = rate_;
            const double unitsBase = kMasterClock / divider / rate_;
            lastUnits_[v] = std::min(std::ldexp(std::exp2(g), octave - 6) * unitsBase, kMaxUnitsPerSample);
        }
        double h = lastUnits_[v];
        // A non-finite pitch would never let the edge loop below finish;
        // the counter then holds still.
        if (!(h > 0.0)) h = 0.0;
        const int shift = cfg.unison ? 4 : 4 - std::clamp(cfg.reg[v], 0, 4);
        int m = counter_[v];
        const double p = position_[v];
        double d = ((m & 1) == 0 ? f : 1.0) - p;
        if (d > h || h == 0.0) {
            position_[v] = p + h;
        } else {
            double remaining = h;
            double base = p;
            for (;;) {
                const double a = (h - remaining + std::max(d, 0.0)) / h;
                if (d > 0.0) remaining -= d;
                const int next = (m + 1) & 127;
                base = (m & 1) == 0 ? f : 0.0;
                insertEdge(v, cfg, shift, m, next, a);
                m = next;
                d = ((m & 1) == 0 ? f : 1.0) - base;
                if (remaining < d) {
                    position_[v] = base + remaining;
                    break;
                }
            }
        }
        counter_[v] = m;
        if (v == 2) modSource_ = (m >> (shift + 2)) & 1 ? -1.0 : 1.0;
        if (!cfg.unison) {
            pushSample(channels_[v], waveLevel(m, cfg.wave[v], shift) * kStepUnit, out[v]);
        } else {
            for (int k = 0; k < 4; ++k)
                if (unisonBit(m, k)) sums[k] += kUnisonWeights[k];
        }
    }
    if (!cfg.unison) {
        out[3] = 0.0;
    } else {
        for (int k = 0; k < 4; ++k) pushSample(channels_[3 + k], sums[k], out[k]);
    }
}

} // namespace ostrel
