// The oscilloscope's processor: capture, the view's questions about the
// rings, and the correlation (directly, and as jobs on a pool).
#include "analyzers/oscilloscope_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "analyzers/analyzer_threads.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "base/tests/test_backend.h"
#include "base/thread_pool.h"

namespace qv {
namespace {

using kmo_test::feed;

// A sawtooth of period 100 by absolute position, so blocks a whole number
// of periods apart are equal to the bit.
std::vector<float> sawtooth(uint64_t from, size_t n) {
    std::vector<float> out(n);
    // The remainder is taken in integers before the conversion to float, so the phase stays exact
    // for positions past 2^32. Position 150, for example, gives 50 / 50 - 1 = 0.
    for (size_t i = 0; i < n; ++i) out[i] = float((from + i) % 100) / 50.0f - 1.0f;
    return out;
}

TEST(OscilloscopeProcessor, CorrelationSizesArePowersOfTwoFrom256To32768) {
    // Each pair is a requested size and the size expected back: sizes between powers of two go
    // down (1000 to 512, 5000 to 4096), then the limits apply, so 0 and 100 give 256 and 100000
    // gives 32768.
    const std::pair<int32_t, int32_t> cases[] = {{1000, 512}, {1024, 1024},    {5000, 4096},
                                                 {100, 256},  {100000, 32768}, {0, 256}};
    OscilloscopeProcessor p;
    EXPECT_EQ(p.correlationSize(), 8192);
    for (auto [in, out] : cases) {
        p.setCorrelationSize(in);
        EXPECT_EQ(p.correlationSize(), out) << in;
    }
}

TEST(OscilloscopeProcessor, CaptureFillsBothRingsAndMakesSamplesSafe) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    // One block covers ordinary values, NaN and both overloads: NaN must be stored as 0 and the
    // overloads held to +-1000. Only a left signal is given, so both rings are expected to hold
    // the same five samples.
    const std::vector<float> mono = {0.5f, -0.25f, NAN, 4000.0f, -4000.0f};
    feed(*p, mono, nullptr, 1);
    const float expected[] = {0.5f, -0.25f, 0.0f, 1000.0f, -1000.0f};
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(p->ring(c).count.load(), 5u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p->ring(c).samples[i], expected[i]) << c << " " << i;
    }
    p->frozen = true;
    feed(*p, mono);
    EXPECT_EQ(p->ring(0).count.load(), 5u) << "a frozen scope drops its blocks";
    p->frozen = false;
    // An empty block must leave the count alone even while the scope is running, hence the
    // unfreezing first.
    AudioBlock none;
    p->processBlock(none);
    EXPECT_EQ(p->ring(0).count.load(), 5u);
}

TEST(OscilloscopeProcessor, OnlyTheNewest65536PositionsAreHeld) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    // Position 4464 is the oldest held one: negative there, positive after,
    // so a search that looked at 4464 would find a crossing at 4465.
    std::vector<float> s(70000, 1.0f);
    for (size_t i = 0; i <= 4464; ++i) s[i] = -1.0f;
    feed(*p, s);
    // The 7.0 fill shows that the copy itself writes the zeros for lost positions and does not
    // just skip them. With 70000 samples fed, the oldest held position is 70000 - 65536 = 4464, so
    // the range asked for ends two samples into the held part.
    std::vector<float> out(4466, 7.0f);
    copyFromRing(p->ring(0), out.data(), 0, 4466);
    for (int i = 0; i < 4464; ++i) ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    EXPECT_EQ(out[4464], -1.0f);
    EXPECT_EQ(out[4465], 1.0f);
    // The answer 0 stands for no crossing found; the large maxBack leaves only the ring's own
    // limit to stop the search.
    EXPECT_EQ(p->findRisingZeroCrossing(69999, 100000), 0u);

    s[4465] = -1.0f; // now the crossing 4465 -> 4466 lies inside
    auto q = std::make_unique<OscilloscopeProcessor>();
    feed(*q, s);
    EXPECT_EQ(q->findRisingZeroCrossing(69999, 100000), 4466u);
    // Going back 60000 from 69999 reaches only 9999, well short of the crossing at 4466.
    EXPECT_EQ(q->findRisingZeroCrossing(69999, 60000), 0u) << "maxBack bounds the search";

    // The range runs from 69998 to 70001, but the last written position is 69999, so only the
    // first two values come from the ring.
    std::vector<float> tail(4, 0.0f);
    copyFromRing(q->ring(0), tail.data(), 69998, 4);
    EXPECT_EQ(tail, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f})) << "positions not written yet read 0";
}

TEST(OscilloscopeProcessor, RisingZeroCrossings) {
    struct Case {
        std::vector<float> samples;
        uint64_t start, maxBack, expected;
    };
    // Positive, -0.1 at 9, 0.0 at 10, then negative: one rising change.
    std::vector<float> minusThenZero(20, -0.3f);
    // Position 10 is the only place where a value at or below zero is followed by one at or above
    // it; from 11 on the samples stay at -0.3.
    for (int i = 0; i < 10; ++i) minusThenZero[size_t(i)] = i == 9 ? -0.1f : 0.2f;
    minusThenZero[10] = 0.0f;
    const Case cases[] = {
        {minusThenZero, 19, 100, 10}, // 0.0 counts as non-negative
        {std::vector<float>(50, 0.0f), 40, 100, 40},
        {std::vector<float>(50, 0.0f), 1000, 100, 49}, // start capped to count - 1
        {std::vector<float>(50, 1.0f), 49, 100, 0},
        {minusThenZero, 0, 100, 0},
        {std::vector<float>(1, -1.0f), 5, 5, 0},
    };
    // In a run of zeros each neighbouring pair counts as a crossing, so the search ends where it
    // starts (40, or the capped 49). The last three cases have nothing to find: no sign change, no
    // sample before position 0, and a single sample in the ring.
    for (const Case& c : cases) {
        auto p = std::make_unique<OscilloscopeProcessor>();
        feed(*p, c.samples);
        EXPECT_EQ(p->findRisingZeroCrossing(c.start, c.maxBack), c.expected) << c.start;
    }
}

TEST(OscilloscopeProcessor, PeakLevelOverTheChosenRings) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    const std::vector<float> left = {0.1f, -0.7f, 0.3f, 0.2f}, right = {0.0f, 0.1f, -0.9f, 0.0f};
    feed(*p, left, &right);
    EXPECT_FLOAT_EQ(p->peakLevel(0, 4, true, false), 0.7f);
    EXPECT_FLOAT_EQ(p->peakLevel(0, 4, false, true), 0.9f);
    // The end may lie past the written samples: from position 2 on, the left ring holds 0.3 and
    // 0.2, and the positions up to 100 add nothing.
    EXPECT_FLOAT_EQ(p->peakLevel(2, 100, true, false), 0.3f);
    EXPECT_EQ(p->peakLevel(0, 4, false, false), 0.0f);
    // The end is exclusive, so 3 to 3 is empty and gives 0 although the left sample at 3 is 0.2.
    EXPECT_EQ(p->peakLevel(3, 3, true, true), 0.0f);
}

// A smooth signal with no period: forty partials at unrelated frequencies.
double smooth(double t) {
    // The partials are drawn once from a fixed seed and kept, so all calls sample the same
    // function and two buffers differ only by the shift in t. Frequencies are in cycles per
    // sample, which makes the periods 12.5 to about 333 samples.
    static const std::vector<std::pair<double, double>> partials = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> f(0.003, 0.08), ph(0.0, 6.283);
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < 40; ++i) out.emplace_back(f(rng), ph(rng));
        return out;
    }();
    double s = 0.0;
    for (auto [f, ph] : partials) s += std::sin(2.0 * 3.14159265358979 * f * t + ph);
    return s / 6.0;
}

TEST(OscilloscopeProcessor, CorrelateFindsAFractionalDelayAndIgnoresSilence) {
    OscilloscopeCorrelation state;
    const int32_t n = 8192;
    std::vector<float> a(n), b(n);
    for (int32_t i = 0; i < n; ++i) {
        b[size_t(i)] = float(smooth(i));
        a[size_t(i)] = float(smooth(i - 37.25));
    }
    // The lag is positive when the first buffer runs late against the second, the reference: a[i]
    // equals b at i - 37.25.
    CorrResult r = state.correlate(a.data(), b.data(), n, n / 2, 0.0f);
    EXPECT_NEAR(r.lag, 37.25f, 0.1f);
    EXPECT_GT(r.confidence, 0.55f);

    // The reference taken a quarter sample late, at whole position 37.
    for (int32_t i = 0; i < n; ++i) b[size_t(i)] = float(smooth(i + 0.25));
    // Against this reference the buffers are 37.5 samples apart. The -0.25 passed in is added to
    // that, which brings the lag back to 37.25.
    r = state.correlate(a.data(), b.data(), n, n / 2, -0.25f);
    EXPECT_NEAR(r.lag, 37.25f, 0.1f);

    // A steady 1e-4 counts as silence, so the result is exactly zero in both fields even though
    // the reference is loud.
    const std::vector<float> quiet(n, 1e-4f);
    r = state.correlate(quiet.data(), b.data(), n, n / 2, 0.0f);
    EXPECT_EQ(r.lag, 0.0f);
    EXPECT_EQ(r.confidence, 0.0f);
}

TEST(OscilloscopeProcessor, ResultsMoveTheReferenceOrReplaceIt) {
    OscilloscopeCorrelation state;
    state.displayPosition = 5;
    state.applyResult(1000, {12.6f, 0.8f});
    // The lag arrives as a float, so the expected value widens 12.6f and not 12.6, whose
    // difference would exceed the comparison's tolerance. The reference keeps the fraction, while
    // the display position is rounded: 1012.6 becomes 1013.
    EXPECT_DOUBLE_EQ(state.referencePosition, 1000.0 + double(12.6f));
    EXPECT_EQ(state.displayPosition, 1013u);
    state.applyResult(2000, {3.0f, 0.3f});
    // At confidence 0.3 the lag of 3 is dropped: the reference becomes the start of the new block,
    // 2000, and the display stays put.
    EXPECT_EQ(state.referencePosition, 2000.0);
    EXPECT_EQ(state.displayPosition, 1013u) << "a weak match leaves the anchor";
    // 77 + 2.5 = 79.5 rounds up to 80, three past the start. The sum has to be made in double,
    // since a float cannot hold a half at this size.
    const uint64_t far = (uint64_t(1) << 32) + 77;
    state.applyResult(far, {2.5f, 0.9f});
    EXPECT_EQ(state.displayPosition, far + 3) << "positions past 2^32 round as small ones";
    EXPECT_EQ(roundPosition(-3.0), 0u);
    EXPECT_EQ(roundPosition(7.5), 8u);
}

// The correlation jobs on a pool of the test's, settled on this thread.
struct OscilloscopeConcurrency : ::testing::Test {
    void SetUp() override { setAnalyzerPool(&pool); }
    void TearDown() override {
        // The pool is stopped while it is still the analyzers' pool, and the pointer is cleared
        // before the member it points to is destroyed.
        pool.shutdown();
        setAnalyzerPool(nullptr);
    }
    // One frame of the view: the scheduling, then pumping until the job is done.
    static void frame(OscilloscopeProcessor& p) {
        p.scheduleCorrelation();
        // The locked pointer keeps the state alive for the whole wait. The pump has to run here
        // because busy is cleared on this thread.
        auto state = p.correlationState().lock();
        ASSERT_TRUE(kmo_test::pumpUntil([&] { return !state->busy; }));
    }
    kmo_test::BoundBackend bound;
    async::ThreadPool pool{2};
};

// The sawtooth follows absolute position, so an anchor is right exactly when it has moved by a
// multiple of 100. Each round adds 733 samples, which puts the newest block 33 samples off phase;
// the match must make up for that before the anchor may move.
void periodicAnchorsMoveByWholePeriods(uint64_t base) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    p->startCountsAt(base);
    p->triggerMode = OscilloscopeProcessor::kCorrelation;
    uint64_t at = base;
    feed(*p, sawtooth(at, 9000));
    at += 9000;
    // The first call needs no pumping: with 9000 samples there is a full block of 8192, which
    // becomes the reference at once and is the first anchor.
    p->scheduleCorrelation();
    const uint64_t first = p->correlationDisplayPosition();
    EXPECT_EQ(first, at - 8192);
    int moves = 0;
    uint64_t last = first;
    for (int round = 0; round < 8; ++round) {
        feed(*p, sawtooth(at, 733));
        at += 733;
        OscilloscopeConcurrency::frame(*p);
        const uint64_t d = p->correlationDisplayPosition();
        EXPECT_EQ((d - first) % 100, 0u) << "round " << round << " base " << base;
        if (d != last) ++moves;
        last = d;
    }
    // An anchor that never moved would also pass the whole-period check, so the moves are counted
    // as well.
    EXPECT_GT(moves, 4) << "the matches are accepted";
}

TEST_F(OscilloscopeConcurrency, ASteadyPeriodMovesTheAnchorByWholePeriods) {
    periodicAnchorsMoveByWholePeriods(0);
    periodicAnchorsMoveByWholePeriods((uint64_t(1) << 32) + 12345);
}

TEST_F(OscilloscopeConcurrency, SilenceNeverMovesTheAnchor) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    p->triggerMode = OscilloscopeProcessor::kCorrelation;
    p->scheduleCorrelation();
    EXPECT_FALSE(p->correlationState().lock()->hasReference) << "too little audio for a reference";
    feed(*p, std::vector<float>(10000, 0.0f));
    p->scheduleCorrelation();
    const uint64_t first = p->correlationDisplayPosition();
    EXPECT_EQ(first, 10000u - 8192u);
    for (int round = 0; round < 4; ++round) {
        feed(*p, std::vector<float>(500, 0.0f));
        frame(*p);
        EXPECT_EQ(p->correlationDisplayPosition(), first);
    }
    // Silence gives no confidence, so the reference follows the newest block, at 12000 - 8192 =
    // 3808 after four rounds of 500, while the display keeps the first block at 1808.
    EXPECT_EQ(p->correlationState().lock()->referencePosition, double(12000 - 8192));
}

TEST_F(OscilloscopeConcurrency, OtherModesScheduleNothingAndANewSizeWaitsForThePendingJob) {
    auto p = std::make_unique<OscilloscopeProcessor>();
    auto state = p->correlationState().lock();
    feed(*p, sawtooth(0, 9000));
    p->scheduleCorrelation();
    EXPECT_FALSE(state->hasReference) << "zero-crossing mode";
    p->triggerMode = OscilloscopeProcessor::kCorrelation;
    p->scheduleCorrelation();
    ASSERT_TRUE(state->hasReference);
    feed(*p, sawtooth(9000, 300));
    p->scheduleCorrelation();
    ASSERT_TRUE(state->busy);
    // The processor reports the new size at once, but the shared state keeps 8192 until a
    // scheduling call finds no job pending, since the job still works on that state.
    p->setCorrelationSize(1024);
    EXPECT_EQ(p->correlationSize(), 1024);
    EXPECT_EQ(state->size, 8192);
    p->scheduleCorrelation();
    EXPECT_EQ(state->size, 8192) << "no resize while a job is pending";
    ASSERT_TRUE(kmo_test::pumpUntil([&] { return !state->busy; }));
    p->scheduleCorrelation();
    EXPECT_EQ(state->size, 1024);
    EXPECT_EQ(state->window.size(), 1024u);
    EXPECT_TRUE(state->hasReference) << "a new size starts a new reference at once";
}

TEST_F(OscilloscopeConcurrency, AJobRefusedByAShutDownPoolClearsBusy) {
    pool.shutdown();
    auto p = std::make_unique<OscilloscopeProcessor>();
    auto state = p->correlationState().lock();
    p->triggerMode = OscilloscopeProcessor::kCorrelation;
    feed(*p, sawtooth(0, 9000));
    p->scheduleCorrelation();
    // The first call above only takes the reference; these two ask for jobs. The second round can
    // become busy again only if the refusal in the first was settled.
    for (int round = 0; round < 2; ++round) {
        p->scheduleCorrelation();
        ASSERT_TRUE(state->busy) << round;
        ASSERT_TRUE(kmo_test::pumpUntil([&] { return !state->busy; })) << round;
    }
}

TEST_F(OscilloscopeConcurrency, TheStateOutlivesAProcessorDestroyedWhileItsJobRuns) {
    std::mutex m;
    std::condition_variable cv;
    bool open = false, blocking = false;
    async::ThreadPool one(1);
    setAnalyzerPool(&one);
    // This job occupies the only worker until open is set, so the correlation job queued later
    // cannot finish before the processor is destroyed.
    one.enqueue(async::Job([&] {
        std::unique_lock<std::mutex> lock(m);
        blocking = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return blocking; });
    }
    auto p = std::make_unique<OscilloscopeProcessor>();
    p->triggerMode = OscilloscopeProcessor::kCorrelation;
    feed(*p, sawtooth(0, 9000));
    p->scheduleCorrelation();
    feed(*p, sawtooth(9000, 300));
    p->scheduleCorrelation();
    std::weak_ptr<OscilloscopeCorrelation> weak = p->correlationState();
    ASSERT_TRUE(weak.lock()->busy);
    p.reset();
    EXPECT_FALSE(weak.expired()) << "the pending job holds the state";
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
    }
    cv.notify_all();
    // Once the job has run and been settled, its hold on the state was the last one, so the weak
    // pointer expires.
    EXPECT_TRUE(kmo_test::pumpUntil([&] { return weak.expired(); }));
    // The local pool is stopped and the fixture's pool put back before the local one leaves scope;
    // otherwise the analyzers would be left with a dangling pointer.
    one.shutdown();
    setAnalyzerPool(&pool);
}

} // namespace
} // namespace qv
