// The spectrogram's processor, its worker steps driven one at a time (the
// worker "started" through a hook that makes no thread).
#include "analyzers/spectrogram_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analyzers/tests/analyzer_test_support.h"

namespace qv {
namespace {

using kmo_test::ThreadStartHook;

using kmo_test::feed;

// Drives the processor without a thread: samples go in through feed, the test calls the worker's
// steps itself, and finished rows are read from a pixel buffer the test owns. Each pixel holds two
// 16-bit level codes, channel 0 and then channel 1, with the high byte first, and the helper here
// puts one together again. Audio is kept only while a worker exists, and rows go into an image
// ring whose written and read counters decide whether there is room. The tests check window
// starts, row counts and levels after each step.
uint16_t code(const std::vector<uint8_t>& pixels, int32_t width, int64_t row, int32_t x, int32_t channel) {
    const size_t at = (size_t(row) * size_t(width) + size_t(x)) * 4 + size_t(2 * channel);
    return uint16_t(pixels[at] << 8 | pixels[at + 1]);
}

// Turns a code back into decibels: 0 is -180 dB and 65535 is 12 dB, about 0.003 dB a step. 0x8000
// gives very nearly -84 dB.
double decode(uint16_t q) {
    return double(q) / 65535.0 * 192.0 - 180.0;
}

// A processor with a pretend worker, an image of its own and the test
// running the worker's steps.
struct Spectrogram : ::testing::Test {
    void SetUp() override { make(512, 16); }
    // Can be called again within a test for another image size. The old processor is gone before
    // the pixel buffer is refilled, so it never points at replaced memory. Settings go back to
    // their defaults and must be made again.
    void make(int32_t width, int32_t height) {
        p = std::make_unique<SpectrogramProcessor>();
        // The fill value differs from zero, so a dark pixel proves that the worker wrote it.
        pixels.assign(size_t(width) * size_t(height) * 4, 0xAB);
        this->width = width;
        p->setOutputImage(pixels.data(), width, height);
        p->addUser();
        // Tests that change the size, rate or hop call this again, so that the worker state starts
        // out from the new settings.
        p->beginWorker(state);
    }
    // Steps until one analysis ran (or the worker only waits).
    bool analyse() {
        // A negative result means the step ran an analysis; otherwise it is the time to wait. A
        // few tries are allowed because a step may only wait.
        for (int i = 0; i < 4; ++i)
            if (p->workerStep(state) < 0) return true;
        return false;
    }
    int64_t rows() const { return p->image().rowsWritten.load(); }
    // The row counter keeps growing while the image is a ring: with 5 rows written and a height of
    // 4, the newest is row 0. At least one row must have been written.
    int64_t newestRow() const { return (rows() - 1) % p->image().height; }

    // Declared before the processor, so the hook is in place when a worker is started and is still
    // there when the processor is destroyed.
    ThreadStartHook pretend{&ThreadStartHook::pretend};
    std::unique_ptr<SpectrogramProcessor> p;
    SpectrogramWorkerState state;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
};

TEST(SpectrogramProcessor, FftSizesGoToTheNearestPowerOfTwo) {
    // The halfway point between two powers goes up: 1536 lies midway between 1024 and 2048 and
    // gives 2048, while 1500 gives 1024. Results stay within 2 and 65536, even for negative input.
    const std::pair<int32_t, int32_t> cases[] = {
        {1, 2}, {3, 4}, {5, 4}, {6, 8}, {1500, 1024}, {1536, 2048}, {100000, 65536}, {65535, 65536}, {-9, 2}};
    SpectrogramProcessor p;
    EXPECT_EQ(p.fftSize(), 512);
    for (auto [in, out] : cases) {
        p.setFftSize(in);
        EXPECT_EQ(p.fftSize(), out) << in;
    }
    p.setFftSize(1024);
    p.clearSettingsChanged();
    p.setFftSize(1024);
    // 1100 is rounded to 1024 before the comparison, so it counts as no change.
    p.setFftSize(1100);
    EXPECT_FALSE(p.settingsChanged()) << "the current size again";
    // A new processor already stands at 44100 Hz, so only the move to 48000 marks a change.
    p.setSampleRate(44100.0);
    EXPECT_FALSE(p.settingsChanged());
    p.setSampleRate(48000.0);
    EXPECT_TRUE(p.settingsChanged());
    p.clearSettingsChanged();
    p.prepare(48000, 2);
    EXPECT_FALSE(p.settingsChanged());
    p.setFftSize(2000);
    EXPECT_TRUE(p.settingsChanged());
}

TEST(SpectrogramProcessor, TexelCodesAndTheLogarithmicSpan) {
    // A level is placed within the 192 dB from -180 to 12 and scaled to 65535. For -84 that is 96
    // / 192 * 65535 = 32767.5, rounded up to 0x8000; for 0 it is 61439, or 0xEFFF. Levels outside
    // are clamped, and NaN becomes the darkest code.
    const std::pair<double, uint16_t> cases[] = {{-180.0, 0x0000}, {-250.0, 0x0000}, {12.0, 0xFFFF},
                                                 {40.0, 0xFFFF},   {-84.0, 0x8000},  {0.0, 0xEFFF},
                                                 {NAN, 0x0000}};
    for (auto [db, q] : cases) EXPECT_EQ(SpectrogramProcessor::encodeLevel(db), q) << db;
    // The axis runs from 100 Hz to half the rate, here 22050 / 100 = 220.5. At a rate of 200 both
    // ends meet at 100 Hz and no octave is left.
    EXPECT_NEAR(SpectrogramProcessor::logSpanOctaves(44100.0), std::log2(220.5), 1e-12);
    EXPECT_NEAR(SpectrogramProcessor::logSpanOctaves(44100.0), 7.78, 0.005);
    EXPECT_LE(SpectrogramProcessor::logSpanOctaves(200.0), 0.0);
}

TEST_F(Spectrogram, WithoutAWorkerTheRingsStayEmpty) {
    // This one has no user and so no worker; the fixture's processor has both.
    SpectrogramProcessor idle;
    feed(idle, std::vector<float>(3000, 0.5f));
    EXPECT_EQ(idle.written(0), 0);
    EXPECT_EQ(idle.written(1), 0);
    feed(*p, std::vector<float>(3000, 0.5f), nullptr, 1);
    EXPECT_EQ(p->written(0), 3000);
    EXPECT_EQ(p->written(1), 3000) << "a mono block fills both rings";
    p->releaseUser();
    EXPECT_FALSE(p->hasWorker());
    feed(*p, std::vector<float>(10, 0.5f));
    // The 3000 samples from before are gone too: losing the last user empties the rings, and the
    // block fed afterwards is dropped.
    EXPECT_EQ(p->written(0), 0);
}

TEST_F(Spectrogram, WithoutPixelsTheWorkerNeverAnalyses) {
    p->setOutputImage(nullptr, 512, 16);
    feed(*p, std::vector<float>(20000, 0.5f));
    // Plenty of samples are waiting, so only the absent pixels can hold the worker back.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p->workerStep(state), SpectrogramProcessor::kIdleMs);
    EXPECT_EQ(rows(), 0);
    // -1 stands for no window analysed yet.
    EXPECT_EQ(state.lastStart, -1);
}

TEST_F(Spectrogram, TexelsAreChannelZeroThenOneHighByteFirst) {
    make(2, 4); // pixel 0 takes the loudest of the bins it covers: bin 0
    p->setLogFrequency(false);
    p->setFftSize(256);
    p->beginWorker(state);
    // A constant signal puts its energy at bin 0, the one the first pixel shows, while the right
    // channel stays silent.
    const std::vector<float> left(2000, 1.0f), right(2000, 0.0f);
    feed(*p, left, &right);
    ASSERT_TRUE(analyse());
    ASSERT_EQ(rows(), 1);
    const uint16_t dc = SpectrogramProcessor::encodeLevel(p->level(0, 0));
    // 0xE000 is about -12 dB, so the constant input must read louder than that.
    EXPECT_GT(dc, 0xE000);
    EXPECT_EQ(pixels[0], uint8_t(dc >> 8));
    EXPECT_EQ(pixels[1], uint8_t(dc & 0xFF));
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[3], 0);
    // Silence is held at -600 dB, far below the -180 dB of code 0, which is why the second
    // channel's bytes above are zero.
    EXPECT_EQ(p->level(1, 5), -600.0f);
    EXPECT_EQ(p->level(0, -SpectrogramProcessor::kGuard), p->level(0, 0)) << "the guards repeat the ends";
    // With a size of 256 the last bin is 128, and the guard past it repeats its level.
    EXPECT_EQ(p->level(0, 128 + SpectrogramProcessor::kGuard), p->level(0, 128));
}

TEST_F(Spectrogram, HopsBacklogsAndAFullImage) {
    make(64, 4);
    p->setFftSize(256);
    p->setSampleRate(48000.0);
    // At 48000 Hz this makes a hop of exactly 100 samples, so the window starts below can be
    // counted by hand.
    p->setHopSeconds(100.0 / 48000.0);
    p->beginWorker(state);
    const std::vector<float> noise = kmo_test::sine(20000, 0.1);
    // The first window starts at -1 + 100 = 99 and ends at 355. With just 355 samples the step
    // still waits; it runs once there is one more than the window needs.
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 355));
    EXPECT_GT(p->workerStep(state), 0) << "the first window ends at 99 + 256";
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 1));
    ASSERT_TRUE(analyse());
    EXPECT_EQ(state.lastStart, 99);
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 100));
    ASSERT_TRUE(analyse());
    EXPECT_EQ(state.lastStart, 199) << "one hop on";
    // 1055 samples are now written and the newest possible start is 798, but the backlog is still
    // small enough to take the next hop, 299.
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 599));
    ASSERT_TRUE(analyse());
    EXPECT_EQ(state.lastStart, 299) << "five hops behind: caught up hop by hop";
    // With 2055 samples written the next hop would be 399, far behind, so the start jumps to 2055
    // - 256 - 1 = 1798 and the rows between are left out.
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 1000));
    ASSERT_TRUE(analyse());
    EXPECT_EQ(state.lastStart, p->written(0) - 256 - 1)
        << "more than five hops behind: skipped to the newest";
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(p->workerStep(state), SpectrogramProcessor::kIdleMs) << "the image ring is full";
    EXPECT_EQ(rows(), 4);
    // Telling the ring that one row was read frees exactly one place, so the fifth row can be
    // written.
    p->image().rowsRead.store(1);
    feed(*p, std::vector<float>(noise.begin(), noise.begin() + 100));
    ASSERT_TRUE(analyse());
    EXPECT_EQ(rows(), 5);
    p->setPaused(true);
    // All five rows count as read, so a full image cannot be what keeps the paused worker idle.
    p->image().rowsRead.store(5);
    EXPECT_EQ(p->workerStep(state), SpectrogramProcessor::kIdleMs);
}

TEST_F(Spectrogram, RowsUseOnlySamplesBothRingsHold) {
    p->setFftSize(256);
    p->beginWorker(state);
    const std::vector<float> s = kmo_test::sine(4096, 0.05);
    // The channels are stored one by one to leave them at different lengths, as a step may find
    // them between two stores.
    p->storeChannel(0, s.data(), 4096);
    p->storeChannel(1, s.data(), 200);
    EXPECT_GT(p->workerStep(state), 0) << "channel 1 lacks a whole window";
    EXPECT_EQ(rows(), 0);
    // Channel 1 now holds 400 samples, and the window must end within those although channel 0 has
    // 4096.
    p->storeChannel(1, s.data() + 200, 200);
    ASSERT_TRUE(analyse());
    EXPECT_LE(state.lastStart + 256, p->written(1));
}

// Peak pixel and the number of pixels within 20 dB of it in one row.
std::pair<int32_t, int32_t> peakAndWidth(const std::vector<uint8_t>& pixels, int32_t width, int64_t row) {
    // The strict comparison below keeps the leftmost pixel when several share the highest code.
    int32_t peak = 0;
    for (int32_t x = 0; x < width; ++x)
        if (code(pixels, width, row, x, 0) > code(pixels, width, row, peak, 0)) peak = x;
    const double top = decode(code(pixels, width, row, peak, 0));
    int32_t wide = 0;
    // Each comparison adds 0 or 1. The peak itself counts, so the width is at least 1.
    for (int32_t x = 0; x < width; ++x) wide += decode(code(pixels, width, row, x, 0)) >= top - 20.0;
    return {peak, wide};
}

TEST_F(Spectrogram, ReassignedRowsComeLatencyFramesLateAndSharper) {
    const double rate = 48000.0;
    p->setSampleRate(rate);
    p->setFftSize(2048);
    p->setHopSeconds(256.0 / rate);
    p->beginWorker(state);
    const std::vector<float> tone = kmo_test::sine(60000, 1000.0 / rate, 0.5);
    // Far more than one window, so the backlog is skipped and later feeds of one hop each allow
    // exactly one analysis.
    feed(*p, std::vector<float>(tone.begin(), tone.begin() + 20000));
    ASSERT_TRUE(analyse());
    ASSERT_EQ(rows(), 1);
    // Pixel of 1000 Hz on an axis from 100 Hz to 24000 Hz: log2(10) / log2(240) * 511, about
    // 214.7.
    const double x1k = std::log2(1000.0 / 100.0) / (std::log2(24000.0 / 100.0) / (width - 1));
    const auto plain = peakAndWidth(pixels, width, newestRow());
    EXPECT_NEAR(plain.first, x1k, 1.5);

    p->setReassign(true);
    // Reassignment can move energy to a neighbouring row, so a row is held back until the analyses
    // half a window later have added to it: 1024 samples at 256 a hop.
    const int32_t latency = 4; // ceil(1024 / 256)
    int64_t fed = 20000;
    for (int32_t i = 0; i < latency; ++i) {
        feed(*p, std::vector<float>(tone.begin() + fed, tone.begin() + fed + 256));
        fed += 256;
        ASSERT_TRUE(analyse());
        EXPECT_EQ(rows(), 1) << "analysis " << i << " gives no row yet";
    }
    EXPECT_EQ(p->reassignmentLatency(), latency);
    // The fifth analysis after the switch is the first to complete a reassigned row.
    feed(*p, std::vector<float>(tone.begin() + fed, tone.begin() + fed + 256));
    ASSERT_TRUE(analyse());
    ASSERT_EQ(rows(), 2);
    const auto sharp = peakAndWidth(pixels, width, newestRow());
    EXPECT_NEAR(sharp.first, x1k, 1.5);
    EXPECT_LT(sharp.second, plain.second);
    EXPECT_NEAR(decode(code(pixels, width, newestRow(), sharp.first, 0)),
                decode(code(pixels, width, 0, plain.first, 0)), 3.0)
        << "both read the tone's level";
}

TEST_F(Spectrogram, LatencyFollowsTheHopWithinOneTo64Rows) {
    struct Case {
        int32_t n;
        double hop;
        int32_t latency;
    };
    // Latency is half the size divided by the hop, rounded up and kept within 1 and 64. 512 / 100
    // gives 6, 32768 / 64 = 512 is cut to 64, and 128 / 1000 becomes 1.
    const Case cases[] = {{1024, 128, 4}, {1024, 100, 6}, {65536, 64, 64}, {256, 1000, 1}};
    for (const Case& c : cases) {
        make(32, 8);
        p->setSampleRate(8000.0);
        p->setFftSize(c.n);
        p->setHopSeconds(c.hop / 8000.0);
        p->setReassign(true);
        p->beginWorker(state);
        // Enough for the first window, which starts one sample before a full hop: 127 + 1024 =
        // 1151 for the first case, with 1153 fed.
        feed(*p, std::vector<float>(size_t(c.n + c.hop + 1), 0.1f));
        ASSERT_TRUE(analyse()) << c.n;
        EXPECT_EQ(p->reassignmentLatency(), c.latency) << c.n << " " << c.hop;
    }
}

TEST_F(Spectrogram, AtRatesUpTo200HzTheLogarithmicAxisIsDark) {
    for (bool reassign : {false, true}) {
        // Half of these rates is 75 and 100 Hz, at or below the 100 Hz where the logarithmic axis
        // begins.
        for (double rate : {150.0, 200.0}) {
            make(64, 8);
            p->setSampleRate(rate);
            p->setFftSize(16);
            p->setReassign(reassign);
            p->beginWorker(state);
            const std::vector<float> tone = kmo_test::sine(420, 0.2);
            feed(*p, std::vector<float>(tone.begin(), tone.begin() + 400));
            // Feeding single samples lets further windows run, so that the delayed rows of
            // reassignment come out as well. Not each sample completes a window, so the result of
            // analyse is not checked.
            for (size_t i = 400; i < 420; ++i) {
                feed(*p, std::vector<float>(1, tone[i]));
                analyse();
            }
            ASSERT_GT(rows(), 0) << rate;
            for (int64_t r = 0; r < rows(); ++r)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(code(pixels, width, r, x, 0) | code(pixels, width, r, x, 1), 0)
                        << rate << " " << x;
        }
    }
    make(64, 8);
    p->setSampleRate(150.0);
    p->setFftSize(16);
    p->setLogFrequency(false);
    p->beginWorker(state);
    feed(*p, kmo_test::sine(400, 0.2));
    ASSERT_TRUE(analyse());
    // 0.2 cycles a sample at 150 Hz is 30 Hz. Bins of a 16-point transform lie 150 / 16, about 9.4
    // Hz, apart, so the tone covers a broad group of pixels on this 0 to 75 Hz axis, 22 among
    // them.
    EXPECT_GT(code(pixels, width, 0, 22, 0), 0x8000) << "the linear axis still shows the tone at 30 Hz";
}

TEST(SpectrogramProcessor, AFailedWorkerStartIsLoggedAndTriedAgain) {
    SpectrogramProcessor p;
    std::vector<uint8_t> pixels(64 * 4 * 4);
    {
        kmo_test::LogCatcher log;
        // Lives only to the end of this block, after which the pretend start can take over.
        ThreadStartHook failing(&ThreadStartHook::fail);
        p.addUser();
        EXPECT_FALSE(p.hasWorker());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("Spectrogram"), std::string::npos);
        feed(p, std::vector<float>(3000, 0.5f));
        EXPECT_EQ(p.written(0), 0) << "no worker, no audio kept";
        // Setting an image makes another attempt to start, which fails as well and adds the second
        // log line.
        p.setOutputImage(pixels.data(), 64, 4);
        EXPECT_FALSE(p.hasWorker());
        EXPECT_EQ(log.lines.size(), 2u);
    }
    ThreadStartHook pretend(&ThreadStartHook::pretend);
    p.setOutputImage(pixels.data(), 64, 2);
    EXPECT_TRUE(p.hasWorker()) << "tried again with the new image";
    p.releaseUser();
    EXPECT_FALSE(p.hasWorker());

    SpectrogramProcessor q;
    {
        ThreadStartHook failing(&ThreadStartHook::fail);
        q.addUser();
    }
    q.addUser();
    EXPECT_TRUE(q.hasWorker()) << "tried again at the next user";
    // The user whose start failed still counts, so there are two and the first release leaves the
    // worker running.
    q.releaseUser();
    EXPECT_TRUE(q.hasWorker());
    q.releaseUser();
    EXPECT_FALSE(q.hasWorker());
}

} // namespace
} // namespace qv
