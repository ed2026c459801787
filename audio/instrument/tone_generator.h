#pragma once
// The tone generator: the three divider voices, from the master clock to
// band-limited square, pulse and saw outputs.

#include <cstdint>

namespace ostrel {

// Switch settings of the three tone generators for one sample.
struct ToneConfig {
    int32_t reg[3] = {2, 2, 2};  // 0..4: 32', 16', 8', 4', 2'
    int32_t wave[3] = {0, 0, 0}; // 0 SQUARE, 1 PULSE, 2 SAW
    bool unison = false;
    bool mod1x3 = false;
};

// Divider tone generator: a 5716480 Hz master clock divided by one of twelve
// semitone dividers, then a 7-bit binary counter per voice whose bits give
// the octaves and whose low bits make the waveforms. Every counter edge is
// band-limited by adding a tabulated step correction; outputs are delayed
// by 4 samples.
class OscillatorBank {
public:
    static constexpr int kRing = 65;
    static constexpr int kReadOffset = 61;                   // read position = write position - 4
    static constexpr double kStepUnit = 0.15217391304347827; // 3.5 / 23
    static constexpr double kMasterClock = 5716480.0;
    static constexpr double kMaxUnitsPerSample = 8.0;
    static constexpr int32_t kDividers[12] = {512, 483, 456, 430, 406, 383, 362, 341, 322, 304, 287, 271};

    struct Channel {
        double naive[kRing] = {};
        double correction[kRing] = {};
        int32_t pos = 0; // always 0..kRing-1
    };

    OscillatorBank();

    void reset();
    void setRate(double rate) { rate_ = rate; }
    double rate() const { return rate_; }

    // Advances the three counters by one internal-rate sample for note n with
    // per-voice pitch offsets in octaves, and writes four outputs: the three
    // voices and 0 in normal mode, the 2', 4', 8' and 16' pulse sums in
    // unison mode.
    void renderSample(int note, const ToneConfig& cfg, const double pitch[3], double out[4]);

    int32_t counter(int voice) const { return counter_[voice]; }
    double position(int voice) const { return position_[voice]; }
    double modulationSource() const { return modSource_; }
    const Channel& channel(int c) const { return channels_[c]; }

private:
    void insertEdge(int voice, const ToneConfig& cfg, int shift, int from, int to, double a);
    void addStep(Channel& ch, double delta, double a);

    const double* step_;
    double rate_ = 48000.0;
    double position_[3] = {};
    int32_t counter_[3] = {};
    double modSource_ = 0.0;
    Channel channels_[7];
    // Units per sample of each voice for the pitch, note and rate it was
    // last computed for.
    double lastPitch_[3] = {};
    int32_t lastDivider_[3] = {};
    int32_t lastOctave_[3] = {};
    double lastRate_[3] = {};
    double lastUnits_[3] = {};
};

} // namespace ostrel
