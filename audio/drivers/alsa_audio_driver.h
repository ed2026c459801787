#pragma once
// The ALSA driver of the standalone program: lists the PCM devices, opens one
// stream per direction through the "plug" layer in 32-bit float, and runs
// one stream thread that moves blocks between the PCMs and the host.

#include "audio/drivers/audio_driver.h"

#include <map>
#include <memory>
#include <string>
#include <thread>

typedef struct _snd_config snd_config_t;
typedef struct _snd_pcm snd_pcm_t;
struct pollfd;

namespace qva {

constexpr uint32_t kAlsaDriverTypeId = 2;

class AlsaAudioDriver : public AudioDriver {
public:
    // On the system's ALSA configuration.
    AlsaAudioDriver();
    // On a configuration of its own, given as ALSA configuration text; only
    // the PCMs it defines are listed. A text that does not parse leaves the
    // driver without devices (every open then fails).
    explicit AlsaAudioDriver(const std::string& configText);
    ~AlsaAudioDriver() override;

    AudioDriverType typeInfo() const override { return {"ALSA", kAlsaDriverTypeId}; }
    void enumerateDevices(std::vector<AudioDeviceInfo>& list, bool includeLoopback) override;
    bool open(AudioStreamRequest& request) override;
    bool start() override;
    void stop() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool isRunning() const override { return running_.load(std::memory_order_acquire); }
    bool hasFailed() const override { return failed_.load(std::memory_order_acquire); }
    // Watches /dev/snd (the system's configuration only).
    void watchDevices(std::atomic<uint8_t>* flag) override;
    // Watches another folder of device nodes; null stops watching.
    void watchDevicesIn(std::atomic<uint8_t>* flag, const std::string& folder);

    // The period and buffer sizes of the open streams (0 without one).
    uint32_t renderPeriodFrames() const { return render_.periodFrames; }
    uint32_t renderBufferFrames() const { return render_.bufferFrames; }
    // Whether the stream thread got real-time scheduling.
    bool realtimeScheduling() const { return realtime_.load(std::memory_order_acquire); }

private:
    struct Stream {
        snd_pcm_t* pcm = nullptr;
        uint32_t channels = 0; // used channels, also the PCM's channel count
        uint32_t periodFrames = 0;
        uint32_t bufferFrames = 0;
        float* interleaved = nullptr; // block frames x channels
        int pollCount = 0;
    };
    struct Probe {
        uint32_t outputChannels = 0;
        uint32_t inputChannels = 0;
        uint32_t nativeRate = 0;
    };
    class DeviceWatch;

    snd_config_t* baseConfig(bool& owned);
    int openPcm(snd_pcm_t** pcm, const std::string& name, bool capture, int mode, bool plug);
    bool probe(const std::string& endpoint, const char* ioid, Probe& out);
    bool openStream(const std::string& endpoint, bool capture, uint32_t channels, Stream& stream);
    void releaseStream(Stream& stream);
    void streamThread();
    int readCapture();
    int writeRender();
    int writeAll(uint32_t frames);
    int recoverOrFail(snd_pcm_t* pcm, int error, bool capture);
    void fail(int error);

    snd_config_t* config_ = nullptr; // own configuration, or null for the system's
    bool ownConfig_ = false;
    EndpointIdTable ids_;
    std::map<std::string, Probe> probes_; // by endpoint, from the last enumeration

    AudioStreamRequest request_;
    std::string outputEndpoint_;
    std::string inputEndpoint_;
    Stream capture_;
    Stream render_;
    int stopFd_ = -1;
    pollfd* pollFds_ = nullptr;
    int pollTotal_ = 0;
    std::thread thread_;
    bool open_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> realtime_{false};
    float* inputBlock_ = nullptr;
    float* outputBlock_ = nullptr;
    DuplexFifo fifo_;
    int32_t pendingStatus_ = 0;
    uint64_t position_ = 0;
    std::unique_ptr<DeviceWatch> watch_;
};

// The event a stream error raises: the code, and its static text.
struct AlsaStreamEvent {
    int32_t code;
    const char* message;
};
AlsaStreamEvent alsaStreamEvent(int error);

// ALSA when it lists a usable device, else the null driver.
std::unique_ptr<AudioDriver> createAlsaOrNullDriver();

} // namespace qva
