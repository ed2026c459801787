#pragma once
// A thread standing in for the audio thread: blocks of a sine, the same in
// both channels, written into a real audio tap at the stream's pace.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/audio_tap.h"

namespace qv::test {

class TonePlayer {
public:
    ~TonePlayer() { stop(); }
    // phase: radians at the first sample.
    void start(qva::AudioTap& tap, double rate, uint32_t block, double hz, double amplitude,
               double phase = 0) {
        tap.configure(rate, block, 2);
        thread_ = std::thread([=, this, &tap] { play(tap, rate, block, hz, amplitude, phase); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    void play(qva::AudioTap& tap, double rate, uint32_t block, double hz, double amplitude, double phase) {
        std::vector<float> left(block), right(block);
        const float* channels[2] = {left.data(), right.data()};
        uint64_t at = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!stop_) {
            for (uint32_t i = 0; i < block; ++i, ++at)
                left[i] = right[i] =
                    float(amplitude * std::sin(2 * std::numbers::pi * hz * double(at) / rate + phase));
            tap.write(channels, 2, block);
            std::this_thread::sleep_until(start + std::chrono::duration<double>(double(at) / rate));
        }
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace qv::test
