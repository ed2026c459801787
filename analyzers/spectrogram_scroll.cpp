/*
 * Turns the count of finished rows, which grows in jumps, into a position that moves evenly from
 * frame to frame. The hop fixes the time per row; position advances a predicted row by the clock
 * at that pace, while two low-pass filters absorb its error against the newest row. Prediction,
 * filters and row base carry over between calls, so each call must stand for one displayed frame.
 */
#include "analyzers/spectrogram_scroll.h"

#include <algorithm>
#include <cmath>

namespace qv {

void SmoothingFilter::reset(double value, double cutoff) {
    for (Section& s : sections_) s = {value, value, value};
    cutoff_ = cutoff;
    input_ = value;
}

double SmoothingFilter::step(double input, double dt, double cutoff) {
    cutoff_ = cutoff;
    input_ = input;
    const double sub = dt / 8.0;
    // The product stays below 0.5, where the tangent has its pole; at a 100 Hz cutoff the limit
    // applies once dt exceeds 0.0376 s.
    const double g = std::tan(kPi * std::min(kMaxCutoff, cutoff * sub));
    for (int n = 0; n < 8; ++n) {
        double in = input;
        for (Section& s : sections_) {
            s.input = in;
            const double y = (s.state + g * in) / (1.0 + g);
            s.state = y + g * (in - y);
            s.output = y;
            in = y;
        }
    }
    return sections_[3].output;
}

void SmoothingFilter::shift(double delta) {
    for (Section& s : sections_) {
        s.state += delta;
        s.output += delta;
        s.input += delta;
    }
    input_ += delta;
}

double defaultSpectrogramRowSeconds() {
    return (1.0 / 120.0) / (1.0 + 69.0 * 0.125);
}

SpectrogramHop spectrogramHop(double requestedSeconds, double sampleRate, int32_t fftSize) {
    const double rate = sampleRate > 0 ? sampleRate : 44100.0;
    const double requested = requestedSeconds > 0 ? requestedSeconds : defaultSpectrogramRowSeconds();
    const double r = requested * rate;
    SpectrogramHop hop;
    hop.hopSamples = std::max(r, double(fftSize) / 4.0);
    hop.hopSeconds = hop.hopSamples / rate;
    // At 48000 Hz, 1024 points and the default speed, 41.6 samples are requested but the hop is
    // 256, so about 325 of 2000 rows are shown.
    hop.visibleFraction = r / hop.hopSamples;
    return hop;
}

double SpectrogramScroll::position(double dt, double clock) {
    const double height = double(imageHeight);
    if (rowSeconds <= 0) return double(newestRow % imageHeight);
    const double cutoffA = std::clamp(0.1 / rowSeconds, 0.25, 3.0);
    double target = double(std::max<int64_t>(0, newestRow - rowBase));
    // Whole heights can be dropped because the ring repeats: at height 2000, a target of 4500
    // becomes 500. The drift filter holds a difference, so it is not shifted.
    if (target > height) {
        const int64_t wraps = int64_t(target / height);
        const double moved = double(wraps) * height;
        rowBase += wraps * int64_t(imageHeight);
        target -= moved;
        predictedRow -= moved;
        positionFilter.shift(-moved);
    }
    if (seenFrame && clock - lastFrameTime > 0.25 && resyncFrames < 4) resyncFrames = 3;
    const double cutoffB = frozen ? 5.0 : 100.0;
    double u;
    if (frozen) {
        u = target;
    } else if (resyncFrames <= 0) {
        u = predictedRow + (clock - lastFrameTime) / rowSeconds;
    } else {
        --resyncFrames;
        predictedRow = target;
        driftFilter.reset(0, cutoffA);
        // A count of 3 restarts this filter on its first frame; a count of 1 leaves it alone, so
        // the display glides to the target.
        if (resyncFrames > 1) positionFilter.reset(target, cutoffB);
        u = target;
    }
    const double drift = driftFilter.step(target - u, dt, cutoffA);
    const double smoothed = positionFilter.step(frozen ? target : drift + u, dt, cutoffB);
    predictedRow = u;
    lastFrameTime = clock;
    seenFrame = true;
    return std::min(smooth ? smoothed : target, target);
}

} // namespace qv
