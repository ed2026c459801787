#pragma once
// A two-channel ring of the most recent output samples, read by visualizers
// at their own pace without locking the audio thread.

#include <atomic>
#include <cstdint>

namespace qva {

// One block handed to a watcher or a live consumer.
struct TapBlock {
    const float* channels[2] = {nullptr, nullptr};
    uint32_t channelCount = 0; // 1 or 2
    uint32_t frames = 0;
    uint8_t flag = 1;
};

// Shown every written block.
class TapWatcher {
public:
    virtual ~TapWatcher() = default;
    // Answers how many channels it wants.
    virtual int32_t wantedChannels(const float* const* channels, uint32_t count, uint32_t frames) = 0;
    virtual void block(const TapBlock& block) = 0;
};

// Handed the output channels of each block before they are written; it may
// read or overwrite the two channels it is given.
class TapConsumer {
public:
    virtual ~TapConsumer() = default;
    virtual void consume(const TapBlock& block) = 0;
};

// The interface through which visualizers read audio.
class VisualizerAudioSource {
public:
    virtual ~VisualizerAudioSource() = default;
    virtual double sampleRate() const = 0;
    virtual uint32_t channelCount() const = 0;
    virtual uint64_t writePosition() const = 0;
    virtual void readSamples(uint32_t channel, float* destination, uint64_t start, uint64_t count) const = 0;
    virtual void acquire() {}
    virtual void releaseReader() {}
    virtual bool setWatcher(TapWatcher* watcher) { return watcher == nullptr; }
    virtual bool setConsumer(TapConsumer* consumer) { return consumer == nullptr; }
    virtual uint32_t blockSize() const { return 0; }
};

class AudioTap final : public VisualizerAudioSource {
public:
    static constexpr uint32_t kRingSize = 32768;
    static constexpr uint32_t kRingMask = kRingSize - 1;

    AudioTap();

    double sampleRate() const override { return sampleRate_.load(std::memory_order_relaxed); }
    uint32_t channelCount() const override { return channelCount_.load(std::memory_order_relaxed); }
    uint64_t writePosition() const override { return total_.load(std::memory_order_acquire); }
    void readSamples(uint32_t channel, float* destination, uint64_t start, uint64_t count) const override;
    void acquire() override { readers_.fetch_add(1, std::memory_order_relaxed); }
    void releaseReader() override { readers_.fetch_sub(1, std::memory_order_relaxed); }
    bool setWatcher(TapWatcher* watcher) override;
    bool setConsumer(TapConsumer* consumer) override;
    uint32_t blockSize() const override { return blockSize_; }

    int32_t readerCount() const { return readers_.load(std::memory_order_relaxed); }
    bool hasWatcher() const { return watcher_.load(std::memory_order_acquire) != nullptr; }
    bool hasConsumer() const { return consumer_.load(std::memory_order_acquire) != nullptr; }

    // Stream preparation: rate, block size, channels (clamped to 1..2), write position 0.
    void configure(double sampleRate, uint32_t blockSize, uint32_t channels);

    // Audio thread. Mono sources fill both tap channels.
    void write(const float* const* channels, uint32_t count, uint32_t frames);
    void feedWatcher(const float* const* channels, uint32_t count, uint32_t frames);
    // Answers whether a consumer was installed; channels from the third on are zeroed.
    bool feedConsumer(float* const* channels, uint32_t count, uint32_t frames);

private:
    struct Ring {
        std::atomic<float> samples[kRingSize];
    };
    Ring channels_[2];
    // Frames written to every channel; published (release) only after all
    // channels of a block are stored, so a reader that takes it (acquire)
    // sees both channels up to it.
    std::atomic<uint64_t> total_{0};
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<uint32_t> channelCount_{2};
    std::atomic<int32_t> readers_{0};
    std::atomic<TapWatcher*> watcher_{nullptr};
    std::atomic<bool> watcherBusy_{false};
    std::atomic<TapConsumer*> consumer_{nullptr};
    std::atomic<bool> consumerBusy_{false};
    uint32_t blockSize_ = 0;
};

} // namespace qva
