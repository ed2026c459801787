// The spectrum analyzer's processor, one analysis at a time, and its three
// window functions.
#include "analyzers/spectrum_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "analyzers/analysis_windows.h"
#include "analyzers/tests/analyzer_test_support.h"

namespace qv {
namespace {

using kmo_test::feed;

// Sizes are rounded down to a power of two and held between 4 and 65536: 6000 becomes 4096, 2 and
// -5 are raised to 4, and 100000 is cut to 65536. A new processor starts at 8192.
TEST(SpectrumProcessor, FftSizesArePowersOfTwoFrom4To65536) {
    const std::pair<int32_t, int32_t> cases[] = {{6000, 4096},   {3, 4},          {2, 4},       {1000, 512},
                                                 {70000, 65536}, {100000, 65536}, {4096, 4096}, {-5, 4}};
    SpectrumAnalyzerProcessor p;
    EXPECT_EQ(p.fftSize(), 8192);
    for (auto [in, out] : cases) {
        p.setFftSize(in);
        EXPECT_EQ(p.fftSize(), out) << in;
    }
}

TEST(SpectrumProcessor, NoFrameBeforeFftSizeSamplesAndEachFrameIsTakenOnce) {
    SpectrumAnalyzerProcessor p;
    SpectrumWorkerState state;
    // One sample short of the 8192 that a window needs; the single sample fed below completes it.
    feed(p, std::vector<float>(8191, 0.25f));
    EXPECT_FALSE(p.analyzeNext(state));
    EXPECT_EQ(p.takeLatestFrame(), nullptr);
    feed(p, std::vector<float>(1, 0.25f));
    EXPECT_TRUE(p.analyzeNext(state));
    const SpectrumFrame* f = p.takeLatestFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->n, 8192);
    // A real transform of 8192 samples has 8192 / 2 + 1 = 4097 distinct bins, from 0 Hz up to half
    // the sample rate.
    EXPECT_EQ(f->bins.size(), 4097u);
    EXPECT_EQ(f->sampleRate, 44100.0);
    // A second take gets null until another analysis has run, so a caller can tell a new frame
    // from one it already had.
    EXPECT_EQ(p.takeLatestFrame(), nullptr);
    EXPECT_FALSE(p.analyzeNext(state)) << "no new audio, no new frame";
}

// Thirty frames a second leave 44100 / 30 = 1470 samples between window starts. Audio comes in
// blocks of 1024, so one block is not enough and the next window follows two blocks later at the
// earliest. The first window needs 8 blocks to fill its 8192 samples.
TEST(SpectrumProcessor, OneSecondGivesAtMostThirtyFramesOfTheNewestSamples) {
    SpectrumAnalyzerProcessor p;
    SpectrumWorkerState state;
    const std::vector<float> second = kmo_test::sine(44100, 0.01);
    int frames = 0;
    // -1 means that no window has been analysed yet; 0 is a real start, that of the window over
    // the first 8192 samples.
    int64_t previous = -1;
    for (size_t done = 0; done < second.size(); done += 1024) {
        // The last block is cut to the 44100 - 43 * 1024 = 68 samples that are left.
        std::vector<float> block(second.begin() + long(done),
                                 second.begin() + long(std::min(done + 1024, second.size())));
        feed(p, block);
        if (!p.analyzeNext(state)) continue;
        ++frames;
        EXPECT_EQ(state.lastStart, p.written() - 8192) << "the window covers the newest samples";
        if (previous >= 0) {
            EXPECT_GT(state.lastStart - previous, 1470);
        }
        previous = state.lastStart;
        EXPECT_NE(p.takeLatestFrame(), nullptr);
    }
    EXPECT_GT(frames, 10);
    EXPECT_LE(frames, 30);
}

TEST(SpectrumProcessor, ASineAtABinCentreReadsZeroDbAndSilenceTheFloor) {
    for (int32_t n : {256, 8192}) {
        SpectrumAnalyzerProcessor p;
        p.setFftSize(n);
        SpectrumWorkerState state;
        // A frequency of bin / n cycles per sample puts a whole number of periods in the window,
        // so the peak falls on one bin's centre: n = 256 gives bin 32 at 0.125 cycles per sample.
        const int32_t bin = n / 8;
        feed(p, kmo_test::sine(size_t(n), double(bin) / n));
        ASSERT_TRUE(p.analyzeNext(state));
        const SpectrumFrame* f = p.takeLatestFrame();
        ASSERT_NE(f, nullptr);
        const auto peak = std::max_element(f->bins.begin(), f->bins.end());
        EXPECT_EQ(peak - f->bins.begin(), bin) << n;
        EXPECT_NEAR(*peak, 0.0f, 0.01f) << n;
    }
    SpectrumAnalyzerProcessor silent;
    SpectrumWorkerState state;
    feed(silent, std::vector<float>(8192, 0.0f));
    ASSERT_TRUE(silent.analyzeNext(state));
    const SpectrumFrame* f = silent.takeLatestFrame();
    ASSERT_NE(f, nullptr);
    // Silence reads a finite -600 dB, an amplitude of 1e-30, where the logarithm of zero would be
    // minus infinity.
    for (float level : f->bins) ASSERT_NEAR(level, -600.0f, 0.01f);
}

TEST(SpectrumProcessor, TheSecondChannelNeverChangesAFrame) {
    const std::vector<float> left = kmo_test::sine(8192, 0.03);
    const std::vector<float> rightA(8192, 0.0f), rightB = kmo_test::sine(8192, 0.2, 0.9);
    SpectrumAnalyzerProcessor a, b;
    SpectrumWorkerState sa, sb;
    feed(a, left, &rightA);
    feed(b, left, &rightB);
    ASSERT_TRUE(a.analyzeNext(sa));
    ASSERT_TRUE(b.analyzeNext(sb));
    // Exact equality is right here: the same arithmetic on equal left channels gives equal floats,
    // so any trace of the differing right channels would show.
    EXPECT_EQ(a.takeLatestFrame()->bins, b.takeLatestFrame()->bins);
}

// A window that runs over the end of the ring reads the newest samples in
// order: the frame is the one of the same samples fed to a fresh processor,
// wherever the ring's end falls in the window.
TEST(SpectrumProcessor, AWindowAcrossTheRingEndGivesTheSameFrame) {
    const int32_t n = 8192;
    const std::vector<float> x = kmo_test::sine(size_t(n), 0.0371, 0.8, 0.3);
    SpectrumAnalyzerProcessor fresh;
    SpectrumWorkerState freshState;
    feed(fresh, x);
    ASSERT_TRUE(fresh.analyzeNext(freshState));
    const std::vector<float> want = fresh.takeLatestFrame()->bins;
    for (uint32_t before :
         {SpectrumAnalyzerProcessor::kRingSize - 1u, SpectrumAnalyzerProcessor::kRingSize - 4096u,
          SpectrumAnalyzerProcessor::kRingSize - 8191u}) {
        SpectrumAnalyzerProcessor p;
        SpectrumWorkerState state;
        // The filler puts the start of x 1, 4096 or 8191 samples before the ring's end, so the
        // window is split after its first sample, in the middle or before its last one. A filler
        // sample of 0.5 read in place of one of x would change the bins.
        feed(p, std::vector<float>(before, 0.5f));
        feed(p, x);
        ASSERT_TRUE(p.analyzeNext(state)) << before;
        EXPECT_EQ(p.takeLatestFrame()->bins, want) << before;
    }
}

TEST(SpectrumProcessor, NonFiniteAndHugeSamplesAreMadeSafe) {
    struct Case {
        float in;
        float dcLevel; // bin 0 in dB for a constant input
    };
    // With the window summing to n, a constant c reads 20 log10(|c|) in bin 0.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), -600.0f},
                          {5000.0f, 60.0f},
                          {-5000.0f, 60.0f},
                          {1000.0f, 60.0f},
                          {0.5f, -6.0206f}};
    // NaN counts as 0 and reads the floor. Samples beyond 1000 in size are cut to it, so 5000 and
    // -5000 read 20 * log10(1000) = 60 dB, just as 1000 does. 0.5 passes unchanged and reads -6.02
    // dB.
    for (const Case& c : cases) {
        SpectrumAnalyzerProcessor p;
        p.setFftSize(1024);
        SpectrumWorkerState state;
        feed(p, std::vector<float>(1024, c.in));
        ASSERT_TRUE(p.analyzeNext(state));
        const SpectrumFrame* f = p.takeLatestFrame();
        EXPECT_NEAR(f->bins[0], c.dcLevel, 0.01f) << c.in;
        // One non-finite sample would spread through the transform into the other bins too, so the
        // check is not limited to bin 0.
        for (float level : f->bins) ASSERT_TRUE(std::isfinite(level)) << c.in;
    }
}

// 64 / 8192 is one period in 128 samples. That is bin 64 at size 8192 and bin 1024 / 128 = 8 at
// size 1024, so a peak at 8 shows that window and transform were both remade although the same
// state object is used.
TEST(SpectrumProcessor, TheWindowAndPlanFollowASizeChange) {
    SpectrumAnalyzerProcessor p;
    SpectrumWorkerState state;
    feed(p, kmo_test::sine(16384, 64.0 / 8192));
    ASSERT_TRUE(p.analyzeNext(state));
    p.takeLatestFrame();
    p.setFftSize(1024);
    feed(p, kmo_test::sine(2048, 64.0 / 8192));
    ASSERT_TRUE(p.analyzeNext(state));
    const SpectrumFrame* f = p.takeLatestFrame();
    EXPECT_EQ(f->n, 1024);
    EXPECT_EQ(f->bins.size(), 513u);
    EXPECT_EQ(state.window.size(), 1024u);
    const auto peak = std::max_element(f->bins.begin(), f->bins.end());
    EXPECT_EQ(peak - f->bins.begin(), 8);
    EXPECT_NEAR(*peak, 0.0f, 0.01f);
}

TEST(SpectrumProcessor, AFailedWorkerStartIsLoggedAndTriedAgainAtTheNextPrepare) {
    SpectrumAnalyzerProcessor p;
    {
        // The log catcher and the failing hook live in this block, so the failure is over before
        // the second start is tried.
        kmo_test::LogCatcher log;
        kmo_test::ThreadStartHook failing(&kmo_test::ThreadStartHook::fail);
        p.prepare(48000, 2);
        EXPECT_FALSE(p.hasWorker());
        EXPECT_EQ(p.sampleRate(), 48000.0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("Spectrum analyzer"), std::string::npos) << log.lines[0];
        // 9000 samples are more than a window holds, so it is the lack of a worker that keeps a
        // frame from appearing: nothing here calls analyzeNext.
        feed(p, std::vector<float>(9000, 0.1f));
        EXPECT_EQ(p.takeLatestFrame(), nullptr);
    }
    kmo_test::ThreadStartHook pretend(&kmo_test::ThreadStartHook::pretend);
    p.prepare(48000, 2);
    EXPECT_TRUE(p.hasWorker());
    p.reset();
    EXPECT_FALSE(p.hasWorker());
    EXPECT_EQ(p.written(), 0);
}

TEST(AnalysisWindows, BlackmanAndTheReassignmentWindows) {
    // A window of length 1 has no span to divide by, since n - 1 is 0; it is 1 and its derivative
    // 0. The starting 7 proves that both values were written.
    float one = 7.0f;
    fillBlackmanWindow(&one, 1);
    EXPECT_EQ(one, 1.0f);
    float d = 7.0f;
    derivativeWindow(&d, &one, 1);
    EXPECT_EQ(d, 0.0f);

    std::vector<float> w(9);
    fillBlackmanWindow(w.data(), 9);
    EXPECT_NEAR(w[0], 0.0f, 1e-7f);
    EXPECT_NEAR(w[8], 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(w[4], 1.0f);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(w[size_t(i)], w[size_t(8 - i)]);

    std::vector<float> dw(9);
    derivativeWindow(dw.data(), w.data(), 9);
    // The end points have one neighbour, so their difference is one-sided; inside it is half the
    // difference of both neighbours. At the centre those are equal by symmetry, which gives 0.
    EXPECT_FLOAT_EQ(dw[0], w[1] - w[0]);
    EXPECT_FLOAT_EQ(dw[3], (w[4] - w[2]) * 0.5f);
    EXPECT_FLOAT_EQ(dw[8], w[8] - w[7]);
    EXPECT_NEAR(dw[4], 0.0f, 1e-7f);

    for (int32_t n : {4, 5}) {
        const std::vector<float> ones(size_t(n), 1.0f);
        std::vector<float> t(static_cast<size_t>(n));
        // A window of ones leaves the bare ramp, centred on (n - 1) / 2: n = 4 gives -1.5, -0.5,
        // 0.5, 1.5 and n = 5 gives -2 to 2.
        timeRampWindow(t.data(), ones.data(), n);
        for (int32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(t[size_t(i)], float(i) - float(n - 1) / 2.0f) << n;
    }
}

} // namespace
} // namespace qv
