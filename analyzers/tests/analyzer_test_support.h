#pragma once
// Shared pieces of the analyzers' tests: a scripted audio source, the
// thread-start hooks (a start that only pretends, so tests drive the worker
// steps themselves, and one that fails), a log catcher, signals and a pump.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analyzers/analyzer_threads.h"
#include "analyzers/audio_listener.h"
#include "audio/audio_tap.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "base/run_loop.h"

namespace kmo_test {

// A source whose rate, write position and samples the test sets; sample p
// of channel c is sample(c, p).
class ScriptedSource : public qva::VisualizerAudioSource {
public:
    double sampleRate() const override { return rate; }
    uint32_t channelCount() const override { return 2; }
    uint64_t writePosition() const override { return position; }
    void readSamples(uint32_t channel, float* destination, uint64_t start, uint64_t count) const override {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t p = start + i;
            destination[i] = p < position ? sample(channel & 1, p) : 0.0f;
        }
    }
    void acquire() override { ++acquires; }
    void releaseReader() override { ++releases; }

    static float sample(uint32_t channel, uint64_t p) {
        return float(p % 4096) * 1e-3f + (channel ? 0.5f : 0.0f);
    }

    double rate = 44100.0;
    uint64_t position = 0;
    int acquires = 0;
    int releases = 0;
};

// Puts a thread-start hook in place for the test's lifetime.
class ThreadStartHook {
public:
    explicit ThreadStartHook(qv::AnalyzerThreadStart start) : previous_(qv::setAnalyzerThreadStart(start)) {}
    ~ThreadStartHook() { qv::setAnalyzerThreadStart(previous_); }
    ThreadStartHook(const ThreadStartHook&) = delete;
    ThreadStartHook& operator=(const ThreadStartHook&) = delete;

    // A start that makes no thread: the processor believes it has a worker
    // and the test runs the worker's steps.
    static void pretend(jx::Thread&, jx::Thread::Entry, void*, const char*) {}
    static void fail(jx::Thread&, jx::Thread::Entry, void*, const char*) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }

private:
    qv::AnalyzerThreadStart previous_;
};

// Catches what is logged on the process logger while it lives.
class LogCatcher : public jx::LogSink {
public:
    LogCatcher() : jx::LogSink(jx::kLogTrace), level_(qv::processLogger().level()) {
        qv::processLogger().setLevel(jx::kLogTrace);
        qv::processLogger().addSink(this, false);
    }
    ~LogCatcher() override {
        qv::processLogger().removeSink(this);
        qv::processLogger().setLevel(level_);
    }
    void write(const jx::LogRecord& record) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.emplace_back(record.text.sv());
    }
    std::vector<std::string> lines;

private:
    jx::LogLevel level_;
    std::mutex mutex_;
};

// Pumps the UI run loop until done() holds; false after 20 s.
template <class F> bool pumpUntil(F done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        qv::async::RunLoop::current().pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Hands left and right (left again when null) to the listener as blocks of
// at most 1024 frames with the given channel count.
inline void feed(qv::AudioListener& listener, const std::vector<float>& left,
                 const std::vector<float>* right = nullptr, uint32_t channels = 2) {
    for (size_t done = 0; done < left.size(); done += 1024) {
        qv::AudioBlock b;
        b.channel[0] = left.data() + done;
        b.channel[1] = (right ? right->data() : left.data()) + done;
        b.channelCount = channels;
        b.frameCount = uint32_t(std::min<size_t>(1024, left.size() - done));
        listener.processBlock(b);
    }
}

inline std::vector<float> sine(size_t n, double cyclesPerSample, double amplitude = 1.0, double phase = 0.0) {
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * double(i) + phase));
    return out;
}

} // namespace kmo_test
