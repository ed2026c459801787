#pragma once
// The standalone program's audio host: owns the driver, keeps its device
// list and the stream parameters, opens and reopens the stream, follows the
// default devices, meters the levels, and turns every driver block into one
// call of the application's audio-block callback.

#include "audio/drivers/audio_driver.h"
#include "audio/drivers/buffer_view.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qva {

// Copied whole, never shared by pointer. The field order is the one the
// audio settings store.
struct AudioStreamParameters {
    uint32_t driverType = 0;
    uint32_t inputDevice = 0;   // 0 none, kLoopbackDeviceId the system loopback
    uint32_t inputChannels = 0; // 0 = from the device
    uint32_t outputDevice = 0;  // 0 none
    uint32_t outputChannels = 0;
    uint32_t sampleRate = 0; // 0 = from the device
    uint32_t blockSize = 0;  // 0 = 512
    uint8_t inputFollowsDefault = 0;
    uint8_t outputFollowsDefault = 0;
    uint16_t reserved = 0;

    // The seven u32 fields and both follow flags.
    bool sameStream(const AudioStreamParameters& other) const;

    // A device picker's value for one side: kFollowDefaultChoice while the
    // side follows the system default, else its device id (the loopback
    // entry reads -1, no device 0).
    static constexpr int32_t kFollowDefaultChoice = -2;
    int32_t deviceChoice(bool output) const;
    // Applies a picker's value: kFollowDefaultChoice sets the side's
    // follow-default flag and device 0, any other value clears the flag and
    // takes it as the device id; the side's channel count becomes 0 (from
    // the device) either way.
    void setDeviceChoice(bool output, int32_t value);
};

// Open flags of AudioHost::initialize.
constexpr uint32_t kOpenDefaultOutput = 1;
constexpr uint32_t kOpenDefaultInput = 2;
constexpr uint32_t kOpenListLoopback = 4;

// The driver made when the host is not handed one: ALSA, or the null driver
// (with one report line) when ALSA has no usable device.
std::unique_ptr<AudioDriver> createDefaultAudioDriver();

class AudioHost {
public:
    using AudioBlockFn = std::function<void(const BufferView& input, BufferView& output, double time,
                                            AudioStreamStatus status)>;
    using EventFn = std::function<void(int32_t code, const std::string& message)>;
    using StreamConfigFn = std::function<void(const AudioStreamParameters&)>;
    using StreamStoppedFn = std::function<void()>;

    AudioHost();
    ~AudioHost();
    AudioHost(const AudioHost&) = delete;
    AudioHost& operator=(const AudioHost&) = delete;

    // Once per host; a driver passed to a second call is deleted.
    void initialize(uint32_t openFlags, std::unique_ptr<AudioDriver> driver = nullptr);
    void ensureDriver(uint32_t openFlags);

    void setAudioCallback(AudioBlockFn fn);
    void setStreamConfigCallback(StreamConfigFn fn);
    void setEventCallback(EventFn fn);
    void setStreamStoppedCallback(StreamStoppedFn fn);

    AudioStreamParameters streamParameters() const;
    bool setStreamParameters(const AudioStreamParameters& parameters);
    bool start();
    void stop();

    AudioDriverType currentDriver() const;
    std::vector<AudioDeviceInfo> deviceList() const;
    std::vector<AudioDriverType> driverTypes() const;
    bool deviceById(uint32_t id, AudioDeviceInfo& out) const;
    std::vector<uint32_t> supportedRates() const;

    // Once per UI frame, in this order.
    void service();
    void pollDeviceState();

    // Meters (written by the audio thread).
    float inputPeak(int channel) const { return peaks_[channel & 1].load(std::memory_order_relaxed); }
    float outputPeak(int channel) const { return peaks_[2 + (channel & 1)].load(std::memory_order_relaxed); }
    uint32_t generation() const { return generation_.load(std::memory_order_acquire); }
    bool running() const { return running_.load(std::memory_order_acquire); }
    bool started() const { return started_; }
    bool inputIsLoopback() const { return inputIsLoopback_; }
    // The flags initialize was given (3 before it).
    uint32_t openFlags() const { return openFlags_; }
    void* nativeContext() const { return nativeContext_; }
    uint32_t maximumBlockFrames() const { return maxBlockFrames_; }
    AudioDriver* driver() const { return driver_.get(); }

    // The driver's process callback (the driver's thread).
    void processBlock(float* output, float* input, uint32_t frames, double time, int32_t status);
    // The driver's event callback (any thread).
    void onDriverEvent(int32_t code, const char* message);

private:
    struct EndpointWatch {
        std::atomic<uint8_t> deviceChanged{0};
        AudioDriver* registeredWith = nullptr;
    };

    void setDriver(std::unique_ptr<AudioDriver> driver, uint32_t openFlags);
    void selectDefaultDevices(uint32_t openFlags);
    void refreshDevices();
    void fillDefaults(AudioStreamParameters& p) const;
    const AudioDeviceInfo* findDevice(uint32_t id) const;
    bool openStream();
    void closeDriverStream();
    void prepareBuffers();
    void dispatchPendingEvent();
    void notifyStreamStarted();
    void notifyStreamStopped();
    bool startLocked();
    void registerWatch();
    void unregisterWatch();

    static void processThunk(void* user, float* output, float* input, uint32_t frames, double time,
                             int32_t status);
    static void eventThunk(void* user, int32_t code, const char* message);

    std::atomic<float> peaks_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<AudioDriverType> driverTypes_;
    std::vector<AudioDeviceInfo> devices_;
    std::string driverName_;
    uint32_t driverTypeId_ = 0;
    AudioStreamParameters params_;
    mutable std::recursive_mutex configMutex_;
    mutable std::recursive_mutex stateMutex_;
    mutable std::mutex callbackMutex_;
    AudioBlockFn audioCallback_;
    EventFn eventCallback_;
    StreamConfigFn streamConfigCallback_;
    StreamStoppedFn streamStoppedCallback_;
    BufferView inputView_;
    BufferView outputView_;
    uint32_t maxBlockFrames_ = 0;
    std::unique_ptr<AudioDriver> driver_;
    uint32_t defaultInput_ = 0;
    uint32_t defaultOutput_ = 0;
    bool initialized_ = false;
    bool listLoopback_ = false;
    uint32_t openFlags_ = 3;
    EndpointWatch watch_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> eventPending_{false};
    std::atomic<int32_t> pendingCode_{0};
    std::atomic<const char*> pendingMessage_{nullptr};
    bool inputIsLoopback_ = false;
    void* nativeContext_ = nullptr;
    bool started_ = false;
    int64_t nextPollTime_ = 0;
    std::atomic<uint32_t> generation_{0};
    uint32_t streamInputChannels_ = 0;
    uint32_t streamOutputChannels_ = 0;
};

} // namespace qva
