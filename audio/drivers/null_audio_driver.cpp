#include "audio/drivers/null_audio_driver.h"

#include <algorithm>
#include <cstring>
#include <time.h>

namespace qva {

namespace {
const char* const kMsgNullEndpointFailed = "Could not open the null audio endpoint";
const char* const kMsgNullStreamFailed = "The null audio stream failed";
constexpr uint32_t kMaxBlockFrames = 65536;
constexpr uint32_t kMaxRate = 768000;
} // namespace

NullAudioDriver::NullAudioDriver()
    : NullAudioDriver({Device{"null", "Null output (no sound)", 2, 0, 48000, true, false}}, Pacing::Clock) {}

NullAudioDriver::NullAudioDriver(std::vector<Device> devices, Pacing pacing)
    : devices_(std::move(devices)), pacing_(pacing) {}

NullAudioDriver::~NullAudioDriver() {
    close();
}

void NullAudioDriver::watchDevices(std::atomic<uint8_t>* flag) {
    watchFlag_.store(flag);
}

void NullAudioDriver::raiseChanged() {
    if (std::atomic<uint8_t>* flag = watchFlag_.load()) flag->store(1, std::memory_order_release);
}

const NullAudioDriver::Device* NullAudioDriver::findLocked(const std::string& endpoint) const {
    for (const Device& d : devices_)
        if (d.endpoint == endpoint) return &d;
    return nullptr;
}

void NullAudioDriver::enumerateDevices(std::vector<AudioDeviceInfo>& list, bool /*includeLoopback*/) {
    std::lock_guard<std::mutex> lock(devicesMutex_);
    for (const Device& d : devices_) {
        AudioDeviceInfo info;
        info.name = d.name;
        info.id = ids_.getOrAdd(d.endpoint);
        info.outputChannels = d.outputChannels;
        info.inputChannels = d.inputChannels;
        info.mixRate = info.defaultRate = d.nativeRate;
        info.sampleRates = standardRatesWith(d.nativeRate);
        info.isDefaultOutput = d.isDefaultOutput && d.outputChannels > 0;
        info.isDefaultInput = d.isDefaultInput && d.inputChannels > 0;
        list.push_back(std::move(info));
    }
}

void NullAudioDriver::addDevice(const Device& device) {
    {
        std::lock_guard<std::mutex> lock(devicesMutex_);
        devices_.push_back(device);
    }
    raiseChanged();
}

bool NullAudioDriver::removeDevice(const std::string& endpoint) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(devicesMutex_);
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const Device& d) { return d.endpoint == endpoint; });
        if (it != devices_.end()) {
            devices_.erase(it);
            found = true;
        }
    }
    if (!found) return false;
    if (open_ && (endpoint == outputEndpoint_ || endpoint == inputEndpoint_))
        pendingError_.store(kAudioEventDisconnected, std::memory_order_release);
    raiseChanged();
    return true;
}

void NullAudioDriver::setDefaultOutput(const std::string& endpoint) {
    {
        std::lock_guard<std::mutex> lock(devicesMutex_);
        for (Device& d : devices_) d.isDefaultOutput = d.endpoint == endpoint;
    }
    raiseChanged();
}

void NullAudioDriver::setDefaultInput(const std::string& endpoint) {
    {
        std::lock_guard<std::mutex> lock(devicesMutex_);
        for (Device& d : devices_) d.isDefaultInput = d.endpoint == endpoint;
    }
    raiseChanged();
}

void NullAudioDriver::injectStreamError(int32_t code) {
    pendingError_.store(code, std::memory_order_release);
}

void NullAudioDriver::setInputLevels(float left, float right) {
    inputLevels_[0].store(left, std::memory_order_relaxed);
    inputLevels_[1].store(right, std::memory_order_relaxed);
}

bool NullAudioDriver::open(AudioStreamRequest& request) {
    close();
    AudioStreamRequest r = request;
    if (r.sampleRate == 0) r.sampleRate = 48000;
    if (r.blockSize == 0) r.blockSize = 512;
    const char* failure = nullptr;
    uint32_t outUsed = 0, inUsed = 0;
    {
        std::lock_guard<std::mutex> lock(devicesMutex_);
        if (failNextOpen_) {
            failNextOpen_ = false;
            failure = kMsgNullEndpointFailed;
        }
        const bool wantOut = r.outputDevice != 0 && r.outputChannels != 0;
        const bool wantIn = r.inputDevice != 0 && r.inputChannels != 0;
        if (!failure && !wantOut && !wantIn) failure = kMsgNoDevice;
        // Sizes no device runs at are refused before anything is allocated.
        if (!failure && (r.blockSize > kMaxBlockFrames || r.sampleRate > kMaxRate))
            failure = kMsgNullEndpointFailed;
        if (!failure && wantOut) {
            const std::string* ep = ids_.lookup(r.outputDevice);
            const Device* d = ep ? findLocked(*ep) : nullptr;
            if (!d || d->outputChannels == 0)
                failure = kMsgNullEndpointFailed;
            else {
                outUsed = std::min(r.outputChannels, d->outputChannels);
                outputEndpoint_ = *ep;
            }
        }
        if (!failure && wantIn) {
            const std::string* ep = ids_.lookup(r.inputDevice);
            const Device* d = ep ? findLocked(*ep) : nullptr;
            if (!d || d->inputChannels == 0)
                failure = kMsgNullEndpointFailed;
            else {
                inUsed = std::min(r.inputChannels, d->inputChannels);
                inputEndpoint_ = *ep;
            }
        }
    }
    if (failure) {
        outputEndpoint_.clear();
        inputEndpoint_.clear();
        if (r.event) r.event(r.user, kAudioEventFailure, failure);
        return false;
    }
    r.outputChannels = outUsed;
    r.inputChannels = inUsed;
    input_.assign(size_t(2) * r.blockSize, 0.0f);
    output_.assign(size_t(2) * r.blockSize, 0.0f);
    request_ = r;
    request = r;
    open_ = true;
    failed_.store(false);
    ++openCount_;
    return true;
}

bool NullAudioDriver::start() {
    if (!open_) return false;
    if (running_.load()) return true;
    position_.store(0);
    blocks_.store(0);
    pendingError_.store(0);
    failed_.store(false);
    running_.store(true, std::memory_order_release);
    if (pacing_ == Pacing::Clock) thread_ = std::thread([this] { streamThread(); });
    return true;
}

void NullAudioDriver::stop() {
    running_.store(false, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void NullAudioDriver::close() {
    stop();
    open_ = false;
    failed_.store(false);
    outputEndpoint_.clear();
    inputEndpoint_.clear();
    input_.clear();
    output_.clear();
}

void NullAudioDriver::fail(int32_t code) {
    failed_.store(true, std::memory_order_release);
    if (request_.event)
        request_.event(request_.user, code,
                       code == kAudioEventDisconnected ? kMsgDisconnected : kMsgNullStreamFailed);
}

bool NullAudioDriver::deliver(uint32_t frames, int32_t status) {
    const int32_t error = pendingError_.exchange(0, std::memory_order_acq_rel);
    if (error != 0) {
        fail(error);
        return false;
    }
    float* in = nullptr;
    if (request_.inputChannels > 0) {
        in = input_.data();
        for (uint32_t c = 0; c < request_.inputChannels; ++c)
            std::fill(in + size_t(c) * frames, in + size_t(c + 1) * frames,
                      inputLevels_[c & 1].load(std::memory_order_relaxed));
    }
    std::fill(output_.begin(), output_.begin() + size_t(2) * frames, 1.0f);
    const uint64_t position = position_.load(std::memory_order_relaxed);
    request_.process(request_.user, output_.data(), in, frames, double(position) / request_.sampleRate,
                     status);
    position_.store(position + frames, std::memory_order_release);
    blocks_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

const float* NullAudioDriver::renderBlock(uint32_t frames, int32_t status) {
    if (pacing_ != Pacing::Manual || !running_.load() || failed_.load() || frames == 0) return nullptr;
    if (output_.size() < size_t(2) * frames) {
        output_.resize(size_t(2) * frames);
        input_.resize(size_t(2) * frames);
    }
    return deliver(frames, status) ? output_.data() : nullptr;
}

void NullAudioDriver::streamThread() {
    const uint32_t frames = request_.blockSize;
    const int64_t periodNs = int64_t(frames) * 1000000000 / request_.sampleRate;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (running_.load(std::memory_order_acquire)) {
        if (!deliver(frames, kStreamStatusNormal)) return;
        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

} // namespace qva
