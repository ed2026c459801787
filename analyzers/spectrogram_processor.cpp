/*
 * Turns incoming audio into rows of a spectrogram image on a worker thread. processBlock copies
 * samples into one ring per channel and publishes counts; the worker waits until a window is
 * complete, transforms it and writes one row of 16-bit levels, two channels to a texel. The plain
 * path goes from spectrum to levels to pixels, while the reassigned path moves power to corrected
 * times and frequencies in an accumulator and emits its rows some frames later. Rows are handed
 * over through the image's rowsWritten and rowsRead counters. Settings cross threads as atomics,
 * but the image's address and size change only while the worker is stopped.
 */
#include "analyzers/spectrogram_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analyzers/analysis_windows.h"

namespace qv {

namespace {

// Keeps log10 away from 0: silence becomes -600 dB instead of minus infinity.
constexpr double kAmplitudeFloor = 1e-30;
// Used in place of kLowestFrequency over half the sample rate while no positive rate is known.
constexpr double kFallbackMinRatio = 100.0 / 22050.0;

float levelDb(double amplitude) {
    return static_cast<float>(20.0 * std::log10(std::max(amplitude, kAmplitudeFloor)));
}

// Stores both levels high byte first, whatever the machine's byte order: 0x1234 becomes 0x12,
// 0x34.
void putTexel(uint8_t* texel, uint16_t c0, uint16_t c1) {
    texel[0] = uint8_t(c0 >> 8);
    texel[1] = uint8_t(c0);
    texel[2] = uint8_t(c1 >> 8);
    texel[3] = uint8_t(c1);
}

} // namespace

// How pixels map to frequency for one rate, bin count and image width. step is octaves per pixel
// on the logarithmic axis and bins per pixel on the linear one; fminRatio is the lowest shown
// frequency as a share of half the sample rate, and fminBin the same point in bins.
struct SpectrogramProcessor::Axis {
    bool log = true;
    bool empty = false; // the logarithmic axis has no octave to show
    double fminRatio = kFallbackMinRatio;
    double fminBin = 0.0;
    double step = 0.0;
};

// Buffers are sized for the largest transform, so a new FFT size needs no reallocation of them.
// levels_ interleaves the two channels and has kGuard extra places at both ends of the bins.
SpectrogramProcessor::SpectrogramProcessor()
    : window_(kMaxFftSize), levels_(size_t(2 * (kMaxFftSize / 2 + 1 + 2 * kGuard))) {
    for (int32_t c = 0; c < 2; ++c) {
        ring_[c].reset(new float[kRingSize]());
        written_[c].store(0, std::memory_order_relaxed);
        input_[c].assign(kMaxFftSize, 0.0f);
        spectra_[c].assign(kMaxFftSize, 0.0f);
    }
}

// The worker uses this object's members, so it must have ended before they are destroyed.
SpectrogramProcessor::~SpectrogramProcessor() {
    stopWorker();
}

void SpectrogramProcessor::processBlock(const AudioBlock& block) {
    // Without a worker the samples are dropped and the counts go back to 0, which fits the fresh
    // start position of the next worker.
    if (!workerThread_) {
        written_[0].store(0, std::memory_order_release);
        written_[1].store(0, std::memory_order_release);
        return;
    }
    if (block.channelCount == 0 || !block.channel[0]) return;
    const bool stereo = block.channelCount > 1 && block.channel[1];
    storeChannel(0, block.channel[0], block.frameCount);
    // Mono input fills both rings. The worker takes the smaller of the two counts, so a channel 1
    // left behind would stall it.
    storeChannel(1, stereo ? block.channel[1] : block.channel[0], block.frameCount);
}

void SpectrogramProcessor::storeChannel(int32_t channel, const float* samples, uint32_t count) {
    float* ring = ring_[channel & 1].get();
    std::atomic<int64_t>& written = written_[channel & 1];
    int64_t w = written.load(std::memory_order_relaxed);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kChunk, count - done);
        copyIntoRing(ring, kRingMask, uint64_t(w), samples + done, n);
        w += n;
        done += n;
        // Released after the copy, chunk by chunk, so a worker that acquires the count finds the
        // samples below it in the ring. The count itself is not wrapped; the mask does that at
        // access.
        written.store(w, std::memory_order_release);
    }
}

void pullSamplesInto(VisualizerFeed& feed, SpectrogramProcessor& processor) {
    feed.pullSamples([&](double rate) { processor.setSampleRate(rate); },
                     [&](const AudioBlock& block) { processor.processBlock(block); });
}

void SpectrogramProcessor::prepare(int32_t sampleRate, int32_t /*channelCount*/) {
    setSampleRate(double(sampleRate));
}

void SpectrogramProcessor::setSampleRate(double rate) {
    // An unchanged rate returns early, so callers may repeat it without raising settingsChanged_.
    if (rate == sampleRate_.load(std::memory_order_relaxed)) return;
    sampleRate_.store(rate, std::memory_order_relaxed);
    settingsChanged_.store(true, std::memory_order_relaxed);
}

void SpectrogramProcessor::setFftSize(int32_t n) {
    n = std::clamp(n, 2, kMaxFftSize);
    int32_t p = 2;
    while (p * 2 <= n) p *= 2;
    // Rounds to the nearer power of two, a tie going up: 5 gives 4, while 6 lies midway between 4
    // and 8 and gives 8.
    if (p < kMaxFftSize && n - p >= 2 * p - n) p *= 2;
    if (p == fftSize_.load(std::memory_order_relaxed)) return;
    fftSize_.store(p, std::memory_order_relaxed);
    settingsChanged_.store(true, std::memory_order_relaxed);
}

void SpectrogramProcessor::setOutputImage(uint8_t* pixels, int32_t width, int32_t height) {
    // The worker reads the image fields without a lock, so it is joined before they change; after
    // the return it no longer writes to the old pixels. A start that failed earlier is tried again
    // here.
    const bool restart = workerThread_ != nullptr || startFailed_;
    stopWorker();
    if (pixels != image_.pixels || width != image_.width || height != image_.height) {
        image_.pixels = pixels;
        image_.width = width;
        image_.height = height;
    }
    if (restart) startWorker();
}

void SpectrogramProcessor::addUser() {
    // Runs for later users too: startWorker returns at once if the worker exists, and otherwise
    // gets another attempt.
    if (++users_ > 0) startWorker();
}

// Must be paired with addUser: the worker stops on the step from 1 to 0. Clearing startFailed_
// keeps setOutputImage from starting a worker that has no user.
void SpectrogramProcessor::releaseUser() {
    if (users_-- == 1) {
        stopWorker();
        startFailed_ = false;
    }
}

void SpectrogramProcessor::startWorker() {
    if (workerThread_) return;
    // A request left from the previous stop would end the new worker before its first step.
    stopRequested_.clear();
    workerThread_ = startAnalyzerThread(&workerEntry, this, "Spectrogram", "Spectrogram");
    startFailed_ = workerThread_ == nullptr;
}

void SpectrogramProcessor::stopWorker() {
    if (!workerThread_) return;
    stopRequested_.request();
    workerThread_->join();
    workerThread_.reset();
}

int32_t SpectrogramProcessor::workerEntry(jx::Thread*, void* user) {
    static_cast<SpectrogramProcessor*>(user)->workerLoop();
    return 0;
}

// A step that analysed a window returns -1 and is followed by the next at once, which works off a
// backlog; a result of 0 or more is the time in ms to wait.
void SpectrogramProcessor::workerLoop() {
    SpectrogramWorkerState state;
    beginWorker(state);
    while (!stopRequested_.requested()) {
        const int64_t ms = workerStep(state);
        if (ms >= 0) stopRequested_.waitFor(ms);
    }
    state.plan.release();
}

// The plan and the window must be for the same size. A lastStart of -1 puts the first window at
// hop - 1.
void SpectrogramProcessor::beginWorker(SpectrogramWorkerState& state) {
    const int32_t n = fftSize_.load(std::memory_order_relaxed);
    state.plan.init(uint32_t(n), 0);
    fillBlackmanWindow(window_.data(), n);
    state.lastStart = -1;
}

int64_t SpectrogramProcessor::workerStep(SpectrogramWorkerState& state) {
    const int64_t written = image_.rowsWritten.load(std::memory_order_relaxed);
    const int64_t read = image_.rowsRead.load(std::memory_order_acquire);
    // Unread rows are not overwritten: with a height of 256, 300 rows written and 44 read, the
    // image is full and the worker idles. A height of 0 also ends here, before a row number is
    // taken modulo the height.
    if (paused_.load(std::memory_order_relaxed) || !image_.pixels || written < read ||
        written - read >= image_.height)
        return kIdleMs;
    return analyzeNext(state);
}

int64_t SpectrogramProcessor::analyzeNext(SpectrogramWorkerState& state) {
    const int32_t n = fftSize_.load(std::memory_order_relaxed);
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    // Written this way round so that a NaN rate idles as well.
    if (!(rate > 0.0)) return kIdleMs;
    // A new FFT size is picked up here, on the worker's own thread, since the plan and window_ are
    // not guarded. newest below already uses the new n.
    if (state.plan.size != uint32_t(n)) {
        state.lastStart = -1;
        state.plan.init(uint32_t(n), 0);
        fillBlackmanWindow(window_.data(), n);
    }
    const int64_t hop =
        std::max<int64_t>(1, static_cast<int64_t>(hopSeconds_.load(std::memory_order_relaxed) * rate));
    const int64_t next = state.lastStart + hop;
    // Only what both rings hold: channel 0 is stored whole before channel 1.
    const int64_t newest =
        std::min(written_[0].load(std::memory_order_acquire), written_[1].load(std::memory_order_acquire)) -
        n;
    // newest is the count less n, so passing this test means the whole window is stored. At 48000
    // Hz, 480 samples short is 10 ms, less 5 gives 5 ms, or kIdleMs if that is longer.
    if (next >= newest) {
        // Wake about 5 ms before the hop is due, but never spin.
        const int64_t ms = static_cast<int64_t>(double(next - newest) * 1000.0 / rate) - 5;
        return std::max<int64_t>(kIdleMs, ms);
    }
    // Too far behind, the worker gives up the windows in between and jumps to the latest start
    // that would pass the test above.
    const int64_t start = newest - next > kMaxBacklogHops * hop ? newest - 1 : next;
    const bool reassign = reassign_.load(std::memory_order_relaxed);
    if (reassign != lastReassign_) {
        // Switching reassignment on forces a clear, or power left in the accumulator from an
        // earlier run would show up in new rows.
        if (reassign) prepareReassignment(n, rate, true);
        lastReassign_ = reassign;
    }
    if (reassign) {
        // Called for every window so that a new width, hop or size is followed; with nothing
        // changed it returns early.
        prepareReassignment(n, rate, false);
        analyzeReassigned(state, start, n, rate);
    } else {
        analyzePlain(state, start, n);
        emitRow(n / 2 + 1, rate);
    }
    state.lastStart = start;
    return -1;
}

// Fills levels_ with dB values, bin k of channel c at 2 * (kGuard + k) + c. The transform's n
// floats are h real parts followed by h imaginary parts.
void SpectrogramProcessor::analyzePlain(SpectrogramWorkerState& state, int64_t start, int32_t n) {
    const int32_t h = n / 2;
    const float scale = 1.0f / float(n);
    for (int32_t c = 0; c < 2; ++c) {
        float* in = input_[c].data();
        const float* ring = ring_[c].get();
        for (int32_t i = 0; i < n; ++i) in[i] = ring[uint64_t(start + i) & kRingMask] * window_[size_t(i)];
        float* re = spectra_[c].data();
        float* im = re + h;
        state.plan.forward(in, re, im);
        scaleFloats(re, scale, uint64_t(n));
        float* lv = levels_.data() + c;
        // Bins 0 and h are purely real for real input, and the value of bin h is packed into
        // im[0]. Both are taken apart from the loop for that reason.
        lv[2 * kGuard] = levelDb(std::fabs(re[0]));
        for (int32_t k = 1; k < h; ++k)
            lv[2 * (kGuard + k)] = levelDb(std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]));
        lv[2 * (kGuard + h)] = levelDb(std::fabs(im[0]));
        // Repeats the end levels outwards, so interpolation next to an end reads a level and not
        // stale memory.
        for (int32_t g = 1; g <= kGuard; ++g) {
            lv[2 * (kGuard - g)] = lv[2 * kGuard];
            lv[2 * (kGuard + h + g)] = lv[2 * (kGuard + h)];
        }
    }
}

uint16_t SpectrogramProcessor::encodeLevel(double db) {
    // NaN passes through clamp, and converting it to an integer would be undefined. Otherwise the
    // range from kFloorDb up to kFloorDb + kRangeDb is mapped to 0 .. 65535 with rounding; its
    // middle gives 32768.
    if (db != db) return 0;
    const double x = std::clamp((db - kFloorDb) / kRangeDb, 0.0, 1.0);
    return static_cast<uint16_t>(std::clamp(std::trunc(x * 65535.0 + 0.5), 0.0, 65535.0));
}

// Uses the same ratio as axisFor; the fallback ratio spans about 7.8 octaves.
double SpectrogramProcessor::logSpanOctaves(double rate) {
    const double ratio = rate / 2.0 > 0.0 ? kLowestFrequency / (rate / 2.0) : kFallbackMinRatio;
    return std::log2(1.0 / ratio);
}

SpectrogramProcessor::Axis SpectrogramProcessor::axisFor(double rate, int32_t bins) const {
    Axis a;
    a.log = logFrequency_.load(std::memory_order_relaxed);
    if (rate / 2.0 > 0.0) a.fminRatio = kLowestFrequency / (rate / 2.0);
    const double span = a.log ? std::log2(1.0 / a.fminRatio) : double(bins);
    // When the lowest shown frequency reaches half the sample rate, the span is 0 or negative and
    // no pixel has a meaning.
    a.empty = a.log && !(span > 0.0);
    // Pixel 0 starts at the low end and the last pixel at the high end, hence width - 1 steps; the
    // maximum avoids a division by 0 for a width of 1.
    a.step = span / double(std::max(1, image_.width - 1));
    a.fminBin = double(bins) * a.fminRatio;
    return a;
}

// Gives the place of the next row without counting it: with 300 rows written and a height of 256
// it is row 44. The caller raises rowsWritten once the texels are in.
uint8_t* SpectrogramProcessor::nextRow() {
    if (!image_.pixels || image_.height <= 0 || image_.width <= 0) return nullptr;
    const int64_t r = image_.rowsWritten.load(std::memory_order_relaxed) % image_.height;
    return image_.pixels + size_t(r) * size_t(image_.width) * 4;
}

const std::vector<SpectrogramProcessor::PixelSpan>& SpectrogramProcessor::pixelSpans(const Axis& axis,
                                                                                     int32_t bins) {
    // The spans depend on these five values alone, so they are reused from row to row. The
    // returned reference holds until the next call that rebuilds them.
    if (spanWidth_ == image_.width && spanBins_ == bins && spanStep_ == axis.step &&
        spanRatio_ == axis.fminRatio && spanLog_ == axis.log)
        return spans_;
    // Pixel i spans edges i .. i + 1, bin positions clamped into 0 .. bins.
    const double last = double(bins);
    const auto edge = [&](int32_t i) {
        double e = axis.step * i;
        if (axis.log) e = std::exp2(e) * axis.fminRatio * last;
        return std::clamp(e, 0.0, last);
    };
    spans_.resize(size_t(std::max(image_.width, 0)));
    double next = edge(0);
    for (int32_t i = 0; i < image_.width; ++i) {
        const double a = next;
        next = edge(i + 1);
        const double lo = std::min(a, next), hi = std::max(a, next);
        PixelSpan& span = spans_[size_t(i)];
        const int32_t first = static_cast<int32_t>(lo);
        const int32_t end = static_cast<int32_t>(std::ceil(hi));
        // Edges 3.2 and 4.6 touch bins 3 and 4, so the louder one is taken; edges 3.2 and 3.6 stay
        // within bin 3 and interpolate at 3.4, with t = 0.4.
        span.widest = end > first + 1;
        if (span.widest) {
            // The loudest of the bins the pixel covers.
            span.bin = std::clamp(first, 0, bins - 1);
            span.end = std::min(end, bins);
        } else {
            // Interpolated at the pixel's centre (the guards cover bin + 1 = bins).
            const double centre = (lo + hi) / 2.0;
            // The last pixel starts at the axis end, so its centre can be bins itself, past the
            // last real bin; this is where the guard places are needed.
            span.bin = static_cast<int32_t>(centre);
            span.t = centre - span.bin;
        }
    }
    spanWidth_ = image_.width;
    spanBins_ = bins;
    spanStep_ = axis.step;
    spanRatio_ = axis.fminRatio;
    spanLog_ = axis.log;
    return spans_;
}

// Interpolates in dB: -60 and -40 at t = 0.4 give -52. Where several bins share a pixel the
// maximum is used, so a narrow peak is not averaged away.
double SpectrogramProcessor::pixelLevel(int32_t channel, const PixelSpan& span) const {
    if (!span.widest)
        return (1.0 - span.t) * level(channel, span.bin) + span.t * level(channel, span.bin + 1);
    double v = level(channel, span.bin);
    for (int32_t b = span.bin + 1; b < span.end; ++b) v = std::max(v, double(level(channel, b)));
    return v;
}

void SpectrogramProcessor::emitRow(int32_t bins, double rate) {
    if (paused_.load(std::memory_order_relaxed)) return;
    const Axis axis = axisFor(rate, bins);
    uint8_t* row = nextRow();
    if (!row) return;
    if (axis.empty) {
        // An empty axis still yields a row, of zeros, so the image keeps moving in time.
        std::memset(row, 0, size_t(image_.width) * 4);
    } else {
        const std::vector<PixelSpan>& spans = pixelSpans(axis, bins);
        for (int32_t i = 0; i < image_.width; ++i)
            putTexel(row + 4 * size_t(i), encodeLevel(pixelLevel(0, spans[size_t(i)])),
                     encodeLevel(pixelLevel(1, spans[size_t(i)])));
    }
    // Released after the texels are written, so a reader that acquires the count sees the finished
    // row.
    image_.rowsWritten.fetch_add(1, std::memory_order_release);
}

// Sets up the two extra windows and the accumulator. window_ must already be filled for n, as both
// windows and enbw are derived from it.
void SpectrogramProcessor::prepareReassignment(int32_t n, double rate, bool force) {
    if (!reassignment_) reassignment_ = std::make_unique<ReassignmentState>();
    ReassignmentState& re = *reassignment_;
    const int32_t width = std::max(image_.width, 0);
    const double hop = std::max(hopSeconds_.load(std::memory_order_relaxed) * rate, 1.0);
    // Half a window in hops, rounded up: n = 2048 with a hop of 480 gives 1024 / 480 = 2.13, so 3
    // frames.
    const int32_t latency = std::clamp(static_cast<int32_t>(std::ceil((n / 2) / hop)), 1, 64);
    const bool sizeChanged = re.preparedSize != n;
    if (sizeChanged) {
        re.windowDerivative.assign(size_t(n), 0.0f);
        re.windowTimeRamp.assign(size_t(n), 0.0f);
        derivativeWindow(re.windowDerivative.data(), window_.data(), n);
        timeRampWindow(re.windowTimeRamp.data(), window_.data(), n);
        double sum = 0.0, squares = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            sum += window_[size_t(i)];
            squares += double(window_[size_t(i)]) * window_[size_t(i)];
        }
        // The window's equivalent noise bandwidth in bins; a flat window would give 1.
        re.enbw = sum > 0.0 ? double(n) * squares / (sum * sum) : 1.0;
        for (auto* v : {&re.derivativeInput, &re.timeInput, &re.derivativeSpectrum, &re.timeSpectrum})
            v->assign(size_t(n), 0.0f);
        re.frequencyOffset.assign(size_t(n / 2 + 1), 0.0f);
        re.timeOffset.assign(size_t(n / 2 + 1), 0.0f);
        re.preparedSize = n;
    }
    // Room for the current frame and latency frames on either side: a latency of 3 needs 7 rows.
    const int32_t ringRows = 2 * latency + 1;
    if (!force && !sizeChanged && width == re.preparedWidth && latency == re.preparedLatency &&
        ringRows == re.ringRows)
        return;
    // Rows of another width or latency cannot be carried over, so the accumulator is emptied and
    // counting restarts; the next latency frames then emit no row.
    re.accumulator.assign(size_t(ringRows) * size_t(width) * 2, 0.0f);
    re.ringRows = ringRows;
    re.width = width;
    re.latency = latency;
    re.frameCount = 0;
    re.preparedWidth = width;
    re.preparedLatency = latency;
}

void SpectrogramProcessor::analyzeReassigned(SpectrogramWorkerState& state, int64_t start, int32_t n,
                                             double rate) {
    ReassignmentState& re = *reassignment_;
    const int32_t h = n / 2;
    const float scale = 1.0f / float(n);
    // Converts radians per sample into bins; the minus sign belongs to the derivative window's
    // frequency correction.
    const double toBins = -double(n) / (2.0 * std::numbers::pi);
    for (int32_t c = 0; c < 2; ++c) {
        float* in = input_[c].data();
        const float* ring = ring_[c].get();
        for (int32_t i = 0; i < n; ++i) {
            const float x = ring[uint64_t(start + i) & kRingMask];
            in[i] = x * window_[size_t(i)];
            re.derivativeInput[size_t(i)] = x * re.windowDerivative[size_t(i)];
            re.timeInput[size_t(i)] = x * re.windowTimeRamp[size_t(i)];
        }
        float* x = spectra_[c].data();
        float* xd = re.derivativeSpectrum.data();
        float* xt = re.timeSpectrum.data();
        state.plan.forward(in, x, x + h);
        state.plan.forward(re.derivativeInput.data(), xd, xd + h);
        state.plan.forward(re.timeInput.data(), xt, xt + h);
        scaleFloats(x, scale, uint64_t(n));
        scaleFloats(xd, scale, uint64_t(n));
        scaleFloats(xt, scale, uint64_t(n));
        for (int32_t k = 0; k <= h; ++k) {
            // Bin k's (re, im); the Nyquist value sits in bin 0's imaginary place.
            const auto at = [&](const float* s, double& r, double& i) {
                r = k == h ? s[h] : s[k];
                i = k == 0 || k == h ? 0.0 : s[h + k];
            };
            double r, i, dr, di, tr, ti;
            at(x, r, i);
            at(xd, dr, di);
            at(xt, tr, ti);
            const double p = r * r + i * i;
            // The imaginary part of conj(X) * Xd over the power of X gives the shift in frequency,
            // and the real part of conj(X) * Xt the shift in time, in samples. With almost no
            // power the quotient would be noise, so the bin stays where it is.
            re.frequencyOffset[size_t(k)] =
                p <= 1e-20 ? 0.0f : static_cast<float>(toBins * (r * di - i * dr) / p);
            re.timeOffset[size_t(k)] = p <= 1e-20 ? 0.0f : static_cast<float>((r * tr + i * ti) / p);
        }
        // Has to run inside the channel loop, as the offset arrays are shared and the next channel
        // overwrites them.
        accumulateReassigned(c, h + 1, rate);
    }
    const Axis axis = axisFor(rate, h + 1);
    // A frame's row goes out latency frames late, because windows up to that far ahead may still
    // move power back into it. With a latency of 3, frame 0 is emitted during frame 3.
    if (re.frameCount - re.latency >= 0) emitReassignedRow(re.frameCount - re.latency, axis.empty);
    ++re.frameCount;
}

// Adds each bin's power to the pixel and frame its offsets point at. Bins that land on the same
// place add up.
void SpectrogramProcessor::accumulateReassigned(int32_t channel, int32_t bins, double rate) {
    ReassignmentState& re = *reassignment_;
    const Axis axis = axisFor(rate, bins);
    if (axis.empty || re.width <= 0) return;
    const double hop = std::max(hopSeconds_.load(std::memory_order_relaxed) * rate, 1.0);
    const float* x = spectra_[channel].data();
    const int32_t h = bins - 1;
    for (int32_t k = 0; k <= h; ++k) {
        const double r = k == h ? x[h] : x[k];
        const double i = k == 0 || k == h ? 0.0 : x[h + k];
        const double p = r * r + i * i;
        if (!(p > 0.0)) continue;
        const double position = re.frequencyOffset[size_t(k)] + k;
        // log2 below needs a positive position; NaN is dropped here too.
        if (!(position > 0.0)) continue;
        const double px = axis.log ? std::log2(position / axis.fminBin) / axis.step : position / axis.step;
        const double rounded = std::trunc(px + 0.5);
        // Tested before the casts to an index, so infinite and NaN values are dropped rather than
        // converted.
        if (!(rounded >= 0.0 && rounded < double(re.width))) continue;
        const double d = std::round(re.timeOffset[size_t(k)] / hop);
        // A larger shift would wrap onto a ring row that stands for another frame. With a hop of
        // 480, an offset of 700 samples is 1.46 hops and moves the power one frame ahead.
        if (!(d >= -re.latency && d <= re.latency)) continue;
        const int64_t row = re.frameCount + int64_t(d);
        if (row < 0) continue;
        const size_t slot = size_t(row % re.ringRows) * size_t(re.width) + size_t(rounded);
        re.accumulator[2 * slot + size_t(channel)] += static_cast<float>(p);
    }
}

void SpectrogramProcessor::emitReassignedRow(int64_t frame, bool empty) {
    ReassignmentState& re = *reassignment_;
    // A steady tone's power is spread over several bins by the window and summed again here, which
    // counts it enbw times; dividing brings it back to the level of a single peak.
    const double s = 1.0 / std::max(1e-9, re.enbw);
    float* acc = re.accumulator.data() + size_t(frame % re.ringRows) * size_t(re.width) * 2;
    uint8_t* row = nextRow();
    // The smaller width keeps the loop inside both the accumulator and the image; without a row
    // nothing is written.
    const int32_t width = row ? std::min(re.width, image_.width) : 0;
    for (int32_t i = 0; i < width; ++i) {
        const uint16_t c0 = empty ? 0 : encodeLevel(levelDb(std::sqrt(s * acc[2 * i])));
        const uint16_t c1 = empty ? 0 : encodeLevel(levelDb(std::sqrt(s * acc[2 * i + 1])));
        putTexel(row + 4 * size_t(i), c0, c1);
    }
    // Cleared even when there was no row to write, since the same slot serves the frame ringRows
    // later and must start from 0.
    std::fill(acc, acc + size_t(re.width) * 2, 0.0f);
    if (row) image_.rowsWritten.fetch_add(1, std::memory_order_release);
}

} // namespace qv
