#pragma once
// An audio driver for the settings tests: a device list given whole (rates,
// preferred rates, defaults and loopback entries as a system reports
// them), opens that succeed or fail by device, no stream thread, and an
// open that can be held until the test lets it go.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "audio/drivers/audio_driver.h"

namespace ostrel::test {

class ScriptedAudioDriver : public qva::AudioDriver {
public:
    explicit ScriptedAudioDriver(std::vector<qva::AudioDeviceInfo> devices, std::string name = "ALSA",
                                 uint32_t typeId = 2)
        : devices_(std::move(devices)), type_{std::move(name), typeId} {}

    qva::AudioDriverType typeInfo() const override { return type_; }
    void enumerateDevices(std::vector<qva::AudioDeviceInfo>& list, bool) override { list = devices_; }
    bool open(qva::AudioStreamRequest& request) override {
        waitWhileHeld();
        opens.fetch_add(1);
        for (uint32_t id : failing)
            if (id != 0 && (request.outputDevice == id || request.inputDevice == id)) return false;
        if (request.sampleRate == 0) request.sampleRate = 48000;
        if (request.blockSize == 0) request.blockSize = 256;
        last = request;
        open_ = true;
        return true;
    }
    bool start() override { return running_ = open_; }
    void stop() override { running_ = false; }
    void close() override { open_ = running_ = false; }
    bool isOpen() const override { return open_; }
    bool isRunning() const override { return running_; }
    bool hasFailed() const override { return false; }
    void watchDevices(std::atomic<uint8_t>*) override {}

    // Opens wait (on the thread that opens) until release; entered counts
    // the opens that reached the wait.
    void hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void waitUntilEntered(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }

    std::vector<uint32_t> failing; // device ids whose open fails
    std::atomic<int> opens{0};
    qva::AudioStreamRequest last;

private:
    void waitWhileHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!held_) return;
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
    }

    std::vector<qva::AudioDeviceInfo> devices_;
    qva::AudioDriverType type_;
    bool open_ = false;
    bool running_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int entered_ = 0;
};

inline qva::AudioDeviceInfo device(uint32_t id, const char* name, uint32_t out, uint32_t in,
                                   std::vector<uint32_t> rates = {44100, 48000}, uint32_t preferred = 48000) {
    qva::AudioDeviceInfo d;
    d.id = id;
    d.name = name;
    d.outputChannels = out;
    d.inputChannels = in;
    d.sampleRates = std::move(rates);
    d.defaultRate = preferred;
    d.mixRate = preferred;
    return d;
}

} // namespace ostrel::test
