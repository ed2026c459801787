#pragma once
// The audio driver interface of the standalone program, and the pieces every
// driver shares: the endpoint id table, the duplex FIFO, the standard rate
// list and the event codes with their static texts.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qva {

// Status handed with every block.
enum AudioStreamStatus : int32_t {
    kStreamStatusNormal = 0,
    kStreamStatusInputDiscontinuity = 1, // input frames were dropped or skipped
    kStreamStatusInputUnderrun = 2,      // the input ran dry
};

// Event codes of the event callback. Codes above 1 stop the stream.
constexpr int32_t kAudioEventDisconnected = 5;
constexpr int32_t kAudioEventFailure = 9;

// The static texts of the driver events.
extern const char* const kMsgNoEnumerator;   // "Could not create the ALSA device enumerator"
extern const char* const kMsgEndpointFailed; // "Could not open the ALSA endpoint"
extern const char* const kMsgNoDevice;       // "No audio device to open"
extern const char* const kMsgDisconnected;   // "The audio device was disconnected"
extern const char* const kMsgStreamFailed;   // "The ALSA stream failed"

// The input device id of the "System Audio (Loopback)" entry.
constexpr uint32_t kLoopbackDeviceId = 0xFFFFFFFFu;

struct AudioDriverType {
    std::string name;
    uint32_t typeId = 0;
};

struct AudioDeviceInfo {
    std::string name;
    std::vector<uint32_t> sampleRates; // ascending
    uint32_t id = 0;                   // stable while the driver exists
    uint32_t outputChannels = 0;
    uint32_t inputChannels = 0;
    uint32_t mixRate = 0;
    uint32_t defaultRate = 0;
    bool isDefaultOutput = false;
    bool isDefaultInput = false;
    bool isLoopback = false;
};

// Process callback: user, output (planar, channel c at output + c * frames),
// input (planar or null), frames (1..block), stream time in seconds, status.
using AudioProcessFn = void (*)(void* user, float* output, float* input, uint32_t frames, double time,
                                int32_t status);
using AudioEventFn = void (*)(void* user, int32_t code, const char* message);

struct AudioStreamRequest {
    uint32_t inputDevice = 0;
    uint32_t inputChannels = 0;
    uint32_t outputDevice = 0;
    uint32_t outputChannels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockSize = 0;
    AudioProcessFn process = nullptr;
    AudioEventFn event = nullptr;
    void* user = nullptr;
};

class AudioDriver {
public:
    virtual ~AudioDriver() = default;
    virtual AudioDriverType typeInfo() const = 0;
    virtual void enumerateDevices(std::vector<AudioDeviceInfo>& list, bool includeLoopback) = 0;
    // Opens the streams; writes back the rate, block size and channel counts
    // it used. Failures also go to the request's event callback.
    virtual bool open(AudioStreamRequest& request) = 0;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isRunning() const = 0;
    virtual bool hasFailed() const = 0;
    virtual void* nativeContext() const { return nullptr; }
    // Device-change notification: the driver stores 1 into *flag whenever the
    // device set may have changed; null stops the notifications. Called from
    // the owner's thread; the flag outlives the registration.
    virtual void watchDevices(std::atomic<uint8_t>* flag) = 0;
};

// Rates every device lists, with the device's native rate inserted in
// ascending position when it is not one of them.
std::vector<uint32_t> standardRatesWith(uint32_t nativeRate);

// Endpoint strings to small ids: the 1-based position of the string, stable
// for the table's lifetime (it never shrinks). Id 0 means none.
class EndpointIdTable {
public:
    uint32_t getOrAdd(const std::string& endpoint);
    // The endpoint of an id, or null when the id is not in the table.
    const std::string* lookup(uint32_t id) const;
    size_t size() const { return entries_.size(); }
    static uint64_t hash(const std::string& text);

private:
    struct Entry {
        uint64_t hash;
        std::string endpoint;
    };
    std::vector<Entry> entries_;
};

// Hands captured frames to the render side when both directions run with
// separate periods. Planar storage, power-of-two capacity, ever increasing
// positions.
class DuplexFifo {
public:
    ~DuplexFifo() { release(); }
    // False when the storage cannot be allocated (the FIFO stays empty).
    bool allocate(uint32_t channels, uint32_t minimumCapacity, uint32_t startThreshold, uint32_t maximumFill);
    void release();
    void reset();
    // Capture side (channel c at planar + c * frames); frames that do not fit
    // are dropped.
    void write(const float* planar, uint32_t frames);
    // Render side: frames into planar dest; answers 0, 1 when frames were
    // skipped, 2 when it ran dry.
    int32_t read(float* planar, uint32_t frames);
    uint32_t channels() const { return channels_; }
    uint32_t capacity() const { return capacity_; }
    uint64_t available() const { return write_ - read_; }
    bool primed() const { return primed_; }

private:
    float* storage_ = nullptr;
    uint32_t channels_ = 0;
    uint32_t capacity_ = 0;
    uint32_t startThreshold_ = 0;
    uint32_t maximumFill_ = 0;
    bool primed_ = false;
    uint64_t write_ = 0;
    uint64_t read_ = 0;
};

} // namespace qva
