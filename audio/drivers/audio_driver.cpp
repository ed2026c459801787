/*
 * Provides the lookup and buffering code that drivers share. The FIFO counts frames in two 64-bit
 * positions that grow until a reset: their difference is the fill, and masking a position with
 * capacity - 1 gives its slot in each channel's lane. Nothing in here takes a lock, so callers on
 * different threads must order their own calls.
 */
#include "audio/drivers/audio_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qva {

const char* const kMsgNoEnumerator = "Could not create the ALSA device enumerator";
const char* const kMsgEndpointFailed = "Could not open the ALSA endpoint";
const char* const kMsgNoDevice = "No audio device to open";
const char* const kMsgDisconnected = "The audio device was disconnected";
const char* const kMsgStreamFailed = "The ALSA stream failed";

std::vector<uint32_t> standardRatesWith(uint32_t nativeRate) {
    static const uint32_t kRates[] = {8000,  11025, 16000, 22050,  32000, 44100,
                                      48000, 88200, 96000, 176400, 192000};
    std::vector<uint32_t> rates(std::begin(kRates), std::end(kRates));
    if (nativeRate != 0) {
        // Finds the first rate not below the native one: 37800 goes in just before 44100, while
        // 44100 finds itself and adds nothing.
        auto at = std::lower_bound(rates.begin(), rates.end(), nativeRate);
        if (at == rates.end() || *at != nativeRate) rates.insert(at, nativeRate);
    }
    return rates;
}

uint64_t EndpointIdTable::hash(const std::string& text) {
    // 64-bit FNV-1a. Taking each byte as unsigned char keeps values above 127 from being
    // sign-extended into the hash.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

uint32_t EndpointIdTable::getOrAdd(const std::string& endpoint) {
    const uint64_t h = hash(endpoint);
    // The hash is a cheap first filter; the string comparison decides, so two endpoints with equal
    // hashes still get separate ids.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].hash == h && entries_[i].endpoint == endpoint) return static_cast<uint32_t>(i + 1);
    entries_.push_back({h, endpoint});
    return static_cast<uint32_t>(entries_.size());
}

const std::string* EndpointIdTable::lookup(uint32_t id) const {
    if (id == 0 || id > entries_.size()) return nullptr;
    return &entries_[id - 1].endpoint;
}

bool DuplexFifo::allocate(uint32_t channels, uint32_t minimumCapacity, uint32_t startThreshold,
                          uint32_t maximumFill) {
    release();
    // Rounds up to a power of two, which the index masks rely on: 1000 becomes 1024.
    uint32_t capacity = 1;
    while (capacity < minimumCapacity && capacity < (1u << 30)) capacity <<= 1;
    if (channels == 0) return false;
    storage_ = static_cast<float*>(std::calloc(size_t(channels) * capacity, sizeof(float)));
    if (!storage_) return false;
    channels_ = channels;
    capacity_ = capacity;
    startThreshold_ = startThreshold;
    maximumFill_ = std::min(maximumFill, capacity);
    reset();
    return true;
}

void DuplexFifo::release() {
    std::free(storage_);
    storage_ = nullptr;
    channels_ = capacity_ = startThreshold_ = maximumFill_ = 0;
    reset();
}

void DuplexFifo::reset() {
    write_ = read_ = 0;
    primed_ = false;
}

void DuplexFifo::write(const float* planar, uint32_t frames) {
    if (!storage_) return;
    const uint64_t room = capacity_ - (write_ - read_);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, room));
    const uint32_t mask = capacity_ - 1;
    for (uint32_t c = 0; c < channels_; ++c) {
        float* lane = storage_ + size_t(c) * capacity_;
        // Source lanes are spaced by the full frame count, even when fewer frames fit.
        const float* src = planar + size_t(c) * frames;
        for (uint32_t i = 0; i < n; ++i) lane[(write_ + i) & mask] = src[i];
    }
    write_ += n;
}

int32_t DuplexFifo::read(float* planar, uint32_t frames) {
    if (!storage_) return 0;
    uint64_t available = write_ - read_;
    // Stays silent until the block plus the threshold is waiting: 256 frames with a threshold of
    // 128 need 384. This wait answers 0, not 2.
    if (!primed_) {
        if (available < uint64_t(frames) + startThreshold_) {
            std::memset(planar, 0, sizeof(float) * channels_ * frames);
            return 0;
        }
        primed_ = true;
    }
    int32_t result = 0;
    // Drops the oldest frames so that maximumFill_ remain after this read: with 1000 available,
    // 256 wanted and a maximum of 512, it skips 232.
    if (available > uint64_t(frames) + maximumFill_) {
        read_ += available - maximumFill_ - frames;
        available = write_ - read_;
        result = 1;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, available));
    const uint32_t mask = capacity_ - 1;
    for (uint32_t c = 0; c < channels_; ++c) {
        const float* lane = storage_ + size_t(c) * capacity_;
        float* dst = planar + size_t(c) * frames;
        for (uint32_t i = 0; i < n; ++i) dst[i] = lane[(read_ + i) & mask];
        std::fill(dst + n, dst + frames, 0.0f);
    }
    read_ += n;
    // Running dry also ends priming, so the next reads wait for the threshold again.
    if (n < frames) {
        primed_ = false;
        return 2;
    }
    return result;
}

} // namespace qva
