/*
 * Collects audio in a ring and turns its newest samples into spectra in dB on a worker thread.
 * processBlock copies samples and then advances written_, which analyzeNext reads to find the
 * latest full window. Finished frames change hands by swapping slot indices: the worker fills one
 * slot, one waits as ready, and the caller of takeLatestFrame holds the third. prepare starts the
 * worker, and reset or destruction stops it.
 */
#include "analyzers/spectrum_processor.h"

#include <algorithm>
#include <cmath>

#include "analyzers/analysis_windows.h"

namespace qv {

namespace {

constexpr int64_t kIdleMs = 1;
constexpr int64_t kPausedMs = 50;

// The floor keeps silence finite: an amplitude of 0 reads -600 dB instead of minus infinity.
float levelDb(float amplitude) {
    return 20.0f * std::log10(std::max(amplitude, SpectrumAnalyzerProcessor::kFloor));
}

} // namespace

SpectrumAnalyzerProcessor::SpectrumAnalyzerProcessor() : ring_(new float[kRingSize]()) {
    for (auto& f : frames_) f = std::make_unique<SpectrumFrame>();
}

SpectrumAnalyzerProcessor::~SpectrumAnalyzerProcessor() {
    // The worker uses the ring and the frames, so it has to end before they are destroyed.
    stopWorker();
}

void SpectrumAnalyzerProcessor::processBlock(const AudioBlock& block) {
    if (block.channelCount == 0 || !block.channel[0]) return;
    const float* in = block.channel[0];
    int64_t w = written_.load(std::memory_order_relaxed);
    for (uint32_t done = 0; done < block.frameCount;) {
        const uint32_t n = std::min(kChunk, block.frameCount - done);
        copyIntoRing(ring_.get(), kRingMask, uint64_t(w), in + done, n);
        w += n;
        done += n;
        // Published only after the copy; the release pairs with the acquire in analyzeNext, so the
        // samples are visible once the count is.
        written_.store(w, std::memory_order_release);
    }
}

void SpectrumAnalyzerProcessor::prepare(int32_t sampleRate, int32_t /*channelCount*/) {
    // Stored before the new worker starts, so its first analysis uses this rate.
    sampleRate_.store(double(sampleRate), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(workerMutex_);
    stopWorkerLocked();
    workerThread_ = startAnalyzerThread(&workerEntry, this, "Spectrum", "Spectrum analyzer");
}

void SpectrumAnalyzerProcessor::reset() {
    // The worker stops first: with the counter back at 0, its lastStart would hold back new frames
    // until the count caught up. It runs again only after prepare.
    stopWorker();
    written_.store(0, std::memory_order_release);
}

void SpectrumAnalyzerProcessor::setFftSize(int32_t n) {
    n = std::clamp(n, kMinFftSize, kMaxFftSize);
    // 5000 becomes 4096. The worker picks the size up at its next analysis.
    int32_t p = kMinFftSize;
    while (p * 2 <= n) p *= 2;
    fftSize_.store(p, std::memory_order_relaxed);
}

const SpectrumFrame* SpectrumAnalyzerProcessor::takeLatestFrame() {
    std::lock_guard<std::mutex> lock(framesMutex_);
    if (!fresh_) return nullptr;
    // The slot held so far becomes the ready one, which the worker takes for writing after its
    // next publish. The lock covers only the index swap.
    std::swap(readyIndex_, heldIndex_);
    fresh_ = false;
    return frames_[heldIndex_].get();
}

void SpectrumAnalyzerProcessor::stopWorker() {
    std::lock_guard<std::mutex> lock(workerMutex_);
    stopWorkerLocked();
}

// Joins the thread, so it must not be called from the worker itself. The request is cleared only
// after the join; otherwise the old worker could miss it or the next one quit at once.
void SpectrumAnalyzerProcessor::stopWorkerLocked() {
    if (workerThread_) {
        stopRequested_.request();
        workerThread_->join();
        workerThread_.reset();
    }
    stopRequested_.clear();
}

bool SpectrumAnalyzerProcessor::hasWorker() const {
    std::lock_guard<std::mutex> lock(workerMutex_);
    return workerThread_ != nullptr;
}

int32_t SpectrumAnalyzerProcessor::workerEntry(jx::Thread*, void* user) {
    static_cast<SpectrumAnalyzerProcessor*>(user)->workerLoop();
    return 0;
}

void SpectrumAnalyzerProcessor::workerLoop() {
    // The state lives as long as the thread, so a new worker starts without a previous window
    // position.
    SpectrumWorkerState state;
    while (!stopRequested_.requested()) {
        if (paused_.load(std::memory_order_relaxed))
            stopRequested_.waitFor(kPausedMs);
        else if (!analyzeNext(state))
            stopRequested_.waitFor(kIdleMs);
    }
}

void SpectrumAnalyzerProcessor::buildWindow(SpectrumWorkerState& state, int32_t n) {
    state.window.assign(size_t(n), 0.0f);
    fillBlackmanWindow(state.window.data(), n);
    double sum = 0.0;
    for (float v : state.window) sum += v;
    if (sum > 0.0) {
        // Scaling the window to sum n cancels its attenuation: a sine of amplitude 1 centred on a
        // bin gives n/2, then 0.5 after the 1/n in writeLevels, and 1 or 0 dB after doubling.
        const double scale = double(n) / sum;
        for (float& v : state.window) v = static_cast<float>(double(v) * scale);
    }
    state.input.assign(size_t(n), 0.0f);
    state.spectrum.assign(size_t(n), 0.0f);
    state.plan->init(uint32_t(n), 0);
}

// The unscaled spectrum's amplitudes scaled 1/n in one pass, then single-
// sided levels: the inner bins count twice (their mirror bins' share).
void SpectrumAnalyzerProcessor::writeLevels(SpectrumFrame& frame, const float* spectrum, int32_t n) {
    const int32_t h = n / 2;
    frame.bins.resize(size_t(h) + 1);
    float* bins = frame.bins.data();
    packedAmplitudes(spectrum, spectrum + h, uint64_t(h), 1.0f / float(n), bins);
    // Bins 0 and n/2 have no mirror bin and are not doubled.
    bins[0] = levelDb(bins[0]);
    for (int32_t k = 1; k < h; ++k) bins[k] = levelDb(2.0f * bins[k]);
    bins[h] = levelDb(bins[h]);
}

bool SpectrumAnalyzerProcessor::analyzeNext(SpectrumWorkerState& state) {
    // Size and rate are read once, so a change during the analysis takes effect at the next one.
    const int32_t n = fftSize_.load(std::memory_order_relaxed);
    const double rate = sampleRate_.load(std::memory_order_relaxed);
    const int64_t start = written_.load(std::memory_order_acquire) - n;
    if (start < 0) return false;
    // At 44100 Hz the hop is 1470 samples, and the window has to move by more than that before the
    // next frame.
    const int64_t hop = static_cast<int64_t>(std::max(1.0 / 60.0, frameInterval_) * rate);
    if (state.lastStart >= 0 && start <= state.lastStart + hop) return false;
    if (!state.plan) {
        state.plan = std::make_unique<RealFft>();
        state.plan->init(uint32_t(n), 0);
    }
    if (state.window.size() != size_t(n)) buildWindow(state, n);

    // Only this method changes writeIndex_, so it needs no lock to read it, but two calls must not
    // overlap.
    SpectrumFrame& frame = *frames_[writeIndex_];
    frame.n = n;
    frame.sampleRate = rate;
    // The newest n samples lie in at most two runs of the ring.
    const uint64_t first = uint64_t(start) & kRingMask;
    // With first at 260000 and n = 8192, the first run takes 2144 samples and the second the other
    // 6048 from the ring's start. Without a wrap the second run is empty.
    const uint64_t run = std::min<uint64_t>(uint64_t(n), kRingSize - first);
    multiplyFloats(ring_.get() + first, state.window.data(), state.input.data(), run);
    multiplyFloats(ring_.get(), state.window.data() + run, state.input.data() + run, uint64_t(n) - run);
    state.plan->forward(state.input.data(), state.spectrum.data(), state.spectrum.data() + n / 2);
    writeLevels(frame, state.spectrum.data(), n);
    {
        std::lock_guard<std::mutex> lock(framesMutex_);
        // From here on the filled slot may be taken, so frame must not be written any more. A
        // ready frame nobody took is simply reused as the next write slot.
        std::swap(writeIndex_, readyIndex_);
        fresh_ = true;
    }
    state.lastStart = start;
    return true;
}

} // namespace qv
