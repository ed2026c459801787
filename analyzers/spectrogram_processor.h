#pragma once
// The spectrogram's processor: both channels of the newest audio in rings,
// and a worker thread that turns a new transform every hop into one row of
// the view's image, already mapped onto the linear or logarithmic frequency
// axis and quantised to 16 bits per channel. Besides plain short-time
// spectra it offers a reassigned mode that moves each bin's energy to the
// time and frequency its derivative and time-ramped transforms point to.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyzers/analyzer_threads.h"
#include "analyzers/audio_listener.h"
#include "fft/real_fft.h"

namespace qv {

// The ring of encoded rows the worker fills and the view uploads. A texel
// is 4 bytes: channel 0's code, then channel 1's, each high byte first.
struct SpectrogramImage {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr; // not owned
    std::atomic<int64_t> rowsWritten{0};
    std::atomic<int64_t> rowsRead{0};
};

struct ReassignmentState {
    std::vector<float> windowDerivative, windowTimeRamp;
    double enbw = 1.0;
    std::vector<float> derivativeInput, timeInput, derivativeSpectrum, timeSpectrum;
    std::vector<float> frequencyOffset, timeOffset; // per bin: bins, samples
    std::vector<float> accumulator;                 // ringRows x width pairs
    int32_t ringRows = 0;
    int32_t width = 0;
    int32_t latency = 0;
    int64_t frameCount = 0;
    int32_t preparedSize = 0;
    int32_t preparedWidth = 0;
    int32_t preparedLatency = 0;
};

// What the worker keeps from one analysis to the next.
struct SpectrogramWorkerState {
    RealFft plan;
    int64_t lastStart = -1;
};

class SpectrogramProcessor : public AudioListener {
public:
    static constexpr uint32_t kRingSize = 262144;
    static constexpr uint32_t kRingMask = kRingSize - 1;
    static constexpr uint32_t kChunk = 256;
    static constexpr int32_t kMaxFftSize = 65536;
    static constexpr int32_t kGuard = 10;
    static constexpr double kLowestFrequency = 100.0;
    static constexpr double kFloorDb = -180.0;
    static constexpr double kRangeDb = 192.0;
    static constexpr int32_t kMaxBacklogHops = 5;
    static constexpr int64_t kIdleMs = 1;

    SpectrogramProcessor();
    ~SpectrogramProcessor() override;

    void processBlock(const AudioBlock& block) override;
    // One channel of a block into its ring, chunk by chunk (processBlock
    // stores channel 0 whole, then channel 1).
    void storeChannel(int32_t channel, const float* samples, uint32_t count);
    void prepare(int32_t sampleRate, int32_t channelCount) override;
    void setSampleRate(double rate);
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    // 2 .. 65536, to the nearest power of two (a tie to the larger).
    void setFftSize(int32_t n);
    int32_t fftSize() const { return fftSize_.load(std::memory_order_relaxed); }
    void setPaused(bool on) { paused_.store(on, std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }
    void setLogFrequency(bool on) { logFrequency_.store(on, std::memory_order_relaxed); }
    bool logFrequency() const { return logFrequency_.load(std::memory_order_relaxed); }
    void setReassign(bool on) { reassign_.store(on, std::memory_order_relaxed); }
    void setHopSeconds(double s) { hopSeconds_.store(s, std::memory_order_relaxed); }
    double hopSeconds() const { return hopSeconds_.load(std::memory_order_relaxed); }
    bool settingsChanged() const { return settingsChanged_.load(std::memory_order_relaxed); }
    void clearSettingsChanged() { settingsChanged_.store(false, std::memory_order_relaxed); }
    // Clears the flag and answers whether it was set (one exchange).
    bool takeSettingsChanged() { return settingsChanged_.exchange(false, std::memory_order_acq_rel); }

    // Stops the worker around a change of image and starts it again.
    void setOutputImage(uint8_t* pixels, int32_t width, int32_t height);
    SpectrogramImage& image() { return image_; }
    void addUser();
    void releaseUser();
    void startWorker();
    void stopWorker();
    bool hasWorker() const { return workerThread_ != nullptr; }

    // The worker's steps, callable without it: begin once, then each step
    // answers -1 after an analysis, else how many ms the worker waits.
    void beginWorker(SpectrogramWorkerState& state);
    int64_t workerStep(SpectrogramWorkerState& state);
    int64_t analyzeNext(SpectrogramWorkerState& state);

    // Level of bin k (-kGuard .. n/2 + kGuard) of a channel in dB, from the
    // last plain analysis.
    float level(int32_t channel, int32_t bin) const {
        return levels_[size_t(2 * (kGuard + bin) + (channel & 1))];
    }
    // Rows of delay in reassigned mode (0 before the first).
    int32_t reassignmentLatency() const { return reassignment_ ? reassignment_->latency : 0; }
    int64_t written(int32_t channel) const { return written_[channel & 1].load(std::memory_order_acquire); }

    static uint16_t encodeLevel(double db);
    // Octaves of the logarithmic axis from 100 Hz to half the rate (0 or
    // less when that is not above 100 Hz).
    static double logSpanOctaves(double rate);

private:
    struct Axis;
    Axis axisFor(double rate, int32_t bins) const;
    static int32_t workerEntry(jx::Thread* thread, void* user);
    void workerLoop();
    void analyzePlain(SpectrogramWorkerState& state, int64_t start, int32_t n);
    void emitRow(int32_t bins, double rate);
    // How a pixel of a plain row reads the levels: the loudest of bins
    // bin .. end - 1, or interpolated at bin + t.
    struct PixelSpan {
        int32_t bin = 0;
        int32_t end = 0;
        double t = 0.0;
        bool widest = false;
    };
    const std::vector<PixelSpan>& pixelSpans(const Axis& axis, int32_t bins);
    double pixelLevel(int32_t channel, const PixelSpan& span) const;
    void prepareReassignment(int32_t n, double rate, bool force);
    void analyzeReassigned(SpectrogramWorkerState& state, int64_t start, int32_t n, double rate);
    void accumulateReassigned(int32_t channel, int32_t bins, double rate);
    void emitReassignedRow(int64_t frame, bool empty);
    uint8_t* nextRow();

    std::unique_ptr<float[]> ring_[2];
    std::atomic<int64_t> written_[2];
    SpectrogramImage image_;
    int32_t users_ = 0;
    std::atomic<bool> paused_{false};
    std::atomic<bool> logFrequency_{true};
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int32_t> fftSize_{512};
    std::atomic<double> hopSeconds_{1.0 / 600.0};
    std::atomic<bool> reassign_{false};
    std::atomic<bool> settingsChanged_{true};
    std::unique_ptr<jx::Thread> workerThread_;
    bool startFailed_ = false;
    StopWord stopRequested_;

    // The worker's work area.
    std::vector<float> window_;
    std::vector<float> input_[2];
    std::vector<float> spectra_[2];
    std::vector<float> levels_;    // pairs, kGuard guards each side of bins 0 .. n/2
    std::vector<PixelSpan> spans_; // for the axis of the key below
    int32_t spanWidth_ = -1;
    int32_t spanBins_ = 0;
    double spanStep_ = 0.0;
    double spanRatio_ = 0.0;
    bool spanLog_ = false;
    std::unique_ptr<ReassignmentState> reassignment_;
    bool lastReassign_ = false;
};

// The feed into a spectrogram: the rate is announced whole, not cut.
void pullSamplesInto(VisualizerFeed& feed, SpectrogramProcessor& processor);

} // namespace qv
