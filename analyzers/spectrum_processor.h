#pragma once
// The spectrum analyzer's processor: the UI thread stores the first channel
// of every block in a ring; a worker thread of its own windows the newest
// fftSize samples once enough new audio has come, transforms them and turns
// the result into a single-sided amplitude spectrum in dB. Three frame slots
// pass finished spectra to the UI thread without either side waiting.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "analyzers/analyzer_threads.h"
#include "analyzers/audio_listener.h"
#include "fft/real_fft.h"

namespace qv {

struct SpectrumFrame {
    std::vector<float> bins; // levels of bins 0 .. n/2 in dB
    double sampleRate = 44100.0;
    int32_t n = 512;
};

// The worker's own transform and buffers.
struct SpectrumWorkerState {
    std::unique_ptr<RealFft> plan;
    std::vector<float> input;
    std::vector<float> spectrum; // n/2 real parts, then n/2 imaginary parts
    std::vector<float> window;   // normalised to sum n
    int64_t lastStart = -1;
};

class SpectrumAnalyzerProcessor : public AudioListener {
public:
    static constexpr uint32_t kRingSize = 262144;
    static constexpr uint32_t kRingMask = kRingSize - 1;
    static constexpr uint32_t kChunk = 256;
    static constexpr int32_t kMinFftSize = 4;
    static constexpr int32_t kMaxFftSize = 65536;
    static constexpr float kFloor = 1e-30f;

    SpectrumAnalyzerProcessor();
    ~SpectrumAnalyzerProcessor() override;

    void processBlock(const AudioBlock& block) override;
    // Stores the rate and starts a new worker in place of a running one.
    void prepare(int32_t sampleRate, int32_t channelCount) override;
    void reset() override;

    // 4 .. 65536, rounded down to a power of two.
    void setFftSize(int32_t n);
    int32_t fftSize() const { return fftSize_.load(std::memory_order_relaxed); }
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    void setPaused(bool on) { paused_.store(on, std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }

    // The newest finished frame when one came since the last call, else null.
    // It stays valid and unchanged until the next call that is not null.
    const SpectrumFrame* takeLatestFrame();
    void stopWorker();
    bool hasWorker() const;

    // One analysis of the worker (callable without it): answers whether it
    // published a frame.
    bool analyzeNext(SpectrumWorkerState& state);

    int64_t written() const { return written_.load(std::memory_order_acquire); }
    double frameInterval() const { return frameInterval_; }

private:
    static int32_t workerEntry(jx::Thread* thread, void* user);
    void workerLoop();
    // Under workerMutex_.
    void stopWorkerLocked();
    void buildWindow(SpectrumWorkerState& state, int32_t n);
    void writeLevels(SpectrumFrame& frame, const float* spectrum, int32_t n);

    std::unique_ptr<float[]> ring_;
    std::atomic<int64_t> written_{0};
    std::unique_ptr<SpectrumFrame> frames_[3];
    uint32_t writeIndex_ = 0;
    uint32_t readyIndex_ = 1;
    uint32_t heldIndex_ = 2;
    std::mutex framesMutex_;
    bool fresh_ = false;
    mutable std::mutex workerMutex_;
    std::unique_ptr<jx::Thread> workerThread_;
    StopWord stopRequested_;
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<int32_t> fftSize_{8192};
    double frameInterval_ = 1.0 / 30.0;
    std::atomic<bool> paused_{false};
};

} // namespace qv
