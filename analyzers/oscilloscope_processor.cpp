/*
 * Records two channels into sample rings addressed by a running sample count, and finds a start
 * position that keeps a repeating wave still on screen. processBlock fills the rings. In
 * correlation mode, scheduleCorrelation copies the newest block and a reference block and hands
 * them to the thread pool, and the result sets the reference for the next round. The job and the
 * scheduler share the same buffers, so the busy flag allows one job at a time.
 */
#include "analyzers/oscilloscope_processor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "analyzers/analyzer_threads.h"
#include "base/thread_pool.h"

namespace qv {

namespace {

void capture(SampleRing& ring, const float* in, uint32_t n) {
    uint64_t c = ring.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i, ++c) {
        ring.samples[c & SampleRing::kMask] = sanitizeSample(in[i]);
        // The count rises only after the sample is stored, and with release order, so a reader
        // that loads it with acquire finds every counted sample written.
        ring.count.fetch_add(1, std::memory_order_release);
    }
}

} // namespace

uint64_t roundPosition(double position) {
    // Negative positions and NaN both answer 0, which keeps the unsigned conversion valid.
    if (!(position > 0.0)) return 0;
    return static_cast<uint64_t>(std::floor(position + 0.5));
}

void copyFromRing(const SampleRing& ring, float* destination, uint64_t from, int32_t n) {
    const uint64_t count = ring.count.load(std::memory_order_acquire);
    const uint64_t oldest = count > SampleRing::kSize ? count - SampleRing::kSize : 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t p = from + uint64_t(i);
        // Positions already overwritten or not yet recorded read as silence: with a count of 100,
        // copying 4 from 98 gives two samples and two zeros.
        destination[i] = (p >= oldest && p < count) ? ring.samples[p & SampleRing::kMask] : 0.0f;
    }
}

OscilloscopeCorrelation::OscilloscopeCorrelation() {
    resize(8192);
}

OscilloscopeCorrelation::~OscilloscopeCorrelation() {
    fft.release();
}

void OscilloscopeCorrelation::resize(int32_t n) {
    fft.init(uint32_t(n), 0);
    for (auto* v : {&current, &reference, &windowedCurrent, &windowedReference, &spectrumCurrent,
                    &spectrumReference, &cross, &lagCurve, &window})
        v->assign(size_t(n), 0.0f);
    // A Hann window that is zero at both ends; dividing by n - 1 requires n above 1.
    const double step = 2.0 * std::numbers::pi / double(n - 1);
    for (int32_t i = 0; i < n; ++i) window[size_t(i)] = static_cast<float>(0.5 - 0.5 * std::cos(step * i));
    // The old reference belongs to the former block length, so the next schedule has to set a new
    // one.
    hasReference = false;
    size = n;
}

namespace {

// Windowed copy of a block; answers the sum of squares.
double windowBlock(float* out, const float* in, const float* w, int32_t n) {
    double energy = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = in[i] * w[i];
        energy += double(out[i]) * out[i];
    }
    return energy;
}

// The sub-sample correction of lag c: a least-squares step of a along its
// slope onto b (interpolated at frac), clamped to one sample.
float refineLag(const float* a, const float* b, int32_t n, int32_t c, float frac) {
    if (c + 2 >= n) return 0.0f;
    double p = 0.0, q = 0.0;
    // The bounds keep a[c + j + 1] and b[j - 1] inside the blocks, because both slopes look one
    // sample to either side.
    for (int32_t j = 1; j <= n - c - 2; ++j) {
        const double d = (double(a[c + j + 1]) - a[c + j - 1]) / 2.0;
        const double bj =
            frac >= 0.0f ? b[j] + frac * (double(b[j + 1]) - b[j]) : b[j] + frac * (double(b[j]) - b[j - 1]);
        p += (bj - a[c + j]) * d;
        q += d * d;
    }
    // If a rises by 1 per sample and b lies 0.3 above it throughout, p / q is 0.3, the shift that
    // brings them together. A flat signal has q = 0 and gets no correction.
    const double v = q > 0.0 ? p / q : 0.0;
    return static_cast<float>(std::clamp(v, -1.0, 1.0));
}

} // namespace

CorrResult OscilloscopeCorrelation::correlate(const float* a, const float* b, int32_t n, int32_t maxLag,
                                              float frac) {
    const double ea = windowBlock(windowedCurrent.data(), a, window.data(), n);
    const double eb = windowBlock(windowedReference.data(), b, window.data(), n);
    // Near silence in either block there is nothing to match, so the default result is returned.
    if (ea / n < 1e-6 || eb / n < 1e-6) return {};
    const int32_t h = n / 2;
    fft.forward(windowedCurrent.data(), spectrumCurrent.data(), spectrumCurrent.data() + h);
    fft.forward(windowedReference.data(), spectrumReference.data(), spectrumReference.data() + h);
    const float *ar = spectrumCurrent.data(), *ai = ar + h;
    const float *br = spectrumReference.data(), *bi = br + h;
    float *xr = cross.data(), *xi = xr + h;
    // The two lowest bins are left out, so a constant offset or slow drift does not steer the
    // match.
    xr[0] = xi[0] = xr[1] = xi[1] = 0.0f;
    double sum = 0.0;
    for (int32_t k = 2; k < h; ++k) {
        // a times the conjugate of b: the inverse transform then peaks at the lag k where a[j + k]
        // resembles b[j].
        xr[k] = ar[k] * br[k] + ai[k] * bi[k];
        xi[k] = ai[k] * br[k] - ar[k] * bi[k];
        sum += std::sqrt(double(xr[k]) * xr[k] + double(xi[k]) * xi[k]);
    }
    // Dividing by magnitude plus a quarter of the mean evens out the bins without lifting faint
    // ones to full weight: a bin at the mean becomes 0.8, one at a tenth of it about 0.29. The
    // tiny constant prevents 0 / 0.
    const double soft = 0.25 * (h > 2 ? sum / (h - 2) : 0.0) + 1e-20;
    for (int32_t k = 2; k < h; ++k) {
        const double d = std::sqrt(double(xr[k]) * xr[k] + double(xi[k]) * xi[k]) + soft;
        xr[k] = static_cast<float>(xr[k] / d);
        xi[k] = static_cast<float>(xi[k] / d);
    }
    float* r = lagCurve.data();
    fft.inverse(xr, xi, r, 1.0f / float(n));

    int32_t best = 0;
    double total = 0.0;
    for (int32_t k = 0; k < maxLag; ++k) {
        if (r[k] > r[best]) best = k;
        total += std::fabs(r[k]);
    }
    const float peak = r[best];
    int32_t c = best;
    float top = peak;
    // A periodic wave peaks once per period, so the earliest local peak of at least 70 % of the
    // best one wins: with 0.8 at lag 100 and 1.0 at lag 300, lag 100 is taken.
    if (peak > 0.0f && best > 1) {
        for (int32_t k = 1; k < best; ++k) {
            if (r[k] >= 0.7f * peak && r[k] > r[k - 1] && r[k] >= r[k + 1]) {
                c = k;
                top = r[k];
                break;
            }
        }
    }
    CorrResult result;
    result.lag = float(c) + refineLag(a, b, n, c, frac);
    // Compares the chosen peak with the mean height of the curve: a top of 0.5 over a mean of 0.05
    // gives 0.9, while a flat curve gives about 0.
    result.confidence = top > 0.0f ? std::max(0.0f, 1.0f - float(total / maxLag) / top) : 0.0f;
    return result;
}

void OscilloscopeCorrelation::applyResult(uint64_t start, const CorrResult& result) {
    if (result.confidence >= kAcceptConfidence) {
        referencePosition = double(start) + double(result.lag);
        displayPosition = roundPosition(referencePosition);
    } else {
        // A weak match moves only the reference to the newest block; displayPosition stays, so the
        // trace does not jump.
        referencePosition = double(start);
    }
}

OscilloscopeProcessor::OscilloscopeProcessor() : correlation_(std::make_shared<OscilloscopeCorrelation>()) {}

OscilloscopeProcessor::~OscilloscopeProcessor() {
    correlation_.reset();
}

void OscilloscopeProcessor::processBlock(const AudioBlock& block) {
    if (frozen || block.channelCount == 0 || !block.channel[0]) return;
    // Mono input is written to both rings, so the two counts advance together.
    const float* second = block.channelCount > 1 && block.channel[1] ? block.channel[1] : block.channel[0];
    capture(ring_[0], block.channel[0], block.frameCount);
    capture(ring_[1], second, block.frameCount);
}

void OscilloscopeProcessor::setCorrelationSize(int32_t n) {
    n = std::clamp(n, kMinCorrelationSize, kMaxCorrelationSize);
    int32_t p = kMinCorrelationSize;
    while (p * 2 <= n) p *= 2;
    // Only a request: the buffers are resized by scheduleCorrelation, when no job is using them.
    correlation_->requestedSize = p;
}

float OscilloscopeProcessor::peakLevel(uint64_t from, uint64_t to, bool useChannel0, bool useChannel1) const {
    const uint64_t count = ring_[0].count.load(std::memory_order_relaxed);
    // The span is cut to what the ring still holds; an empty one answers 0.
    const uint64_t lo = std::max(from, ring_[0].oldest());
    const uint64_t hi = std::min(to, count);
    float peak = 0.0f;
    for (int32_t c = 0; c < 2; ++c) {
        if (!(c == 0 ? useChannel0 : useChannel1)) continue;
        for (uint64_t p = lo; p < hi; ++p)
            peak = std::max(peak, std::fabs(ring_[c].samples[p & SampleRing::kMask]));
    }
    return peak;
}

uint64_t OscilloscopeProcessor::findRisingZeroCrossing(uint64_t start, uint64_t maxBack) const {
    const uint64_t count = ring_[0].count.load(std::memory_order_relaxed);
    if (count < 2 || start == 0) return 0;
    start = std::min(start, count - 1);
    uint64_t limit = maxBack >= start ? 0 : start - maxBack;
    // One above the oldest sample, because the loop also reads i - 1.
    limit = std::max(limit, ring_[0].oldest() + 1);
    const float* s = ring_[0].samples;
    for (uint64_t i = start; i > limit; --i)
        if (s[(i - 1) & SampleRing::kMask] <= 0.0f && s[i & SampleRing::kMask] >= 0.0f) return i;
    return 0;
}

void OscilloscopeProcessor::scheduleCorrelation() {
    if (triggerMode != kCorrelation) return;
    // The tasks hold their own share of the state, so it outlives the processor if a job is still
    // running.
    std::shared_ptr<OscilloscopeCorrelation> state = correlation_;
    if (state->busy) return;
    if (state->requestedSize != state->size) state->resize(state->requestedSize);
    const int32_t n = state->size;
    const uint64_t w = ring_[0].count.load(std::memory_order_relaxed);
    if (w < uint64_t(n)) return;
    const uint64_t start = w - uint64_t(n);
    // The first full block only becomes the reference; matching starts with the next call.
    if (!state->hasReference) {
        state->referencePosition = double(start);
        state->displayPosition = start;
        state->hasReference = true;
        return;
    }
    const uint64_t ref = roundPosition(state->referencePosition);
    // The part lost in rounding: 10037.4 gives ref 10037 and frac 0.4, 10037.6 gives 10038 and
    // -0.4. refineLag uses it to read the reference between samples.
    const float frac = std::clamp(static_cast<float>(state->referencePosition - double(ref)), -0.5f, 0.5f);
    copyFromRing(ring_[0], state->current.data(), start, n);
    copyFromRing(ring_[0], state->reference.data(), ref, n);
    state->busy = true;
    analyzerThreadPool()
        .submit([state, n, half = n / 2, frac]() {
            return state->correlate(state->current.data(), state->reference.data(), n, half, frac);
        })
        .then([state, start](const CorrResult& result) {
            state->applyResult(start, result);
            // Cleared after the result is applied, so the next round starts from the new
            // reference. The error path clears it too, or no further job would ever start.
            state->busy = false;
        })
        .catchError([state](std::exception_ptr) { state->busy = false; });
}

void OscilloscopeProcessor::startCountsAt(uint64_t position) {
    for (auto& r : ring_) r.count.store(position, std::memory_order_relaxed);
}

} // namespace qv
