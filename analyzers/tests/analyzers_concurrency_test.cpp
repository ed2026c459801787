// The processors with their real worker threads: the spectrum analyzer's
// worker, a spectrogram worker stopped in the middle of a long wait, and the
// whole road from a tap written by a thread that plays the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "analyzers/oscilloscope_processor.h"
#include "analyzers/spectrogram_processor.h"
#include "analyzers/spectrum_processor.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "audio/audio_tap.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

using kmo_test::feed;

const SpectrumFrame* waitForFrame(SpectrumAnalyzerProcessor& p) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limit) {
        if (const SpectrumFrame* f = p.takeLatestFrame()) return f;
        std::this_thread::sleep_for(1ms);
    }
    return nullptr;
}

TEST(SpectrumConcurrency, TheWorkerMakesFramesUntilResetAndAgainAfterPrepare) {
    auto p = std::make_unique<SpectrumAnalyzerProcessor>();
    p->setFftSize(1024);
    p->prepare(48000, 2);
    ASSERT_TRUE(p->hasWorker());
    feed(*p, kmo_test::sine(1024, 64.0 / 1024));
    const SpectrumFrame* f = waitForFrame(*p);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::max_element(f->bins.begin(), f->bins.end()) - f->bins.begin(), 64);
    EXPECT_EQ(f->sampleRate, 48000.0);

    p->reset();
    EXPECT_FALSE(p->hasWorker());
    feed(*p, kmo_test::sine(4096, 0.1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(p->takeLatestFrame(), nullptr) << "no worker after reset";

    p->prepare(48000, 2);
    f = waitForFrame(*p);
    ASSERT_NE(f, nullptr) << "a new worker starts with a fresh state";
    EXPECT_EQ(std::max_element(f->bins.begin(), f->bins.end()) - f->bins.begin(), 102);

    p->setPaused(true);
    std::this_thread::sleep_for(5ms);
    p->prepare(44100, 2); // stops a paused worker and starts another
    p->setPaused(false);
    feed(*p, kmo_test::sine(2048, 0.1));
    EXPECT_NE(waitForFrame(*p), nullptr);
    EXPECT_EQ(p->sampleRate(), 44100.0);
}

// Runs f on a thread of its own; ends the process when it has not returned
// within a few seconds (a join that hangs would otherwise hang the suite).
template <class F> void withWatchdog(const char* what, F f) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        f();
        done.set_value();
    });
    if (finished.wait_for(5s) != std::future_status::ready) {
        std::fprintf(stderr, "watchdog: %s did not return within 5 s\n", what);
        std::_Exit(1);
    }
    runner.join();
}

TEST(SpectrogramConcurrency, AStopDuringAWaitForAFarHopReturnsAtOnce) {
    auto p = std::make_unique<SpectrogramProcessor>();
    std::vector<uint8_t> pixels(64 * 8 * 4);
    p->setSampleRate(8000.0);
    p->setFftSize(65536);
    p->setHopSeconds(60.0);
    p->setOutputImage(pixels.data(), 64, 8);
    p->addUser();
    ASSERT_TRUE(p->hasWorker());
    std::this_thread::sleep_for(50ms); // the worker is in its wait for the first hop by now
    withWatchdog("releaseUser", [&] { p->releaseUser(); });
    EXPECT_FALSE(p->hasWorker());
    p->addUser();
    std::this_thread::sleep_for(20ms);
    withWatchdog("setOutputImage", [&] { p->setOutputImage(pixels.data(), 64, 4); });
    EXPECT_TRUE(p->hasWorker());
    withWatchdog("the destructor", [&] { p.reset(); });
}

constexpr double kRate = 48000.0;
float leftAt(uint64_t p) {
    return float(std::sin(2.0 * M_PI * 1000.0 * double(p % 48000) / kRate));
}
// Far below the tone but never zero, so a sample read before it was
// written shows.
float rightAt(uint64_t p) {
    return 1e-5f * float(p % 7 + 1);
}

TEST(AnalyzersConcurrency, FromTheTapThroughTheFeedsIntoAllThreeProcessors) {
    qva::AudioTap tap;
    tap.configure(kRate, 256, 2);
    auto scope = std::make_unique<OscilloscopeProcessor>();
    auto spectrum = std::make_unique<SpectrumAnalyzerProcessor>();
    auto spectrogram = std::make_unique<SpectrogramProcessor>();
    const int32_t width = 256, height = 32;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    spectrogram->setFftSize(4096);
    spectrogram->setHopSeconds(0.01);
    spectrogram->setOutputImage(pixels.data(), width, height);
    spectrogram->addUser();
    VisualizerFeed feeds[3];
    for (VisualizerFeed& f : feeds) f.setAudioSource(&tap);
    EXPECT_EQ(tap.readerCount(), 3);

    // The audio thread: 256-frame blocks, a few of them before the feeds
    // are primed, then in real time and never more than a frame's worth
    // (8192) ahead of the slowest feed.
    const uint64_t total = 188 * 256; // about one second
    std::atomic<uint64_t> pulled{0};
    std::atomic<bool> primed{false};
    std::thread audio([&] {
        std::vector<float> l(256), r(256);
        auto begun = std::chrono::steady_clock::now();
        for (uint64_t at = 0; at < total; at += 256) {
            while ((!primed.load() && at >= 1024) || (primed.load() && at + 256 > pulled.load() + 8000))
                std::this_thread::sleep_for(100us);
            if (at == 1024) begun = std::chrono::steady_clock::now();
            // In real time from the priming on: the workers pace their hops by the clock.
            if (at > 1024)
                std::this_thread::sleep_until(begun +
                                              std::chrono::microseconds((at - 1024) * 1000000 / 48000));
            for (uint64_t i = 0; i < 256; ++i) {
                l[i] = leftAt(at + i);
                r[i] = rightAt(at + i);
            }
            const float* channels[2] = {l.data(), r.data()};
            tap.write(channels, 2, 256);
        }
    });

    uint64_t scopeStart = 0;
    int frames = 0, spectra = 0, rows = 0;
    const double x1k =
        std::log2(1000.0 / 100.0) / (SpectrogramProcessor::logSpanOctaves(kRate) / (width - 1));
    auto frame = [&] {
        pullSamplesInto(feeds[0], *scope);
        pullSamplesInto(feeds[1], *spectrum);
        pullSamplesInto(feeds[2], *spectrogram);
        if (frames++ == 0) {
            scopeStart = feeds[0].readPosition;
            primed.store(true);
        }
        pulled.store(std::min({feeds[0].readPosition, feeds[1].readPosition, feeds[2].readPosition}));
        if (const SpectrumFrame* f = spectrum->takeLatestFrame()) {
            ++spectra;
            const long peak = std::max_element(f->bins.begin(), f->bins.end()) - f->bins.begin();
            EXPECT_TRUE(peak == 170 || peak == 171) << peak;
        }
        SpectrogramImage& image = spectrogram->image();
        const int64_t written = image.rowsWritten.load(std::memory_order_acquire);
        for (int64_t r = image.rowsRead.load(); r < written; ++r, ++rows) {
            const uint8_t* row = pixels.data() + size_t(r % height) * width * 4;
            auto level = [&](int32_t x, int32_t c) {
                return row[4 * x + 2 * c] << 8 | row[4 * x + 2 * c + 1];
            };
            int32_t peak = 0;
            for (int32_t x = 0; x < width; ++x)
                if (level(x, 0) > level(peak, 0)) peak = x;
            EXPECT_NEAR(peak, x1k, 1.5) << "row " << r;
            EXPECT_GT(level(peak, 0), level(peak, 1) + 10000) << "the right channel stays dark, row " << r;
        }
        image.rowsRead.store(written, std::memory_order_release);
    };
    while (tap.writePosition() < 1024) std::this_thread::sleep_for(100us); // attach while audio runs
    while (tap.writePosition() < total) {
        frame();
        std::this_thread::sleep_for(1ms);
    }
    audio.join();
    frame();
    frame();
    // Let the workers finish the last audio, then read what they made.
    std::this_thread::sleep_for(100ms);
    frame();
    EXPECT_GT(spectra, 10);
    EXPECT_GT(rows, 30);

    // The scope's rings hold every sample from the priming position on.
    const SampleRing& left = scope->ring(0);
    const SampleRing& right = scope->ring(1);
    const uint64_t count = left.count.load();
    EXPECT_EQ(scopeStart, 1024u);
    ASSERT_EQ(count, total - scopeStart);
    ASSERT_EQ(right.count.load(), count);
    for (uint64_t q = left.oldest(); q < count; ++q) {
        ASSERT_EQ(left.samples[q & SampleRing::kMask], leftAt(scopeStart + q)) << q;
        ASSERT_EQ(right.samples[q & SampleRing::kMask], rightAt(scopeStart + q)) << q;
    }
    for (VisualizerFeed& f : feeds) f.detach();
    EXPECT_EQ(tap.readerCount(), 0);
    spectrogram->releaseUser();
}

} // namespace
} // namespace qv
