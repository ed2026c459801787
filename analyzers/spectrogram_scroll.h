#pragma once
// The spectrogram's scroll smoothing: the four-section low-pass that
// glides the displayed row position, the prediction that advances it one
// row per row time between hops, and the hop chosen for a requested speed.
#include <cstdint>

namespace qv {

// Four one-pole trapezoidal low-pass sections in cascade, stepped in eight
// equal substeps; cutoffs in Hz, time steps in seconds.
class SmoothingFilter {
public:
    static constexpr double kPi = 3.14159265358979323846;
    static constexpr double kMaxCutoff = 0.47;

    // Every section's state, output and input become the value.
    void reset(double value, double cutoff);
    double step(double input, double dt, double cutoff);
    // Moves every stored value by delta (the row base moved).
    void shift(double delta);
    double output() const { return sections_[3].output; }

private:
    struct Section {
        double state = 0;
        double output = 0;
        double input = 0;
    };
    Section sections_[4];
    double cutoff_ = 1.0;
    double input_ = 0;
};

// The hop for a requested row time: never less than a quarter transform.
struct SpectrogramHop {
    double hopSamples = 0;
    double hopSeconds = 0;
    // The part of the image's rows shown, so that the history lasts
    // requested x image rows seconds.
    double visibleFraction = 1;
};
// A rate <= 0 counts as 44100; a requested time <= 0 as the default speed.
SpectrogramHop spectrogramHop(double requestedSeconds, double sampleRate, int32_t fftSize);
// The default requested row time, (1/120) / (1 + 69 x 0.5^3) s.
double defaultSpectrogramRowSeconds();

// The scroll position in rows from `rowBase`.
struct SpectrogramScroll {
    double rowSeconds = 0;
    int64_t newestRow = 0;
    int64_t rowBase = 0;
    int32_t imageHeight = 2000;
    int32_t resyncFrames = 2;
    bool frozen = false;
    bool smooth = true;
    double predictedRow = 0;
    double lastFrameTime = 0;
    bool seenFrame = false;
    SmoothingFilter driftFilter;
    SmoothingFilter positionFilter;

    // dt: the frame's delta time; clock: the UI animation clock (s).
    double position(double dt, double clock);
};

} // namespace qv
