#pragma once
// The oscilloscope's processor: the newest 65536 samples of two channels in
// rings, the view's questions about them (peak level, the latest rising zero
// crossing), and in correlation mode one FFT cross-correlation job at a time
// on the thread pool that finds where the remembered reference waveform
// recurs in the newest block, so that successive traces share one phase.
// Everything but the correlation itself runs on the UI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyzers/audio_listener.h"
#include "fft/real_fft.h"

namespace qv {

struct SampleRing {
    static constexpr uint32_t kSize = 65536;
    static constexpr uint32_t kMask = kSize - 1;
    float samples[kSize] = {};
    std::atomic<uint64_t> count{0};

    uint64_t oldest() const {
        const uint64_t c = count.load(std::memory_order_relaxed);
        return c > kSize ? c - kSize : 0;
    }
};

// Positions from .. from + n - 1; those not held read as 0.
void copyFromRing(const SampleRing& ring, float* destination, uint64_t from, int32_t n);

struct CorrResult {
    float lag = 0.0f;        // samples from the start of block A, with a fraction
    float confidence = 0.0f; // 0 .. 1
};

// The correlation's buffers and positions, shared with a pending job so that
// it outlives the processor.
struct OscilloscopeCorrelation {
    static constexpr float kAcceptConfidence = 0.55f;

    OscilloscopeCorrelation();
    ~OscilloscopeCorrelation();

    // UI thread, never while busy.
    void resize(int32_t n);
    // Where block b (the reference, starting frac samples after a whole
    // position) recurs in block a; any thread.
    CorrResult correlate(const float* a, const float* b, int32_t n, int32_t maxLag, float frac);
    // UI thread: moves the reference onto the match, or takes the newest
    // block as the reference when the match is weak.
    void applyResult(uint64_t start, const CorrResult& result);

    std::vector<float> current, reference;
    RealFft fft;
    std::vector<float> windowedCurrent, windowedReference;
    std::vector<float> spectrumCurrent, spectrumReference;
    std::vector<float> cross, lagCurve, window;
    int32_t size = 0;
    double referencePosition = 0.0;
    bool hasReference = false;
    int32_t requestedSize = 8192;
    uint64_t displayPosition = 0;
    bool busy = false;
};

class OscilloscopeProcessor : public AudioListener {
public:
    static constexpr int32_t kFreeRunning = 0;
    static constexpr int32_t kZeroCrossing = 1;
    static constexpr int32_t kCorrelation = 3;
    static constexpr int32_t kMinCorrelationSize = 256;
    static constexpr int32_t kMaxCorrelationSize = 32768;

    OscilloscopeProcessor();
    ~OscilloscopeProcessor() override;

    void processBlock(const AudioBlock& block) override;

    void resetReference() { correlation_->hasReference = false; }
    // The largest power of two not above n, within 256 .. 32768; taken up by
    // the next scheduling that finds no job pending.
    void setCorrelationSize(int32_t n);
    int32_t correlationSize() const { return correlation_->requestedSize; }
    uint64_t correlationDisplayPosition() const { return correlation_->displayPosition; }
    // Largest |sample| over [max(from, oldest), min(to, count)) of the chosen
    // rings; 0 when empty.
    float peakLevel(uint64_t from, uint64_t to, bool useChannel0, bool useChannel1) const;
    // The newest position i in (start - maxBack, start] of ring 0 with
    // sample[i - 1] <= 0 <= sample[i]; 0 for none.
    uint64_t findRisingZeroCrossing(uint64_t start, uint64_t maxBack) const;
    // Once per frame while in correlation mode: one job at a time.
    void scheduleCorrelation();

    const SampleRing& ring(int32_t channel) const { return ring_[channel & 1]; }
    int32_t triggerMode = kZeroCrossing;
    bool frozen = false;

    // Tests: the correlation state (to watch it outlive the processor), and
    // both ring counts started at a position as if that much had come.
    std::weak_ptr<OscilloscopeCorrelation> correlationState() const { return correlation_; }
    void startCountsAt(uint64_t position);

private:
    SampleRing ring_[2];
    std::shared_ptr<OscilloscopeCorrelation> correlation_;
};

// A ring position rounded to the nearest whole one (halves away from zero),
// never below 0.
uint64_t roundPosition(double position);

} // namespace qv
