#pragma once
// A driver without hardware: a render thread paced by the clock (or blocks
// pushed by the caller), a scripted device list, and unplugs and stream
// errors on request. The standalone program falls back to it when ALSA has
// no usable device; tests drive the host through it.

#include "audio/drivers/audio_driver.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace qva {

constexpr uint32_t kNullDriverTypeId = 1000;

class NullAudioDriver : public AudioDriver {
public:
    struct Device {
        std::string endpoint;
        std::string name;
        uint32_t outputChannels = 2;
        uint32_t inputChannels = 0;
        uint32_t nativeRate = 48000;
        bool isDefaultOutput = false;
        bool isDefaultInput = false;
    };
    enum class Pacing {
        Clock,  // a stream thread delivers one block per block duration
        Manual, // no thread; renderBlock delivers blocks on the caller's thread
    };

    // One silent stereo output, the default, paced by the clock.
    NullAudioDriver();
    NullAudioDriver(std::vector<Device> devices, Pacing pacing);
    ~NullAudioDriver() override;

    AudioDriverType typeInfo() const override { return {"Null", kNullDriverTypeId}; }
    void enumerateDevices(std::vector<AudioDeviceInfo>& list, bool includeLoopback) override;
    bool open(AudioStreamRequest& request) override;
    bool start() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool isRunning() const override { return running_.load(std::memory_order_acquire); }
    bool hasFailed() const override { return failed_.load(std::memory_order_acquire); }
    void watchDevices(std::atomic<uint8_t>* flag) override;

    // Scripted device changes; each raises the device-change flag. Removing
    // the device of the running stream ends it as disconnected.
    void addDevice(const Device& device);
    bool removeDevice(const std::string& endpoint);
    void setDefaultOutput(const std::string& endpoint);
    void setDefaultInput(const std::string& endpoint);
    // The stream ends with this event code at its next block.
    void injectStreamError(int32_t code);
    // The next open fails as if the endpoint could not be opened.
    void failNextOpen() { failNextOpen_ = true; }

    // Constant input samples per channel.
    void setInputLevels(float left, float right);

    // Manual pacing: delivers one block of any size (grows the driver's own
    // buffers when needed, so oversized blocks can be delivered) and answers
    // the planar output, or null when the stream is not running. The output
    // is pre-set to 1.0 so untouched samples are visible.
    const float* renderBlock(uint32_t frames, int32_t status = kStreamStatusNormal);

    // What the last successful open used.
    const AudioStreamRequest& openedRequest() const { return request_; }
    uint32_t openCount() const { return openCount_; }
    uint64_t framesRendered() const { return position_.load(std::memory_order_acquire); }
    uint64_t blocksRendered() const { return blocks_.load(std::memory_order_acquire); }

private:
    const Device* findLocked(const std::string& endpoint) const;
    void raiseChanged();
    void streamThread();
    bool deliver(uint32_t frames, int32_t status);
    void fail(int32_t code);

    mutable std::mutex devicesMutex_;
    std::vector<Device> devices_;
    EndpointIdTable ids_;
    Pacing pacing_;
    std::atomic<std::atomic<uint8_t>*> watchFlag_{nullptr};

    AudioStreamRequest request_;
    std::string outputEndpoint_;
    std::string inputEndpoint_;
    bool open_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int32_t> pendingError_{0};
    bool failNextOpen_ = false;
    uint32_t openCount_ = 0;
    std::thread thread_;
    std::vector<float> input_;
    std::vector<float> output_;
    std::atomic<float> inputLevels_[2] = {0.0f, 0.0f};
    std::atomic<uint64_t> position_{0};
    std::atomic<uint64_t> blocks_{0};
};

} // namespace qva
